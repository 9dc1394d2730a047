/*
 * Tests the validation of fiscal XML documents against a folder of XSD files. A document first
 * selects its schema file by its content, then is validated against it, and problems come back as
 * a list of errors with element, line and message. The tests follow that path from the choice of
 * file to the error texts, then cover schemas that cannot be loaded, external entities, and the
 * copy of the schema folder made by the build. A bad document gives false and errors, while
 * building a validator on a bad schema throws.
 */
#include "platform/ValidadorXsd.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using platform::ArquivoSchemaDfe;
using platform::ESchemaXsd;
using platform::TErroSchema;
using platform::TextoErrosSchema;
using platform::TValidadorXsd;
using platform::ValidarXmlDfe;

namespace {

const QString kPasta = QStringLiteral(PDV_SCHEMAS_NFE_FONTE);

QByteArray Status(const char* tpAmb)
{
    return QByteArray("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">\n<tpAmb>") + tpAmb +
           "</tpAmb>\n<cUF>35</cUF>\n<xServ>STATUS</xServ>\n</consStatServ>";
}

// Carries just the root name and event type that the choice of schema depends on; it is used for
// choosing a file, not for validating.
QByteArray Evento(const char* raiz, const char* tpEvento)
{
    return QByteArray("<") + raiz + " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>"
           "<evento versao=\"1.00\"><infEvento><tpEvento>" + tpEvento + "</tpEvento></infEvento></evento></" + raiz + ">";
}

} // namespace

TEST(ValidadorXsdTest, TheDocumentChoosesItsSchemaByRootVersionAndEventType)
{
    // NFe has its version on infNFe, the other roots on themselves. For events the type decides as
    // well: 110111 and 110110 have schemas of their own, while the unknown 999999 gets the general
    // envEvento file. An unknown root and the cut-off "<NFe" both give an empty path.
    const struct
    {
        QByteArray xml;
        const char* arquivo;   // empty: the package has none
    } casos[] = {
        {"<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"x\"/></NFe>", "nfe_v4.00.xsd"},
        {"<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"3.10\" Id=\"x\"/></NFe>", "nfe_v3.10.xsd"},
        // a version the package lacks falls back to the layout the program writes
        {"<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"2.00\" Id=\"x\"/></NFe>", "nfe_v4.00.xsd"},
        {"<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"/>", "procNFe_v4.00.xsd"},
        {"<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"/>", "enviNFe_v4.00.xsd"},
        {"<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"/>", "inutNFe_v4.00.xsd"},
        {"<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"/>", "consSitNFe_v4.00.xsd"},
        {"<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"/>", "retConsStatServ_v4.00.xsd"},
        {Status("2"), "consStatServ_v4.00.xsd"},
        {Evento("envEvento", "110111"), "envEventoCancNFe_v1.00.xsd"},
        {Evento("envEvento", "110110"), "envCCe_v1.00.xsd"},
        {Evento("envEvento", "999999"), "envEvento_v1.00.xsd"},
        {Evento("procEventoNFe", "110111"), "procEventoCancNFe_v1.00.xsd"},
        {"<qualquer/>", ""},
        {"<NFe", ""},
    };
    for (const auto& c : casos) {
        const QString arquivo = ArquivoSchemaDfe(kPasta, c.xml);
        EXPECT_EQ(QFileInfo(arquivo).fileName(), QString::fromLatin1(c.arquivo)) << c.xml.constData();
        // A path that is returned must lead to an existing file; the name alone would not show
        // that.
        if (!arquivo.isEmpty()) {
            EXPECT_TRUE(QFileInfo(arquivo).isFile()) << arquivo.toStdString();
        }
    }
}

TEST(ValidadorXsdTest, AValidDocumentPassesAndAnInvalidOneNamesElementAndLine)
{
    QList<TErroSchema> erros;
    EXPECT_TRUE(ValidarXmlDfe(kPasta, Status("2"), &erros)) << TextoErrosSchema(erros).toStdString();
    EXPECT_TRUE(erros.isEmpty());

    // Differs from the passing document above only in the value of tpAmb, so the first error must
    // name that element.
    EXPECT_FALSE(ValidarXmlDfe(kPasta, Status("7"), &erros));
    ASSERT_FALSE(erros.isEmpty());
    EXPECT_EQ(erros.first().elemento, QStringLiteral("tpAmb"));
    EXPECT_EQ(erros.first().linha, 2);
    EXPECT_TRUE(erros.first().Texto().startsWith(QStringLiteral("Linha 2, elemento tpAmb: "))) << erros.first().Texto().toStdString();

    // the same schema through the validator object, loaded once and reused
    const TValidadorXsd validador(kPasta + QStringLiteral("/consStatServ_v4.00.xsd"));
    EXPECT_TRUE(validador.Validar(Status("1")));
    EXPECT_FALSE(validador.Validar(Status("")));
    // The path a validator reports must be good enough to build another one from.
    EXPECT_TRUE(TValidadorXsd(validador.ArquivoSchema()).Validar(Status("2")));
}

TEST(ValidadorXsdTest, TextsThatAreNotDocumentsOrHaveNoSchemaAreInvalidWithAReason)
{
    const struct
    {
        QByteArray xml;
        const char* inicio;
    } casos[] = {
        {"", "Linha 1: XML mal formado: "},
        {"<consStatServ><tpAmb>2</consStatServ>", "Linha 1"},
        {"<desconhecido/>", "elemento desconhecido: não há schema"},
    };
    for (const auto& c : casos) {
        QList<TErroSchema> erros;
        EXPECT_FALSE(ValidarXmlDfe(kPasta, c.xml, &erros)) << c.xml.constData();
        // Exactly one error is expected even for an empty text, and the size is asserted first
        // because first() needs an element.
        ASSERT_EQ(erros.size(), 1) << c.xml.constData();
        EXPECT_TRUE(erros.first().Texto().startsWith(QString::fromUtf8(c.inicio))) << erros.first().Texto().toStdString();
    }
}

TEST(ValidadorXsdTest, AMissingOrBrokenSchemaIsNamed)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString faltando = pasta.filePath(QStringLiteral("nada.xsd"));
    try {
        // The constructor itself must throw; no document is needed to notice a missing schema.
        TValidadorXsd v(faltando);
        FAIL() << "a missing schema was accepted";
    } catch (const ESchemaXsd& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Schema não encontrado: "))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("nada.xsd")));
    }

    const QString quebrado = pasta.filePath(QStringLiteral("quebrado.xsd"));
    QFile f(quebrado);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Well-formed XML that refers to a type declared nowhere, so the failure comes from compiling
    // the schema, not from parsing it.
    f.write("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\" type=\"naoExiste\"/></xs:schema>");
    // Closing writes out the buffered text; otherwise the validator could read an empty file and
    // throw for another reason.
    f.close();
    // The braces matter: with parentheses the statement would declare a new variable called
    // quebrado instead of building a validator from the path.
    EXPECT_THROW(TValidadorXsd{quebrado}, ESchemaXsd);

    // a folder without the package: the document is invalid, the message names the file
    QList<TErroSchema> erros;
    // Here the missing schema is reported through the error list and a false result, not as an
    // exception, unlike the constructor above.
    EXPECT_FALSE(ValidarXmlDfe(pasta.path(), Status("2"), &erros));
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros.first().mensagem.contains(QStringLiteral("consStatServ_v4.00.xsd"))) << erros.first().mensagem.toStdString();
}

TEST(ValidadorXsdTest, ADocumentsEntitiesAreNeitherLoadedNorExpanded)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    QFile segredo(pasta.filePath(QStringLiteral("segredo.txt")));
    ASSERT_TRUE(segredo.open(QIODevice::WriteOnly));
    segredo.write("SEGREDO");
    segredo.close();
    // The entity points to a real, readable file, so a parser that loaded it would have the text
    // SEGREDO to put into xServ, where an error message could quote it.
    const QByteArray xml = "<!DOCTYPE consStatServ [<!ENTITY s SYSTEM \"file://" + QFile::encodeName(segredo.fileName()) +
                           "\">]><consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                           "<cUF>35</cUF><xServ>&s;</xServ></consStatServ>";
    QList<TErroSchema> erros;
    EXPECT_FALSE(ValidarXmlDfe(kPasta, xml, &erros));
    // Rejection alone is not enough: the file's content must not leak into the messages either.
    EXPECT_FALSE(TextoErrosSchema(erros).contains(QStringLiteral("SEGREDO"))) << TextoErrosSchema(erros).toStdString();
}

TEST(ValidadorXsdTest, TheBuildPlacesThePackageBesideTheProgram)
{
    const QDir copia(QStringLiteral(PDV_SCHEMAS_NFE));
    EXPECT_EQ(copia.entryList(QDir::Files).size(), QDir(kPasta).entryList(QDir::Files).size());
    // Building the validator loads the schema and throws if that fails, so this shows that the
    // copied file compiles where it now lies.
    EXPECT_TRUE(TValidadorXsd(copia.filePath(QStringLiteral("nfe_v4.00.xsd"))).ArquivoSchema().endsWith(QStringLiteral("nfe_v4.00.xsd")));
    EXPECT_TRUE(ValidarXmlDfe(copia.path(), Status("1")));
}
