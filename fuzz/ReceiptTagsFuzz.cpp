// Receipt tag text through the printer drivers of every model.
#include <QBuffer>

#include "core/Cp1252.h"
#include "core/Exceptions.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTargets.h"
#include "printing/PosPrinter.h"
#include "printing/StreamPrintingDevice.h"

namespace fuzz {

void ReceiptTags(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const QString text = input.RestText();
    const QByteArray plain = core::ToCp1252(text);
    for (printing::TPosPrinterModel model : {printing::TPosPrinterModel::DARUMA, printing::TPosPrinterModel::ELGIN,
                                             printing::TPosPrinterModel::BEMATECH, printing::TPosPrinterModel::NITERE}) {
        QBuffer stream;
        auto device = std::make_shared<printing::TStreamPrintingDevice>(stream);
        device->Open();
        const printing::IPosPrinterPtr printer = printing::CreatePosPrinter(model, device);
        auto& driver = dynamic_cast<printing::TCustomPosPrinter&>(*printer);
        const QString name = printing::PrinterModelToString(model);
        // The refusals the language has: barcode and QR checks, bmp keys, image files.
        try {
            const QByteArray bytes = driver.InterpretTags(text);
            if (!text.contains(u'<'))
                Check(bytes == plain, name + QStringLiteral(": text without tags changed"));
        } catch (const core::EValidationError&) {
        } catch (const core::EArgumentoInvalido&) {
        } catch (const core::EFileError&) {
        }
        // Escaped data prints as it is, whatever it holds.
        Check(driver.InterpretTags(printing::EscaparTags(text)) == plain,
              name + QStringLiteral(": escaped text did not print as it is"));
    }
}

} // namespace fuzz
