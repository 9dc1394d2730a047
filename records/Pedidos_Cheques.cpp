#include "records/Pedidos_Cheques.h"

#include "core/Exceptions.h"
#include "data/Empresas.h"

namespace records {

using core::Variant;

namespace {

data::TTableDef Tabela()
{
    // The database gives ID (identity); the statements write the four columns the till
    // knows and address a row by its ID as read.
    return {.selectList = QStringLiteral("*"),
            .fromClause = QStringLiteral("PEDIDOS_CHEQUES"),
            .keyFields = {QStringLiteral("ID")},
            .statements = data::TUpdateStatements{
                .refresh = QStringLiteral("select * from pedidos_cheques where id = :ID"),
                .modify = QStringLiteral("update pedidos_cheques set pedido_id = :PEDIDO_ID, data = :DATA, "
                                         "valor = :VALOR, gerado_contasreceb = :GERADO_CONTASRECEB "
                                         "where id = :OLD_ID"),
                .insert = QStringLiteral("insert into pedidos_cheques (pedido_id, data, valor, gerado_contasreceb) "
                                         "values (:PEDIDO_ID, :DATA, :VALOR, :GERADO_CONTASRECEB)"),
                .remove = QStringLiteral("delete from pedidos_cheques where id = :OLD_ID")}};
}

} // namespace

TPedidos_Cheques::TPedidos_Cheques() : TDataSetBizObj(Tabela())
{
    Init();
}

TPedidos_Cheques::TPedidos_Cheques(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    Init();
}

void TPedidos_Cheques::Init()
{
    // Open and empty, so the order module can follow its current order at once.
    LocalizarPorPedido(-1, Variant::null());
}

bool TPedidos_Cheques::Localizar(const Variant&)
{
    throw core::EOperacaoInvalida(QStringLiteral("Os cheques são localizados pelo pedido a que pertencem"));
}

bool TPedidos_Cheques::AbrirTodos(const QString&, int)
{
    return OpenWhere(QStringLiteral("acodempresa = :acodempresa"),
                     {{QStringLiteral("acodempresa"), Variant(data::EmpresaAtual())}});
}

bool TPedidos_Cheques::Existe(const Variant&)
{
    return false;
}

bool TPedidos_Cheques::LocalizarPorPedido(int pedidoId, const Variant& id)
{
    if (id.isNull())
        return OpenWhere(QStringLiteral("pedido_id = :pedido_id"), {{QStringLiteral("pedido_id"), Variant(pedidoId)}});
    return OpenWhere(QStringLiteral("pedido_id = :pedido_id and id = :id"),
                     {{QStringLiteral("pedido_id"), Variant(pedidoId)}, {QStringLiteral("id"), id}});
}

bool TPedidos_Cheques::ExisteCheque(int id)
{
    const bool existe = ContagemPositiva(QStringLiteral("select count(*) from pedidos_cheques where id = :id"),
                                         {{QStringLiteral("id"), Variant(id)}});
    // Kept as the order module has always seen it: the cheques are closed afterwards, and
    // whoever reads them again repositions them (LocalizarPorPedido).
    qryDados.Close();
    return existe;
}

double TPedidos_Cheques::GetValor()
{
    return FieldByName(QStringLiteral("VALOR")).AsFloat();
}

core::DateTime TPedidos_Cheques::GetDataCheque()
{
    return FieldByName(QStringLiteral("DATA")).AsDateTime();
}

} // namespace records
