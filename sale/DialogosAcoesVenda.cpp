#include "sale/DialogosAcoesVenda.h"

#include <QMutex>
#include <QMutexLocker>

#include "data/ServiceFactories.h"

namespace sale {

namespace {

QMutex g_lock;
TDlgPagamentoPrazo g_pagamentoPrazo;
TDlgListaPedidos g_listaPedidos;

} // namespace

void RegistrarDlgPagamentoPrazo(TDlgPagamentoPrazo dialogo)
{
    QMutexLocker lock(&g_lock);
    g_pagamentoPrazo = std::move(dialogo);
}

void RegistrarDlgListaPedidos(TDlgListaPedidos dialogo)
{
    QMutexLocker lock(&g_lock);
    g_listaPedidos = std::move(dialogo);
}

bool ExecutarDlgPagamentoPrazo(double valor, const QDate& vencimentoProposto, TPagamentoPrazo& resultado)
{
    TDlgPagamentoPrazo dialogo;
    {
        QMutexLocker lock(&g_lock);
        dialogo = g_pagamentoPrazo;
    }
    if (!dialogo)
        throw data::EServicoIndisponivel(kMsgPagamentoPrazoIndisponivel);
    return dialogo(valor, vencimentoProposto, resultado);
}

bool SelecionarPedido(int& pedidoId, int modo)
{
    TDlgListaPedidos dialogo;
    {
        QMutexLocker lock(&g_lock);
        dialogo = g_listaPedidos;
    }
    if (!dialogo)
        throw data::EServicoIndisponivel(kMsgListaPedidosIndisponivel);
    return dialogo(pedidoId, modo);
}

} // namespace sale
