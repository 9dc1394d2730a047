// Two sales closed one after the other on the same screen (embedded and through the server):
// the second starts its closing from stage 1 with a document of its own, as the first did.
#include <gtest/gtest.h>

#include "tests/sale/FechamentoFixture.h"

namespace {

class FechamentoSeguidoTest : public FechamentoFixture
{
protected:
    void SetUp() override { SetUpFechamento(QStringLiteral("TEF_HABILITADO"), QStringLiteral("'T'")); }
};

PDV_DB_BACKENDS(FechamentoSeguidoTest);

TEST_P(FechamentoSeguidoTest, TheNextSaleOnTheSameScreenIsStoredAndPostedToo)
{
    sale::TfrmVenda& form = Criar();
    for (int venda = 1; venda <= 2; ++venda) {
        SCOPED_TRACE(venda);
        VendaPaga();
        ASSERT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsPagamentoRealizado)
            << m_mensagens.join(u'\n').toStdString();
        Tecla(Qt::Key_F9);
        ASSERT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        ASSERT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
        EXPECT_EQ(form.Venda().Itens().Count(), 0);
        // The next sale's timer, as it fires after the success screen.
        form.Timer2Timer();
        QApplication::processEvents();
    }
    EXPECT_EQ(CommittedRows(QStringLiteral("select DOCUMENTO || '|' || ASTATUS || '|' || ESTAGIO_OPERACAO_VDA_CX "
                                           "from NOTAS order by ID")),
              (QStringList{"000000001|E|9", "000000002|E|9"}));
    EXPECT_EQ(CommittedRows(QStringLiteral("select DESCRICAO from MOVCAIXA where NOTA_ID is not null order by ID")),
              (QStringList{"CF 000000001", "CF 000000002"}));
    EXPECT_EQ(CommittedRows(QStringLiteral("select CHAMADA || '|' || count(distinct NOTA_ID) from FECHAMENTO_CHAMADAS "
                                           "group by CHAMADA order by CHAMADA")),
              (QStringList{"BaixarEstoque|2", "ComissaoCorretor|2", "ComissaoVendedor|2", "ConcluirTef|2",
                           "ContasReceber|2"}));
}

} // namespace
