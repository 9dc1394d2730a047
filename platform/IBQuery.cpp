/*
 * Runs a query's SQL on a TIBSQL statement and hands its rows to the dataset in portions, with a
 * companion object that writes edited rows back. A change in TSQLStrings closes the query and
 * rebuilds its parameters; Statement() then carries database, transaction and text over to the
 * statement. While rows are left unread, the cursor is linked to its transaction, which lets the
 * rest be read before the transaction ends. The same statement serves opening and executing, so
 * Prepare and ExecSQL finish the cursor first. TIBUpdateSQL keeps statements of its own, filled
 * from the dataset's fields.
 */
#include "platform/IBQuery.h"

#include <QRegularExpression>

#include "core/Logger.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"
#include "platform/LoteEscrita.h"

namespace platform {

namespace {

void StartIfNeeded(TIBTransaction* transaction)
{
    if (transaction && !transaction->InTransaction())
        transaction->StartTransaction();
}

void CopyParams(TParams& from, TIBSQL& to)
{
    for (int i = 0; i < to.Params().Count(); ++i) {
        TParam& p = to.Params()[i];
        if (TParam* source = from.FindParam(p.Name()))
            p.SetValue(source->Value());
    }
}

} // namespace

ERecordChangedError::ERecordChangedError()
    : core::EOperationError(QStringLiteral(
          "O registro foi alterado ou excluído por outra estação. Atualize os dados e tente novamente."))
{
}

// ---------------------------------------------------------------------------------------
// TSQLStrings

const QString& TSQLStrings::operator[](qsizetype index) const
{
    if (index < 0 || index >= m_lines.size())
        core::ListIndexError(index);
    return m_lines[index];
}

void TSQLStrings::Put(qsizetype index, const QString& line)
{
    if (index < 0 || index >= m_lines.size())
        core::ListIndexError(index);
    m_lines[index] = line;
    Changed();
}

void TSQLStrings::Add(const QString& line)
{
    m_lines.append(line);
    Changed();
}

void TSQLStrings::Insert(qsizetype index, const QString& line)
{
    if (index < 0 || index > m_lines.size())
        core::ListIndexError(index);
    m_lines.insert(index, line);
    Changed();
}

void TSQLStrings::Delete(qsizetype index)
{
    if (index < 0 || index >= m_lines.size())
        core::ListIndexError(index);
    m_lines.removeAt(index);
    Changed();
}

void TSQLStrings::Clear()
{
    m_lines.clear();
    Changed();
}

void TSQLStrings::SetLines(const QStringList& lines)
{
    m_lines = lines;
    Changed();
}

// Every line ends in a break, the last one too, so "a" and "b" give a, CR LF, b, CR LF.
// Statement() and Prepared() compare this text to notice a change.
QString TSQLStrings::Text() const
{
    QString text;
    for (const QString& line : m_lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void TSQLStrings::SetText(const QString& text)
{
    // The pair comes first in the pattern so that CR LF counts as one break. Two lines that both
    // end in a break split into three pieces, the last one empty and dropped below; an empty text
    // leaves no lines.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the break that ends the last line
    m_lines = lines;
    Changed();
}

void TSQLStrings::EndUpdate()
{
    // Updates may nest: the outermost end reports, once, and only if something changed. A call
    // with no update under way does nothing.
    if (m_updating > 0 && --m_updating == 0 && m_dirty) {
        m_dirty = false;
        if (m_changed)
            m_changed();
    }
}

void TSQLStrings::Changed()
{
    if (m_updating > 0) {
        m_dirty = true;
        return;
    }
    if (m_changed)
        m_changed();
}

// ---------------------------------------------------------------------------------------
// TIBQuery

// The query's registration on the transaction of its open cursor.
class TIBQuery::CursorLink : public TTransactionLink
{
public:
    explicit CursorLink(TIBQuery* owner) : m_owner(owner) {}
    // Reads the remaining rows into the dataset while the transaction can still supply them.
    void TransactionEnding(bool) override { m_owner->FinishCursor(); }
    void TransactionLost() override
    {
        // Cleared first, so that ReleaseCursor does not unregister from the lost transaction. Rows
        // not yet read are not fetched here.
        m_owner->m_cursorTransaction = nullptr;
        try {
            if (m_owner->m_statement)
                m_owner->m_statement->Close();
        } catch (...) {
            // The handle goes with its transaction.
        }
    }

private:
    TIBQuery* m_owner;
};

TIBQuery::TIBQuery(TIBDatabase* database, TIBTransaction* transaction)
    : m_database(database), m_transaction(transaction), m_sql([this] { SqlChanged(); }),
      m_cursorLink(std::make_unique<CursorLink>(this))
{
}

TIBQuery::~TIBQuery()
{
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; the cursor is let go below all the same.
    }
    if (m_cursorTransaction)
        m_cursorTransaction->UnregisterLink(m_cursorLink.get());
    SetUpdateObject(nullptr);
}

void TIBQuery::SetDatabase(TIBDatabase* database)
{
    if (database == m_database)
        return;
    Close();
    // A pending row count is still in the statement, so it is read before the statement is
    // discarded.
    ContarLinhas();
    m_statement.reset();
    m_database = database;
}

void TIBQuery::SetTransaction(TIBTransaction* transaction)
{
    if (transaction == m_transaction)
        return;
    Close();
    ContarLinhas();
    m_statement.reset();
    m_transaction = transaction;
}

TIBDatabase* TIBQuery::Database() const
{
    if (m_database)
        return m_database;
    return m_transaction ? m_transaction->DefaultDatabase() : nullptr;
}

TIBTransaction* TIBQuery::Transaction() const
{
    if (m_transaction)
        return m_transaction;
    return m_database ? m_database->DefaultTransaction() : nullptr;
}

// Called by m_sql on a change. The prepared statement is left alone, as Statement() sees the new
// text on the next use. A count of -1 stands for no execution yet, and one still pending belongs
// to the old text.
void TIBQuery::SqlChanged()
{
    Close();
    QStringList names;
    ConvertNamedParams(m_sql.Text(), names);
    m_params.Rebuild(names);
    m_rowsAffected = -1;
    m_linhasPendentes = false;
}

// Reads the row count of the last ExecSQL from the statement, put off until someone asks. Prepare,
// InternalOpen and the setters call this before they reuse or discard the statement, since the
// count would be lost otherwise.
void TIBQuery::ContarLinhas() const
{
    if (!m_linhasPendentes)
        return;
    m_linhasPendentes = false;
    m_rowsAffected = m_statement ? m_statement->RowsAffected() : -1;
}

int TIBQuery::RowsAffected() const
{
    ContarLinhas();
    return m_rowsAffected;
}

TIBSQL& TIBQuery::Statement()
{
    if (!m_statement)
        m_statement = std::make_unique<TIBSQL>();
    // The database or its default transaction may have been set since the last use.
    m_statement->SetDatabase(Database());
    m_statement->SetTransaction(Transaction());
    // The text is set only when it differs, so repeated executions keep the prepared statement.
    const QString text = m_sql.Text();
    if (m_statement->SQL() != text)
        m_statement->SetSQL(text);
    return *m_statement;
}

void TIBQuery::StartTransactionIfNeeded()
{
    StartIfNeeded(Transaction());
}

void TIBQuery::Prepare()
{
    // Unread rows are fetched in here: the statement is about to be reused, and they would be lost
    // with its cursor.
    FinishCursor();
    StartTransactionIfNeeded();
    ContarLinhas();
    Statement().Prepare();
}

// The texts are compared because after a change of SQL the statement may still be prepared for the
// old one.
bool TIBQuery::Prepared() const
{
    return m_statement && m_statement->Prepared() && m_statement->SQL() == m_sql.Text();
}

void TIBQuery::ExecSQL()
{
    FinishCursor();
    StartTransactionIfNeeded();
    // Obtained before the parameters are copied, since new SQL gives the statement new parameters.
    TIBSQL& statement = Statement();
    CopyParams(m_params, statement);
    // This execution's count replaces the last one's, which nobody asked for.
    m_linhasPendentes = false;
    m_rowsAffected = -1;
    statement.ExecQuery();
    m_linhasPendentes = true;
    statement.Close();
}

void TIBQuery::OpenWithoutRows()
{
    // Holds for this one Open and is cleared on either way out, so a later refresh runs the query.
    m_withoutRows = true;
    try {
        Open();
    } catch (...) {
        m_withoutRows = false;
        throw;
    }
    m_withoutRows = false;
}

void TIBQuery::InternalOpen()
{
    StartTransactionIfNeeded();
    ContarLinhas();
    TIBSQL& statement = Statement();
    if (m_withoutRows) {
        statement.Close();
        statement.Prepare();
    } else {
        CopyParams(m_params, statement);
        try {
            statement.ExecQuery();
        } catch (const EValorNaoCabe& e) {
            // With the flag set, a value the character set cannot hold gives an empty result
            // instead of an error.
            if (!m_noRowsWhenValueDoesNotFit)
                throw;
            // Refused before it ran: the statement is prepared, its cursor closed.
            core::Logger()->Debug(QStringLiteral("Consulta sem linhas: ") + e.message());
        }
    }
    try {
        // Column of each field: made from the columns in their order on the first open, or
        // matched by name with the fields the program declared.
        bool hasDataFields = false;
        for (const TField* f : Fields())
            hasDataFields = hasDataFields || f->FieldKind() == TFieldKind::Data;
        // The index is the field's and the value the column's; -1 marks a field without a column,
        // which InternalFetch fills with null.
        std::vector<int> columnOf(static_cast<size_t>(FieldCount()), -1);
        if (!hasDataFields) {
            const std::vector<ColumnInfo>& columns = statement.Columns();
            // The test asks for equal name, type, size and scale, because a field kept from an
            // earlier open must still fit its column.
            const bool reused = ReuseColumnFields(
                static_cast<int>(columns.size()), [&](int i, const QString& column, const TField& f) {
                    const ColumnInfo& c = columns[static_cast<size_t>(i)];
                    return c.name == column && c.type == f.DataType() && c.size == f.Size() && c.scale == f.Scale();
                });
            if (!reused)
                for (const ColumnInfo& c : columns)
                    CreateColumnField(c.name, c.type, c.size, c.scale);
            columnOf.assign(static_cast<size_t>(FieldCount()), -1);
            for (int i = 0; i < statement.FieldCount(); ++i)
                columnOf[static_cast<size_t>(i)] = i;
        } else if (HasPersistentDataFields()) {
            for (const TField* f : Fields()) {
                if (f->FieldKind() != TFieldKind::Data)
                    continue;
                const int column = statement.FieldIndex(f->FieldName());
                if (column < 0)
                    throw core::Exception(QStringLiteral("Field '%s' not found"), f->FieldName());
                columnOf[static_cast<size_t>(f->Index())] = column;
            }
        } else {
            // Refresh: the fields made on open, in column order.
            int column = 0;
            for (const TField* f : Fields())
                if (f->FieldKind() == TFieldKind::Data && column < statement.FieldCount())
                    columnOf[static_cast<size_t>(f->Index())] = column++;
        }
        m_columnOf = std::move(columnOf);
    } catch (...) {
        // The statement may already have run, and its cursor must not stay open behind a failed
        // open.
        statement.Close();
        throw;
    }
    // The rows are read by InternalFetch; until the last one the cursor stays open and
    // the transaction knows of it.
    if (statement.Eof()) {
        statement.Close();
        return;
    }
    m_cursorTransaction = Transaction();
    m_cursorTransaction->RegisterLink(m_cursorLink.get());
}

// Returns true while rows remain. With 3 rows and portions of 2, the first call takes two and
// returns true; the second takes one, reaches the end, releases the cursor and returns false. With
// just 2 rows the first call already returns false.
bool TIBQuery::InternalFetch(int rows)
{
    if (!m_statement || m_statement->Eof()) {
        ReleaseCursor();
        return false;
    }
    TIBSQL& statement = *m_statement;
    try {
        // The statement stands on the next row to take: it is read one row ahead, so the
        // end is known as soon as the last row is taken.
        for (int n = 0; n < rows && !statement.Eof(); ++n) {
            std::vector<core::Variant> values(m_columnOf.size(), core::Variant::null());
            for (size_t i = 0; i < m_columnOf.size(); ++i)
                if (m_columnOf[i] >= 0)
                    values[i] = statement.Field(m_columnOf[i]);
            AddFetchedRow(std::move(values));
            statement.Next();
        }
    } catch (...) {
        // A cursor that failed is not read again.
        try {
            ReleaseCursor();
        } catch (...) {
            // The read's error is the one to report.
        }
        throw;
    }
    if (statement.Eof()) {
        ReleaseCursor();
        return false;
    }
    return true;
}

// Frees the statement for another use without losing rows: an active query first takes in all that
// is left. The cursor is released even if that reading fails, and the error goes on to the caller.
void TIBQuery::FinishCursor()
{
    if (!m_cursorTransaction && !(m_statement && !m_statement->Eof()))
        return;
    try {
        if (Active())
            FetchAll();
    } catch (...) {
        try {
            ReleaseCursor();
        } catch (...) {
        }
        throw;
    }
    ReleaseCursor();
}

// Gives up the cursor with its unread rows; FinishCursor is the way to keep them. May be called
// with nothing open.
void TIBQuery::ReleaseCursor()
{
    if (m_cursorTransaction) {
        m_cursorTransaction->UnregisterLink(m_cursorLink.get());
        m_cursorTransaction = nullptr;
    }
    if (m_statement)
        m_statement->Close();
}

void TIBQuery::InternalClose()
{
    ReleaseCursor();
}

void TIBQuery::InternalRefresh()
{
    ReleaseCursor();
    ClearRows();
    InternalOpen();
}

void TIBQuery::InternalApply(TUpdateKind kind)
{
    if (!m_updateObject)
        throw core::Exception(QStringLiteral("Cannot update: the query has no update object"));
    m_updateObject->Apply(kind);
}

void TIBQuery::SetUpdateObject(TIBUpdateSQL* updateObject)
{
    if (updateObject == m_updateObject)
        return;
    TIBUpdateSQL* old = m_updateObject;
    m_updateObject = updateObject;
    if (old && old->DataSet() == this)
        old->SetDataSet(nullptr);
    if (m_updateObject)
        m_updateObject->SetDataSet(this);
}

// ---------------------------------------------------------------------------------------
// TIBUpdateSQL

TIBUpdateSQL::TIBUpdateSQL(TIBQuery* dataSet) : m_dataSet(dataSet) {}

TIBUpdateSQL::~TIBUpdateSQL()
{
    // Only while the query still points here; it may have been given another update object.
    if (m_dataSet && m_dataSet->UpdateObject() == this)
        m_dataSet->SetUpdateObject(nullptr);
}

QString TIBUpdateSQL::SQL(TUpdateKind kind) const
{
    switch (kind) {
    case TUpdateKind::Modify: return m_modify;
    case TUpdateKind::Insert: return m_insert;
    case TUpdateKind::Delete: return m_delete;
    }
    return {};
}

void TIBUpdateSQL::SetSQL(TUpdateKind kind, const QString& sql)
{
    switch (kind) {
    case TUpdateKind::Modify: m_modify = sql; break;
    case TUpdateKind::Insert: m_insert = sql; break;
    case TUpdateKind::Delete: m_delete = sql; break;
    }
}

void TIBUpdateSQL::Apply(TUpdateKind kind)
{
    if (!m_dataSet)
        throw core::Exception(QStringLiteral("The update object has no dataset"));
    const QString sql = SQL(kind);
    if (sql.trimmed().isEmpty())
        throw core::Exception(QStringLiteral("The update object has no statement for this kind of update"));

    // One statement for each kind, kept between rows so that the same SQL is not set again.
    std::unique_ptr<TIBSQL>& cached = m_statements[static_cast<int>(kind)];
    if (!cached)
        cached = std::make_unique<TIBSQL>();
    TIBSQL& statement = *cached;
    statement.SetDatabase(m_dataSet->Database());
    statement.SetTransaction(m_dataSet->Transaction());
    StartIfNeeded(statement.Transaction());
    if (statement.SQL() != sql)
        statement.SetSQL(sql);
    static const QString oldPrefix = QStringLiteral("OLD_");
    for (int i = 0; i < statement.Params().Count(); ++i) {
        TParam& p = statement.Params()[i];
        // OLD_CODIGO takes the value field CODIGO had before the edit, which lets the statement
        // find or compare the original row. If there is no field CODIGO, the full name is looked
        // up as an ordinary field.
        if (p.Name().startsWith(oldPrefix, Qt::CaseInsensitive)) {
            if (TField* f = m_dataSet->FindField(p.Name().mid(oldPrefix.size()))) {
                p.SetValue(f->OldValue());
                continue;
            }
        }
        p.SetValue(m_dataSet->FieldByName(p.Name()).Value());
    }
    // A new row may wait in a batch open on the transaction (platform/LoteEscrita.h).
    if (kind == TUpdateKind::Insert) {
        // Leaves before the row test below, since a row waiting in a batch has not been executed
        // yet.
        ExecutarEscrita(statement);
        statement.Close();
        return;
    }
    statement.ExecQuery();
    statement.Close();
    // No row touched: someone else changed the key or the compared values, or removed it.
    if (kind != TUpdateKind::Insert && statement.RowsAffected() == 0)
        throw ERecordChangedError();
}

} // namespace platform
