/*
 * Sends receipt bytes to a serial port by filling in the open, write and close slots of
 * TCustomPrintingDevice. The small functions at the top turn the stored numeric settings into the
 * serial layer's own values when the port is opened. m_port is the state the three slots share: it
 * is set at the end of a complete open and emptied first on closing.
 */
#include "printing/SerialPrintingDevice.h"

#include <QThread>

#include "platform/SerialPort.h"

namespace printing {

namespace {

// Reverses the numbering of ParityFromString: 2 came from "O" and becomes 'O' again. A number
// outside 1 to 4 counts as no parity.
char ParityLetter(quint8 parity)
{
    switch (parity) {
    case 1: return 'E';
    case 2: return 'O';
    case 3: return 'M';
    case 4: return 'S';
    default: return 'N';
    }
}

platform::TBitsParada StopBitsOf(quint8 stopBits)
{
    switch (stopBits) {
    case 1: return platform::TBitsParada::UmEMeio;
    case 2: return platform::TBitsParada::Dois;
    default: return platform::TBitsParada::Um;
    }
}

platform::TControleFluxo FlowOf(TSerialHandshake handshake)
{
    switch (handshake) {
    case TSerialHandshake::XonXoff: return platform::TControleFluxo::XonXoff;
    case TSerialHandshake::RtsCts: return platform::TControleFluxo::RtsCts;
    default: return platform::TControleFluxo::Nenhum;
    }
}

} // namespace

TSerialPrintingDevice::TSerialPrintingDevice(const QString& portName, int baudRate, int dataBits, quint8 parity,
                                             quint8 stopBits, TSerialHandshake handshake)
    : m_portName(portName), m_baudRate(baudRate), m_dataBits(dataBits), m_parity(parity), m_stopBits(stopBits),
      m_handshake(handshake)
{
}

// Defined here because the header only declares TSerialPort, and unique_ptr needs the full type to
// delete it.
TSerialPrintingDevice::~TSerialPrintingDevice() = default;

void TSerialPrintingDevice::DoOpen()
{
    auto port = std::make_unique<platform::TSerialPort>();
    // Any failure leaves the port closed (the port closes itself when it goes).
    port->Abrir(m_portName);
    port->Configurar(m_baudRate, m_dataBits, ParityLetter(m_parity), StopBitsOf(m_stopBits), FlowOf(m_handshake));
    // Some printers miss the first bytes sent right after the line is set up.
    QThread::msleep(250);
    // Handed over last, so a failed open leaves m_port empty and DoWrite refuses to write.
    m_port = std::move(port);
}

void TSerialPrintingDevice::DoWrite(const QByteArray& bytes)
{
    if (!m_port)
        throw core::EOperacaoInvalida(QStringLiteral("Device is not active"));
    try {
        // Only the timeout is turned into EPrinter; other serial errors pass through unchanged.
        m_port->Escrever(bytes, kWriteWaitMs);
    } catch (const platform::ETempoEsgotadoSerial&) {
        throw EPrinter(QStringLiteral("Tempo esgotado enviando dados para a impressora na porta %1").arg(m_portName));
    }
}

void TSerialPrintingDevice::DoClose()
{
    // Taken out of the member first: if a call below raises, m_port is already empty and the local
    // pointer still destroys the port.
    const std::unique_ptr<platform::TSerialPort> port = std::move(m_port);
    if (!port)
        return;
    port->Descarregar();
    port->Fechar();
}

} // namespace printing
