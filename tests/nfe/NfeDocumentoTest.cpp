// The answer document: children read by local name under the default namespace, an element's
// text and its outer XML with the namespace it inherits, a text that already declared another
// encoding, a byte-order mark, and the texts refused (not well formed, empty, with a DTD).
#include <gtest/gtest.h>

#include "nfe/NfeDocumento.h"
#include "nfe/NfeErros.h"
#include "tests/TestUtil.h"

namespace {

using testutil::S;

// The declaration names ISO-8859-1 while the text is already decoded in a QString, so a parser
// that obeyed it would spoil the "ç". The document also repeats one element and nests nProt two
// levels below protNFe's parent, for the tests of lists and of direct children.
const QString kResposta = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
    "<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
    "<tpAmb>2</tpAmb><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e; emissão ç</xMotivo>"
    "<protNFe versao=\"4.00\"><infProt Id=\"ID1\"><nProt>135260000000001</nProt></infProt></protNFe>"
    "<procEventoNFe versao=\"1.00\"><n>1</n></procEventoNFe>"
    "<procEventoNFe versao=\"1.00\"><n>2</n></procEventoNFe>"
    "</retConsSitNFe>");

TEST(NfeDocumentoTest, ReadsChildrenByNameTextsAndOuterXml)
{
    const nfe::TnfeDocumentoPtr doc = nfe::CriarDocumentoXml(kResposta);
    EXPECT_EQ(S(doc->Raiz().Nome()), "retConsSitNFe");
    EXPECT_EQ(S(doc->Raiz().TextoFilho(QStringLiteral("cStat"))), "100");
    // Asking the document for a child is the same as asking its root, and the accented text must
    // come out unchanged.
    EXPECT_EQ(S(doc->Filho(QStringLiteral("xMotivo")).Texto()), "Autorizado o uso da NF-e; emissão ç");
    EXPECT_EQ(S(doc->Filho(QStringLiteral("protNFe")).Filho(QStringLiteral("infProt")).TextoFilho(QStringLiteral("nProt"))),
              "135260000000001");

    const auto eventos = doc->Filhos(QStringLiteral("procEventoNFe"));
    ASSERT_EQ(eventos.size(), 2u);
    // The repeated elements come in document order, so the second one holds 2.
    EXPECT_EQ(S(eventos[1].TextoFilho(QStringLiteral("n"))), "2");

    // The element on its own must still be in the NF-e namespace it inherited.
    EXPECT_EQ(S(doc->Filho(QStringLiteral("protNFe")).Xml()),
              "<protNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infProt Id=\"ID1\">"
              "<nProt>135260000000001</nProt></infProt></protNFe>");
    // The text starts at the root element, so the XML declaration with its outdated encoding is
    // not carried along.
    EXPECT_TRUE(doc->Xml().startsWith(u"<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
    EXPECT_TRUE(doc->Xml().contains(u"emissão ç"));
}

TEST(NfeDocumentoTest, MissingElementsReadAsEmpty)
{
    const nfe::TnfeDocumentoPtr doc = nfe::CriarDocumentoXml(kResposta);
    // A missing child gives an element that can still be used: reading or descending from it
    // yields empty results, so callers may chain lookups and test only the end.
    const nfe::TnfeElemento ausente = doc->Filho(QStringLiteral("retEvento"));
    EXPECT_FALSE(ausente.Existe());
    EXPECT_EQ(ausente.Texto(), QString());
    EXPECT_EQ(ausente.Xml(), QString());
    EXPECT_FALSE(ausente.Filho(QStringLiteral("x")).Existe());
    EXPECT_TRUE(ausente.Filhos(QStringLiteral("x")).empty());
    // Only children: a grandchild is not found from the root.
    EXPECT_FALSE(doc->Filho(QStringLiteral("nProt")).Existe());
}

TEST(NfeDocumentoTest, ElementsKeepTheirDocumentAlive)
{
    // Declared outside the block so that it outlives doc, the only pointer the test holds to the
    // document. The element must keep the parsed tree alive by itself, or the read after the block
    // would touch freed memory.
    nfe::TnfeElemento cStat;
    {
        const nfe::TnfeDocumentoPtr doc = nfe::CriarDocumentoXml(kResposta);
        cStat = doc->Filho(QStringLiteral("cStat"));
    }
    EXPECT_EQ(S(cStat.Texto()), "100");
}

TEST(NfeDocumentoTest, AByteOrderMarkIsSkipped)
{
    // The mark is added as the character U+FEFF, as it stands in a text that was decoded without
    // removing it.
    const auto doc = nfe::CriarDocumentoXml(QChar(0xFEFF) + QStringLiteral("<a><b>1</b></a>"));
    EXPECT_EQ(S(doc->Raiz().TextoFilho(QStringLiteral("b"))), "1");
}

TEST(NfeDocumentoTest, RefusedTextsRaiseTheXmlErrorWithTheText)
{
    struct Caso
    {
        const char* texto;
        const char* inicio;
    };
    // The DTD rows cover an entity that points to a file and one that expands through another. The
    // second would only grow to 4 characters, so it is refused for having a DTD and not for its
    // size.
    const Caso casos[] = {
        {"<a><b></a>", "XML mal formado"},
        {"", "XML mal formado"},
        {"<html>Service Unavailable", "XML mal formado"},
        {"<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", "XML com DTD não é aceito."},
        {"<!DOCTYPE a [<!ENTITY x \"xx\"><!ENTITY y \"&x;&x;\">]><a>&y;</a>", "XML com DTD não é aceito."},
    };
    for (const Caso& caso : casos) {
        const QString texto = QString::fromUtf8(caso.texto);
        try {
            nfe::CriarDocumentoXml(texto);
            ADD_FAILURE() << caso.texto;
        } catch (const nfe::EnfeXmlError& erro) {
            // Only the beginning is compared, which leaves room for details after it.
            EXPECT_TRUE(erro.message().startsWith(QString::fromUtf8(caso.inicio))) << S(erro.message());
            // The error carries the refused text unchanged, also when it is empty, so the caller
            // can still record what was received.
            EXPECT_EQ(erro.Xml(), texto);
        }
    }
}

} // namespace
