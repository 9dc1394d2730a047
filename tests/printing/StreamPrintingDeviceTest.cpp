#include <QBuffer>
#include <functional>
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "printing/StreamPrintingDevice.h"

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

QString MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const core::EOperacaoInvalida& e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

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
    EXPECT_TRUE(stream.data() == QByteArray("antes|\x1b@\x00\xff" "fim", 13));
}

TEST(StreamPrintingDeviceTest, OwnStateHasItsOwnMessages)
{
    QBuffer stream;
    ExposedStreamDevice device(stream);
    EXPECT_EQ(MessageOf([&] { device.DoWrite("x"); }), QStringLiteral("O dispositivo está fechado"));
    EXPECT_EQ(MessageOf([&] { device.DoClose(); }), QStringLiteral("O dispositivo está fechado"));
    device.DoOpen();
    EXPECT_EQ(MessageOf([&] { device.DoOpen(); }), QStringLiteral("O dispositivo já está aberto"));
    device.DoClose();
    EXPECT_EQ(MessageOf([&] { device.DoClose(); }), QStringLiteral("O dispositivo está fechado"));
    EXPECT_TRUE(stream.data().isEmpty());
}
