// The receipts after a closing, through the closing's service as the program has it, on a
// real database: a term payment prints the instalment split only for a sale with service
// items, the on-account voucher only for a picking list (operation mode 0) of goods, and
// nothing for an NFC-e of goods; a cash sale prints none. The split and the voucher's layout
// come with the receipts subsystem, so reaching one shows as its own message.
#include <gtest/gtest.h>

#include "salecore/ContasReceberVenda.h"
#include "salecore/FechamentoVenda.h"
#include "tests/sale/ReceberFixture.h"

namespace {

class ComprovantesFechamentoTest : public ReceberFixture
{
};

PDV_DB_BACKENDS(ComprovantesFechamentoTest);

TEST_P(ComprovantesFechamentoTest, ATermPaymentPrintsTheSplitForServicesAndTheVoucherForAPickingList)
{
    const std::string nada = "<nada>";
    const std::string divisao = "A impressão do comprovante das parcelas ainda não está disponível nesta versão.";
    const std::string fiado = "O comprovante de venda a prazo ainda não está disponível nesta versão.";
    struct Caso
    {
        const char* nome;
        bool aPrazo;
        bool servicos;
        int modo;
        bool alternativo;
        const std::string& esperado;
    };
    const Caso casos[] = {
        {"NFC-e de mercadorias a prazo", true, false, 3, false, nada},
        {"NFC-e com serviços a prazo", true, true, 3, false, divisao},
        {"romaneio de mercadorias a prazo", true, false, 0, false, fiado},
        {"romaneio com serviços a prazo", true, true, 0, false, divisao},
        {"romaneio à vista", false, false, 0, false, nada},
        {"modo alternativo, mercadorias a prazo", true, false, 0, true, nada},
        {"modo alternativo, serviços a prazo", true, true, 3, true, divisao},
    };
    // The document's title, as stage 4 leaves it for a term payment.
    Cheque(QStringLiteral("P1"), QStringLiteral("C"), QDate(2026, 4, 9), 120);
    Pagamento(6, 120);
    salecore::TFechamentoEmCurso receber = EmCurso();
    salecore::GerarContasReceber(receber);
    Confirmar();
    ASSERT_EQ(CommittedCount(QStringLiteral("CONTASRECEBER")), 1);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        m_venda.Pagamentos().Clear();
        Pagamento(c.aPrazo ? 6 : 0, 120);
        m_dados.modoOperacao = c.modo;
        salecore::TFechamentoEmCurso f = EmCurso();
        f.temServicos = c.servicos;
        f.alternativo = c.alternativo;
        EXPECT_EQ(salecore::ComprovantesFechamento(m_ctx, c.alternativo, c.servicos).Algum(), c.esperado != nada);
        EXPECT_EQ(Erro([&f] { salecore::ServicosFechamentoVenda().ImprimirComprovantesFechamento(f); }), c.esperado);
    }
}

} // namespace
