/*
 * Prepares a report's printer: settles the name, checks it against the print queues, then sets the
 * printer and the vertical margins.
 */
#include "ui/ImpressoraRelatorio.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>

#include "core/Logger.h"
#include "data/DeviceConfig.h"
#include "data/LocalConfig.h"
#include "platform/SpoolerCups.h"
#include "ui/ReportPages.h"

namespace ui {

void ConfigurarImpressoraRelatorio(TReportPages& relatorio, const QString& nomeImpressora)
{
    QString nome = nomeImpressora;
    // A name given by the caller wins. If the station has none either, the check is skipped and
    // QPrinter keeps its own choice.
    if (nome.isEmpty())
        nome = data::LocalConfig()->ImpressoraRelatorios().GetNomeImpPadrao();

    if (!nome.isEmpty()) {
        QStringList filas;
        try {
            filas = platform::TSpoolerCups::Filas();
        } catch (const core::Exception& e) {
            core::Logger()->Warn(QStringLiteral("Filas de impressão indisponíveis: ") + e.message());
        }
        // A failed listing leaves filas empty, so a named printer is then refused as well.
        if (!filas.contains(nome))
            throw EPrinterError(kMsgImpressoraRelatorioInvalida);
    }

    QPrinter& impressora = *relatorio.Printer();
    if (!nome.isEmpty())
        impressora.setPrinterName(nome);
    // Read after the printer is set; left and right go back unchanged.
    QMarginsF margens = impressora.pageLayout().margins(QPageLayout::Millimeter);
    margens.setTop(kMargemSuperiorRelatorio);
    margens.setBottom(kMargemInferiorRelatorio);
    impressora.setPageMargins(margens, QPageLayout::Millimeter);
}

} // namespace ui
