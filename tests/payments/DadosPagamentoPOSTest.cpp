// The card data typed from a POS voucher: the checks of OK against the payments already in
// the list, the amount question, and the card-data bundle on OK and on cancel.
#include <gtest/gtest.h>

#include "commerce/DocFiscal.h"
#include "payments/DadosPagamentoPOS.h"

using payments::TCampoDadosPOS;
using payments::TDadosDigitadosPOS;

namespace {

// Each case is typed data checked against the same two earlier payments. In the first case both
// numbers have four characters and the NSU error is expected, which fixes that the NSU's length is
// checked before the authorization's.
TEST(DadosPagamentoPOSTest, TheChecksOfOkInOrder)
{
    commerce::TItemsPgto pagamentos;
    commerce::TItemPgto* anterior = pagamentos.Adicionar(3, QStringLiteral("CARTAO"), 10, 1);
    // Card data is kept as Key=value lines. The letter case is the opposite of what the repeated
    // cases type (ABC123 against abc123, aut777 against AUT777), so a comparison that minds case
    // would miss both.
    anterior->SetDadosPgto(QStringLiteral("Transacao.NSU=ABC123\r\nTransacao.NumAut=aut777\r\n"));
    pagamentos.Adicionar(0, QStringLiteral("DINHEIRO"), 5, 1); // no card data: never matches

    struct Caso
    {
        const char* nome;
        TDadosDigitadosPOS dados;
        // Empty means the data must be accepted.
        QString erro;
        // Compared only when an exception comes, so in the accepted cases its value is a filler.
        TCampoDadosPOS campo;
    };
    const Caso casos[] = {
        {"NSU de 4", {QStringLiteral("1234"), QStringLiteral("1234"), {}, {}, 10}, payments::kMsgNSUInvalido,
         TCampoDadosPOS::NSU},
        {"autorizacao de 4", {QStringLiteral("12345"), QStringLiteral("1234"), {}, {}, 10},
         payments::kMsgNumAutInvalido, TCampoDadosPOS::NumAut},
        {"autorizacao repetida, outra caixa", {QStringLiteral("99999"), QStringLiteral("AUT777"), {}, {}, 10},
         payments::kMsgNumAutRepetido, TCampoDadosPOS::NumAut},
        {"NSU repetido", {QStringLiteral("abc123"), QStringLiteral("NOVA1"), {}, {}, 10}, payments::kMsgNSURepetido,
         TCampoDadosPOS::NSU},
        {"valor zero", {QStringLiteral("12345"), QStringLiteral("54321"), {}, {}, 0}, payments::kMsgValorPOSInvalido,
         TCampoDadosPOS::Valor},
        {"cinco de cada", {QStringLiteral("12345"), QStringLiteral("54321"), {}, {}, 10}, QString(),
         TCampoDadosPOS::NSU},
        // Counted as typed: blanks too.
        {"com brancos", {QStringLiteral("12 4 "), QStringLiteral(" 4321"), {}, {}, 10}, QString(),
         TCampoDadosPOS::NSU},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            // A return without an exception passes only if no error was expected. An unexpected
            // exception fails too, because its message is compared with an empty text.
            payments::ValidarDadosPOS(c.dados, &pagamentos);
            EXPECT_TRUE(c.erro.isEmpty()) << "no error";
        } catch (const payments::EDadosPOS& e) {
            EXPECT_EQ(e.message(), c.erro);
            EXPECT_EQ(e.Campo(), c.campo);
        }
    }
}

TEST(DadosPagamentoPOSTest, TheAmountQuestion)
{
    // A difference of 0.00005 is rounding noise and raises no question, while a whole cent does.
    EXPECT_FALSE(payments::ValorPOSDifere(10.00005, 10));
    EXPECT_TRUE(payments::ValorPOSDifere(10.01, 10));
}

TEST(DadosPagamentoPOSTest, TheBundleOnOkAndOnCancel)
{
    auto dados = core::TBundle::Create();
    // A key from outside the card data, which must outlive both the filling and the clearing.
    dados->SetString(QStringLiteral("Proprio.Chave"), QStringLiteral("fica"));
    payments::PrepararDadosPOS(dados, QStringLiteral("SN-123"));
    EXPECT_EQ(dados->GetString(QStringLiteral("Pos.Serial")), QStringLiteral("SN-123"));
    EXPECT_TRUE(dados->Contains(QStringLiteral("Cartao.DigitosIniciais")));
    payments::GravarDadosPOS(dados, {QStringLiteral("12345"), QStringLiteral("AB999"), QStringLiteral("FULANO"),
                                     QStringLiteral("4321"), 1234.5});
    // The amount is stored as text with a point, no thousands separator and no padding zeros.
    EXPECT_EQ(dados->GetString(QStringLiteral("Transacao.Valor")), QStringLiteral("1234.5"));
    EXPECT_EQ(dados->GetString(QStringLiteral("Transacao.NSU")), QStringLiteral("12345"));
    EXPECT_EQ(dados->GetString(QStringLiteral("Transacao.NumAut")), QStringLiteral("AB999"));
    EXPECT_EQ(dados->GetString(QStringLiteral("Cartao.UltimosQuatroDigitos")), QStringLiteral("4321"));
    // Cancelled: nothing typed stays, and no amount reads as paid.
    payments::LimparDadosPOS(dados);
    // QString() equals both a null and an empty string in Qt, so either reading passes.
    for (const char* chave : {"Transacao.NumAut", "Transacao.NSU", "Transacao.CodigoPagamento", "Transacao.Valor",
                              "Cartao.NomeProprietario", "Cartao.UltimosQuatroDigitos"})
        EXPECT_EQ(dados->GetString(QString::fromLatin1(chave)), QString()) << chave;
    EXPECT_EQ(dados->GetString(QStringLiteral("Proprio.Chave")), QStringLiteral("fica"));
    // In binary doubles this sum is 0.30000000000000004; the text must not show that tail.
    EXPECT_EQ(payments::FormatarValorPOS(0.1 + 0.2), QStringLiteral("0.3"));
}

} // namespace
