// A sale really issued as an NFC-e by the issuer against the loopback SEFAZ, printed by the
// sale core's extract print with the maker the program registers at start-up, the till
// printer recorded: the extract shows the signed note's access key, protocol and QR code.
#include <QBuffer>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "core/Servicos.h"
#include "printing/ExtratosVenda.h"
#include "printing/PosPrinter.h"
#include "salecore/ExtratosDocumento.h"
#include "tests/TestUtil.h"
#include "tests/nfe/EmissorNFCeFixture.h"
#include "tests/nfe_xml/FusoDoProcesso.h"

namespace {

using testutil::S;

class ExtratoNFCeEmitidaTest : public EmissorNFCeFixture
{
protected:
    void SetUp() override
    {
        EmissorNFCeFixture::SetUp();
        // A till printer that writes to a file: the recorded printer stands in for it.
        data::LocalConfig()->WriteInteger(QStringLiteral("ImpressoraCaixa.Tipo_Comunicacao"), 2);
        printing::RegistrarCriadorExtratoNFCeVenda();
        core::RegistrarServico(printing::kImpressoraCaixa, [this](const core::IBundlePtr& dispositivo, const QString& texto) {
            impressos << texto;
            // The text must also become printer bytes.
            QBuffer bytes;
            printing::PrintTextToStream(dispositivo, texto, bytes);
        });
    }

    void TearDown() override
    {
        core::RemoverServico(printing::kImpressoraCaixa);
        core::RemoverServico(printing::kCriadorExtratoNFCeVenda);
        EmissorNFCeFixture::TearDown();
    }

    QStringList impressos;
};

PDV_DB_BACKENDS(ExtratoNFCeEmitidaTest);

TEST_P(ExtratoNFCeEmitidaTest, TheIssuedNotePrintsWithItsKeyProtocolAndQrCode)
{
    // The sale's 10:20:30 is a São Paulo till's clock, printed in São Paulo's time.
    const testutil::TFusoDoProcesso fuso("America/Sao_Paulo");
    const int id = Gravar({.itens = {{}, {.produto = QStringLiteral("P2"), .quantidade = 1, .preco = 3.5,
                                          .cst = QStringLiteral("060")}},
                           .pagamentos = {{.valor = 20}, {.forma = QStringLiteral("80"), .valor = 6.5}},
                           .cpf = QStringLiteral("52998224725")});
    Emitir(id);
    const auto notas = sefaz.Notas();
    ASSERT_EQ(notas.size(), 1u);

    salecore::ImprimirExtratoNFCe(id);

    ASSERT_EQ(impressos.size(), 1);
    const QString texto = impressos[0];
    const QString chave = nfe::TNotas::ObterChaveAcessoPorId(id);
    ASSERT_EQ(chave.size(), 44);
    QStringList grupos;
    for (int i = 0; i < 11; ++i)
        grupos << chave.mid(i * 4, 4);
    EXPECT_TRUE(texto.contains(QStringLiteral("\r\n<fb><c><ac>") + grupos.join(u' ') + QStringLiteral("\r\n")))
        << S(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("<fb><c><ac><n>Protocolo de Autorizacao: ") + notas[0].nProt +
                               QStringLiteral("</n>\r\n")))
        << S(texto);
    // The QR code of the signed note as stored.
    const QString xml = QString::fromUtf8(nfe::TNotas::ObterNfeXmlPorId(id));
    const QRegularExpressionMatch qr =
        QRegularExpression(QStringLiteral("<qrCode>(?:<!\\[CDATA\\[)?(.*?)(?:\\]\\]>)?</qrCode>")).match(xml);
    ASSERT_TRUE(qr.hasMatch()) << S(xml);
    const QString qrCode = qr.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    ASSERT_FALSE(qrCode.isEmpty());
    EXPECT_TRUE(texto.contains(QStringLiteral("<ac><qrcode>") + qrCode + QStringLiteral("</qrcode>\r\n"))) << S(texto);
    // The rest of what the issuer wrote.
    EXPECT_TRUE(texto.contains(QStringLiteral("<fb><c><ac>LOJA EXEMPLO LTDA</n>\r\n"))) << S(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("<fb><c><ac>CNPJ: 11.222.333/0001-81</n>\r\n")));
    EXPECT_TRUE(texto.contains(QStringLiteral("<fb><c><ac><n>NFC-e No.: 000000123  Serie: 001</n>\r\n")));
    EXPECT_TRUE(texto.contains(QStringLiteral("<fb><c><ac><n>CONSUMIDOR </n>- CPF  529.982.247-25\r\n")));
    EXPECT_TRUE(texto.contains(QStringLiteral("<fb><c><ac><n>15/12/2026 10:20:30</n>\r\n"))) << S(texto);
    // The issuer names the first item after the test environment.
    EXPECT_TRUE(texto.contains(QStringLiteral("<fb><c><ae>001 P1             NOTA FISCAL EMITIDA EM AMBIENTE DE HO\r\n")));
    EXPECT_TRUE(texto.contains(QStringLiteral("<fb><c><ae>002 P2             AGUA MINERAL 500ML")));
    // The cash paid with its change, and the change.
    EXPECT_TRUE(texto.contains(QStringLiteral("<fb><c><ae>01 Dinheiro") + QString(32, u' ') +
                               QStringLiteral("        26,50\r\n<fb><c><ae>Troco R$") + QString(35, u' ') +
                               QStringLiteral("         6,50\r\n")))
        << S(texto);
    EXPECT_FALSE(texto.contains(QStringLiteral("CONTINGENCIA")));
}

} // namespace
