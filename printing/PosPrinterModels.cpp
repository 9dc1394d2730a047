/*
 * Supplies the commands that differ per printer model and the factory that picks a driver.
 * CreatePosPrinter builds the object first and then initializes it, which loads the command table
 * through a virtual method; afterwards the QR, barcode and code page overrides return finished
 * bytes and leave the writing to their caller. Bematech's table loading is different: it prints
 * start-up bytes itself, so the device must be open before the factory runs. The QR commands share
 * one order: encode to UTF-8, check level and byte count against the capacity table, then build
 * the length and level fields.
 */
#include "printing/PosPrinterModels.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "core/Cp1252.h"
#include "core/Exceptions.h"

namespace printing {

namespace {

using TEntry = std::pair<TPosTag, const char*>;

// Every entry is given: a tag left out would keep the previous model's bytes.
void FillCommandTable(TCommandTable& table, std::initializer_list<TEntry> entries)
{
    // Tracks the tags by enum value, so the order of the entries in a model's list does not
    // matter. An empty hex text still counts as given and makes the tag send nothing.
    std::array<bool, static_cast<size_t>(TPosTag::Count)> seen{};
    for (const auto& [tag, hex] : entries) {
        table[static_cast<size_t>(tag)] = QByteArray::fromHex(hex);
        seen[static_cast<size_t>(tag)] = true;
    }
    // Q_ASSERT disappears from release builds, so run a debug build after adding a tag to TPosTag
    // or editing a model's list.
    Q_ASSERT(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
}

// The length fields of the QR commands are two bytes, low first; every caller checked the
// capacity first, which keeps them whole.
void AppendLowHigh(QByteArray& out, qsizetype value)
{
    // Clamps to one past the largest word before narrowing to int. A plain cast could wrap a huge
    // size into a small valid one (0x100000005 would become 5); 0x10000 is still refused by
    // AppendCheckedWord.
    const int campo = static_cast<int>(std::min<qsizetype>(value, 0x10000));
    TCustomPosPrinter::AppendCheckedWord(out, campo, kMsgCapacidadeQR);
}

// The level indexes the models' tables: one outside them would send a wrong symbol.
void CheckErrorLevel(int errorLevel)
{
    // Must run before any table is indexed with the level, as the arrays have exactly four
    // columns.
    if (errorLevel < 0 || errorLevel > 3)
        throw core::EArgumentoInvalido(QStringLiteral("Nível de correção de erros do QRCode inválido"));
}

} // namespace

// ---- DARUMA -----------------------------------------------------------------------------

QByteArray TDarumaPosPrinter::QRCodeCommand(const QString& content, int errorLevel, int, int moduleSize) const
{
    // Indexed by the level 0..3; level 0 is sent as the character '0', the others as letters.
    static constexpr char kLevelLetter[4] = {'0', 'M', 'Q', 'H'};
    const QByteArray data = content.toUtf8();
    CheckQRCapacity(data.size(), errorLevel);
    QByteArray out = QByteArray::fromHex("1B81");
    // The length also counts the module size and level bytes that precede the data: 300 bytes of
    // content give 302, sent as 2E 01.
    AppendLowHigh(out, data.size() + 2);
    out.append(CheckedByte(moduleSize, 0, 0xFF, kMsgModuloQR));
    out.append(kLevelLetter[errorLevel]);
    out.append(data);
    return out;
}

// The reset at construction went out with the base table; its "rs" has the same bytes.
void TDarumaPosPrinter::AfterConstruction()
{
    // Overwrites the base entries in place, so tags interpreted from here on use these bytes.
    FillCommandTable(m_commandTable, {
        {TPosTag::ae, "1B6A30"},   {TPosTag::ac, "1B6A31"},    {TPosTag::ad, "1B6A32"},
        {TPosTag::bp, "07"},       {TPosTag::gui, "1B6D"},     {TPosTag::fa, "1B2101"},
        {TPosTag::fb, "1B2100"},   {TPosTag::n, "1B45"},       {TPosTag::n_off, "1B46"},
        {TPosTag::u, "1B2D31"},    {TPosTag::u_off, "1B2D30"}, {TPosTag::i, "1B3431"},
        {TPosTag::i_off, "1B3430"}, {TPosTag::c, "1B0F"},      {TPosTag::c_off, "12"},
        {TPosTag::e, "1B5731"},    {TPosTag::e_off, "1B5730"}, {TPosTag::s, "1B4731"},
        {TPosTag::s_off, "1B4730"}, {TPosTag::nul, "00"},      {TPosTag::rs, "1B40"},
    });
}

// ---- BEMATECH ---------------------------------------------------------------------------

namespace {

const std::pair<const char*, int> kBematechCodePages[] = {
    {"pc437", 0}, {"pc850", 2}, {"pc860", 3}, {"utf-8", 8}, {"pc866", 17}, {"pc858", 19}, {"pc864", 22},
};

// Bytes a QR symbol holds in byte mode, per version (1..40) and level (L, M, Q, H). The
// content goes out as bytes, so the alphanumeric capacities would pick too small a version.
constexpr int kQRByteCapacity[40][4] = {
    {17, 14, 11, 7},         {32, 26, 20, 14},        {53, 42, 32, 24},        {78, 62, 46, 34},
    {106, 84, 60, 44},       {134, 106, 74, 58},      {154, 122, 86, 64},      {192, 152, 108, 84},
    {230, 180, 130, 98},     {271, 213, 151, 119},    {321, 251, 177, 137},    {367, 287, 203, 155},
    {425, 331, 241, 177},    {458, 362, 258, 194},    {520, 412, 292, 220},    {586, 450, 322, 250},
    {644, 504, 364, 280},    {718, 560, 394, 310},    {792, 624, 442, 338},    {858, 666, 482, 382},
    {929, 711, 509, 403},    {1003, 779, 565, 439},   {1091, 857, 611, 461},   {1171, 911, 661, 511},
    {1273, 997, 715, 535},   {1367, 1059, 751, 593},  {1465, 1125, 805, 625},  {1528, 1190, 868, 658},
    {1628, 1264, 908, 698},  {1732, 1370, 982, 742},  {1840, 1452, 1030, 790}, {1952, 1538, 1112, 842},
    {2068, 1628, 1168, 898}, {2188, 1722, 1228, 958}, {2303, 1809, 1283, 983}, {2431, 1911, 1351, 1051},
    {2563, 1989, 1423, 1093}, {2699, 2099, 1499, 1139}, {2809, 2213, 1579, 1219}, {2953, 2331, 1663, 1273},
};

} // namespace

// Compares case-sensitively. An unknown name yields 0, which is also the number of pc437, so the
// result alone cannot tell the two apart.
int TBematechPosPrinter::GetCodePageNumber(const QString& name) const
{
    for (const auto& [pageName, number] : kBematechCodePages)
        if (name == QLatin1String(pageName))
            return number;
    return 0;
}

// The reverse lookup over the same table. Numbers there are unique, so a name found here converts
// back to the same number; keep that when adding a page.
QString TBematechPosPrinter::GetCodePageName(int number) const
{
    for (const auto& [pageName, pageNumber] : kBematechCodePages)
        if (number == pageNumber)
            return QString::fromLatin1(pageName);
    return {};
}

// Besides filling the table this writes to the device, so each call sends the start-up command
// again. During creation that happens before the reset.
void TBematechPosPrinter::LoadCommandTable()
{
    FillCommandTable(m_commandTable, {
        {TPosTag::ae, "1B6130"},   {TPosTag::ac, "1B6131"},    {TPosTag::ad, "1B6132"},
        {TPosTag::bp, "07"},       {TPosTag::gui, "1B77"},     {TPosTag::fa, "1B4D00"},
        {TPosTag::fb, "1B4D01"},   {TPosTag::n, "1B45"},       {TPosTag::n_off, "1B46"},
        {TPosTag::u, "1B2D01"},    {TPosTag::u_off, "1B2D00"}, {TPosTag::i, "1B34"},
        {TPosTag::i_off, "1B35"},  {TPosTag::c, "1B0F"},       {TPosTag::c_off, "1B48"},
        // Expanded printing is SO (1B 0E) on; DC4 (1B 14) takes it back off.
        {TPosTag::e, "1B0E"},      {TPosTag::e_off, "1B14"},   {TPosTag::s, ""},
        {TPosTag::s_off, ""},      {TPosTag::nul, "00"},       {TPosTag::rs, "1B40"},
    });
    // Start-up command (1D F9 20 00); each character stands for its Windows-1252 byte.
    const QChar startUp[] = {QChar(0x1D), QChar(0xF9), QChar(0x20), QChar(0x00)};
    // The length 4 is passed because the last character is NUL, where a constructor without a
    // length would stop. None of the four characters opens a tag.
    PrintTaggedText(QString(startUp, 4));
}

QByteArray TBematechPosPrinter::QRCodeCommand(const QString& content, int errorLevel, int, int moduleSize) const
{
    const QByteArray data = content.toUtf8();
    // Counts UTF-8 bytes, not characters: an "é" takes two. It also validates the level, which is
    // sent as a raw byte and used as a table index below.
    CheckQRCapacity(data.size(), errorLevel);
    const int length = static_cast<int>(data.size());
    QByteArray out = QByteArray::fromHex("1D6B51");
    out.append(static_cast<char>(errorLevel));
    // Twice the module size in one byte: checked before the product, which must not overflow.
    const int modulo = static_cast<unsigned char>(CheckedByte(moduleSize, 0, 0xFF / 2, kMsgModuloQR));
    out.append(static_cast<char>(2 * modulo));
    // This model is told the symbol version explicitly, so it must be computed from the same byte
    // length that is sent.
    out.append(static_cast<char>(QRVersion(length, errorLevel)));
    out.append('\x01');
    // Low and high byte of the length: mod and div 256 (255 would corrupt long contents).
    AppendLowHigh(out, length);
    out.append(data);
    return out;
}

// Sends height, module width, text position and font as separate commands ahead of the barcode
// itself. All values are checked before the first byte is appended, so a refusal leaves no partial
// command.
QByteArray TBematechPosPrinter::BarcodeCommand(TBarcodeKind kind, int height, int moduleWidth, int textPosition,
                                               int font, const QString& content) const
{
    // Repeated here because the method is public and may be called without going through the
    // printing methods.
    CheckBarcodeContent(kind, content);
    QString text = content;
    char symbology = 0;
    switch (kind) {
    case TBarcodeKind::UPCA: symbology = 0x41; break;
    case TBarcodeKind::UPCE: symbology = 0x42; break;
    case TBarcodeKind::EAN13: symbology = 0x02; break;
    case TBarcodeKind::EAN8: symbology = 0x44; break;
    // The size test below stops a lone "*" from counting as both start and stop character.
    case TBarcodeKind::CODE39:
        symbology = 0x34;
        // Content that already carries its start and stop asterisks keeps them as they are.
        if (!(text.size() >= 2 && text.startsWith(u'*') && text.endsWith(u'*')))
            text = u'*' + text + u'*';
        break;
    case TBarcodeKind::CODABAR: symbology = 0x47; break;
    case TBarcodeKind::CODE93: symbology = 0x48; break;
    case TBarcodeKind::CODE128:
        symbology = 0x49;
        // This model takes code set C digits as text, unpacked.
        if (text.startsWith(QLatin1String("{C")))
            text = text.mid(2);
        break;
    default: throw core::EArgumentoInvalido(QStringLiteral("Tipo de Código de Barras não suportado"));
    }
    // Measured after the asterisks or the "{C" prefix were handled, so the length byte matches
    // what is really sent. The kinds below 0x41, EAN13 and CODE39, have no such byte and skip the
    // limit here.
    const QByteArray bytes = core::ToCp1252(text);
    // The one-byte length counts the content as it is sent.
    if (static_cast<unsigned char>(symbology) >= 0x41 && bytes.size() > 0xFF)
        throw core::EValidationError(kInvalidBarcodeContent);
    const char altura = CheckedByte(height, 0, 0xFF, kMsgAlturaBarras);
    const char largura = CheckedByte(moduleWidth, 0, 0xFF, kMsgLarguraBarras);
    const char posicao = CheckedByte(textPosition, 0, 0xFF, kMsgPosicaoTextoBarras);
    const char fonte = CheckedByte(font, 0, 0xFF, kMsgFonteBarras);

    QByteArray out;
    out.append("\x1D\x68", 2).append(altura);
    out.append("\x1D\x77", 2).append(largura);
    out.append("\x1D\x48", 2).append(posicao);
    out.append("\x1D\x66", 2).append(fonte);
    // The explicit 5 keeps the two NUL bytes, at which a plain C string would end.
    out.append("\x1D\x6B\x84\x00\x00", 5);
    out.append("\x1D\x48", 2).append(posicao);
    out.append("\x1D\x6B", 2).append(symbology);
    // Example: CODE128 content "{C1234" was cut to "1234" and goes out as 49 04 31 32 33 34 00,
    // while an EAN13 goes out as 02, its digits and 00.
    if (static_cast<unsigned char>(symbology) >= 0x41)
        out.append(static_cast<char>(bytes.size()));
    out.append(bytes);
    out.append('\0');
    return out;
}

// A base class method that lives here because it needs the capacity table. It reads the last row,
// version 40: 1300 bytes pass at level Q (1663) but are refused at H (1273).
void TCustomPosPrinter::CheckQRCapacity(qsizetype bytes, int errorLevel)
{
    CheckErrorLevel(errorLevel);
    if (bytes > kQRByteCapacity[39][errorLevel])
        throw core::EArgumentoInvalido(kMsgCapacidadeQR);
}

// Capacity grows with the version in every column, so the first row that fits is the smallest
// symbol. 100 bytes at level M skip version 5 (84) and give 6 (106); a length of 0 gives version
// 1.
int TBematechPosPrinter::QRVersion(int lengthInBytes, int errorLevel)
{
    CheckErrorLevel(errorLevel);
    for (int version = 1; version <= 40; ++version)
        if (kQRByteCapacity[version - 1][errorLevel] >= lengthInBytes)
            return version;
    throw core::EArgumentoInvalido(kMsgCapacidadeQR);
}

// ---- NITERE -----------------------------------------------------------------------------

QByteArray TNiterePosPrinter::QRCodeCommand(const QString& content, int errorLevel, int model, int moduleSize) const
{
    const QByteArray data = content.toUtf8();
    CheckQRCapacity(data.size(), errorLevel);
    QByteArray out;
    // Model 2 is sent as 00 and every other number as 01, without an error.
    out.append(QByteArray::fromHex("1D286B03003141")).append(model == 2 ? '\x00' : '\x01');
    // Module sizes under 2, negative ones included, are raised to 2; those over 255 are refused.
    out.append(QByteArray::fromHex("1D286B03003142"))
        .append(CheckedByte(std::max(2, moduleSize), 0, 0xFF, kMsgModuloQR));
    out.append(QByteArray::fromHex("1D286B0300314300"));
    // The level is sent one higher than the internal 0..3, so L is 1 and H is 4.
    out.append(QByteArray::fromHex("1D286B03003145")).append(static_cast<char>(errorLevel + 1));
    out.append(QByteArray::fromHex("1D286B"));
    // The three extra bytes are 31 50 31, appended after the length and before the data: 10 bytes
    // of content give 13, sent as 0D 00.
    AppendLowHigh(out, data.size() + 3);
    out.append(QByteArray::fromHex("315031")).append(data);
    out.append(QByteArray::fromHex("1D286B0300315131"));
    return out;
}

// "cp" wins when both attributes are present, and with neither the page is wpc1252. The number
// comes from the base class table, since this model does not replace it.
QByteArray TNiterePosPrinter::CodePageCommand(const core::IBundlePtr& attributes) const
{
    QString name = QStringLiteral("wpc1252");
    if (attributes->Contains(QStringLiteral("cp")))
        name = attributes->GetString(QStringLiteral("cp"));
    else if (attributes->Contains(QStringLiteral("code_page")))
        name = attributes->GetString(QStringLiteral("code_page"));
    QByteArray out("\x1B\x74", 2);
    out.append(static_cast<char>(GetCodePageNumber(name)));
    return out;
}

// ---- the factory ------------------------------------------------------------------------

IPosPrinterPtr CreatePosPrinter(TPosPrinterModel model, const IPrintingDevicePtr& device)
{
    // Constructors are protected and open to this friend function, which std::make_shared could
    // not use; hence reset with new.
    std::shared_ptr<TCustomPosPrinter> printer;
    switch (model) {
    case TPosPrinterModel::DARUMA: printer.reset(new TDarumaPosPrinter(device)); break;
    case TPosPrinterModel::ELGIN: printer.reset(new TEpsonPosPrinter(device)); break;
    case TPosPrinterModel::BEMATECH: printer.reset(new TBematechPosPrinter(device)); break;
    case TPosPrinterModel::NITERE: printer.reset(new TNiterePosPrinter(device)); break;
    }
    // A model value outside the enum matches no case and leaves the pointer empty, so it is
    // refused before anything is written.
    if (!printer)
        throw core::EArgumentoInvalido(QStringLiteral("Modelo de impressora inválido"));
    // Kept out of the constructor because virtual calls made there would not reach the model's
    // overrides. If it throws, the caller gets no printer.
    printer->Initialize();
    return printer;
}

} // namespace printing
