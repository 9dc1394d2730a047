// Registry checks and text utilities the NF-e writer applies to the values it writes.
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "nfe_xml/ValidacoesDfe.h"
#include "tests/TestUtil.h"

namespace {

using testutil::S;

// One row of a check's table. The text is a char literal in UTF-8, so a row can hold characters
// outside ASCII, such as "ÁB1234", that a check must refuse.
struct CasoTexto
{
    const char* texto;
    bool valido;
};

// Runs a boolean check over a table of UTF-8 texts.
template <typename F>
void ConferirTabela(F&& verificar, std::initializer_list<CasoTexto> casos)
{
    // EXPECT_EQ does not stop at a failure, so one run reports every wrong row; the trace is what
    // tells which text it was.
    for (const CasoTexto& c : casos) {
        SCOPED_TRACE(c.texto);
        // fromUtf8 matters here: read as Latin-1, "Á" would reach the check as two other
        // characters and the row would test something else.
        EXPECT_EQ(verificar(QString::fromUtf8(c.texto)), c.valido);
    }
}

// A clock stopped on 15 June of the given year, for the checks that compare a number's year with
// today's. The year is captured by value, so the returned function can outlive this call.
nfe_xml::TRelogioDfe Em(int ano)
{
    return [ano] { return QDate(ano, 6, 15); };
}

// The digit is 11 minus the remainder of the weighted sum, and 0 where the remainder is 0 or 1.
// Weights run from the rightmost character, from pesoInicial to pesoFinal, then start over. "001"
// with weights 2 to 4 sums to 2, hence 9.
TEST(ValidacoesDfeTest, Modulo11)
{
    struct Caso
    {
        const char* texto;
        int pesoInicial;
        int pesoFinal;
        int digito;
    };
    // The rows with real document shapes feed later tests. "12ABC34501DE" sums to 459, remainder
    // 8, digit 3; with that 3 appended the sum is 424, remainder 6, digit 5: the "35" that ends
    // the alphanumeric CNPJ. The last two rows give the 5 and the 6 that end the valid RECOPI
    // number.
    const Caso casos[] = {
        {"", 2, 9, 0},
        {"1", 2, 9, 9},          // 2: 11 - 2
        {"5", 2, 9, 1},          // 10: remainder 10
        {"6", 2, 9, 0},          // 12: remainder 1 gives 0
        {"0000", 2, 9, 0},       // remainder 0
        // Ten digits: the leftmost takes weight 3 after the weights start over at 9 (3:
        // digit 8); without the wrap it would weigh 11 (remainder 0: digit 0).
        {"1000000000", 2, 9, 8},
        {"1000000000", 2, 11, 0},
        // Letters weigh their code minus 48.
        {"A", 2, 9, 0},          // 17 * 2 = 34, remainder 1
        {"B", 2, 9, 8},          // 18 * 2 = 36, remainder 3
        {"12ABC34501DE", 2, 9, 3},
        {"12ABC34501DE3", 2, 9, 5},
        {"001", 2, 4, 9},
        {"201407010000000001", 1, 18, 5},
        {"2014070100000000015", 1, 19, 6},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(nfe_xml::Modulo11(QString::fromLatin1(c.texto), c.pesoInicial, c.pesoFinal), c.digito);
    }
}

TEST(ValidacoesDfeTest, TextoNumerico)
{
    // An empty text is not numeric, though it holds no wrong character, and blanks are not trimmed
    // first. A caller with an optional field has to deal with the empty case itself.
    ConferirTabela([](const QString& t) { return nfe_xml::TextoNumerico(t); },
                   {{"0", true}, {"0123456789", true}, {"", false}, {" 1", false}, {"12a", false}, {"1.0", false},
                    {"١٢", false}}); // Arabic-Indic digits are not "0".."9"
}

TEST(ValidacoesDfeTest, CodigoUF)
{
    // The twenty-seven federative units, plus 90 and 91, which are codes without a state of their
    // own.
    for (int codigo : {12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15, 25, 41, 26, 22, 33, 24, 43, 11, 14, 42,
                       35, 28, 17, 90, 91})
        EXPECT_TRUE(nfe_xml::ValidarCodigoUF(codigo)) << codigo;
    // The refused codes sit in the gaps and at the edges of the valid ones (18 to 20, 34 and 36,
    // 89 and 92). -35 and 350 show that neither the sign nor an extra digit is dropped to reach
    // 35.
    for (int codigo : {10, 0, -35, 18, 19, 20, 30, 34, 36, 54, 89, 92, 350})
        EXPECT_FALSE(nfe_xml::ValidarCodigoUF(codigo)) << codigo;
}

TEST(ValidacoesDfeTest, SiglaUF)
{
    // The match is exact: upper case, no trimming, two letters. "AC.AL" and ".AC" would pass a
    // plain substring search in a dotted list of states, so they guard against such a lookup. "EX"
    // is accepted although it is no Brazilian state.
    ConferirTabela([](const QString& t) { return nfe_xml::ValidarUF(t); },
                   {{"SP", true}, {"AC", true}, {"TO", true}, {"EX", true}, {"sp", false}, {"", false}, {"S", false},
                    {"XX", false}, {"SPX", false}, {"AC.AL", false}, {".AC", false}, {" SP", false}});
}

TEST(ValidacoesDfeTest, Municipio)
{
    struct Caso
    {
        int codigo;
        bool valido;
    };
    // A code passes either because it is listed as an exception or because its last digit checks.
    // For 3550308 the first six digits take weights 1 and 2 in turn, with the digits of each
    // product added: 3+1+5+0+3+0 = 12, and 8 completes the next ten.
    const Caso casos[] = {
        {9999999, true},  // abroad
        {2201919, true},  // listed, no check digit
        {5203962, true},
        {2201918, false}, // its first six digits are listed, the code is not
        {3550308, true},
        {5300108, true},
        {4106902, true},
        {3550307, false}, // wrong check digit
        {3500000, false}, // digits 3-6 zeros
        {1050008, false}, // state 10 does not exist
        {355030, false},  // six digits
        {35503080, false},
        {0, false},
        {-3550308, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(nfe_xml::ValidarMunicipio(c.codigo), c.valido) << c.codigo;
}

TEST(ValidacoesDfeTest, CodigoPais)
{
    struct Caso
    {
        int codigo;
        bool valido;
    };
    // The first three of the four digits give the check digit with weights 4, 3 and 2: for 1058,
    // 4+0+10 = 14, remainder 3, and 11 - 3 = 8. Shorter codes are padded with zeros on the left
    // before this, and the listed codes pass whatever their last digit.
    const Caso casos[] = {
        {1058, true},  // Brazil
        {9950, true},  // listed, its fourth digit is no check digit
        {1504, true},
        {9951, false},
        {58, false},   // read as "0058": the check digit of "005" is 1
        {51, true},    // "0051"
        {19, true},    // "0019", outside the list, check digit right
        {10019, true}, // a longer code is judged on its last four digits
        {1059, false},
        {-1058, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(nfe_xml::ValidarCodigoPais(c.codigo), c.valido) << c.codigo;
}

TEST(ValidacoesDfeTest, AnoMes)
{
    // Four digits, year then month, with the month from 01 to 12. The year is not compared with a
    // clock: "0012" and "9901" both pass.
    ConferirTabela([](const QString& t) { return nfe_xml::ValidarAAMM(t); },
                   {{"2405", true}, {"0012", true}, {"9901", true}, {"2413", false}, {"2400", false}, {"240", false},
                    {"24055", false}, {"24a5", false}, {"", false}, {" 405", false}});
}

// The second argument is the layout version. Model 2 is accepted only from 4.00 on, while model 1
// passes in both versions tried.
TEST(ValidacoesDfeTest, ModeloReferenciado)
{
    EXPECT_TRUE(nfe_xml::ValidarModeloReferenciado(1, 4.00));
    EXPECT_TRUE(nfe_xml::ValidarModeloReferenciado(2, 4.00));
    // A version above 4.00 keeps the rule, so it is a threshold and not a match on 4.00 alone.
    EXPECT_TRUE(nfe_xml::ValidarModeloReferenciado(2, 4.01));
    EXPECT_FALSE(nfe_xml::ValidarModeloReferenciado(4, 4.00));
    EXPECT_TRUE(nfe_xml::ValidarModeloReferenciado(1, 3.10));
    EXPECT_FALSE(nfe_xml::ValidarModeloReferenciado(2, 3.10));
}

TEST(ValidacoesDfeTest, NumeroDIPeloAnoDoRelogio)
{
    // ConferirTabela hands over the text alone, so the lambda fixes the clock at 2024. The number
    // has twelve digits and opens with the two-digit year, which may be one away from the clock's:
    // 23, 24 and 25 pass, 22 and 26 do not.
    const auto di = [](const QString& t) { return nfe_xml::ValidarNumeroDI(t, Em(2024)); };
    ConferirTabela(di, {{"240000000001", true}, {"230000000001", true}, {"250000000001", true}, {"220000000001", false},
                        {"260000000001", false}, {"24000000001", false}, {"2400000000012", false},
                        {"24000000000A", false}, {"", false}});
    // The same number judged on another year's clock.
    EXPECT_FALSE(nfe_xml::ValidarNumeroDI(QStringLiteral("240000000001"), Em(2027)));
    EXPECT_TRUE(nfe_xml::ValidarNumeroDI(QStringLiteral("270000000001"), Em(2027)));
    // Without a clock given, the system's date decides: this year's number passes, one from
    // five years back does not.
    const int ano = QDate::currentDate().year() % 100;
    // The year is padded to two digits, so that 2005 would give "05" and the number keep its
    // twelve digits.
    const auto numero = [](int aa) { return QStringLiteral("%1").arg(aa, 2, 10, QLatin1Char('0')) + "0000000001"; };
    // The check reads the date again after this test did. A new year starting between the two
    // readings does no harm, since last year's number is still accepted.
    EXPECT_TRUE(nfe_xml::ValidarNumeroDI(numero(ano)));
    // Adding 95 modulo 100 goes back five years without turning negative: 03 gives 98.
    EXPECT_FALSE(nfe_xml::ValidarNumeroDI(numero((ano + 95) % 100)));
}

TEST(ValidacoesDfeTest, NumeroDIComDigito)
{
    // The layout is a first digit of 2 or 4, the year, a sequence of seven or eight digits and a
    // check digit. For 2/24/0000000-9 the weights 2 to 9 give 4*9 + 2*2 + 2*3 = 46, remainder 2,
    // and 11 - 2 = 9.
    const auto di = [](const QString& t) { return nfe_xml::ValidarNumeroDIComDigito(t, Em(2024)); };
    ConferirTabela(di, {{"22400000009", true},      // 11 digits
                        {"424000000011", true},     // 12 digits
                        {"2/24/0000000-9", true},   // separators dropped
                        {"22400000008", false},     // wrong check digit
                        {"32400000009", false},     // first digit neither 2 nor 4
                        {"22200000009", false},     // year out of range (check digit aside)
                        {"2240000009", false},      // 10 digits
                        {"", false}});
}

TEST(ValidacoesDfeTest, NumeroRE)
{
    const auto re = [](const QString& t) { return nfe_xml::ValidarNumeroRE(t, Em(2024)); };
    // Empty and all zeros both pass as "no number given". Any other text needs twelve digits, a
    // year near the clock's and a last group of three other than 000. Separators are not dropped
    // here, unlike in the DI check above.
    ConferirTabela(re, {{"", true}, {"000000000000", true}, {"240000000001", true}, {"251234567999", true},
                        {"240000000000", false}, // sequence 000
                        {"220000000001", false}, {"24000000001", false}, {"24000000000A", false},
                        {"24.000000.001", false}});
}

TEST(ValidacoesDfeTest, NumeroDrawback)
{
    const auto dbk = [](const QString& t) { return nfe_xml::ValidarNumeroDrawback(t, Em(2024)); };
    // Nine digits: year, sequence, check digit. For 220000018 the sum is 1*2 + 2*8 + 2*9 = 36,
    // remainder 3, digit 8.
    ConferirTabela(dbk, {{"220000018", true},
                         {"20220000018", true},  // 11 digits: the last nine count
                         {"2200.0001-8", true},
                         {"220000017", false},
                         {"200000012", false},   // year 20 is more than two from 24
                         {"2200000180", false},  // ten digits
                         {"", false}});
    // The number refused above has a right check digit (sum 20, remainder 9, digit 2), so the year
    // alone decided there; a 2022 clock lets it through.
    EXPECT_TRUE(nfe_xml::ValidarNumeroDrawback(QStringLiteral("200000012"), Em(2022)));
}

TEST(ValidacoesDfeTest, NumeroRECOPI)
{
    // Digit 19 checks the first eighteen with weights 1 to 18, and digit 20 checks the first
    // nineteen, digit 19 included, with weights 1 to 19. Separators are dropped before the count
    // of twenty.
    ConferirTabela([](const QString& t) { return nfe_xml::ValidarNumeroRECOPI(t); },
                   {{"20140701000000000156", true},
                    {"2014.0701.0000.0000.0156", true},
                    {"20140701000000000146", false}, // digit 19 wrong
                    {"20140701000000000157", false}, // digit 20 wrong
                    {"2014070100000000015", false},
                    {"", false}});
}

TEST(ValidacoesDfeTest, NVE)
{
    // Two letters and four digits, in either case. Only A to Z count as letters, so "Á" is refused
    // although Unicode calls it one.
    ConferirTabela([](const QString& t) { return nfe_xml::ValidarNVE(t); },
                   {{"AB1234", true}, {"ab1234", true}, {"zZ0000", true}, {"A11234", false}, {"1B1234", false},
                    {"AB123", false}, {"AB12345", false}, {"AB12C4", false}, {"ÁB1234", false}, {"", false}});
}

TEST(ValidacoesDfeTest, CNPJ)
{
    // Outer blanks and punctuation are dropped, but a blank inside is refused. Fourteen zeros
    // satisfy the arithmetic (sum 0, digits 00) and so need a refusal of their own. Letters are
    // allowed in the first twelve places, while the two check digits must be numeric.
    ConferirTabela([](const QString& t) { return nfe_xml::ValidarCNPJ(t); },
                   {{"11.222.333/0001-81", true},
                    {"11222333000181", true},
                    {" 11222333000181 ", true},
                    {"11222333000182", false},
                    {"11222333000191", false},
                    {"00000000000000", false},
                    {"00.000.000/0000-00", false},
                    {"", false},
                    {"1122233300018", false},
                    {"112223330001811", false},
                    // Alphanumeric: letters weigh their code minus 48, lower case is raised.
                    {"12.ABC.345/01DE-35", true},
                    {"12abc34501de35", true},
                    {"12ABC34501DE36", false},
                    {"12ABC34501DF35", false},
                    {"12ABC34501DE3A", false},
                    {"12ÁBC34501DE35", false},
                    {"12 ABC34501DE35", false}});
}

TEST(ValidacoesDfeTest, CPF)
{
    // Repeated digits need their own refusal: for 11111111111 the weights 2 to 10 sum to 54,
    // remainder 10, digit 1, and the weights 2 to 11 sum to 65, remainder 10, digit 1 again, so
    // the arithmetic alone would accept it.
    ConferirTabela([](const QString& t) { return nfe_xml::ValidarCPF(t); },
                   {{"123.456.789-09", true},
                    {"12345678909", true},
                    {"529.982.247-25", true},
                    {"12345678900", false},
                    {"12345678919", false},
                    {"11111111111", false},
                    {"00000000000", false},
                    {"", false},
                    {"1234567890", false},
                    {"123456789091", false},
                    {"1234567890A", false}});
}

TEST(ValidacoesDfeTest, HashCSRT)
{
    // The technical note's published example.
    EXPECT_EQ(S(nfe_xml::CalcularHashCSRT(QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"),
                                          QStringLiteral("41180678393592000146558900000006041028190697"))),
              "aWv6LeEM4X6u4+qBI2OYZ8grigw=");
    // Against an independent digest: the CSRT immediately followed by the key.
    const QString csrt = QStringLiteral("ABC123");
    const QString chave = QStringLiteral("35240511222333000181650010000001231404040402");
    // The Base64 is taken over the raw digest, not over its hexadecimal text, which would come out
    // at 56 characters.
    const QString esperado = QString::fromLatin1(
        QCryptographicHash::hash((csrt + chave).toUtf8(), QCryptographicHash::Sha1).toBase64());
    const QString hash = nfe_xml::CalcularHashCSRT(csrt, chave);
    EXPECT_EQ(S(hash), S(esperado));
    // SHA-1 gives 20 bytes: six groups of three and two bytes over, hence 28 characters with a
    // single "=" at the end.
    EXPECT_EQ(hash.size(), 28);
    EXPECT_TRUE(hash.endsWith(u'='));
    // Swapping the two texts changes the digest, so the order of joining them is part of the
    // contract.
    EXPECT_NE(S(nfe_xml::CalcularHashCSRT(chave, csrt)), S(hash));
}

TEST(ValidacoesDfeTest, XmlContemAssinatura)
{
    // This only looks for an opening "<signature" in any case. The bracket is required, and
    // neither well-formed XML nor a valid signature is: "<SIGNATURE" alone is enough.
    ConferirTabela([](const QString& t) { return nfe_xml::XmlContemAssinatura(t); },
                   {{"<NFe><infNFe/><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/></NFe>", true},
                    {"<signature>", true},
                    {"<SIGNATURE", true},
                    {"<NFe><infNFe/></NFe>", false},
                    {"Signature", false},
                    {"", false}});
}

TEST(ValidacoesDfeTest, AjustarNumeroEndereco)
{
    struct Caso
    {
        bool ajustar;
        const char* numero;
        const char* esperado;
    };
    // Trimming happens with either setting. Padding to three digits needs both the setting and an
    // all-digit number, so "7A" and "S/N" stay as they are and four digits are not cut.
    const Caso casos[] = {
        {true, " 7 ", "007"}, {true, "12", "012"}, {true, "123", "123"}, {true, "1234", "1234"},
        {true, "S/N", "S/N"}, {true, " 7A ", "7A"}, {true, "", ""},      {false, " 7 ", "7"},
        {false, "12", "12"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.ajustar << " '" << c.numero << "'");
        EXPECT_EQ(S(nfe_xml::AjustarNumeroEndereco(c.ajustar, QString::fromUtf8(c.numero))), c.esperado);
    }
}

} // namespace
