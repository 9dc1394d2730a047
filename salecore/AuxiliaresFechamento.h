#pragma once
// Helpers the two closings call: the TEF conclusion of a closed sale, the printing of its
// bank slips and the check that the till holds the change of a sale paid on delivery.
#include <QString>
#include <functional>

namespace commerce {
class TItemsPgto;
}

namespace salecore {

struct TFechamentoEmCurso;

// When TEF is on in the company parameters, the TEF service concludes the approved
// transactions of the sale; the stage goes into the log line.
void ConcluirTransacoesTef(int estagio);
void ConcluirTransacoesTef(TFechamentoEmCurso& f);

// Prints on paper the bank slips of the sale (document id) or, with doPedido, of the
// order id, when the company's agent for bank slips issues them in print type "L".
// Errors of the agent and slip modules reach the caller.
void ImprimirBoletos(int id, bool doPedido);

// Raises core::EValidationError kMsgSaldoTroco when the sale has payments on delivery and the
// change shown (restante) exceeds the till's cash (asked only then).
void VerificarSaldoTroco(const commerce::TItemsPgto& pagamentos, double restante,
                         const std::function<double()>& saldoDinheiro);

inline const QString kMsgSaldoTroco =
    QStringLiteral("Não há saldo suficiente para troco. Faça um suprimento e tente novamente");

} // namespace salecore
