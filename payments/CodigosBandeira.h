#pragma once
// The card brand codes of the fiscal documents' card group (CARTOES_BANDEIRAS.CODIGO_BANDEIRA)
// the program writes itself.
#include <QString>

namespace payments {

// A brand the fiscal tables do not name.
inline const QString kCodigoBandeiraOutros = QStringLiteral("99");

} // namespace payments
