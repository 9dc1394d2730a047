#pragma once
// A query over the Firebird client: its SQL text, named parameters, rows read from the
// server as the cursor needs them (BufferChunks at a time; the cursor stays open after
// Open until every row is read, the query closes or its transaction ends hard), and the
// update object that writes changed rows back.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/Exceptions.h"
#include "platform/DataSet.h"
#include "platform/Params.h"

namespace platform {

class TIBDatabase;
class TIBTransaction;
class TIBSQL;
class TIBUpdateSQL;

// An UPDATE or DELETE that matched no row: another station changed or removed it.
class ERecordChangedError : public core::EOperationError
{
public:
    ERecordChangedError();
};

// SQL text lines; every change is reported to the owner (the query closes).
class TSQLStrings
{
public:
    explicit TSQLStrings(std::function<void()> changed) : m_changed(std::move(changed)) {}

    qsizetype Count() const { return m_lines.size(); }
    const QString& operator[](qsizetype index) const; // EListError when out of range
    void Put(qsizetype index, const QString& line);
    void Add(const QString& line);
    void Insert(qsizetype index, const QString& line);
    void Delete(qsizetype index);
    void Clear();
    const QStringList& Lines() const { return m_lines; }
    void SetLines(const QStringList& lines);
    // Every line followed by CR LF; setting splits at CR, LF or CR LF.
    QString Text() const;
    void SetText(const QString& text);
    // Changes between the two are reported once, at the last EndUpdate.
    void BeginUpdate() { ++m_updating; }
    void EndUpdate();

private:
    void Changed();
    QStringList m_lines;
    std::function<void()> m_changed;
    int m_updating = 0;
    bool m_dirty = false;
};

class TIBQuery : public TDataSet
{
public:
    // Without a transaction the database's default transaction is used; without a
    // database, the transaction's.
    explicit TIBQuery(TIBDatabase* database = nullptr, TIBTransaction* transaction = nullptr);
    ~TIBQuery() override;

    void SetDatabase(TIBDatabase* database);
    void SetTransaction(TIBTransaction* transaction);
    TIBDatabase* Database() const;       // as given, else the transaction's
    TIBTransaction* Transaction() const; // as given, else the database's default

    // Every change of the text closes the query and rebuilds the parameters from the
    // ":NAME" markers (values of names that remain are kept).
    TSQLStrings& SQL() { return m_sql; }
    const TSQLStrings& SQL() const { return m_sql; }
    TParams& Params() { return m_params; }
    TParam& ParamByName(const QString& name) { return m_params.ParamByName(name); }

    // Prepare, Open and ExecSQL start the transaction when it is not active. Prepare and
    // ExecSQL on an open query read its remaining rows first (they share its statement).
    void Prepare();
    bool Prepared() const;
    // Runs a statement that returns no rows; RowsAffected gives its row count.
    void ExecSQL();
    int RowsAffected() const; // -1 before any execution; asked of the server when first wanted

    TIBUpdateSQL* UpdateObject() const { return m_updateObject; }
    void SetUpdateObject(TIBUpdateSQL* updateObject); // binds the object to this query

    // On (for lookups, whose conditions compare by equality, STARTING WITH or LIKE), a
    // parameter value the statement cannot hold (EValorNaoCabe) opens the query with its
    // columns and no rows, as no stored value can equal it. Off, Open raises it.
    void SetNoRowsWhenValueDoesNotFit(bool on) { m_noRowsWhenValueDoesNotFit = on; }
    bool NoRowsWhenValueDoesNotFit() const { return m_noRowsWhenValueDoesNotFit; }
    // Opens with the statement's columns and no rows, the statement prepared but not run: for
    // a condition the caller knows no stored row meets. Rows can then be inserted as on any open.
    void OpenWithoutRows();

protected:
    void InternalOpen() override;
    bool InternalFetch(int rows) override;
    void InternalClose() override;
    void InternalRefresh() override;
    // Runs the update object's statement; without one raises core::Exception.
    void InternalApply(TUpdateKind kind) override;

private:
    class CursorLink;
    void SqlChanged();
    TIBSQL& Statement();
    // Takes the last ExecSQL's row count from the statement before it runs anything else.
    void ContarLinhas() const;
    void StartTransactionIfNeeded();
    void FinishCursor(); // reads the rows still to come, when the cursor is open
    // Frees the statement's cursor and its registration on the transaction.
    void ReleaseCursor();

    TIBDatabase* m_database = nullptr;
    TIBTransaction* m_transaction = nullptr;
    TSQLStrings m_sql;
    TParams m_params;
    std::unique_ptr<TIBSQL> m_statement;
    mutable int m_rowsAffected = -1;
    mutable bool m_linhasPendentes = false; // the statement holds the last ExecSQL's count
    TIBUpdateSQL* m_updateObject = nullptr;
    bool m_noRowsWhenValueDoesNotFit = false;
    bool m_withoutRows = false; // the open in progress runs nothing (OpenWithoutRows)
    std::vector<int> m_columnOf;           // statement column of each field; -1 for none
    std::unique_ptr<CursorLink> m_cursorLink;
    TIBTransaction* m_cursorTransaction = nullptr; // where the open cursor is registered
};

// The four statements that write a query's rows. Parameters named after a field take the
// current record's value; those named "OLD_" plus a field name take the field's old value.
class TIBUpdateSQL
{
public:
    explicit TIBUpdateSQL(TIBQuery* dataSet = nullptr);
    ~TIBUpdateSQL();

    TIBQuery* DataSet() const { return m_dataSet; }
    void SetDataSet(TIBQuery* dataSet) { m_dataSet = dataSet; }

    QString RefreshSQL() const { return m_refresh; }
    void SetRefreshSQL(const QString& sql) { m_refresh = sql; }
    QString ModifySQL() const { return m_modify; }
    void SetModifySQL(const QString& sql) { m_modify = sql; }
    QString InsertSQL() const { return m_insert; }
    void SetInsertSQL(const QString& sql) { m_insert = sql; }
    QString DeleteSQL() const { return m_delete; }
    void SetDeleteSQL(const QString& sql) { m_delete = sql; }
    QString SQL(TUpdateKind kind) const;
    void SetSQL(TUpdateKind kind, const QString& sql);

    // Runs the kind's statement for the dataset's current record in the dataset's
    // transaction. An empty statement raises core::Exception; a modify or delete that
    // affects no row raises ERecordChangedError; database errors pass unchanged.
    void Apply(TUpdateKind kind);

private:
    TIBQuery* m_dataSet;
    QString m_refresh;
    QString m_modify;
    QString m_insert;
    QString m_delete;
    // One statement per kind, prepared once and run again for each row while its text
    // stays the same.
    std::unique_ptr<TIBSQL> m_statements[3];
};

} // namespace platform
