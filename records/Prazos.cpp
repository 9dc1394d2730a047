/*
 * Keeps the payment terms of PRAZOS readable, searchable and writable through the base data set
 * module. Tabela describes the table and its write statements once for both constructors, and Init
 * then arranges for new rows to get their key. Localizar and Existe first turn the key into a
 * whole number, so a malformed key never reaches the database as a value.
 */
#include "records/Prazos.h"

#include "commerce/CodDescBizObj.h"
#include "data/ComandoSql.h"
#include "platform/DataSet.h"

namespace records {

using core::Variant;

namespace {

const QStringList kColunas = {"ACODPRAZO", "SPRAZO1", "SPRAZO2",    "SPRAZO3", "SPRAZO4",
                              "SPRAZO5",   "SPRAZO6", "ADESCRICAO", "VR_MIN",  "PERC_DESC"};

} // namespace

TPrazos::TPrazos() : TDataSetBizObj(Tabela())
{
    Init();
}

TPrazos::TPrazos(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    Init();
}

TPrazos::~TPrazos()
{
    // Drops the post handler while qryDados still exists, before the base class is torn down.
    qryDados.BeforePost = nullptr;
}

data::TTableDef TPrazos::Tabela()
{
    // Rows are read with "*", but the write statements and the select by key are built from
    // kColunas, so a column missing there is left out of that select.
    return {.selectList = QStringLiteral("*"),
            .fromClause = QStringLiteral("PRAZOS"),
            .keyFields = {QStringLiteral("ACODPRAZO")},
            .statements = commerce::InstrucoesDeGravacao(
                QStringLiteral("PRAZOS"), QStringLiteral("ACODPRAZO"), kColunas,
                QStringLiteral("select %1 from PRAZOS where ACODPRAZO = :ACODPRAZO")
                    .arg(kColunas.join(QStringLiteral(", "))))};
}

void TPrazos::Init()
{
    // The key is drawn when a new row is posted, in the module's transaction.
    data::GerarChaveAoInserir(qryDados, QStringLiteral("ACODPRAZO"), GetDatabase(), GetTransaction(),
                              QStringLiteral("PRAZOSIDGEN"));
}

bool TPrazos::Localizar(const Variant& codigo)
{
    int valor = 0;
    // Text such as "12a" still opens the data set, on a condition that no row with a key meets, so
    // the module ends up open and empty instead of staying on its previous row.
    if (!data::ChaveInteira(codigo, valor))
        return OpenWhere(QStringLiteral("acodprazo is null"));
    return OpenWhere(QStringLiteral("acodprazo = :acodprazo"), {{QStringLiteral("acodprazo"), Variant(valor)}});
}

bool TPrazos::AbrirTodos(const QString& orderBy, int)
{
    // The order is inserted as SQL text and cannot be bound like a value, so it has to be checked
    // before OpenAll gets it.
    data::VerificarOrdem(orderBy);
    return OpenAll(orderBy.trimmed());
}

bool TPrazos::Existe(const Variant& codigo)
{
    int valor = 0;
    if (!data::ChaveInteira(codigo, valor))
        return false;
    return ExistsWhere(QStringLiteral("acodprazo = :acodprazo"), {{QStringLiteral("acodprazo"), Variant(valor)}});
}

} // namespace records
