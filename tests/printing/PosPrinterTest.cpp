/*
 * Tests how tagged receipt text becomes printer bytes, mainly on the ELGIN driver, and how print
 * jobs treat their device. Most tests send a text through a Printer, which returns only the bytes
 * that text added to a memory buffer, and compare them with a spec read by B. ExpectBytes does
 * this for tables of accepted texts, and ExpectRefused checks that a bad text raises its error and
 * sends nothing. Later tests run escaped data through the four models. The last ones cover whole
 * jobs, where the device is opened, the driver created, the text printed and the device closed in
 * one call.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "printing/PosPrinter.h"
#include "printing/StreamPrintingDevice.h"
#include "tests/CapturaLog.h"

using namespace printing;

namespace {

// Expected bytes written as hex pairs with quoted ASCII runs: 1B 45 31 "bold" 1B 45 30.
QByteArray B(const char* spec)
{
    // A hex digit starts a pair and characters that are neither hex digits nor quotes are skipped,
    // so spaces are free. The spec must close each quote and keep hex digits in pairs, because the
    // scan moves on by two characters without looking at the second.
    QByteArray out;
    for (const char* p = spec; *p;) {
        if (*p == '"') {
            const char* end = std::strchr(p + 1, '"');
            out.append(p + 1, end - p - 1);
            p = end + 1;
        } else if (std::isxdigit(static_cast<unsigned char>(*p))) {
            out.append(char(std::stoi(std::string(p, 2), nullptr, 16)));
            p += 2;
        } else {
            ++p;
        }
    }
    return out;
}

// Both sides of a comparison pass through this, so a failure prints readable bytes rather than raw
// control characters.
std::string Hex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toUpper().toStdString();
}

// Keeps every write apart, and whether it is open.
class TRecordingDevice : public TCustomPrintingDevice
{
public:
    // Filled once for each DoWrite, empty writes included, which lets the tests count writes as
    // well as compare bytes.
    std::vector<QByteArray> writes;
    int opens = 0;
    int closes = 0;

protected:
    void DoOpen() override { ++opens; }
    void DoWrite(const QByteArray& bytes) override { writes.push_back(bytes); }
    void DoClose() override { ++closes; }
};

// A driver of the model over a memory device, its start-up bytes taken away.
struct Printer
{
    // The device has to be open before the driver is created, since the driver sends its reset at
    // once. startUp keeps a copy of that reset so that Written can leave it out.
    explicit Printer(TPosPrinterModel model = TPosPrinterModel::ELGIN)
    {
        device = std::make_shared<TStreamPrintingDevice>(buffer);
        device->Open();
        driver = CreatePosPrinter(model, device);
        startUp = buffer.data();
    }
    // The bytes of one text.
    QByteArray Print(const QString& text)
    {
        // The size before printing marks where this text begins. If the driver raises, the error
        // passes through and Written shows whether anything got out.
        const qsizetype before = buffer.data().size();
        driver->PrintTaggedText(text);
        return buffer.data().mid(before);
    }
    QByteArray Written() const { return buffer.data().mid(startUp.size()); }
    // Gives the tests the members of TCustomPosPrinter. The cast is to a reference, so a driver of
    // another class raises std::bad_cast instead of giving a null pointer.
    TCustomPosPrinter& Custom() { return dynamic_cast<TCustomPosPrinter&>(*driver); }

    QBuffer buffer;
    std::shared_ptr<TStreamPrintingDevice> device;
    IPosPrinterPtr driver;
    QByteArray startUp;
};

struct Case
{
    const char* text;
    const char* bytes;
};

void ExpectBytes(const std::vector<Case>& cases)
{
    // One driver prints all the cases in turn, so each expectation must hold whatever the earlier
    // cases in the table have printed.
    Printer printer;
    for (const Case& c : cases)
        EXPECT_EQ(Hex(printer.Print(QString::fromUtf8(c.text))), Hex(B(c.bytes))) << c.text;
}

// The text raises the error and the device gets nothing of it.
template <typename E>
void ExpectRefused(const char* text, const char* message)
{
    Printer printer;
    try {
        printer.Print(QString::fromUtf8(text));
        ADD_FAILURE() << "accepted " << text;
    } catch (const E& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(message)) << text;
    }
    // Stands after the try block so that it is checked whether the text was refused or accepted.
    EXPECT_TRUE(printer.Written().isEmpty()) << text << ": " << Hex(printer.Written());
}

} // namespace

TEST(PosPrinterTest, CreatingTheDriverSendsTheReset)
{
    Printer printer;
    EXPECT_EQ(Hex(printer.startUp), "1B 40");
}

TEST(PosPrinterTest, SimpleTagsOfTheBaseModel)
{
    // An empty expectation means that the tag is recognised and removed but sends nothing: this
    // model has no command for <i> or <e>, and a lone </bmp> is dropped as well.
    ExpectBytes({
        {"<ae>", "1B 61 30"}, {"<ac>", "1B 61 31"}, {"<ad>", "1B 61 32"}, {"<bp>", "07"},
        {"<gui>", "1D 56 31"}, {"<fa>", "1B 4D 30"}, {"<fb>", "1B 4D 31"}, {"<n>", "1B 45 31"},
        {"</n>", "1B 45 30"}, {"<u>", "1B 2D 31"}, {"</u>", "1B 2D 30"}, {"<i>", ""},
        {"</i>", ""}, {"<c>", "1B 0F"}, {"</c>", "12"}, {"<e>", ""},
        {"</e>", ""}, {"<s>", "1B 47 31"}, {"</s>", "1B 47 30"}, {"<nul>", "00"},
        {"<rs>", "1B 40"}, {"</bmp>", ""},
    });
}

TEST(PosPrinterTest, TagsThatAreNotOfTheLanguageStay)
{
    // What is not exactly a tag prints as it was typed. Names are case-sensitive, a single space
    // comes before an attribute, no space may surround the = or precede the >, and a line break is
    // no separator. A value is either digits or a non-empty quoted text. A block tag without its
    // closing tag stays too. The scan goes on inside rejected text, so in "<<n>>" the inner <n>
    // still turns bold on, and so does the <n> between the rejected <im x=1> and its </im>.
    ExpectBytes({
        {"<n>bold</n>", "1B 45 31 \"bold\" 1B 45 30"},
        {"<N>", "\"<N>\""},
        {"<x>", "\"<x>\""},
        {"</x>", "\"</x>\""},
        {"</gui>", "\"</gui>\""},
        {"</qrcode>", "\"</qrcode>\""},
        {"<bmp>", "\"<bmp>\""},
        {"<set>", "\"<set>\""},
        {"<n >", "\"<n >\""},
        {"< n>", "\"< n>\""},
        {"<n x=1 >", "\"<n x=1 >\""},
        {"<n x = 1>", "\"<n x = 1>\""},
        {"<set ls=abc>", "\"<set ls=abc>\""},
        {"<set ls=\"\">", "\"<set ls=\" 22 22 \">\""},
        {"<n\r\n>", "\"<n\" 0D 0A \">\""},
        {"<set\nls=30>", "\"<set\" 0A \"ls=30>\""},
        {"a<", "\"a<\""},
        {"<", "\"<\""},
        {"<<n>>", "\"<\" 1B 45 31 \">\""},
        {"<qrcode>", "\"<qrcode>\""},
        {"<qrcode>abc<qrcode>", "\"<qrcode>abc<qrcode>\""},
        {"<im x=1>a</im>", "\"<im x=1>a</im>\""},
        {"<im x=1><n></im>", "\"<im x=1>\" 1B 45 31 \"</im>\""},
        {"x=<n>1</n>", "\"x=\" 1B 45 31 \"1\" 1B 45 30"},
        {"", ""},
    });
}

TEST(PosPrinterTest, TextOutsideTagsIsWindows1252)
{
    // The euro sign has the code 80 in Windows-1252. A character the code page lacks is printed as
    // a question mark, 3F.
    ExpectBytes({
        {"ação", "61 E7 E3 6F"},
        {"R$ 1,00 €\r\n", "\"R$ 1,00 \" 80 0D 0A"},
        {"<n>Maçã</n>", "1B 45 31 4D 61 E7 E3 1B 45 30"},
        {"日", "3F"},
    });
}

TEST(PosPrinterTest, SetTag)
{
    // Commands go out in a fixed order, line spacing before code page, however the attributes are
    // written. A short name wins over its long form, but an ls that is no number falls back to
    // line_spacing, and without one to 31 (1F). Margins and widths take two bytes, low byte first:
    // 300 is 2C 01. An unknown page name selects page 0. The attribute gui is accepted and sends
    // nothing, while one unknown attribute leaves the whole tag as text, even next to a valid ls.
    ExpectBytes({
        {"<set ls=30>", "1B 33 1E"},
        {"<set line_spacing=24>", "1B 33 18"},
        {"<set ls=30 line_spacing=24>", "1B 33 1E"},
        {"<set ls=\"abc\">", "1B 33 1F"},
        {"<set ls=\"abc\" line_spacing=20>", "1B 33 14"},
        {"<set ls=\"30\">", "1B 33 1E"},
        {"<set cp=\"pc850\">", "1D F9 07 02"},
        {"<set code_page=\"pc860\">", "1D F9 07 03"},
        {"<set cp=\"pc850\" code_page=\"pc860\">", "1D F9 07 02"},
        {"<set cp=\"iso8859-7\">", "1D F9 07 0F"},
        {"<set cp=\"tcvn-3\">", "1D F9 07 1E"},
        {"<set cp=\"PC850\">", "1D F9 07 00"},
        {"<set cp=16>", "1D F9 07 00"},
        {"<set cp=\"wpc1252\">", "1D F9 07 10"},
        {"<set ls=30 cp=\"pc850\">", "1B 33 1E 1D F9 07 02"},
        {"<set cp=\"pc850\" ls=30>", "1B 33 1E 1D F9 07 02"},
        {"<set lm=10 paw=512>", "1D 4C 0A 00 1D 57 00 02"},
        {"<set left_margin=300>", "1D 4C 2C 01"},
        {"<set print_area_width=\"x\">", "1D 57 00 00"},
        {"<set gui=1>", ""},
        {"<set gui=1 ls=30>", "1B 33 1E"},
        {"<set xyz=1>", "\"<set xyz=1>\""},
        {"<set ls=30 xyz=1>", "\"<set ls=30 xyz=1>\""},
    });
}

TEST(PosPrinterTest, BmpTag)
{
    // The index goes out as two digit characters, so 7 becomes "07" and a missing one "00"; both
    // scales default to 1. The tag is not a block: "logo" prints as ordinary text and the closing
    // tag disappears.
    ExpectBytes({
        {"<bmp i=1>", "1D 28 4C 06 00 30 45 \"01\" 01 01"},
        {"<bmp index=42 x=2 y=3>", "1D 28 4C 06 00 30 45 \"42\" 02 03"},
        {"<bmp i=7 index=42>", "1D 28 4C 06 00 30 45 \"07\" 01 01"},
        {"<bmp x=2>", "1D 28 4C 06 00 30 45 \"00\" 02 01"},
        {"<bmp i=99>", "1D 28 4C 06 00 30 45 \"99\" 01 01"},
        {"<bmp i=1>logo</bmp>", "1D 28 4C 06 00 30 45 \"01\" 01 01 \"logo\""},
        {"<bmp z=1>", "\"<bmp z=1>\""},
    });
}

// Names are matched whole: a name that only occurs inside a list of names is no tag.
TEST(PosPrinterTest, AttributeNamesAreMatchedWhole)
{
    // The rejected names are pieces of real ones, such as ind of index, p of cp and code of
    // code_page, and a search for a substring would let them in.
    ExpectBytes({
        {"<c x=1>", "\"<c x=1>\""},
        {"<EAN h=5>", "\"<EAN h=5>\""},
        {"<code h=5>", "\"<code h=5>\""},
        {"<CODE93 h=5>", "\"<CODE93 h=5>\""},
        {"<set l=1>", "\"<set l=1>\""},
        {"<set code=1>", "\"<set code=1>\""},
        {"<set p=1>", "\"<set p=1>\""},
        {"<bmp ind=1>", "\"<bmp ind=1>\""},
        {"<bmp n=1>", "\"<bmp n=1>\""},
        {"<n x=1>", "\"<n x=1>\""},
    });
}

TEST(PosPrinterTest, BarcodeBlocks)
{
    // The head that the default attributes give: height 50 (32), module width 2, font B (01) and
    // no text line (30).
    const char* head = "1D 68 32 1D 77 02 1D 66 01 1D 48 30";
    auto with = [&](const char* tail) { return std::string(head) + " " + tail; };
    const std::string c128 = with("1D 6B 49 04 7B 43 0C 22");
    // Set C packs digits in pairs, so the fifth digit of 12345 is left over and goes out alone as
    // 05. The length 05 counts the two prefix bytes as well.
    const std::string c128Odd = with("1D 6B 49 05 7B 43 0C 22 05");
    const std::string ean13 = with("1D 6B 43 0C \"789123456789\"");
    const std::string c39 = with("1D 6B 45 03 \"ABC\"");
    const std::string c39Stars = with("1D 6B 45 04 \"*AB*\"");
    const std::string upca = with("1D 6B 41 0B \"12345678901\"");
    const std::string upce = with("1D 6B 42 06 \"123456\"");
    const std::string ean8 = with("1D 6B 44 07 \"1234567\"");
    const std::string c128B = with("1D 6B 49 05 \"{Bab1\"");
    // A Case holds bare pointers, so the composed strings are named above and outlive the call.
    // The temporary in the last row also lives until the whole call has finished. As with the set
    // tag, short attribute names win over long ones. An unknown position such as "X" means no text
    // line, and a font other than "A" means font B.
    ExpectBytes({
        {"<code128>1234</code128>", c128.c_str()},
        {"<code128>12345</code128>", c128Odd.c_str()},
        {"<code128 cs=\"B\">ab1</code128>", c128B.c_str()},
        {"<code128 charset=\"B\">ab1</code128>", c128B.c_str()},
        {"<code128 cs=\"B\" charset=\"A\">ab1</code128>", c128B.c_str()},
        {"<EAN13>789123456789</EAN13>", ean13.c_str()},
        {"<code39>ABC</code39>", c39.c_str()},
        {"<code39>*AB*</code39>", c39Stars.c_str()},
        {"<UPCA>12345678901</UPCA>", upca.c_str()},
        {"<UPCE>123456</UPCE>", upce.c_str()},
        {"<EAN8>1234567</EAN8>", ean8.c_str()},
        {"<EAN8 h=80 mw=3 tp=\"AB\" ff=\"A\">1234567</EAN8>", "1D 68 50 1D 77 03 1D 66 00 1D 48 33 1D 6B 44 07 \"1234567\""},
        {"<EAN8 height=80 module_width=3 text_position=\"B\" font_family=\"A\">1234567</EAN8>",
         "1D 68 50 1D 77 03 1D 66 00 1D 48 32 1D 6B 44 07 \"1234567\""},
        {"<EAN8 h=60 height=80 mw=1 module_width=3 tp=\"A\" text_position=\"B\" ff=\"B\" font_family=\"A\">1234567</EAN8>",
         "1D 68 3C 1D 77 01 1D 66 01 1D 48 31 1D 6B 44 07 \"1234567\""},
        {"<EAN8 tp=\"X\" ff=\"a\">1234567</EAN8>", "1D 68 32 1D 77 02 1D 66 01 1D 48 30 1D 6B 44 07 \"1234567\""},
        {"a<EAN8>1234567</EAN8>b\r\n", (std::string("\"a\" ") + ean8 + " \"b\" 0D 0A").c_str()},
    });
}

TEST(PosPrinterTest, BarcodeContentChecks)
{
    // The prefix counts towards the length: 2 + 253 = 255 still fits in one byte, 2 + 254 = 256
    // does not.
    const std::string long128 = "{B" + std::string(253, 'x');
    const std::string tooLong128 = "{B" + std::string(254, 'x');
    struct Check
    {
        TBarcodeKind kind;
        std::string content;
        bool valid;
    };
    // UPCA takes 11 or 12 digits and EAN13 12 or 13, with or without the check digit, and
    // full-width digits are refused although they are digits in Unicode. CODE39 may carry
    // asterisks at both ends or at neither, with something between them. CODABAR needs a letter
    // from A to D, in either case, at each end and content in between, so "AB" fails. CODE128 must
    // name set A, B or C, and set C takes digits only.
    const Check checks[] = {
        {TBarcodeKind::UPCA, "12345678901", true},     {TBarcodeKind::UPCA, "123456789012", true},
        {TBarcodeKind::UPCA, "1234567890", false},     {TBarcodeKind::UPCA, "1234567890123", false},
        {TBarcodeKind::UPCA, "1234567890a", false},    {TBarcodeKind::UPCE, "123456", true},
        {TBarcodeKind::UPCE, "12345678", true},        {TBarcodeKind::UPCE, "12345678901", true},
        {TBarcodeKind::UPCE, "12345", false},          {TBarcodeKind::UPCE, "123456789", false},
        {TBarcodeKind::UPCE, "1234567890", false},     {TBarcodeKind::EAN13, "123456789012", true},
        {TBarcodeKind::EAN13, "1234567890123", true},  {TBarcodeKind::EAN13, "123", false},
        {TBarcodeKind::EAN13, "12345678901234", false}, {TBarcodeKind::EAN13, "12345678901x", false},
        {TBarcodeKind::EAN13, "１２３４５６７８９０１２", false},
        {TBarcodeKind::EAN8, "1234567", true},         {TBarcodeKind::EAN8, "12345678", true},
        {TBarcodeKind::EAN8, "123456", false},         {TBarcodeKind::EAN8, "", false},
        {TBarcodeKind::CODE39, "ABC 123$%+-./", true}, {TBarcodeKind::CODE39, "*ABC*", true},
        {TBarcodeKind::CODE39, "*ABC", false},         {TBarcodeKind::CODE39, "**", false},
        {TBarcodeKind::CODE39, "abc", false},          {TBarcodeKind::CODE39, "", false},
        {TBarcodeKind::CODE39, "A*B", false},          {TBarcodeKind::CODABAR, "A123B", true},
        {TBarcodeKind::CODABAR, "a1$+-./:d", true},    {TBarcodeKind::CODABAR, "AB", false},
        {TBarcodeKind::CODABAR, "A12E", false},        {TBarcodeKind::CODABAR, "1234", false},
        {TBarcodeKind::CODABAR, "A1x2B", false},       {TBarcodeKind::CODE93, "any text 1", true},
        {TBarcodeKind::CODE93, "", false},             {TBarcodeKind::CODE93, "ç", false},
        {TBarcodeKind::CODE128, "{A1", true},          {TBarcodeKind::CODE128, "{Bab", true},
        {TBarcodeKind::CODE128, "{C1234", true},       {TBarcodeKind::CODE128, "{C12a4", false},
        {TBarcodeKind::CODE128, "{C", false},          {TBarcodeKind::CODE128, "{D12", false},
        {TBarcodeKind::CODE128, "1234", false},        {TBarcodeKind::CODE128, "{Bç", false},
        {TBarcodeKind::CODE128, long128, true},        {TBarcodeKind::CODE128, tooLong128, false},
        {TBarcodeKind::CODE93, std::string(255, 'x'), true}, {TBarcodeKind::CODE93, std::string(256, 'x'), false},
    };
    for (const Check& c : checks) {
        const QString content = QString::fromStdString(c.content);
        try {
            // The check returns nothing and reports bad content by raising, so reaching the next
            // line means that the content was accepted.
            TCustomPosPrinter::CheckBarcodeContent(c.kind, content);
            EXPECT_TRUE(c.valid) << static_cast<int>(c.kind) << " accepted " << c.content;
        } catch (const core::EValidationError& e) {
            EXPECT_FALSE(c.valid) << static_cast<int>(c.kind) << " refused " << c.content;
            EXPECT_EQ(e.message(), QStringLiteral("Conteúdo inválido para geração do código de barras"));
        }
    }
    try {
        // 8 is one past the last kind, CODE128, and must raise the error for an unsupported kind,
        // not the one for bad content.
        TCustomPosPrinter::CheckBarcodeContent(static_cast<TBarcodeKind>(8), QStringLiteral("1"));
        ADD_FAILURE() << "kind 8 accepted";
    } catch (const core::EArgumentoInvalido& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tipo de Código de Barras não suportado"));
    }
}

TEST(PosPrinterTest, BarcodeKindAndAttributeTexts)
{
    const std::pair<const char*, TBarcodeKind> kinds[] = {
        {"UPCA", TBarcodeKind::UPCA},       {"upce", TBarcodeKind::UPCE},     {"Ean13", TBarcodeKind::EAN13},
        {"EAN8", TBarcodeKind::EAN8},       {"CODE39", TBarcodeKind::CODE39}, {"codabar", TBarcodeKind::CODABAR},
        {"Code93", TBarcodeKind::CODE93},   {"code128", TBarcodeKind::CODE128},
    };
    // Kinds are read in any letter case here, unlike the tag names, where <N> is not <n>. An
    // unknown kind raises an error, while the two lookups below fall back to a default.
    for (const auto& [text, kind] : kinds)
        EXPECT_EQ(BarcodeKindFromString(QString::fromUtf8(text)), kind) << text;
    for (const char* text : {"", "EAN", "code 39", "qrcode"})
        EXPECT_THROW(BarcodeKindFromString(QString::fromUtf8(text)), core::EValidationError) << text;

    // Positions are case-sensitive and need the exact spelling: "a" and "BA" count as no text
    // line, just like the empty text.
    const std::pair<const char*, int> positions[] = {{"A", 1}, {"B", 2}, {"AB", 3}, {"N", 0}, {"a", 0}, {"BA", 0}, {"", 0}};
    for (const auto& [text, position] : positions)
        EXPECT_EQ(TextPositionFromString(QString::fromUtf8(text)), position) << text;
    EXPECT_EQ(FontFromString(QStringLiteral("A")), 0);
    EXPECT_EQ(FontFromString(QStringLiteral("B")), 1);
    EXPECT_EQ(FontFromString(QStringLiteral("a")), 1);
}

TEST(PosPrinterTest, QRCodeBlock)
{
    // The third length is the content plus 3, so "abc" gives 06 00. The content is sent as UTF-8,
    // unlike the text outside blocks: "ação" is 6 bytes and gives 09 00. Tags and line breaks
    // inside the block are data, so "a<n>b" is encoded as it stands.
    const char* abc = "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 "
                      "1D 28 6B 06 00 31 50 30 \"abc\" 1D 28 6B 03 00 31 51 30 0C";
    ExpectBytes({
        {"<qrcode>abc</qrcode>", abc},
        {"<qrcode>a<n>b</qrcode>",
         "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 "
         "1D 28 6B 08 00 31 50 30 \"a<n>b\" 1D 28 6B 03 00 31 51 30 0C"},
        {"<qrcode>ação</qrcode>",
         "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 "
         "1D 28 6B 09 00 31 50 30 61 C3 A7 C3 A3 6F 1D 28 6B 03 00 31 51 30 0C"},
        {"<qrcode m=1 ms=6 ecl=3>a\r\nb</qrcode>",
         "1D 28 6B 04 00 31 41 31 00 1D 28 6B 03 00 31 43 06 1D 28 6B 03 00 31 45 33 "
         "1D 28 6B 07 00 31 50 30 \"a\" 0D 0A \"b\" 1D 28 6B 03 00 31 51 30 0C"},
        {"<qrcode model=1 module_size=6 error_correction_level=2>a</qrcode>",
         "1D 28 6B 04 00 31 41 31 00 1D 28 6B 03 00 31 43 06 1D 28 6B 03 00 31 45 32 "
         "1D 28 6B 04 00 31 50 30 \"a\" 1D 28 6B 03 00 31 51 30 0C"},
        {"<qrcode m=2 model=1 ms=3 module_size=6 ecl=1 error_correction_level=2>a</qrcode>",
         "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 03 1D 28 6B 03 00 31 45 31 "
         "1D 28 6B 04 00 31 50 30 \"a\" 1D 28 6B 03 00 31 51 30 0C"},
        // The first closing tag ends the block.
        {"<qrcode>a</qrcode></qrcode>",
         "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 "
         "1D 28 6B 04 00 31 50 30 \"a\" 1D 28 6B 03 00 31 51 30 0C \"</qrcode>\""},
    });
    // The two-byte length of a long content.
    Printer printer;
    const QByteArray bytes = printer.Print(QStringLiteral("<qrcode>") + QString(300, u'x') + QStringLiteral("</qrcode>"));
    // The data command starts at byte 25, after the model command of 9 bytes and the size and
    // level commands of 8 each. Its length is 300 + 3 = 303, sent as 2F 01.
    EXPECT_EQ(Hex(bytes.mid(25, 7)), "1D 28 6B 2F 01 31 50");
}

TEST(PosPrinterTest, ImageBlockInBandsOf24Rows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 26 rows make one full band of 24 and a second with only 2, so the filling of a short band is
    // covered too.
    QImage image(3, 26, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    image.setPixel(1, 23, qRgb(0, 0, 0));
    image.setPixel(2, 1, qRgb(255, 0, 0));     // luminance 76: a dot
    image.setPixel(0, 2, qRgb(0, 255, 255));   // 178: no dot
    image.setPixel(2, 24, qRgb(10, 10, 10));
    image.setPixel(0, 25, qRgb(126, 126, 126)); // just below the threshold
    image.setPixel(1, 25, qRgb(127, 127, 127)); // the threshold itself: no dot
    const QString path = dir.filePath(QStringLiteral("logo.bmp"));
    // BMP stores the pixels without loss, which the greys 126 and 127 on either side of the
    // threshold depend on.
    ASSERT_TRUE(image.save(path, "BMP"));

    Printer printer;
    // Line spacing is set to 24 (18) so that the bands join, and to 30 (1E) afterwards. Each band
    // gives its width, 03 00, and then three bytes for each column with the top row in the highest
    // bit. The dot at column 0, row 0 is the first 80, the one at column 1, row 23 is the 01 that
    // ends the second column, and column 2, row 1 gives 40.
    EXPECT_EQ(Hex(printer.Print(QStringLiteral("<im>") + path + QStringLiteral("</im>"))),
              Hex(B("1B 33 18 "
                    "1B 2A 21 03 00 80 00 00 00 00 01 40 00 00 0D 0A "
                    "1B 2A 21 03 00 40 00 00 00 00 00 80 00 00 0D 0A "
                    "1B 33 1E")));

    // Relative to the working folder.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QByteArray relative = printer.Print(QStringLiteral("<im>logo.bmp</im>"));
    // The working folder belongs to the whole process, so it is put back before the check to keep
    // later tests unaffected.
    QDir::setCurrent(previous);
    // The spacing command takes 3 bytes at each end, and each of the two bands has a 5-byte
    // header, 3 columns of 3 bytes and a line end of 2.
    EXPECT_EQ(relative.size(), 3 + 2 * (5 + 9 + 2) + 3);

    // A missing file and a folder must both fail as file errors, and the "a" before the tag must
    // not have been sent.
    for (const QString& bad : {dir.filePath(QStringLiteral("none.bmp")), dir.path()}) {
        Printer other;
        EXPECT_THROW(other.Print(QStringLiteral("a<im>") + bad + QStringLiteral("</im>")), core::EFileError) << bad.toStdString();
        EXPECT_TRUE(other.Written().isEmpty());
    }
}

TEST(PosPrinterTest, ErrorsSendNothingOfTheText)
{
    const char* invalidContent = "Conteúdo inválido para geração do código de barras";
    ExpectRefused<core::EValidationError>("<n>a<EAN13>123</EAN13>", invalidContent);
    // An opening code93 or codabar tag with an attribute is refused even without its closing tag,
    // whereas an unclosed <qrcode> simply stays as text.
    ExpectRefused<core::EValidationError>("<code93 h=5>", invalidContent);
    ExpectRefused<core::EValidationError>("<codabar h=5>", invalidContent);
    ExpectRefused<core::EValidationError>("<code128 cs=\"X\">1</code128>", invalidContent);
    // Set C is the default when no cs is given and takes digits only, so the letter makes this
    // invalid.
    ExpectRefused<core::EValidationError>("<code128>12a4</code128>", invalidContent);
    ExpectRefused<core::EValidationError>("<code39>ação</code39>", invalidContent);
    ExpectRefused<core::EValidationError>(("<code39>" + std::string(256, 'A') + "</code39>").c_str(), invalidContent);
    ExpectRefused<core::EArgumentoInvalido>("x<qrcode ecl=4>a</qrcode>", "Nível de correção de erros do QRCode inválido");
    // The command has room for two digit characters, so 99 is the highest index.
    ExpectRefused<core::EArgumentoInvalido>("<bmp i=100>", "Índice de imagem inválido");
    ExpectRefused<core::EArgumentoInvalido>("<bmp index=123>", "Índice de imagem inválido");
    // 65533 bytes plus the 3 that the command adds make 65536, which would wrap a two-byte length
    // to 0.
    ExpectRefused<core::EArgumentoInvalido>(
        ("<qrcode>" + std::string(65533, 'x') + "</qrcode>").c_str(),
        "A quantidade de caracteres é maior que a capacidade do QRCode");
}

TEST(PosPrinterTest, OneDeviceWritePerText)
{
    auto device = std::make_shared<TRecordingDevice>();
    device->Open();
    IPosPrinterPtr printer = CreatePosPrinter(TPosPrinterModel::ELGIN, device);
    // This first write is the driver's reset, so the text that follows is writes[1].
    ASSERT_EQ(device->writes.size(), 1u);
    printer->PrintTaggedText(QStringLiteral("<ac><n>Loja</n>\r\n<set ls=30><qrcode>x</qrcode><gui>"));
    // <i> has no bytes on this model, yet the text still causes one write, an empty one. A write
    // therefore stands for a text and not for output.
    printer->PrintTaggedText(QStringLiteral("<i>"));
    ASSERT_EQ(device->writes.size(), 3u);
    EXPECT_EQ(device->writes[1].left(6), B("1B 61 31 1B 45 31"));
    EXPECT_TRUE(device->writes[2].isEmpty());
    // The text is turned into bytes before the device is touched, so not even the valid "ok" is
    // written when the barcode after it fails.
    EXPECT_THROW(printer->PrintTaggedText(QStringLiteral("ok<EAN8>1</EAN8>")), core::EValidationError);
    EXPECT_EQ(device->writes.size(), 3u);
}

TEST(PosPrinterTest, Operations)
{
    Printer printer;
    IPosPrinter& p = *printer.driver;
    struct Op
    {
        std::function<void()> call;
        const char* bytes;
    };
    // A style sends each of its commands, on or off, so nothing carries over from an earlier
    // style; the first flag is bold and the third underline. An alignment or font out of range
    // sends nothing and raises nothing. Both values of Cut give the same command here. Formatted
    // numbers use a decimal comma, so 1.5 with %5.2f prints " 1,50". PrintQRCode does no
    // formatting, so the % in its content is plain data.
    const Op ops[] = {
        {[&] { p.SetStyle({}); }, "1B 2D 30 1B 45 30 1B 47 30"},
        {[&] { p.SetStyle({true, true, true, true}); }, "1B 2D 31 1B 45 31 1B 47 31"},
        {[&] { p.SetAlignment(0); }, "1B 61 30"},
        {[&] { p.SetAlignment(1); }, "1B 61 31"},
        {[&] { p.SetAlignment(2); }, "1B 61 32"},
        {[&] { p.SetAlignment(3); }, ""},
        {[&] { p.SetAlignment(-1); }, ""},
        {[&] { p.SetFont(0); }, "1B 4D 30"},
        {[&] { p.SetFont(1); }, "1B 4D 31"},
        {[&] { p.SetFont(2); }, ""},
        {[&] { p.SetLineSpacing(30); }, "1B 33 1E"},
        {[&] { p.SetCodePage(2); }, "1D F9 07 02"},
        {[&] { p.SetCodePage(15); }, "1D F9 07 0F"},
        {[&] { p.Cut(true); }, "1D 56 31"},
        {[&] { p.Cut(false); }, "1D 56 31"},
        {[&] { p.Reset(); }, "1B 40"},
        {[&] { p.PrintLine(QStringLiteral("<n>a")); }, "1B 45 31 \"a\" 0D 0A"},
        {[&] { p.PrintText(QStringLiteral("a"), {true}); }, "1B 2D 30 1B 45 31 1B 47 30 \"a\""},
        {[&] { p.PrintLineStyled(QStringLiteral("a"), {}); }, "1B 2D 30 1B 45 30 1B 47 30 \"a\" 0D 0A"},
        {[&] { p.PrintFormatted(QStringLiteral("<n>%s %d"), {QStringLiteral("x"), 7}); }, "1B 45 31 \"x 7\""},
        {[&] { p.PrintFormattedLine(QStringLiteral("%5.2f"), {1.5}); }, "\" 1,50\" 0D 0A"},
        {[&] { p.PrintFormattedStyled(QStringLiteral("%s"), {QStringLiteral("a")}, {false, false, true}); },
         "1B 2D 31 1B 45 30 1B 47 30 \"a\""},
        {[&] { p.PrintFormattedLineStyled(QStringLiteral("%d"), {1}, {}); }, "1B 2D 30 1B 45 30 1B 47 30 \"1\" 0D 0A"},
        {[&] { p.PrintQRCode(QStringLiteral("a%b")); },
         "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 "
         "1D 28 6B 06 00 31 50 30 \"a%b\" 1D 28 6B 03 00 31 51 30 0C"},
        {[&] { p.PrintBarcode(TBarcodeKind::EAN8, QStringLiteral("1234567")); },
         "1D 68 32 1D 77 02 1D 66 01 1D 48 30 1D 6B 44 07 \"1234567\""},
        {[&] { p.PrintBarcodeEx(TBarcodeKind::CODE128, 80, 3, 2, 0, QStringLiteral("{C12")); },
         "1D 68 50 1D 77 03 1D 66 00 1D 48 32 1D 6B 49 03 7B 43 0C"},
    };
    // The operations share one printer and differ only by offset, so each expectation covers just
    // the bytes that its own call added.
    for (size_t k = 0; k < std::size(ops); ++k) {
        const qsizetype before = printer.buffer.data().size();
        ops[k].call();
        EXPECT_EQ(Hex(printer.buffer.data().mid(before)), Hex(B(ops[k].bytes))) << "operation " << k;
    }
    EXPECT_THROW(p.PrintBarcode(TBarcodeKind::EAN13, QStringLiteral("1")), core::EValidationError);
    try {
        // No page has the number 6. Unlike an alignment out of range, which is ignored, it raises
        // an error that names the number.
        p.SetCodePage(6);
        ADD_FAILURE() << "code page 6 accepted";
    } catch (const core::EArgumentoInvalido& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Página de código não suportada: 6"));
    }
}

TEST(PosPrinterTest, CodePageTableBothWays)
{
    Printer printer;
    const TCustomPosPrinter& p = printer.Custom();
    // The numbers have gaps, such as 5 to 11, so a page cannot be found by its position in the
    // table; 6 falls into that gap and has no name.
    const std::pair<const char*, int> pages[] = {
        {"pc437", 0},  {"katakana", 1}, {"pc850", 2},  {"pc860", 3},  {"pc863", 4},     {"pc865", 5},   {"pc851", 11},
        {"pc853", 12}, {"pc857", 13},   {"pc737", 14}, {"iso8859-7", 15}, {"wpc1252", 16}, {"pc866", 17}, {"pc852", 18},
        {"pc858", 19}, {"ku42", 20},    {"tis11", 21}, {"tis18", 26}, {"tcvn-3", 30},
    };
    for (const auto& [name, number] : pages) {
        EXPECT_EQ(p.GetCodePageNumber(QString::fromUtf8(name)), number) << name;
        EXPECT_EQ(p.GetCodePageName(number), QString::fromUtf8(name)) << number;
    }
    // Only the exact names count. A miss gives 0, the same number as pc437.
    EXPECT_EQ(p.GetCodePageNumber(QStringLiteral("utf8")), 0);
    EXPECT_TRUE(p.GetCodePageName(6).isEmpty());
}

// Escaped data prints as it is on every model, whatever tags it holds.
TEST(PosPrinterTest, EscapedDataPrintsAsItIs)
{
    const char* data[] = {
        "<gui>", "a<n>b</n>", "</bmp>", "<</bmp>>", "x<", "<", "<qrcode>x</qrcode>", "<set ls=30>",
        "<EAN13>123</EAN13>", "<im>logo.bmp</im>", "<<gui>>", "Açaí & <c>",
    };
    for (TPosPrinterModel model :
         {TPosPrinterModel::DARUMA, TPosPrinterModel::ELGIN, TPosPrinterModel::BEMATECH, TPosPrinterModel::NITERE}) {
        Printer printer(model);
        for (const char* text : data) {
            const QString plain = QString::fromUtf8(text);
            // toLatin1 can serve as the expected text because these characters have the same codes
            // in Latin-1 and Windows-1252.
            EXPECT_EQ(Hex(printer.Print(EscaparTags(plain))), Hex(plain.toLatin1()))
                << PrinterModelToString(model).toStdString() << ": " << text;
            // The tags around the data must still work, so escaping may neither swallow the real
            // </n> nor leave the text in a changed state.
            EXPECT_EQ(Hex(printer.Print(QStringLiteral("<n>") + EscaparTags(plain) + QStringLiteral("</n>"))),
                      Hex(printer.Custom().CommandTable()[size_t(TPosTag::n)] + plain.toLatin1()
                          + printer.Custom().CommandTable()[size_t(TPosTag::n_off)]))
                << PrinterModelToString(model).toStdString() << ": " << text;
        }
    }
    EXPECT_EQ(EscaparTags(QStringLiteral("sem tags")), QStringLiteral("sem tags"));
}

// Control bytes in data would be printer commands (ESC i cuts, ESC p opens the drawer): they
// print as "?", line ends and tabs stay.
TEST(PosPrinterTest, EscapedDataCarriesNoPrinterCommand)
{
    // The ESC p sample passes its size, 5, because it holds a zero byte at which a plain C string
    // would end. Its last byte, FA, is a printable letter and stays, while 1B, 00 and 19 become
    // question marks. The DEL byte 7F is replaced as well.
    const struct { QByteArray data; QByteArray printed; } cases[] = {
        {QByteArray("JOAO\x1bi"), QByteArray("JOAO?i")},               // ESC i: a cut
        {QByteArray("\x1bp\x00\x19\xfa", 5), QByteArray("?p??\xfa")}, // ESC p: the drawer
        {QByteArray("A\x1dV1B"), QByteArray("A?V1B")},                 // GS V: a cut
        {QByteArray("x\x7fy"), QByteArray("x?y")},
        {QByteArray("l1\r\nl2\tz"), QByteArray("l1\r\nl2\tz")},
        {QByteArray("<\x1b"), QByteArray("<?")},
    };
    for (TPosPrinterModel model :
         {TPosPrinterModel::DARUMA, TPosPrinterModel::ELGIN, TPosPrinterModel::BEMATECH, TPosPrinterModel::NITERE}) {
        Printer printer(model);
        for (const auto& c : cases)
            EXPECT_EQ(Hex(printer.Print(EscaparTags(QString::fromLatin1(c.data)))), Hex(c.printed))
                << PrinterModelToString(model).toStdString() << ": " << c.printed.toStdString();
    }
}

// The DEBUG line of what was printed keeps the commands but not the consumer's document or
// the voucher's authorisation; the printer gets them whole.
TEST(PosPrinterTest, TheDebugLineHidesThePrintedData)
{
    // Installed before anything is printed, so that the line logged for this text is caught.
    const auto log = InstalarCapturaLog();
    Printer printer;
    const QByteArray bytes =
        printer.Print(QStringLiteral("<n>CPF 529.982.247-25</n>\nAUT 084512 NSU 998877\n<gui>"));
    EXPECT_TRUE(bytes.contains("529.982.247-25")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("AUT 084512 NSU 998877"));
    bool logged = false;
    for (const auto& [nivel, texto] : log->Linhas()) {
        if (!texto.startsWith(QStringLiteral("Texto enviado p/ impressora: ")))
            continue;
        // The mask keeps the first digit of the CPF and its punctuation.
        logged = logged || texto.contains(QStringLiteral("5**.***.***-**"));
        // The voucher numbers are searched without their first digit, so a mask that keeps it, as
        // the one for the CPF does, still passes.
        for (const char* dado : {"529", "982", "247-25", "84512", "98877"})
            EXPECT_FALSE(texto.contains(QLatin1String(dado))) << texto.toStdString();
    }
    // Without this the test would pass when no matching line was logged, since the loop would then
    // have checked nothing.
    EXPECT_TRUE(logged);
    RemoverCapturaLog(log);
}

// Escaped data in a block is the block's whole content on every model: a "</qrcode>" in it ends
// nothing and no tag after it runs.
TEST(PosPrinterTest, EscapedDataIsTheWholeContentOfABlock)
{
    const char* data[] = {
        "https://x/qrcode?p=1</qrcode><gui><gui>", "</qrcode>", "<", "a<", "<</bmp>", "</bmp>", "<</bmp>/qrcode>",
        "x</code128><gui>", "<code128>1</code128>", "p=1|2&3", "", "ação <n>",
    };
    for (TPosPrinterModel model :
         {TPosPrinterModel::DARUMA, TPosPrinterModel::ELGIN, TPosPrinterModel::BEMATECH, TPosPrinterModel::NITERE}) {
        const std::string name = PrinterModelToString(model).toStdString();
        for (const char* text : data) {
            // A new printer for each text, so a block that ended too early cannot disturb the next
            // sample.
            Printer printer(model);
            const TCustomPosPrinter& p = printer.Custom();
            const QString content = QString::fromUtf8(text);
            // The expected bytes come from the builder with the tag's defaults, level 0, model 2
            // and module size 4. The test is thus about which content reaches the builder, not
            // about the layout of the bytes.
            const QByteArray qr = p.QRCodeCommand(content, 0, 2, 4);
            EXPECT_EQ(Hex(printer.Print(QStringLiteral("<qrcode>") + EscaparTags(content) + QStringLiteral("</qrcode>"))),
                      Hex(qr))
                << name << ": " << text;
            // The x after the block must print as text, which shows that the real closing tag was
            // found and nothing behind it was lost.
            EXPECT_EQ(Hex(printer.Print(QStringLiteral("<qrcode ecl=2>") + EscaparTags(content) +
                                        QStringLiteral("</qrcode>x"))),
                      Hex(p.QRCodeCommand(content, 2, 2, 4) + "x"))
                << name << ": " << text;
            const qsizetype before = printer.buffer.data().size();
            // This call takes the content unescaped and must encode the same data as the escaped
            // block.
            printer.driver->PrintQRCode(content);
            EXPECT_EQ(Hex(printer.buffer.data().mid(before)), Hex(qr)) << name << ": PrintQRCode " << text;
            // Code 128 set B takes any 7-bit text.
            if (!content.isEmpty() && content.toLatin1() == content.toUtf8()) {
                // The two encodings agree only for 7-bit text, which leaves out the sample with
                // accents, and empty content is no valid barcode. The arguments 50, 2, 0 and 1 are
                // the tag's defaults, and the builder needs the {B that the tag adds by itself.
                EXPECT_EQ(Hex(printer.Print(QStringLiteral("<code128 cs=\"B\">") + EscaparTags(content) +
                                            QStringLiteral("</code128>"))),
                          Hex(p.BarcodeCommand(TBarcodeKind::CODE128, 50, 2, 0, 1, QStringLiteral("{B") + content)))
                    << name << ": " << text;
            }
        }
    }
}

// An image path escaped is the file's path.
TEST(PosPrinterTest, EscapedImagePathIsTheFilesPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::black);
    // The folder "a<" and the file "im><gui>.bmp": the path holds "</im><gui>".
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("a<")));
    const QString path = dir.filePath(QStringLiteral("a</im><gui>.bmp"));
    ASSERT_TRUE(image.save(path, "BMP"));
    Printer printer;
    const QByteArray bytes = printer.Print(QStringLiteral("<im>") + EscaparTags(path) + QStringLiteral("</im>"));
    // Two black rows set the two highest bits, C0, in the first byte of both columns, so these
    // bytes can only come from the image at that path.
    EXPECT_EQ(Hex(bytes), Hex(B("1B 33 18 1B 2A 21 02 00 C0 00 00 C0 00 00 0D 0A 1B 33 1E")));
}

TEST(PosPrinterTest, PrintTextToStreamCapturesTheBytes)
{
    auto settings = core::TBundle::Create();
    settings->SetString(QStringLiteral("printer.escpos.model"), QStringLiteral("elgin"));
    // Has no effect on the output: the bytes go to the given stream even though the settings name
    // a serial device.
    settings->SetString(QStringLiteral("device.type"), QStringLiteral("SERIAL"));
    QBuffer stream;
    PrintTextToStream(settings, QStringLiteral("<n>ok</n>"), stream);
    // Each call is a job of its own with its own reset, and it adds to the stream without clearing
    // it, so 1B 40 appears twice below.
    PrintTextToStream(settings, QStringLiteral("<gui>"), stream);
    EXPECT_EQ(Hex(stream.data()), Hex(B("1B 40 1B 45 31 \"ok\" 1B 45 30 1B 40 1D 56 31")));
}

TEST(PosPrinterTest, JobClosesTheDeviceWhateverHappens)
{
    auto settings = core::TBundle::Create();
    struct Job
    {
        const char* model;
        const char* text;
        const char* error; // empty when the job succeeds
        size_t writes;
    };
    // The number of writes shows how far a job came. A good one writes the reset and the text, 2.
    // An unknown model fails before there is a driver to send the reset, 0. A bad barcode fails
    // after the reset but before the text, 1.
    const Job jobs[] = {
        {"ELGIN", "<n>a", "", 2},
        {"EPSON", "<n>a", "Modelo de impressora inválido", 0},
        {"ELGIN", "<EAN8>1</EAN8>", "Conteúdo inválido para geração do código de barras", 1},
    };
    for (const Job& job : jobs) {
        settings->SetString(QStringLiteral("printer.escpos.model"), QString::fromUtf8(job.model));
        auto device = std::make_shared<TRecordingDevice>();
        try {
            // The device is handed over closed; the job itself opens it and must close it again on
            // both paths.
            PrintTextOnDevice(settings, QString::fromUtf8(job.text), device);
            EXPECT_STREQ(job.error, "") << job.model << " " << job.text;
        } catch (const core::Exception& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(job.error)) << job.model << " " << job.text;
        }
        // Holds for the unknown model as well, so the device is opened before the model is
        // resolved.
        EXPECT_EQ(device->opens, 1) << job.text;
        EXPECT_EQ(device->closes, 1) << job.text;
        EXPECT_FALSE(device->Active()) << job.text;
        EXPECT_EQ(device->writes.size(), job.writes) << job.text;
    }
}

TEST(PosPrinterTest, PrintTextOnPosPrinterAppendsToAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("cupom.prn"));
    auto settings = core::TBundle::Create();
    // Lower case here and upper case in the stream test above; the model name is likewise given in
    // both cases.
    settings->SetString(QStringLiteral("device.type"), QStringLiteral("file"));
    settings->SetString(QStringLiteral("device.file.filename"), path);
    settings->SetString(QStringLiteral("printer.escpos.model"), QStringLiteral("elgin"));

    PrintTextOnPosPrinter(settings, QStringLiteral("<n>a</n>\r\n"));
    // The check is more than a look at the settings: it creates a driver on the real device, which
    // leaves a reset in the file.
    EXPECT_TRUE(CheckPosPrinter(settings));
    settings->SetString(QStringLiteral("printer.escpos.model"), QStringLiteral("epson"));
    try {
        PrintTextOnPosPrinter(settings, QStringLiteral("b"));
        ADD_FAILURE() << "unknown model accepted";
    } catch (const core::EArgumentoInvalido& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Modelo de impressora inválido"));
    }
    EXPECT_THROW(CheckPosPrinter(settings), core::EArgumentoInvalido);

    // The failed jobs wrote nothing (their device was opened and closed); a later job appends.
    settings->SetString(QStringLiteral("printer.escpos.model"), QStringLiteral("ELGIN"));
    PrintTextOnPosPrinter(settings, QStringLiteral("c"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the first job, then the bare 1B 40 left by CheckPosPrinter, then the last job
    // with its own reset. The two jobs and the check with the unknown model in between add
    // nothing.
    EXPECT_EQ(Hex(file.readAll()), Hex(B("1B 40 1B 45 31 \"a\" 1B 45 30 0D 0A 1B 40 1B 40 \"c\"")));
}
