#pragma once
// The program's database connection: one database object with its default transaction,
// sessions that carry transactions of their own on the same database, and the draw of
// generator values.
//
// The process-wide connection is an explicit service: start-up calls CreateConnection and
// OpenConnection (after the station settings are loaded), shut-down calls FreeConnection
// after every business object bound to it has been freed.
//
// Threads: the global connection belongs to the thread that created it (the user interface);
// Connection() from any other thread raises core::EOperacaoInvalida. A background task opens
// a connection of its own with TConnection::NewConnection on its thread.
//
// Lifetimes: sessions and query objects keep the database and transaction objects they
// use alive, so releasing them after their connection was freed is safe (the database is
// then disconnected and any use raises). Objects bound with raw pointers (NewConsultaOn,
// a module bound to a session's database and transaction) must not outlive the session.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace data {

class IConsulta;
using IConsultaPtr = std::shared_ptr<IConsulta>;

// Transaction parameter texts, one parameter per line.
inline const QString kDefaultTransactionParams = QStringLiteral("read_committed\nrec_version\nnowait");
inline const QString kReadOnlyTransactionParams = QStringLiteral("read_committed\nrec_version\nnowait\nread");

// The lines of a parameter text: split at line breaks, blanks around each line dropped,
// empty lines skipped.
QStringList TransactionParamLines(const QString& text);
// The station setting "Transaction.Params" ("read_committed, no_rec_version ,wait"): split
// at commas, blanks around items dropped, empty items skipped.
QStringList SplitTransactionParams(const QString& commaText);
// The global default transaction's lines: the setting "Transaction.Params" split as above,
// plus "lock_timeout=N" for the setting "Transaction.LockTimeout" (seconds) when the lines
// wait for locks (no "nowait") and name no lock_timeout of their own, so that a row another
// station holds gives the lock conflict after N seconds instead of an endless wait. N of 0
// or less adds nothing (waits without limit).
QStringList DefaultTransactionLines(const QString& paramsSetting, int lockTimeoutSeconds);

class IConnectionSession
{
public:
    virtual ~IConnectionSession() = default;

    // A query object bound to this session's database and transaction.
    virtual IConsultaPtr NewConsulta() = 0;
    virtual IConsultaPtr CreateConsulta() = 0; // the same as NewConsulta
    virtual platform::TIBDatabase* GetDatabase() const = 0;
    virtual platform::TIBTransaction* GetTransaction() const = 0;
    // The transaction operations pass the platform's errors unchanged (already active,
    // not active, lock conflict, lost connection).
    virtual void SetParamsAndStart(const QString& params) = 0; // replaces every line, then starts
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void CommitRetaining() = 0;
    virtual void Rollback() = 0;
    virtual void RollbackRetaining() = 0;
};
using IConnectionSessionPtr = std::shared_ptr<IConnectionSession>;

class TConnectionSession : public IConnectionSession
{
public:
    // A session that owns its unit of work rolls an active transaction back when released;
    // the default session does not, its transaction belongs to the connection.
    TConnectionSession(std::shared_ptr<platform::TIBDatabase> database,
                       std::shared_ptr<platform::TIBTransaction> transaction, bool rollbackOnRelease);
    ~TConnectionSession() override;
    TConnectionSession(const TConnectionSession&) = delete;
    TConnectionSession& operator=(const TConnectionSession&) = delete;

    IConsultaPtr NewConsulta() override;
    IConsultaPtr CreateConsulta() override;
    platform::TIBDatabase* GetDatabase() const override;
    platform::TIBTransaction* GetTransaction() const override;
    void SetParamsAndStart(const QString& params) override;
    void StartTransaction() override;
    void Commit() override;
    void CommitRetaining() override;
    void Rollback() override;
    void RollbackRetaining() override;

private:
    std::shared_ptr<platform::TIBDatabase> m_database;
    std::shared_ptr<platform::TIBTransaction> m_transaction;
    bool m_rollbackOnRelease;
};

class TConnection
{
public:
    // Disconnected; the default transaction has the lines of kDefaultTransactionParams.
    TConnection();
    ~TConnection(); // closes (rolling back the default transaction)
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    // Connects with the station's database user and password (settings "Database.User" and
    // "Database.Password"); the default transaction starts at once. Raises the database
    // error when the server refuses.
    void Open();
    // Rolls back the default transaction, releases the default session and disconnects.
    void Close();
    bool Connected() const;
    // Connected, but a call on it failed because the connection is gone: the server stopped,
    // the network failed, or the attachment was ended from outside
    // (platform::TIBDatabase::Lost; no round trip).
    bool ConnectionLost() const;
    // After a lost connection: a new attachment to the same database, the old one let go
    // (platform::TIBDatabase::Reattach). The default and lookup transactions start again
    // under the same objects, so the sessions, query objects and modules bound to this
    // connection work again, their statements prepared anew at their next run; a session of
    // NewSession that was active ended with the old attachment. Uncommitted work was lost
    // with the connection. While the server is still away it raises the database error
    // (a lost connection) within kReattachTimeoutSeconds and nothing changes.
    void Reattach();
    static constexpr int kReattachTimeoutSeconds = 5;

    platform::TIBDatabase* GetDatabase() const { return Database1.get(); }
    // Units of work on it end with CommitRetaining or RollbackRetaining. It runs short server
    // transactions (platform::TIBTransaction::SetShortServerTransactions): it stays active
    // while connected, but each unit's end ends the server transaction under it, and the next
    // statement starts a new one with the same lines. A context retained for the whole day
    // would keep the database's oldest snapshot, and so its garbage collection, where it was
    // at connect time; an idle station holds no server transaction at all.
    platform::TIBTransaction* GetDefaultTransaction() const { return IBTransaction1.get(); }

    // Lookups by key on the sale path (a product by barcode or code, its price, a customer):
    // a read-only read-committed transaction (kReadOnlyTransactionParams) started with the
    // connection and active while it is connected. It never waits for a lock (nowait), reads
    // each row's last committed version (rec_version) and, read-only and read-committed, is
    // pre-committed by Firebird 3 at its start: however long it stays open it holds back
    // neither the oldest active transaction nor garbage collection. Use it for reads that
    // need no consistency across statements; it writes nothing, and only the disconnect
    // ends it.
    platform::TIBTransaction* GetLookupTransaction() const { return m_lookupTransaction.get(); }
    // The session over the lookup transaction, for its query objects; none while
    // disconnected.
    IConnectionSessionPtr GetLookupSession() const { return m_lookupSession; }
    // A connected connection is closed first, which discards uncommitted work.
    void SetDatabaseName(const QString& name);

    // "select gen_id(NAME,INCREMENT) from rdb$database " on this connection's default
    // transaction. The name must be an identifier (a letter, then letters, digits, "_" or
    // "$"), else core::EArgumentoInvalido; a database failure (no such generator) raises
    // the database error. Values are drawn outside transactions.
    int NextGeneratorValue(const QString& generatorName, int increment);

    // A session with a new, unstarted transaction on this database; an empty text gives the
    // lines of kDefaultTransactionParams.
    IConnectionSessionPtr NewSession(const QString& params = QString());
    // The session over the default transaction; none while disconnected.
    IConnectionSessionPtr GetDefaultSession() const { return m_defaultSession; }

    // A new connection to the station's database (server prefix + path), opened; its default
    // transaction keeps kDefaultTransactionParams. For background tasks, on their own thread:
    // it needs no global connection (TConnection::NewConnection()).
    static std::unique_ptr<TConnection> NewConnection();

    // The objects themselves, for bindings that keep them alive.
    const std::shared_ptr<platform::TIBDatabase>& SharedDatabase() const { return Database1; }
    const std::shared_ptr<platform::TIBTransaction>& SharedDefaultTransaction() const { return IBTransaction1; }
    const std::shared_ptr<platform::TIBTransaction>& SharedLookupTransaction() const { return m_lookupTransaction; }

private:
    void Database1AfterConnect();
    void Database1BeforeDisconnect();

    std::shared_ptr<platform::TIBDatabase> Database1;
    std::shared_ptr<platform::TIBTransaction> IBTransaction1;
    std::shared_ptr<platform::TIBTransaction> m_lookupTransaction;
    IConnectionSessionPtr m_defaultSession;
    IConnectionSessionPtr m_lookupSession;
};

// ---- the process-wide connection --------------------------------------------------------

// Asked after each failed attempt to connect at start-up with "Ocorreu um erro tentando
// conectar ao banco de dados:", a line break, the error's message, a line break and "Deseja
// Tentar Novamente?"; true tries again. The default answers No; the till shell installs its
// Yes/No dialog.
using TConnectionRetryQuestion = std::function<bool(const QString& message)>;
// An empty function restores the default.
void SetConnectionRetryQuestion(TConnectionRetryQuestion question);

// Creates the global connection, disconnected, owned by the calling thread. Raises
// core::EOperacaoInvalida when it already exists.
TConnection& CreateConnection();
// Start-up: sets the global connection's database name to the server prefix followed by
// the database path, its default transaction's lines from "Transaction.Params" and
// "Transaction.LockTimeout" (DefaultTransactionLines) and opens it, asking the retry
// question after each failure. True when connected; false when the answer was No (the
// connection stays, disconnected, for FreeConnection).
bool OpenConnection();
// Shut-down, on the connection's thread: closes the global connection (discarding
// uncommitted work of the default transaction) and frees it. A close error is raised after
// the connection is freed.
void FreeConnection();
// Raises core::EOperacaoInvalida when CreateConnection has not run, and when called from a
// thread other than the one that created the connection.
TConnection& Connection();
bool ConnectionCreated();
// A record kept on a best-effort basis (who is attached, who signed in): the work runs in a
// short session of the global connection of its own (read committed, no wait), committed at
// once. Any failure rolls it back and is logged, never raised. True when committed.
bool ExecutarMelhorEsforco(const std::function<void(IConnectionSession&)>& trabalho);

} // namespace data
