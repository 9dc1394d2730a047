#pragma once
// The undo steps of a document cancellation that reach beyond the document: the sale's
// delivery record (its money in the till and its status), the delivery platform told that
// the delivery is off, and the order's goods check on the WMS.
//
// The delivery's work runs on the global connection's default transaction and is never
// committed here: the cancellation engine commits. The platform is told only after that
// commit (AvisarCancelamentoEntregaAtivmob), so a cancellation rolled back afterwards never
// leaves the platform believing the delivery is off.
#include <QString>
#include <functional>

namespace salecore {

class ICaixaMovimentosVenda;

inline const QString kMsgEntregaJaCancelada = QStringLiteral("Erro: A entrega já encontra-se cancelada");
inline const QString kMsgCaixaIndisponivelEntrega = QStringLiteral(
    "O caixa não está disponível para devolver o dinheiro da entrega. Abra o caixa e tente novamente");
inline const QString kMsgCancelandoConferenciaWms =
    QStringLiteral("Cancelando a conferência do pedido de mercadorias no servidor WMS...");

// Cancels the delivery record of document notaId (status "C"). An open delivery (any status
// but "F"/"D", whose money was settled already) brings its change back into the till (an
// incoming cash movement TOperacaoCaixa::kDevolucaoTrocoEntrega linked to the delivery and its
// order) and takes its amount to collect and its change out of the session's totals of the
// forms kPagamentoEntrega and kTrocoEntrega. No delivery: nothing.
// A delivery already cancelled raises core::EOperacaoInvalida kMsgEntregaJaCancelada.
// flagsCancelamento only goes into the "[E=%d]" log lines. The till's number, session and
// movements come from caixa; without one an open delivery with money to move raises
// core::EOperacaoInvalida kMsgCaixaIndisponivelEntrega before anything is written.
// The platform is not told here.
void CancelarEntrega(int notaId, int flagsCancelamento, ICaixaMovimentosVenda* caixa);

// Tells the delivery platform (IAtivMobClient) that the delivery of document notaId is
// cancelled; a registered reply stores its transaction id on the delivery and on the order
// (default transaction, not committed). No delivery: core::ERecNotFoundError
// kMsgEntregaSemDados. Client errors reach the caller.
void CancelarEntregaAtivmob(int notaId);

// For the cancellation engine, after the commit that follows CancelarEntrega: when the
// company works with the delivery platform and the document's delivery is cancelled and not
// yet told, runs CancelarEntregaAtivmob; true when it did. The caller commits the stored id
// and shows a failure without undoing the cancellation.
bool AvisarCancelamentoEntregaAtivmob(int notaId);

// Cancels on the WMS the goods check of the order of document notaId (nothing for a document
// without order). status gets kMsgCancelandoConferenciaWms first and then the service's
// progress messages: the caller shows them in its status window while this runs. Errors of
// the service (data::EServicoIndisponivel while no WMS client is registered) reach the caller.
void CancelarConferenciaWms(int notaId, std::function<void(const QString&)> status);

} // namespace salecore
