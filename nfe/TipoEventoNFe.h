#pragma once
// The SEFAZ event types (tpEvento) the program sends and reads, six digits as written in the
// events and stored with them.
#include <QString>

namespace nfe {

struct TTipoEventoNFe
{
    TTipoEventoNFe() = delete;

    static inline const QString kCartaCorrecao = QStringLiteral("110110");
    static inline const QString kCancelamento = QStringLiteral("110111");
    // The prior emission in contingency (EPEC).
    static inline const QString kEpec = QStringLiteral("110140");
};

} // namespace nfe
