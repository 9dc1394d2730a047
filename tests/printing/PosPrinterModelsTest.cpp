/*
 * Checks the bytes and the refusals of the four receipt-printer drivers, mostly one command
 * builder at a time. A Station opens a memory-backed device, creates the driver on it and sets
 * aside what the driver sent at creation. The tests then call builders such as CommandTable,
 * CodePageCommand, QRCodeCommand and BarcodeCommand and compare the returned bytes with hex
 * tables, so only the start-up test looks at what reached the device. ExpectRaises checks both the
 * type and the text of an error. BEMATECH has tests of its own because its code pages, QR versions
 * and barcode form differ from the base model's.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <array>
#include <algorithm>
#include <vector>

#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "printing/PosPrinterModels.h"
#include "printing/StreamPrintingDevice.h"

using namespace printing;

namespace {

// Spaces in the literal are skipped by fromHex, so the tables below may group bytes freely.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// A driver of the model over an open memory stream; its start-up bytes are kept apart.
struct Station
{
    // The order matters: the device must be open before CreatePosPrinter, because the driver
    // writes its start-up bytes while it is being created. The snapshot is taken straight
    // afterwards, before anything else can add to the buffer.
    explicit Station(TPosPrinterModel model)
    {
        device = std::make_shared<TStreamPrintingDevice>(buffer);
        device->Open();
        printer = std::dynamic_pointer_cast<TCustomPosPrinter>(CreatePosPrinter(model, device));
        startUp = buffer.data();
    }

    // Declared first so that it is destroyed last, after the driver and the device that were built
    // on it.
    QBuffer buffer;
    std::shared_ptr<TStreamPrintingDevice> device;
    std::shared_ptr<TCustomPosPrinter> printer;
    QByteArray startUp;
};

// Only an exception of type E is caught here. One of another type leaves the function and fails
// the test by itself, so a right message on the wrong type does not pass.
template <typename E, typename F>
void ExpectRaises(F&& call, const char* message, const std::string& where)
{
    try {
        call();
        ADD_FAILURE() << where << ": nothing raised";
    } catch (const E& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(message)) << where;
    }
}

// An unknown tag gives names.size(), one past the last valid index, so the caller must check the
// result before indexing a command table with it.
size_t TagIndex(const char* tag)
{
    const auto& names = PosTagNames();
    const auto it = std::find(names.begin(), names.end(), QString::fromLatin1(tag));
    return static_cast<size_t>(it - names.begin());
}

// Values are stored as strings, numbers included, in the form "30" that the cases below use.
core::IBundlePtr Attributes(const std::vector<std::pair<const char*, const char*>>& items)
{
    auto bundle = core::TBundle::Create();
    for (const auto& [name, value] : items)
        bundle->SetString(QString::fromLatin1(name), QString::fromLatin1(value));
    return bundle;
}

} // namespace

// Compares the fixed command of each tag with the table of each model. ELGIN and NITERE share the
// base column, while DARUMA and BEMATECH have their own. An empty string means that the model
// knows the tag but has no command for it, as with "i" on the base model or "s" on BEMATECH.
TEST(PosPrinterModelsTest, CommandTablesOfEveryModel)
{
    struct Row { const char* tag; const char* base; const char* daruma; const char* bematech; };
    const Row rows[] = {
        {"ae", "1B6130", "1B6A30", "1B6130"}, {"ac", "1B6131", "1B6A31", "1B6131"},
        {"ad", "1B6132", "1B6A32", "1B6132"}, {"bp", "07", "07", "07"},
        {"gui", "1D5631", "1B6D", "1B77"},    {"fa", "1B4D30", "1B2101", "1B4D00"},
        {"fb", "1B4D31", "1B2100", "1B4D01"}, {"n", "1B4531", "1B45", "1B45"},
        {"/n", "1B4530", "1B46", "1B46"},     {"u", "1B2D31", "1B2D31", "1B2D01"},
        {"/u", "1B2D30", "1B2D30", "1B2D00"}, {"i", "", "1B3431", "1B34"},
        {"/i", "", "1B3430", "1B35"},         {"c", "1B0F", "1B0F", "1B0F"},
        {"/c", "12", "12", "1B48"},           {"e", "", "1B5731", "1B0E"},
        {"/e", "", "1B5730", "1B14"},         {"s", "1B4731", "1B4731", ""},
        {"/s", "1B4730", "1B4730", ""},       {"nul", "00", "00", "00"},
        {"rs", "1B40", "1B40", "1B40"},
    };
    // Equal sizes, together with the lookup of each row below, make this fail when a tag is added
    // to the language without a row here.
    ASSERT_EQ(std::size(rows), PosTagNames().size());
    Station elgin(TPosPrinterModel::ELGIN), nitere(TPosPrinterModel::NITERE);
    Station daruma(TPosPrinterModel::DARUMA), bematech(TPosPrinterModel::BEMATECH);
    for (const Row& row : rows) {
        const size_t index = TagIndex(row.tag);
        // An ASSERT rather than an EXPECT, since the lines below would index the tables out of
        // range with a tag that was not found.
        ASSERT_LT(index, PosTagNames().size()) << row.tag;
        EXPECT_EQ(elgin.printer->CommandTable()[index].toHex(), Hex(row.base).toHex()) << "ELGIN " << row.tag;
        EXPECT_EQ(nitere.printer->CommandTable()[index].toHex(), Hex(row.base).toHex()) << "NITERE " << row.tag;
        EXPECT_EQ(daruma.printer->CommandTable()[index].toHex(), Hex(row.daruma).toHex()) << "DARUMA " << row.tag;
        EXPECT_EQ(bematech.printer->CommandTable()[index].toHex(), Hex(row.bematech).toHex()) << "BEMATECH " << row.tag;
    }
}

TEST(PosPrinterModelsTest, StartUpBytesOfEveryModel)
{
    const std::pair<TPosPrinterModel, const char*> cases[] = {
        {TPosPrinterModel::DARUMA, "1B40"},
        {TPosPrinterModel::ELGIN, "1B40"},
        {TPosPrinterModel::BEMATECH, "1DF920001B40"},
        {TPosPrinterModel::NITERE, "1B40"},
    };
    // The temporary Station is enough, because the bytes of interest were captured in its
    // constructor.
    for (const auto& [model, hex] : cases)
        EXPECT_EQ(Station(model).startUp.toHex(), Hex(hex).toHex()) << PrinterModelToString(model).toStdString();
}

TEST(PosPrinterModelsTest, BematechCodePageTable)
{
    Station bematech(TPosPrinterModel::BEMATECH);
    const std::pair<const char*, int> known[] = {{"pc437", 0}, {"pc850", 2},  {"pc860", 3}, {"utf-8", 8},
                                                 {"pc866", 17}, {"pc858", 19}, {"pc864", 22}};
    // Each pair is checked in both directions, from name to number and back, so the two lookups
    // cannot drift apart.
    for (const auto& [name, number] : known) {
        EXPECT_EQ(bematech.printer->GetCodePageNumber(QString::fromLatin1(name)), number) << name;
        EXPECT_EQ(bematech.printer->GetCodePageName(number), QString::fromLatin1(name)) << number;
    }
    // Names of the base table this model lacks, other case, numbers as text: all 0.
    for (const char* name : {"katakana", "wpc1252", "pc863", "PC850", "16", ""})
        EXPECT_EQ(bematech.printer->GetCodePageNumber(QString::fromLatin1(name)), 0) << name;
    // A number without a page gives an empty name. The opposite lookup has no such mark: an
    // unknown name gives 0, which is also the number of pc437, so a caller cannot tell the two
    // apart.
    for (int number : {1, 16, 23, -1})
        EXPECT_TRUE(bematech.printer->GetCodePageName(number).isEmpty()) << number;
}

TEST(PosPrinterModelsTest, DarumaAndNitereUseTheBaseCodePageTable)
{
    // utf-8 gives 0 here because the base table has no such name, whereas BEMATECH knows it as 8.
    const std::pair<const char*, int> names[] = {{"pc850", 2}, {"wpc1252", 16}, {"tcvn-3", 30}, {"utf-8", 0}};
    for (TPosPrinterModel model : {TPosPrinterModel::DARUMA, TPosPrinterModel::NITERE}) {
        Station station(model);
        for (const auto& [name, number] : names)
            EXPECT_EQ(station.printer->GetCodePageNumber(QString::fromLatin1(name)), number)
                << PrinterModelToString(model).toStdString() << " " << name;
    }
}

// Follows a page name from the tag's attributes to the selection command. NITERE sends 1B 74 and
// the number, BEMATECH 1D F9 07 and the number.
TEST(PosPrinterModelsTest, CodePageSelectionCommands)
{
    struct Case { const char* what; std::vector<std::pair<const char*, const char*>> attrs;
                  const char* nitere; const char* bematech; };
    // When both names are given, cp wins over code_page: pc866 is 17, sent as 11. With neither,
    // wpc1252 is looked up, which is 16 (hex 10) in NITERE's table but missing from BEMATECH's and
    // so 0. The value "16" is looked up as a name too, is not found and gives 0, not page 16.
    const Case cases[] = {
        {"cp pc850", {{"cp", "pc850"}}, "1B7402", "1DF90702"},
        {"code_page pc860", {{"code_page", "pc860"}}, "1B7403", "1DF90703"},
        {"cp before code_page", {{"code_page", "pc860"}, {"cp", "pc866"}}, "1B7411", "1DF90711"},
        {"neither: wpc1252", {{"ls", "30"}}, "1B7410", "1DF90700"},
        {"a number is no name", {{"cp", "16"}}, "1B7400", "1DF90700"},
        {"utf-8", {{"cp", "utf-8"}}, "1B7400", "1DF90708"},
    };
    Station nitere(TPosPrinterModel::NITERE), bematech(TPosPrinterModel::BEMATECH);
    for (const Case& c : cases) {
        const auto attrs = Attributes(c.attrs);
        EXPECT_EQ(nitere.printer->CodePageCommand(attrs).toHex(), Hex(c.nitere).toHex()) << c.what;
        EXPECT_EQ(bematech.printer->CodePageCommand(attrs).toHex(), Hex(c.bematech).toHex()) << c.what;
    }
}

// The arguments are the content, the error level 0 to 3, the QR model and the module size. Each
// driver lays them out in its own way, and the content length counts UTF-8 bytes with the low byte
// first.
TEST(PosPrinterModelsTest, QRCodeCommands)
{
    const QString long300(300, u'x');
    const QByteArray x300(300, 'x');
    struct Case { TPosPrinterModel model; QString content; int level; int qrModel; int moduleSize; QByteArray bytes; };
    // DARUMA's length includes the size and level bytes: 3 + 2 gives 05 00, and 300 + 2 = 302
    // gives 2E 01. Its levels 0 to 3 go out as 30, 4D, 51 and 48. BEMATECH sends the level, twice
    // the module size (4 becomes 08), the version and the plain length. NITERE sends level + 1 and
    // adds 3 to the length, so 300 becomes 303, or 2F 01; its module size 1 goes out as 2. The QR
    // model shows only in NITERE's bytes, where 2 is sent as 00 and 1 as 01.
    const Case cases[] = {
        {TPosPrinterModel::DARUMA, "abc", 0, 2, 4, Hex("1B81050004306162 63")},
        {TPosPrinterModel::DARUMA, "abc", 3, 1, 6, Hex("1B8105000648616263")},
        {TPosPrinterModel::DARUMA, "ç", 1, 2, 4, Hex("1B810400044DC3A7")},
        {TPosPrinterModel::DARUMA, "abc", 2, 2, 4, Hex("1B8105000451616263")},
        {TPosPrinterModel::DARUMA, long300, 0, 2, 4, Hex("1B812E010430") + x300},
        {TPosPrinterModel::BEMATECH, "abc", 0, 2, 4, Hex("1D6B51000801010300616263")},
        {TPosPrinterModel::BEMATECH, "ç", 3, 1, 3, Hex("1D6B5103060101 0200C3A7")},
        // 300 bytes: 2C 01 (mod and div 256); at L they need version 11 (271 < 300 <= 321).
        {TPosPrinterModel::BEMATECH, long300, 0, 2, 4, Hex("1D6B5100080B012C01") + x300},
        {TPosPrinterModel::BEMATECH, QString(256, u'y'), 1, 2, 2, Hex("1D6B5101040C010001") + QByteArray(256, 'y')},
        {TPosPrinterModel::NITERE, "abc", 0, 2, 4,
         Hex("1D286B0300314100 1D286B0300314204 1D286B0300314300 1D286B0300314501 1D286B0600315031616263"
             "1D286B0300315131")},
        {TPosPrinterModel::NITERE, "ç", 3, 1, 1,
         Hex("1D286B0300314101 1D286B0300314202 1D286B0300314300 1D286B0300314504 1D286B0500315031C3A7"
             "1D286B0300315131")},
        {TPosPrinterModel::NITERE, long300, 2, 2, 8,
         Hex("1D286B0300314100 1D286B0300314208 1D286B0300314300 1D286B0300314503 1D286B2F01315031") + x300 +
             Hex("1D286B0300315131")},
    };
    for (const Case& c : cases) {
        // A new Station for each case, so no case depends on what another did to the driver.
        Station station(c.model);
        EXPECT_EQ(station.printer->QRCodeCommand(c.content, c.level, c.qrModel, c.moduleSize).toHex(), c.bytes.toHex())
            << PrinterModelToString(c.model).toStdString() << " " << c.content.left(10).toStdString() << " level "
            << c.level;
    }
}

TEST(PosPrinterModelsTest, QRErrorLevelOutsideTheTablesIsRefused)
{
    for (TPosPrinterModel model : {TPosPrinterModel::DARUMA, TPosPrinterModel::BEMATECH, TPosPrinterModel::NITERE}) {
        Station station(model);
        // -1 and 4 lie just outside the range. 48 is hex 30, the byte DARUMA sends for level 0; it
        // is refused as input, so callers must pass the index and not the byte that is printed.
        for (int level : {-1, 4, 48})
            ExpectRaises<core::EArgumentoInvalido>(
                [&] { station.printer->QRCodeCommand(QStringLiteral("abc"), level, 2, 4); },
                "Nível de correção de erros do QRCode inválido",
                PrinterModelToString(model).toStdString() + " level " + std::to_string(level));
    }
}

// QRVersion gives the smallest version whose byte capacity at the level holds the length. It is
// static, so no driver or device is needed.
TEST(PosPrinterModelsTest, QRVersionByByteCapacity)
{
    struct Case { int length; int level; int version; };
    // The lengths sit in pairs on both sides of a limit: at level 0, 17 bytes still fit version 1
    // and 18 need version 2. A higher level leaves less room, so 1273 bytes take version 25 at
    // level 0 but version 40, the last one, at level 3. An empty content still gets version 1.
    const Case cases[] = {
        {0, 0, 1},      {17, 0, 1},     {18, 0, 2},     {25, 0, 2},      {271, 0, 10},   {272, 0, 11},
        {1273, 0, 25},  {2953, 0, 40},  {14, 1, 1},     {15, 1, 2},      {213, 1, 10},   {214, 1, 11},
        {2331, 1, 40},  {11, 2, 1},     {12, 2, 2},     {509, 2, 21},    {510, 2, 22},   {1663, 2, 40},
        {7, 3, 1},      {8, 3, 2},      {98, 3, 9},     {99, 3, 10},     {1219, 3, 39},  {1220, 3, 40},
        {1273, 3, 40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TBematechPosPrinter::QRVersion(c.length, c.level), c.version)
            << c.length << " bytes at level " << c.level;

    // The first four lengths are one byte more than version 40 holds at each level, for example
    // 2954 against 2953 at level 0.
    const std::pair<int, int> tooLong[] = {{2954, 0}, {2332, 1}, {1664, 2}, {1274, 3}, {4296, 0}};
    // The bindings are copied into named captures because a lambda could not capture structured
    // bindings directly before C++20.
    for (const auto& [length, level] : tooLong)
        ExpectRaises<core::EArgumentoInvalido>([length = length, level = level] { TBematechPosPrinter::QRVersion(length, level); },
                                               "A quantidade de caracteres é maior que a capacidade do QRCode",
                                               std::to_string(length) + " at " + std::to_string(level));
    // Ten bytes would fit easily, so only the level can be the cause of this error.
    ExpectRaises<core::EArgumentoInvalido>([] { TBematechPosPrinter::QRVersion(10, 4); },
                                           "Nível de correção de erros do QRCode inválido", "level 4");
}

TEST(PosPrinterModelsTest, BematechQRContentOverCapacityIsRefused)
{
    // The same limit seen through QRCodeCommand, which needs the version for BEMATECH's header and
    // so passes on the refusal of QRVersion.
    Station bematech(TPosPrinterModel::BEMATECH);
    ExpectRaises<core::EArgumentoInvalido>(
        [&] { bematech.printer->QRCodeCommand(QString(1274, u'z'), 3, 2, 4); },
        "A quantidade de caracteres é maior que a capacidade do QRCode", "1274 bytes at H");
    // Characters count by their UTF-8 bytes: 1166 "ç" are 2332 bytes, one over version 40 at M.
    ExpectRaises<core::EArgumentoInvalido>(
        [&] { bematech.printer->QRCodeCommand(QString(1166, u'ç'), 1, 2, 4); },
        "A quantidade de caracteres é maior que a capacidade do QRCode", "2332 bytes at M");
}

TEST(PosPrinterModelsTest, BematechBarcodes)
{
    // Common head for height 50, module width 2, no text line, font B.
    const char* head = "1D6832 1D7702 1D4800 1D6601 1D6B840000 1D4800";
    struct Case { TBarcodeKind kind; const char* content; const char* tail; };
    // Most kinds carry a length byte, such as 0B for the 11 digits of UPCA, and still end in 00.
    // EAN13 and CODE39 have no length and rely on that final 00. CODE39 gets its asterisks added
    // when they are absent, so ABC and *ABC* give the same bytes. For CODE128 the prefix {C is
    // dropped and the digits go out as characters, 1234 as 31 32 33 34 with length 04, while {A
    // and {B stay in the data and count in the length.
    const Case cases[] = {
        {TBarcodeKind::UPCA, "12345678901", "1D6B410B3132333435363738393031 00"},
        {TBarcodeKind::UPCE, "123456", "1D6B4206313233343536 00"},
        {TBarcodeKind::EAN13, "1234567890128", "1D6B0231323334353637383930313238 00"},
        {TBarcodeKind::EAN8, "1234567", "1D6B4407 31323334353637 00"},
        {TBarcodeKind::CODE39, "ABC", "1D6B34 2A4142432A 00"},
        {TBarcodeKind::CODE39, "*ABC*", "1D6B34 2A4142432A 00"},
        {TBarcodeKind::CODE39, "A-1", "1D6B34 2A412D312A 00"},
        {TBarcodeKind::CODABAR, "A123B", "1D6B4705 4131323342 00"},
        {TBarcodeKind::CODE93, "ab*", "1D6B4803 61622A 00"},
        {TBarcodeKind::CODE128, "{C1234", "1D6B4904 31323334 00"},
        {TBarcodeKind::CODE128, "{A12", "1D6B4904 7B413132 00"},
        {TBarcodeKind::CODE128, "{Bxy", "1D6B4904 7B427879 00"},
    };
    Station bematech(TPosPrinterModel::BEMATECH);
    for (const Case& c : cases)
        EXPECT_EQ(bematech.printer->BarcodeCommand(c.kind, 50, 2, 0, 1, QString::fromLatin1(c.content)).toHex(),
                  (Hex(head) + Hex(c.tail)).toHex())
            << c.content;

    // The text position goes out as a byte, not as a digit character.
    EXPECT_EQ(bematech.printer->BarcodeCommand(TBarcodeKind::CODE128, 80, 3, 3, 0, QStringLiteral("{C12")).toHex(),
              Hex("1D6850 1D7703 1D4803 1D6600 1D6B840000 1D4803 1D6B4902313200").toHex());
}

TEST(PosPrinterModelsTest, BematechBarcodeChecksComeFirst)
{
    Station bematech(TPosPrinterModel::BEMATECH);
    // The content checks are the same as for the base model, although BEMATECH rewrites some
    // content afterwards. A lone asterisk as in *ABC is refused, not completed, and CODE128
    // content must already carry its set prefix here, so plain 1234 fails.
    const std::pair<TBarcodeKind, const char*> invalid[] = {
        {TBarcodeKind::EAN13, "123"}, {TBarcodeKind::CODE39, "abc"}, {TBarcodeKind::CODE39, "*ABC"},
        {TBarcodeKind::CODE128, "1234"}, {TBarcodeKind::UPCA, ""},
    };
    for (const auto& [kind, content] : invalid)
        ExpectRaises<core::EValidationError>(
            [&, kind = kind, content = content] { bematech.printer->BarcodeCommand(kind, 50, 2, 0, 1, QString::fromLatin1(content)); },
            "Conteúdo inválido para geração do código de barras", content);
    // One below and one above the values of the supported kinds. They raise EArgumentoInvalido,
    // while bad content for a known kind raises EValidationError.
    for (int kind : {-1, 8})
        ExpectRaises<core::EArgumentoInvalido>(
            [&] { bematech.printer->BarcodeCommand(static_cast<TBarcodeKind>(kind), 50, 2, 0, 1, QStringLiteral("123")); },
            "Tipo de Código de Barras não suportado", std::to_string(kind));
}

// Numbers and lengths the commands carry in one or two bytes: every model prints them whole or
// refuses the text with a message; nothing is cut into the bytes of other commands.
TEST(PosPrinterModelsTest, TagNumbersAndLengthsPrintWholeOrAreRefused)
{
    const char* capacidade = "A quantidade de caracteres é maior que a capacidade do QRCode";
    const char* modulo = "Tamanho do módulo do QRCode inválido";
    // 2953 bytes is the most a QR code holds at level 0, so this text must print whole on each
    // model, and one byte more must be refused.
    const QString qr2953 = QStringLiteral("<qrcode>") + QString(2953, u'x') + QStringLiteral("</qrcode>");
    struct Case
    {
        // Kept as a QString because several texts are thousands of characters long and put
        // together at run time.
        QString text;
        // DARUMA, ELGIN, BEMATECH, NITERE: the refusal, or nullptr when it prints.
        std::array<const char*, 4> refused;
        // Left empty in the rows that are refused on each model. An empty array is contained in
        // any other, so only the refusal check has force there.
        QByteArray whole; // what a print holds, unbroken
    };
    // The values sit at the edges of what the bytes can hold. 65534 characters plus DARUMA's 2
    // would be 65536 and wrap a two-byte length to 0. A module size of 128 fits one byte, but
    // BEMATECH doubles it to 256 and must refuse. The huge QR model is refused by ELGIN alone,
    // which puts the model in its command. For CODE128, 254 characters plus the prefix {B make
    // 256, one more than the one-byte length can count.
    const Case cases[] = {
        {QStringLiteral("<qrcode>") + QString(65534, u'x') + QStringLiteral("</qrcode>"),
         {capacidade, capacidade, capacidade, capacidade}, {}},
        {qr2953, {nullptr, nullptr, nullptr, nullptr}, QByteArray(2953, 'x')},
        {QStringLiteral("<qrcode>") + QString(2954, u'x') + QStringLiteral("</qrcode>"),
         {capacidade, capacidade, capacidade, capacidade}, {}},
        {QStringLiteral("<qrcode ecl=3>") + QString(1274, u'x') + QStringLiteral("</qrcode>"),
         {capacidade, capacidade, capacidade, capacidade}, {}},
        {QStringLiteral("<qrcode m=2147483647>abc</qrcode>"), {nullptr, "Modelo do QRCode inválido", nullptr, nullptr},
         "abc"},
        {QStringLiteral("<qrcode ms=1073741824>abc</qrcode>"), {modulo, modulo, modulo, modulo}, {}},
        {QStringLiteral("<qrcode ms=256>abc</qrcode>"), {modulo, modulo, modulo, modulo}, {}},
        // BEMATECH sends twice the size.
        {QStringLiteral("<qrcode ms=128>abc</qrcode>"), {nullptr, nullptr, modulo, nullptr}, "abc"},
        {QStringLiteral("<qrcode ecl=2147483647>abc</qrcode>"),
         {"Nível de correção de erros do QRCode inválido", "Nível de correção de erros do QRCode inválido",
          "Nível de correção de erros do QRCode inválido", "Nível de correção de erros do QRCode inválido"},
         {}},
        {QStringLiteral("<set ls=255>"), {nullptr, nullptr, nullptr, nullptr}, Hex("1B33FF")},
        {QStringLiteral("<set ls=256>"),
         {"Espaçamento entre linhas inválido", "Espaçamento entre linhas inválido", "Espaçamento entre linhas inválido",
          "Espaçamento entre linhas inválido"},
         {}},
        {QStringLiteral("<set lm=65535>"), {nullptr, nullptr, nullptr, nullptr}, Hex("1D4CFFFF")},
        {QStringLiteral("<set lm=65536>"),
         {"Margem esquerda inválida", "Margem esquerda inválida", "Margem esquerda inválida", "Margem esquerda inválida"},
         {}},
        {QStringLiteral("<set paw=2147483647>"),
         {"Largura da área de impressão inválida", "Largura da área de impressão inválida",
          "Largura da área de impressão inválida", "Largura da área de impressão inválida"},
         {}},
        {QStringLiteral("<bmp i=1 x=256>"),
         {"Escala da imagem inválida", "Escala da imagem inválida", "Escala da imagem inválida",
          "Escala da imagem inválida"},
         {}},
        {QStringLiteral("<code128 h=256>12</code128>"),
         {"Altura do código de barras inválida", "Altura do código de barras inválida",
          "Altura do código de barras inválida", "Altura do código de barras inválida"},
         {}},
        {QStringLiteral("<code128 mw=2147483647>12</code128>"),
         {"Largura do módulo do código de barras inválida", "Largura do módulo do código de barras inválida",
          "Largura do módulo do código de barras inválida", "Largura do módulo do código de barras inválida"},
         {}},
        // 254 characters fit the one-byte length; BEMATECH's asterisks go in its zero-ended form.
        {QStringLiteral("<code39>") + QString(254, u'A') + QStringLiteral("</code39>"),
         {nullptr, nullptr, nullptr, nullptr}, QByteArray(254, 'A')},
        {QStringLiteral("<code128 cs=\"B\">") + QString(254, u'A') + QStringLiteral("</code128>"),
         {"Conteúdo inválido para geração do código de barras", "Conteúdo inválido para geração do código de barras",
          "Conteúdo inválido para geração do código de barras", "Conteúdo inválido para geração do código de barras"},
         {}},
    };
    // Must stay in the order of the refused array, since one index m serves both.
    const TPosPrinterModel models[] = {TPosPrinterModel::DARUMA, TPosPrinterModel::ELGIN, TPosPrinterModel::BEMATECH,
                                       TPosPrinterModel::NITERE};
    for (const Case& c : cases) {
        for (size_t m = 0; m < 4; ++m) {
            Station station(models[m]);
            const std::string where = PrinterModelToString(models[m]).toStdString() + " " + c.text.left(40).toStdString();
            try {
                // InterpretTags returns the bytes of the text, so a result can be searched without
                // reading the device.
                const QByteArray bytes = station.printer->InterpretTags(c.text);
                // Reached only when nothing was raised, so a non-null entry here means that an
                // expected refusal did not come.
                EXPECT_EQ(c.refused[m], nullptr) << where << ": printed";
                EXPECT_TRUE(bytes.contains(c.whole)) << where;
            } catch (const core::Exception& e) {
                // "(printed)" takes the place of the missing message when the model should have
                // printed, so an unexpected refusal fails and shows its own text.
                EXPECT_EQ(e.message(), QString::fromUtf8(c.refused[m] ? c.refused[m] : "(printed)")) << where;
            }
        }
    }
}
