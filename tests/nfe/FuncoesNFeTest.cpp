// The NF-e helper routines: state codes, ISO date-times, the text cleaning for XML, the
// layout version, the access key's numeric code, the UTC offset texts under a chosen time
// zone, hexadecimal text, the CNPJ check before an issue and the access-key model.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "core/Exceptions.h"
#include "nfe/FuncoesNFe.h"
#include "tests/TestUtil.h"
#include "tests/nfe_xml/FusoDoProcesso.h"

namespace {

using testutil::S;

TEST(FuncoesNFeTest, UFParaCodigoIBGE)
{
    // Several codes share a number: VC, VN, AN and CN give 91, and VR gives 43 as RS does. The
    // match is case-sensitive, and an unknown, lower-case or empty code gives an empty text
    // instead of an exception.
    const std::pair<const char*, const char*> casos[] = {
        {"SP", "35"}, {"AC", "12"}, {"TO", "17"}, {"DF", "53"}, {"RS", "43"}, {"VC", "91"}, {"VN", "91"},
        {"AN", "91"}, {"CN", "91"}, {"VR", "43"}, {"XX", ""},   {"sp", ""},   {"", ""},
    };
    for (const auto& [uf, codigo] : casos)
        EXPECT_EQ(S(nfe::UFParaCodigoIBGE(QString::fromUtf8(uf))), codigo) << uf;
}

TEST(FuncoesNFeTest, IsoTextsBecomeLocalDateTimesIgnoringTheOffset)
{
    // One expected value serves both offsets: the clock digits 14:05:09 are kept as written and
    // neither -03:00 nor +05:30 moves them.
    const core::DateTime esperado = core::DateTime::encodeDateTime(2026, 12, 16, 14, 5, 9, 0);
    EXPECT_EQ(nfe::IsoParaDataHora(QStringLiteral("2026-12-16T14:05:09-03:00")), esperado);
    EXPECT_EQ(nfe::IsoParaDataHora(QStringLiteral("2026-12-16T14:05:09+05:30")), esperado);
    // Two kinds of bad input must throw: a letter among the digits, and a date that is well formed
    // but does not exist, 30 February.
    EXPECT_THROW(nfe::IsoParaDataHora(QStringLiteral("2026-1X-16T14:05:09")), core::EConvertError);
    EXPECT_THROW(nfe::IsoParaDataHora(QStringLiteral("2026-02-30T14:05:09")), core::EConvertError);

    // Null stays null and does not throw, unlike the empty text in the list of invalid values
    // below.
    EXPECT_TRUE(nfe::VariantIsoParaDataHora(core::Variant::null()).isNull());
    EXPECT_EQ(nfe::VariantIsoParaDataHora(core::Variant(QStringLiteral("2026-12-16T14:05:09-03:00"))).toDateTime(),
              esperado);
    // The variant form is more lenient: a date alone becomes midnight, and the next case takes
    // one-digit parts and leaves the seconds at 0.
    EXPECT_EQ(nfe::VariantIsoParaDataHora(core::Variant(QStringLiteral("2026-12-16"))).toDateTime(),
              core::DateTime::encodeDate(2026, 12, 16));
    EXPECT_EQ(nfe::VariantIsoParaDataHora(core::Variant(QStringLiteral("2026-1-6T4:05"))).toDateTime(),
              core::DateTime::encodeDateTime(2026, 1, 6, 4, 5, 0, 0));
    // In turn: day-first order, month 13, hour 25 and an empty text.
    for (const char* invalido : {"16/12/2026", "2026-13-01T10:00:00", "2026-12-16T25:00:00", ""})
        EXPECT_THROW(nfe::VariantIsoParaDataHora(core::Variant(QString::fromUtf8(invalido))), core::EConvertError)
            << invalido;
}

TEST(FuncoesNFeTest, TratarTextoXml)
{
    struct Caso
    {
        const char* entrada;
        bool colapsar;
        const char* saida;
    };
    // In the fourth case '#1 becomes &#39;.1: the # of the input turns into a dot while the # of
    // the entity survives, so the # replacement must not run over text already escaped. The same
    // holds for &, or &lt; would be escaped twice. Line breaks vanish without leaving a space,
    // tabs at the ends are dropped, and an inner tab becomes two spaces, or one when colapsar is
    // true.
    const Caso casos[] = {
        {"Nº 5 – ação", false, "No 5 - acao"},
        {"a  &  b", true, "a &amp; b"},
        {"a  &  b", false, "a  &amp;  b"},
        {"<a href=\"x\">'#1", false, "&lt;a href=&quot;x&quot;&gt;&#39;.1"},
        {"\tx\r\ny\t", false, "xy"},
        {"x\ty", false, "x  y"},
        {"x\ty", true, "x y"},
        {"   a      b   ", true, "a b"},
        {"ÀÁÂÃ Ç ÉÊ Í ÓÔÕ ÚÛÜ", false, "AAAA C EE I OOO UUU"},
        {"àáâã ç éê í óôõ úûü", false, "aaaa c ee i ooo uuu"},
        {"1ª 2º 3°", false, "1a 2o 3o"},
        // Characters the cleaning does not list stay as they are.
        {"È ì ñ € ä", false, "È ì ñ € ä"},
        {"", true, ""},
    };
    for (const Caso& caso : casos)
        EXPECT_EQ(S(nfe::TratarTextoXml(QString::fromUtf8(caso.entrada), caso.colapsar)), caso.saida)
            << caso.entrada;
}

TEST(FuncoesNFeTest, VersaoLayoutParaTexto)
{
    // Indexed by the version number itself. 1 to 5 are the known layouts; 0 and 6 lie just outside
    // and give an empty text.
    const char* esperados[] = {"", "1.10", "2.00", "2.01", "3.10", "4.00", ""};
    for (int versao = 0; versao <= 6; ++versao)
        EXPECT_EQ(S(nfe::VersaoLayoutParaTexto(versao)), esperados[versao]) << versao;
}

TEST(FuncoesNFeTest, CodigoNumericoIsTheCrcOfCnpjNumberAndSeriesInEightDigits)
{
    // Called twice with the same arguments to show that the code depends on them alone, with no
    // random part. The two calls after these change only the number, then only the series, and the
    // code must differ.
    EXPECT_EQ(nfe::CalcularCodigoNumerico(QStringLiteral("11222333000181"), 1, 1), 23716629);
    EXPECT_EQ(nfe::CalcularCodigoNumerico(QStringLiteral("11222333000181"), 1, 1), 23716629);
    EXPECT_NE(nfe::CalcularCodigoNumerico(QStringLiteral("11222333000181"), 2, 1), 23716629);
    EXPECT_NE(nfe::CalcularCodigoNumerico(QStringLiteral("11222333000181"), 1, 2), 23716629);
    // Samples 286 note numbers, from 1 to 1996 in steps of 7. The upper bound 33554431 is 2^25 -
    // 1, so the code is never negative and fits in eight digits.
    for (int nNF = 1; nNF < 2000; nNF += 7) {
        const int codigo = nfe::CalcularCodigoNumerico(QStringLiteral("12345678000195"), nNF, 999);
        EXPECT_GE(codigo, 0);
        EXPECT_LE(codigo, 33554431);
    }
}

// Runs with the process's time zone set to a POSIX rule or a zone name, restored afterwards.
class FusoHorarioTest : public ::testing::Test
{
protected:
    // Changes the zone of the whole process, not of one object; m_fuso puts the earlier one back
    // when the fixture is destroyed.
    static void Fuso(const char* regra) { testutil::TFusoDoProcesso::Mudar(regra); }

private:
    // GoogleTest builds a new fixture for each test, so each starts from UTC whatever zone the one
    // before it chose.
    const testutil::TFusoDoProcesso m_fuso{"UTC"};
};

TEST_F(FusoHorarioTest, WestOfUtcWritesMinusAndTheRealOffset)
{
    // POSIX rules count the offset westward as positive, so "<-03>3" is three hours behind UTC and
    // the function must turn the sign round: -180 minutes.
    Fuso("<-03>3");
    EXPECT_EQ(nfe::FusoHorarioMinutos(), -180);
    EXPECT_EQ(S(nfe::FusoHorarioTexto()), "-03:00");
    const QString agora = nfe::DataHoraAtualComFuso();
    // The current time cannot be known beforehand, so only the shape and the offset at the end are
    // checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d-03:00$"))
                    .match(agora)
                    .hasMatch())
        << S(agora);
}

TEST_F(FusoHorarioTest, EastOfUtcWritesPlusWithItsMinutes)
{
    // Here the POSIX sign is negative for a zone east of UTC: 5 x 60 + 30 gives +330 minutes. The
    // half hour catches code that writes whole hours only.
    Fuso("<+0530>-5:30");
    EXPECT_EQ(nfe::FusoHorarioMinutos(), 330);
    EXPECT_EQ(S(nfe::FusoHorarioTexto()), "+05:30");
    EXPECT_EQ(S(nfe::DataHoraComFuso(core::DateTime::encodeDateTime(2026, 12, 16, 14, 5, 9, 0))),
              "2026-12-16T14:05:09+05:30");
    EXPECT_TRUE(nfe::DataHoraAtualComFuso().endsWith(u"+05:30"));

    // A zero offset is written with a plus sign, not as "Z".
    Fuso("UTC0");
    EXPECT_EQ(S(nfe::FusoHorarioTexto()), "+00:00");
}

// An event's time is now in its state's time and offset, as its note's, whatever zone the
// computer is kept in: SEFAZ reads the true instant from it.
TEST_F(FusoHorarioTest, AnEventTimeIsNowInTheStatesTime)
{
    const std::pair<const char*, const char*> estados[] = {{"SP", "-03:00"}, {"AM", "-04:00"}, {"AC", "-05:00"}};
    for (const char* fuso : {"UTC", "America/Sao_Paulo", "America/Manaus", "<+0530>-5:30"}) {
        Fuso(fuso);
        for (const auto& [uf, deslocamento] : estados) {
            SCOPED_TRACE(std::string(fuso) + " " + uf);
            // The text carries whole seconds, so its instant can fall up to a second before the
            // clock reading; the margin on both sides absorbs that.
            const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-1);
            const QString texto = nfe::DataHoraAtualComFuso(QString::fromLatin1(uf));
            const QDateTime depois = QDateTime::currentDateTimeUtc().addSecs(1);
            // 19 characters of date and time plus 6 of offset.
            EXPECT_EQ(texto.size(), 25) << S(texto);
            EXPECT_TRUE(texto.endsWith(QString::fromLatin1(deslocamento))) << S(texto);
            // The offset is parsed with the time, so the comparison is between instants. Right
            // digits with the wrong offset would fail here.
            const QDateTime instante = QDateTime::fromString(texto, Qt::ISODate);
            EXPECT_TRUE(instante >= antes && instante <= depois) << S(texto);
        }
    }
}

TEST(FuncoesNFeTest, TextoParaHexaWritesEachByteWithoutLeadingZero)
{
    // The length is given because the bytes include a zero, where a plain C string would end. The
    // pieces are a, ff, 0, 61 and 10: 0x0A and 0x00 take one digit each, so the text cannot be
    // split back into bytes for certain.
    EXPECT_EQ(S(nfe::TextoParaHexa(QByteArray("\x0A\xFF\x00\x61\x10", 5))), "aff06110");
    EXPECT_EQ(S(nfe::TextoParaHexa(QByteArray())), "");
}

TEST(FuncoesNFeTest, ValidarCNPJAcceptsOnlyFourteenDigitsWithTheirCheckDigits)
{
    // Punctuation is refused, so callers must pass bare digits. The case ending in 80 has the
    // second check digit wrong and the one ending in 91 the first. Fourteen zeros pass because
    // their check digits work out to 0. The rest have 13 or 15 characters, a letter, a leading
    // space or nothing.
    const std::pair<const char*, bool> casos[] = {
        {"11222333000181", true},      {"12345678000195", true},  {"00000000000000", true},
        {"11.222.333/0001-81", false}, {"11222333000180", false}, {"11222333000191", false},
        {"1122233300018", false},      {"112223330001811", false}, {"1122233300018a", false},
        {" 1222333000181", false},     {"", false},
    };
    for (const auto& [cnpj, valido] : casos)
        EXPECT_EQ(nfe::TValidador::ValidarCNPJ(QString::fromUtf8(cnpj)), valido) << cnpj;
}

TEST(FuncoesNFeTest, ChaveAcessoModelo)
{
    // The model is the 21st and 22nd digits of the key, after 2 + 4 + 14 digits: 35, 2612,
    // 12345678000190, then 65. A key too short to reach them gives an empty text.
    EXPECT_EQ(S(nfe::TChaveAcesso(QStringLiteral("35261212345678000190650010000001231000001234")).GetModelo()), "65");
    EXPECT_EQ(S(nfe::TChaveAcesso(QStringLiteral("35261212345678000190550010000001231000001234")).GetModelo()), "55");
    EXPECT_EQ(S(nfe::TChaveAcesso(QStringLiteral("3526")).GetModelo()), "");
}

} // namespace
