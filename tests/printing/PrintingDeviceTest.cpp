/*
 * Checks printer devices at three levels: the conversions between numeric codes and texts, the
 * open/closed state kept by the common device base, and the factory that turns a settings bundle
 * into a concrete device. The state tests drive the base through a recording subclass, so they see
 * which calls get past the state check and in what order. The factory tests fill a bundle with
 * text values, build a device from it and cast the result to the expected class to read its
 * properties. No real port, spooler or file is opened, since the factory returns devices that are
 * still closed.
 */
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "printing/PrintingDevice.h"

using namespace printing;

TEST(PrintingDeviceTest, DeviceKindTexts)
{
    // The codes just outside the range, -1 and 3, must give an empty text rather than raise.
    const std::pair<int, const char*> cases[] = {{-1, ""}, {0, "SERIAL"}, {1, "SPOOLER"}, {2, "FILE"}, {3, ""}};
    for (const auto& [kind, text] : cases)
        EXPECT_EQ(DeviceTypeToString(kind), QString::fromUtf8(text)) << kind;
    // The enumerator itself must be accepted as well as a plain int, with the same result.
    EXPECT_EQ(DeviceTypeToString(TPrintingDeviceKind::SPOOLER), QStringLiteral("SPOOLER"));
}

TEST(PrintingDeviceTest, ModelTextsBothWays)
{
    const std::pair<int, const char*> cases[] = {{-1, ""}, {0, "DARUMA"}, {1, "ELGIN"}, {2, "BEMATECH"}, {3, "NITERE"}, {4, ""}};
    for (const auto& [model, text] : cases) {
        EXPECT_EQ(PrinterModelToString(model), QString::fromUtf8(text)) << model;
        // The empty text of -1 and 4 has no way back: the reverse conversion raises on it, so only
        // real names make the round trip.
        if (*text) {
            EXPECT_EQ(static_cast<int>(PrinterModelFromString(QString::fromUtf8(text))), model);
            // Reading ignores case, while writing gives upper case: 1 becomes "ELGIN", and both
            // "ELGIN" and "elgin" become 1.
            EXPECT_EQ(static_cast<int>(PrinterModelFromString(QString::fromUtf8(text).toLower())), model);
        }
    }
    EXPECT_EQ(PrinterModelFromString(QStringLiteral("Bematech")), TPosPrinterModel::BEMATECH);
}

TEST(PrintingDeviceTest, UnknownModelTextIsRefused)
{
    // Only case is forgiven. Surrounding blanks are not trimmed, and the numeric code "0" is not
    // taken as a model although 0 is a valid one.
    for (const char* text : {"", "EPSON", " DARUMA", "DARUMA ", "0"}) {
        try {
            PrinterModelFromString(QString::fromUtf8(text));
            // A non-fatal failure, so the remaining texts are still tried. An exception of another
            // type would leave the loop and fail the test.
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const core::EArgumentoInvalido& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Modelo de impressora inválido"));
        }
    }
}

// ---- the open/closed state and the stream writer --------------------------------------

#include <QBuffer>
#include <vector>

#include "core/Bundle.h"
#include "printing/FilePrintingDevice.h"
#include "printing/SerialPrintingDevice.h"
#include "printing/SpoolerPrintingDevice.h"
#include "MensagemDe.h"

namespace {

// Records what the base hands to the slots; DoOpen fails once when asked to.
class RecordingDevice : public TCustomPrintingDevice
{
public:
    // Slot names in the order they were called; a refused operation must add nothing here.
    std::vector<std::string> calls;
    // One entry for each DoWrite, kept separate so that block boundaries can be checked as well as
    // content.
    std::vector<QByteArray> writes;
    bool failNextOpen = false;

protected:
    void DoOpen() override
    {
        // Recorded before the possible throw, so a failed attempt also counts as an "open".
        calls.push_back("open");
        if (failNextOpen) {
            // Cleared before throwing, which lets the next Open on the same object succeed.
            failNextOpen = false;
            throw core::EStreamError(QStringLiteral("falhou"));
        }
    }
    void DoWrite(const QByteArray& bytes) override
    {
        calls.push_back("write");
        writes.push_back(bytes);
    }
    void DoClose() override { calls.push_back("close"); }
};

} // namespace

TEST(PrintingDeviceStateTest, OperationsOutsideTheirStateAreRefusedWithoutReachingTheDevice)
{
    RecordingDevice device;
    QBuffer stream;
    // The stream is open and usable, so the refusal below can only come from the state of the
    // device.
    stream.open(QIODevice::ReadWrite);
    const QString notActive = QStringLiteral("Device is not active");
    EXPECT_EQ(MensagemDe<core::EOperacaoInvalida>([&] { device.Write("x"); }), notActive);
    EXPECT_EQ(MensagemDe<core::EOperacaoInvalida>([&] { device.WriteStream(stream); }), notActive);
    EXPECT_EQ(MensagemDe<core::EOperacaoInvalida>([&] { device.Close(); }), notActive);
    // The state check must run before the slots: three refused operations leave no trace.
    EXPECT_TRUE(device.calls.empty());

    device.Open();
    EXPECT_EQ(MensagemDe<core::EOperacaoInvalida>([&] { device.Open(); }), QStringLiteral("Device is already active"));
    device.Write("ab");
    device.Close();
    EXPECT_EQ(MensagemDe<core::EOperacaoInvalida>([&] { device.Close(); }), notActive);
    // The same object opens again after closing.
    device.Open();
    device.Close();
    // Five entries for the calls that were allowed; the second Open and the second Close were
    // stopped in the base.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"open", "write", "close", "open", "close"}));
    EXPECT_FALSE(device.Active());
}

TEST(PrintingDeviceStateTest, FailedOpenLeavesTheDeviceClosed)
{
    RecordingDevice device;
    device.failNextOpen = true;
    EXPECT_THROW(device.Open(), core::EStreamError);
    // The base may count itself active only once DoOpen has returned. If it did so earlier, the
    // Write below would reach a device that never opened and the retry would be refused as already
    // active.
    EXPECT_FALSE(device.Active());
    EXPECT_EQ(MensagemDe<core::EOperacaoInvalida>([&] { device.Write("x"); }), QStringLiteral("Device is not active"));
    device.Open();
    EXPECT_TRUE(device.Active());
}

TEST(PrintingDeviceStateTest, WriteStreamSendsThousandByteBlocksFromTheBeginning)
{
    // Writing ends with the first block shorter than 1000 bytes, even an empty one. So 2500 gives
    // 1000, 1000, 500, but 2000 gives 1000, 1000 and then 0, and an empty stream still causes one
    // write of 0 bytes.
    const struct
    {
        int size;
        std::vector<qsizetype> blocks;
    } cases[] = {
        {0, {0}}, {999, {999}}, {1000, {1000, 0}}, {2000, {1000, 1000, 0}}, {2500, {1000, 1000, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        QByteArray content(c.size, '\0');
        // 253 does not divide 1000, so blocks start with different bytes: offset 0 holds 0, offset
        // 1000 holds 241 and offset 2000 holds 229. A repeated or swapped block therefore changes
        // the joined content.
        for (int i = 0; i < c.size; ++i)
            content[i] = char(i % 253);
        QBuffer stream;
        // The data must be set before opening, because QBuffer ignores setData while it is open.
        stream.setData(content);
        stream.open(QIODevice::ReadOnly);
        stream.seek(stream.size()); // the stream is rewound, wherever it stands
        RecordingDevice device;
        device.Open();
        device.WriteStream(stream);
        std::vector<qsizetype> sizes;
        QByteArray joined;
        for (const QByteArray& w : device.writes) {
            sizes.push_back(w.size());
            joined += w;
        }
        EXPECT_EQ(sizes, c.blocks);
        // Compared as a bool so that a mismatch does not print up to 2500 raw bytes.
        EXPECT_TRUE(joined == content);
    }
}

// ---- building a device from the settings ---------------------------------------------

namespace {

// Parity and stop bits are expected as codes, not as the setting texts: E, O, M, S give 1, 2, 3,
// 4, and stop bits "1", "1.5", "2" give 0, 1, 2. Both default to 0.
struct SerialExpected
{
    const char* port;
    int baud;
    int dataBits;
    quint8 parity;
    quint8 stopBits;
};

using Values = std::vector<std::pair<const char*, const char*>>;

// Stores every value as text, numbers included, so the factory has to convert "115200" to 115200
// itself. A key left out of the list stays absent, which is different from one present with an
// empty value.
core::IBundlePtr Settings(const Values& values)
{
    auto settings = core::TConfiguration::Create();
    for (const auto& [key, value] : values)
        settings->SetString(QString::fromUtf8(key), QString::fromUtf8(value));
    return settings;
}

} // namespace

TEST(CreatePrintingDeviceTest, SerialSettingsWithTheirDefaultsAndBothKeyPrefixes)
{
    // Without a device type the factory builds a serial device. Where both prefixes are present
    // the old values are ignored: "x" and "9" neither raise nor change the result.
    const struct
    {
        const char* name;
        Values values;
        SerialExpected expected;
    } cases[] = {
        {"empty bundle", {}, {"COM1", 9600, 8, 0, 0}},
        {"serial in lower case", {{"device.type", "serial"}, {"device.serial.port", "ttyUSB0"}}, {"ttyUSB0", 9600, 8, 0, 0}},
        {"station keys",
         {{"device.type", "SERIAL"}, {"device.serial.port", "COM3"}, {"device.serial.baud", "115200"},
          {"device.serial.databits", "7"}},
         {"COM3", 115200, 7, 0, 0}},
        {"old prefix", {{"dispositivos.serial.parity", "E"}, {"dispositivos.serial.stopbits", "1.5"}}, {"COM1", 9600, 8, 1, 1}},
        {"new prefix", {{"device.serial.parity", "O"}, {"device.serial.stopbits", "2"}}, {"COM1", 9600, 8, 2, 2}},
        {"new prefix wins",
         {{"device.serial.parity", "M"}, {"dispositivos.serial.parity", "x"}, {"device.serial.stopbits", "1"},
          {"dispositivos.serial.stopbits", "9"}},
         {"COM1", 9600, 8, 3, 0}},
        {"space parity", {{"dispositivos.serial.parity", "S"}}, {"COM1", 9600, 8, 4, 0}},
        // A present but empty port is taken as it is; opening it then fails.
        {"empty port", {{"device.serial.port", ""}}, {"", 9600, 8, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IPrintingDevicePtr device = CreatePrintingDevice(Settings(c.values));
        // The raw pointer is borrowed from device, which must outlive it.
        const auto* serial = dynamic_cast<const TSerialPrintingDevice*>(device.get());
        // Fatal on purpose, since the lines below dereference the pointer; it also ends the test
        // for the remaining cases.
        ASSERT_NE(serial, nullptr);
        EXPECT_EQ(serial->PortName(), QString::fromUtf8(c.expected.port));
        EXPECT_EQ(serial->BaudRate(), c.expected.baud);
        EXPECT_EQ(serial->DataBits(), c.expected.dataBits);
        EXPECT_EQ(serial->Parity(), c.expected.parity);
        EXPECT_EQ(serial->StopBits(), c.expected.stopBits);
        EXPECT_EQ(serial->Handshake(), TSerialHandshake::None);
        EXPECT_TRUE(serial->WaitsAfterClose());
        EXPECT_FALSE(serial->Active());
    }
}

TEST(CreatePrintingDeviceTest, SpoolerAndFileKindsTakeTheirOwnKeysOnly)
{
    // The file name and the bad parity belong to other kinds. The parity would raise for a serial
    // device, so success here shows that the spooler branch does not check it.
    auto settings = Settings({{"device.type", "spooler"}, {"device.spooler.printer", "Cupom"},
                              {"device.file.filename", "/tmp/x"}, {"dispositivos.serial.parity", "bad"}});
    const IPrintingDevicePtr spooler = CreatePrintingDevice(settings);
    const auto* s = dynamic_cast<const TSpoolerPrintingDevice*>(spooler.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->PrinterName(), QStringLiteral("Cupom"));
    EXPECT_TRUE(s->WaitsAfterClose());

    // The same bundle is reused with only the type changed, in mixed case; the printer name still
    // in it must not matter.
    settings->SetString(QStringLiteral("device.type"), QStringLiteral("File"));
    const IPrintingDevicePtr file = CreatePrintingDevice(settings);
    const auto* f = dynamic_cast<const TFilePrintingDevice*>(file.get());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FileName(), QStringLiteral("/tmp/x"));
    EXPECT_FALSE(f->WaitsAfterClose());

    settings->Remove(QStringLiteral("device.spooler.printer"));
    settings->Remove(QStringLiteral("device.file.filename"));
    // With its key absent the name is empty and building still succeeds. Casting to a reference
    // throws std::bad_cast if the kind is wrong, and the temporary device lives until the end of
    // the full expression.
    EXPECT_EQ(dynamic_cast<const TFilePrintingDevice&>(*CreatePrintingDevice(settings)).FileName(), QString());
    settings->SetString(QStringLiteral("device.type"), QStringLiteral("SPOOLER"));
    EXPECT_EQ(dynamic_cast<const TSpoolerPrintingDevice&>(*CreatePrintingDevice(settings)).PrinterName(), QString());
}

TEST(CreatePrintingDeviceTest, BadSettingsAreRefusedWithTheirMessages)
{
    // Cases without a device type reach the serial checks through the default kind. A present but
    // empty value is refused instead of falling back to the default, and "1,5" with a comma is not
    // read as 1.5.
    const struct
    {
        Values values;
        const char* message;
    } cases[] = {
        {{{"device.type", "USB"}}, "O tipo de comunicação não foi informado corretamente"},
        {{{"device.type", ""}}, "O tipo de comunicação não foi informado corretamente"},
        {{{"device.type", "SERIAIS"}}, "O tipo de comunicação não foi informado corretamente"},
        {{{"dispositivos.serial.parity", "n"}}, "Paridade inválida"},
        {{{"device.serial.parity", ""}}, "Paridade inválida"},
        {{{"dispositivos.serial.parity", "NE"}}, "Paridade inválida"},
        {{{"dispositivos.serial.stopbits", "1,5"}}, "StopBit inválido"},
        {{{"device.serial.stopbits", "0"}}, "StopBit inválido"},
        {{{"dispositivos.serial.stopbits", ""}}, "StopBit inválido"},
    };
    for (const auto& c : cases) {
        const QString expected = QString::fromUtf8(c.message);
        SCOPED_TRACE(c.message);
        try {
            CreatePrintingDevice(Settings(c.values));
            ADD_FAILURE() << "nothing raised";
        } catch (const core::EValidationError& e) {
            EXPECT_EQ(e.message(), expected);
            // The first letter ties each message to its exception type: the device type message
            // starts with O and must arrive as EValidationError, while the parity and stop bit
            // messages start with P and S and must arrive as EArgumentoInvalido. A new case has to
            // keep to this split.
            EXPECT_TRUE(expected.startsWith(u'O'));
        } catch (const core::EArgumentoInvalido& e) {
            EXPECT_EQ(e.message(), expected);
            EXPECT_FALSE(expected.startsWith(u'O'));
        }
    }
}
