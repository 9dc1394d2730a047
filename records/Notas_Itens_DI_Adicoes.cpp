/*
 * Opens the additions of one import declaration and sends their changes to the database. Both
 * constructors give the base the same table definition, and Init then installs two dataset
 * handlers, one for new rows and one for writes. Rows are reached only through LocalizarPorDI; the
 * general lookups raise or answer false without opening anything.
 */
#include "records/Notas_Itens_DI_Adicoes.h"

#include "core/Exceptions.h"
#include "data/TableDataUpdater.h"

namespace records {

using core::Variant;

namespace {

const QString kTabela = QStringLiteral("NOTAS_ITEMS_DI_ADICOES");
const QString kChave = QStringLiteral("ID");

data::TTableDef Tabela()
{
    return {.selectList = QStringLiteral("*"), .fromClause = kTabela, .keyFields = {kChave}, .excludedFields = kChave};
}

} // namespace

TNotas_Itens_DI_Adicoes::TNotas_Itens_DI_Adicoes() : TDataSetBizObj(Tabela())
{
    Init();
}

TNotas_Itens_DI_Adicoes::TNotas_Itens_DI_Adicoes(platform::TIBDatabase* database,
                                                 platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    Init();
}

void TNotas_Itens_DI_Adicoes::Init()
{
    // Set as the row is created, so a discount nobody fills in is written as 0 and not as Null.
    qryDados.OnNewRecord = [this] { FieldByName(QStringLiteral("VR_DESCONTO")).SetValue(Variant(0.0)); };
    // The ID is the table's identity: a new addition takes the one the database gives.
    qryDados.OnUpdateRecord = [this](platform::TUpdateKind kind, platform::TUpdateAction& action) {
        data::TTableDataUpdater::UpdateRecord(kTabela, qryDados, kind, action, Variant(kChave), kChave, kChave);
    };
}

bool TNotas_Itens_DI_Adicoes::Localizar(const Variant&)
{
    throw core::EOperacaoInvalida(
        QStringLiteral("As adições são abertas pela declaração de importação (LocalizarPorDI)"));
}

bool TNotas_Itens_DI_Adicoes::AbrirTodos(const QString&, int)
{
    return false;
}

bool TNotas_Itens_DI_Adicoes::Existe(const Variant&)
{
    return false;
}

bool TNotas_Itens_DI_Adicoes::LocalizarPorDI(const Variant& diId, const Variant& id)
{
    // Condition and values grow together: diId 7 with id 3 gives "DI_ID = :DI_ID and ID = :ID"
    // with 7 and 3 bound.
    QString condicao = QStringLiteral("DI_ID = :DI_ID");
    data::TParamValues valores{{QStringLiteral("DI_ID"), diId}};
    if (!id.isNull()) {
        condicao += QStringLiteral(" and ID = :ID");
        valores.emplace_back(QStringLiteral("ID"), id);
    }
    // No declaration (-1) has additions.
    if (!diId.isNull() && diId.toInt() < 0) {
        // The dataset still opens, with the same condition and order but no rows. A Null diId is
        // not caught here and goes on to OpenWhere.
        OpenWithoutRows(condicao, valores, QStringLiteral("ID"));
        return false;
    }
    return OpenWhere(condicao, valores, QStringLiteral("ID"));
}

} // namespace records
