#pragma once
// The history of an order's items (table ITEMS_PEDIDO_HIST), written by the back office and
// read here by order and item. The order module owns one and keeps it on the current order.
#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace records {

class TItemsPedidoHist : public data::TDataSetBizObj
{
public:
    TItemsPedidoHist();
    TItemsPedidoHist(platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    // Not offered: the rows are reached through their order (raises core::EOperacaoInvalida).
    bool Localizar(const core::Variant& key) override;
    // The current company's rows; both arguments are ignored.
    bool AbrirTodos(const QString& orderBy, int flags) override;
    bool Existe(const core::Variant& key) override; // false

    // The order's rows (ItemID Null), or the one item's.
    bool LocalizarPorPedido(int pedidoId, const core::Variant& itemId);
    // Whether the item has history. Leaves this module closed.
    bool ExisteItem(int pedidoId, int itemId);

private:
    void Init();
};

} // namespace records
