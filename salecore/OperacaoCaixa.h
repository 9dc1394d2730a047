#pragma once
// The till movements' operation codes (MOVCAIXA.COD_OP), two digits as stored. Reports and
// the movement list read them back, so the texts are part of the stored data.
#include <QString>

namespace salecore {

struct TOperacaoCaixa
{
    TOperacaoCaixa() = delete;

    static inline const QString kAbertura = QStringLiteral("01");          // the session's opening
    static inline const QString kEntradaVenda = QStringLiteral("10");      // a sale's payment into the till
    static inline const QString kTrocoEntrega = QStringLiteral("11");      // the change a delivery takes out
    static inline const QString kEntregaSemTroco = QStringLiteral("13");   // a delivery without change (left out of the list)
    static inline const QString kAdiantamento = QStringLiteral("20");      // a customer's advance
    static inline const QString kRecebimento = QStringLiteral("21");       // a title received
    static inline const QString kSuprimento = QStringLiteral("49");        // cash supply
    static inline const QString kSangria = QStringLiteral("50");           // cash withdrawal
    static inline const QString kCancelamentoVenda = QStringLiteral("60"); // a cancelled sale's reversal
    static inline const QString kDevolucaoTrocoEntrega = QStringLiteral("61"); // a cancelled delivery's change back
    static inline const QString kRessarcimento = QStringLiteral("70");     // a refund
    static inline const QString kPagamentoConta = QStringLiteral("80");    // a payable paid
    static inline const QString kDespesa = QStringLiteral("82");           // an expense paid
    static inline const QString kFechamento = QStringLiteral("98");        // the session's closing
};

} // namespace salecore
