/*
 * Gives every table module its common behaviour: one main query, qryDados, put together from the
 * clauses of a TTableDef, whose posted and deleted records go through cached updates straight to
 * the database. Both constructors end in Init, which binds the queries, picks the writer and hooks
 * the events that carry a change from Post or Delete to ApplyUpdates. The opening helpers meet in
 * OpenQuery, which closes, replaces the conditions and limits, builds the SQL and then binds the
 * values; OpenByCriteria follows the same order with the held criteria. Navigation, editing and
 * field access pass through the virtual GetDataSet, while clauses are set on qryDados itself.
 */
#include "data/DataSetBizObj.h"

#include <QRegularExpression>

#include "core/DBUtils.h"
#include "core/Exceptions.h"
#include "data/TableDataUpdater.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace data {

// The null test comes before any text comparison, so going from Null to an empty text counts as a
// change. Values of different types are compared by their text: the number 5 replaced by the text
// "5" is no change as long as both read "5". Arrays skip the equality shortcut and are compared as
// text too.
bool CampoAlterado(const platform::TField& campo)
{
    auto texto = [](const core::Variant& valor) {
        return valor.isNull() || valor.isEmpty() ? QString() : valor.toString();
    };
    const core::Variant antigo = campo.OldValue();
    const core::Variant novo = campo.NewValue();
    if (antigo.isNull() != novo.isNull())
        return true;
    // The same value of the same type is the same text.
    if (antigo.type() == novo.type() && !antigo.isArray() && antigo == novo)
        return false;
    // Here both values are Null or neither is, so testing the new one is enough to report two
    // Nulls as unchanged.
    return !novo.isNull() && texto(antigo) != texto(novo);
}

namespace {

// Rows read at a time by list opens (a page of a grid); key opens read one.
constexpr int kListChunk = 20;

} // namespace

TDataSetBizObj::TDataSetBizObj(TTableDef table) : TBizObj(), m_table(std::move(table))
{
    Init();
}

TDataSetBizObj::TDataSetBizObj(TTableDef table, platform::TIBDatabase* database,
                               platform::TIBTransaction* transaction)
    : TBizObj(database, transaction), m_table(std::move(table))
{
    Init();
}

TDataSetBizObj::~TDataSetBizObj()
{
    // Closing must not run the apply or cancel handlers on a half-destroyed module.
    qryDados.AfterPost = nullptr;
    qryDados.AfterDelete = nullptr;
    qryDados.AfterCancel = nullptr;
    qryDados.OnUpdateRecord = nullptr;
}

// Needs m_table filled and the base class constructed, because the clauses, the key value and the
// database are taken from them. It opens nothing; a module starts closed.
void TDataSetBizObj::Init()
{
    Bind(qryDados);
    Bind(qryFind);
    trsConsulta.SetDefaultDatabase(GetDatabase());
    trsConsulta.SetParams(TransactionParamLines(kDefaultTransactionParams));

    // The generic writer gets a single key field as a plain value and several as an array starting
    // at 0: two fields give elements 0 and 1, in the order of keyFields. Without key fields the
    // value stays as constructed.
    if (m_table.keyFields.size() == 1) {
        m_keyFieldsValue = core::Variant(m_table.keyFields.first());
    } else if (m_table.keyFields.size() > 1) {
        m_keyFieldsValue = core::Variant::array(core::VarType::Variant, 0, m_table.keyFields.size() - 1);
        for (int i = 0; i < m_table.keyFields.size(); ++i)
            m_keyFieldsValue.setElement(i, core::Variant(m_table.keyFields[i]));
    }

    // The module's reads are lookups and lists: a value no column can hold finds nothing.
    qryDados.SetNoRowsWhenValueDoesNotFit(true);
    qryFind.SetNoRowsWhenValueDoesNotFit(true);
    qryDados.SelectList = m_table.selectList;
    qryDados.FromClause = m_table.fromClause;
    qryDados.SetCachedUpdates(true);
    if (m_table.statements) {
        IBUpdateSQL1.SetRefreshSQL(m_table.statements->refresh);
        IBUpdateSQL1.SetModifySQL(m_table.statements->modify);
        IBUpdateSQL1.SetInsertSQL(m_table.statements->insert);
        IBUpdateSQL1.SetDeleteSQL(m_table.statements->remove);
        qryDados.SetUpdateObject(&IBUpdateSQL1);
    } else {
        // The lambda reads m_table and m_keyFieldsValue when a row is written, not now, and holds
        // this, which is why the destructor clears it. A module whose FROM clause is a join has to
        // give updateTable, since otherwise the whole clause is handed over as the table name.
        qryDados.OnUpdateRecord = [this](platform::TUpdateKind kind, platform::TUpdateAction& action) {
            const QString table = m_table.updateTable.isEmpty() ? m_table.fromClause : m_table.updateTable;
            data::TTableDataUpdater::UpdateRecord(table, qryDados, kind, action, m_keyFieldsValue,
                                                  m_table.excludedFields);
        };
    }
    // Posted and deleted records reach the database at once.
    qryDados.AfterPost = [this] { ApplyIfCached(); };
    qryDados.AfterDelete = [this] { ApplyIfCached(); };
    // Cancelling an edit concerns the current record; this also drops a change that an earlier
    // failed write left pending.
    qryDados.AfterCancel = [this] {
        if (qryDados.CachedUpdates())
            qryDados.CancelUpdates();
    };
    // The failed statement's error reaches the caller; the change stays pending.
    qryDados.OnUpdateError = [](const std::exception&, platform::TUpdateKind, platform::TUpdateAction& action) {
        action = platform::TUpdateAction::Fail;
    };

    // One criteria object serves the module for its whole life and is handed out by GetCriteria,
    // so limits a caller puts in it stay in force for later OpenByCriteria and OpenList calls.
    m_criteria = data::CriteriaFactory()->NovaCriteria();
}

// With cached updates switched off on qryDados there is no cache to write, so the handlers after
// Post and Delete do nothing.
void TDataSetBizObj::ApplyIfCached()
{
    if (qryDados.CachedUpdates())
        qryDados.ApplyUpdates();
}

// A module may override this to act on another data set. Code that must reach the main query
// whatever the override uses qryDados directly.
platform::TDataSet& TDataSetBizObj::GetDataSet()
{
    return qryDados;
}

void TDataSetBizObj::First()
{
    GetDataSet().First();
}

void TDataSetBizObj::Prior()
{
    GetDataSet().Prior();
}

void TDataSetBizObj::Next()
{
    GetDataSet().Next();
}

void TDataSetBizObj::Last()
{
    GetDataSet().Last();
}

void TDataSetBizObj::Insert()
{
    // Append needs an open data set with its columns; Localizar with Null gives that without any
    // rows.
    if (!qryDados.Active())
        Localizar(core::Variant::null());
    GetDataSet().Append();
}

void TDataSetBizObj::Edit()
{
    GetDataSet().Edit();
}

// In the usual case Post does the whole job, because its AfterPost handler applies the change. The
// second step serves a change left pending by a failed write: the record is no longer in edit
// then, so a new Save skips Post and goes straight to ApplyUpdates.
void TDataSetBizObj::Save()
{
    platform::TDataSet& dataSet = GetDataSet();
    if (core::DataSetIsEditing(dataSet))
        dataSet.Post();
    if (UsesCachedUpdates() && UpdatesPending()) {
        ApplyUpdates();
        // A handler may have skipped a change instead of failing: still not silent.
        if (UpdatesPending())
            throw core::EOperationError(QStringLiteral("Não foi possível gravar todas as alterações do registro"));
    }
}

void TDataSetBizObj::Delete()
{
    GetDataSet().Delete();
}

void TDataSetBizObj::Cancel()
{
    GetDataSet().Cancel();
}

void TDataSetBizObj::Refresh()
{
    GetDataSet().Refresh();
}

void TDataSetBizObj::Open()
{
    GetDataSet().Open();
}

void TDataSetBizObj::Close()
{
    GetDataSet().Close();
}

bool TDataSetBizObj::IsEmpty()
{
    return core::DataSetIsEmpty(GetDataSet());
}

bool TDataSetBizObj::GetEof()
{
    return GetDataSet().Eof();
}

bool TDataSetBizObj::GetBof()
{
    return GetDataSet().Bof();
}

bool TDataSetBizObj::NotEof()
{
    return !GetDataSet().Eof();
}

bool TDataSetBizObj::NotBof()
{
    return !GetDataSet().Bof();
}

platform::TField& TDataSetBizObj::FieldByName(const QString& name)
{
    return GetDataSet().FieldByName(name);
}

platform::TField* TDataSetBizObj::FindField(const QString& name)
{
    return GetDataSet().FindField(name);
}

// Follows GetDataSet() when that is a TIBQuery, so the parameters of an overriding module's query
// are found; another kind of data set falls back to the main query. GetParams has no such choice
// and returns those of the main query.
platform::TParam& TDataSetBizObj::ParamByName(const QString& name)
{
    if (auto* query = dynamic_cast<platform::TIBQuery*>(&GetDataSet()))
        return query->ParamByName(name);
    return qryDados.ParamByName(name);
}

int TDataSetBizObj::RecordCount()
{
    return GetDataSet().RecordCount();
}

platform::TSQLStrings& TDataSetBizObj::GetSQL()
{
    return qryDados.SQL();
}

void TDataSetBizObj::SetSQL(const QStringList& lines)
{
    qryDados.SQL().SetLines(lines);
}

platform::TFields& TDataSetBizObj::GetFields()
{
    return GetDataSet().Fields();
}

platform::TParams& TDataSetBizObj::GetParams()
{
    return qryDados.Params();
}

core::Variant TDataSetBizObj::GetFieldValue(const QString& fieldName)
{
    return GetDataSet().FieldByName(fieldName).Value();
}

void TDataSetBizObj::SetFieldValue(const QString& fieldName, const core::Variant& value)
{
    GetDataSet().FieldByName(fieldName).SetValue(value);
}

int TDataSetBizObj::GetRowsAffected() const
{
    return qryDados.Prepared() ? qryDados.RowsAffected() : -1;
}

core::Variant TDataSetBizObj::GetData()
{
    return DataSetRows(GetDataSet());
}

void TDataSetBizObj::Execute()
{
    throw core::EOperacaoInvalida(QStringLiteral("Ainda não há suporte a essa função. Desculpe"));
}

void TDataSetBizObj::EnableControls()
{
    GetDataSet().EnableControls();
}

void TDataSetBizObj::DisableControls()
{
    GetDataSet().DisableControls();
}

bool TDataSetBizObj::OpenByCriteria()
{
    platform::TDataSet& dataSet = GetDataSet();
    dataSet.Close();
    qryDados.Conditions.clear();
    // Values go in as parameters: the same criteria give the same statement.
    const data::TBoundSQL where = m_criteria->GetBoundWhere(
        {qryDados.SelectList, qryDados.FromClause, qryDados.GroupByClause, qryDados.HavingClause});
    if (!where.text.isEmpty())
        qryDados.Conditions << where.text;
    qryDados.OrderByClause = m_criteria->GetOrderBy();
    qryDados.MaxRows = m_criteria->GetMaxRes();
    qryDados.SkipRows = m_criteria->GetSkipCount();
    qryDados.SetBufferChunks(kListChunk);
    // The parameters belong to the text built here, so the clauses must be set before this call
    // and the values bound after it.
    qryDados.BuildSQL();
    where.BindTo(qryDados.Params());
    dataSet.Open();
    // Just after opening, the cursor stands on the first row, so being at the end means that there
    // is none.
    return !dataSet.Eof();
}

int TDataSetBizObj::FetchAllCount()
{
    if (!qryDados.Active() || qryDados.IsEmpty())
        return 0;
    qryDados.First();
    return qryDados.RecordCount();
}

// A record in edit counts as pending even before it is posted, so this is true right after Edit or
// Insert.
bool TDataSetBizObj::UpdatesPending()
{
    platform::TDataSet& dataSet = GetDataSet();
    return core::DataSetIsEditing(dataSet) || dataSet.UpdatesPending();
}

bool TDataSetBizObj::UsesCachedUpdates()
{
    return GetDataSet().CachedUpdates();
}

void TDataSetBizObj::ApplyUpdates()
{
    GetDataSet().ApplyUpdates();
}

void TDataSetBizObj::CancelUpdates()
{
    GetDataSet().CancelUpdates();
}

// ---- helpers for the modules --------------------------------------------------------------

bool TDataSetBizObj::OpenQuery(const QString& condition, const TParamValues& params, const QString& orderBy,
                               int maxRows, int skipRows, int chunk, bool withoutRows)
{
    platform::TDataSet& dataSet = GetDataSet();
    dataSet.Close();
    // Conditions pile up in this list; one left from an earlier opening would go on restricting
    // the new one.
    qryDados.Conditions.clear();
    if (!condition.trimmed().isEmpty())
        qryDados.Conditions << condition;
    qryDados.OrderByClause = orderBy;
    qryDados.MaxRows = maxRows;
    qryDados.SkipRows = skipRows;
    qryDados.SetBufferChunks(chunk);
    qryDados.BuildSQL();
    // Must follow BuildSQL, because the names are looked up in the statement just built.
    for (const auto& [name, value] : params)
        qryDados.ParamByName(name).SetValue(value);
    // The opening without rows belongs to qryDados. When GetDataSet() returns something else, that
    // data set is opened normally.
    if (withoutRows && &dataSet == &qryDados)
        qryDados.OpenWithoutRows();
    else
        dataSet.Open();
    return !dataSet.Eof();
}

void TDataSetBizObj::OpenWithoutRows(const QString& condition, const TParamValues& params, const QString& orderBy)
{
    OpenQuery(condition, params, orderBy, -1, 0, kListChunk, true);
}

bool TDataSetBizObj::OpenWhere(const QString& condition, const TParamValues& params, const QString& orderBy)
{
    // Passes -1 and 0, so the limits held in the criteria do not apply here; OpenList is the
    // variant that takes them.
    return OpenQuery(condition, params, orderBy, -1, 0, kListChunk);
}

bool TDataSetBizObj::OpenList(const QString& condition, const TParamValues& params, const QString& orderBy)
{
    return OpenQuery(condition, params, orderBy, m_criteria->GetMaxRes(), m_criteria->GetSkipCount(), kListChunk);
}

bool TDataSetBizObj::OpenAll(const QString& orderBy)
{
    return OpenList(QString(), {}, orderBy);
}

// Fields A and B give "A = :KEY1 AND B = :KEY2". The marker names and their numbering from 1 must
// stay the same as in KeyParams, which supplies the values.
QString TDataSetBizObj::KeyCondition() const
{
    const QStringList& keys = m_table.keyFields;
    if (keys.isEmpty())
        throw core::EOperacaoInvalida(QStringLiteral("A tabela %s não tem campos chave declarados"), m_table.fromClause);
    if (keys.size() == 1)
        return keys.first() + QStringLiteral(" = :KEY");
    QStringList parts;
    for (int i = 0; i < keys.size(); ++i)
        parts << QStringLiteral("%1 = :KEY%2").arg(keys[i]).arg(i + 1);
    return parts.join(QStringLiteral(" AND "));
}

// An empty key is bound as NULL, and in SQL a comparison with NULL is not true, so it finds no row
// instead of failing. For several fields the key must be an array with exactly as many elements as
// there are fields, or else be empty.
TParamValues TDataSetBizObj::KeyParams(const core::Variant& key) const
{
    const QStringList& keys = m_table.keyFields;
    if (keys.size() <= 1)
        return {{QStringLiteral("KEY"), key.isEmpty() ? core::Variant::null() : key}};
    TParamValues params;
    const bool none = key.isNull() || key.isEmpty();
    if (!none && (!key.isArray() || key.elementCount() != keys.size()))
        throw core::EArgumentoInvalido(QStringLiteral("A chave de %s tem %s campos"), m_table.fromClause,
                                       QString::number(keys.size()));
    // Counting from the array's own lower bound accepts other bases: with bounds 1 to 2, KEY1
    // takes element 1 and KEY2 element 2.
    for (int i = 0; i < keys.size(); ++i)
        params.emplace_back(QStringLiteral("KEY%1").arg(i + 1),
                            none ? core::Variant::null() : key.element(key.lowBound() + i));
    return params;
}

bool TDataSetBizObj::OpenByKey(const core::Variant& key)
{
    // One row at most: the cursor is done with as soon as it is read.
    return OpenQuery(KeyCondition(), KeyParams(key), QString(), -1, 0, 1);
}

bool TDataSetBizObj::ExistsWhere(const QString& condition, const TParamValues& params) const
{
    // The server stops at the first row; the answer is whether a row comes back.
    QString sql = QStringLiteral("select 1 from rdb$database where exists (select 1 from ") + m_table.fromClause;
    if (!condition.trimmed().isEmpty())
        sql += QStringLiteral(" where ") + condition;
    sql += QStringLiteral(")");
    // A statement of its own leaves the position and any edit of qryDados alone. In Firebird
    // rdb$database has one row, so the outer select returns one row when EXISTS holds and none
    // when it does not.
    platform::TIBSQL statement(GetDatabase(), GetTransaction());
    statement.SetSQL(sql);
    for (const auto& [name, value] : params)
        statement.ParamByName(name).SetValue(value);
    // A transaction started here is left open; ending it is up to its owner.
    if (!GetTransaction()->InTransaction())
        GetTransaction()->StartTransaction();
    try {
        statement.ExecQuery();
    } catch (const platform::EValorNaoCabe&) {
        return false; // no stored value can equal it
    }
    return !statement.Eof();
}

// Runs on the shared qryFind, so whatever a module had open there is closed. The count must be the
// first column selected; a statement that returns no row gives false.
bool TDataSetBizObj::ContagemPositiva(const QString& sqlContagem, const TParamValues& params)
{
    if (!GetTransaction()->InTransaction())
        GetTransaction()->StartTransaction();
    qryFind.Close();
    qryFind.SQL().SetText(sqlContagem);
    for (const auto& [name, value] : params)
        qryFind.ParamByName(name).SetValue(value);
    qryFind.Open();
    const bool positiva = !qryFind.Eof() && qryFind.Fields()[0].AsInteger() > 0;
    qryFind.Close();
    return positiva;
}

bool TDataSetBizObj::KeyExists(const core::Variant& key) const
{
    return ExistsWhere(KeyCondition(), KeyParams(key));
}

// Without comAlias "NOME DESC, CODIGO" passes and "P.NOME" raises; with it both pass. Each pattern
// is anchored at both ends, so a valid beginning cannot carry other text behind it. A column
// position such as "1" is refused, since a name has to start with a letter or an underscore.
void VerificarOrdem(const QString& orderBy, bool comAlias)
{
    static const QRegularExpression simples(
        QStringLiteral(R"(^\s*[A-Za-z_][A-Za-z0-9_$]*(\s+(ASC|DESC))?(\s*,\s*[A-Za-z_][A-Za-z0-9_$]*(\s+(ASC|DESC))?)*\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression alias(
        QStringLiteral(R"(^\s*([A-Za-z_][A-Za-z0-9_$]*\.)?[A-Za-z_][A-Za-z0-9_$]*(\s+(ASC|DESC))?)"
                       R"((\s*,\s*([A-Za-z_][A-Za-z0-9_$]*\.)?[A-Za-z_][A-Za-z0-9_$]*(\s+(ASC|DESC))?)*\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    if (!orderBy.trimmed().isEmpty() && !(comAlias ? alias : simples).match(orderBy).hasMatch())
        throw core::EArgumentoInvalido(QStringLiteral("Ordenação inválida: %s"), orderBy);
}

} // namespace data
