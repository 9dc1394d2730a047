/*
 * Runs one table of receipt texts through the four printer models and compares the bytes that
 * reach the device. Each row of kRows becomes one parameterised test, which loops over kModels and
 * builds a fresh memory buffer, device and driver for each model. The device is opened before the
 * driver is created, because creation already sends the start-up bytes. Those bytes are either the
 * thing checked, when the row has no text, or cleared before the text is printed.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <array>

#include "core/Exceptions.h"
#include "printing/PosPrinterModels.h"
#include "printing/StreamPrintingDevice.h"

using namespace printing;

namespace {

// One receipt text and what each model sends for it. An error row names the message and
// expects the device to receive nothing of the text.
struct AcceptanceRow
{
    // Also used as the test's name suffix, so it must be unique and made of letters and digits
    // only, as GoogleTest requires.
    const char* name;
    const char* text;  // nullptr: the bytes a new driver sends before any text
    // Hex in the column order of kModels; spaces are only for reading, since fromHex skips them.
    std::array<const char*, 4> bytes;  // DARUMA, ELGIN, BEMATECH, NITERE
    const char* error = nullptr;
};

// GoogleTest finds this overload by argument lookup and shows the row's name in reports instead of
// a dump of the struct's raw bytes.
void PrintTo(const AcceptanceRow& row, std::ostream* os) { *os << row.name; }

constexpr TPosPrinterModel kModels[] = {TPosPrinterModel::DARUMA, TPosPrinterModel::ELGIN,
                                        TPosPrinterModel::BEMATECH, TPosPrinterModel::NITERE};

const char* const kQrBase = "1D286B04003141 3200 1D286B03003143 04 1D286B03003145 30 1D286B0600315030 616263"
                            "1D286B0300315130 0C";
const char* const kQrNitere = "1D286B0300314100 1D286B0300314204 1D286B0300314300 1D286B0300314501"
                              "1D286B0600315031616263 1D286B0300315131";
// The content 1234 goes out in set C: the prefix 7B 43 ("{C"), then two digits to a byte, 12 as 0C
// and 34 as 22, which makes the length 04.
const char* const kCode128Base = "1D6832 1D7702 1D6601 1D4830 1D6B4904 7B430C22";
const char* const kCode39Base = "1D6832 1D7702 1D6601 1D4830 1D6B4503 414243";

// A column holding only 78, as ELGIN has for Italic, means that the tag is taken out of the text
// but the model has no command for it. In the EAN13 row the empty columns show that even the valid
// "<n>antes" before the bad barcode is held back.
const AcceptanceRow kRows[] = {
    {"StartUp", nullptr, {"1B40", "1B40", "1DF920001B40", "1B40"}},
    {"Bold", "<n>bold</n>",
     {"1B45 626F6C64 1B46", "1B4531 626F6C64 1B4530", "1B45 626F6C64 1B46", "1B4531 626F6C64 1B4530"}},
    {"LineSpacingAndCodePage", "<set ls=30 cp=\"pc850\">",
     {"1B331E 1DF90702", "1B331E 1DF90702", "1B331E 1DF90702", "1B331E 1B7402"}},
    {"QRCode", "<qrcode>abc</qrcode>",
     {"1B8105000430616263", kQrBase, "1D6B51000801010300616263", kQrNitere}},
    {"Code128", "<code128>1234</code128>",
     {kCode128Base, kCode128Base, "1D6832 1D7702 1D4800 1D6601 1D6B840000 1D4800 1D6B4904 31323334 00",
      kCode128Base}},
    {"Code39", "<code39>ABC</code39>",
     {kCode39Base, kCode39Base, "1D6832 1D7702 1D4800 1D6601 1D6B840000 1D4800 1D6B34 2A4142432A 00",
      kCode39Base}},
    {"InvalidEan13SendsNothing", "<n>antes\r\n<EAN13>123</EAN13>\r\ndepois", {"", "", "", ""},
     "Conteúdo inválido para geração do código de barras"},
    {"Italic", "<i>x</i>", {"1B3431 78 1B3430", "78", "1B34 78 1B35", "78"}},
    {"DoubleStrike", "<s>x</s>", {"1B4731 78 1B4730", "1B4731 78 1B4730", "78", "1B4731 78 1B4730"}},
    {"Cut", "<gui>", {"1B6D", "1D5631", "1B77", "1D5631"}},
    {"Expanded", "<e>x</e>", {"1B5731 78 1B5730", "78", "1B0E 78 1B14", "78"}},
    {"TextAsWindows1252", "ação\r\n", {"61E7E36F0D0A", "61E7E36F0D0A", "61E7E36F0D0A", "61E7E36F0D0A"}},
};

class PosPrinterAcceptanceTest : public ::testing::TestWithParam<AcceptanceRow>
{
};

} // namespace

TEST_P(PosPrinterAcceptanceTest, BytesOfEachModel)
{
    const AcceptanceRow& row = GetParam();
    for (size_t column = 0; column < std::size(kModels); ++column) {
        const TPosPrinterModel model = kModels[column];
        SCOPED_TRACE(PrinterModelToString(model).toStdString());
        QBuffer buffer;
        auto device = std::make_shared<TStreamPrintingDevice>(buffer);
        device->Open();
        const IPosPrinterPtr printer = CreatePosPrinter(model, device);
        if (row.text) {
            // Emptying the array does not move the buffer's position, so without the seek the next
            // write would land after a gap instead of at the start.
            buffer.buffer().clear();
            buffer.seek(0);
            const QString text = QString::fromUtf8(row.text);
            if (row.error) {
                try {
                    printer->PrintTaggedText(text);
                    ADD_FAILURE() << "nothing raised";
                } catch (const core::Exception& e) {
                    EXPECT_EQ(e.message(), QString::fromUtf8(row.error));
                }
            } else {
                printer->PrintTaggedText(text);
            }
        }
        // This also runs after a refused text, where the empty expectation proves that nothing was
        // sent.
        EXPECT_EQ(buffer.data().toHex(' '), QByteArray::fromHex(row.bytes[column]).toHex(' '));
        device->Close();
    }
}

INSTANTIATE_TEST_SUITE_P(Models, PosPrinterAcceptanceTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<AcceptanceRow>& info) { return std::string(info.param.name); });
