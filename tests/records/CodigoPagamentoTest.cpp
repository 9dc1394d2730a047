// The payment code's text: two ASCII digits read back to the same code, anything else refused.
#include <gtest/gtest.h>

#include <QSet>
#include <unordered_set>

#include "core/Exceptions.h"
#include "records/CodigoPagamento.h"
#include "tests/TestUtil.h"

namespace {

using records::TCodigoPagamento;
using testutil::S;

// Runs each accepted text in both directions: DeTexto to the code, Numero and Texto back out of
// it, then DeNumero and TextoDoNumero from the number alone. So 7 has to come out as "07", with
// its leading zero.
TEST(CodigoPagamento, TextoIdaEVolta)
{
    struct Caso
    {
        QString texto;
        int numero; // -1: refused
    };
    // The refused rows cover wrong lengths (none, one and three characters) and a non-digit in
    // either place. " 0", "0 " and "-1" have the right length and would pass a lenient integer
    // conversion, so they show that both characters are checked.
    const Caso casos[] = {
        {QStringLiteral("00"), 0},   {QStringLiteral("07"), 7},   {QStringLiteral("80"), 80},
        {QStringLiteral("99"), 99},  {QString(), -1},             {QStringLiteral("9"), -1},
        {QStringLiteral("0A"), -1},  {QStringLiteral("A0"), -1},  {QStringLiteral("100"), -1},
        {QStringLiteral(" 0"), -1},  {QStringLiteral("0 "), -1},  {QStringLiteral("-1"), -1},
        {QStringLiteral("$1"), -1},  {QString::fromUtf8("٠١"), -1}, // Arabic-Indic digits are no code
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(S(c.texto));
        const auto codigo = TCodigoPagamento::DeTexto(c.texto);
        // A refused text gives an empty optional, not an exception.
        if (c.numero < 0) {
            EXPECT_FALSE(codigo.has_value());
            continue;
        }
        ASSERT_TRUE(codigo.has_value());
        EXPECT_EQ(codigo->Numero(), c.numero);
        EXPECT_EQ(codigo->Texto(), c.texto);
        EXPECT_EQ(TCodigoPagamento::DeNumero(c.numero), codigo);
        EXPECT_EQ(TCodigoPagamento::TextoDoNumero(c.numero), c.texto);
    }
}

TEST(CodigoPagamento, NumeroForaDaFaixaNaoECodigo)
{
    // -1 and 100 lie just outside the range 0 to 99. TextoDoNumero answers them with an empty
    // text, not an error.
    for (int n : {-1, 100, 1000}) {
        EXPECT_FALSE(TCodigoPagamento::DeNumero(n).has_value()) << n;
        EXPECT_EQ(TCodigoPagamento::TextoDoNumero(n), QString()) << n;
    }
}

TEST(CodigoPagamento, VazioETextoVazio)
{
    const TCodigoPagamento vazio;
    EXPECT_TRUE(vazio.Vazio());
    EXPECT_EQ(vazio.Texto(), QString());
    EXPECT_EQ(TCodigoPagamento::DeTextoOuVazio(QString()), vazio);
    EXPECT_EQ(TCodigoPagamento::DeTextoOuVazio(QStringLiteral("97")), TCodigoPagamento::kCreditoCliente);
    // Code 00 has the number zero, so the empty code needs a state of its own and cannot be told
    // by a zero number.
    EXPECT_NE(vazio, TCodigoPagamento::kDinheiro);
    // DeTextoOuVazio takes an empty or a valid text; a malformed one throws, with the text quoted
    // in the message.
    EXPECT_EQ(S(testutil::MessageOf<core::EValidationError>(
                  [] { TCodigoPagamento::DeTextoOuVazio(QStringLiteral("0A")); })),
              "Código de forma de pagamento inválido: \"0A\"");
}

// The named codes are their digits, and each is a key of its own in both kinds of map.
TEST(CodigoPagamento, CodigosNomeados)
{
    const std::pair<TCodigoPagamento, const char*> nomeados[] = {
        {TCodigoPagamento::kDinheiro, "00"},         {TCodigoPagamento::kCartao, "02"},
        {TCodigoPagamento::kBoleto, "04"},           {TCodigoPagamento::kAPrazo, "06"},
        {TCodigoPagamento::kCheque, "08"},           {TCodigoPagamento::kTroco, "80"},
        {TCodigoPagamento::kTrocoEntrega, "81"},     {TCodigoPagamento::kPagamentoEntrega, "82"},
        {TCodigoPagamento::kJurosRecebidos, "90"},   {TCodigoPagamento::kMultaRecebida, "91"},
        {TCodigoPagamento::kAberturaCaixa, "92"},    {TCodigoPagamento::kFechamentoCaixa, "93"},
        {TCodigoPagamento::kTotalRetirado, "94"},    {TCodigoPagamento::kTotalSuprido, "95"},
        {TCodigoPagamento::kCreditoCliente, "97"},   {TCodigoPagamento::kValeCredito, "98"},
    };
    QSet<TCodigoPagamento> qt;
    std::unordered_set<TCodigoPagamento> padrao;
    for (const auto& [codigo, texto] : nomeados) {
        EXPECT_EQ(S(codigo.Texto()), texto);
        qt.insert(codigo);
        padrao.insert(codigo);
    }
    // Two names with the same code, or different codes taken as equal, would leave fewer entries
    // than the 16 rows of the table.
    EXPECT_EQ(qt.size(), static_cast<qsizetype>(std::size(nomeados)));
    EXPECT_EQ(padrao.size(), std::size(nomeados));
    EXPECT_FALSE(qt.contains(TCodigoPagamento()));
}

} // namespace
