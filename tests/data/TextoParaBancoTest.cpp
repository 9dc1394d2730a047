// The check of a typed text against what the database stores, on the global connection of
// both backends: the operator's message for each kind of text, its agreement with what a
// statement really refuses, the character rule of each connection set, and the declared
// sizes of text columns read from the database.
#include <gtest/gtest.h>

#include "DataLayerFixture.h"
#include "core/Exceptions.h"
#include "data/TextoParaBanco.h"
#include "platform/TextoConexao.h"
#include "tests/TestUtil.h"

namespace {

using testutil::S;

class TextoParaBancoTest : public DataLayerFixture
{
};

PDV_DB_BACKENDS(TextoParaBancoTest);

// Each text is checked against 60 characters and then sent through a statement whose
// parameter is a VARCHAR(60): the check refuses exactly what the statement refuses.
TEST_P(TextoParaBancoTest, MensagemDeCadaTextoConcordaComOQueOComandoRecusa)
{
    StartGlobal();
    struct Caso
    {
        const char* nome;
        QString texto;
        QString recusado; // the character named; empty: none
        int caracteres;   // more than 60 counted; 0: fits
    };
    const QString recusa = QStringLiteral("O nome do cliente contém o caractere '%1', que o banco de dados não aceita. "
                                          "Corrija e tente novamente.");
    const QString longo = QStringLiteral("O nome do cliente tem %1 caracteres, e o banco de dados aceita no máximo 60. "
                                         "Corrija e tente novamente.");
    const Caso casos[] = {
        {"ASCII", QStringLiteral("JOSE DA SILVA"), QString(), 0},
        {"Latin-1", QStringLiteral("CONCEIÇÃO ÂNGELA D'ÁVILA ß ÿ"), QString(), 0},
        {"typographic, made plain", QStringLiteral("ANA – “BIA” ‘C’… D\u00A0E"), QString(), 0},
        {"euro, not Latin-1", QStringLiteral("R$ 10 OU € 2"), QStringLiteral("€"), 0},
        {"hot beverage", QStringLiteral("TESTE ☕"), QStringLiteral("☕"), 0},
        {"emoji, a surrogate pair", QStringLiteral("OI 😀 TCHAU"), QStringLiteral("😀"), 0},
        {"first refused named", QStringLiteral("A ☕ B €"), QStringLiteral("☕"), 0},
        {"zero-width space, by its code", QStringLiteral("JOSE\u200BSILVA"), QStringLiteral("U+200B"), 0},
        {"60 characters", QString(60, u'A'), QString(), 0},
        {"trailing blanks do not count", QString(60, u'A') + QStringLiteral("   "), QString(), 0},
        {"61 characters", QString(61, u'A'), QString(), 61},
        {"an ellipsis stores three", QString(58, u'A') + QStringLiteral("…"), QString(), 61},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString esperado = !c.recusado.isEmpty() ? recusa.arg(c.recusado)
                                 : c.caracteres > 0    ? longo.arg(c.caracteres)
                                                       : QString();
        const QString motivo = data::MotivoTextoRecusado(QStringLiteral("O nome do cliente"), c.texto, 60);
        EXPECT_EQ(S(motivo), S(esperado));
        if (esperado.isEmpty())
            EXPECT_NO_THROW(data::VerificarTextoParaBanco(QStringLiteral("O nome do cliente"), c.texto, 60));
        else
            EXPECT_THROW(data::VerificarTextoParaBanco(QStringLiteral("O nome do cliente"), c.texto, 60),
                         core::EValidationError);

        auto q = data::Connection().GetDefaultSession()->NewConsulta();
        q->GetSQL().SetText(QStringLiteral("select cast(:texto as varchar(60)) from rdb$database"));
        q->ParamByName(QStringLiteral("texto")).SetAsString(c.texto);
        // A lookup query opens without rows on a value that does not fit; others raise.
        bool recusado = false;
        try {
            q->Open();
            recusado = q->IsEmpty();
        } catch (const core::EValidationError&) {
            recusado = true;
        }
        EXPECT_EQ(recusado, !esperado.isEmpty());
    }
    // No limit given: only the characters count.
    EXPECT_EQ(S(data::MotivoTextoRecusado(QStringLiteral("A observação"), QString(5000, u'X'))), "");
}

// The rule by connection set: what each stores of a text and the first character it refuses.
TEST(TextoNaConexaoTest, CadaConjuntoGuardaOQueCabeNele)
{
    constexpr unsigned kAscii = 2, kUtf8 = 4, kIso8859_1 = 21, kWin1252 = 53;
    struct Caso
    {
        unsigned conjunto;
        QString texto;
        QString guardado;
        QString recusado;
    };
    const Caso casos[] = {
        {kIso8859_1, QStringLiteral("ÇÃO – “A”…"), QStringLiteral("ÇÃO - \"A\"..."), QString()},
        {kIso8859_1, QStringLiteral("€ 5"), QString(), QStringLiteral("€")},
        {kIso8859_1, QStringLiteral("AB😀"), QStringLiteral("AB"), QStringLiteral("😀")},
        {kWin1252, QStringLiteral("€ – ‘A’"), QStringLiteral("€ – ‘A’"), QString()},
        {kWin1252, QStringLiteral("A ☕"), QStringLiteral("A "), QStringLiteral("☕")},
        {kUtf8, QStringLiteral("☕ 😀 €"), QStringLiteral("☕ 😀 €"), QString()},
        {kAscii, QStringLiteral("AÇ"), QStringLiteral("A"), QStringLiteral("Ç")},
        // A lone half of a surrogate pair is no character at all.
        {kIso8859_1, QStringLiteral("A") + QChar(0xD83D), QStringLiteral("A"), QString(QChar(0xD83D))},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(S(c.texto));
        QString recusado = QStringLiteral("sujo");
        EXPECT_EQ(S(platform::TextoNaConexao(c.texto, c.conjunto, &recusado)), S(c.guardado));
        EXPECT_EQ(S(recusado), S(c.recusado));
    }
}

TEST_P(TextoParaBancoTest, TamanhoDasColunasDeTextoVemDoBanco)
{
    StartGlobal();
    EXPECT_EQ(data::TamanhoColuna(QStringLiteral("NOTAS"), QStringLiteral("ANOMECLIENTE")), 60);
    EXPECT_EQ(data::TamanhoColuna(QStringLiteral("enderecos"), QStringLiteral("aponto_referencia")), 100);
    EXPECT_EQ(data::TamanhoColuna(QStringLiteral("ENDERECOS"), QStringLiteral("AUF")), 2); // CHAR
    EXPECT_EQ(data::TamanhoColuna(QStringLiteral("ENTREGAS"), QStringLiteral("OBSERVACOES")), 2000);
    EXPECT_EQ(data::TamanhoColuna(QStringLiteral("NOTAS"), QStringLiteral("ID")), 0); // not text
    EXPECT_EQ(data::TamanhoColuna(QStringLiteral("NOTAS"), QStringLiteral("NAO_EXISTE")), 0);
    EXPECT_EQ(data::TamanhoColuna(QStringLiteral("NAO_EXISTE"), QStringLiteral("X")), 0);
}

} // namespace
