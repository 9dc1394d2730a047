#pragma once
// Our stand-in for the database and transaction components, over the Firebird 3 client's
// object interface (libfbclient). Locations: "host:path" or "host/port:path" reach a
// Firebird server; "embedded:path" (and a bare path) open the file with the embedded engine.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/DbTypes.h"

namespace platform::fb {
class Status;
}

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
class TEscritasAdiadas;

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
    // BeforeDisconnect runs first; active transactions are rolled back. A lost attachment is
    // cut on the client side first, so that nothing waits for a server that no longer answers.
    void Close();
    // True while attached: also when the server has since dropped the attachment (see Lost).
    bool Connected() const { return m_attachment != nullptr; }
    // A call on the attachment failed because its connection is gone (the server stopped, the
    // network failed, another attachment ended this one). From then on nothing is sent on it: a
    // server may keep the connection of an attachment it ended and never answer there again.
    // Set by this layer's statements and transactions when they raise that error, and by Ping.
    bool Lost() const { return m_lost; }
    void MarkLost() { m_lost = m_attachment != nullptr; }
    // One round trip, none once lost: false when not connected or the attachment is gone.
    bool Ping();
    // Raises the failed call's error (for this layer's objects); a lost connection marks Lost.
    void Check(fb::Status& status);
    // A new attachment to the same location with the same parameters, for one whose
    // connection was lost: only once the server accepted it is the old one cut on the client
    // side and let go as Close does (BeforeDisconnect, cursors, statements, transactions; nothing
    // waits for it, nothing it answers is reported); then AfterConnect runs. Every statement and
    // query bound to this object prepares again at its next run. While the server is still away
    // the attach raises its error and nothing changes. An old attachment still alive loses its
    // uncommitted work as a dropped connection does. `connectTimeoutSeconds` bounds the wait for
    // a server that does not answer (0: the client's default).
    void Reattach(int connectTimeoutSeconds = 0);
    // Asks the server to stop the statement now running on this attachment; that
    // statement then raises the server's cancellation error. Called from another thread
    // than the one waiting on the statement (a status window's button while a worker
    // runs it). False when not connected or the server refused (nothing was running).
    bool CancelOperation();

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
    // Attaches or creates; the new attachment is returned (only the character set is kept).
    Firebird::IAttachment* Attach(bool create, int connectTimeoutSeconds = 0);

    QString m_name;
    QStringList m_params;
    Firebird::IAttachment* m_attachment = nullptr;
    TIBTransaction* m_defaultTransaction = nullptr;
    QList<TIBTransaction*> m_transactions;
    QList<TDatabaseLink*> m_links;
    std::unique_ptr<TStatementCache> m_statementCache;
    unsigned m_charsetId = 21; // ISO8859_1
    bool m_lost = false;
};

// An object reading from an open cursor of a transaction. A cursor does not outlive the
// end of its server transaction (Commit, Rollback, the retaining calls of a short
// transaction, the database closing), so the query reads the rows still to come before it
// and frees the cursor: what it shows stays whole.
class TTransactionLink
{
public:
    virtual ~TTransactionLink() = default;
    // Told while the cursor can still be read. `retained`: the end comes from
    // CommitRetaining or RollbackRetaining under short server transactions, and the caller
    // goes on in the same (still active) transaction.
    virtual void TransactionEnding(bool retained) = 0;
    // The transaction goes without a proper end (destroyed, or its database dropped): the
    // cursor is freed without reading.
    virtual void TransactionLost() {}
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
    // A transaction that is not read-only also starts with "no_auto_undo": a rollback
    // records it as dead instead of undoing its changes one by one.
    QStringList& Params() { return m_params; }
    void SetParams(const QStringList& lines) { m_params = lines; }

    void StartTransaction(); // raises when already active
    void Commit();           // raises when not active
    void CommitRetaining();
    void Rollback();
    void RollbackRetaining();
    bool InTransaction() const { return m_transaction != nullptr || m_serverStartPending; }

    // Short server transactions. With this on, the transaction is active from
    // StartTransaction to Commit or Rollback as always, but the server transaction under it
    // lives only from the first statement that needs it (Handle) to the next end:
    // CommitRetaining and RollbackRetaining end it instead of retaining its context, and the
    // next statement starts a new one with the lines checked at StartTransaction. A context
    // retained for the whole day would keep the database's oldest snapshot (and so garbage
    // collection) where it was when it first started; this way a transaction between units
    // of work holds nothing on the server. Set it before StartTransaction.
    void SetShortServerTransactions(bool on) { m_short = on; }
    bool ShortServerTransactions() const { return m_short; }

    // Links are told before each end of the server transaction (commit, rollback, and the
    // end under a retaining call of a short transaction); every link is asked, and the
    // first failure is raised after all were: it stops a commit before it happens, while a
    // rollback still happens and then raises it. A link unregisters itself before either
    // of the two is destroyed.
    void RegisterLink(TTransactionLink* link);
    void UnregisterLink(TTransactionLink* link);
    // Every link is told of the end now (the database's Close, before it rolls back).
    void FinishLinks() { NotifyEnding(false); }

    // Writes a batch queued on this transaction (platform/LoteEscrita.h) go to the server now:
    // before any statement runs on it and before it commits. A rollback drops them.
    void EnviarEscritasAdiadas();
    // The transaction's queue of batched writes, made on first use.
    TEscritasAdiadas& EscritasAdiadas();

    // The server transaction, for the statements of this layer; null when not active. Under
    // short server transactions it starts one when none runs (raising what the server says).
    Firebird::ITransaction* Handle() const;
    // Called by the database before it disconnects: an active transaction is rolled back
    // (raising what the server says), and the handle is let go in any case.
    void DatabaseClosing();

private:
    friend class TIBDatabase;
    void CheckActive(const char* operation) const;
    void CheckOn(fb::Status& status) const;
    QByteArray BuildParameterBlock() const;
    void StartServerTransaction() const;
    void NotifyEnding(bool retained);
    void End(bool commit);
    void RollbackAfterLinks(bool retained);
    void EndShort(bool commit);
    void LoseLinks();

    TIBDatabase* m_database = nullptr;
    QStringList m_params;
    // Handle() may start the server transaction of a short transaction.
    mutable Firebird::ITransaction* m_transaction = nullptr;
    mutable bool m_serverStartPending = false;
    QByteArray m_parameterBlock; // built by StartTransaction
    bool m_short = false;
    QList<TTransactionLink*> m_links;
    std::unique_ptr<TEscritasAdiadas> m_adiadas;
};

} // namespace platform
