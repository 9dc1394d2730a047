/*
 * Checks the printing device that writes into a caller's stream, here a QBuffer. The first test
 * goes through the public calls and inspects the buffer after two open and close rounds. The
 * second calls the protected slots directly, to reach the state checks of the device itself.
 */
#include <QBuffer>
#include <functional>
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "printing/StreamPrintingDevice.h"
#include "MensagemDe.h"

using namespace printing;

namespace {

// The device's own state, seen below the base's: the slots called out of order.
class ExposedStreamDevice : public TStreamPrintingDevice
{
public:
    using TStreamPrintingDevice::TStreamPrintingDevice;
    using TStreamPrintingDevice::DoClose;
    using TStreamPrintingDevice::DoOpen;
    using TStreamPrintingDevice::DoWrite;
};

} // namespace

TEST(StreamPrintingDeviceTest, AppendsToWhatTheStreamHoldsAndKeepsItAfterClosing)
{
    QBuffer stream;
    stream.setData(QByteArray("antes|"));
    TStreamPrintingDevice device(stream);
    device.Open();
    device.Write(QByteArray("\x1b@\x00\xff", 4));
    device.Close();
    device.Open();
    device.Write("fim");
    device.Close();
    // The expected 13 bytes are 6 already in the buffer, 4 from the first round and 3 from the
    // second, so reopening must append and not truncate.
    EXPECT_TRUE(stream.data() == QByteArray("antes|\x1b@\x00\xff" "fim", 13));
}

TEST(StreamPrintingDeviceTest, OwnStateHasItsOwnMessages)
{
    QBuffer stream;
    ExposedStreamDevice device(stream);
    EXPECT_EQ(MensagemDe<core::EOperacaoInvalida>([&] { device.DoWrite("x"); }), QStringLiteral("O dispositivo está fechado"));
    EXPECT_EQ(MensagemDe<core::EOperacaoInvalida>([&] { device.DoClose(); }), QStringLiteral("O dispositivo está fechado"));
    device.DoOpen();
    // The refused second open must leave the device open, because the DoClose that follows has to
    // succeed.
    EXPECT_EQ(MensagemDe<core::EOperacaoInvalida>([&] { device.DoOpen(); }), QStringLiteral("O dispositivo já está aberto"));
    device.DoClose();
    EXPECT_EQ(MensagemDe<core::EOperacaoInvalida>([&] { device.DoClose(); }), QStringLiteral("O dispositivo está fechado"));
    EXPECT_TRUE(stream.data().isEmpty());
}
