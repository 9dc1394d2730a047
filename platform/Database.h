#pragma once
// Our stand-in for the database and transaction components, over the Firebird 3 client's
// object interface (libfbclient). Locations: "host:path" or "host/port:path" reach a
// Firebird server; "embedded:path" (and a bare path) open the file with the embedded engine.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/DbTypes.h"

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatus;
class IUtil;
} // namespace Firebird

namespace platform {

class TIBDatabase;
class TIBTransaction;
class TStatementCache;

// An object holding server handles of an attachment (a prepared statement, an event
// registration); it drops them when the database closes, before the detach.
class TDatabaseLink
{
public:
    virtual ~TDatabaseLink() = default;
    virtual void DatabaseClosing() = 0;
    // The database object is being destroyed: forget it.
    virtual void DatabaseDestroyed() = 0;
    // Moves the registration from one database to another (either may be none).
    void Relink(TIBDatabase* from, TIBDatabase* to);
};

// A query's cursor left open on a transaction. A cursor does not outlive a hard end of
// its transaction (Commit, Rollback, the database closing), so the query reads the rows
// still to come before it and frees the cursor: what it shows stays whole. Retaining
// commits keep the cursor.
class TTransactionCursor
{
public:
    virtual ~TTransactionCursor() = default;
    // Reads the remaining rows and frees the cursor (freed also when the read raises).
    virtual void TransactionEnding() = 0;
    // The transaction goes without a proper end (destroyed, or its database dropped):
    // frees the cursor without reading.
    virtual void CursorLost() = 0;
};

class TIBDatabase
{
public:
    TIBDatabase();
    ~TIBDatabase(); // disconnects (BeforeDisconnect runs)

    // "host:path", "host/port:path", "embedded:path" or a plain path.
    void SetDatabaseName(const QString& name);
    const QString& DatabaseName() const { return m_name; }
    // Connection parameter lines: "user_name=...", "password=...", "lc_ctype=...",
    // "sql_role_name=...". The password is never logged nor shown in error messages.
    QStringList& Params() { return m_params; }
    void SetParams(const QStringList& lines) { m_params = lines; }

    void Open();  // raises EDatabaseError; AfterConnect runs after a successful attach
    void Close(); // BeforeDisconnect runs first; active transactions are rolled back
    bool Connected() const { return m_attachment != nullptr; }

    // Creates a new database file at the location (page size 8192, default character
    // set from "lc_ctype"), leaving this object connected to it.
    void CreateDatabase();
    // Deletes the connected database's file (no other connection may be using it); the
    // object is disconnected afterwards. BeforeDisconnect does not run.
    void DropDatabase();

    std::function<void()> AfterConnect;
    std::function<void()> BeforeDisconnect;

    TIBTransaction* DefaultTransaction() const { return m_defaultTransaction; }
    void SetDefaultTransaction(TIBTransaction* transaction) { m_defaultTransaction = transaction; }

    // The live attachment, for the statements of this layer.
    Firebird::IAttachment* Attachment() const { return m_attachment; }

    // Firebird identifier of that character set, for the text conversions.
    unsigned CharacterSetId() const { return m_charsetId; }
    // True when the location opens the file with the embedded engine.
    static bool IsEmbeddedLocation(const QString& name);

    // Transactions register so that Close can end them first.
    void RegisterTransaction(TIBTransaction* t);
    void UnregisterTransaction(TIBTransaction* t);
    // Statements and event registrations register so that Close can free their handles.
    void RegisterLink(TDatabaseLink* link);
    void UnregisterLink(TDatabaseLink* link);

    // The statements prepared on this attachment, lent to the statements that run them;
    // Close and DropDatabase free them all, after the links gave theirs back.
    TStatementCache& StatementCache() const { return *m_statementCache; }

private:
    void Attach(bool create);

    QString m_name;
    QStringList m_params;
    Firebird::IAttachment* m_attachment = nullptr;
    TIBTransaction* m_defaultTransaction = nullptr;
    QList<TIBTransaction*> m_transactions;
    QList<TDatabaseLink*> m_links;
    std::unique_ptr<TStatementCache> m_statementCache;
    unsigned m_charsetId = 21; // ISO8859_1
};

class TIBTransaction
{
public:
    explicit TIBTransaction(TIBDatabase* database = nullptr);
    ~TIBTransaction(); // an active transaction is rolled back

    void SetDefaultDatabase(TIBDatabase* database);
    TIBDatabase* DefaultDatabase() const { return m_database; }
    // Parameter lines: "read_committed", "rec_version", "no_rec_version", "nowait",
    // "wait", "read", "write", "concurrency", "consistency", "lock_timeout=N".
    // Blanks around a line are ignored; an unknown name raises EDatabaseError on start.
    QStringList& Params() { return m_params; }
    void SetParams(const QStringList& lines) { m_params = lines; }

    void StartTransaction(); // raises when already active
    void Commit();           // raises when not active
    void CommitRetaining();
    void Rollback();
    void RollbackRetaining();
    bool InTransaction() const { return m_transaction != nullptr; }

    Firebird::ITransaction* Handle() const { return m_transaction; }
    // Called by the database before it disconnects: an active transaction is rolled back
    // (raising what the server says), and the handle is let go in any case.
    void DatabaseClosing();

    // Queries register their open cursors; Commit, Rollback and the database's Close have
    // them read their remaining rows first (FinishCursors). A read that fails stops a
    // Commit before it happens; a Rollback still happens and raises the read's error.
    void RegisterCursor(TTransactionCursor* cursor);
    void UnregisterCursor(TTransactionCursor* cursor);
    // Every registered cursor reads its rows and lets go; the first failure is raised
    // after all were asked.
    void FinishCursors();

private:
    friend class TIBDatabase;
    void CheckActive(const char* operation) const;
    void End(bool commit);
    void LoseCursors();

    TIBDatabase* m_database = nullptr;
    QStringList m_params;
    Firebird::ITransaction* m_transaction = nullptr;
    QList<TTransactionCursor*> m_cursors;
};

} // namespace platform
