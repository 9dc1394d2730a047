/*
 * Finds the history rows of an order's items by building a parameterised condition and running it
 * on the query inherited from the data-set base. Both constructors end in Init, which leaves that
 * query open on order -1. From then on LocalizarPorPedido moves the rows to another order or item,
 * while ExisteItem answers from a count of its own and closes the rows, so a caller that wants
 * them afterwards has to locate them again.
 */
#include "records/ItemsPedidoHist.h"

#include "core/Exceptions.h"
#include "data/Empresas.h"

namespace records {

using core::Variant;

namespace {

data::TTableDef Tabela()
{
    return {.selectList = QStringLiteral("*"),
            .fromClause = QStringLiteral("items_pedido_hist"),
            .keyFields = {QStringLiteral("ID")}};
}

} // namespace

TItemsPedidoHist::TItemsPedidoHist() : TDataSetBizObj(Tabela())
{
    Init();
}

TItemsPedidoHist::TItemsPedidoHist(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    Init();
}

void TItemsPedidoHist::Init()
{
    // Open and empty, so the order module can follow its current order at once.
    LocalizarPorPedido(-1, Variant::null());
}

bool TItemsPedidoHist::Localizar(const Variant&)
{
    throw core::EOperacaoInvalida(
        QStringLiteral("O histórico dos itens é localizado pelo pedido a que pertence"));
}

bool TItemsPedidoHist::AbrirTodos(const QString&, int)
{
    return OpenWhere(QStringLiteral("ACODEMPRESA = :ACODEMPRESA"),
                     {{QStringLiteral("ACODEMPRESA"), Variant(data::EmpresaAtual())}});
}

bool TItemsPedidoHist::Existe(const Variant&)
{
    return false;
}

bool TItemsPedidoHist::LocalizarPorPedido(int pedidoId, const Variant& itemId)
{
    // The item condition and its value are added in one step, so the text never names a parameter
    // without a value. Order 7 with item 3 gives PEDIDO_ID = :PEDIDO_ID and ITEM_ID = :ITEM_ID.
    QString condicao = QStringLiteral("PEDIDO_ID = :PEDIDO_ID");
    data::TParamValues valores{{QStringLiteral("PEDIDO_ID"), Variant(pedidoId)}};
    if (!itemId.isNull()) {
        condicao += QStringLiteral(" and ITEM_ID = :ITEM_ID");
        valores.emplace_back(QStringLiteral("ITEM_ID"), itemId);
    }
    return OpenWhere(condicao, valores);
}

bool TItemsPedidoHist::ExisteItem(int pedidoId, int itemId)
{
    const bool existe = ContagemPositiva(
        QStringLiteral("SELECT COUNT(*) FROM ITEMS_PEDIDO_HIST WHERE PEDIDO_ID = :PEDIDO_ID AND ITEM_ID = :ITEM_ID"),
        {{QStringLiteral("PEDIDO_ID"), Variant(pedidoId)}, {QStringLiteral("ITEM_ID"), Variant(itemId)}});
    // Kept as the order module has always seen it: the rows are closed afterwards, and
    // whoever reads them again repositions them (LocalizarPorPedido).
    qryDados.Close();
    return existe;
}

} // namespace records
