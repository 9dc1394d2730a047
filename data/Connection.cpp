/*
 * Opens and closes the database connection and hands out sessions, each pairing the database
 * object with one transaction. When the database connects, TConnection builds a default session
 * and a lookup session and starts both transactions; before it disconnects, both sessions are
 * dropped and the default one is rolled back if still active. NewSession adds independent
 * transactions on the same attachment. The free functions keep one process-wide instance under a
 * mutex and tie it to its creating thread: CreateConnection comes first, then OpenConnection, and
 * FreeConnection ends it.
 */
#include "data/Connection.h"

#include <QMutex>
#include <QRegularExpression>
#include <limits>
#include <thread>

#include "core/BackgroundTaskRunner.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/VarConst.h"
#include "data/Consulta.h"
#include "data/LocalConfig.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace data {

namespace {

// Blank items are dropped after trimming, so a trailing comma or an empty line never becomes a
// parameter.
QStringList CleanItems(const QStringList& items)
{
    QStringList lines;
    for (const QString& item : items) {
        const QString line = item.trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

// Identifiers only: the name is written into the statement's text.
bool IsIdentifier(const QString& name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    return identifier.match(name).hasMatch();
}

} // namespace

QStringList TransactionParamLines(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return CleanItems(text.split(breaks));
}

QStringList SplitTransactionParams(const QString& commaText)
{
    return CleanItems(commaText.split(u','));
}

// An explicit wait policy in the setting wins over the timeout. With 10 seconds,
// "read_committed,rec_version" gains a third line "lock_timeout=10", while "read_committed,nowait"
// stays as it is.
QStringList DefaultTransactionLines(const QString& paramsSetting, int lockTimeoutSeconds)
{
    QStringList lines = SplitTransactionParams(paramsSetting);
    if (lockTimeoutSeconds <= 0)
        return lines;
    for (const QString& line : lines) {
        // Both spellings must compare equal: "isc_tpb_lock_timeout = 5" is cut at "=", trimmed and
        // lower-cased, then loses its 8-character prefix and becomes "lock_timeout".
        QString name = line.section(u'=', 0, 0).trimmed().toLower();
        if (name.startsWith(u"isc_tpb_"))
            name = name.mid(8);
        if (name == u"lock_timeout" || name == u"nowait")
            return lines;
    }
    lines << QStringLiteral("lock_timeout=") + QString::number(lockTimeoutSeconds);
    return lines;
}

// ---------------------------------------------------------------------------------------
// TConnectionSession

TConnectionSession::TConnectionSession(std::shared_ptr<platform::TIBDatabase> database,
                                       std::shared_ptr<platform::TIBTransaction> transaction, bool rollbackOnRelease)
    : m_database(std::move(database)), m_transaction(std::move(transaction)), m_rollbackOnRelease(rollbackOnRelease)
{
}

TConnectionSession::~TConnectionSession()
{
    // Only sessions made by NewSession carry the flag. The default and lookup sessions wrap
    // transactions that belong to TConnection, so releasing one must not end them.
    if (!m_rollbackOnRelease || !m_transaction->InTransaction())
        return;
    // Work never committed is discarded. A destructor cannot raise; a failure (usually a
    // lost connection) is logged, and the transaction object ends its handle either way.
    try {
        m_transaction->Rollback();
    } catch (const std::exception& e) {
        // Logging can fail too, and an exception leaving a destructor would terminate the process.
        try {
            core::Logger()->Error(QStringLiteral("Falha ao desfazer a transação de uma sessão liberada: ") +
                                  core::ExceptionMessage(e));
        } catch (...) {
        }
    }
}

// The query works in this session's transaction, so its changes are kept or undone by this
// session's Commit or Rollback.
IConsultaPtr TConnectionSession::NewConsulta()
{
    return std::make_shared<TConsulta>(m_database, m_transaction);
}

IConsultaPtr TConnectionSession::CreateConsulta()
{
    return NewConsulta();
}

platform::TIBDatabase* TConnectionSession::GetDatabase() const
{
    return m_database.get();
}

platform::TIBTransaction* TConnectionSession::GetTransaction() const
{
    return m_transaction.get();
}

// Parameters take effect when a transaction starts, so they are set first. The text holds one
// parameter per line; commas do not separate here, unlike in SplitTransactionParams.
void TConnectionSession::SetParamsAndStart(const QString& params)
{
    m_transaction->SetParams(TransactionParamLines(params));
    m_transaction->StartTransaction();
}

void TConnectionSession::StartTransaction()
{
    m_transaction->StartTransaction();
}

void TConnectionSession::Commit()
{
    m_transaction->Commit();
}

// Makes the work permanent but leaves the transaction active, whereas Commit ends it.
void TConnectionSession::CommitRetaining()
{
    m_transaction->CommitRetaining();
}

void TConnectionSession::Rollback()
{
    m_transaction->Rollback();
}

void TConnectionSession::RollbackRetaining()
{
    m_transaction->RollbackRetaining();
}

// ---------------------------------------------------------------------------------------
// TConnection

TConnection::TConnection()
    : Database1(std::make_shared<platform::TIBDatabase>()),
      IBTransaction1(std::make_shared<platform::TIBTransaction>(Database1.get())),
      m_lookupTransaction(std::make_shared<platform::TIBTransaction>(Database1.get()))
{
    IBTransaction1->SetParams(TransactionParamLines(kDefaultTransactionParams));
    IBTransaction1->SetShortServerTransactions(true);
    m_lookupTransaction->SetParams(TransactionParamLines(kReadOnlyTransactionParams));
    Database1->SetDefaultTransaction(IBTransaction1.get());
    // The handlers capture this, so the destructor has to clear them before the object goes.
    Database1->AfterConnect = [this] { Database1AfterConnect(); };
    Database1->BeforeDisconnect = [this] { Database1BeforeDisconnect(); };
}

TConnection::~TConnection()
{
    // Closing comes before the handlers are cleared, so that Database1BeforeDisconnect can still
    // roll back and drop the sessions.
    try {
        Close();
    } catch (const std::exception& e) {
        try {
            core::Logger()->Error(QStringLiteral("Falha ao fechar a conexão com o banco de dados: ") +
                                  core::ExceptionMessage(e));
        } catch (...) {
        }
    }
    // Sessions and queries may keep the objects alive; they must not call back into us.
    Database1->AfterConnect = nullptr;
    Database1->BeforeDisconnect = nullptr;
    m_defaultSession.reset();
    m_lookupSession.reset();
}

void TConnection::Open()
{
    if (Database1->Connected())
        return;
    const std::shared_ptr<TLocalConfig> config = LocalConfig();
    Database1->SetParams({QStringLiteral("user_name=") + config->ReadRegisteredString(QStringLiteral("Database.User")),
                          QStringLiteral("password=") +
                              config->ReadRegisteredString(QStringLiteral("Database.Password")),
                          QStringLiteral("lc_ctype=ISO8859_1")});
    // Connecting runs Database1AfterConnect, so a transaction that cannot start also makes the
    // opening fail.
    Database1->Open();
}

void TConnection::Close()
{
    Database1->Close();
}

bool TConnection::Connected() const
{
    return Database1->Connected();
}

// A database that was never opened, or was closed on purpose, does not count as lost.
bool TConnection::ConnectionLost() const
{
    return Database1->Connected() && Database1->Lost();
}

// With nothing attached this is a plain Open. Otherwise the same database object is reattached,
// and the success message is logged only if that raised nothing.
void TConnection::Reattach()
{
    if (!Database1->Connected()) {
        Open();
        return;
    }
    core::Logger()->Info(QStringLiteral("Reconectando ao banco de dados..."));
    Database1->Reattach(kReattachTimeoutSeconds);
    core::Logger()->Info(QStringLiteral("Conexão com o banco de dados restabelecida"));
}

void TConnection::SetDatabaseName(const QString& name)
{
    // Closing rolls back whatever the default transaction has not committed, and the caller must
    // call Open again after the change.
    if (Database1->Connected())
        Close();
    Database1->SetDatabaseName(name);
}

void TConnection::Database1AfterConnect()
{
    // Passing false leaves the two transactions under TConnection's control when these sessions
    // are released.
    m_defaultSession = std::make_shared<TConnectionSession>(Database1, IBTransaction1, false);
    m_lookupSession = std::make_shared<TConnectionSession>(Database1, m_lookupTransaction, false);
    try {
        m_defaultSession->StartTransaction();
        m_lookupSession->StartTransaction();
    } catch (...) {
        // Connected without active default and lookup transactions is no state of ours.
        m_defaultSession.reset();
        // The sessions go before the close, so a disconnect handler run by it finds no default
        // session and tries no rollback.
        m_lookupSession.reset();
        try {
            Database1->Close();
        } catch (...) {
        }
        // The caller gets the error that stopped the transactions; one raised by the close above
        // is swallowed.
        throw;
    }
}

void TConnection::Database1BeforeDisconnect()
{
    // The session goes even when the rollback fails; the database reports the error.
    const IConnectionSessionPtr session = std::move(m_defaultSession);
    m_defaultSession.reset();
    // The lookup transaction wrote nothing; the database ends it with the others.
    m_lookupSession.reset();
    if (session && session->GetTransaction()->InTransaction())
        session->Rollback();
}

// Generators stand outside transaction control: a rollback does not give a number back, so gaps
// are normal. An increment of 0 reads the current value without advancing it.
int TConnection::NextGeneratorValue(const QString& generatorName, int increment)
{
    if (!IsIdentifier(generatorName))
        throw core::EArgumentoInvalido(QStringLiteral("Nome de gerador inválido: \"%s\""), generatorName);
    const QString sql = QStringLiteral("select gen_id(%1,%2) from rdb$database ")
                            .arg(generatorName.toUpper(), QString::number(increment));
    platform::TIBSQL statement(Database1.get(), IBTransaction1.get());
    statement.SetSQL(sql);
    statement.ExecQuery();
    const int64_t value = statement.Field(0).toInt64();
    statement.Close();
    // Generators are 64-bit. A value such as 2147483648 raises here instead of wrapping to a
    // negative key, though the generator has already advanced.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw core::EConvertError(QStringLiteral("O valor %s do gerador %s não cabe em um inteiro"),
                                  QString::number(value), generatorName.toUpper());
    return static_cast<int>(value);
}

// The transaction is returned not yet started; blank parameters select the defaults. Work left
// uncommitted is rolled back when the session is released.
IConnectionSessionPtr TConnection::NewSession(const QString& params)
{
    auto transaction = std::make_shared<platform::TIBTransaction>(Database1.get());
    transaction->SetParams(TransactionParamLines(params.trimmed().isEmpty() ? kDefaultTransactionParams : params));
    return std::make_shared<TConnectionSession>(Database1, std::move(transaction), true);
}

// A separate attachment to the same database as OpenConnection uses, for a thread that may not
// touch the global one. Its default transaction keeps the constructor's parameters, not those of
// the station settings.
std::unique_ptr<TConnection> TConnection::NewConnection()
{
    auto connection = std::make_unique<TConnection>();
    connection->SetDatabaseName(core::PrefixoServidor() + core::CaminhoBanco());
    connection->Open();
    return connection;
}

// ---------------------------------------------------------------------------------------
// The process-wide connection

namespace {

// Guards the three variables below. CheckOwnerThread reads g_owner without locking, so its callers
// must already hold this mutex.
QMutex g_lock;
std::unique_ptr<TConnection> g_connection;
std::thread::id g_owner; // the thread that created g_connection
TConnectionRetryQuestion g_retryQuestion;

// A connection, its transactions and its queries are used by one thread only.
void CheckOwnerThread()
{
    if (std::this_thread::get_id() != g_owner)
        throw core::EOperacaoInvalida(
            QStringLiteral("A conexão com o banco de dados só pode ser usada pela thread que a criou; "
                           "uma tarefa em segundo plano deve abrir a sua própria conexão"));
}

// Returns a copy so that the question runs with the mutex released. A handler that called
// Connection() while it was held would deadlock, since QMutex is not recursive.
TConnectionRetryQuestion RetryQuestion()
{
    QMutexLocker locker(&g_lock);
    return g_retryQuestion;
}

QString ConnectionRetryMessage(const QString& errorMessage)
{
    return QStringLiteral("Ocorreu um erro tentando conectar ao banco de dados:") + u'\n' + errorMessage + u'\n' +
           QStringLiteral("Deseja Tentar Novamente?");
}

} // namespace

void SetConnectionRetryQuestion(TConnectionRetryQuestion question)
{
    QMutexLocker locker(&g_lock);
    g_retryQuestion = std::move(question);
}

// Only creates the object and records the calling thread as owner; nothing is attached until
// OpenConnection.
TConnection& CreateConnection()
{
    QMutexLocker locker(&g_lock);
    if (g_connection)
        throw core::EOperacaoInvalida(QStringLiteral("A conexão com o banco de dados já foi criada"));
    g_connection = std::make_unique<TConnection>();
    g_owner = std::this_thread::get_id();
    return *g_connection;
}

bool OpenConnection()
{
    TConnection& connection = Connection();
    connection.SetDatabaseName(core::PrefixoServidor() + core::CaminhoBanco());
    const std::shared_ptr<TLocalConfig> config = LocalConfig();
    // Must precede Open, because connecting starts the default transaction at once with the
    // parameters it then has.
    connection.GetDefaultTransaction()->SetParams(
        DefaultTransactionLines(config->GetTransactionParams(), config->GetTransactionLockTimeout()));
    for (;;) {
        try {
            connection.Open();
            return true;
        } catch (const std::exception& e) {
            const TConnectionRetryQuestion ask = RetryQuestion();
            // Without a registered question the first failure ends the loop; with one, attempts go
            // on until the user declines.
            if (!ask || !ask(ConnectionRetryMessage(core::ExceptionMessage(e))))
                return false;
        }
    }
}

void FreeConnection()
{
    std::unique_ptr<TConnection> connection;
    {
        // The lock covers only taking the pointer out. From then on Connection() raises and
        // ConnectionCreated() answers false, and neither has to wait for the shutdown below.
        QMutexLocker locker(&g_lock);
        if (g_connection)
            CheckOwnerThread();
        connection = std::move(g_connection);
    }
    if (!connection)
        return;
    // Tasks may hold connections of their own to the same database: none outlives this.
    core::ShutdownBackgroundTaskRunner();
    // Kept until the object is destroyed, so a failed close is still reported but leaves no global
    // connection behind.
    std::exception_ptr error;
    try {
        connection->Close();
    } catch (...) {
        error = std::current_exception();
    }
    connection.reset();
    if (error)
        std::rethrow_exception(error);
}

// The mutex protects the lookup only; use of the returned reference is protected by the
// owner-thread rule.
TConnection& Connection()
{
    QMutexLocker locker(&g_lock);
    if (!g_connection)
        throw core::EOperacaoInvalida(QStringLiteral("A conexão com o banco de dados não foi criada"));
    CheckOwnerThread();
    return *g_connection;
}

// True from CreateConnection on, even while the database is not open.
bool ConnectionCreated()
{
    QMutexLocker locker(&g_lock);
    return g_connection != nullptr;
}

// Runs the work in a transaction of its own, so its failure leaves the default transaction
// untouched; equally, it cannot see changes that one has not committed. Standard exceptions become
// a log entry and false, including the one Connection() raises on a wrong thread.
bool ExecutarMelhorEsforco(const std::function<void(IConnectionSession&)>& trabalho)
{
    IConnectionSessionPtr sessao;
    try {
        sessao = Connection().NewSession(kDefaultTransactionParams);
        sessao->StartTransaction();
        trabalho(*sessao);
        sessao->Commit();
        return true;
    } catch (const std::exception& e) {
        try {
            // The session is still null when Connection() or NewSession failed, and its
            // transaction may not have started.
            if (sessao && sessao->GetTransaction()->InTransaction())
                sessao->Rollback();
        } catch (const std::exception&) {
            // The session goes away with its transaction anyway.
        }
        core::Logger()->LogException(e);
        return false;
    }
}

} // namespace data
