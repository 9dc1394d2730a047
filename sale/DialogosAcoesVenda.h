#pragma once
// Two dialogs the sale screen's actions open through the registry: the term-payment dialog of
// the on-account sale (the sale library's own, registered by RegistrarServicosVenda) and the
// general order list (the remote-services subsystem's). While none is registered the action
// is refused with a clear message and the sale is left as it was.
#include <QDate>
#include <QString>
#include <functional>

#include "core/Servicos.h"

namespace sale {

// What the term-payment dialog returns on OK.
struct TPagamentoPrazo
{
    int clienteId = 0;
    QDate vencimento;
    QString observacao;
};

// TfrmDlgPagamentoPrazo::Execute: the amount and the proposed due date in; true on OK with
// the customer, the due date and the remark.
using TDlgPagamentoPrazo =
    std::function<bool(double valor, const QDate& vencimentoProposto, TPagamentoPrazo& resultado)>;
// TfrmDlgListaPedidos::Selecionar: the mode in; true on OK with the chosen order's id.
using TDlgListaPedidos = std::function<bool(int& pedidoId, int modo)>;

inline constexpr core::TChaveServico<TDlgPagamentoPrazo> kDlgPagamentoPrazo{"diálogo de pagamento à prazo"};
inline constexpr core::TChaveServico<TDlgListaPedidos> kDlgListaPedidos{"lista de pedidos"};

// Each raises data::EServicoIndisponivel with the message below while none (or an empty
// routine) is registered.
bool ExecutarDlgPagamentoPrazo(double valor, const QDate& vencimentoProposto, TPagamentoPrazo& resultado);
bool SelecionarPedido(int& pedidoId, int modo);

// The mode the sale screen opens the order list with (every kind of order it can bill).
inline constexpr int kModoListaPedidosVenda = 75;

inline const QString kMsgPagamentoPrazoIndisponivel =
    QStringLiteral("O pagamento à prazo não está disponível nesta versão do programa");
inline const QString kMsgListaPedidosIndisponivel =
    QStringLiteral("A lista de pedidos não está disponível nesta versão do programa");

} // namespace sale
