// The typed element writer: formatting by kind, the size and presence alerts, the text
// normaliser, taxpayer numbers, the XML document's output and the signature template.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <clocale>
#include <functional>
#include <string>

#include "nfe_xml/DfeXmlWriter.h"
#include "tests/TestUtil.h"
#include "tests/nfe_xml/LocalePtBR.h"

namespace {

using nfe_xml::Currency;
using nfe_xml::TDfeXmlNode;
using nfe_xml::TDfeXmlWriter;
using nfe_xml::TTipoCampoXml;
using testutil::S;

// The element alone, as the document writes it ("" for no element).
QString Xml(TDfeXmlWriter& w, TDfeXmlNode no)
{
    // A null node is how AddNode says that nothing is to be written. Returning here leaves the
    // document's current root as it was.
    if (no.IsNull())
        return {};
    w.Documento().SetRoot(std::move(no));
    return w.Documento().Xml();
}

// Builds the alert expected under the default format. The four texts go in with one arg() call, so
// a "%1" inside the message survives and can be filled by a later arg(), as the 61-character row
// does. %TAGNIVEL% has no digit after its sign, so it stays in the result, as the writer is
// expected to leave it too.
QString Alerta(const char* id, const char* tag, const char* descricao, const char* mensagem)
{
    return QStringLiteral("TAG:%TAGNIVEL% ID:%1/%2(%3) - %4.")
        .arg(QString::fromUtf8(id), QString::fromUtf8(tag), QString::fromUtf8(descricao), QString::fromUtf8(mensagem));
}

// Without time parts the result is midnight; milliseconds are fixed at zero.
core::DateTime Data(int a, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return core::DateTime::encodeDateTime(a, m, d, h, mi, s, 0);
}

// Each row passes AddNode the kind, id, tag, least size, greatest size, occurrence and value, then
// at times a description and a switch for the normaliser. Occurrence 1 asks for the element even
// when the value is empty, 0 lets an empty or zero value leave it out, and a negative one writes
// nothing.
TEST(DfeXmlWriterTest, AddNodePorTipo)
{
    using T = TTipoCampoXml;
    // One character over the limit of 60 that the layout rows give xNome.
    const QString longo61(61, u'A');
    struct Caso
    {
        const char* nome;
        // Takes the writer as a parameter so that the loop can hand each row a new one.
        std::function<TDfeXmlNode(TDfeXmlWriter&)> escrever;
        QString xml;
        // Alerts in the order they are raised; an empty list means the row must raise none.
        QStringList alertas;
    };
    // Minimum sizes of decimals count digits without the point: 1.5 becomes 1.50, three digits,
    // and two zeros in front make 001.50. The integer 5000000000 is beyond 2147483647 and comes
    // out as 0. Content is judged on the text as given, so the long dash in "Café — Bar" raises an
    // alert although the normaliser blanks it, and the blanks around it then shrink to one.
    // Presence is judged after the normaliser: two ordinal signs vanish and count as no value.
    const Caso casos[] = {
        {"dec2 optional zero writes nothing",
         [](auto& w) { return w.AddNode(T::ctDecimal2, "W03", "vBC", 1, 15, 0, Currency(0)); }, "", {}},
        {"dec2 required zero",
         [](auto& w) { return w.AddNode(T::ctDecimal2, "W03", "vBC", 1, 15, 1, Currency(0)); }, "<vBC>0.00</vBC>", {}},
        {"dec4 required zero double",
         [](auto& w) { return w.AddNode(T::ctDecimal4, "I10", "qCom", 0, 11, 1, 0.0); }, "<qCom>0.0000</qCom>", {}},
        {"dec3 of a currency rounds half away",
         [](auto& w) { return w.AddNode(T::ctDecimal3, "X", "q", 0, 15, 0, Currency(1.2345)); }, "<q>1.235</q>", {}},
        {"decimal padded to the minimum and the separator",
         [](auto& w) { return w.AddNode(T::ctDecimal2, "X", "v", 5, 15, 1, 1.5); }, "<v>001.50</v>", {}},
        {"decimal beyond its maximum counts the separator",
         [](auto& w) { return w.AddNode(T::ctDecimal2, "W16", "vNF", 1, 15, 1, 12345678901234.0); },
         "<vNF>12345678901234.00</vNF>",
         {Alerta("W16", "vNF", "", "Tamanho maior que o máximo permitido [12345678901234]")}},
        {"state code zero padded",
         [](auto& w) { return w.AddNode(T::ctInteiro, "B02", "cUF", 2, 2, 1, 0); }, "<cUF>00</cUF>", {}},
        {"optional integer zero writes nothing",
         [](auto& w) { return w.AddNode(T::ctInteiro, "C10", "cMun", 1, 7, 0, 0); }, "", {}},
        {"integer from a text that is no number",
         [](auto& w) { return w.AddNode(T::ctInteiro, "B20f", "mod", 2, 2, 1, QStringLiteral("x1")); },
         "<mod>00</mod>", {}},
        {"integer beyond 32 bits",
         [](auto& w) { return w.AddNode(T::ctInteiro, "X", "n", 1, 12, 1, qint64(5000000000)); }, "<n>0</n>", {}},
        {"empty required text",
         [](auto& w) {
             return w.AddNode(T::ctTexto, "C03", "xNome", 2, 60, 1, QString(), QStringLiteral("Razão social ou Nome"));
         },
         "<xNome></xNome>", {Alerta("C03", "xNome", "Razão social ou Nome", "Nenhum valor informado")}},
        {"empty required text with minimum 0 says nothing",
         [](auto& w) { return w.AddNode(T::ctTexto, "C17", "IE", 0, 14, 1, QString()); }, "<IE></IE>", {}},
        {"empty optional text",
         [](auto& w) { return w.AddNode(T::ctTexto, "C04", "xFant", 1, 60, 0, QStringLiteral("   ")); }, "", {}},
        {"61 characters for 60 written whole",
         [longo61](auto& w) { return w.AddNode(T::ctTexto, "C03", "xNome", 2, 60, 1, longo61, QStringLiteral("Nome")); },
         "<xNome>" + longo61 + "</xNome>",
         {Alerta("C03", "xNome", "Nome", "Tamanho maior que o máximo permitido [%1]").arg(longo61)}},
        {"one character is too short too",
         [](auto& w) { return w.AddNode(T::ctTexto, "C03", "xNome", 2, 60, 0, QStringLiteral("A")); }, "<xNome>A</xNome>",
         {Alerta("C03", "xNome", "", "Tamanho menor que o mínimo permitido [A]")}},
        {"digits holding a letter",
         [](auto& w) { return w.AddNode(T::ctDigitos, "B13", "refNFe", 4, 4, 1, QStringLiteral("12A4"), "Chave"); },
         "<refNFe>12A4</refNFe>", {Alerta("B13", "refNFe", "Chave", "Conteúdo inválido")}},
        {"digits too short: both alerts",
         [](auto& w) { return w.AddNode(T::ctDigitos, "X", "d", 4, 4, 1, QStringLiteral("1A")); }, "<d>1A</d>",
         {Alerta("X", "d", "", "Conteúdo inválido"), Alerta("X", "d", "", "Tamanho menor que o mínimo permitido [1A]")}},
        {"negative amount written and alerted",
         [](auto& w) { return w.AddNode(T::ctDecimal2, "I17", "vDesc", 1, 15, 0, Currency(-0.5), "Desconto"); },
         "<vDesc>-0.50</vDesc>", {Alerta("I17", "vDesc", "Desconto", "Conteúdo inválido")}},
        {"negative double amount too",
         [](auto& w) { return w.AddNode(T::ctDecimal10, "I10a", "vUnCom", 0, 21, 1, -1.5); },
         "<vUnCom>-1.5000000000</vUnCom>", {Alerta("I10a", "vUnCom", "", "Conteúdo inválido")}},
        {"a negative that rounds to zero has no sign",
         [](auto& w) { return w.AddNode(T::ctDecimal2, "X", "v", 1, 15, 1, -0.001); }, "<v>0.00</v>", {}},
        {"above U+00FF blanked by the normaliser, alerted",
         [](auto& w) { return w.AddNode(T::ctTexto, "C03", "xNome", 2, 60, 1, QStringLiteral("Caf\u00E9 \u2014 Bar")); },
         "<xNome>Cafe Bar</xNome>", {Alerta("C03", "xNome", "", "Conteúdo inválido")}},
        {"above U+00FF kept without the normaliser, alerted",
         [](auto& w) { return w.AddNode(T::ctTexto, "X", "t", 1, 60, 1, QStringLiteral("\u20AC5"), {}, false); },
         "<t>\u20AC5</t>", {Alerta("X", "t", "", "Conteúdo inválido")}},
        {"U+00FF itself is within the layout",
         [](auto& w) { return w.AddNode(T::ctTexto, "X", "t", 1, 60, 1, QStringLiteral("\u00FF"), {}, false); },
         "<t>\u00FF</t>", {}},
        {"required text the normaliser empties",
         [](auto& w) { return w.AddNode(T::ctTexto, "C03", "xNome", 2, 60, 1, QStringLiteral("\u00BA\u00AA")); },
         "<xNome></xNome>", {Alerta("C03", "xNome", "", "Nenhum valor informado")}},
        {"optional text the normaliser empties writes nothing",
         [](auto& w) { return w.AddNode(T::ctTexto, "C04", "xFant", 1, 60, 0, QStringLiteral("\u00BA")); }, "", {}},
        {"negative occurrence writes and checks nothing",
         [](auto& w) { return w.AddNode(T::ctDigitos, "X", "d", 4, 4, -1, QStringLiteral("12A4")); }, "", {}},
        {"date", [](auto& w) { return w.AddNode(T::ctData, "D09", "dEmi", 10, 10, 0, std::optional(Data(2024, 5, 9, 13))); },
         "<dEmi>2024-05-09</dEmi>", {}},
        {"zero date optional",
         [](auto& w) { return w.AddNode(T::ctData, "D09", "dEmi", 10, 10, 0, std::optional(core::DateTime(0.5))); }, "", {}},
        {"absent date required",
         [](auto& w) { return w.AddNode(T::ctData, "D09", "dEmi", 10, 10, 1, std::optional<core::DateTime>()); },
         "<dEmi></dEmi>", {Alerta("D09", "dEmi", "", "Nenhum valor informado")}},
        {"time", [](auto& w) { return w.AddNode(T::ctHora, "B10a", "hSaiEnt", 8, 8, 0, std::optional(Data(2024, 5, 9, 7, 5, 3))); },
         "<hSaiEnt>07:05:03</hSaiEnt>", {}},
        {"text is escaped, never read as markup",
         [](auto& w) { return w.AddNode(T::ctTexto, "X", "t", 1, 60, 1, QStringLiteral("a<b&c> <![CDATA[x]]>"), {}, false); },
         "<t>a&lt;b&amp;c&gt; &lt;![CDATA[x]]&gt;</t>", {}},
        {"what XML forbids is dropped without the normaliser",
         [](auto& w) { return w.AddNode(T::ctTexto, "X", "t", 1, 60, 1, QStringLiteral("A\bB\x01" "C\tD"), {}, false); },
         "<t>ABC\tD</t>", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Alerts pile up in a writer from call to call, so sharing one between rows would mix
        // their alerts.
        TDfeXmlWriter w;
        // The element has to be written before the alerts are read on the next line, because
        // writing it is what raises them.
        EXPECT_EQ(S(Xml(w, c.escrever(w))), S(c.xml));
        // Joining the lists compares number, order and wording in one go, which matters for the
        // row that expects two alerts.
        EXPECT_EQ(S(w.Alertas().join(u'\n')), S(c.alertas.join(u'\n')));
    }
}

struct CasoDecimal
{
    double valor;
    int casas;
    const char* texto;
};

// Halves are judged on the decimal as written, not on the double behind it: 2.675 is stored
// slightly below the tie and must still give 2.68. Rounding goes away from zero on both sides, so
// -0.005 gives -0.01. A result of zero loses its sign, as with -0.001, and 999.995 carries into a
// new digit as 1000.00.
const CasoDecimal kDecimais[] = {
    {0.005, 2, "0.01"},       {-0.005, 2, "-0.01"},  {1.2345, 3, "1.235"}, {1.5, 10, "1.5000000000"},
    {0, 2, "0.00"},           {2.675, 2, "2.68"},    {-0.001, 2, "0.00"},  {999.995, 2, "1000.00"},
    {1234567.891, 2, "1234567.89"}, {0.1 + 0.2, 4, "0.3000"}, {1e-7, 4, "0.0000"}, {123456789012.5, 0 + 2, "123456789012.50"},
};

// Holds the checks that both decimal tests run, so the same table is tried under the process's own
// locale and under one with a decimal comma.
void ConferirDecimais()
{
    for (const CasoDecimal& c : kDecimais) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(S(nfe_xml::FormatarDecimal(c.valor, c.casas)), c.texto);
        // The same amount held as money, where four places hold it exactly.
        if (c.casas <= 4 && std::abs(c.valor) >= 1e-4) {
            // 999.995 is held as 9999950 units and 0.005 as 50, so the money overload starts from
            // the exact amount. The condition keeps out 1e-7, which money would store as zero, the
            // zero row, and 1.5 at ten places.
            EXPECT_EQ(S(nfe_xml::FormatarDecimal(Currency(c.valor), c.casas)), c.texto);
        }
    }
    TDfeXmlWriter w;
    // Repeats the check through AddNode, since an element could be formatted by another route than
    // the plain function.
    EXPECT_EQ(S(Xml(w, w.AddNode(TTipoCampoXml::ctDecimal2, "X", "v", 1, 15, 1, 1234.5))), "<v>1234.50</v>");
}

TEST(DfeXmlWriterTest, DecimaisComPontoEArredondamentoParaLonge)
{
    ConferirDecimais();
}

// A process whose C locale writes decimals with a comma still writes ".".
TEST(DfeXmlWriterTest, DecimaisComPontoSobLocalePtBR)
{
    // Declared before the folder and before the switch of locale, so it is destroyed last, on the
    // skip and failed-assert exits as well.
    const locale_teste::TRestauraLocale restaura;
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    if (!locale_teste::UsarLocalePtBR(pasta))
        GTEST_SKIP() << "no pt_BR.UTF-8 locale on this machine, and localedef could not build one";
    // Shows that the comma is really in force. Without this the checks below could pass under a
    // locale that writes a point anyway and prove nothing.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    ConferirDecimais();
}

TEST(DfeXmlWriterTest, Normalizador)
{
    struct Caso
    {
        const char* entrada;
        // The three settings are passed on in the order the normaliser takes them: strip accents,
        // squeeze blanks, text for a line break.
        bool acentos;
        bool espacos;
        // Stands for one break, whether it came as \r\n, \r or \n: "linha1\r\nlinha2" gets one
        // "|", not two.
        const char* quebra;
        const char* saida;
    };
    // In the first row the outer blanks go, the double blank shrinks to one and \r\n becomes ";".
    // The two alphabet rows fix one output character per input letter, so Æ gives a single A and
    // the length does not change; note that Ð gives D while ð gives o. In "custa 5 €\t!" the euro
    // sign and the tab both turn blank and merge with the blank before them. A lone \r\n ends up
    // empty, not as "|".
    const Caso casos[] = {
        {"  ÁGUA  MINERAL\r\nSEM GÁS ", true, true, ";", "AGUA MINERAL;SEM GAS"},
        {"linha1\r\nlinha2", true, true, "|", "linha1|linha2"},
        {"a\rb\nc", true, true, "|", "a|b|c"},
        {"a\nb", true, true, "\n", "a\nb"},
        {"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß", true, true, ";", "AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbB"},
        {"àáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ", true, true, ";", "aaaaaaaceeeeiiiionooooo/0uuuuyby"},
        {"A\bB", true, true, ";", "A B"},
        {"custa 5 €\t!", true, true, ";", "custa 5 !"},
        {"º ª § “aspas”", true, true, ";", "aspas"},
        {"São  Paulo", false, true, ";", "São Paulo"},
        {"São  Paulo", true, false, ";", "Sao  Paulo"},
        {"\r\n", true, true, "|", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(S(nfe_xml::NormalizarTexto(QString::fromUtf8(c.entrada), c.acentos, c.espacos,
                                             QString::fromUtf8(c.quebra))),
                  c.saida);
    }
}

TEST(DfeXmlWriterTest, NormalizadorNoElementoSegueAsOpcoes)
{
    nfe_xml::TDfeXmlWriterOptions opcoes;
    opcoes.QuebradeLinha = QStringLiteral("|");
    TDfeXmlWriter w(opcoes);
    // Sizes are measured before the normaliser: 17 characters for 16 alert though 16 are written.
    const QString texto = QStringLiteral("  Água\r\nmineral   X ");
    EXPECT_EQ(S(Xml(w, w.AddNode(TTipoCampoXml::ctTexto, "I04", "xProd", 1, 16, 1, texto))), "<xProd>Agua|mineral X</xProd>");
    // Asserted rather than expected, because at(0) on an empty list is not allowed and the next
    // line would still run.
    ASSERT_EQ(w.Alertas().size(), 1);
    EXPECT_TRUE(w.Alertas().at(0).contains(u"Tamanho maior")) << S(w.Alertas().at(0));
    // Accents kept: the UTF-8 output holds "ã" once, as C3 A3.
    opcoes.RetirarAcentos = false;
    // The changed options must reach the writer before the next AddNode, as the text is normalised
    // there and not when the document is saved.
    w.DefinirOpcoes(opcoes);
    w.Documento().SetRoot(w.AddNode(TTipoCampoXml::ctTexto, "C11", "xMun", 2, 60, 1, QStringLiteral("São")));
    // Bytes are compared instead of text so that a double encoding, C3 83 C2 A3, could not pass
    // unnoticed.
    EXPECT_EQ(w.Documento().SaveToUtf8(), QByteArray("<xMun>S\xC3\xA3o</xMun>"));
}

// With accents kept, what XML cannot carry still becomes a blank in the normaliser, so the
// element holds the normalised text and nothing is dropped unseen by the document.
TEST(DfeXmlWriterTest, NormalizadorSemRetirarAcentosTrocaOQueOXmlNaoCarrega)
{
    struct Caso
    {
        const char* nome;
        QString entrada;
        QString saida;
    };
    // The explicit lengths count UTF-16 units. They carry the embedded null through, where a read
    // up to the terminator would stop after "A". The literals are split after each \x escape
    // because a hex escape takes in all hex digits that follow, and "B" or "C" would be read as
    // part of it. A proper surrogate pair is one character and stays whole, while a lone half
    // becomes a blank.
    const Caso casos[] = {
        {"vertical tab and form feed", QStringLiteral("A\vB\fC"), QStringLiteral("A B C")},
        {"null and escape", QStringView(u"A\u0000B\u001b" u"C", 5).toString(), QStringLiteral("A B C")},
        {"lone surrogates", QStringView(u"A\xD800" u"B\xDC00" u"C", 5).toString(), QStringLiteral("A B C")},
        {"non-characters", QStringView(u"A\xFFFE" u"B\xFFFF" u"C", 5).toString(), QStringLiteral("A B C")},
        {"a surrogate pair is kept", QStringView(u"A\xD83D\xDE00" u"B", 4).toString(),
         QStringView(u"A\xD83D\xDE00" u"B", 4).toString()},
        {"tab and accents are kept", QStringLiteral("São\tPaulo"), QStringLiteral("São\tPaulo")},
    };
    nfe_xml::TDfeXmlWriterOptions opcoes;
    opcoes.RetirarAcentos = false;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The input goes straight to the normaliser first and then through an element. Equal
        // results show that the document itself had nothing left to drop.
        EXPECT_EQ(S(nfe_xml::NormalizarTexto(c.entrada, false, true, QStringLiteral("|"))), S(c.saida));
        TDfeXmlWriter w(opcoes);
        w.Documento().SetRoot(w.AddNode(TTipoCampoXml::ctTexto, "C03", "xNome", 2, 60, 1, c.entrada));
        EXPECT_EQ(S(w.Documento().Xml()), S(QStringLiteral("<xNome>") + c.saida + QStringLiteral("</xNome>")));
    }
}

// A line break at either end is trimmed, not turned into the separator, whether the text
// reaches the normaliser through an element or on its own (an attribute).
TEST(DfeXmlWriterTest, NormalizadorSemQuebraDeLinhaNasPontas)
{
    const struct
    {
        const char* entrada;
        const char* saida;
    } casos[] = {
        {"\r\nSUL", "SUL"},
        {"SUL\n", "SUL"},
        {" \n A\nB \r ", "A|B"},
        {"\t\x01\nX", "X"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        // Both settings are tried because they treat characters differently: with accents kept an
        // inner tab stays a tab, so a leading one has to go by trimming.
        for (const bool acentos : {true, false})
            EXPECT_EQ(S(nfe_xml::NormalizarTexto(QString::fromUtf8(c.entrada), acentos, true, QStringLiteral("|"))),
                      c.saida);
    }
}

TEST(DfeXmlWriterTest, FormatoDoAlerta)
{
    nfe_xml::TDfeXmlWriterOptions opcoes;
    // Reduces an alert to its bare message, so the first expected line holds nothing else.
    opcoes.FormatoAlerta = QStringLiteral("%MSG%");
    TDfeXmlWriter w(opcoes);
    w.AddAlert("B02", "cUF", "UF", "Conteúdo inválido");
    // A message of blanks is expected to add no alert, which is why three calls give two lines
    // below.
    w.AddAlert("B02", "cUF", "UF", "   ");
    opcoes.FormatoAlerta = QStringLiteral("[%TAGNIVEL%] %ID% %TAG% %TAG% (%DESCRICAO%): %MSG% %OUTRO%");
    w.DefinirOpcoes(opcoes);
    w.AddAlert("B02", "cUF", "  UF  ", "m");
    // The first alert keeps the format in force when it was raised. In the second, %TAG% is filled
    // both times, the description loses its outer blanks, and %TAGNIVEL% and the unknown %OUTRO%
    // stay as written.
    EXPECT_EQ(S(w.Alertas().join(u'\n')), "Conteúdo inválido\n[%TAGNIVEL%] B02 cUF cUF (UF): m %OUTRO%");
}

TEST(DfeXmlWriterTest, CNPJOuCPF)
{
    struct Caso
    {
        const char* documento;
        int ocorrencia;
        // Whether leading zeros are put in front to reach the full length, 11 digits for a CPF and
        // 14 for a CNPJ.
        bool completar;
        const char* xml;
        QStringList alertas;
    };
    // Punctuation is dropped, and the number of digits left picks the element: 7 and 11 digits go
    // out as CPF, 13 and 14 as CNPJ, and an empty text as CNPJ too. Zeros are added before the
    // check, so 1234567000195 passes as 01234567000195; without them the short number fails and
    // draws two alerts. For 123456789 the weighted sums are 210 and 255, with remainders 1 and 2
    // by 11, which gives the check digits 0 and 9, so the row ending in 00 is alerted.
    const Caso casos[] = {
        {"123.456.789-09", 1, true, "<CPF>12345678909</CPF>", {}},
        {"11.222.333/0001-81", 1, true, "<CNPJ>11222333000181</CNPJ>", {}},
        {"1234567000195", 1, true, "<CNPJ>01234567000195</CNPJ>", {}},
        {"1234567000195", 1, false, "<CNPJ>1234567000195</CNPJ>",
         {Alerta("E02", "CNPJ", "CNPJ", "Conteúdo inválido"), Alerta("E02-E03", "CNPJ-CPF", "CNPJ/CPF", "Conteúdo inválido")}},
        {"", 0, true, "", {}},
        {"", 1, true, "<CNPJ>00000000000000</CNPJ>", {Alerta("E02", "CNPJ", "CNPJ", "Conteúdo inválido")}},
        {"", 1, false, "<CNPJ></CNPJ>", {}},
        {"4567890", 1, true, "<CPF>00004567890</CPF>", {Alerta("E03", "CPF", "CPF", "Conteúdo inválido")}},
        {"123.456.789-00", 0, true, "<CPF>12345678900</CPF>", {Alerta("E03", "CPF", "CPF", "Conteúdo inválido")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.documento);
        TDfeXmlWriter w;
        // The number is written even when it fails its check, so the alert is the caller's sign
        // that it is wrong.
        EXPECT_EQ(S(Xml(w, w.AddNodeCNPJCPF("E02", "E03", QString::fromUtf8(c.documento), c.ocorrencia, c.completar))),
                  c.xml);
        EXPECT_EQ(S(w.Alertas().join(u'\n')), S(c.alertas.join(u'\n')));
    }

    TDfeXmlWriter w;
    // Differs from the valid 11.222.333/0001-81 in the last check digit alone, so nothing but the
    // digit check can raise this alert.
    EXPECT_EQ(S(Xml(w, w.AddNodeCNPJ("B17", "11.222.333/0001-82", true))), "<CNPJ>11222333000182</CNPJ>");
    EXPECT_EQ(S(w.Alertas().join(u'\n')), S(Alerta("B17", "CNPJ", "CNPJ(MF)", "Conteúdo inválido")));
}

TEST(DfeXmlWriterTest, DocumentoSemDeclaracaoNemElementoVazioFechado)
{
    TDfeXmlWriter w;
    TDfeXmlNode raiz = w.CreateElement("NFe", "http://www.portalfiscal.inf.br/nfe");
    TDfeXmlNode inf = w.CreateElement("infNFe");
    // Holds the three characters that would break a quoted attribute, so each must come out as an
    // entity.
    inf.SetAttribute("Id", "NFe1\"&<");
    // An element without children is written as an opening and a closing tag, not in the short
    // form.
    inf.AppendChild(w.CreateElement("vazio"));
    // Appending a null node must change nothing. That lets a caller append the result of AddNode
    // without first asking whether an optional element was written.
    inf.AppendChild(TDfeXmlNode());
    // Ownership passes to the parent, so inf gets its attribute and children first and is not used
    // after this line.
    raiz.AppendChild(std::move(inf));
    TDfeXmlNode q = w.CreateElement("qrCode");
    // Unlike ordinary text, CDATA is written as it is: the & and the < stay unescaped in the
    // output.
    q.SetCData("https://x/?a=1&b=<2>");
    raiz.AppendChild(std::move(q));
    w.Documento().SetRoot(std::move(raiz));
    EXPECT_EQ(S(w.Documento().Xml()),
              "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1&quot;&amp;&lt;\"><vazio></vazio>"
              "</infNFe><qrCode><![CDATA[https://x/?a=1&b=<2>]]></qrCode></NFe>");

    // A new root replaces the old one; a dropped detached element frees itself.
    { TDfeXmlNode solto = w.CreateElement("solto"); }
    w.Documento().SetRoot(w.CreateElement("outro"));
    EXPECT_EQ(S(w.Documento().Xml()), "<outro></outro>");
    // Leaves the document without a root, a different state from having an empty element as root,
    // as in the check just above.
    w.Documento().ClearRoot();
    EXPECT_FALSE(w.Documento().HasRoot());
}

TEST(DfeXmlWriterTest, Assinatura)
{
    TDfeXmlWriter w;
    nfe_xml::TSignature a;
    // Four values come from the caller; the algorithm names in the expected text are supplied by
    // the template.
    a.URI = "#NFe123";
    a.DigestValue = "ZGlnZXN0";
    a.SignatureValue = "c2ln";
    a.X509Certificate = "Y2VydA==";
    // The whole text is compared, so the order of elements, the absence of blanks between them and
    // the paired tags of empty ones such as DigestMethod are all fixed. Any of these would change
    // the bytes a signature is computed on.
    EXPECT_EQ(S(Xml(w, w.CreateSignatureNode(a))),
              "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
              "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></CanonicalizationMethod>"
              "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"></SignatureMethod>"
              "<Reference URI=\"#NFe123\"><Transforms>"
              "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"></Transform>"
              "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></Transform></Transforms>"
              "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"></DigestMethod>"
              "<DigestValue>ZGlnZXN0</DigestValue></Reference></SignedInfo><SignatureValue>c2ln</SignatureValue>"
              "<KeyInfo><X509Data><X509Certificate>Y2VydA==</X509Certificate></X509Data></KeyInfo></Signature>");
    // Building the template must not trigger the size and content checks that AddNode makes.
    EXPECT_TRUE(w.Alertas().isEmpty());
}

} // namespace
