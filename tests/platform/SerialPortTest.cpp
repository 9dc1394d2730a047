#include <gtest/gtest.h>

#include "PseudoTerminal.h"
#include "platform/SerialPort.h"

using platform::CaminhoPortaSerial;

TEST(SerialPortTest, StoredNamesMapToDevicePaths)
{
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "/dev/ttyS0"},         {"com2", "/dev/ttyS1"},      {"Com10", "/dev/ttyS9"},
        {"COM0", "/dev/COM0"},          {"COMx", "/dev/COMx"},       {"COM1 ", "/dev/COM1 "},
        {"ttyUSB0", "/dev/ttyUSB0"},    {"/dev/pts/7", "/dev/pts/7"}, {"/tmp/porta", "/tmp/porta"},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(CaminhoPortaSerial(QString::fromUtf8(name)), QString::fromUtf8(path)) << name;
}

// The layer on its own (the printer's device has the wider tests): bytes through, answers
// back are not its business, and a missing port names both the stored name and the path.
TEST(SerialPortTest, WritesThroughAndNamesThePortOnFailure)
{
    testserial::PseudoTerminal pty;
    ASSERT_TRUE(pty.Error().isEmpty()) << pty.Error().toStdString();
    platform::TSerialPort port;
    port.Abrir(pty.SlavePath());
    port.Configurar(4800, 8, 'N', platform::TBitsParada::Um, platform::TControleFluxo::Nenhum);
    port.Escrever(QByteArray("\x00\x11\x13\n\r\xff", 6), 1000);
    EXPECT_TRUE(pty.Read(6) == QByteArray("\x00\x11\x13\n\r\xff", 6));
    port.Fechar();
    EXPECT_FALSE(port.Aberta());
    port.Fechar();

    try {
        port.Abrir(QStringLiteral("COM250"));
        FAIL() << "opened";
    } catch (const platform::ESerialError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível abrir a porta serial COM250 (/dev/ttyS249): ")))
            << e.message().toStdString();
    }
    EXPECT_FALSE(port.Aberta());
    EXPECT_THROW(port.Escrever("x", 10), platform::ESerialError);
}
