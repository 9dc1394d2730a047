#pragma once
// The byte sink behind a receipt printer. A device knows nothing of ESC/POS: it opens,
// takes byte strings and closes. One device serves one print job; the print entry points
// of the printer driver build it from the printer's settings bundle (CreatePrintingDevice).
#include <QByteArray>
#include <QString>
#include <memory>

#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "data/DeviceConfig.h"

class QIODevice;

namespace printing {

// The device kinds and printer models the station settings name (data/DeviceConfig.h).
using data::DeviceTypeToString;
using data::PrinterModelFromString;
using data::PrinterModelToString;
using data::TPosPrinterModel;
using data::TPrintingDeviceKind;

// A printer that cannot be used (no such spooler queue).
class EPrinter : public core::Exception
{
public:
    using Exception::Exception;
};

class IPrintingDevice
{
public:
    virtual ~IPrintingDevice() = default;
    virtual void Open() = 0;
    virtual void Write(const QByteArray& bytes) = 0;
    // The whole stream from its beginning, in writes of up to 1000 bytes.
    virtual void WriteStream(QIODevice& stream) = 0;
    virtual void Close() = 0;
    // True for devices with a printer behind them (serial port, spooler queue), which get
    // a moment after closing before the next job; files and memory need none.
    virtual bool WaitsAfterClose() const = 0;
};
using IPrintingDevicePtr = std::shared_ptr<IPrintingDevice>;

// The open/closed state shared by every kind; the kinds implement the three slots.
class TCustomPrintingDevice : public IPrintingDevice
{
public:
    // "Device is already active" / "Device is not active" (core::EOperacaoInvalida).
    void Open() override;
    void Write(const QByteArray& bytes) override;
    void WriteStream(QIODevice& stream) override;
    void Close() override;
    bool WaitsAfterClose() const override { return false; }
    bool Active() const { return m_active; }

protected:
    virtual void DoOpen() = 0;
    virtual void DoWrite(const QByteArray& bytes) = 0;
    virtual void DoClose() = 0;

private:
    bool m_active = false;
};

enum class TSerialHandshake : quint8 { None = 0, XonXoff = 1, RtsCts = 2 };

// "N" 0, "E" 1, "O" 2, "M" 3, "S" 4 (exact, upper case); other texts raise
// core::EArgumentoInvalido "Paridade inválida".
quint8 ParityFromString(const QString& text);
// "1" 0, "1.5" 1, "2" 2; other texts raise core::EArgumentoInvalido "StopBit inválido".
quint8 StopBitsFromString(const QString& text);

// The device of a printer's settings bundle: "device.type" (default "SERIAL", any case:
// "SERIAL", "SPOOLER", "FILE"; else core::EValidationError "O tipo de comunicação não foi
// informado corretamente"), then for SERIAL "device.serial.baud" (9600),
// "device.serial.databits" (8), parity (under "device.serial.parity" or
// "dispositivos.serial.parity", "N"), stop bits (likewise, "1") and "device.serial.port"
// ("COM1"); for SPOOLER "device.spooler.printer"; for FILE "device.file.filename".
// A default applies only to an absent key.
IPrintingDevicePtr CreatePrintingDevice(const core::IBundlePtr& settings);

} // namespace printing
