#pragma once
// Output of the slips of a TBoleto: one page per slip (payer's receipt above, the bank's
// compensation form with the ITF barcode below), laid out by a layout file, rendered with
// Qt to PDF, to a printer or to HTML.
//
// The layout file (station setting "Boletos.ArquivoBoletoFastReport", default
// "BoletoFR.fr3" in the program folder) is this renderer's own XML description of the
// page: see the comment at the top of the shipped file.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/Boleto.h"

namespace platform {

class TBoletoImpressora
{
public:
    explicit TBoletoImpressora(const TBoleto& boleto);

    QString arquivoLayout;      // must exist before any output
    QString pastaLogos;         // "" prints without a logo; else "<pasta>/<banco>.bmp"
    QString nomeImpressora;     // a printer installed on the station
    QString softwareHouse;      // the maker line printed at the foot of each slip
    bool preVisualizar = false; // printing shows a preview dialog first
    QString pastaSaida;         // folder of the PDF and HTML files; "" = the program folder
    QString nomeArquivo;        // "" = each output's default name

    // The printers of the station (CUPS queues).
    static QStringList ImpressorasInstaladas();

    // Raise core::EValidationError when the layout file is missing or invalid, and
    // core::EFileError when a file cannot be written; printing raises core::Exception
    // with the spooler's message when the job is refused.
    void Imprimir();
    // Writes the PDF (default name "boleto-" + the first slip's digitable line digits +
    // ".pdf") and returns its full path.
    QString GerarPDF();
    // The PDF bytes, for an attachment.
    QByteArray PDF();
    // Writes the HTML (default name "boleto.html") and returns its full path; the
    // barcodes and logos are inline images.
    QString GerarHTML();
    // The HTML text; each image (PNG bytes, a name) becomes the "src" the callback returns
    // (an e-mail gives "cid:" references to its own parts).
    QString HTML(const std::function<QString(const QByteArray& png, const QString& nome)>& origemImagem);

private:
    const TBoleto& m_boleto;
};

} // namespace platform
