#pragma once
// The printer a page report goes to: a CUPS queue named by the caller or, without a name,
// by the station's report-printer setting ("ImpressoraRelatorios"), or the system's default
// printer when neither names one.
#include <QString>

#include "core/Exceptions.h"

namespace ui {

class TReportPages;

// A printer that cannot be used.
class EPrinterError : public core::Exception
{
public:
    using core::Exception::Exception;
};

// "Impressora p/ relatórios não definida ou inválida"
inline const QString kMsgImpressoraRelatorioInvalida =
    QStringLiteral("Impressora p/ relatórios não definida ou inválida");

// Margins the printer selection gives every report's page, in millimetres.
inline constexpr double kMargemSuperiorRelatorio = 5;
inline constexpr double kMargemInferiorRelatorio = 15;

// Selects the report's printer: the name, or when it is empty the station's setting. A name
// that is not one of the spooler's queues (a spooler that cannot be reached knows none)
// raises EPrinterError with kMsgImpressoraRelatorioInvalida and changes nothing; an empty
// one keeps the default printer. Then the printer's page gets the top and bottom margins.
void ConfigurarImpressoraRelatorio(TReportPages& relatorio, const QString& nomeImpressora = QString());

} // namespace ui
