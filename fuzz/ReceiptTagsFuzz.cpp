// Receipt tag text through the printer drivers of every model.
#include <QBuffer>
#include <optional>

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
    // Escaped, the data keeps no printer command: control bytes but line ends and tabs are "?".
    QString dados = text;
    for (QChar& c : dados)
        if (printing::ControleDeImpressora(c))
            c = u'?';
    const QByteArray dataBytes = core::ToCp1252(dados);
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
        // Escaped data prints as it is, whatever tags it holds.
        const QString escaped = printing::EscaparTags(text);
        Check(driver.InterpretTags(escaped) == dataBytes, name + QStringLiteral(": escaped text did not print as it is"));
        // And it is a block's whole content: the QR code or barcode of exactly that text, or
        // the refusal that text meets when given to the command itself.
        const QString qrBlock = QStringLiteral("<qrcode>") + escaped + QStringLiteral("</qrcode>");
        std::optional<QByteArray> qr;
        try {
            qr = driver.QRCodeCommand(dados, 0, 2, 4);
        } catch (const core::EArgumentoInvalido&) {
        }
        if (qr) {
            Check(driver.InterpretTags(qrBlock) == *qr, name + QStringLiteral(": escaped QR data is not the QR code"));
        } else {
            bool refused = false;
            try {
                driver.InterpretTags(qrBlock);
            } catch (const core::EArgumentoInvalido&) {
                refused = true;
            }
            Check(refused, name + QStringLiteral(": escaped QR data too long was printed"));
        }
        const QString barcode = QStringLiteral("{B") + dados;
        const QString barcodeBlock = QStringLiteral("<code128 cs=\"B\">") + escaped + QStringLiteral("</code128>");
        bool valid = true;
        try {
            printing::TCustomPosPrinter::CheckBarcodeContent(printing::TBarcodeKind::CODE128, barcode);
        } catch (const core::EValidationError&) {
            valid = false;
        }
        if (valid) {
            Check(driver.InterpretTags(barcodeBlock)
                      == driver.BarcodeCommand(printing::TBarcodeKind::CODE128, 50, 2, 0, 1, barcode),
                  name + QStringLiteral(": escaped barcode data is not the barcode"));
        } else {
            bool refused = false;
            try {
                driver.InterpretTags(barcodeBlock);
            } catch (const core::EValidationError&) {
                refused = true;
            }
            Check(refused, name + QStringLiteral(": escaped barcode data the kind refuses was printed"));
        }
    }
}

} // namespace fuzz
