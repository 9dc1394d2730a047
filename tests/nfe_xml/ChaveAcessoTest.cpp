// The access key: building with its check digit and numeric code, validation and reading back.
#include <gtest/gtest.h>

#include <deque>

#include "core/Exceptions.h"
#include "nfe_xml/ChaveAcesso.h"
#include "tests/TestUtil.h"

namespace {

using testutil::S;

// The fields in order are UF 35, year and month 2405, CNPJ 11222333000181, model 65, series 001,
// number 000000123, emission type 1, code 40404040 and check digit 2. That is 2+4+14+2+3+9+1+8+1 =
// 44 digits. Many expected values below are slices of this key, so changing it means recomputing
// them.
const QString kChaveExemplo = QStringLiteral("35240511222333000181650010000001231404040402");

// Hands out the drawn values in order and records the limits asked for.
class GeradorRoteiro : public nfe_xml::IGeradorAleatorio
{
public:
    explicit GeradorRoteiro(std::deque<qint64> valores) : m_valores(std::move(valores)) {}

    qint64 Sortear(qint64 limite) override
    {
        // Recorded before the empty check, so a draw beyond the end of the script still shows up
        // in the limits.
        limites.push_back(limite);
        // front() on an empty deque is undefined behaviour. Throwing instead makes a test fail
        // when the code draws more often than its script allows.
        if (m_valores.empty())
            throw std::runtime_error("roteiro esgotado");
        // Copied before the pop, because front() returns a reference to the element that
        // pop_front() destroys.
        const qint64 v = m_valores.front();
        m_valores.pop_front();
        return v;
    }
    // Lets a test prove that the whole script was used; a value left over means the code stopped
    // drawing too early.
    size_t Restantes() const { return m_valores.size(); }

    std::vector<qint64> limites;

private:
    std::deque<qint64> m_valores;
};

// Fixes all fields to those of kChaveExemplo except the numeric code, so the result differs from
// it only in the code and the check digit that follows from it. The CNPJ goes in punctuated, which
// also covers the removal of separators.
QString ChaveExemplo(qint64 cNF, nfe_xml::IGeradorAleatorio& gerador)
{
    return nfe_xml::GerarChaveAcesso(35, QStringLiteral("11.222.333/0001-81"), 1, QDate(2024, 5, 10), 123, 1, cNF, 65,
                                     gerador);
}

// For codes above zero, which are written as given; with any other code the process-wide generator
// would make the key unpredictable.
QString ChaveExemplo(qint64 cNF)
{
    return ChaveExemplo(cNF, nfe_xml::GeradorAleatorioPadrao());
}

TEST(ChaveAcessoTest, MontaAChaveDoExemploComDigitoVerificador)
{
    EXPECT_EQ(S(ChaveExemplo(40404040)), S(kChaveExemplo));
    EXPECT_TRUE(nfe_xml::ValidarChaveAcesso(kChaveExemplo));
    QString errada = kChaveExemplo;
    // Only the check digit changes, from 2 to 3, so nothing but the digit comparison can refuse
    // this key.
    errada[43] = u'3';
    EXPECT_FALSE(nfe_xml::ValidarChaveAcesso(errada));
}

// Remainders 0 and 1 of the weighted sum both give the digit 0, not 11 or 10.
TEST(ChaveAcessoTest, RestoZeroOuUmDaODigitoZero)
{
    struct Caso
    {
        qint64 cNF;
        const char* chave;
    };
    // The digits are weighted 2 to 9 from the right, over and over. With code 40404040 the sum is
    // 438 = 39 x 11 + 9, hence the digit 11 - 9 = 2. The last code digit has weight 2, so 40404041
    // gives 440, remainder 0, and 40404047 gives 452, remainder 1.
    const Caso casos[] = {
        {40404041, "35240511222333000181650010000001231404040410"}, // remainder 0
        {40404047, "35240511222333000181650010000001231404040470"}, // remainder 1
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cNF);
        const QString chave = ChaveExemplo(c.cNF);
        EXPECT_EQ(S(chave), c.chave);
        EXPECT_EQ(nfe_xml::CalcularDigitoChave(QStringView(chave).first(43)), 0);
        EXPECT_TRUE(nfe_xml::ValidarChaveAcesso(chave));
    }
}

TEST(ChaveAcessoTest, CalcularDigitoExigeQuarentaETresDigitos)
{
    EXPECT_EQ(nfe_xml::CalcularDigitoChave(QStringView(kChaveExemplo).first(43)), 2);
    // Separators are skipped: only the digits count.
    EXPECT_EQ(nfe_xml::CalcularDigitoChave(u"3524 0511.2223-3300 0181 6500 1000 0001 2314 0404 040"), 2);
    // 42 digits are one too few, and the full 44-digit key is one too many: the caller has to cut
    // the check digit off first. The answer is an empty optional, which cannot be mistaken for the
    // valid digit 0.
    EXPECT_EQ(nfe_xml::CalcularDigitoChave(QStringView(kChaveExemplo).first(42)), std::nullopt);
    EXPECT_EQ(nfe_xml::CalcularDigitoChave(kChaveExemplo), std::nullopt);
    EXPECT_EQ(nfe_xml::CalcularDigitoChave(u""), std::nullopt);
}

// A code not above zero is drawn (never written as eight zeros, itself forbidden); a drawn
// code equal to nNF or forbidden is drawn again.
TEST(ChaveAcessoTest, CodigoNumericoNaoPositivoESorteado)
{
    for (qint64 cNF : {0LL, -1LL, -2LL, -5LL, -99999999LL}) {
        SCOPED_TRACE(cNF);
        // The script is used up by one key, so each code gets a new generator. With nNF 123 the
        // first six draws are refused in turn: equal to nNF, 00000000, an ascending run, a run
        // that wraps past 9, 01234567 and a repeated digit. The seventh, 40404040, is accepted.
        GeradorRoteiro gerador({123, 0, 12345678, 90123456, 1234567, 11111111, 40404040});
        EXPECT_EQ(S(ChaveExemplo(cNF, gerador)), S(kChaveExemplo));
        EXPECT_EQ(gerador.Restantes(), 0u);
        // Seven draws, each asking for the same limit: a refused value does not change the range
        // of the next draw.
        EXPECT_EQ(gerador.limites, std::vector<qint64>(7, 99999999));
    }
    // A code given is written as it is, with nothing drawn.
    GeradorRoteiro semSorteio({});
    // The script is empty, so even one draw would throw and fail the test.
    EXPECT_EQ(S(ChaveExemplo(40404040, semSorteio)), S(kChaveExemplo));
}

// The length matters because the code is judged as it is written, with leading zeros. 2345678 is a
// forbidden run in seven digits but passes in eight, where it becomes 02345678. Equality with nNF
// is refused at the untabled length 6 as well.
TEST(ChaveAcessoTest, CodigoNumericoValidoRecusaNNFEOsProibidos)
{
    struct Caso
    {
        qint64 codigo;
        qint64 nNF;
        int tamanho;
        bool valido;
    };
    const Caso casos[] = {
        {40404040, 123, 8, true},
        {123, 123, 8, false},
        {0, 1, 8, false},          // 00000000
        {99999999, 1, 8, false},
        {55555555, 1, 8, false},
        {12345678, 1, 8, false},
        {34567890, 1, 8, false},   // the run wraps from 9 to 0
        {90123456, 1, 8, false},
        {1234567, 1, 8, false},    // 01234567
        {2345678, 1, 8, true},     // 02345678 is no run of eight
        {12345679, 1, 8, true},
        {2345678, 1, 7, false},
        {8901234, 1, 7, false},
        {123456, 1, 7, false},     // 0123456
        {7777777, 1, 7, false},
        {0, 1, 7, false},
        {77777777, 1, 7, true},    // a forbidden code of the other length
        {111111, 1, 6, true},      // no table for other lengths
        {111111, 111111, 6, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.codigo << " nNF " << c.nNF << " tamanho " << c.tamanho);
        EXPECT_EQ(nfe_xml::CodigoNumericoValido(c.codigo, c.nNF, c.tamanho), c.valido);
    }
}

TEST(ChaveAcessoTest, GerarCodigoNumericoRespeitaTamanhoELimite)
{
    // 1234567 is a forbidden seven-digit run and is drawn again. 7654321 passes, since a
    // descending run is not forbidden. Both draws use the seven-digit limit, 9999999.
    GeradorRoteiro gerador({1234567, 7654321});
    EXPECT_EQ(nfe_xml::GerarCodigoNumerico(1, 7, gerador), 7654321);
    EXPECT_EQ(gerador.limites, (std::vector<qint64>{9999999, 9999999}));

    // The process-wide generator: every code within range and accepted.
    for (int i = 0; i < 1000; ++i) {
        const qint64 codigo = nfe_xml::GerarCodigoNumerico(123, 8);
        ASSERT_GE(codigo, 0);
        // The upper bound is exclusive: 99999999 is itself a forbidden code.
        ASSERT_LT(codigo, 99999999);
        ASSERT_TRUE(nfe_xml::CodigoNumericoValido(codigo, 123, 8)) << codigo;
    }

    for (int tamanho : {0, -1, 10}) {
        EXPECT_EQ(testutil::MessageOf<core::EArgumentoInvalido>([&] { nfe_xml::GerarCodigoNumerico(1, tamanho); }),
                  QStringLiteral("Tamanho de código numérico inválido: %1").arg(tamanho));
    }
}

TEST(ChaveAcessoTest, CamposNasLargurasDaChave)
{
    // The widest values that fit, a CPF issuer and a date of another century's year.
    const QString chave = nfe_xml::GerarChaveAcesso(53, QStringLiteral("123.456.789-09"), 999, QDate(2009, 12, 31),
                                                    999999999, 9, 99999998, 55);
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(S(chave.mid(0, 2)), "53");
    EXPECT_EQ(S(chave.mid(2, 4)), "0912");
    // A CPF has 11 digits and the issuer field 14, so three zeros go in front.
    EXPECT_EQ(S(chave.mid(6, 14)), "00012345678909");
    EXPECT_EQ(S(chave.mid(20, 2)), "55");
    EXPECT_EQ(S(chave.mid(22, 3)), "999");
    EXPECT_EQ(S(chave.mid(25, 9)), "999999999");
    EXPECT_EQ(S(chave.mid(34, 1)), "9");
    EXPECT_EQ(S(chave.mid(35, 8)), "99999998");
    // Subtracting u'0' turns the last character into its number, to compare it with the digit
    // computed from the 43 before it.
    EXPECT_EQ(nfe_xml::CalcularDigitoChave(QStringView(chave).first(43)), chave.at(43).unicode() - u'0');

    // Small values are zero-filled.
    const QString pequena =
        nfe_xml::GerarChaveAcesso(1, QStringLiteral("1"), 0, QDate(2024, 1, 1), 0, 0, 1, 1);
    // Only the first 43 digits are compared, leaving the check digit out. The issuer "1" is
    // accepted and zero-filled, so building a key checks that the document fits, not that it is a
    // valid CNPJ or CPF.
    EXPECT_EQ(S(pequena.first(43)), "0124010000000000000101000000000000000000001");
}

// A value that does not fit its field would give a key that no longer matches the note: no
// key is built, so the writer alerts.
TEST(ChaveAcessoTest, CampoLargoDemaisRecusaAChave)
{
    struct Caso
    {
        const char* nome;
        int cUF;
        const char* documento;
        int serie;
        QDate data;
        qint64 nNF;
        int tpEmis;
        qint64 cNF;
        int modelo;
    };
    const QDate d(2024, 5, 10);
    const char* cnpj = "11222333000181";
    // Each row spoils one argument of the example key. Letters must refuse the key rather than be
    // skipped like separators: 12.ABC.345/01DE-35 would shrink to 123450135, which fits the field
    // but names another issuer.
    const Caso casos[] = {
        {"nNF de 10 dígitos", 35, cnpj, 1, d, 9876543210LL, 1, 40404040, 65},
        {"nNF 1000000000", 35, cnpj, 1, d, 1000000000, 1, 40404040, 65},
        {"nNF negativo", 35, cnpj, 1, d, -1, 1, 40404040, 65},
        {"cUF 100", 100, cnpj, 1, d, 123, 1, 40404040, 65},
        {"cUF negativo", -5, cnpj, 1, d, 123, 1, 40404040, 65},
        {"série 1000", 35, cnpj, 1000, d, 123, 1, 40404040, 65},
        {"tpEmis 10", 35, cnpj, 1, d, 123, 10, 40404040, 65},
        {"cNF de 9 dígitos", 35, cnpj, 1, d, 123, 1, 100000000, 65},
        {"modelo 100", 35, cnpj, 1, d, 123, 1, 40404040, 100},
        {"documento de 15 dígitos", 35, "112223330001811", 1, d, 123, 1, 40404040, 65},
        {"documento com letras", 35, "12.ABC.345/01DE-35", 1, d, 123, 1, 40404040, 65},
        {"data vazia", 35, cnpj, 1, QDate(), 123, 1, 40404040, 65},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Refusal is an empty string, not an exception.
        EXPECT_EQ(S(nfe_xml::GerarChaveAcesso(c.cUF, QString::fromUtf8(c.documento), c.serie, c.data, c.nNF, c.tpEmis,
                                              c.cNF, c.modelo)),
                  "");
    }
}

// Gives a body its correct check digit, so that a refused key is refused for the field under test
// and not for its digit. The body must hold exactly 43 digits, because the optional is
// dereferenced without a check.
QString ComDigito(const QString& corpo43)
{
    return corpo43 + QString::number(*nfe_xml::CalcularDigitoChave(corpo43));
}

TEST(ChaveAcessoTest, ValidarChave)
{
    struct Caso
    {
        const char* nome;
        QString chave;
        bool valida;
    };
    const Caso casos[] = {
        {"exemplo", kChaveExemplo, true},
        {"com espaços e pontos", QStringLiteral("3524 0511.2223 3300.0181 6500 1000 0001 2314 0404 0402"), true},
        {"43 dígitos", kChaveExemplo.left(43), false},
        {"45 dígitos", kChaveExemplo + u'0', false},
        {"vazia", QString(), false},
        {"UF 10", ComDigito(QStringLiteral("1024051122233300018165001000000123140404040")), false},
        {"UF 91", ComDigito(QStringLiteral("9124051122233300018165001000000123140404040")), true},
        {"mês 13", ComDigito(QStringLiteral("3524131122233300018165001000000123140404040")), false},
        {"mês 00", ComDigito(QStringLiteral("3524001122233300018165001000000123140404040")), false},
        {"CNPJ inválido", ComDigito(QStringLiteral("3524051122233300018265001000000123140404040")), false},
        {"CNPJ zerado", ComDigito(QStringLiteral("3524050000000000000065001000000123140404040")), false},
        // Model 55, series 910: three zeros and a CPF, checked by the CPF rule.
        {"CPF na série 910", QStringLiteral("35240500012345678909559100000001231404040403"), true},
        {"CPF inválido na série 910", ComDigito(QStringLiteral("3524050001234567890855910000000123140404040")), false},
        // The same CPF field outside the CPF series is read as a CNPJ, and fails.
        {"CPF fora da série", ComDigito(QStringLiteral("3524050001234567890955001000000123140404040")), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(nfe_xml::ValidarChaveAcesso(c.chave), c.valida);
    }
}

TEST(ChaveAcessoTest, LeituraDosCamposDaChave)
{
    EXPECT_EQ(S(nfe_xml::ExtrairModeloChave(kChaveExemplo)), "65");
    EXPECT_EQ(nfe_xml::ExtrairSerieChave(kChaveExemplo), 1);
    EXPECT_EQ(nfe_xml::ExtrairTipoEmissaoChave(kChaveExemplo), 1);
    EXPECT_EQ(nfe_xml::ExtrairCodigoNumericoChave(kChaveExemplo), 40404040);
    EXPECT_EQ(nfe_xml::ExtrairDigitoChave(kChaveExemplo), 2);
    EXPECT_EQ(S(nfe_xml::ExtrairDocumentoEmitenteChave(kChaveExemplo)), "11222333000181");

    // Model 59 (SAT): a 9-digit equipment series, no emission type, a 6-digit code.
    const QString sat = QStringLiteral("35240511222333000181" "59" "900001234" "000123" "654321" "4");
    ASSERT_EQ(sat.size(), 44);
    // The SAT fields sit at other positions: series at 22 to 30, number at 31 to 36, code at 37 to
    // 42. Reading the emission type at its usual position, 34, would pick up the 1 of 000123, so
    // the expected value is 0.
    EXPECT_EQ(S(nfe_xml::ExtrairModeloChave(sat)), "59");
    EXPECT_EQ(nfe_xml::ExtrairSerieChave(sat), 900001234);
    EXPECT_EQ(nfe_xml::ExtrairTipoEmissaoChave(sat), 0);
    EXPECT_EQ(nfe_xml::ExtrairCodigoNumericoChave(sat), 654321);
    EXPECT_EQ(nfe_xml::ExtrairDigitoChave(sat), 4);

    // Models 62, 66 and 99 carry a 7-digit code.
    for (const char* modelo : {"62", "66", "99"}) {
        QString chave = kChaveExemplo;
        chave.replace(20, 2, QString::fromLatin1(modelo));
        // The last seven digits of 40404040 are 0404040, read as 404040. The check digit was not
        // recomputed after the model changed, so this also shows that the field is read without
        // validating the key.
        EXPECT_EQ(nfe_xml::ExtrairCodigoNumericoChave(chave), 404040) << modelo;
    }

    // Nothing to read: zeros, never an error.
    for (const QString& curta : {QString(), QStringLiteral("3524"), QStringLiteral("abc")}) {
        EXPECT_EQ(nfe_xml::ExtrairSerieChave(curta), 0);
        EXPECT_EQ(nfe_xml::ExtrairTipoEmissaoChave(curta), 0);
        EXPECT_EQ(nfe_xml::ExtrairCodigoNumericoChave(curta), 0);
        EXPECT_EQ(S(nfe_xml::ExtrairDocumentoEmitenteChave(curta)), "");
    }
    EXPECT_EQ(nfe_xml::ExtrairDigitoChave(QString()), 0);
}

// Which models and fields say the issuer is a person (CPF) rather than a company (CNPJ).
TEST(ChaveAcessoTest, DocumentoDoEmitentePorModelo)
{
    struct Caso
    {
        const char* nome;
        const char* modelo;
        const char* serie;
        const char* nNF;
        char tpEmis;
        bool cpf;
    };
    // In model 55, series 910 to 969 mean a CPF, with 909 and 970 just outside. With emission type
    // 3 the series no longer counts: the key's 30th digit, the fifth of nNF, decides, so 000020000
    // gives a CPF and 000010000 does not, even in series 910.
    const Caso casos[] = {
        {"55 série 910", "55", "910", "000000123", '1', true},
        {"65 série 969", "65", "969", "000000123", '1', true},
        {"55 série 909", "55", "909", "000000123", '1', false},
        {"55 série 970", "55", "970", "000000123", '1', false},
        {"55 contingência, dígito 30 igual a 2", "55", "001", "000020000", '3', true},
        {"55 contingência, dígito 30 outro", "55", "910", "000010000", '3', false},
        {"57 contingência", "57", "001", "000000123", '3', true},
        {"57 normal", "57", "910", "000000123", '1', false},
        {"58 série 920", "58", "920", "000000123", '1', true},
        {"58 série 910", "58", "910", "000000123", '1', false},
        {"59", "59", "910", "000000123", '3', false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The issuer field is always 00012345678909, so only model, series, number and emission
        // type can change the answer. The closing 0 stands where the check digit goes and is not
        // computed.
        const QString chave = QStringLiteral("35240500012345678909") + QString::fromLatin1(c.modelo)
            + QString::fromLatin1(c.serie) + QString::fromLatin1(c.nNF) + QChar::fromLatin1(c.tpEmis)
            + QStringLiteral("404040400");
        ASSERT_EQ(chave.size(), 44);
        // A CPF comes back without its three filler zeros; otherwise all 14 digits are returned as
        // they stand.
        EXPECT_EQ(S(nfe_xml::ExtrairDocumentoEmitenteChave(chave)), c.cpf ? "12345678909" : "00012345678909");
    }
}

} // namespace
