#pragma once
// The four printer models: ELGIN speaks the base commands; DARUMA, BEMATECH and NITERE
// replace some of them.
#include "printing/PosPrinter.h"

namespace printing {

class TEpsonPosPrinter : public TCustomPosPrinter
{
protected:
    using TCustomPosPrinter::TCustomPosPrinter;
    friend IPosPrinterPtr CreatePosPrinter(TPosPrinterModel model, const IPrintingDevicePtr& device);
};

class TDarumaPosPrinter : public TCustomPosPrinter
{
public:
    QByteArray QRCodeCommand(const QString& content, int errorLevel, int model, int moduleSize) const override;

protected:
    using TCustomPosPrinter::TCustomPosPrinter;
    void AfterConstruction() override;
    friend IPosPrinterPtr CreatePosPrinter(TPosPrinterModel model, const IPrintingDevicePtr& device);
};

class TBematechPosPrinter : public TCustomPosPrinter
{
public:
    int GetCodePageNumber(const QString& name) const override;
    QString GetCodePageName(int number) const override;
    void LoadCommandTable() override;
    QByteArray QRCodeCommand(const QString& content, int errorLevel, int model, int moduleSize) const override;
    QByteArray BarcodeCommand(TBarcodeKind kind, int height, int moduleWidth, int textPosition, int font,
                              const QString& content) const override;

    // The smallest QR version (1..40) whose byte-mode capacity at the level holds the
    // length; core::EArgumentoInvalido "A quantidade de caracteres é maior que a
    // capacidade do QRCode" when none does.
    static int QRVersion(int lengthInBytes, int errorLevel);

protected:
    using TCustomPosPrinter::TCustomPosPrinter;
    friend IPosPrinterPtr CreatePosPrinter(TPosPrinterModel model, const IPrintingDevicePtr& device);
};

class TNiterePosPrinter : public TCustomPosPrinter
{
public:
    QByteArray QRCodeCommand(const QString& content, int errorLevel, int model, int moduleSize) const override;
    QByteArray CodePageCommand(const core::IBundlePtr& attributes) const override;

protected:
    using TCustomPosPrinter::TCustomPosPrinter;
    friend IPosPrinterPtr CreatePosPrinter(TPosPrinterModel model, const IPrintingDevicePtr& device);
};

} // namespace printing
