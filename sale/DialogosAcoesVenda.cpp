/*
 * Looks up each dialog by its service key when asked, then runs it with the caller's arguments, so
 * the dialog writes straight into the caller's result.
 */
#include "sale/DialogosAcoesVenda.h"

#include "data/ServiceFactories.h"

namespace sale {

bool ExecutarDlgPagamentoPrazo(double valor, const QDate& vencimentoProposto, TPagamentoPrazo& resultado)
{
    const auto dialogo = data::ServicoDisponivel(kDlgPagamentoPrazo, kMsgPagamentoPrazoIndisponivel);
    return (*dialogo)(valor, vencimentoProposto, resultado);
}

bool SelecionarPedido(int& pedidoId, int modo)
{
    const auto dialogo = data::ServicoDisponivel(kDlgListaPedidos, kMsgListaPedidosIndisponivel);
    return (*dialogo)(pedidoId, modo);
}

} // namespace sale
