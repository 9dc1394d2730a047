// The receipts after a closing, through the closing's service as the program has it, on a
// real database and the real builders printing to the station's till printer file: a term
// payment prints the instalment split only for a sale with service items, the on-account
// voucher only for a picking list (operation mode 0) of goods, and nothing for an NFC-e of
// goods; a cash sale prints none.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "printing/ExtratosVenda.h"
#include "salecore/ContasReceberVenda.h"
#include "salecore/EntregasVendaPadrao.h"
#include "salecore/ExtratosDocumento.h"
#include "salecore/FechamentoVenda.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/salecore/ReceberFixture.h"

namespace {

using testutil::S;

// Checks which receipts a finished closing prints by sending them to a printer file and searching
// its text. SetUp points the till printer at a folder of the test and stores an order with goods
// and one service, and TituloAPrazo creates the receivable that the term receipts list. The tests
// then change payment, mode and flags on the closing, call the closing's service and read the file
// through Impresso, which empties it for the next round. Receipt builders are registered as shared
// services, so what a test or SetUp registers has to be removed again.
class ComprovantesFechamentoTest : public ReceberFixture
{
protected:
    void SetUp() override
    {
        ReceberFixture::SetUp();
        // The till printer writes to a file of the test's folder.
        m_saida = QFileInfo(IniPath()).dir().filePath(QStringLiteral("saida"));
        ASSERT_TRUE(QDir().mkpath(m_saida));
        // The printer section is added to the existing settings, so what the base setup wrote
        // there is kept. The folder is written with a closing slash, and Impresso later looks for
        // the printer's file inside it.
        WriteIni(ReadIni() + "\r\n[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nModelo=1\r\nAtivarGuilhotina=0\r\n"
                             "DiretorioImpressaoArquivo=" + m_saida.toUtf8() + "/\r\n");
        // The order stored next comes to 120, the amount the tests pay: 80 of goods and 40 of
        // product 13, which is turned into a service.
        printing::RegistrarCriadorComprovanteFiado();
        // The sale's order: one service item among the goods; the sale's operator.
        ExecCommittedAll({
            "update PRODUTOS set TIPOPRODUTO = '2' where ACODPRODUTO = '13'",
            "insert into PEDIDOS (ID, ACODEMPRESA, NUMERO, TIPO, VALORPEDIDO) values (60, '01', 3, 'P', 120)",
            "insert into ITEMSPEDIDO (PEDIDO_ID, ITEM_ID, ACODEMPRESA, PRODUTO_ID, QTDE, VALORUNIT, DESCONTO) values "
            "(60, 1, '01', '12', 1, 80, 0)",
            "insert into ITEMSPEDIDO (PEDIDO_ID, ITEM_ID, ACODEMPRESA, PRODUTO_ID, QTDE, VALORUNIT, DESCONTO) values "
            "(60, 2, '01', '13', 1, 40, 0)",
            QStringLiteral("update NOTAS set PEDIDO_ID = 60, ACODUSUARIO = 5 where ID = %1").arg(receber::kNota),
        });
    }

    void TearDown() override
    {
        // The registration is not tied to this fixture and would otherwise remain for the tests
        // that run afterwards.
        core::RemoverServico(printing::kCriadorComprovanteFiado);
        ReceberFixture::TearDown();
    }

    // What the till printer received since the last call.
    QString Impresso()
    {
        QFile f(m_saida + QStringLiteral("/ImpressoraCaixa.prn"));
        // A missing file means nothing was printed and gives an empty text, not a failure.
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        const QString texto = QString::fromLatin1(f.readAll());
        f.close();
        // Deleting the file is what makes the next call return only later output; without it a
        // receipt from one case would be found again in the next.
        f.remove();
        return texto;
    }

    // The title stage 4 leaves for a term payment.
    void TituloAPrazo()
    {
        Cheque(QStringLiteral("P1"), QStringLiteral("C"), QDate(2026, 4, 9), 120);
        Pagamento(6, 120);
        salecore::TFechamentoEmCurso receber = EmCurso();
        salecore::GerarContasReceber(receber);
        Confirmar();
        // A failed ASSERT leaves only this helper, so the calling test would go on without its
        // title.
        ASSERT_EQ(CommittedCount(QStringLiteral("CONTASRECEBER")), 1);
    }

    QString m_saida;
};

PDV_DB_BACKENDS(ComprovantesFechamentoTest);

TEST_P(ComprovantesFechamentoTest, ATermPaymentPrintsTheSplitForServicesAndTheVoucherForAPickingList)
{
    enum class Recibo { Nenhum, Divisao, Fiado };
    struct Caso
    {
        const char* nome;
        bool aPrazo;
        bool servicos;
        int modo;
        bool alternativo;
        Recibo esperado;
    };
    // Services decide first: a term sale with them prints the split in either mode. Without
    // services, only mode 0 outside the alternative mode prints the voucher. The cash case shows
    // that the payment matters, since the stored title is still there and nothing may be printed.
    const Caso casos[] = {
        {"NFC-e de mercadorias a prazo", true, false, 3, false, Recibo::Nenhum},
        {"NFC-e com serviços a prazo", true, true, 3, false, Recibo::Divisao},
        {"romaneio de mercadorias a prazo", true, false, 0, false, Recibo::Fiado},
        {"romaneio com serviços a prazo", true, true, 0, false, Recibo::Divisao},
        {"romaneio à vista", false, false, 0, false, Recibo::Nenhum},
        {"modo alternativo, mercadorias a prazo", true, false, 0, true, Recibo::Nenhum},
        {"modo alternativo, serviços a prazo", true, true, 3, true, Recibo::Divisao},
    };
    TituloAPrazo();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The title is created once for all cases, but the payment is replaced in each, because it
        // makes the sale a term or a cash one.
        m_venda.Pagamentos().Clear();
        Pagamento(c.aPrazo ? 6 : 0, 120);
        m_dados.modoOperacao = c.modo;
        salecore::TFechamentoEmCurso f = EmCurso();
        f.temServicos = c.servicos;
        f.alternativo = c.alternativo;
        // The decision is checked separately from the printing, so a failure shows whether the
        // choice or the output went wrong.
        EXPECT_EQ(salecore::ComprovantesFechamento(m_ctx, c.alternativo, c.servicos).Algum(), c.esperado != Recibo::Nenhum);
        EXPECT_EQ(Erro([&f] { salecore::ServicosFechamentoVenda().ImprimirComprovantesFechamento(f); }), "<nada>");
        const QString impresso = Impresso();
        // Both receipts carry this heading, so it only proves that one was printed. The lines
        // below tell them apart by the service value of 40,00 and by the label in front of the
        // document number.
        EXPECT_EQ(impresso.contains(QStringLiteral("DESDOBRAMENTO DAS PARCELAS")), c.esperado != Recibo::Nenhum);
        // The split's figures come from the order; the voucher's from the sale's titles.
        EXPECT_EQ(impresso.contains(QStringLiteral("VALOR SERVICOS  : 40,00")), c.esperado == Recibo::Divisao);
        EXPECT_EQ(impresso.contains(QStringLiteral("No. CUPOM FISCAL: 000000123")), c.esperado == Recibo::Divisao);
        EXPECT_EQ(impresso.contains(QStringLiteral("No. Venda       : 000000123")), c.esperado == Recibo::Fiado);
        EXPECT_EQ(impresso.contains(QStringLiteral("P1")), c.esperado != Recibo::Nenhum) << S(impresso);
    }
}

TEST_P(ComprovantesFechamentoTest, ADeliverySaleStoresAndPrintsTheRegisteredVoucher)
{
    Parametros(QStringLiteral("IMPRIMIR_COMPROVANTE_ENTREGA = 'T'"));
    ExecCommittedAll({
        "insert into ENTREGADORES (ACODENTREGADOR, ANOME, AAPELIDO, INATIVO, ACODEMPRESA) values (1, 'JOAO DA MOTO', "
        "'JOAO', 'F', '01')",
        QStringLiteral("update NOTAS set VALOR_CONTABIL = 120 where ID = %1").arg(receber::kNota),
        QStringLiteral("insert into ENTREGAS (ID, NUMERO, ACODEMPRESA, ENTREGADOR_ID, NOTA_ID, VR_TROCO, VR_A_RECEBER, "
                       "OBSERVACOES) values (40, 12, '01', 1, %1, 30, 120, 'PORTAO AZUL')")
            .arg(receber::kNota),
    });
    // Registered for this test alone and removed straight after the printing, before the checks.
    salecore::RegistrarComprovanteEntrega();
    Pagamento(0, 120);
    m_dados.modoOperacao = 3;
    m_dados.delivery = true;
    salecore::TFechamentoEmCurso f = EmCurso();
    EXPECT_EQ(Erro([&f] { salecore::ServicosFechamentoVenda().ImprimirComprovantesFechamento(f); }), "<nada>");
    core::RemoverServico(salecore::kComprovanteEntrega);

    // Confirmar is not called before this read, so the printing step itself has to store the
    // voucher.
    const QString guardado = ValorGravado(QStringLiteral("select COMPROVANTE from ENTREGAS where ID = 40"));
    // Whole lines are compared, so spacing and padding count: customer 7 appears as 00007. The
    // total is the purchase plus the change to be taken along, 120,00 + 30,00 = 150,00.
    for (const char* linha : {"<ac><n>COMPROVANTE DE ENTREGA</n>", "Cliente   : 00007-MARIA", "Vr Compra :       120,00",
                              "Vr Troco  :        30,00", "Vr Total  :       150,00", "Observ. : PORTAO AZUL",
                              "<ac>001-JOAO DA MOTO"})
        EXPECT_TRUE(guardado.split(QStringLiteral("\r\n")).contains(QString::fromUtf8(linha))) << linha << "\n"
                                                                                              << S(guardado);
    // The printer got the same voucher.
    EXPECT_TRUE(Impresso().contains(QStringLiteral("Vr Total  :       150,00")));
}

TEST_P(ComprovantesFechamentoTest, TheSplitsReadingFailureIsAskedAgainNotLost)
{
    TituloAPrazo();
    struct Caso
    {
        const char* nome;
        bool sim;
    };
    for (const Caso c : {Caso{"Sim reads again and prints", true}, Caso{"Não gives up with the failure", false}}) {
        SCOPED_TRACE(c.nome);
        testutil::TMensagensTemporarias mensagens;
        // The first reading fails: no query factory.
        data::FreeConsultaFactory();
        // The factory is restored before answering, so a yes finds it working on the second
        // reading. It is restored for a no as well, because the next round and the teardown come
        // after it.
        mensagens->responder = [&c](const testutil::TMensagemOperador&) {
            data::CreateConsultaFactory();
            return c.sim;
        };
        const std::string erro = Erro([] { salecore::ImprimirComprovanteDesdobramento(receber::kNota, 2); });
        // One question per round: the repeated reading succeeds and must not ask again. This is an
        // ASSERT because the checks below take the first message of the list.
        ASSERT_EQ(mensagens->Textos().size(), 1);
        EXPECT_TRUE(mensagens->Textos().first().startsWith(salecore::kMsgDesdobramentoNaoGerado))
            << S(mensagens->Textos().first());
        EXPECT_TRUE(mensagens->Textos().first().endsWith(QStringLiteral("\r\nDeseja tentar novamente?")));
        const QString impresso = Impresso();
        EXPECT_EQ(impresso.contains(QStringLiteral("DESDOBRAMENTO DAS PARCELAS")), c.sim);
        // After a no, the failure must reach the caller as an error; after a yes, no trace of it
        // may remain.
        EXPECT_EQ(erro == "<nada>", c.sim) << erro;
    }
}

} // namespace
