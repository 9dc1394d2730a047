#include "printing/PosPrinterModels.h"

namespace printing {

// ---- DARUMA -----------------------------------------------------------------------------

QByteArray TDarumaPosPrinter::QRCodeCommand(const QString& content, int errorLevel, int model, int moduleSize) const
{
    return TCustomPosPrinter::QRCodeCommand(content, errorLevel, model, moduleSize); // WIP
}

void TDarumaPosPrinter::AfterConstruction() {}

// ---- BEMATECH ---------------------------------------------------------------------------

int TBematechPosPrinter::GetCodePageNumber(const QString& name) const
{
    return TCustomPosPrinter::GetCodePageNumber(name); // WIP
}

QString TBematechPosPrinter::GetCodePageName(int number) const
{
    return TCustomPosPrinter::GetCodePageName(number); // WIP
}

void TBematechPosPrinter::LoadCommandTable()
{
    TCustomPosPrinter::LoadCommandTable(); // WIP
}

QByteArray TBematechPosPrinter::QRCodeCommand(const QString& content, int errorLevel, int model, int moduleSize) const
{
    return TCustomPosPrinter::QRCodeCommand(content, errorLevel, model, moduleSize); // WIP
}

QByteArray TBematechPosPrinter::BarcodeCommand(TBarcodeKind kind, int height, int moduleWidth, int textPosition,
                                               int font, const QString& content) const
{
    return TCustomPosPrinter::BarcodeCommand(kind, height, moduleWidth, textPosition, font, content); // WIP
}

int TBematechPosPrinter::QRVersion(int, int)
{
    return 1; // WIP
}

// ---- NITERE -----------------------------------------------------------------------------

QByteArray TNiterePosPrinter::QRCodeCommand(const QString& content, int errorLevel, int model, int moduleSize) const
{
    return TCustomPosPrinter::QRCodeCommand(content, errorLevel, model, moduleSize); // WIP
}

QByteArray TNiterePosPrinter::CodePageCommand(const core::IBundlePtr& attributes) const
{
    return TCustomPosPrinter::CodePageCommand(attributes); // WIP
}

// ---- the factory ------------------------------------------------------------------------

IPosPrinterPtr CreatePosPrinter(TPosPrinterModel model, const IPrintingDevicePtr& device)
{
    std::shared_ptr<TCustomPosPrinter> printer;
    switch (model) {
    case TPosPrinterModel::DARUMA: printer.reset(new TDarumaPosPrinter(device)); break;
    case TPosPrinterModel::ELGIN: printer.reset(new TEpsonPosPrinter(device)); break;
    case TPosPrinterModel::BEMATECH: printer.reset(new TBematechPosPrinter(device)); break;
    case TPosPrinterModel::NITERE: printer.reset(new TNiterePosPrinter(device)); break;
    }
    if (!printer)
        throw core::EArgumentoInvalido(QStringLiteral("Modelo de impressora inválido"));
    printer->Initialize();
    return printer;
}

} // namespace printing
