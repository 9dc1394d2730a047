#include <gtest/gtest.h>

#include <QSet>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "core/Exceptions.h"
#include "core/Validadores.h"
#include "core/Variant.h"

namespace {

using core::TCNPJ;
using core::TCPF;
using core::TValidador;
using core::TValidadorCampos;
using core::Variant;

// The message of the EValidationError raised, or nothing when the call returns.
std::optional<QString> ErroDe(const std::function<void()>& call)
{
    try {
        call();
    } catch (const core::EValidationError& e) {
        return e.message();
    }
    return std::nullopt;
}

struct NumDocCase
{
    const char* numero;
    bool required;
    bool valid;
};

void ExpectIsValid(bool (*isValid)(const QString&, bool), std::initializer_list<NumDocCase> cases)
{
    for (const NumDocCase& c : cases) {
        SCOPED_TRACE(c.numero);
        EXPECT_EQ(isValid(QString::fromUtf8(c.numero), c.required), c.valid) << "required " << c.required;
    }
}

struct PatternCase
{
    const char* text;
    bool valid;
};

void ExpectPattern(bool (*check)(const QString&), std::initializer_list<PatternCase> cases)
{
    for (const PatternCase& c : cases)
        EXPECT_EQ(check(QString::fromUtf8(c.text)), c.valid) << c.text;
}

// Valid numbers used below, check digits worked out here:
//
// CPF 111.444.777-35
//   1st: 1*10+1*9+1*8+4*7+4*6+4*5+7*4+7*3+7*2 = 162, 162 mod 11 = 8 -> 11-8 = 3
//   2nd: 1*11+1*10+1*9+4*8+4*7+4*6+7*5+7*4+7*3+3*2 = 204, 204 mod 11 = 6 -> 5
// CPF 123.456.789-09
//   1st: 1*10+2*9+3*8+4*7+5*6+6*5+7*4+8*3+9*2 = 210, mod 11 = 1 (< 2) -> 0
//   2nd: 1*11+2*10+3*9+4*8+5*7+6*6+7*5+8*4+9*3+0*2 = 255, mod 11 = 2 -> 9
// CPF 987.654.321-00
//   1st: 9*10+8*9+7*8+6*7+5*6+4*5+3*4+2*3+1*2 = 330, mod 11 = 0 -> 0
//   2nd: 9*11+8*10+7*9+6*8+5*7+4*6+3*5+2*4+1*3+0*2 = 375, mod 11 = 1 -> 0
//
// CNPJ weights 5,4,3,2,9,8,7,6,5,4,3,2 (1st) and 6,5,4,3,2,9,8,7,6,5,4,3,2 (2nd):
// CNPJ 11.222.333/0001-81
//   1st: 5+4+6+4+18+24+21+18+0+0+0+2 = 102, mod 11 = 3 -> 8
//   2nd: 6+5+8+6+4+27+24+21+0+0+0+3+16 = 120, mod 11 = 10 -> 1
// CNPJ 45.000.000/0001-20
//   1st: 4*5+5*4+1*2 = 42, mod 11 = 9 -> 2
//   2nd: 4*6+5*5+1*3+2*2 = 56, mod 11 = 1 (< 2) -> 0
// CNPJ 00.000.000/0191-00
//   1st: 1,9,1 at positions 10..12 (weights 4,3,2): 4+27+2 = 33, mod 11 = 0 -> 0
//   2nd: 1,9,1,0 at positions 10..13 (weights 5,4,3,2): 5+36+3+0 = 44, mod 11 = 0 -> 0
// CNPJ 12.ABC.345/01DE-35 (A=17, B=18, C=19, D=20, E=21)
//   1st: 1*5+2*4+17*3+18*2+19*9+3*8+4*7+5*6+0*5+1*4+20*3+21*2 = 459, mod 11 = 8 -> 3
//   2nd: 1*6+2*5+17*4+18*3+19*2+3*9+4*8+5*7+0*6+1*5+20*4+21*3+3*2 = 424, mod 11 = 6 -> 5

// ---- CPF -----------------------------------------------------------------------------------

TEST(CPFTest, IsValidTable)
{
    ExpectIsValid(TCPF::IsValid, {
        {"", false, true},
        {"", true, false},
        {"111.444.777-35", false, true},
        {"111444777-35", false, true},
        {"11144477735", true, true},
        {"123.456.789-09", true, true},
        {"987.654.321-00", true, true},
        {"111.444.77735", false, false},   // dash missing
        {"111.444.777.35", false, false},  // wrong literal
        {"111-444-777-35", false, false},
        {" 111.444.777-35", false, false}, // the text, not its digits, must fit
        {"1114447773", false, false},      // 10 digits
        {"111444777355", false, false},    // 12 digits
        {"111.444.777-36", false, false},  // second check digit wrong
        {"111.444.777-45", false, false},  // first check digit wrong
        {"11144477735a", false, false},
        // Runs of one digit compute valid check digits but are placeholders.
        {"111.111.111-11", false, false},
        {"00000000000", false, false},
        {"99999999999", true, false},
        {"111", false, false},
        {"5", false, false},
    });
}

TEST(CPFTest, EveryRepeatedDigitIsRejected)
{
    for (char d = '0'; d <= '9'; ++d) {
        const QString run(11, QChar::fromLatin1(d));
        EXPECT_FALSE(TCPF::IsValid(run, true)) << qPrintable(run);
        EXPECT_EQ(ErroDe([&] { TCPF::CheckValid(run, true); }), QStringLiteral("CPF inválido"));
    }
}

TEST(CPFTest, CheckValidRaisesOnlyForInvalid)
{
    EXPECT_EQ(ErroDe([] { TCPF::CheckValid(QStringLiteral("111.444.777-35"), true); }), std::nullopt);
    EXPECT_EQ(ErroDe([] { TCPF::CheckValid(QString(), false); }), std::nullopt);
    EXPECT_EQ(ErroDe([] { TCPF::CheckValid(QString(), true); }), QStringLiteral("CPF inválido"));
    EXPECT_EQ(ErroDe([] { TCPF::CheckValid(QStringLiteral("111.444.777-36"), false); }),
              QStringLiteral("CPF inválido"));
}

TEST(CPFTest, SetNumeroFiltersChecksAndFormats)
{
    std::shared_ptr<core::INumDoc> cpf = std::make_shared<TCPF>();
    cpf->SetNumero(QStringLiteral("111.444.777-35"));
    EXPECT_EQ(cpf->GetNumero(), QStringLiteral("11144477735"));
    EXPECT_EQ(cpf->GetFormatted(), QStringLiteral("111.444.777-35"));
    EXPECT_TRUE(cpf->IsNumberValid());

    // A failing number raises and leaves the stored one alone.
    EXPECT_EQ(ErroDe([&] { cpf->SetNumero(QStringLiteral("111.444.777-36")); }), QStringLiteral("CPF inválido"));
    EXPECT_EQ(ErroDe([&] { cpf->SetNumero(QStringLiteral("222.222.222-22")); }), QStringLiteral("CPF inválido"));
    EXPECT_EQ(cpf->GetNumero(), QStringLiteral("11144477735"));

    cpf->SetNumero(QString());
    EXPECT_EQ(cpf->GetNumero(), QString());
    EXPECT_TRUE(cpf->IsNumberValid());
    EXPECT_EQ(cpf->GetFormatted(), QStringLiteral("   .   .   -  "));
}

// ---- CNPJ ----------------------------------------------------------------------------------

TEST(CNPJTest, IsValidTable)
{
    ExpectIsValid(TCNPJ::IsValid, {
        {"", false, true},
        {"", true, false},
        {"./-", false, true}, // nothing left once the separators go
        {"11.222.333/0001-81", false, true},
        {"11222333000181", true, true},
        {"1.1222333/000-181", true, true},     // separators may stand anywhere
        {" 11 222 333 0001 81 ", true, true},
        {"45.000.000/0001-20", true, true},
        {"00.000.000/0191-00", true, true},
        {"12ABC34501DE35", true, true},
        {"12.ABC.345/01DE-35", true, true},
        {"12abc34501de35", true, true},        // lower case is upper-cased
        {"11.222.333/0001-82", false, false},  // second check digit wrong
        {"11.222.333/0001-91", false, false},  // first check digit wrong
        {"12ABC34501DF35", false, false},      // letter changes the sum
        {"1122233300018", false, false},       // 13 characters
        {"112223330001810", false, false},     // 15 characters
        {"11222333000Ç81", false, false},      // letter outside A..Z
        {"1122233300018A", false, false},
        // Placeholder runs: the all-zero one even computes valid check digits.
        {"00000000000000", false, false},
        {"00.000.000/0000-00", true, false},
        {"11111111111111", false, false},
        {"AAAAAAAAAAAAAA", false, false},
    });
}

TEST(CNPJTest, CheckValidAndSetNumero)
{
    EXPECT_EQ(ErroDe([] { TCNPJ::CheckValid(QStringLiteral("00000000000000"), false); }),
              QStringLiteral("CNPJ inválido"));
    EXPECT_EQ(ErroDe([] { TCNPJ::CheckValid(QString(), true); }), QStringLiteral("CNPJ inválido"));
    EXPECT_EQ(ErroDe([] { TCNPJ::CheckValid(QString(), false); }), std::nullopt);

    std::shared_ptr<core::INumDoc> cnpj = std::make_shared<TCNPJ>();
    cnpj->SetNumero(QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(cnpj->GetNumero(), QStringLiteral("11222333000181"));
    EXPECT_EQ(cnpj->GetFormatted(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_TRUE(cnpj->IsNumberValid());

    // The stored text keeps the letters as typed; the mask places them like digits.
    cnpj->SetNumero(QStringLiteral("12.abc.345/01de-35"));
    EXPECT_EQ(cnpj->GetNumero(), QStringLiteral("12abc34501de35"));
    EXPECT_EQ(cnpj->GetFormatted(), QStringLiteral("12.abc.345/01de-35"));

    EXPECT_EQ(ErroDe([&] { cnpj->SetNumero(QStringLiteral("00.000.000/0000-00")); }),
              QStringLiteral("CNPJ inválido"));
    EXPECT_EQ(cnpj->GetNumero(), QStringLiteral("12abc34501de35"));
}

// ---- states --------------------------------------------------------------------------------

TEST(UFTest, TableHasEveryStateOnceInOrder)
{
    const core::TUFArray ufs = core::TUFs::GetUFs();
    ASSERT_EQ(ufs.size(), 27u);
    QSet<QString> siglas;
    QSet<int> codigos;
    const QSet<QString> regioes = {QStringLiteral("N"), QStringLiteral("NE"), QStringLiteral("CO"),
                                   QStringLiteral("SE"), QStringLiteral("S")};
    for (const core::TUFRec& uf : ufs) {
        siglas.insert(uf.Sigla);
        codigos.insert(uf.Codigo);
        EXPECT_TRUE(regioes.contains(uf.Regiao)) << qPrintable(uf.Sigla);
        EXPECT_EQ(uf.Sigla.size(), 2);
        EXPECT_EQ(uf.Nome, uf.Nome.toUpper());
        // IBGE state codes: first digit is the region (1 N, 2 NE, 3 SE, 4 S, 5 CO).
        const QString regiaoDoCodigo[] = {QString(), QStringLiteral("N"), QStringLiteral("NE"),
                                          QStringLiteral("SE"), QStringLiteral("S"), QStringLiteral("CO")};
        EXPECT_EQ(regiaoDoCodigo[uf.Codigo / 10], uf.Regiao) << qPrintable(uf.Sigla);
    }
    EXPECT_EQ(siglas.size(), 27);
    EXPECT_EQ(codigos.size(), 27);

    EXPECT_EQ(ufs.front().Sigla, QStringLiteral("AC"));
    EXPECT_EQ(ufs[2].Nome, QStringLiteral("AMAPÁ"));
    EXPECT_EQ(ufs[24].Nome, QStringLiteral("SÃO PAULO"));
    EXPECT_EQ(ufs[25].Sigla, QStringLiteral("SE"));
    EXPECT_EQ(ufs[25].Regiao, QStringLiteral("NE"));
    EXPECT_EQ(ufs.back().Sigla, QStringLiteral("TO"));
}

TEST(UFTest, LookupByCodeLeavesOutputWhenUnknown)
{
    core::TUFRec uf;
    core::TUFs::GetUF(41, uf);
    EXPECT_EQ(uf.Sigla, QStringLiteral("PR"));
    EXPECT_EQ(uf.Nome, QStringLiteral("PARANÁ"));
    EXPECT_EQ(uf.Regiao, QStringLiteral("S"));
    EXPECT_EQ(uf.Codigo, 41);

    core::TUFs::GetUF(99, uf);
    EXPECT_EQ(uf.Sigla, QStringLiteral("PR"));

    QString sigla = QStringLiteral("XX");
    core::TUFs::GetSigla(22, sigla);
    EXPECT_EQ(sigla, QStringLiteral("PI"));
    core::TUFs::GetSigla(0, sigla);
    EXPECT_EQ(sigla, QStringLiteral("PI"));
}

// ---- tax situation and patterns ------------------------------------------------------------

TEST(ValidadorTest, CSTDaTributacao)
{
    const struct
    {
        char16_t letra;
        const char* cst;
    } cases[] = {{u'T', "000"}, {u'F', "060"}, {u'I', "040"}, {u'N', "041"},
                 {u't', "xyz"}, {u'f', "xyz"}, {u'S', "xyz"}, {u' ', "xyz"}};
    for (const auto& c : cases) {
        QString cst = QStringLiteral("xyz");
        core::TCST::GetCSTDaTributacao(QChar(c.letra), cst);
        EXPECT_EQ(cst, QString::fromUtf8(c.cst)) << int(c.letra);
    }
}

TEST(ValidadorTest, Email)
{
    ExpectPattern(TValidador::ValidarEmail, {
        {"joao.silva@empresa.com.br", true},
        {"a+b!#$%&'*/=?^_`{|}~-@x.io", true},
        {"Maria@Loja.COM", true},
        {"joao@empresa", false},
        {"joao@empresa.c", false},
        {"@empresa.com", false},
        {"joao@@empresa.com", false},
        {"joao silva@empresa.com", false},
        {"joão@empresa.com", false},
        {"", false},
    });
}

TEST(ValidadorTest, URLIsAnchoredAtBothEnds)
{
    ExpectPattern(TValidador::ValidarURL, {
        {"www.empresa.com.br", true},
        {"http://www.empresa.com.br", true},
        {"https://loja.com/", true},
        {"ftp://user:senha@arquivos.empresa.com:21/pub/", true},
        {"http://www.empresa.com/docs/manual.html", true},
        {"http://www.empresa.com/busca.aspx?q=pao&pg=2", true},
        {"/www.empresa.com", true},
        {"empresa", false},
        {"http://", false},
        {"1empresa.com", false},
        // Trailing text used to pass when only the start was anchored.
        {"www.empresa.com.br lixo", false},
        {"http://www.empresa.com/<script>", false},
        {"www.empresa.com\n", false},
        {"", false},
    });
}

TEST(ValidadorTest, NCM)
{
    ExpectPattern(TValidador::ValidarNCM, {
        {"22", true},         {"22030000", true},  {"22030000-1", true}, {"2203.00.00", false},
        {"220300001", false}, {"2203000-1", false}, {"2", false},        {"", false},
        {"2A030000", false},  {"22030000-", false},
    });
}

TEST(ValidadorTest, NumeroFatura)
{
    ExpectPattern(TValidador::ValidarNumeroFatura, {
        {"123-202403/B", true},
        {"123-000000/I", true},
        {"001-200001/A", true},
        {"999-300012/D", true},
        {"123-202413/B", false}, // month 13
        {"123-202400/B", false}, // month 0
        {"123-199912/B", false}, // year before 2000
        {"123-300101/B", false}, // year after 3000
        {"123-202403/E", false},
        {"123-202403/b", false},
        {"123-202403B", false},
        {"12-202403/B", false},
        {"123-2024031/B", false},
        {"", false},
    });
}

// ---- field handlers ------------------------------------------------------------------------

// One handler with the values it is given and what each gives: the message it raises,
// or nullptr when the value is accepted.
struct HandlerCases
{
    struct Check
    {
        Variant value;
        const char* error;
    };
    const char* name;
    void (*handler)(const QString&, const Variant&);
    std::vector<Check> checks;
};

void RunHandlerCases(const std::vector<HandlerCases>& table)
{
    const QString label = QStringLiteral("Preço");
    for (const HandlerCases& cases : table) {
        for (const HandlerCases::Check& c : cases.checks) {
            SCOPED_TRACE(testing::Message() << cases.name << " '" << qPrintable(c.value.toString()) << "'");
            const QString erro = ErroDe([&] { cases.handler(label, c.value); }).value_or(QStringLiteral("<accepted>"));
            EXPECT_EQ(erro.toStdString(), c.error ? c.error : "<accepted>");
        }
    }
}

TEST(ValidadorCamposTest, AmountsAndPercentages)
{
    const char* requerido = "Campo requerido: (Preço)";
    const char* negativo = "Não são permitidos números negativos neste campo: (Preço)";
    const char* percReq = "Campo requerido (Preço). Faixa de valores válidos: 0..100";
    const char* foraFaixa = "Valor fora da faixa para o campo (Preço). Faixa de valores válidos: 0..100";
    RunHandlerCases({
        {"ValidarValor", TValidadorCampos::ValidarValor,
         {{10.5, nullptr}, {0, nullptr}, {-0.00005, nullptr}, {-0.01, negativo}, {-3, negativo},
          {Variant::null(), requerido}, {Variant(), requerido}}},
        {"ValidarQuantidade", TValidadorCampos::ValidarQuantidade,
         {{-0.00005, nullptr}, {-0.01, negativo}, {Variant::null(), requerido}}},
        {"ValidarPercentual", TValidadorCampos::ValidarPercentual,
         {{0, nullptr}, {100, nullptr}, {55.5, nullptr}, {100.01, foraFaixa}, {-0.01, foraFaixa},
          {Variant::null(), percReq}}},
    });
}

TEST(ValidadorCamposTest, TextHandlers)
{
    const char* telefone = "Valor informado para o Nº Telefone é inválido. Só serão permitidos números, "
                           "parêntesis, traços e barras.";
    const char* numerico = "Valor informado inválido. Só serão permitidos números.";
    const char* dataChars = "Valor informado inválido. Só serão permitidos números e barras.";
    const char* data = "Data inválida";
    const char* munTam = "O código do município deve ter 7(sete) dígitos. Verifique e tente novamente.";
    const char* munNum = "Valor informado para o código do município é inválido. São permitidos apenas números.";
    const char* referencia = "Valor informado para a Referência é inválido. Só são permitidos números, letras "
                             "maiúsculas, ponto, traço e barra.";
    const char* localizacao = "Valor informado para a Localização é inválido. Só são permitidos números, letras "
                              "maiúsculas, ponto, traço e barra.";
    const Variant vazio = Variant::null();
    RunHandlerCases({
        {"ValidarEmail", TValidadorCampos::ValidarEmail,
         {{vazio, nullptr}, {"ana@loja.com.br", nullptr}, {"ana@loja", "E-mail inválido"}}},
        {"ValidarURL", TValidadorCampos::ValidarURL,
         {{vazio, nullptr}, {"www.loja.com.br", nullptr}, {"www.loja.com.br extra", "URL inválida"}}},
        {"ValidarTelefone", TValidadorCampos::ValidarTelefone,
         {{vazio, nullptr}, {"(41)3333-4444/99", nullptr}, {"41\t3333", nullptr}, {"(41) 3333-4444", telefone},
          {"+55413333", telefone}}},
        {"ValidarNumerico", TValidadorCampos::ValidarNumerico,
         {{vazio, nullptr}, {"0123", nullptr}, {"12 3", numerico}, {"-5", numerico}}},
        {"ValidarData", TValidadorCampos::ValidarData,
         {{vazio, nullptr}, {"29/02/2024", nullptr}, {"29/02/2023", data}, {"31/04/2024", data}, {"2024", data},
          {"29-02-2024", dataChars}, {"29/02/2024 ", dataChars}}},
        {"ValidarCodMunicipio", TValidadorCampos::ValidarCodMunicipio,
         {{vazio, nullptr}, {"4106902", nullptr}, {"410690", munTam}, {"41069021", munTam}, {"41A6902", munNum},
          {"4A", munTam}}}, // "4A": the length is checked first
        {"ValidarReferencia", TValidadorCampos::ValidarReferencia,
         {{vazio, nullptr}, {"AB-12.3/4 X@Y", nullptr}, {"ab12", referencia}, {"AB_12", referencia},
          {"AÇO", referencia}}},
        {"ValidarLocalizacao", TValidadorCampos::ValidarLocalizacao,
         {{vazio, nullptr}, {"A-01.2/B", nullptr}, {"A@1", localizacao}, {"a1", localizacao},
          {"A 01", localizacao}}}, // unlike the reference, no blank
        {"ValidarCEP", TValidadorCampos::ValidarCEP,
         {{vazio, nullptr}, {"80010000", nullptr}, {"8001000", "CEP inválido"}, {"800100001", "CEP inválido"},
          {"80010-000", numerico}}},
    });
}

} // namespace
