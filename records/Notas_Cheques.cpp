/*
 * Gives read access to the cheques of one fiscal record, with the due date and face value of the
 * current one. Construction removes the update handler and opens the query without rows,
 * LocalizarPorNota then selects the record, and the two getters read whichever row the query
 * stands on, so it has to be called before them.
 */
#include "records/Notas_Cheques.h"

#include "core/Exceptions.h"

namespace records {

using core::Variant;

namespace {

data::TTableDef Tabela()
{
    return {.selectList = QStringLiteral("*"), .fromClause = QStringLiteral("NOTAS_CHEQUES"),
            .keyFields = {QStringLiteral("ID")}};
}

} // namespace

TNotas_Cheques::TNotas_Cheques() : TDataSetBizObj(Tabela())
{
    Init();
}

TNotas_Cheques::TNotas_Cheques(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    Init();
}

void TNotas_Cheques::Init()
{
    // Read only: the back office writes the cheques, so a posted change finds no writer.
    qryDados.OnUpdateRecord = nullptr;
    LocalizarPorNota(-1, Variant::null());
}

bool TNotas_Cheques::Localizar(const Variant&)
{
    throw core::EOperacaoInvalida(QStringLiteral("Os cheques são localizados pela nota a que pertencem"));
}

bool TNotas_Cheques::AbrirTodos(const QString&, int)
{
    return false;
}

bool TNotas_Cheques::Existe(const Variant&)
{
    return false;
}

bool TNotas_Cheques::LocalizarPorNota(int notaId, const Variant& id)
{
    // Only a negative record with a null ID stops here. A negative record with an ID goes on to
    // the last query, and record 0 is looked up like other numbers.
    if (notaId < 0 && id.isNull()) {
        OpenWithoutRows(QStringLiteral("nota_id = :nota_id"), {{QStringLiteral("nota_id"), Variant(notaId)}});
        return false;
    }
    if (id.isNull())
        return OpenWhere(QStringLiteral("nota_id = :nota_id"), {{QStringLiteral("nota_id"), Variant(notaId)}});
    return OpenWhere(QStringLiteral("nota_id = :nota_id and id = :id"),
                     {{QStringLiteral("nota_id"), Variant(notaId)}, {QStringLiteral("id"), id}});
}

core::DateTime TNotas_Cheques::GetDataVencimento()
{
    return FieldByName(QStringLiteral("DATAVENCIMENTO")).AsDateTime();
}

double TNotas_Cheques::GetValorNominal()
{
    return FieldByName(QStringLiteral("VALORNOMINAL")).AsFloat();
}

} // namespace records
