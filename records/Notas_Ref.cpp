/*
 * Opens the references of a fiscal record and supplies the fixed SQL by which its rows are
 * re-read, changed, inserted and deleted. Both constructors pass that definition to the base and
 * open the dataset on no rows, so it has its columns before a record is chosen. LocalizarPorNota
 * is the lookup that opens rows; the general ones raise or answer false.
 */
#include "records/Notas_Ref.h"

#include "core/Exceptions.h"

namespace records {

using core::Variant;

namespace {

data::TTableDef Tabela()
{
    // The where clauses of modify and remove take the OLD_ parameters, the key as it was before
    // the edit, so a row changed from REF_ID 1 to 2 is still found under 1. A new table column is
    // read at once through "*", but its edits are stored only when it is added to both modify and
    // insert.
    return {
        .selectList = QStringLiteral("*"),
        .fromClause = QStringLiteral("NOTAS_REF"),
        .keyFields = {QStringLiteral("NOTA_ID"), QStringLiteral("REF_ID")},
        .statements = data::TUpdateStatements{
            .refresh = QStringLiteral("Select * from NOTAS_REF where NOTA_ID = :NOTA_ID and REF_ID = :REF_ID"),
            .modify = QStringLiteral(
                "update NOTAS_REF set AAMM = :AAMM, CHAVE_ACESSO = :CHAVE_ACESSO, CNPJ = :CNPJ, CPF = :CPF, IE = :IE, "
                "DOCUMENTO = :DOCUMENTO, MODELO = :MODELO, NOTA_ID = :NOTA_ID, NOTA_ID_REF = :NOTA_ID_REF, "
                "NUM_COO = :NUM_COO, NUM_ECF = :NUM_ECF, REF_ID = :REF_ID, SERIE = :SERIE, TIPO = :TIPO, UF = :UF "
                "where NOTA_ID = :OLD_NOTA_ID and REF_ID = :OLD_REF_ID"),
            .insert = QStringLiteral(
                "insert into NOTAS_REF (AAMM, CHAVE_ACESSO, CNPJ, CPF, IE, DOCUMENTO, MODELO, NOTA_ID, NOTA_ID_REF, "
                "NUM_COO, NUM_ECF, REF_ID, SERIE, TIPO, UF) values (:AAMM, :CHAVE_ACESSO, :CNPJ, :CPF, :IE, "
                ":DOCUMENTO, :MODELO, :NOTA_ID, :NOTA_ID_REF, :NUM_COO, :NUM_ECF, :REF_ID, :SERIE, :TIPO, :UF)"),
            .remove = QStringLiteral("delete from NOTAS_REF where NOTA_ID = :OLD_NOTA_ID and REF_ID = :OLD_REF_ID")}};
}

} // namespace

TNotas_Ref::TNotas_Ref() : TDataSetBizObj(Tabela())
{
    LocalizarPorNota(-1, Variant::null());
}

TNotas_Ref::TNotas_Ref(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    LocalizarPorNota(-1, Variant::null());
}

bool TNotas_Ref::Localizar(const Variant&)
{
    throw core::EOperacaoInvalida(QStringLiteral("As referências são localizadas pela nota a que pertencem"));
}

bool TNotas_Ref::AbrirTodos(const QString&, int)
{
    return false;
}

bool TNotas_Ref::Existe(const Variant&)
{
    return false;
}

bool TNotas_Ref::LocalizarPorNota(int notaId, const Variant& refId)
{
    // Only a negative notaId without a refId takes the empty route; -1 with a refId runs the query
    // below with both conditions.
    if (notaId < 0 && refId.isNull()) {
        OpenWithoutRows(QStringLiteral("nota_id = :nota_id"), {{QStringLiteral("nota_id"), Variant(notaId)}});
        return false;
    }
    if (refId.isNull())
        return OpenWhere(QStringLiteral("nota_id = :nota_id"), {{QStringLiteral("nota_id"), Variant(notaId)}});
    return OpenWhere(QStringLiteral("nota_id = :nota_id and ref_id = :ref_id"),
                     {{QStringLiteral("nota_id"), Variant(notaId)}, {QStringLiteral("ref_id"), refId}});
}

} // namespace records
