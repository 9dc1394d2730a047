/*
 * Drives the serial printing device against a pseudo-terminal, so no hardware is needed. The
 * device opens the slave path while the test reads the bytes or the termios settings from the
 * other end. The cases cover the bytes sent, the line settings, a write that nobody drains, and
 * ports that cannot be opened or configured. In the failure cases the device must raise its error
 * and report itself inactive, and a later open of the same port must still work.
 */
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "platform/SerialPort.h"
#include "printing/SerialPrintingDevice.h"
#include "tests/platform/PseudoTerminal.h"

using namespace printing;

namespace {

class SerialPrintingDeviceTest : public ::testing::Test
{
protected:
    // A fatal assertion in SetUp makes GoogleTest skip the test body, so no test runs against a
    // pseudo-terminal that failed to open.
    void SetUp() override { ASSERT_TRUE(pty.Error().isEmpty()) << pty.Error().toStdString(); }

    testserial::PseudoTerminal pty;
};

} // namespace

TEST_F(SerialPrintingDeviceTest, BytesArriveUnchangedInWriteOrder)
{
    QByteArray receipt;
    // 3000 bytes run through the 256 values eleven times and then 184 bytes more, so a value that
    // the line swallowed or translated would change the size or the content.
    for (int i = 0; i < 3000; ++i)
        receipt.append(char(i % 256)); // every byte value, CR/LF and the XON/XOFF codes among them
    TSerialPrintingDevice device(pty.SlavePath(), 9600, 8, 0, 0, TSerialHandshake::None);
    device.Open();
    device.Write("\x1b@");
    device.Write(receipt);
    device.Close();
    // The two extra bytes are the ESC @ written first, which makes 3002 in all. The read comes
    // after Close, so closing must not discard what was already written.
    const QByteArray received = pty.Read(receipt.size() + 2);
    EXPECT_EQ(received.size(), receipt.size() + 2);
    EXPECT_TRUE(received == QByteArray("\x1b@") + receipt);
}

TEST_F(SerialPrintingDeviceTest, LineSettingsReachThePort)
{
    // Each row pairs the device's own codes with the termios flags they must produce. Parity 0 to
    // 4 maps to no flags, PARENB, PARENB with PARODD, all three flags, and PARENB with CMSPAR.
    // Stop bits 0 leaves CSTOPB clear and 2 sets it, so the row 2400, 7, 1, 2 expects CS7, PARENB
    // and two stop bits.
    const struct
    {
        int baud;
        speed_t speed;
        int dataBits;
        quint8 parity;
        quint8 stopBits;
        TSerialHandshake handshake;
        tcflag_t size;
        tcflag_t parityFlags; // PARENB | PARODD | CMSPAR as they must be
        bool twoStops;
        bool rtsCts;
        bool xonXoff;
    } cases[] = {
        {9600, B9600, 8, 0, 0, TSerialHandshake::None, CS8, 0, false, false, false},
        {19200, B19200, 8, 0, 2, TSerialHandshake::None, CS8, 0, true, false, false},
        {115200, B115200, 8, 0, 0, TSerialHandshake::RtsCts, CS8, 0, false, true, false},
        {4800, B4800, 8, 0, 0, TSerialHandshake::XonXoff, CS8, 0, false, false, true},
        // Character formats a pseudo-terminal of a recent kernel refuses (see below).
        {2400, B2400, 7, 1, 2, TSerialHandshake::None, CS7, PARENB, true, false, false},
        {57600, B57600, 8, 2, 0, TSerialHandshake::RtsCts, CS8, PARENB | PARODD, false, true, false},
        {1200, B1200, 7, 3, 0, TSerialHandshake::XonXoff, CS7, PARENB | PARODD | CMSPAR, false, false, true},
        {38400, B38400, 8, 4, 2, TSerialHandshake::None, CS8, PARENB | CMSPAR, true, false, false},
    };
    const bool keepsFormat = pty.KeepsCharacterFormat();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baud);
        TSerialPrintingDevice device(pty.SlavePath(), c.baud, c.dataBits, c.parity, c.stopBits, c.handshake);
        // Without format support, the four rows with parity take the failure branch, while the
        // four plain CS8 rows still have their settings checked.
        if (!keepsFormat && (c.size != CS8 || c.parityFlags != 0)) {
            // The line does not take the format: the print must fail, not go out as 8N1.
            try {
                device.Open();
                ADD_FAILURE() << "opened with a format the line does not hold";
            } catch (const platform::ESerialError& e) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível configurar a porta serial ")))
                    << e.message().toStdString();
            }
            // A refused format must not leave the device half open.
            EXPECT_FALSE(device.Active());
            continue;
        }
        device.Open();
        // The settings are read while the device is still open, before Close can affect them.
        termios t{};
        ASSERT_TRUE(pty.Settings(&t));
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, c.size);
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parityFlags);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops);
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtsCts);
        EXPECT_EQ((t.c_iflag & IXON) != 0, c.xonXoff);
        // Raw output: a line feed must not become CR LF on the way.
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        device.Close();
    }
}

TEST_F(SerialPrintingDeviceTest, AReaderThatStopsGivesTheTimeOutErrorInsteadOfLosingTheReceipt)
{
    TSerialPrintingDevice device(pty.SlavePath(), 9600, 8, 0, 0, TSerialHandshake::None);
    device.Open();
    QElapsedTimer clock;
    clock.start();
    try {
        // With no reader the line's buffer fills long before a megabyte has gone, so Write has to
        // wait and then give up.
        device.Write(QByteArray(1024 * 1024, 'x'));
        FAIL() << "a megabyte went into a line nobody reads";
    } catch (const EPrinter& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tempo esgotado enviando dados para a impressora na porta ") + pty.SlavePath());
    }
    // The lower bound shows that the device really waited for the line before giving up, with 50
    // ms of slack for timer rounding. The upper bound catches a wait that starts over without end.
    EXPECT_GE(clock.elapsed(), TSerialPrintingDevice::kWriteWaitMs - 50);
    EXPECT_LT(clock.elapsed(), 10000);
    // The entry point still closes the device; what was queued is gone, so closing is quick.
    clock.restart();
    device.Close();
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_FALSE(device.Active());
}

TEST_F(SerialPrintingDeviceTest, APortThatCannotBeOpenedOrConfiguredIsReportedAndLeftClosed)
{
    // The tests compare just the start of each message, as the system's reason may follow it. A
    // short name is reported with its /dev path in brackets; a full path stands in both places,
    // which is why arg fills %1 twice.
    const struct
    {
        QString port;
        quint8 stopBits;
        QString messageStart;
    } cases[] = {
        {QStringLiteral("ttyNAOEXISTE9"), 0, QStringLiteral("Não foi possível abrir a porta serial ttyNAOEXISTE9 (/dev/ttyNAOEXISTE9): ")},
        {QString(), 0, QStringLiteral("Nenhuma porta serial foi informada.")},
        // One and a half stop bits: termios cannot set them.
        {pty.SlavePath(), 1, QStringLiteral("Não foi possível configurar a porta serial %1 (%1): um bit e meio").arg(pty.SlavePath())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        TSerialPrintingDevice device(c.port, 9600, 8, 0, c.stopBits, TSerialHandshake::None);
        try {
            device.Open();
            ADD_FAILURE() << "opened";
        } catch (const platform::ESerialError& e) {
            EXPECT_TRUE(e.message().startsWith(c.messageStart)) << e.message().toStdString();
        }
        EXPECT_FALSE(device.Active());
    }
    // The failed configuration let go of the port: the next print opens it.
    TSerialPrintingDevice device(pty.SlavePath(), 9600, 8, 0, 0, TSerialHandshake::None);
    device.Open();
    device.Write("ok");
    device.Close();
    // Reading the two bytes back shows that the reopened port carries data, not just that Open
    // returned.
    EXPECT_TRUE(pty.Read(2) == QByteArray("ok"));
}
