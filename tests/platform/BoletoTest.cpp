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
                  "0057 / 12345-7"}),
    [](const ::testing::TestParamInfo<CasoBanco>& info) { return std::string(info.param.nome); });

TEST(Boleto, NumeroDoBancoComDigito)
{
    const struct
    {
        TBancoBoleto banco;
        const char* numero;
    } casos[] = {
        {TBancoBoleto::BancoDoBrasil, "001-9"},  // 0*4+0*3+1*2 = 2 -> 11 - 2 = 9
        {TBancoBoleto::Itau, "341-7"},           // 12+12+2 = 26 -> 4 -> 7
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
