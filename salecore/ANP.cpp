/*
 * Gives access to the table anp through the generic data set object: Tabela describes the table
 * and its statements, and the searches only add conditions to it. Localizar and AbrirTodos open
 * rows, and Descricao then reads the current one, so one of them has to run first. Existe counts
 * rows with a query of its own.
 */
#include "salecore/ANP.h"

#include <QStringList>

#include "platform/DataSet.h"

namespace salecore {

using core::Variant;

namespace {
QString Linhas(const QStringList& linhas)
{
    return linhas.join(u'\n');
}
} // namespace

data::TTableDef TANP::Tabela()
{
    data::TUpdateStatements instrucoes;
    instrucoes.refresh = Linhas({QStringLiteral("Select *"), QStringLiteral("from anp "), QStringLiteral("where"),
                                 QStringLiteral("  ID = :ID")});
    // The row is found by OLD_ID, the key as it was read, so an edit may change ID itself.
    instrucoes.modify = Linhas({QStringLiteral("update anp"), QStringLiteral("set"), QStringLiteral("  CODIGO = :CODIGO,"),
                                QStringLiteral("  DESCRICAO = :DESCRICAO,"), QStringLiteral("  ID = :ID"),
                                QStringLiteral("where"), QStringLiteral("  ID = :OLD_ID")});
    instrucoes.insert = Linhas({QStringLiteral("insert into anp"), QStringLiteral("  (CODIGO, DESCRICAO, ID)"),
                                QStringLiteral("values"), QStringLiteral("  (:CODIGO, :DESCRICAO, :ID)")});
    instrucoes.remove = Linhas({QStringLiteral("delete from anp"), QStringLiteral("where"), QStringLiteral("  ID = :OLD_ID")});
    return {.selectList = QStringLiteral("*"),
            .fromClause = QStringLiteral("anp"),
            .keyFields = {QStringLiteral("ID")},
            .statements = instrucoes};
}

TANP::TANP() : TDataSetBizObj(Tabela()) {}

TANP::TANP(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
}

bool TANP::Localizar(const Variant& codigo)
{
    // In SQL "codigo = null" matches no row, so the rows without a code need a condition of their
    // own.
    if (codigo.isNull())
        return OpenWhere(QStringLiteral("codigo is null"));
    return OpenWhere(QStringLiteral("codigo = cast(:codigo as varchar(100))"), {{QStringLiteral("codigo"), Variant(codigo.toString())}});
}

bool TANP::AbrirTodos(const QString& orderBy, int)
{
    // Checked before the open, so a refused order raises before the query runs. The flags argument
    // has no effect here.
    data::VerificarOrdem(orderBy);
    return OpenAll(orderBy);
}

bool TANP::Existe(const Variant& codigo)
{
    if (codigo.isNull())
        return false;
    // The code is bound, never written into the statement; a code longer than the column
    // finds nothing instead of failing.
    return ContagemPositiva(QStringLiteral("select count(*) from anp where codigo = cast(:codigo as varchar(100))"),
                            {{QStringLiteral("codigo"), Variant(codigo.toString())}});
}

QString TANP::Descricao()
{
    return FieldByName(QStringLiteral("DESCRICAO")).AsString();
}

} // namespace salecore
