#pragma once
// A receipt printer on a serial port.
#include <QString>
#include <memory>

#include "printing/PrintingDevice.h"

namespace platform {
class TSerialPort;
}

namespace printing {

class TSerialPrintingDevice : public TCustomPrintingDevice
{
public:
    // parity and stopBits as ParityFromString and StopBitsFromString give them.
    TSerialPrintingDevice(const QString& portName, int baudRate, int dataBits, quint8 parity, quint8 stopBits,
                          TSerialHandshake handshake);
    ~TSerialPrintingDevice() override;

    bool WaitsAfterClose() const override { return true; }

    const QString& PortName() const { return m_portName; }
    int BaudRate() const { return m_baudRate; }
    int DataBits() const { return m_dataBits; }
    quint8 Parity() const { return m_parity; }
    quint8 StopBits() const { return m_stopBits; }
    TSerialHandshake Handshake() const { return m_handshake; }

    // How long a write waits for the port to take bytes before it gives up.
    static constexpr int kWriteWaitMs = 1000;

protected:
    // Opens and configures the port, then gives the printer 250 ms; on any failure the
    // port is closed again and the serial layer's error raised.
    void DoOpen() override;
    // Raises EPrinter "Tempo esgotado enviando dados para a impressora na porta <port>"
    // when the port takes no byte for kWriteWaitMs: the receipt must not be lost silently.
    void DoWrite(const QByteArray& bytes) override;
    void DoClose() override;

private:
    QString m_portName;
    int m_baudRate;
    int m_dataBits;
    quint8 m_parity;
    quint8 m_stopBits;
    TSerialHandshake m_handshake;
    std::unique_ptr<platform::TSerialPort> m_port;
};

} // namespace printing
