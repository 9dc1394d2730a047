/*
 * Guards the open and closed state shared by the printing devices and builds the device that the
 * settings ask for. The public methods check m_active and then pass the work to DoOpen, DoWrite
 * and DoClose of the concrete device. A caller creates a device, opens it, writes and closes it;
 * calls out of that order raise an error instead of reaching the hardware.
 */
#include "printing/PrintingDevice.h"

#include <QIODevice>
#include <array>

#include "core/Exceptions.h"
#include "printing/FilePrintingDevice.h"
#include "printing/SerialPrintingDevice.h"
#include "printing/SpoolerPrintingDevice.h"

namespace printing {

// ---- the open/closed state ------------------------------------------------------------

namespace {
[[noreturn]] void NaoAtivo()
{
    throw core::EOperacaoInvalida(QStringLiteral("Device is not active"));
}
} // namespace

// The flag is set after DoOpen returns, so a failed opening leaves the device closed and Open may
// be tried again.
void TCustomPrintingDevice::Open()
{
    if (m_active)
        throw core::EOperacaoInvalida(QStringLiteral("Device is already active"));
    DoOpen();
    m_active = true;
}

// If DoClose throws, the device still counts as active. A second Close after a successful one is
// refused.
void TCustomPrintingDevice::Close()
{
    if (!m_active)
        NaoAtivo();
    DoClose();
    m_active = false;
}

void TCustomPrintingDevice::Write(const QByteArray& bytes)
{
    if (!m_active)
        NaoAtivo();
    DoWrite(bytes);
}

// Sends the stream from its start whatever its current position, and leaves it moved. The stream
// must be open, seekable and able to fill each block until its end, since a short block ends the
// loop.
void TCustomPrintingDevice::WriteStream(QIODevice& stream)
{
    if (!m_active)
        NaoAtivo();
    constexpr qint64 kBloco = 1000;
    stream.seek(0);
    for (;;) {
        QByteArray bloco = stream.read(kBloco);
        // The block is written before its size is tested: 2500 bytes go out as 1000, 1000 and 500,
        // while 2000 bytes end with an empty write.
        DoWrite(bloco);
        if (bloco.size() < kBloco)
            break;
    }
}

// ---- building a device from the settings ---------------------------------------------

quint8 ParityFromString(const QString& text)
{
    // The position in this text is the returned code, N 0 to S 4, so reordering the letters
    // changes the port's setting. Lower case letters are refused.
    static const QString kLetters = QStringLiteral("NEOMS");
    if (text.size() == 1) {
        const qsizetype i = kLetters.indexOf(text.at(0));
        if (i >= 0)
            return static_cast<quint8>(i);
    }
    throw core::EArgumentoInvalido(QStringLiteral("Paridade inválida"));
}

// The results are codes, not counts: one stop bit is 0. The text must match exactly, so "1,5"
// raises the error.
quint8 StopBitsFromString(const QString& text)
{
    if (text == QLatin1String("1"))
        return 0;
    if (text == QLatin1String("1.5"))
        return 1;
    if (text == QLatin1String("2"))
        return 2;
    throw core::EArgumentoInvalido(QStringLiteral("StopBit inválido"));
}

namespace {
// The station settings write the serial keys under "device."; older callers put parity
// and stop bits under "dispositivos.": both are read, "device." first.
QString SerialText(const core::IBundlePtr& settings, const QString& name, const QString& def)
{
    const QString device = QStringLiteral("device.serial.") + name;
    if (settings->Contains(device))
        return settings->GetStringDef(device, def);
    return settings->GetStringDef(QStringLiteral("dispositivos.serial.") + name, def);
}
} // namespace

// Picks the device by type, ignoring case, with serial as the default. Bad parity or stop bits
// raise their errors before a device exists.
IPrintingDevicePtr CreatePrintingDevice(const core::IBundlePtr& settings)
{
    const QString type = settings->GetStringDef(QStringLiteral("device.type"), DeviceTypeToString(TPrintingDeviceKind::SERIAL));
    if (type.compare(DeviceTypeToString(TPrintingDeviceKind::SERIAL), Qt::CaseInsensitive) == 0) {
        // Baud rate, data bits and port are read under "device." alone; the older prefix serves
        // parity and stop bits.
        const int baud = settings->GetIntegerDef(QStringLiteral("device.serial.baud"), 9600);
        const int dataBits = settings->GetIntegerDef(QStringLiteral("device.serial.databits"), 8);
        const quint8 parity = ParityFromString(SerialText(settings, QStringLiteral("parity"), QStringLiteral("N")));
        const quint8 stopBits = StopBitsFromString(SerialText(settings, QStringLiteral("stopbits"), QStringLiteral("1")));
        const QString port = settings->GetStringDef(QStringLiteral("device.serial.port"), QStringLiteral("COM1"));
        return std::make_shared<TSerialPrintingDevice>(port, baud, dataBits, parity, stopBits, TSerialHandshake::None);
    }
    // A missing printer or file name is not refused here; the device receives an empty name.
    if (type.compare(DeviceTypeToString(TPrintingDeviceKind::SPOOLER), Qt::CaseInsensitive) == 0)
        return std::make_shared<TSpoolerPrintingDevice>(settings->GetStringDef(QStringLiteral("device.spooler.printer"), QString()));
    if (type.compare(DeviceTypeToString(TPrintingDeviceKind::FILE), Qt::CaseInsensitive) == 0)
        return std::make_shared<TFilePrintingDevice>(settings->GetStringDef(QStringLiteral("device.file.filename"), QString()));
    throw core::EValidationError(QStringLiteral("O tipo de comunicação não foi informado corretamente"));
}

} // namespace printing
