#pragma once
// The transaction types of the payment client's answers (field 011-000, two digits) that
// the program groups, as comma-separated lists for TipoTransacaoEntre.
#include <QString>

namespace tef {

struct TTiposTransacaoTef
{
    TTiposTransacaoTef() = delete;

    // The card sales whose operation follows the file's header.
    static inline const QString kVendasCartao = QStringLiteral("10,11,12,20,21,22,24");
    static inline const QString kCredito = QStringLiteral("10,11,12");
    static inline const QString kDebito = QStringLiteral("20,21,22,23,24,25");
    static inline const QString kVoucher = QStringLiteral("60");
    // Paid at once, and paid later on the acquirer's dates.
    static inline const QString kAVista = QStringLiteral("10,20");
    static inline const QString kPreDatado = QStringLiteral("21,24,25");
    // Undone, when pending, by a non-confirmation alone: never cancelled.
    static inline const QString kSoNaoConfirmadas = QStringLiteral("41,70");
};

} // namespace tef
