/*
 * Exercises building XML text from a tree of nodes, and the helpers that turn XML text back into
 * values. A builder holds the root; children are added through the pointers the nodes return, and
 * rendering walks down the tree, passing the empty-element flag along. The helpers convert element
 * text into typed variants by numeric code, decode entities, cut an NFe element out of a larger
 * document and save text to disk. The tests also pin which exception type reports each kind of bad
 * input, since callers can tell them apart by it.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/XMLUtils.h"
#include "core/XmlBuilder.h"

namespace {

using core::TTagNode;
using core::TXmlBuilder;
using core::TXMLUtils;
using core::Variant;

// ---- builder -------------------------------------------------------------------------------

TEST(XmlBuilderTest, ConsultationRequestIsOneLine)
{
    TXmlBuilder builder(QStringLiteral("1.0"), QStringLiteral("UTF-8"), QStringLiteral("consSitNFe"));
    // The builder owns the root and hands out a plain pointer, which must not be deleted or used
    // after the builder is gone.
    TTagNode* root = builder.Root();
    root->AddAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    root->AddAttribute(QStringLiteral("xmlns"), QStringLiteral("http://www.portalfiscal.inf.br/nfe"));
    root->AddChild(QStringLiteral("tpAmb"))->SetText(QStringLiteral("2"), true);
    root->AddChild(QStringLiteral("xServ"))->SetText(QStringLiteral("CONSULTAR"), true);
    root->AddChild(QStringLiteral("chNFe"))->SetText(QStringLiteral("35240112345678000190550010000001231000001234"), true);

    // The output has no line breaks or indentation, and attributes and children appear in the
    // order they were added.
    EXPECT_EQ(builder.GetXml(true),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                             "<consSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                             "<tpAmb>2</tpAmb><xServ>CONSULTAR</xServ>"
                             "<chNFe>35240112345678000190550010000001231000001234</chNFe></consSitNFe>"));
}

// With the flag true an element without content closes itself; with false it gets a separate
// closing tag. An attribute does not count as content. Valor sits two levels below the root, so
// the flag has to be handed down through each level.
TEST(XmlBuilderTest, EmptyElementsFollowTheFlagAllTheWayDown)
{
    TXmlBuilder builder(QStringLiteral("1.0"), QStringLiteral("utf-8"), QStringLiteral("Integrador"));
    TTagNode* id = builder.Root()->AddChild(QStringLiteral("Identificador"));
    id->AddChild(QStringLiteral("Valor"))->AddAttribute(QStringLiteral("tipo"), QStringLiteral("n"));
    EXPECT_EQ(builder.GetXml(true), QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                                   "<Integrador><Identificador><Valor tipo=\"n\"/></Identificador></Integrador>"));
    EXPECT_EQ(builder.GetXml(false),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<Integrador><Identificador><Valor tipo=\"n\"></Valor></Identificador></Integrador>"));
}

// Text is held apart from the child list and written ahead of it, so a node cannot place text
// between or after its children.
TEST(XmlBuilderTest, TextComesBeforeChildren)
{
    TTagNode node(QStringLiteral("a"));
    node.SetText(QStringLiteral("texto"), true);
    node.AddChild(QStringLiteral("b"))->SetText(QStringLiteral("1"), true);
    node.AddChild(QStringLiteral("c"));
    EXPECT_EQ(node.GetXml(true), QStringLiteral("<a>texto<b>1</b><c/></a>"));
}

// With escaping off, the text goes into the output as it stands. That lets ready-made markup such
// as the CFe fragment be embedded, but the caller must then supply well-formed content. Accented
// letters are written directly, not as character references.
TEST(XmlBuilderTest, TextEscapingAndAccents)
{
    struct Case
    {
        const char* text;
        bool escape;
        const char* expected;
    } cases[] = {
        {"a < b", true, "<x>a &lt; b</x>"},
        {"a < b", false, "<x>a < b</x>"},
        {"R&D \"ltda\" > 'me'", true, "<x>R&amp;D &quot;ltda&quot; &gt; &#39;me&#39;</x>"},
        {"&lt;", true, "<x>&amp;lt;</x>"}, // an ampersand is escaped once, first
        {"Açaí com café à vista: Ç", true, "<x>Açaí com café à vista: Ç</x>"},
        {"<CFe><infCFe/></CFe>", false, "<x><CFe><infCFe/></CFe></x>"},
    };
    for (const auto& c : cases) {
        TTagNode node(QStringLiteral("x"));
        node.SetText(QString::fromUtf8(c.text), c.escape);
        EXPECT_EQ(node.GetXml(true), QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST(XmlBuilderTest, AttributeValuesAreEscapedAndKeepTheirOrder)
{
    TTagNode node(QStringLiteral("evento"));
    node.AddAttribute(QStringLiteral("desc"), QStringLiteral("5\" & <mais> 'já'"));
    node.AddAttribute(QStringLiteral("Id"), QStringLiteral("ID=110111"));
    // Attributes are kept as raw "name=value" strings and escaped when rendered. Code that reads
    // this list therefore sees unescaped values, and an attribute name must not contain "=".
    EXPECT_EQ(node.Attributes(), (QStringList{QStringLiteral("desc=5\" & <mais> 'já'"), QStringLiteral("Id=ID=110111")}));
    // The name ends at the first "=": the rest belongs to the value.
    EXPECT_EQ(node.GetXml(true),
              QStringLiteral("<evento desc=\"5&quot; &amp; &lt;mais&gt; &#39;já&#39;\" Id=\"ID=110111\"/>"));
}

TEST(XmlBuilderTest, AddedNodesAreOwnedAndKnowTheirParent)
{
    TXmlBuilder builder(QStringLiteral("1.0"), QStringLiteral("UTF-8"), QStringLiteral("envEvento"));
    auto detached = std::make_unique<TTagNode>(QStringLiteral("evento"));
    detached->AddChild(QStringLiteral("infEvento"))->SetText(QStringLiteral("x"), true);
    TTagNode* child = builder.Root()->AddChild(QStringLiteral("idLote"));
    // Ownership moves into the tree here and detached becomes null, so the returned pointer is the
    // way to reach the node afterwards.
    TTagNode* added = builder.Root()->AddNode(std::move(detached));
    EXPECT_EQ(child->Parent(), builder.Root());
    EXPECT_EQ(added->Parent(), builder.Root());
    // The grandchild was attached before the move, and its parent link must still lead to the node
    // now in the tree.
    EXPECT_EQ(added->Children().front()->Parent(), added);
    ASSERT_EQ(builder.Root()->Children().size(), 2u);
    EXPECT_EQ(builder.Root()->Children().back().get(), added);
    EXPECT_EQ(builder.Root()->GetXml(true),
              QStringLiteral("<envEvento><idLote/><evento><infEvento>x</infEvento></evento></envEvento>"));
}

// ---- typed values --------------------------------------------------------------------------------------

TEST(XmlBuilderTest, TextToValueByCode)
{
    using core::DateTime;
    // Codes 0 and 4 differ in treatment: 0 trims and decodes entities, 4 returns the text
    // untouched. Code 1 keeps just the digits, so "R$ 1.2345" becomes 12345 and text without
    // digits becomes 0. The decimal codes expect a point and give a Double, with empty text as 0.
    // Codes 2, 11 and 13 read the same day in three layouts.
    struct Case
    {
        int code;
        const char* text;
        Variant expected;
    } cases[] = {
        {0, " a &lt; b ", Variant(QStringLiteral("a < b"))},
        {1, "R$ 1.2345", Variant(int64_t{12345})},
        {1, "sem dígitos", Variant(int64_t{0})},
        {2, "2024-03-15", Variant(DateTime::encodeDate(2024, 3, 15))},
        {3, "2024-03-15T13:45:30", Variant(DateTime::encodeDateTime(2024, 3, 15, 13, 45, 30, 0).value())},
        {4, " &amp; ", Variant(QStringLiteral(" &amp; "))},
        {5, "1234.56", Variant(1234.56)},
        {5, "", Variant(0.0)},
        {6, "-0.5", Variant(-0.5)},
        {7, "3", Variant(3.0)},
        {8, "0.001", Variant(0.001)},
        {10, "99.90", Variant(99.9)},
        {9, "08:05:09", Variant(DateTime::encodeTime(8, 5, 9, 0))},
        {11, "20240315", Variant(DateTime::encodeDate(2024, 3, 15))},
        {12, "235959", Variant(DateTime::encodeTime(23, 59, 59, 0))},
        {13, "15/03/2024", Variant(DateTime::encodeDate(2024, 3, 15))},
    };
    for (const auto& c : cases) {
        const Variant v = TXMLUtils::TextToValue(c.code, Variant(QString::fromUtf8(c.text)));
        EXPECT_EQ(v, c.expected) << c.code << " " << c.text << " -> " << v.toString().toStdString();
        // Variants compare by value, so the type needs its own check. Code 3 shows why: its
        // expected value is built from the plain day count and is a number, while code 2 yields a
        // date.
        EXPECT_EQ(v.type(), c.expected.type()) << c.code << " " << c.text;
    }
    EXPECT_EQ(TXMLUtils::TextToValue(5, Variant::null()), Variant(0.0));
}

// A decimal comma is refused here, although converting a text variant to a number accepts it. The
// tag is added to the message only when a name is given, as the third case shows.
TEST(XmlBuilderTest, MalformedNumberNamesValueAndTag)
{
    struct Case
    {
        const char* text;
        const char* tag;
        const char* message;
    } cases[] = {
        {"12,50", "vProd", "Valor numérico inválido '12,50' na tag <vProd>"},
        {"abc", "qCom", "Valor numérico inválido 'abc' na tag <qCom>"},
        {"1.2.3", "", "Valor numérico inválido '1.2.3'"},
    };
    for (const auto& c : cases) {
        try {
            TXMLUtils::TextToValue(5, Variant(QString::fromUtf8(c.text)), QString::fromUtf8(c.tag));
            // Reached only if the call returns, so a malformed number that is silently accepted
            // fails the test.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const core::EConvertError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(XmlBuilderTest, MalformedDatesAndUnknownCodesRaise)
{
    // Each entry breaks one rule: month 13, a letter among the digits, empty text, a missing time
    // part, hour 25, 30 February, and a colon in the compact time layout. Empty text raises for a
    // date code, whereas the decimal code 5 turns it into 0.
    struct Case
    {
        int code;
        const char* text;
    } conversions[] = {
        {2, "2024-13-01"}, {2, "2024-0a-01"}, {2, ""}, {3, "2024-03-15"}, {9, "25:00:00"}, {11, "20240230"}, {12, "12:30"},
    };
    for (const auto& c : conversions)
        EXPECT_THROW(TXMLUtils::TextToValue(c.code, Variant(QString::fromUtf8(c.text))), core::EConvertError)
            << c.code << " " << c.text;

    // An unknown code must raise the general exception and not a conversion error, so that it is
    // not mistaken for bad content. The narrower type is caught first because handlers are tried
    // in order.
    for (int code : {14, 99, -1}) {
        try {
            TXMLUtils::TextToValue(code, Variant(QStringLiteral("abc")));
            ADD_FAILURE() << "code " << code;
        } catch (const core::EConvertError&) {
            ADD_FAILURE() << "conversion error for code " << code;
        } catch (const core::Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Conteúdo inválido: abc"));
        }
    }
}

// ---- entities --------------------------------------------------------------------------------------------

TEST(XmlBuilderTest, DecodeEntitiesInOnePass)
{
    // Decoding makes a single pass: "&#x26;lt;" gives "&", and the "lt;" after it stays plain
    // text. Hex references are read as pairs of digits, one single-byte character per pair, so
    // 4142 becomes "AB" rather than one code point. An ampersand that starts no known entity is
    // kept, and outer blanks are trimmed.
    struct Case
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"&amp;lt;", "&lt;"}, // decoded text is not decoded again
        {"&#x26;lt;", "&lt;"},
        {"a &lt; b &gt; c &quot;d&quot; &#39;e&#39; &amp; f", "a < b > c \"d\" 'e' & f"},
        {"&#x41;&#xE9;", "Aé"},
        {"&#x80;", "€"}, // the single-byte code page, not the code point
        {"&#x4142;", "AB"},
        {"x&#x41", "xA"}, // no ";": the reference runs to the end
        {"&#x;", ""},
        {"  Situação &amp; café  ", "Situação & café"},
        {"a & b &c", "a & b &c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TXMLUtils::DecodeEntities(Variant(QString::fromUtf8(c.text))), QString::fromUtf8(c.expected)) << c.text;
    EXPECT_EQ(TXMLUtils::DecodeEntities(Variant::null()), QString());
    // Digits that are not hexadecimal raise instead of being dropped or copied through.
    EXPECT_THROW(TXMLUtils::DecodeEntities(Variant(QStringLiteral("&#xZZ;"))), core::EConvertError);
}

TEST(XmlBuilderTest, HexHelpers)
{
    EXPECT_EQ(core::HexToInt(QStringLiteral("ff")), 255);
    EXPECT_EQ(core::HexToInt(QStringLiteral("0A")), 10);
    // A minus sign is not a hex digit, and empty text is an error rather than zero.
    EXPECT_THROW(core::HexToInt(QStringLiteral("-1")), core::EConvertError);
    EXPECT_THROW(core::HexToInt(QString()), core::EConvertError);
    // Digits are taken two at a time, and a leftover one forms its own character: 41 gives "A",
    // then 4 gives the control character 4.
    EXPECT_EQ(core::HexToChars(QStringLiteral("414")), QStringLiteral("A\x04"));
    EXPECT_EQ(core::HexToChars(QStringLiteral("E7E3")), QStringLiteral("çã"));
}

// ---- NFe element ---------------------------------------------------------------------------------------

const QString kNFe = QStringLiteral(
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe35\" versao=\"4.00\">"
    "<emit><xNome>Padaria S&amp;A Ação 😀</xNome></emit></infNFe></NFe>");

TEST(XmlBuilderTest, ExtractNFeCutsTheElementOutAsItCame)
{
    // The XML declaration before the element is not part of the result.
    EXPECT_EQ(TXMLUtils::ExtractNFe(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kNFe), kNFe);
    EXPECT_EQ(TXMLUtils::ExtractNFe(kNFe), kNFe);

    // The comment before the note makes a miscounted position visible: "ç 😀" is 4 units in a
    // QString, 3 code points and 7 bytes in UTF-8. The result is compared character for character,
    // so a cut that counts in the wrong unit would start or end in the wrong place.
    const QString batch = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                         "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                         "<idLote>1</idLote><!-- ç 😀 --><indSinc>1</indSinc>")
        + kNFe + QStringLiteral("</enviNFe>");
    EXPECT_EQ(TXMLUtils::ExtractNFe(batch), kNFe);

    // A large signed note followed by more text: the cut still ends at its closing tag.
    const QString large = QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe><obs>")
        + QString(200000, u'ç') + QStringLiteral("</obs></infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
                                              "<SignatureValue>AbC=</SignatureValue></Signature></NFe>");
    EXPECT_EQ(TXMLUtils::ExtractNFe(large + QStringLiteral("\r\n<!-- fim -->\r\n")), large);
}

// Cutting removes the ancestors, so namespace declarations made on them must be copied into the
// start tag or the names would lose their namespace. They go ahead of the element's own
// attributes. The previous test covers the opposite case: a note that already declares the
// namespace comes out unchanged, without a second declaration.
TEST(XmlBuilderTest, ExtractNFeCarriesTheInheritedNamespace)
{
    const QString batch = QStringLiteral("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                         "<idLote>1</idLote><NFe><infNFe Id=\"NFe35\"/></NFe></enviNFe>");
    EXPECT_EQ(TXMLUtils::ExtractNFe(batch),
              QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe35\"/></NFe>"));
    EXPECT_EQ(TXMLUtils::ExtractNFe(QStringLiteral("<nfe:enviNFe xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\">"
                                                   "<nfe:NFe Id=\"1\"/></nfe:enviNFe>")),
              QStringLiteral("<nfe:NFe xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\" Id=\"1\"/>"));
    // A carried declaration is written as an attribute again, its value escaped.
    EXPECT_EQ(TXMLUtils::ExtractNFe(QStringLiteral("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                                                   "xmlns:x=\"urn:a&amp;b&quot;c\"><NFe/></enviNFe>")),
              QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" xmlns:x=\"urn:a&amp;b&quot;c\"/>"));
}

TEST(XmlBuilderTest, ExtractNFeFailures)
{
    // Missing text is a validation error with a message for the user, while text that is present
    // but unusable raises EXmlDocumentError below. Blanks and line breaks count as missing.
    for (const QString& empty : {QString(), QStringLiteral("  \r\n ")}) {
        try {
            TXMLUtils::ExtractNFe(empty);
            ADD_FAILURE() << "empty text accepted";
        } catch (const core::EValidationError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("XML não informado. Verifique e tente novamente"));
        }
    }
    // The second entry is well formed and contains a complete note, yet is refused because of its
    // nfeProc root; the accepted inputs in these tests have NFe or enviNFe as root.
    const QString broken[] = {
        QStringLiteral("<NFe><infNFe></NFe>"),
        QStringLiteral("<nfeProc>") + kNFe + QStringLiteral("</nfeProc>"),
        QStringLiteral("<enviNFe><NFe/></enviNFe>"), // NFe outside the NF-e namespace
        QStringLiteral("texto qualquer"),
    };
    for (const QString& xml : broken)
        EXPECT_THROW(TXMLUtils::ExtractNFe(xml), core::EXmlDocumentError) << xml.toStdString();
}

// ---- files ---------------------------------------------------------------------------------------------

TEST(XmlBuilderTest, SaveToFileWritesUtf8WithoutBom)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("cfe.xml"));
    {
        // The existing file is longer than the new text, 100 bytes against 34, so saving without
        // truncation would leave 66 stray bytes at the end. The inner scope closes it before
        // SaveToFile opens the same path.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100, 'x'));
    }
    const QString xml = QStringLiteral("<?xml version=\"1.0\"?><a>Ação</a>");
    TXMLUtils::SaveToFile(xml, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are compared whole, so a leading byte order mark, three extra bytes in UTF-8,
    // would fail here.
    EXPECT_EQ(file.readAll(), xml.toUtf8());

    try {
        // The folder "nao" does not exist, and saving must report that instead of creating it.
        // Just the start of the message is compared, because the temporary path changes from run
        // to run.
        TXMLUtils::SaveToFile(xml, dir.filePath(QStringLiteral("nao/existe.xml")));
        ADD_FAILURE() << "no error";
    } catch (const core::EFileError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot create file \""))) << e.what();
    }
}

} // namespace
