/*
 * Turns receipt text with inline tags into ESC/POS bytes and hands them to a printing device.
 * InterpretTags walks the text from "<" to "<", lets ParseTag read one tag, and replaces it with
 * bytes from m_commandTable or from a command builder; the text between tags goes out as CP1252.
 * Most printer operations only compose tagged text and pass it to PrintTaggedText, while
 * PrintBarcodeEx writes its command directly. The command table must be loaded before the first
 * tag is printed, which Initialize sees to. The job functions at the end go through RunJob, which
 * opens the device, makes the driver, runs the job and closes the device whatever happened.
 */
#include "printing/PosPrinter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <algorithm>
#include <functional>
#include <optional>

#include "core/Cp1252.h"
#include "core/DadosPessoais.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "printing/PosPrinterModels.h"
#include "printing/StreamPrintingDevice.h"

namespace printing {

namespace {

// Plain ASCII on purpose: QChar's own letter test would also take accented letters, and then
// "<ção>" could be read as a tag name instead of text.
bool IsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

// ASCII digits only, so subtracting '0' from an accepted character gives 0 to 9. The set C packing
// in BarcodeCommand depends on that.
bool IsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// True for an empty text as well. Callers that need at least one digit test the length themselves,
// as Number and CheckBarcodeContent do.
bool AllDigits(QStringView text)
{
    for (QChar c : text)
        if (!IsDigit(c))
            return false;
    return true;
}

// Also true for an empty text; CheckBarcodeContent tests the length before it asks.
bool AllSevenBit(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() > 127)
            return false;
    return true;
}

// One tag as written: "<name>", "</name>" or "<name a=1 b="x">".
struct TTag
{
    // ParseTag starts from Plain and switches to Attribute at the first attribute read. A closing
    // tag returns before the attribute loop, so it carries none.
    enum Kind { Plain, Closing, Attribute };
    struct Attr
    {
        // The names and values are views into the text being scanned, not copies: that QString
        // must outlive the tag and stay unchanged while the tag is in use.
        QStringView name;
        QStringView value; // without its quotes
    };

    Kind kind = Plain;
    QStringView name;
    std::vector<Attr> attrs;
    qsizetype end = 0; // index of the closing ">"

    bool Has(QStringView attr) const
    {
        for (const Attr& a : attrs)
            if (a.name == attr)
                return true;
        return false;
    }
    // A repeated attribute: the last one counts, as when read into a bundle.
    std::optional<QStringView> Value(QStringView attr) const
    {
        for (auto it = attrs.rbegin(); it != attrs.rend(); ++it)
            if (it->name == attr)
                return it->value;
        return std::nullopt;
    }
    // A value that is not a number counts as absent.
    std::optional<int> Number(QStringView attr) const
    {
        const auto value = Value(attr);
        // Quoted values may hold letters and hyphens, so "-5" can arrive here. It is refused like
        // any other non-number, and a number that does come back is therefore never negative.
        if (!value || value->isEmpty() || !AllDigits(*value))
            return std::nullopt;
        bool ok = false;
        const int number = value->toInt(&ok);
        // toInt fails when the digits do not fit an int, so 99999999999 counts as absent and the
        // caller's default applies.
        return ok ? std::optional<int>(number) : std::nullopt;
    }
    // The short name wins, but only if it holds a number: with h="x" height=80 the result is 80.
    int NumberOr(QStringView shortName, QStringView longName, int def) const
    {
        if (auto n = Number(shortName))
            return *n;
        if (auto n = Number(longName))
            return *n;
        return def;
    }
    // Unlike NumberOr, a short name that is present wins whatever it holds. ParseTag refuses empty
    // values, so the text found is never empty.
    QString TextOr(QStringView shortName, QStringView longName, const QString& def) const
    {
        if (auto v = Value(shortName))
            return v->toString();
        if (auto v = Value(longName))
            return v->toString();
        return def;
    }
    // Lets a command refuse a tag with an unknown attribute as a whole, so that a misspelt name is
    // printed as text rather than silently ignored.
    bool OnlyNames(std::initializer_list<QStringView> allowed) const
    {
        for (const Attr& a : attrs)
            if (std::find(allowed.begin(), allowed.end(), a.name) == allowed.end())
                return false;
        return true;
    }
    core::IBundlePtr Bundle() const
    {
        auto bundle = core::TBundle::Create();
        for (const Attr& a : attrs)
            bundle->SetString(a.name.toString(), a.value.toString());
        return bundle;
    }
};

// Reads the tag starting at the "<" at `at`. Only the characters a tag may hold are
// scanned, so a run of "<" without tags costs one step each; a tag never spans a line.
bool ParseTag(const QString& text, qsizetype at, TTag& tag)
{
    const qsizetype n = text.size();
    qsizetype i = at + 1;
    // InterpretTags reuses one tag object for the whole text, so what the previous call left must
    // go first. After a false return the tag is half filled and must not be read.
    tag.attrs.clear();
    tag.kind = TTag::Plain;
    if (i < n && text.at(i) == u'/') {
        tag.kind = TTag::Closing;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < n && IsWordChar(text.at(i)))
        ++i;
    // Rejects "<>", "< a" and a name that runs into the end of the text. Past this point
    // text.at(i) is a valid access.
    if (i == nameStart || i >= n)
        return false;
    tag.name = QStringView(text).mid(nameStart, i - nameStart);
    if (tag.kind == TTag::Closing) {
        if (text.at(i) != u'>')
            return false;
        tag.end = i;
        return true;
    }
    // One space stands before each attribute and none before the ">". A second space, as in "<set
    // ls=5>", or a trailing one, as in "<set ls=5 >", leaves an empty attribute name, and the
    // whole tag stays text.
    while (i < n && text.at(i) == u' ') {
        ++i;
        const qsizetype attrStart = i;
        while (i < n && IsWordChar(text.at(i)))
            ++i;
        if (i == attrStart || i >= n || text.at(i) != u'=')
            return false;
        const QStringView attrName = QStringView(text).mid(attrStart, i - attrStart);
        ++i;
        qsizetype valueStart = i;
        qsizetype valueEnd = i;
        if (i < n && text.at(i) == u'"') {
            valueStart = ++i;
            // Quoted values also take hyphens: "iso8859-7", "tcvn-3" are code page names.
            while (i < n && (IsWordChar(text.at(i)) || text.at(i) == u'-'))
                ++i;
            if (i == valueStart || i >= n || text.at(i) != u'"')
                return false;
            // The value ends before the closing quote, and i moves past it to the next space or
            // ">".
            valueEnd = i++;
        } else {
            // Without quotes only digits are taken: <set cp=pc850> is text, while <set cp="pc850">
            // is a tag.
            while (i < n && IsDigit(text.at(i)))
                ++i;
            if (i == valueStart)
                return false;
            valueEnd = i;
        }
        tag.attrs.push_back({attrName, QStringView(text).mid(valueStart, valueEnd - valueStart)});
        tag.kind = TTag::Attribute;
    }
    // Catches whatever follows the last value without belonging to it, such as the "x" in "<set
    // ls=5x>" or a line break.
    if (i >= n || text.at(i) != u'>')
        return false;
    tag.end = i;
    return true;
}

// Names whose tag takes content up to the matching closing tag. The comparison is exact, so
// "<QRCODE>" stays text.
bool IsBlockName(QStringView name)
{
    static const QStringView names[] = {u"qrcode", u"code128", u"code39", u"UPCA", u"UPCE", u"EAN13", u"EAN8", u"im"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Whole names only: "<c x=1>" or "<EAN h=5>" are text, not a barcode that loses the receipt.
bool IsBarcodeName(QStringView name)
{
    static const QStringView names[] = {u"UPCA", u"UPCE", u"EAN13", u"EAN8", u"code39", u"codabar", u"code93", u"code128"};
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// Low byte first, as ESC/POS two-byte fields are sent: 300 (0x012C) becomes 2C 01. Higher bits
// would be cut off, so the value has to be checked to fit 16 bits before the call.
void AppendWord(QByteArray& out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// Takes a list instead of a string literal because commands contain zero bytes, at which a C
// string would end.
QByteArray Bytes(std::initializer_list<unsigned char> bytes)
{
    QByteArray out;
    out.reserve(qsizetype(bytes.size()));
    for (unsigned char b : bytes)
        out.append(char(b));
    return out;
}

// The bitmap as ESC * 24-dot bands; a pixel is a dot when its luminance is below 127.
QByteArray ImageCommand(const QString& path)
{
    QImage image;
    // Only regular files: a device node or a folder is no logo.
    if (!QFileInfo(path).isFile() || !image.load(path))
        throw core::EFileError(QStringLiteral("Não foi possível carregar a imagem \"%s\""), path);
    // The loop below reads three bytes per pixel in the order red, green, blue, which holds for
    // this format only.
    image = image.convertToFormat(QImage::Format_RGB888);
    const int width = image.width();
    const int height = image.height();
    // The band's width is a two-byte field.
    if (width > 0xFFFF)
        throw core::EArgumentoInvalido(QStringLiteral("Imagem larga demais para a impressora"));
    std::vector<bool> dots(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        // Asks for each row anew because QImage pads rows to a multiple of four bytes; stepping by
        // 3 * width through the whole buffer would drift.
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            // At the threshold, a grey of 126 gives 126 and becomes a dot, while 127 gives 127 and
            // stays blank.
            const int r = line[3 * x], g = line[3 * x + 1], b = line[3 * x + 2];
            // Integer arithmetic: 0.3, 0.59 and 0.11 exactly, truncated.
            dots[size_t(y) * size_t(width) + size_t(x)] = (30 * r + 59 * g + 11 * b) / 100 < 127;
        }
    }
    // Sets the line spacing to 24 (0x18), the height of one band, so that consecutive bands touch
    // without a white gap.
    QByteArray out = Bytes({0x1B, 0x33, 0x18});
    // The band count is rounded up: a height of 25 gives 2 bands. Each band takes 5 bytes of
    // header, 3 per column and 2 for the line end.
    out.reserve(3 + ((height + 23) / 24) * (7 + 3 * width) + 3);
    for (int top = 0; top < height; top += 24) {
        out.append(Bytes({0x1B, 0x2A, 0x21}));
        AppendWord(out, width);
        // The data goes column by column, three bytes from top to bottom, with the uppermost dot
        // in the highest bit. Row 9 of a band is slice 1, bit 1, and so sets 0x40 in the second
        // byte.
        for (int x = 0; x < width; ++x) {
            for (int slice = 0; slice < 3; ++slice) {
                unsigned char byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int y = top + slice * 8 + bit;
                    // The last band usually reaches below the image. With a height of 30 the
                    // second band has 6 real rows, and the other 18 stay blank instead of reading
                    // past the end of dots.
                    if (y < height && dots[size_t(y) * size_t(width) + size_t(x)])
                        byte |= 0x80 >> bit;
                }
                out.append(char(byte));
            }
        }
        // The line end prints the band and feeds the paper to the start of the next one.
        out.append("\r\n");
    }
    // Leaves the line spacing at 30 (0x1E) for the text that follows, whatever it was before the
    // image.
    out.append(Bytes({0x1B, 0x33, 0x1E}));
    return out;
}

// Pairs the name written in the cp attribute with the number sent to the printer.
struct TCodePage
{
    const char16_t* name;
    int number;
};

// Searched by name for the set tag and by number for SetCodePage. SetCodePage puts the name back
// into a tag, so a name may hold only what ParseTag accepts between quotes: ASCII letters, digits,
// "_" and "-".
const TCodePage kBaseCodePages[] = {
    {u"pc437", 0},  {u"katakana", 1}, {u"pc850", 2},  {u"pc860", 3},      {u"pc863", 4},    {u"pc865", 5},
    {u"pc851", 11}, {u"pc853", 12},   {u"pc857", 13}, {u"pc737", 14},     {u"iso8859-7", 15}, {u"wpc1252", 16},
    {u"pc866", 17}, {u"pc852", 18},   {u"pc858", 19}, {u"ku42", 20},      {u"tis11", 21},   {u"tis18", 26},
    {u"tcvn-3", 30},
};

} // namespace

// ---- tags with attributes and blocks ----------------------------------------------------

namespace {

// The set tag: line spacing, code page, left margin, print area width, in that order.
std::optional<QByteArray> SetCommand(const TCustomPosPrinter& printer, const TTag& tag)
{
    // Whole names only: "<set l=1>" is text, not a line spacing of 31.
    if (!tag.OnlyNames({u"ls", u"line_spacing", u"gui", u"cp", u"code_page", u"lm", u"left_margin", u"paw",
                        u"print_area_width"}))
        return std::nullopt;
    // The order of the commands is fixed by the code below, not by the order of the attributes in
    // the tag.
    QByteArray out;
    // Presence decides whether the command is sent, the number only what it carries: ls="x" still
    // sends the default spacing of 31. A value above 255 throws and ends the print.
    if (tag.Has(u"ls") || tag.Has(u"line_spacing")) {
        out.append(Bytes({0x1B, 0x33}));
        out.append(TCustomPosPrinter::CheckedByte(tag.NumberOr(u"ls", u"line_spacing", 31), 0, 0xFF,
                                                  QStringLiteral("Espaçamento entre linhas inválido")));
    }
    if (tag.Has(u"cp") || tag.Has(u"code_page"))
        out.append(printer.CodePageCommand(tag.Bundle()));
    if (tag.Has(u"lm") || tag.Has(u"left_margin")) {
        // The margin follows as a word, low byte first: lm=300 sends 1D 4C 2C 01.
        out.append(Bytes({0x1D, 0x4C}));
        TCustomPosPrinter::AppendCheckedWord(out, tag.NumberOr(u"lm", u"left_margin", 0),
                                             QStringLiteral("Margem esquerda inválida"));
    }
    if (tag.Has(u"paw") || tag.Has(u"print_area_width")) {
        out.append(Bytes({0x1D, 0x57}));
        TCustomPosPrinter::AppendCheckedWord(out, tag.NumberOr(u"paw", u"print_area_width", 0),
                                             QStringLiteral("Largura da área de impressão inválida"));
    }
    return out;
}

// A logo kept in the printer under a two-digit key.
std::optional<QByteArray> BmpCommand(const TTag& tag)
{
    // Whole names only, as for the set tag.
    if (!tag.OnlyNames({u"i", u"index", u"x", u"y"}))
        return std::nullopt;
    // Number accepts digits only, so the key cannot be negative and the upper bound is the one
    // left to check. Key 7 is sent as "07".
    const int key = tag.NumberOr(u"i", u"index", 0);
    // The key is sent as two digits.
    if (key > 99)
        throw core::EArgumentoInvalido(QStringLiteral("Índice de imagem inválido"));
    // The 06 00 is the count of the bytes after it: 30 45, two key digits and two scale bytes.
    // Adding or dropping a parameter means changing it too.
    QByteArray out = Bytes({0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x45});
    out.append(char('0' + key / 10));
    out.append(char('0' + key % 10));
    const QString escala = QStringLiteral("Escala da imagem inválida");
    out.append(TCustomPosPrinter::CheckedByte(tag.NumberOr(u"x", u"x", 1), 0, 0xFF, escala));
    out.append(TCustomPosPrinter::CheckedByte(tag.NumberOr(u"y", u"y", 1), 0, 0xFF, escala));
    return out;
}

// Content comes by value because CODE128 puts a prefix in front of it. The return value is always
// a command; bad content or parameters throw instead of leaving the tag as text.
QByteArray BarcodeTagCommand(const TCustomPosPrinter& printer, const TTag& tag, QString content)
{
    const TBarcodeKind kind = BarcodeKindFromString(tag.name.toString());
    // CODE128 data starts with "{" and its code set. Without a charset it is set C, which takes
    // digits only: "1234" becomes "{C1234". With cs="B", "ABC" becomes "{BABC".
    if (kind == TBarcodeKind::CODE128) {
        if (tag.Has(u"cs") || tag.Has(u"charset"))
            content.prepend(u'{' + tag.TextOr(u"cs", u"charset", QString()));
        else
            content.prepend(u"{C");
    }
    // Has to come after the prefix, because the CODE128 check expects "{A", "{B" or "{C" at the
    // start.
    TCustomPosPrinter::CheckBarcodeContent(kind, content);
    return printer.BarcodeCommand(kind, tag.NumberOr(u"h", u"height", 50), tag.NumberOr(u"mw", u"module_width", 2),
                                  TextPositionFromString(tag.TextOr(u"tp", u"text_position", QStringLiteral("N"))),
                                  FontFromString(tag.TextOr(u"ff", u"font_family", QStringLiteral("B"))), content);
}

// No value means that the tag is not a command and InterpretTags prints it as written. A
// recognised tag with a bad value throws instead.
std::optional<QByteArray> AttributeTagCommand(const TCustomPosPrinter& printer, const TTag& tag)
{
    if (tag.name == u"set")
        return SetCommand(printer, tag);
    if (tag.name == u"bmp")
        return BmpCommand(tag);
    // Outside a block a barcode has no content, which no kind accepts: the print ends.
    if (IsBarcodeName(tag.name))
        return BarcodeTagCommand(printer, tag, QString());
    return std::nullopt;
}

std::optional<QByteArray> BlockCommand(const TCustomPosPrinter& printer, const TTag& tag, const QString& content)
{
    if (tag.name == u"im") {
        // An image takes no attributes, so "<im x=1>" and what follows it are printed as text.
        if (tag.kind == TTag::Attribute)
            return std::nullopt;
        return ImageCommand(content);
    }
    if (tag.name == u"qrcode") {
        const int level = tag.NumberOr(u"ecl", u"error_correction_level", 0);
        // Four levels exist (L, M, Q, H); the command has no byte for a fifth.
        if (level > 3)
            throw core::EArgumentoInvalido(QStringLiteral("Nível de correção de erros do QRCode inválido"));
        return printer.QRCodeCommand(content, level, tag.NumberOr(u"m", u"model", 2),
                                     tag.NumberOr(u"ms", u"module_size", 4));
    }
    // What is left here is a barcode: InterpretTags calls this only for the names in IsBlockName,
    // and the image and the QR code are dealt with above.
    return BarcodeTagCommand(printer, tag, content);
}

// A block's content with the escape of EscaparTags undone, so escaped data reaches the QR code,
// barcode or image as it was given. Written contents without "<</bmp>" stay as they are.
QString DesfazerEscape(const QString& content)
{
    static const QString escape = QStringLiteral("<</bmp>");
    qsizetype at = content.indexOf(escape);
    if (at < 0)
        return content;
    QString out;
    out.reserve(content.size());
    qsizetype from = 0;
    for (; at >= 0; at = content.indexOf(escape, from)) {
        // Keeps the "<", drops the "</bmp>" after it.
        out.append(QStringView(content).mid(from, at + 1 - from));
        // Continues after the seven characters of the escape. In "a<</bmp>b" the escape is found
        // at 1, "a<" is kept, from becomes 8, and the last append adds "b".
        from = at + escape.size();
    }
    out.append(QStringView(content).mid(from));
    return out;
}

} // namespace

// ---- texts ------------------------------------------------------------------------------

TBarcodeKind BarcodeKindFromString(const QString& text)
{
    // Ignores case, unlike the tag names, which InterpretTags has already compared exactly before
    // it gets here. An unknown kind throws.
    static const std::pair<const char16_t*, TBarcodeKind> kinds[] = {
        {u"UPCA", TBarcodeKind::UPCA},     {u"UPCE", TBarcodeKind::UPCE},       {u"EAN13", TBarcodeKind::EAN13},
        {u"EAN8", TBarcodeKind::EAN8},     {u"code39", TBarcodeKind::CODE39},   {u"codabar", TBarcodeKind::CODABAR},
        {u"code93", TBarcodeKind::CODE93}, {u"code128", TBarcodeKind::CODE128},
    };
    for (const auto& [name, kind] : kinds)
        if (text.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return kind;
    throw core::EValidationError(QStringLiteral("Tipo de código de barras inválido"));
}

int TextPositionFromString(const QString& text)
{
    // Exact capitals: "A" above the bars, "B" below, "AB" both. Everything else, "N" and lower
    // case included, means no text.
    if (text == u"A")
        return 1;
    if (text == u"B")
        return 2;
    if (text == u"AB")
        return 3;
    return 0;
}

int FontFromString(const QString& text)
{
    // Only an exact "A" selects font 0; any other text falls to font 1.
    return text == u"A" ? 0 : 1;
}

const std::array<QString, static_cast<size_t>(TPosTag::Count)>& PosTagNames()
{
    // The position of a name is its TPosTag value, because InterpretTags uses the index found here
    // in m_commandTable. Reordering one side without the other sends the wrong commands. The names
    // with "/" never match here, since ParseTag keeps the slash out of the name; closing tags have
    // their own list.
    static const std::array<QString, static_cast<size_t>(TPosTag::Count)> names = {
        QStringLiteral("bp"), QStringLiteral("/n"), QStringLiteral("n"),   QStringLiteral("ac"),
        QStringLiteral("/c"), QStringLiteral("c"),  QStringLiteral("/e"),  QStringLiteral("e"),
        QStringLiteral("gui"), QStringLiteral("/i"), QStringLiteral("i"),  QStringLiteral("nul"),
        QStringLiteral("rs"), QStringLiteral("ad"), QStringLiteral("fa"),  QStringLiteral("fb"),
        QStringLiteral("/s"), QStringLiteral("s"),  QStringLiteral("/u"),  QStringLiteral("u"),
        QStringLiteral("ae"),
    };
    return names;
}

// Every model drops "</bmp>": "<" + "</bmp>" prints "<" and the "<" before it can no longer
// start a tag. Inside a block the driver reads "<</bmp>" back as "<" (DesfazerEscape), and
// escaped data never holds a block's closing tag.
bool ControleDeImpressora(QChar c)
{
    // Tab, line feed and carriage return lay out the text and pass. The other control characters
    // count as printer control: ESC (0x1B), for one, opens a command.
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F;
}

// For data that goes into tagged text. "a<b" becomes "a<</bmp>b" and prints as "a<b". Apply it
// once only: after a second pass the inserted "</bmp>" shows up on the paper.
QString EscaparTags(const QString& text)
{
    const bool temControle = std::any_of(text.begin(), text.end(), ControleDeImpressora);
    if (!temControle && !text.contains(u'<'))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (QChar c : text) {
        if (ControleDeImpressora(c)) {
            // One "?" for each control character, so the data keeps its length and columns stay
            // aligned.
            out.append(u'?');
            continue;
        }
        out.append(c);
        if (c == u'<')
            out.append(u"</bmp>");
    }
    return out;
}

// ---- the driver -------------------------------------------------------------------------

TCustomPosPrinter::TCustomPosPrinter(IPrintingDevicePtr device) : m_device(std::move(device)) {}

TCustomPosPrinter::~TCustomPosPrinter() = default;

void TCustomPosPrinter::Initialize()
{
    // The table comes first because Reset prints "<rs>" through it; with an empty entry the tag
    // would vanish without a byte sent. Reset also writes to the device, which must be ready to
    // take data by then.
    LoadCommandTable();
    Reset();
    AfterConstruction();
}

// The entries for e and i are empty on purpose of the lookup: an empty entry still counts as a
// recognised tag, so "<i>x</i>" prints "x" and not the tags themselves.
void TCustomPosPrinter::LoadCommandTable()
{
    auto set = [this](TPosTag tag, std::initializer_list<unsigned char> bytes) {
        // Indexed by the tag's enum value, the same index PosTagNames uses.
        m_commandTable[static_cast<size_t>(tag)] = Bytes(bytes);
    };
    set(TPosTag::bp, {0x07});
    set(TPosTag::n_off, {0x1B, 0x45, 0x30});
    set(TPosTag::n, {0x1B, 0x45, 0x31});
    set(TPosTag::ac, {0x1B, 0x61, 0x31});
    set(TPosTag::c_off, {0x12});
    set(TPosTag::c, {0x1B, 0x0F});
    set(TPosTag::e_off, {});
    set(TPosTag::e, {});
    set(TPosTag::gui, {0x1D, 0x56, 0x31});
    set(TPosTag::i_off, {});
    set(TPosTag::i, {});
    set(TPosTag::nul, {0x00});
    set(TPosTag::rs, {0x1B, 0x40});
    set(TPosTag::ad, {0x1B, 0x61, 0x32});
    set(TPosTag::fa, {0x1B, 0x4D, 0x30});
    set(TPosTag::fb, {0x1B, 0x4D, 0x31});
    set(TPosTag::s_off, {0x1B, 0x47, 0x30});
    set(TPosTag::s, {0x1B, 0x47, 0x31});
    set(TPosTag::u_off, {0x1B, 0x2D, 0x30});
    set(TPosTag::u, {0x1B, 0x2D, 0x31});
    set(TPosTag::ae, {0x1B, 0x61, 0x30});
}

int TCustomPosPrinter::GetCodePageNumber(const QString& name) const
{
    for (const TCodePage& page : kBaseCodePages)
        if (name == QStringView(page.name))
            return page.number;
    // An unknown name gives 0, which is also the number of pc437, so the result alone does not
    // tell the two apart.
    return 0;
}

QString TCustomPosPrinter::GetCodePageName(int number) const
{
    for (const TCodePage& page : kBaseCodePages)
        if (page.number == number)
            return QString::fromUtf16(page.name);
    // The empty name tells SetCodePage that the number is not supported; it turns that into an
    // exception.
    return QString();
}

QByteArray TCustomPosPrinter::CodePageCommand(const core::IBundlePtr& attributes) const
{
    // "cp" wins over "code_page", and with neither the page is wpc1252, the one that matches the
    // CP1252 bytes InterpretTags produces for text.
    const QString name = attributes->GetStringDef(
        QStringLiteral("cp"), attributes->GetStringDef(QStringLiteral("code_page"), QStringLiteral("wpc1252")));
    QByteArray out = Bytes({0x1D, 0xF9, 0x07});
    out.append(char(GetCodePageNumber(name) & 0xFF));
    return out;
}

QByteArray TCustomPosPrinter::QRCodeCommand(const QString& content, int errorLevel, int model, int moduleSize) const
{
    // The capacity and the length field count UTF-8 bytes, not characters: "ção" is 3 characters
    // but 5 bytes.
    const QByteArray data = content.toUtf8();
    // Also keeps the store command's two-byte length (len+3) whole.
    CheckQRCapacity(data.size(), errorLevel);
    QByteArray out;
    out.reserve(data.size() + 40);
    // A QR code takes five commands in a row: model, module size, error correction level, storing
    // the data, printing it. Each carries its own length, here 04 00 for 31 41 and the two bytes
    // added next.
    out.append(Bytes({0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41}));
    // The byte 30 plus the model: checked before the sum, which must not overflow.
    out.append(char(0x30 + static_cast<unsigned char>(CheckedByte(model, 0, 0xFF - 0x30, kMsgModeloQR))));
    out.append('\0');
    out.append(Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43}));
    out.append(CheckedByte(moduleSize, 0, 0xFF, kMsgModuloQR));
    out.append(Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45}));
    out.append(char(0x30 + errorLevel));
    out.append(Bytes({0x1D, 0x28, 0x6B}));
    // The length also covers the 31 50 30 that stands before the data: 10 bytes of content give 0D
    // 00.
    AppendWord(out, int(data.size()) + 3);
    out.append(Bytes({0x31, 0x50, 0x30}));
    out.append(data);
    // Prints the symbol stored just before, so it must stay last. Its length of 3 ends at the 30;
    // the 0C after it is a byte of its own.
    out.append(Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30, 0x0C}));
    return out;
}

QByteArray TCustomPosPrinter::BarcodeCommand(TBarcodeKind kind, int height, int moduleWidth, int textPosition,
                                             int font, const QString& content) const
{
    // The selected codes, 0x41 to 0x49, belong to the form of the command that sends a length byte
    // before the data.
    unsigned char m = 0;
    switch (kind) {
    case TBarcodeKind::UPCA: m = 0x41; break;
    case TBarcodeKind::UPCE: m = 0x42; break;
    case TBarcodeKind::EAN13: m = 0x43; break;
    case TBarcodeKind::EAN8: m = 0x44; break;
    // The length form (69), which ESC/POS printers know; the old NUL form (52) is ignored by them.
    case TBarcodeKind::CODE39: m = 0x45; break;
    case TBarcodeKind::CODABAR: m = 0x47; break;
    case TBarcodeKind::CODE93: m = 0x48; break;
    case TBarcodeKind::CODE128: m = 0x49; break;
    default: throw core::EArgumentoInvalido(QStringLiteral("Tipo de Código de Barras não suportado"));
    }
    QByteArray data;
    if (kind == TBarcodeKind::CODE128 && content.startsWith(u"{C")) {
        // Set C carries two digits per byte.
        data = "{C";
        // "{C1234" becomes 7B 43 0C 22: the prefix stays as two characters, then 12 and 34 follow
        // as one byte each.
        const QStringView digits = QStringView(content).mid(2);
        // The arithmetic below makes sense for digits alone, so the content is tested here and not
        // taken on trust from the caller.
        if (!AllDigits(digits))
            throw core::EValidationError(kInvalidBarcodeContent);
        for (qsizetype i = 0; i < digits.size(); i += 2) {
            int value = digits.at(i).unicode() - u'0';
            if (i + 1 < digits.size())
                value = value * 10 + (digits.at(i + 1).unicode() - u'0');
            data.append(char(value));
        }
    } else {
        // Content that passed CheckBarcodeContent is seven-bit, so each character becomes exactly
        // one byte.
        data = content.toLatin1();
    }
    QByteArray out;
    out.reserve(data.size() + 20);
    // Height, module width, font and text position are printer settings that apply to the next
    // barcode, so they must precede the command that prints it.
    out.append(Bytes({0x1D, 0x68}));
    out.append(CheckedByte(height, 0, 0xFF, kMsgAlturaBarras));
    out.append(Bytes({0x1D, 0x77}));
    out.append(CheckedByte(moduleWidth, 0, 0xFF, kMsgLarguraBarras));
    out.append(Bytes({0x1D, 0x66}));
    out.append(CheckedByte(font, 0, 0xFF, kMsgFonteBarras));
    out.append(Bytes({0x1D, 0x48}));
    // A digit character, "0" to "3".
    out.append(char('0' + CheckedByte(textPosition, 0, 3, kMsgPosicaoTextoBarras)));
    out.append(Bytes({0x1D, 0x6B}));
    out.append(char(m));
    if (m >= 0x41) {
        if (data.size() > 0xFF)
            throw core::EValidationError(kInvalidBarcodeContent);
        // The length is that of the encoded data, after set C packing: "{C1234" counts 4, not 6.
        out.append(char(data.size()));
        out.append(data);
    } else {
        out.append(data);
        out.append('\0');
    }
    return out;
}

void TCustomPosPrinter::CheckBarcodeContent(TBarcodeKind kind, const QString& content)
{
    // An enum can hold a number outside its named values when it was cast from an int, so the
    // range is tested before the switch.
    const int k = static_cast<int>(kind);
    if (k < 0 || k > 7)
        throw core::EArgumentoInvalido(QStringLiteral("Tipo de Código de Barras não suportado"));
    const qsizetype n = content.size();
    // The lengths come in pairs with and without the check digit, for example 12 or 13 for EAN13.
    // Only length and digits are tested; a check digit that is given is not recalculated.
    auto digitsOfLength = [&](std::initializer_list<qsizetype> lengths) {
        return std::find(lengths.begin(), lengths.end(), n) != lengths.end() && AllDigits(content);
    };
    bool ok = false;
    switch (kind) {
    case TBarcodeKind::UPCA: ok = digitsOfLength({11, 12}); break;
    case TBarcodeKind::UPCE: ok = digitsOfLength({6, 7, 8, 11, 12}); break;
    case TBarcodeKind::EAN13: ok = digitsOfLength({12, 13}); break;
    case TBarcodeKind::EAN8: ok = digitsOfLength({7, 8}); break;
    case TBarcodeKind::CODE39: {
        // The start and stop "*" may be written or left out. They are removed before the test
        // because "*" is not allowed inside; "**" leaves nothing and is refused. Lower case is
        // refused too.
        QStringView body(content);
        if (n >= 2 && content.startsWith(u'*') && content.endsWith(u'*'))
            body = body.mid(1, n - 2);
        ok = !body.isEmpty();
        for (QChar c : body) {
            const char16_t u = c.unicode();
            if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || QStringView(u" $%+-./").contains(c)))
                ok = false;
        }
        break;
    }
    case TBarcodeKind::CODABAR: {
        auto isStartStop = [](QChar c) { return QStringView(u"ABCDabcd").contains(c); };
        // The length test stands first so that front() and back() are not called on an empty text.
        // Three characters mean a start, a stop and at least one between them, such as "A1B".
        ok = n >= 3 && isStartStop(content.front()) && isStartStop(content.back());
        for (qsizetype i = 1; ok && i < n - 1; ++i)
            ok = IsDigit(content.at(i)) || QStringView(u"$+-./:").contains(content.at(i));
        break;
    }
    case TBarcodeKind::CODE93: ok = n >= 1 && AllSevenBit(content); break;
    case TBarcodeKind::CODE128:
        // At least one character must follow the two of the prefix, so "{B" alone is refused.
        ok = n >= 3 && (content.startsWith(u"{A") || content.startsWith(u"{B") || content.startsWith(u"{C"))
             && AllSevenBit(content);
        // Set C packs digit pairs: anything else cannot be encoded.
        if (ok && content.startsWith(u"{C"))
            ok = AllDigits(QStringView(content).mid(2));
        break;
    }
    // Every symbology's length field is one byte wide.
    if (!ok || n > 255)
        throw core::EValidationError(kInvalidBarcodeContent);
}

char TCustomPosPrinter::CheckedByte(int value, int min, int max, const QString& message)
{
    // The bounds are also held within 0 to 255, so the cast below cannot cut a value even if a
    // caller passes a wider range.
    if (value < std::max(min, 0) || value > std::min(max, 0xFF))
        throw core::EArgumentoInvalido(message);
    // A value above 127 may come back as a negative char. A caller that goes on calculating with
    // it has to cast it to unsigned char first, as QRCodeCommand does for the model.
    return static_cast<char>(static_cast<unsigned char>(value));
}

void TCustomPosPrinter::AppendCheckedWord(QByteArray& out, int value, const QString& message)
{
    if (value < 0 || value > 0xFFFF)
        throw core::EArgumentoInvalido(message);
    AppendWord(out, value);
}

QByteArray TCustomPosPrinter::InterpretTags(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 4 + 16);
    const qsizetype n = text.size();
    qsizetype runStart = 0; // the text not yet sent, up to the current position
    // Replaces the text from "from" to "to", both included: first the pending text before it is
    // converted and sent to out, then the bytes, and runStart moves behind the tag. This keeps
    // text and commands in their written order.
    auto replace = [&](qsizetype from, qsizetype to, const QByteArray& bytes) {
        if (from > runStart)
            out.append(core::ToCp1252(text.mid(runStart, from - runStart)));
        out.append(bytes);
        runStart = to + 1;
    };

    TTag tag;
    qsizetype i = text.indexOf(u'<');
    // A "<" as the last character cannot open a tag, and ParseTag is spared the call.
    while (i >= 0 && i < n - 1) {
        if (!ParseTag(text, i, tag)) {
            // Moves on by one character only, because a real tag may start right after: in "<<n>"
            // the first "<" is text and "<n>" is still found.
            i = text.indexOf(u'<', i + 1);
            continue;
        }
        std::optional<QByteArray> bytes;
        qsizetype end = tag.end;
        if (tag.kind == TTag::Closing) {
            if (tag.name == u"bmp") {
                // Empty but present, so the tag is removed and nothing is sent for it. The escape
                // written by EscaparTags relies on this.
                bytes = QByteArray();
            } else {
                // A closing tag not listed here, such as a "</qrcode>" without its opening, gets
                // no bytes and is printed as text.
                static const std::pair<QStringView, TPosTag> closing[] = {
                    {u"c", TPosTag::c_off}, {u"e", TPosTag::e_off}, {u"s", TPosTag::s_off},
                    {u"n", TPosTag::n_off}, {u"u", TPosTag::u_off}, {u"i", TPosTag::i_off},
                };
                for (const auto& [name, entry] : closing)
                    if (tag.name == name)
                        bytes = m_commandTable[static_cast<size_t>(entry)];
            }
        } else if (IsBlockName(tag.name)) {
            const QString closeTag = QStringLiteral("</") + tag.name.toString() + u'>';
            // The first matching closing tag ends the block, and the content between is not
            // searched for tags. If there is none, only the opening tag stays as text and the scan
            // goes on behind its "<".
            const qsizetype close = text.indexOf(closeTag, tag.end + 1);
            if (close >= 0) {
                bytes = BlockCommand(*this, tag, DesfazerEscape(text.mid(tag.end + 1, close - tag.end - 1)));
                // Extends the replaced range to the final ">" of the block. In "<im>a</im>" the
                // opening ends at 3, the closing tag starts at 5, the content is the one character
                // at 4, and end becomes 9.
                end = close + closeTag.size() - 1;
            }
        } else if (tag.kind == TTag::Plain) {
            const auto& names = PosTagNames();
            for (size_t k = 0; k < names.size(); ++k)
                if (tag.name == names[k]) {
                    bytes = m_commandTable[k];
                    break;
                }
        } else {
            bytes = AttributeTagCommand(*this, tag);
        }
        // Tests whether there is a value, not whether it holds bytes: an empty command still
        // removes its tag, while no value leaves the tag in the pending text.
        if (bytes) {
            replace(i, end, *bytes);
            i = text.indexOf(u'<', end + 1);
        } else {
            i = text.indexOf(u'<', i + 1);
        }
    }
    // Sends the text after the last replaced tag, or the whole text if none was replaced. When a
    // tag ends the text, runStart equals n and nothing is left.
    if (runStart < n)
        out.append(core::ToCp1252(text.mid(runStart)));
    return out;
}

// ---- the operations ---------------------------------------------------------------------

void TCustomPosPrinter::PrintBarcode(TBarcodeKind kind, const QString& content)
{
    // The same defaults a barcode tag without attributes gets: height 50, module width 2, no text,
    // font 1.
    PrintBarcodeEx(kind, 50, 2, 0, 1, content);
}

void TCustomPosPrinter::PrintBarcodeEx(TBarcodeKind kind, int height, int moduleWidth, int textPosition, int font,
                                       const QString& content)
{
    // No code set is added here as it is for a tag: CODE128 content must already start with "{A",
    // "{B" or "{C".
    CheckBarcodeContent(kind, content);
    m_device->Write(BarcodeCommand(kind, height, moduleWidth, textPosition, font, content));
}

void TCustomPosPrinter::PrintQRCode(const QString& content)
{
    // The content is data: a "</qrcode>" in it neither ends the block nor lets tags follow.
    PrintFormatted(QStringLiteral("<qrcode>%s</qrcode>"), {EscaparTags(content)});
}

void TCustomPosPrinter::SetAlignment(int alignment)
{
    // Indexed by the alignment: 0 left, 1 centre, 2 right. Other values send nothing and leave the
    // current alignment in force.
    static const char16_t* tags[] = {u"<ae>", u"<ac>", u"<ad>"};
    if (alignment >= 0 && alignment <= 2)
        PrintTaggedText(QString::fromUtf16(tags[alignment]));
}

void TCustomPosPrinter::SetStyle(const TPosStyle& style)
{
    // Every attribute is written as on or off, so the result does not depend on the style before
    // it. The style stays in force after the text until another style or tag changes it.
    PrintTaggedText(style.underline ? QStringLiteral("<u>") : QStringLiteral("</u>"));
    PrintTaggedText(style.bold ? QStringLiteral("<n>") : QStringLiteral("</n>"));
    PrintTaggedText(style.strikeOut ? QStringLiteral("<s>") : QStringLiteral("</s>"));
    PrintTaggedText(style.italic ? QStringLiteral("<i>") : QStringLiteral("</i>"));
}

void TCustomPosPrinter::SetFont(int font)
{
    // Any other number sends nothing and keeps the current font.
    if (font == 0)
        PrintTaggedText(QStringLiteral("<fa>"));
    else if (font == 1)
        PrintTaggedText(QStringLiteral("<fb>"));
}

void TCustomPosPrinter::SetLineSpacing(int dots)
{
    // Goes through the set tag, so its range check applies: 30 becomes "<set ls=30>" and then 1B
    // 33 1E, while 256 throws.
    PrintFormatted(QStringLiteral("<set ls=%d>"), {dots});
}

// The set tag takes a code page by name: the number is printed as the model's name for it.
void TCustomPosPrinter::SetCodePage(int number)
{
    // The number must be known to this model: 16 gives wpc1252 and ends up as <set cp="wpc1252">.
    // The quotes are needed because ParseTag takes only digits without them.
    const QString name = GetCodePageName(number);
    if (name.isEmpty())
        throw core::EArgumentoInvalido(QStringLiteral("Página de código não suportada: %d"), number);
    PrintTaggedText(QStringLiteral("<set cp=\"") + name + QStringLiteral("\">"));
}

// The models have a single cut command: full and partial cut alike.
void TCustomPosPrinter::Cut(bool)
{
    PrintTaggedText(QStringLiteral("<gui>"));
}

void TCustomPosPrinter::PrintTaggedText(const QString& text)
{
    // The whole text is interpreted before anything is written, so a tag that throws keeps all of
    // this text from the device, not only the part after it.
    const QByteArray bytes = InterpretTags(text);
    // The receipt carries the consumer's document and the card voucher: the log keeps the
    // commands and the shape of the text, never its words.
    if (core::Logger()->IsEnabledFor(core::LogLevel::Debug))
        core::Logger()->Debug(QStringLiteral("Texto enviado p/ impressora: ") +
                              core::MascararDadoPessoal(core::FromCp1252(bytes)));
    m_device->Write(bytes);
}

void TCustomPosPrinter::PrintText(const QString& text, const TPosStyle& style)
{
    // The style goes first because it acts on what follows. Tags inside the text are still
    // interpreted and may change it again.
    SetStyle(style);
    PrintTaggedText(text);
}

void TCustomPosPrinter::PrintFormatted(const QString& format, const std::vector<core::FmtArg>& args)
{
    // The arguments are filled in before the tags are read, so a "<" in an argument can form a
    // tag. Data that must print literally goes through EscaparTags first, as in PrintQRCode.
    PrintTaggedText(core::FormatArgs(format, args));
}

void TCustomPosPrinter::PrintFormattedStyled(const QString& format, const std::vector<core::FmtArg>& args,
                                             const TPosStyle& style)
{
    SetStyle(style);
    PrintFormatted(format, args);
}

void TCustomPosPrinter::PrintLine(const QString& text)
{
    PrintTaggedText(text + QStringLiteral("\r\n"));
}

void TCustomPosPrinter::PrintLineStyled(const QString& text, const TPosStyle& style)
{
    PrintText(text + QStringLiteral("\r\n"), style);
}

void TCustomPosPrinter::PrintFormattedLine(const QString& format, const std::vector<core::FmtArg>& args)
{
    // The line end is added to the format, before the arguments are filled in, and reaches the
    // printer in the same write as the text.
    PrintFormatted(format + QStringLiteral("\r\n"), args);
}

void TCustomPosPrinter::PrintFormattedLineStyled(const QString& format, const std::vector<core::FmtArg>& args,
                                                 const TPosStyle& style)
{
    PrintFormattedStyled(format + QStringLiteral("\r\n"), args, style);
}

void TCustomPosPrinter::Reset()
{
    // Sends 1B 40, the ESC/POS initialise command, which puts styles, alignment and line spacing
    // back to the printer's defaults.
    PrintTaggedText(QStringLiteral("<rs>"));
}

// ---- the print jobs ---------------------------------------------------------------------

namespace {

// Opens the device, makes the bundle's driver over it and runs the job; then, whatever
// happened, releases the driver and closes the device. An error of the job wins over
// one of the closing.
void RunJob(const core::IBundlePtr& settings, IPrintingDevicePtr device, int waitMs,
            const std::function<void(IPosPrinter&)>& job)
{
    const core::ILoggerPtr log = core::Logger();
    log->Debug(QStringLiteral("Opening printing device..."));
    // Stands outside the try: if opening fails, the exception goes straight to the caller and
    // Close is not called.
    device->Open();
    // Holds the job's exception until the device is closed, so that it can be rethrown unchanged
    // afterwards.
    std::exception_ptr failure;
    try {
        log->Debug(QStringLiteral("Creating printer..."));
        // Made inside the try, so an error while choosing or creating the driver also closes the
        // device. The driver goes out of scope at the end of the block and so releases its hold
        // before Close.
        IPosPrinterPtr printer = CreatePosPrinter(
            PrinterModelFromString(settings->GetStringDef(QStringLiteral("printer.escpos.model"), QStringLiteral("DARUMA"))),
            device);
        job(*printer);
    } catch (...) {
        failure = std::current_exception();
    }
    // A file or a memory stream has no printer behind it to give time to.
    const bool wait = device->WaitsAfterClose();
    if (failure) {
        // An error of Close is dropped here because it would hide the reason why the job failed.
        try {
            device->Close();
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }
    // After a successful job an error of Close does reach the caller, so the print counts as
    // failed although its bytes were written.
    device->Close();
    // Gives up this function's reference before the wait; a caller such as that of
    // PrintTextOnDevice may still hold its own.
    device.reset();
    if (wait)
        QThread::msleep(static_cast<unsigned long>(waitMs));
    log->Debug(QStringLiteral("Device was closed succesfully"));
}

void PrintJob(IPosPrinter& printer, const QString& text)
{
    core::Logger()->Debug(QStringLiteral("Printing..."));
    // An exception here skips the success message below and is passed on by RunJob once the device
    // is closed.
    printer.PrintTaggedText(text);
    core::Logger()->Debug(QStringLiteral("Document was printed succesfully"));
}

} // namespace

void PrintTextOnDevice(const core::IBundlePtr& settings, const QString& text, const IPrintingDevicePtr& device)
{
    // The device is opened and closed by the job, so the caller passes it unopened and finds it
    // closed afterwards.
    RunJob(settings, device, 1000, [&](IPosPrinter& printer) { PrintJob(printer, text); });
}

void PrintTextOnPosPrinter(const core::IBundlePtr& settings, const QString& text)
{
    core::Logger()->Debug(QStringLiteral("Printing text..."));
    // Each call makes a new device from the settings and waits a second after closing it, if the
    // device asks for a wait.
    RunJob(settings, CreatePrintingDevice(settings), 1000, [&](IPosPrinter& printer) { PrintJob(printer, text); });
}

bool CheckPosPrinter(const core::IBundlePtr& settings)
{
    core::Logger()->Debug(QStringLiteral("Printing text..."));
    // The check lies in opening the device and creating the driver; the job itself only logs. A
    // failure comes out as an exception, so the function returns true or throws, never false. The
    // wait is 100 ms instead of 1000 because no receipt was sent.
    RunJob(settings, CreatePrintingDevice(settings), 100,
           [](IPosPrinter&) { core::Logger()->Debug(QStringLiteral("printer is online")); });
    return true;
}

void PrintTextToStream(const core::IBundlePtr& settings, const QString& text, QBuffer& stream)
{
    // Takes the same path as a real print, so the stream receives the bytes that the configured
    // model would send to its printer.
    PrintTextOnDevice(settings, text, std::make_shared<TStreamPrintingDevice>(stream));
}

} // namespace printing
