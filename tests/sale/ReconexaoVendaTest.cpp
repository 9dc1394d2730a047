// The till's connection lost in the middle of a sale: the failed scan tells the cashier, with
// what was typed and not registered; the sale stays in memory and in its recovery file; the
// screen attaches again by itself and the scan, the payment and F9 work on the connection's
// same objects. The attachment ended from outside (both databases), and a server taken away
// and brought back behind a relay (server only: the embedded engine has no server to lose).
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

#include "salecore/RecuperacaoVenda.h"
#include "tests/RepasseTcp.h"
#include "tests/platform/DbTestSupport.h"
#include "tests/sale/FechamentoFixture.h"

namespace {

class ReconexaoVendaTest : public FechamentoFixture
{
protected:
    void SetUp() override { SetUpFechamento(); }


    // The till's attachment, as the server's monitoring tables name it.
    static int AnexoDaTela()
    {
        auto anexo = data::Connection().GetLookupSession()->NewConsulta();
        anexo->GetSQL().SetText("select current_connection from rdb$database");
        anexo->Open();
        return anexo->GetFields()[0].AsInteger();
    }
    // The server's administrator ends that attachment.
    void EncerrarAnexo(int id) const
    {
        ExecCommitted(QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(id));
    }

    int ItensNoArquivo() const
    {
        salecore::TVendaRecuperada lida;
        salecore::LerArquivoRecuperacao(m_caixa->config.arquivoRecuperacao, 0, lida);
        return static_cast<int>(lida.itens.size());
    }

    // The scan refused for the lost connection: told once, the sale as it was.
    void ConferirVendaGuardada(const QString& digitado)
    {
        ASSERT_EQ(m_erros.size(), 1) << m_erros.join(u'\n').toStdString();
        EXPECT_TRUE(m_erros[0].startsWith(sale::kMsgConexaoPerdida)) << m_erros[0].toStdString();
        EXPECT_TRUE(m_erros[0].endsWith(sale::kMsgDigitadoNaoRegistrado.arg(digitado))) << m_erros[0].toStdString();
        EXPECT_FALSE(m_erros[0].contains(QStringLiteral("isc"), Qt::CaseInsensitive));
        EXPECT_TRUE(m_form->Conexao().Perdida());
        EXPECT_EQ(Texto("lblAvisos"), sale::kAvisoSemConexao);
        EXPECT_EQ(Codigos(), QStringList{"12"});
        EXPECT_EQ(m_form->Controlador().Entrada(), QString());
        // The file is written behind the keys.
        EXPECT_TRUE(dbtest::PumpUntil([&] { return ItensNoArquivo() == 1; }, 3000));
        m_erros.clear();
    }

    // Back: told on the screen; the second item, the cash and F9 close the whole sale.
    void ConferirVendaFechada()
    {
        EXPECT_TRUE(Texto("lblAvisos").startsWith(sale::kAvisoConexaoRestabelecida.arg(QString())))
            << Texto("lblAvisos").toStdString();
        Digitar(QStringLiteral("13"));
        EXPECT_EQ(Codigos(), (QStringList{"12", "13"}));
        Tecla(Qt::Key_F5);
        Digitar(QStringLiteral("60"));
        ASSERT_EQ(m_form->Controlador().State(), salecore::TfrmVendaState::vsPagamentoRealizado)
            << m_erros.join(u'\n').toStdString();
        Tecla(Qt::Key_F9);
        EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
        EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
        EXPECT_EQ(CommittedRows(QStringLiteral("select n.DOCUMENTO || '|' || n.ASTATUS || '|' || i.ACODPRODUTO "
                                               "from NOTAS_ITEMS i join NOTAS n on n.ID = i.NOTA_ID order by i.ID")),
                  (QStringList{"000000001|E|12", "000000001|E|13"}));
        EXPECT_FALSE(QFile::exists(m_caixa->config.arquivoRecuperacao));
    }

    std::unique_ptr<testutil::TRepasseTcp> m_repasse; // outlives TearDown's last statements
};

PDV_DB_BACKENDS(ReconexaoVendaTest);

TEST_P(ReconexaoVendaTest, AttachmentEndedMidSaleIsReattachedAndTheSaleCloses)
{
    sale::TfrmVenda& form = Criar();
    form.Conexao().SetIntervalo(50);
    Digitar(QStringLiteral("12"));
    ASSERT_EQ(Codigos(), QStringList{"12"});
    EncerrarAnexo(AnexoDaTela());

    Digitar(QStringLiteral("13"));
    ConferirVendaGuardada(QStringLiteral("13"));
    ASSERT_TRUE(dbtest::PumpUntil([&] { return !form.Conexao().Perdida(); }));
    ConferirVendaFechada();
}

// The attachment ended right after the closing's stage 3 committed: the closing fails and its
// cancellation, which needs the database too, cannot run, so the sale stays with its stage and
// file; the screen attaches again and F9 finishes the sale from where it stopped.
TEST_P(ReconexaoVendaTest, AttachmentEndedMidClosingIsReattachedAndF9FinishesTheSale)
{
    sale::TfrmVenda& form = Criar();
    form.Conexao().SetIntervalo(50);
    const int id = AnexoDaTela();
    bool derrubou = false;
    core::RegistrarServico(salecore::kAposCommitFechamento, [&](int estagio, bool depois) {
        if (estagio == 3 && depois && !derrubou) {
            derrubou = true;
            EncerrarAnexo(id);
        }
    });
    m_servicos->aoCancelar = [](int notaId, int) { GravarChamada(QStringLiteral("Cancelamento"), notaId); };
    VendaPaga();
    Tecla(Qt::Key_F9);
    ASSERT_TRUE(derrubou);
    EXPECT_TRUE(form.Conexao().Perdida());
    EXPECT_TRUE(m_erros.contains(sale::kMsgConexaoPerdida)) << m_erros.join(u'\n').toStdString();
    // The closing's own box: the sale kept, no cancellation tried on the dead attachment, no
    // engine text.
    ASSERT_EQ(m_mensagens.size(), 1) << m_mensagens.join(u'\n').toStdString();
    EXPECT_TRUE(m_mensagens[0].contains(QStringLiteral("A venda continua na tela"))) << m_mensagens[0].toStdString();
    EXPECT_FALSE(m_mensagens[0].contains(QStringLiteral("shutdown"))) << m_mensagens[0].toStdString();
    EXPECT_TRUE(m_servicos->cancelamentos.isEmpty());
    EXPECT_EQ(Codigos(), QStringList{"12"});
    EXPECT_EQ(form.Dados().estagio, 3);
    EXPECT_EQ(form.Controlador().Operacao(), salecore::TOperacao::opFechandoCupom);
    EXPECT_TRUE(QFile::exists(m_caixa->config.arquivoRecuperacao));

    ASSERT_TRUE(dbtest::PumpUntil([&] { return !form.Conexao().Perdida(); }));
    m_erros.clear();
    m_mensagens.clear();
    Tecla(Qt::Key_F9);
    EXPECT_TRUE(m_erros.isEmpty()) << m_erros.join(u'\n').toStdString();
    EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join(u'\n').toStdString();
    EXPECT_EQ(CommittedRows(QStringLiteral("select DOCUMENTO || '|' || ASTATUS || '|' || ESTAGIO_OPERACAO_VDA_CX "
                                           "from NOTAS")),
              QStringList{"000000001|E|9"});
    EXPECT_EQ(Chamadas(), (QStringList{"BaixarEstoque", "ComissaoCorretor", "ComissaoVendedor", "ContasReceber"}));
    EXPECT_FALSE(QFile::exists(m_caixa->config.arquivoRecuperacao));
}

// The server away for a while: the screen keeps trying, a key that needs the database is
// refused with the same words and does not run, the typed line is told and set aside.
TEST_P(ReconexaoVendaTest, ServerAwayRefusesTheKeysUntilItComesBack)
{
    if (!IsServer())
        GTEST_SKIP() << "the embedded engine has no server to lose";
    m_repasse = std::make_unique<testutil::TRepasseTcp>(GetParam().server);
    data::TConnection& conexao = data::Connection();
    conexao.SetDatabaseName(m_repasse->Servidor() + u':' + m_path);
    conexao.Open();
    sale::TfrmVenda& form = Criar();
    form.Conexao().SetIntervalo(50);
    Digitar(QStringLiteral("12"));
    ASSERT_EQ(Codigos(), QStringList{"12"});

    m_repasse->Parar();
    Digitar(QStringLiteral("13"));
    ConferirVendaGuardada(QStringLiteral("13"));
    // Some attempts fail meanwhile.
    QTest::qWait(300);
    EXPECT_TRUE(form.Conexao().Perdida());
    EXPECT_EQ(Texto("lblAvisos"), sale::kAvisoSemConexao);
    Tecla(Qt::Key_F5);
    EXPECT_EQ(m_erros, QStringList{sale::kMsgSemConexao});
    EXPECT_EQ(form.Controlador().State(), salecore::TfrmVendaState::vsAdicionandoItem) << "F5 did not run";
    Digitar(QStringLiteral("13"));
    EXPECT_EQ(m_erros.value(1), sale::kMsgSemConexao + sale::kMsgDigitadoNaoRegistrado.arg(QStringLiteral("13")));
    EXPECT_EQ(Codigos(), QStringList{"12"});
    EXPECT_EQ(ItensNoArquivo(), 1);
    m_erros.clear();

    m_repasse->Retomar();
    ASSERT_TRUE(dbtest::PumpUntil([&] { return !form.Conexao().Perdida(); }));
    ConferirVendaFechada();
}

} // namespace
