/*
 * Checks the arithmetic of Brazilian bank slips: the two check-digit sums, the due-date factor,
 * the amount field, and the conversion between the 44-digit barcode and the typed line. Expected
 * values are worked out by hand and kept in tables, so a failure points at one row. The early
 * tests cover the parts that the barcode is made of; the later ones join them and go back from the
 * line to the code. Input that cannot be represented must throw EValidationError.
 */
#include <QDate>
#include <QString>
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "platform/Febraban.h"

namespace Febraban = platform::Febraban;

namespace {

struct CasoDigito
{
    const char* digitos;
    int esperado;
};

// "2613", weights 2,1,2,1 from the right: 3*2=6, 1*1=1, 6*2=12 -> 1+2=3, 2*1=2; sum 12;
// (10 - 12 mod 10) mod 10 = 8.
TEST(FebrabanModulo10, DigitosCalculadosAMao)
{
    // The last row, from the right: 5*2=10 -> 1, 9, 0, 0, 5*2=10 -> 1, 0, 9*2=18 -> 9, 1, 0, 0;
    // the sum is 21 and the digit 10 - 1 = 9.
    const CasoDigito casos[] = {
        {"2613", 8},
        {"005712345", 7},             // 1+4+6+2+2+7+1 = 23 -> 7
        {"00571234510912345678", 0},  // sum 80: a multiple of ten gives 0, not 10
        {"9", 1},                     // 9*2 = 18 -> 9 -> 1
        {"0", 0},
        {"0019050095", 9},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(Febraban::Modulo10(QString::fromLatin1(caso.digitos)), caso.esperado) << caso.digitos;
}

TEST(FebrabanModulo10, RecusaNaoDigitos)
{
    EXPECT_THROW(Febraban::Modulo10(QStringLiteral("12a4")), core::EValidationError);
}

// "2613", weights 2..9 from the right: 3*2 + 1*3 + 6*4 + 2*5 = 43; 43 mod 11 = 10.
TEST(FebrabanResto11, PesosAteNoveEAteSete)
{
    // The result is the bare remainder, so it can be 10; turning it into a digit is left to the
    // caller.
    EXPECT_EQ(Febraban::Resto11(QStringLiteral("2613")), 10);
    // Eleven zeros are valid input and add up to nothing, which is not an error.
    EXPECT_EQ(Febraban::Resto11(QStringLiteral("00000000000")), 0);
    // "12345678901" with weights 2..7 restarting: 1*2+0*3+9*4+8*5+7*6+6*7+5*2+4*3+3*4+2*5+1*6
    // = 2+0+36+40+42+42+10+12+12+10+6 = 212; 212 mod 11 = 3.
    EXPECT_EQ(Febraban::Resto11(QStringLiteral("12345678901"), 7), 3);
    // The same digits with weights up to 9 run 2..9 then 2,3,4: 1*2+0*3+9*4+8*5+7*6+6*7+5*8+4*9
    // +3*2+2*3+1*4 = 2+0+36+40+42+42+40+36+6+6+4 = 254; 254 mod 11 = 1.
    EXPECT_EQ(Febraban::Resto11(QStringLiteral("12345678901")), 1);
}

// The digit is 11 minus the remainder, with 10 and 11 replaced by 1, so 0 never comes out as the
// general digit.
TEST(FebrabanDigitoGeral, ResultadosZeroDezOnzeViramUm)
{
    // One digit short of the 43 the function takes. The digit added at the end gets weight 2,
    // which makes each sum easy to follow: a final 6 gives 12.
    const QString zeros(42, u'0');
    const struct
    {
        QString digitos;
        int esperado;
    } casos[] = {
        {zeros + u'0', 1},  // remainder 0 -> 11 -> 1
        {zeros + u'6', 1},  // 12 mod 11 = 1 -> 10 -> 1
        {zeros + u'5', 1},  // 10 mod 11 = 10 -> 1
        {zeros + u'1', 9},  // 2 -> 9
        {zeros.left(41) + QStringLiteral("10"), 8},  // weight 3 -> 3 -> 8
    };
    for (const auto& caso : casos)
        EXPECT_EQ(Febraban::DigitoGeralCodigoBarras(caso.digitos), caso.esperado) << caso.digitos.toStdString();
    // The 42 zeros alone are refused for their length.
    EXPECT_THROW(Febraban::DigitoGeralCodigoBarras(zeros), core::EValidationError);
}

// The factor counts days from 7 October 1997 and has four digits. After 9999 it goes back to 1000,
// not to 0000, so a cycle has 9000 values and the same factor can stand for dates in different
// cycles, as 03/07/2000 and 22/02/2025 show.
TEST(FebrabanFatorVencimento, BordasDosDoisCiclos)
{
    const struct
    {
        QDate data;
        const char* fator;
    } casos[] = {
        {QDate(1997, 10, 8), "0001"},
        {QDate(2000, 7, 2), "0999"},
        {QDate(2000, 7, 3), "1000"},
        {QDate(2000, 7, 4), "1001"},
        {QDate(2025, 2, 21), "9999"},
        {QDate(2025, 2, 22), "1000"},
        {QDate(2025, 2, 23), "1001"},
        {QDate(2049, 10, 13), "9999"},  // 22/02/2025 + 8999 days
        {QDate(2049, 10, 14), "1000"},  // and the next cycle begins
        {QDate(), "0000"},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(Febraban::FatorVencimento(caso.data), QLatin1String(caso.fator)) << caso.data.toString().toStdString();
    // The starting day itself would give factor 0, the value that a null date produces, so it is
    // refused like the days before it.
    EXPECT_THROW(Febraban::FatorVencimento(QDate(1997, 10, 7)), core::EValidationError);
    EXPECT_THROW(Febraban::FatorVencimento(QDate(1990, 1, 1)), core::EValidationError);
}

TEST(FebrabanValor, CentavosEmDezDigitos)
{
    EXPECT_EQ(Febraban::ValorCodigoBarras(1030.0), QStringLiteral("0000103000"));
    EXPECT_EQ(Febraban::ValorCodigoBarras(0.29), QStringLiteral("0000000029"));  // 28.999... cents in binary
    // 1.0051 is 100.51 cents, rounded up to 101 and not cut to 100.
    EXPECT_EQ(Febraban::ValorCodigoBarras(1.005 + 0.0001), QStringLiteral("0000000101"));
    EXPECT_EQ(Febraban::ValorCodigoBarras(0), QStringLiteral("0000000000"));
    // The largest amount that fits in ten digits; one cent more would need eleven and is refused.
    EXPECT_EQ(Febraban::ValorCodigoBarras(99999999.99), QStringLiteral("9999999999"));
    EXPECT_THROW(Febraban::ValorCodigoBarras(100000000.0), core::EValidationError);
    EXPECT_THROW(Febraban::ValorCodigoBarras(-0.01), core::EValidationError);
}

struct CasoCodigo
{
    const char* banco;
    QDate vencimento;
    double valor;
    // Must be exactly 25 digits, the rest of the 44 after bank, currency, general digit, factor
    // and amount.
    const char* campoLivre;
    const char* codigo;
    const char* linha;
};

class FebrabanCodigoLinha : public ::testing::TestWithParam<CasoCodigo>
{
};

// 341 9 ? 1000 0000103000 1091234567800057123457000: the 43 digits without the general digit
// give remainder 3 under weights 2..9, so the general digit is 11 - 3 = 8.
TEST_P(FebrabanCodigoLinha, MontaEIdaEVolta)
{
    // Goes from the parts to the code, from the code to the line, and from the line back to the
    // code, so the expected strings are checked in both directions.
    const CasoCodigo& caso = GetParam();
    const QString codigo =
        Febraban::MontarCodigoBarras(QLatin1String(caso.banco), caso.vencimento, caso.valor, QLatin1String(caso.campoLivre));
    EXPECT_EQ(codigo, QLatin1String(caso.codigo));
    EXPECT_EQ(Febraban::LinhaDigitavel(codigo), QLatin1String(caso.linha));
    EXPECT_EQ(Febraban::CodigoBarrasDaLinha(QLatin1String(caso.linha)), QLatin1String(caso.codigo));
    QString soDigitos = QLatin1String(caso.linha);
    // Leaves the bare 47 digits; the dots and blanks must make no difference to the result.
    soDigitos.remove(u'.').remove(u' ');
    EXPECT_EQ(Febraban::CodigoBarrasDaLinha(soDigitos), QLatin1String(caso.codigo));
}

// In the first line, 3419 and the free field's 10912 form 341910912, whose sum is 37, hence the
// digit 3 in "34191.09123". The dates sit on the edges of the factor: 1000 in the second cycle,
// 9999, and 1000 in the first.
INSTANTIATE_TEST_SUITE_P(
    Casos, FebrabanCodigoLinha,
    ::testing::Values(
        CasoCodigo{"341", QDate(2025, 2, 22), 1030.0, "1091234567800057123457000",
                   "34198100000001030001091234567800057123457000",
                   "34191.09123 34567.800056 71234.570001 8 10000000103000"},
        CasoCodigo{"001", QDate(2025, 2, 21), 0.29, "0000001234567000000004217",
                   "00191999900000000290000001234567000000004217",
                   "00190.00009 01234.567004 00000.042176 1 99990000000029"},
        CasoCodigo{"237", QDate(2000, 7, 3), 0.01, "1111111111111111111111111",
                   "23797100000000000011111111111111111111111111",
                   "23791.11111 11111.111115 11111.111115 7 10000000000001"}));

TEST(FebrabanCodigoBarrasDaLinha, RecusaDigitoErrado)
{
    const QString certa = QStringLiteral("34191.09123 34567.800056 71234.570001 8 10000000103000");
    // The row with the changed amount can be caught by the general digit alone, because the last
    // group has no check digit of its own.
    const QString erradas[] = {
        QStringLiteral("34192.09123 34567.800056 71234.570001 8 10000000103000"),  // first field's digit
        QStringLiteral("34191.09123 34567.800057 71234.570001 8 10000000103000"),  // second field's digit
        QStringLiteral("34191.09123 34567.800056 71234.570002 8 10000000103000"),  // third field's digit
        QStringLiteral("34191.09123 34567.800056 71234.570001 7 10000000103000"),  // general digit
        QStringLiteral("34191.09123 34567.800056 71234.570001 8 10000000103001"),  // value changed
        QStringLiteral("34191.09123 34567.800056 71234.570001 8 1000000010300"),   // one digit short
        QStringLiteral("34191.09123 34567.800056 71234.57000x 8 10000000103000"),
    };
    // The unchanged line must pass first; otherwise the refusals below could have some other cause
    // than the altered character.
    ASSERT_NO_THROW(Febraban::CodigoBarrasDaLinha(certa));
    for (const QString& linha : erradas)
        EXPECT_THROW(Febraban::CodigoBarrasDaLinha(linha), core::EValidationError) << linha.toStdString();
}

TEST(FebrabanMontarCodigoBarras, RecusaCampoLivreForaDoTamanho)
{
    const QDate data(2025, 3, 1);
    EXPECT_THROW(Febraban::MontarCodigoBarras(QStringLiteral("341"), data, 1, QString(24, u'1')), core::EValidationError);
    EXPECT_THROW(Febraban::MontarCodigoBarras(QStringLiteral("341"), data, 1, QString(26, u'1')), core::EValidationError);
    // Has the right length of 25, so the letter is what must cause the refusal.
    EXPECT_THROW(Febraban::MontarCodigoBarras(QStringLiteral("341"), data, 1, QString(24, u'1') + u'A'),
                 core::EValidationError);
    EXPECT_THROW(Febraban::LinhaDigitavel(QString(43, u'1')), core::EValidationError);
}

} // namespace
