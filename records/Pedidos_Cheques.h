#pragma once
// The cheques agreed for an order (table PEDIDOS_CHEQUES, key ID), written through the
// module's own statements (PEDIDO_ID, DATA, VALOR, GERADO_CONTASRECEB). The order module
// owns one and keeps it on the current order.
#include "core/DateTime.h"
#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace records {

class TPedidos_Cheques : public data::TDataSetBizObj
{
public:
    TPedidos_Cheques();
    TPedidos_Cheques(platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    // Not offered: cheques are reached through their order (raises core::EOperacaoInvalida).
    bool Localizar(const core::Variant& key) override;
    // The current company's cheques; both arguments are ignored.
    bool AbrirTodos(const QString& orderBy, int flags) override;
    bool Existe(const core::Variant& key) override; // false

    // The order's cheques (ID Null), or the one cheque; in no particular order.
    bool LocalizarPorPedido(int pedidoId, const core::Variant& id);
    // Whether the cheque exists. Leaves this module closed.
    bool ExisteCheque(int id);

    double GetValor();
    // DATA (GetData is the base's: every row).
    core::DateTime GetDataCheque();

private:
    void Init();
};

} // namespace records
