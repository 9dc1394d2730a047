// The SEFAZ return-code table and the NF-e error family: the table's order and texts (the
// last row of a repeated code wins), the messages each constructor words, the status code
// and environment they keep, and which errors belong to the family the exchanges catch.
#include <gtest/gtest.h>

#include <type_traits>

#include "nfe/NfeErros.h"
#include "nfe/TabelaMensRetorno.h"
#include "tests/TestUtil.h"

namespace {

using testutil::S;

// A code without a row adds a non-fatal failure naming that code and returns the empty string, so
// the caller's own text comparison fails as well instead of the test stopping here.
QString Texto(int codigo)
{
    QString texto;
    EXPECT_TRUE(nfe::BuscarMensRetorno(codigo, texto)) << codigo;
    return texto;
}

TEST(TabelaMensRetornoTest, RowsKeepTheirPrefixesAndTheLongestTextHas127Characters)
{
    // The fixed indexes further down reach 470, which exists only with 471 rows; a smaller table
    // must end the test here rather than be read past its end.
    ASSERT_EQ(nfe::TabelaMensRetorno.size(), 471u);
    qsizetype maior = 0;
    for (const nfe::TnfeMensRetorno& linha : nfe::TabelaMensRetorno) {
        // The text is decoded from UTF-8 before it is measured, so the maximum of 127 counts
        // characters and not bytes: "Rejeição" counts 8 although it takes 10 bytes.
        const QString texto = QString::fromUtf8(linha.mensagem);
        maior = std::max(maior, texto.size());
        // The denial range has to be tested first, because 301 to 303 also satisfy the next
        // condition. Code 302 must start with "Uso Denegado", 204 with "Rejeição: ", and 135 must
        // not carry the rejection prefix.
        if (linha.codigo >= 301 && linha.codigo <= 303)
            EXPECT_TRUE(texto.startsWith(u"Uso Denegado")) << linha.codigo;
        else if (linha.codigo >= 201)
            EXPECT_TRUE(texto.startsWith(u"Rejeição: ")) << linha.codigo;
        else
            EXPECT_FALSE(texto.startsWith(u"Rejeição")) << linha.codigo;
    }
    EXPECT_EQ(maior, 127);
    // The order is historical, not sorted: 124 comes after the first 128 and 135.
    EXPECT_EQ(nfe::TabelaMensRetorno[15].codigo, 128);
    EXPECT_EQ(nfe::TabelaMensRetorno[17].codigo, 124);
    EXPECT_EQ(nfe::TabelaMensRetorno[470].codigo, 999);
}

TEST(TabelaMensRetornoTest, LookupTakesTheLastRowOfACode)
{
    struct Caso
    {
        int codigo;
        const char* texto;
    };
    // These texts are pinned byte for byte, punctuation included: the space before the colon in
    // 302, the curly quotes in 572. 151 and 155 share one wording, so a text does not identify its
    // code.
    const Caso casos[] = {
        {135, "Evento registrado e vinculado a NFC-e"},
        {128, "Lote de Evento Processado"},
        {155, "Cancelamento de NF-e homologado fora de prazo"},
        {151, "Cancelamento de NF-e homologado fora de prazo"},
        {114, "SVC desabilitado pela SEFAZ de origem"},
        {124, "EPEC Autorizado"},
        {142, "Ambiente de Contingência EPEC bloqueado para o Emitente"},
        {302, "Uso Denegado : Irregularidade fiscal do destinatário"},
        {572, "Rejeição: Erro Atributo ID do evento não corresponde a concatenação dos campos (“ID” + tpEvento + "
              "chNFe + nSeqEvento)"},
        {998, "Rejeição: Desativado de acordo com ajuste SINIEF 16/12. Usar Evento de Cancelamento (NT 2011/006)"},
    };
    for (const Caso& caso : casos)
        EXPECT_EQ(S(Texto(caso.codigo)), caso.texto) << caso.codigo;
}

TEST(TabelaMensRetornoTest, CodesOutsideTheTableAreNotFound)
{
    // The first four codes are gaps between codes the table does hold, the last three lie outside
    // its range. The starting value "antes" shows that a failed lookup leaves the caller's string
    // untouched.
    for (int codigo : {115, 300, 500, 566, 0, -1, 1000}) {
        QString texto = QStringLiteral("antes");
        EXPECT_FALSE(nfe::BuscarMensRetorno(codigo, texto)) << codigo;
        EXPECT_EQ(texto, u"antes");
    }
}

TEST(NfeErrosTest, CreateTabelaWordsTheTableTextAndKeepsCodeAndEnvironment)
{
    // The arguments are the code, the environment and the answer's XML. The message is built from
    // the first two plus the table's text; the XML is kept apart and does not appear in it.
    const auto erro = nfe::ENfeException::CreateTabela(135, 2, QStringLiteral("<x/>"));
    EXPECT_EQ(S(erro.message()), "Erro: 135-Evento registrado e vinculado a NFC-e\r\nAmbiente: 2");
    EXPECT_EQ(erro.CStat(), 135);
    EXPECT_EQ(erro.TpAmb(), 2);
    EXPECT_EQ(erro.XmlRetorno(), u"<x/>");
}

TEST(NfeErrosTest, CreateTabelaOfAnUnknownCodeStillNamesCodeAndEnvironment)
{
    // A code without a row still yields an exception: a fixed text takes the place of the table's,
    // while the code and environment stay readable. The answer's XML is empty here.
    const auto erro = nfe::ENfeException::CreateTabela(566, 1, {});
    EXPECT_EQ(S(erro.message()), "Erro: 566-Código de retorno não catalogado\r\nAmbiente: 1");
    EXPECT_EQ(erro.CStat(), 566);
    EXPECT_EQ(erro.TpAmb(), 1);
}

TEST(NfeErrosTest, CreateStatusPadsTheCodeAndKeepsIt)
{
    // Zero padding to three digits affects the message alone: 7 is worded "007" but CStat() still
    // returns 7. The text comes from the caller, not from the table.
    const auto erro = nfe::ENfeException::CreateStatus(7, QStringLiteral("Lote não recebido"), 1, QStringLiteral("<r/>"));
    EXPECT_EQ(S(erro.message()), "Erro: 007-Lote não recebido\r\nAmbiente: 1");
    EXPECT_EQ(erro.CStat(), 7);
    EXPECT_EQ(erro.TpAmb(), 1);
    EXPECT_EQ(erro.XmlRetorno(), u"<r/>");
}

TEST(NfeErrosTest, CreateRetornoReadsTheAnswerRecord)
{
    struct Caso
    {
        const char* cStat;
        int esperado;
        const char* mensagem;
        int tpAmb;
    };
    // An empty or non-numeric status becomes -1 with a fixed message and environment 0, even
    // though the record says 2. A numeric one, such as "204", is worded from the record's reason,
    // environment and application version.
    const Caso casos[] = {
        {"", -1, "Não foi possível obter uma resposta válida do servidor", 0},
        {"abc", -1, "Não foi possível obter uma resposta válida do servidor", 0},
        {"204", 204, "Erro: 204-Duplicidade de NF-e\r\nAmbiente: 2\r\nVersão Aplicativo: SP_NFCE_PL_009_V400", 2},
    };
    for (const Caso& caso : casos) {
        nfe::TnfeRetornoEnvio retorno;
        // Just the status varies between cases. The other fields stay filled, so the first two
        // cases prove that they are ignored, not merely absent, when the status cannot be read.
        retorno.cStat = QString::fromUtf8(caso.cStat);
        retorno.xMotivo = QStringLiteral("Duplicidade de NF-e");
        retorno.tpAmb = 2;
        retorno.verAplic = QStringLiteral("SP_NFCE_PL_009_V400");
        const auto erro = nfe::ENfeRejeitadaException::CreateRetorno(retorno, QStringLiteral("<ret/>"));
        EXPECT_EQ(S(erro.message()), caso.mensagem) << caso.cStat;
        EXPECT_EQ(erro.CStat(), caso.esperado) << caso.cStat;
        EXPECT_EQ(erro.TpAmb(), caso.tpAmb) << caso.cStat;
        EXPECT_EQ(erro.XmlRetorno(), u"<ret/>");
    }
}

TEST(NfeErrosTest, DenialKeepsTheTableMessageAndItsProtocolData)
{
    try {
        // No message is passed: the wording for 302 comes from the table. The handler takes the
        // base class by reference, which keeps the derived object whole for the cast below;
        // catching by value would slice it.
        throw nfe::EnfeDenegadaException(302, 1, 77, 12, QStringLiteral("<ret/>"), QStringLiteral("<protNFe/>"),
                                         QStringLiteral("135260000000001"), QStringLiteral("351000000000001"),
                                         QStringLiteral("3526"));
    } catch (const nfe::ENfeException& erro) {
        EXPECT_EQ(S(erro.message()), "Erro: 302-Uso Denegado : Irregularidade fiscal do destinatário\r\nAmbiente: 1");
        EXPECT_EQ(erro.CStat(), 302);
        const auto& negada = dynamic_cast<const nfe::EnfeDenegadaException&>(erro);
        EXPECT_EQ(negada.NotaId(), 77);
        EXPECT_EQ(negada.Lote(), 12);
        EXPECT_EQ(negada.XmlProtocolo(), u"<protNFe/>");
        EXPECT_EQ(negada.NProt(), u"135260000000001");
        EXPECT_EQ(negada.NRec(), u"351000000000001");
        EXPECT_EQ(negada.Chave(), u"3526");
        EXPECT_EQ(negada.XmlRetorno(), u"<ret/>");
    }
}

TEST(NfeErrosTest, XmlErrorsCarryTheirTextAndFormattedMessage)
{
    // The values fill the placeholders in order, the string into %s and the integer into %d.
    const auto erro = nfe::EnfeXmlError::CreateFmtXml(QStringLiteral("Elemento %s ausente na linha %d"),
                                                      {QStringLiteral("cStat"), 3}, QStringLiteral("<a/>"));
    EXPECT_EQ(S(erro.message()), "Elemento cStat ausente na linha 3");
    EXPECT_EQ(erro.Xml(), u"<a/>");
    EXPECT_EQ(nfe::EnfeXmlError::CreateXml(QStringLiteral("m"), QStringLiteral("<b/>")).Xml(), u"<b/>");

    const nfe::ENfeRespostaInvalida invalida(QStringLiteral("<html>"));
    EXPECT_EQ(S(invalida.message()), "NF-E: O servidor retornou uma resposta inválida: <html>");
}

// The exchanges catch EnfeCoreError; an unreadable answer must pass through them.
static_assert(std::is_base_of_v<nfe::EnfeCoreError, nfe::ENfeRejeitadaException>);
// A handler for XML errors therefore also receives schema validation errors.
static_assert(std::is_base_of_v<nfe::EnfeXmlError, nfe::EnfeValidationError>);
static_assert(std::is_base_of_v<nfe::EnfeCoreError, nfe::ENfeTimeOutException>);
// A time-out is caught by handlers of the core family but slips past those written for XML errors.
static_assert(!std::is_base_of_v<nfe::EnfeXmlError, nfe::ENfeTimeOutException>);
// This separation decides control flow in the proxy: an invalid answer leads to the situation
// queries, whereas an error of the core family goes straight to the caller. Deriving it from
// EnfeCoreError would fail here at compile time.
static_assert(!std::is_base_of_v<nfe::EnfeCoreError, nfe::ENfeRespostaInvalida>);

} // namespace
