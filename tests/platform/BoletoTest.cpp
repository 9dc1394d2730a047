#include <QDate>
#include <QString>
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "platform/Boleto.h"
#include "platform/Febraban.h"

using platform::TBancoBoleto;
using platform::TBoleto;
using platform::TTituloBoleto;

namespace {

// One slip per bank: the beneficiary's fields, the slip's portfolio and number, and what the
// bank's layout makes of them, written out field by field.
struct CasoBanco
{
    const char* nome;
    TBancoBoleto banco;
    const char* agencia;
    const char* agenciaDigito;
    const char* conta;
    const char* contaDigito;
    const char* convenio;
    const char* codigoCedente;
    const char* carteira;
    const char* nossoNumero;
    QString campoLivre;
    const char* nossoNumeroImpresso;
    const char* agenciaCodigo;
};

std::ostream& operator<<(std::ostream& os, const CasoBanco& caso)
{
    return os << caso.nome;
}

const QDate kVencimento(2025, 3, 10);  // factor 1016
constexpr double kValor = 1234.56;

TBoleto BoletoDoCaso(const CasoBanco& caso, TTituloBoleto*& titulo)
{
    TBoleto boleto;
    boleto.banco = caso.banco;
    boleto.cedente.agencia = QLatin1String(caso.agencia);
    boleto.cedente.agenciaDigito = QLatin1String(caso.agenciaDigito);
    boleto.cedente.conta = QLatin1String(caso.conta);
    boleto.cedente.contaDigito = QLatin1String(caso.contaDigito);
    boleto.cedente.convenio = QLatin1String(caso.convenio);
    boleto.cedente.codigoCedente = QLatin1String(caso.codigoCedente);
    TTituloBoleto& t = boleto.CriarTitulo();
    t.vencimento = kVencimento;
    t.dataDocumento = QDate(2025, 3, 1);
    t.valorDocumento = kValor;
    t.carteira = QLatin1String(caso.carteira);
    t.nossoNumero = QLatin1String(caso.nossoNumero);
    titulo = &t;
    return boleto;
}

class BoletoBanco : public ::testing::TestWithParam<CasoBanco>
{
};

TEST_P(BoletoBanco, CampoLivreNossoNumeroEAgencia)
{
    const CasoBanco& caso = GetParam();
    TTituloBoleto* titulo = nullptr;
    const TBoleto boleto = BoletoDoCaso(caso, titulo);
    ASSERT_EQ(caso.campoLivre.size(), 25) << "the expected free field itself is malformed";

    const QString codigo = boleto.CodigoBarras(boleto.titulos.front());
    ASSERT_EQ(codigo.size(), 44);
    EXPECT_EQ(codigo.left(3), TBoleto::NumeroBanco(caso.banco));
    EXPECT_EQ(codigo.at(3), u'9');
    EXPECT_EQ(codigo.mid(5, 14), QStringLiteral("10160000123456"));
    EXPECT_EQ(codigo.mid(19), caso.campoLivre);
    EXPECT_EQ(QString::number(platform::Febraban::DigitoGeralCodigoBarras(codigo.left(4) + codigo.mid(5))), codigo.at(4));

    const QString linha = boleto.LinhaDigitavel(boleto.titulos.front());
    EXPECT_EQ(platform::Febraban::CodigoBarrasDaLinha(linha), codigo);
    EXPECT_EQ(boleto.NossoNumeroImpresso(boleto.titulos.front()), QString::fromUtf8(caso.nossoNumeroImpresso));
    EXPECT_EQ(boleto.AgenciaCodigoCedente(), QString::fromUtf8(caso.agenciaCodigo));
}

INSTANTIATE_TEST_SUITE_P(
    Bancos, BoletoBanco,
    ::testing::Values(
        // Agreement of 7 digits: six zeros, agreement, slip number of 10, portfolio. The slip
        // number comes padded with blanks, as the agent hands it.
        CasoBanco{"BB_Convenio7", TBancoBoleto::BancoDoBrasil, "1234", "5", "5678", "9", "1234567", "", "17", "42   ",
                  QStringLiteral("000000") + "1234567" + "0000000042" + "17", "12345670000000042",
                  "1234-5 / 00005678-9"},
        // Agreement of 6: agreement + slip number of 5 (11), branch (4), account (8), portfolio.
        // Digit of 12345600042, weights 2..9 from the right:
        // 2*2+4*3+0*4+0*5+0*6+6*7+5*8+4*9+3*2+2*3+1*4 = 150; 150 mod 11 = 7; 11 - 7 = 4.
        CasoBanco{"BB_Convenio6", TBancoBoleto::BancoDoBrasil, "1234", "5", "5678", "9", "123456", "", "18", "42",
                  QStringLiteral("12345600042") + "1234" + "00005678" + "18", "12345600042-4", "1234-5 / 00005678-9"},
        // Agreement of 4: slip number of 7. 12340000042: 4+12+36+6+6+4 = 68; 68 mod 11 = 2 -> 9.
        CasoBanco{"BB_Convenio4", TBancoBoleto::BancoDoBrasil, "1234", "", "5678", "", "1234", "", "18", "42",
                  QStringLiteral("12340000042") + "1234" + "00005678" + "18", "12340000042-9", "1234 / 00005678"},
        // 12345600005: 10+42+40+36+6+6+4 = 144; 144 mod 11 = 1 -> 10, printed "X".
        CasoBanco{"BB_DigitoX", TBancoBoleto::BancoDoBrasil, "1234", "5", "5678", "9", "123456", "", "18", "5",
                  QStringLiteral("12345600005") + "1234" + "00005678" + "18", "12345600005-X", "1234-5 / 00005678-9"},
        // portfolio, slip number, DAC of branch+account+portfolio+number (sum 80 -> 0), branch,
        // account, DAC of branch+account (sum 23 -> 7), "000".
        CasoBanco{"Itau", TBancoBoleto::Itau, "57", "", "12345", "", "", "", "109", "12345678",
                  QStringLiteral("109") + "12345678" + "0" + "0057" + "12345" + "7" + "000", "109/12345678-0",
                  "0057 / 12345-7"},
        // Portfolio 126 leaves branch and account out of the number's DAC: 12612345678 -> 5.
        CasoBanco{"Itau_Carteira126", TBancoBoleto::Itau, "0057", "", "12345", "", "", "", "126", "12345678",
                  QStringLiteral("126") + "12345678" + "5" + "0057" + "12345" + "7" + "000", "126/12345678-5",
                  "0057 / 12345-7"},
        // branch, account (7), its digit, number (7), its digit (weights 2..8: 2*2+4*3 = 16 ->
        // 5 -> 6), portfolio, "000".
        CasoBanco{"BancoDoNordeste", TBancoBoleto::BancoDoNordeste, "16", "", "1234567", "8", "", "", "21", "42",
                  QStringLiteral("0016") + "1234567" + "8" + "0000042" + "6" + "21" + "000", "0000042-6",
                  "0016 / 1234567-8"},
        // number (8), account (11), kind, "021", key digits 6 and 7. Printed: 00000042 -> 6;
        // 000000426 with weights 2..10: 12+6+16 = 34 -> 1 -> 0.
        CasoBanco{"Banestes", TBancoBoleto::Banestes, "123", "", "1234567", "", "", "", "4", "42",
                  QStringLiteral("00000042") + "00001234567" + "4" + "021" + "67", "00000042-60", "0123 / 00001234567"},
        // "9", code (7), number (12), its digit (16 -> 5 -> 6), IOF "0", portfolio.
        CasoBanco{"Santander", TBancoBoleto::Santander, "1234", "5", "", "", "1234567", "", "101", "42",
                  QStringLiteral("9") + "1234567" + "000000000042" + "6" + "0" + "101", "000000000042-6",
                  "1234-5 / 1234567"},
        // The beneficiary code falls back to the stored code when there is no agreement.
        CasoBanco{"Santander_CodigoCedente", TBancoBoleto::Santander, "1234", "", "", "", "", "7654321", "101", "42",
                  QStringLiteral("9") + "7654321" + "000000000042" + "6" + "0" + "101", "000000000042-6",
                  "1234 / 7654321"},
        // "2", "1", branch, code (7), number (8), "40", the key's two digits.
        CasoBanco{"Banrisul", TBancoBoleto::Banrisul, "1102", "", "", "", "9000150", "", "1", "42",
                  QStringLiteral("2") + "1" + "1102" + "9000150" + "00000042" + "40" + "22", "00000042-27",
                  "1102 / 9000150"},
        // "000", branch (3), account (7), category, sequence (6), "070", the key's two digits.
        CasoBanco{"BRB", TBancoBoleto::BRB, "208", "", "1234", "", "", "", "2", "42",
                  QStringLiteral("000") + "208" + "0001234" + "2" + "000042" + "070" + "57", "200004207057",
                  "000 - 208 - 0001234"},
        // agreement (6), account with its digit (8), sequence (9), portfolio.
        CasoBanco{"Cecred", TBancoBoleto::Cecred, "101", "5", "1234567", "8", "100200", "", "01", "42",
                  QStringLiteral("100200") + "12345678" + "000000042" + "01", "12345678000000042", "0101-5 / 1234567-8"},
        // code 654321, its digit (2+6+12+20+30+42 = 112 -> 2 -> 9), number digits 3-5, modality
        // 1, digits 6-8, issuer 4, digits 9-17, the free field's digit.
        CasoBanco{"Caixa", TBancoBoleto::CaixaEconomica, "1234", "", "", "", "654321", "", "RG", "42",
                  QStringLiteral("654321") + "9" + "000" + "1" + "000" + "4" + "000000042" + "4",
                  "14/000000000000042-1", "1234 / 654321-9"},
        CasoBanco{"Caixa_SemRegistro", TBancoBoleto::CaixaEconomica, "1234", "", "", "", "654321", "", "SR", "42",
                  QStringLiteral("654321") + "9" + "000" + "2" + "000" + "4" + "000000042" + "8",
                  "24/000000000000042-0", "1234 / 654321-9"},
        // branch, portfolio, number (11), account (7), "0". The bank's own manual example:
        // portfolio 19, number 2: 2*2 + 9*7 + 1*2 = 69 -> 3 -> 8.
        CasoBanco{"Bradesco", TBancoBoleto::Bradesco, "1234", "5", "12345", "6", "", "", "19", "2",
                  QStringLiteral("1234") + "19" + "00000000002" + "0012345" + "0", "19/00000000002-8",
                  "1234-5 / 0012345-6"},
        // 0900000000002: 2*2 + 9*7 = 67 -> remainder 1, printed "P".
        CasoBanco{"Bradesco_DigitoP", TBancoBoleto::Bradesco, "1234", "5", "12345", "6", "", "", "09", "2",
                  QStringLiteral("1234") + "09" + "00000000002" + "0012345" + "0", "09/00000000002-P",
                  "1234-5 / 0012345-6"},
        // branch, number (10), its digit over branch + number (4+12+36+40+42 = 134 -> 2 -> 9),
        // contract (9), "2".
        CasoBanco{"Mercantil", TBancoBoleto::Mercantil, "789", "", "", "", "123456789", "", "", "42",
                  QStringLiteral("0789") + "0000000042" + "9" + "123456789" + "2", "0000000042-9", "0789 / 123456789"},
        // code (7), number (13), day 069 of 2025 -> "0695", product "2". Printed: number, digit 6,
        // kind 4, then 4264 + 1234567 + 100325 = 1339156 -> 12+15+4+45+18+21+8 = 123 -> 2 -> 9.
        CasoBanco{"HSBC", TBancoBoleto::HSBC, "1234", "", "", "", "1234567", "", "CNR", "42",
                  QStringLiteral("1234567") + "0000000000042" + "0695" + "2", "0000000000042649", "1234 / 1234567"},
        // "7", branch with digit (5), account with digit (9), number (8), its digit (16 -> 5 -> 6), "2".
        CasoBanco{"Safra", TBancoBoleto::Safra, "1234", "5", "1234567", "8", "", "", "", "42",
                  QStringLiteral("7") + "12345" + "012345678" + "00000042" + "6" + "2", "00000042-6",
                  "12345 / 012345678"},
        // kind 1, portfolio 1, number 25 2 00042 and its digit 9, cooperative, post, code, value
        // flag 1, "0", the free field's digit.
        CasoBanco{"Sicredi", TBancoBoleto::Sicredi, "0710", "65", "12345", "", "", "", "1", "42",
                  QStringLiteral("1") + "1" + "252000429" + "0710" + "65" + "12345" + "1" + "0" + "9", "25/200042-9",
                  "0710.65.12345"},
        // portfolio, cooperative, modality "01", code (7), number (7), its digit, "001". Digit:
        // 3069 0001234567 0000042 weighed 3,1,9,7 from the left sums 272; 272 mod 11 = 8 -> 3.
        CasoBanco{"Bancoob", TBancoBoleto::Bancoob, "3069", "", "", "", "1234567", "", "1", "42",
                  QStringLiteral("1") + "3069" + "01" + "1234567" + "0000042" + "3" + "001", "0000042-3",
                  "3069 / 1234567"},
        // branch, code (7), portfolio (3), number (10), its digit (16 -> 5 -> 6).
        CasoBanco{"BicBanco", TBancoBoleto::BicBanco, "1234", "", "", "", "1234567", "", "121", "42",
                  QStringLiteral("1234") + "1234567" + "121" + "0000000042" + "6", "0000000042-6", "1234 / 1234567"}),
    [](const ::testing::TestParamInfo<CasoBanco>& info) { return std::string(info.param.nome); });

TEST(Boleto, NumeroDoBancoComDigito)
{
    const struct
    {
        TBancoBoleto banco;
        const char* numero;
    } casos[] = {
        // Mostly modulus 11 of the number: 001: 0*4+0*3+1*2 = 2 -> 11 - 2 = 9.
        {TBancoBoleto::BancoDoBrasil, "001-9"},
        {TBancoBoleto::Itau, "341-7"},           // 12+12+2 = 26 -> 4 -> 7
        {TBancoBoleto::BancoDoNordeste, "004-3"},
        {TBancoBoleto::Banestes, "021-3"},
        {TBancoBoleto::Santander, "033-7"},
        {TBancoBoleto::Banrisul, "041-8"},
        {TBancoBoleto::BRB, "070-1"},
        {TBancoBoleto::Cecred, "085-X"},          // 24+10 = 34 -> 1 -> 10
        {TBancoBoleto::CaixaEconomica, "104-0"},  // also remainder 1, yet printed 0
        {TBancoBoleto::Bradesco, "237-2"},
        {TBancoBoleto::Mercantil, "389-1"},
        {TBancoBoleto::Sicredi, "748-X"},         // 28+12+16 = 56 -> 1 -> 10
        {TBancoBoleto::Bancoob, "756-0"},         // 28+15+12 = 55 -> 0 -> 11
        {TBancoBoleto::HSBC, "399-9"},
        {TBancoBoleto::BicBanco, "320-4"},
        {TBancoBoleto::Safra, "422-7"},
        {TBancoBoleto::Nenhum, ""},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(TBoleto::NumeroBancoComDigito(caso.banco), QLatin1String(caso.numero));
    EXPECT_EQ(TBoleto::NumeroBanco(TBancoBoleto::Nenhum), QString());
    EXPECT_EQ(TBoleto::NomeBanco(TBancoBoleto::Nenhum), QString());
}

class BoletoItau : public ::testing::Test
{
protected:
    BoletoItau()
    {
        boleto.banco = TBancoBoleto::Itau;
        boleto.cedente.agencia = QStringLiteral("0057");
        boleto.cedente.conta = QStringLiteral("12345");
        titulo.vencimento = kVencimento;
        titulo.valorDocumento = 10;
        titulo.carteira = QStringLiteral("109");
    }

    QString Codigo(const char* nossoNumero)
    {
        titulo.nossoNumero = QString::fromUtf8(nossoNumero);
        return boleto.CodigoBarras(titulo);
    }

    TBoleto boleto;
    TTituloBoleto titulo;
};

TEST_F(BoletoItau, NossoNumeroAparadoEPreenchidoComZeros)
{
    const QString esperado = Codigo("00000042");
    EXPECT_EQ(Codigo("42"), esperado);
    EXPECT_EQ(Codigo("42      "), esperado);
    EXPECT_EQ(Codigo(" 42 "), esperado);
    EXPECT_EQ(esperado.mid(22, 8), QStringLiteral("00000042"));
}

TEST_F(BoletoItau, NossoNumeroInvalidoRecusado)
{
    for (const char* numero : {"123456789", "12a", "4 2", "-42", "", "     "}) {
        titulo.nossoNumero = QString::fromUtf8(numero);
        EXPECT_THROW(boleto.CodigoBarras(titulo), core::EValidationError) << numero;
        EXPECT_THROW(boleto.LinhaDigitavel(titulo), core::EValidationError) << numero;
        EXPECT_THROW(boleto.NossoNumeroImpresso(titulo), core::EValidationError) << numero;
    }
}

TEST_F(BoletoItau, NossoNumeroLongoDizOLimite)
{
    titulo.nossoNumero = QStringLiteral("123456789");
    try {
        boleto.CodigoBarras(titulo);
        FAIL() << "a slip number of 9 digits was accepted";
    } catch (const core::EValidationError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("123456789"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("8"))) << e.what();
    }
}

TEST_F(BoletoItau, CampoDoBeneficiarioFaltandoOuNaoNumerico)
{
    titulo.nossoNumero = QStringLiteral("42");
    boleto.cedente.conta.clear();
    EXPECT_THROW(boleto.CodigoBarras(titulo), core::EValidationError);
    EXPECT_THROW(boleto.AgenciaCodigoCedente(), core::EValidationError);
    boleto.cedente.conta = QStringLiteral("12X45");
    EXPECT_THROW(boleto.CodigoBarras(titulo), core::EValidationError);
    boleto.cedente.conta = QStringLiteral("123456");
    EXPECT_THROW(boleto.CodigoBarras(titulo), core::EValidationError);
    boleto.cedente.conta = QStringLiteral("12345");
    titulo.carteira.clear();
    EXPECT_THROW(boleto.CodigoBarras(titulo), core::EValidationError);
}

TEST(Boleto, BancoNenhumRecusado)
{
    TBoleto boleto;
    boleto.cedente.agencia = QStringLiteral("0057");
    boleto.cedente.conta = QStringLiteral("12345");
    TTituloBoleto& titulo = boleto.CriarTitulo();
    titulo.vencimento = kVencimento;
    titulo.carteira = QStringLiteral("109");
    titulo.nossoNumero = QStringLiteral("42");
    EXPECT_THROW(boleto.CodigoBarras(titulo), core::EValidationError);
    EXPECT_THROW(boleto.LinhaDigitavel(titulo), core::EValidationError);
    EXPECT_THROW(boleto.NossoNumeroImpresso(titulo), core::EValidationError);
    EXPECT_THROW(boleto.AgenciaCodigoCedente(), core::EValidationError);
}

TEST(Boleto, ConvenioBBComTamanhoInvalido)
{
    TBoleto boleto;
    boleto.banco = TBancoBoleto::BancoDoBrasil;
    boleto.cedente.agencia = QStringLiteral("1234");
    boleto.cedente.conta = QStringLiteral("5678");
    TTituloBoleto& titulo = boleto.CriarTitulo();
    titulo.vencimento = kVencimento;
    titulo.carteira = QStringLiteral("18");
    titulo.nossoNumero = QStringLiteral("42");
    for (const char* convenio : {"", "12345", "12345678", "12345A"}) {
        boleto.cedente.convenio = QString::fromUtf8(convenio);
        EXPECT_THROW(boleto.CodigoBarras(titulo), core::EValidationError) << convenio;
    }
}

TEST(Boleto, CriarTituloELimpar)
{
    TBoleto boleto;
    boleto.CriarTitulo().nossoNumero = QStringLiteral("1");
    boleto.CriarTitulo().nossoNumero = QStringLiteral("2");
    ASSERT_EQ(boleto.titulos.size(), 2u);
    EXPECT_EQ(boleto.titulos[1].nossoNumero, QStringLiteral("2"));
    boleto.Limpar();
    EXPECT_TRUE(boleto.titulos.empty());
}

} // namespace
