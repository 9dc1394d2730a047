/*
 * Exercises the data layer's connection, its sessions and its transactions against a Firebird
 * database, together with the parsing of transaction parameter texts. A typical database case
 * starts the global connection through the fixture, works through a session or query taken from
 * it, and then checks the result from outside that session, so that only committed rows count.
 * Settings have to be added before the global connection starts, because the default transaction
 * takes its lines from them at that moment. Cases that provoke a lock or a lost connection use a
 * second connection, session or thread to cause it. The small helpers run one statement each in
 * the session they are given and leave starting and ending its transaction to the caller.
 */
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "DataLayerFixture.h"
#include "core/Exceptions.h"
#include "platform/DbTypes.h"
#include "tests/TestUtil.h"

namespace {

using testutil::MessageOf;
using testutil::S;

// The argument is pasted straight after "from", so it can be a bare table name or a table with a
// where clause. A count without grouping yields exactly one row, even for an empty table, so field
// 0 can be read without an end-of-data check.
int CountIn(data::IConnectionSession& session, const QString& fromAndWhere)
{
    auto query = session.NewConsulta();
    query->GetSQL().SetText(QStringLiteral("select count(*) from ") + fromAndWhere);
    query->Open();
    return query->GetFields()[0].AsInteger();
}

// Nothing is committed here: the change stays in the session's transaction until the caller
// commits it or drops the session. Errors from the server pass through, which the lock conflict
// and read-only cases depend on.
void ExecIn(data::IConnectionSession& session, const QString& sql)
{
    auto query = session.NewConsulta();
    query->GetSQL().SetText(sql);
    query->Execute();
}

// Reads the first column of the first row, so the select has to return one. The value is returned
// by value and so remains usable after the query is destroyed at the end of the function.
core::Variant ValueIn(data::IConnectionSession& session, const QString& select)
{
    auto query = session.NewConsulta();
    query->GetSQL().SetText(select);
    query->Open();
    return query->GetFields()[0].Value();
}

// The database's transaction counters, as a monitoring read of another connection sees them.
struct TransactionCounters
{
    // A transaction that stays open normally holds this number at or below its own id, so a
    // growing distance to the next number shows that something is holding the database back.
    int64_t oldestActive = 0;
    int64_t oldestSnapshot = 0;
    // Grows with every transaction started in the database, including the one that reads the
    // counters. Tests therefore compare it with an earlier reading or with the other counters and
    // never expect a fixed value.
    int64_t next = 0;
};

class ConnectionTest : public DataLayerFixture
{
protected:
    // Uses a fresh connection and transaction for each reading. Firebird keeps the monitoring
    // tables stable within one transaction, so reading twice in the same one would return the old
    // numbers again.
    TransactionCounters ReadCounters() const
    {
        auto connection = OpenOther();
        auto session = connection->NewSession(data::kReadOnlyTransactionParams);
        session->StartTransaction();
        auto query = session->NewConsulta();
        query->GetSQL().SetText(
            "select mon$oldest_active, mon$oldest_snapshot, mon$next_transaction from mon$database");
        query->Open();
        TransactionCounters c;
        c.oldestActive = query->GetFields()[0].AsLargeInt();
        c.oldestSnapshot = query->GetFields()[1].AsLargeInt();
        c.next = query->GetFields()[2].AsLargeInt();
        // The query is released before the commit, so no open cursor is left on the transaction
        // when it ends.
        query.reset();
        session->Commit();
        return c;
    }
};

// ---- parameter texts ----------------------------------------------------------------------

TEST(TransactionParamsText, SettingIsSplitAtCommasWithoutBlanks)
{
    struct Case
    {
        const char* text;
        QStringList lines;
    };
    // The first three cases differ only in blanks and tabs around the commas and must all give
    // this same list.
    const QStringList standard{"read_committed", "no_rec_version", "wait"};
    const Case cases[] = {
        {"read_committed,no_rec_version,wait", standard},
        {"read_committed , no_rec_version ,  wait", standard},
        {"  read_committed,\tno_rec_version, wait  ", standard},
        {"read_committed,,wait,", {"read_committed", "wait"}},
        {"", {}},
    };
    // Empty pieces are dropped, not kept as empty lines: "read_committed,,wait," gives two
    // entries, and an empty text gives an empty list.
    for (const Case& c : cases)
        EXPECT_EQ(data::SplitTransactionParams(QString::fromLatin1(c.text)), c.lines) << c.text;
    // The line-based form accepts CR, LF and CRLF as separators, trims each line and skips blank
    // ones, so " \n\n" between two names adds nothing.
    EXPECT_EQ(data::TransactionParamLines(QStringLiteral(" read_committed\r\nrec_version \n\nnowait\r")),
              (QStringList{"read_committed", "rec_version", "nowait"}));
}

// The lock time-out joins the lines that wait for locks, unless they name one themselves.
TEST(TransactionParamsText, DefaultTransactionLinesAddTheLockTimeoutToWaitingLines)
{
    struct Case
    {
        const char* setting;
        int timeout;
        QStringList lines;
    };
    // The time-out is added only when it is above zero and the lines neither refuse to wait nor
    // already carry a time-out. With 4 and no wait word, "lock_timeout=4" is appended; with 0 or
    // -1 the lines stay as they are. Both words are also recognised with the isc_tpb_ prefix and
    // in upper case, and a time-out given in the setting keeps its own spelling, inner blanks
    // included.
    const Case cases[] = {
        {"read_committed,no_rec_version,wait", 10, {"read_committed", "no_rec_version", "wait", "lock_timeout=10"}},
        {"read_committed, rec_version", 4, {"read_committed", "rec_version", "lock_timeout=4"}}, // waits by default
        {"read_committed,wait, lock_timeout = 3", 10, {"read_committed", "wait", "lock_timeout = 3"}},
        {"read_committed,wait,ISC_TPB_LOCK_TIMEOUT=5", 10, {"read_committed", "wait", "ISC_TPB_LOCK_TIMEOUT=5"}},
        {"read_committed,rec_version,nowait", 10, {"read_committed", "rec_version", "nowait"}},
        {"read_committed,isc_tpb_nowait", 10, {"read_committed", "isc_tpb_nowait"}},
        {"read_committed,no_rec_version,wait", 0, {"read_committed", "no_rec_version", "wait"}},
        {"read_committed,no_rec_version,wait", -1, {"read_committed", "no_rec_version", "wait"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(data::DefaultTransactionLines(QString::fromLatin1(c.setting), c.timeout), c.lines)
            << c.setting << " " << c.timeout;
}

// ---- start-up -------------------------------------------------------------------------------

TEST_P(ConnectionTest, StartUpOpensTheStationDatabaseWithTheTransactionSetting)
{
    // The uneven blanks are deliberate: the setting must reach the transaction trimmed. As it says
    // nowait, no lock time-out is expected in the lines below.
    AddSettings("[Transaction]\r\nParams= read_committed , rec_version ,  nowait \r\n");
    StartGlobal();
    data::TConnection& connection = data::Connection();
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(connection.GetDatabase()->DatabaseName(), core::PrefixoServidor() + core::CaminhoBanco());
    EXPECT_EQ(connection.GetDefaultTransaction()->Params(),
              (QStringList{"read_committed", "rec_version", "nowait"}));
    // Start-up leaves the default transaction active, so queries can run without an explicit
    // start.
    EXPECT_TRUE(connection.GetDefaultTransaction()->InTransaction());
    // A fatal check, because the next line dereferences the session.
    ASSERT_TRUE(connection.GetDefaultSession());
    EXPECT_EQ(connection.GetDefaultSession()->GetTransaction(), connection.GetDefaultTransaction());
}

TEST_P(ConnectionTest, StartUpUsesTheDefaultTransactionSettingWhenNoneIsWritten)
{
    // No transaction setting is added here, so the expected lines show the built-in defaults,
    // including a lock time-out of 10.
    StartGlobal();
    EXPECT_EQ(data::Connection().GetDefaultTransaction()->Params(),
              (QStringList{"read_committed", "no_rec_version", "wait", "lock_timeout=10"}));
}

TEST_P(ConnectionTest, RetryQuestionCarriesTheErrorAndYesTriesAgain)
{
    // Leaves the station without a database file, so the first attempt to connect must fail.
    CreateStation(/*create=*/false);
    QString error;
    try {
        // Fails on the same missing file to obtain the exact error text, which the question is
        // later expected to quote. The check after it stops the test if no error came.
        OpenOther();
    } catch (const platform::EDatabaseError& e) {
        error = e.message();
    }
    ASSERT_FALSE(error.isEmpty());
    data::CreateConnection();
    QStringList messages;
    // The first question creates the file and answers yes, so the second attempt succeeds and no
    // further question comes. Had it failed again, the answer would be no, which keeps the test
    // from looping.
    data::SetConnectionRetryQuestion([&](const QString& message) {
        messages << message;
        if (messages.size() == 1) {
            CreateDatabaseFile(m_path); // the operator fixed it: Yes
            return true;
        }
        return false;
    });
    const bool opened = data::OpenConnection();
    // The callback captures local variables by reference, so it must be removed before they go out
    // of scope.
    data::SetConnectionRetryQuestion(nullptr);

    EXPECT_TRUE(opened);
    EXPECT_TRUE(data::Connection().Connected());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Ocorreu um erro tentando conectar ao banco de dados:\n") + error +
                               QStringLiteral("\nDeseja Tentar Novamente?"));
}

TEST_P(ConnectionTest, NoStopsTryingAndTheMessageNeverShowsTheCredentials)
{
    AddSettings("[Database]\r\nUser=VENDALUX\r\nPassword=Zq8#senha%\r\n");
    // With no database file every attempt fails, so the number of questions depends on the answers
    // alone.
    CreateStation(/*create=*/false);
    data::CreateConnection();
    int asked = 0;
    QString message;
    data::SetConnectionRetryQuestion([&](const QString& m) {
        ++asked;
        message = m;
        // Answers yes, yes, no: asked is 1, then 2, then 3, and the third answer ends the
        // attempts. The count of 3 below shows that each failed attempt asks once and that a no is
        // final.
        return asked < 3;
    });
    const bool opened = data::OpenConnection();
    data::SetConnectionRetryQuestion(nullptr);

    EXPECT_FALSE(opened);
    EXPECT_FALSE(data::Connection().Connected());
    EXPECT_EQ(asked, 3);
    // The message contains the server's error text, so this guards against connection parameters
    // being carried along in it.
    EXPECT_FALSE(message.contains(QStringLiteral("Zq8#senha%")));
    EXPECT_FALSE(message.contains(QStringLiteral("k7rw2Qp#%")));
}

TEST_P(ConnectionTest, DefaultRetryAnswerIsNo)
{
    // No question is installed here. A failed connection then has to return false instead of
    // trying again for ever.
    CreateStation(/*create=*/false);
    data::CreateConnection();
    EXPECT_FALSE(data::OpenConnection());
}

TEST_P(ConnectionTest, GlobalConnectionIsAnExplicitService)
{
    CreateStation(false);
    EXPECT_FALSE(data::ConnectionCreated());
    // Asking for the connection before it is created raises an error and does not create one on
    // demand. A second creation is refused as well, so an existing connection is never silently
    // replaced.
    EXPECT_THROW(data::Connection(), core::EOperacaoInvalida);
    data::CreateConnection();
    EXPECT_THROW(data::CreateConnection(), core::EOperacaoInvalida);
    data::FreeConnection();
    EXPECT_FALSE(data::ConnectionCreated());
    data::FreeConnection(); // nothing left to free
}

// ---- sessions -------------------------------------------------------------------------------

TEST_P(ConnectionTest, NewSessionIsUnstartedWithTheGivenLines)
{
    StartGlobal();
    data::TConnection& connection = data::Connection();

    // A session made without arguments uses its own fixed lines, not those of the start-up
    // setting: here it gets nowait, although the default transaction of the same connection waits.
    auto standard = connection.NewSession();
    EXPECT_EQ(standard->GetTransaction()->Params(), (QStringList{"read_committed", "rec_version", "nowait"}));
    EXPECT_FALSE(standard->GetTransaction()->InTransaction());
    EXPECT_EQ(standard->GetDatabase(), connection.GetDatabase());
    EXPECT_NE(standard->GetTransaction(), connection.GetDefaultTransaction());

    auto readOnly = connection.NewSession(data::kReadOnlyTransactionParams);
    EXPECT_EQ(readOnly->GetTransaction()->Params(),
              (QStringList{"read_committed", "rec_version", "nowait", "read"}));

    // The given text replaces the whole list and is not merged with it, so "read" is gone
    // afterwards. The text is split at line breaks, and the transaction is started in the same
    // call.
    readOnly->SetParamsAndStart(QStringLiteral("concurrency\nnowait"));
    EXPECT_EQ(readOnly->GetTransaction()->Params(), (QStringList{"concurrency", "nowait"}));
    EXPECT_TRUE(readOnly->GetTransaction()->InTransaction());
    readOnly->Commit();
}

TEST_P(ConnectionTest, SessionReleasedWithoutCommitLosesItsWork)
{
    StartGlobal();
    {
        auto session = data::Connection().NewSession();
        session->StartTransaction();
        ExecIn(*session, "insert into TESTE_USUARIOS (ACODUSUARIO, NOME) values ('PERDIDO', 'x')");
        // The session sees its own uncommitted row. This proves that the insert took place, so the
        // zero found after the release comes from a rollback.
        EXPECT_EQ(CountIn(*session, "TESTE_USUARIOS"), 1);
        // A query still held keeps the transaction object, not the work.
        auto query = session->NewConsulta();
        session.reset();
        EXPECT_EQ(CommittedCount("TESTE_USUARIOS"), 0);
    }
    // The counterpart with a commit before the release: exactly one row remains, and it is this
    // one, not the one from the block above.
    auto session = data::Connection().NewSession();
    session->StartTransaction();
    ExecIn(*session, "insert into TESTE_USUARIOS (ACODUSUARIO, NOME) values ('GRAVADO', 'x')");
    session->Commit();
    session.reset();
    EXPECT_EQ(CommittedCount("TESTE_USUARIOS"), 1);
    EXPECT_EQ(CommittedCount("TESTE_USUARIOS where ACODUSUARIO = 'GRAVADO'"), 1);
}

TEST_P(ConnectionTest, SessionOperationsRaiseThePlatformErrors)
{
    StartGlobal();
    auto session = data::Connection().NewSession();
    // Ending or retaining a transaction that was never started is an error, not a silent no-op.
    EXPECT_THROW(session->Commit(), platform::EDatabaseError);
    EXPECT_THROW(session->Rollback(), platform::EDatabaseError);
    EXPECT_THROW(session->CommitRetaining(), platform::EDatabaseError);
    session->StartTransaction();
    // Once active, the transaction can neither be started again nor be given new parameters. Both
    // calls must fail and leave it active, because the next step still rolls it back.
    EXPECT_THROW(session->StartTransaction(), platform::EDatabaseError);
    EXPECT_THROW(session->SetParamsAndStart(data::kDefaultTransactionParams), platform::EDatabaseError);
    // Retaining discards the work but leaves the transaction active, whereas the plain rollback
    // below ends it.
    session->RollbackRetaining();
    EXPECT_TRUE(session->GetTransaction()->InTransaction());
    session->Rollback();
    EXPECT_FALSE(session->GetTransaction()->InTransaction());
}

TEST_P(ConnectionTest, LockConflictUnderNowaitReachesTheCaller)
{
    StartGlobal();
    ExecCommitted("insert into TESTE_USUARIOS (ACODUSUARIO, NOME) values ('ANA', 'Ana')");
    // Both sessions use the standard nowait lines. That matters because one thread drives both: if
    // the second waited for the lock, the first could never be rolled back to free it.
    auto first = data::Connection().NewSession();
    auto second = data::Connection().NewSession();
    first->StartTransaction();
    second->StartTransaction();
    ExecIn(*first, "update TESTE_USUARIOS set NOME = 'primeira' where ACODUSUARIO = 'ANA'");
    try {
        ExecIn(*second, "update TESTE_USUARIOS set NOME = 'segunda' where ACODUSUARIO = 'ANA'");
        // FAIL raises no C++ exception of the platform's type, so the handler below cannot mistake
        // it for the expected conflict.
        FAIL() << "no lock conflict";
    } catch (const platform::EDatabaseError& e) {
        EXPECT_TRUE(e.IsLockConflict()) << e.what();
    }
    // The second session is still usable: roll back the first and try again.
    first->Rollback();
    // Only the failed statement was undone, not the second session's transaction, so the same
    // update runs without a restart once the row is free.
    ExecIn(*second, "update TESTE_USUARIOS set NOME = 'segunda' where ACODUSUARIO = 'ANA'");
    second->Commit();
    EXPECT_EQ(CommittedCount("TESTE_USUARIOS where NOME = 'segunda'"), 1);
}

TEST_P(ConnectionTest, LostConnectionReachesTheCaller)
{
    StartGlobal();
    // Asks the server for the id of this very connection, which is needed to end it from outside.
    auto id = data::ConsultaFactory()->NewConsulta();
    id->GetSQL().SetText("select current_connection from rdb$database");
    id->Open();
    const int attachment = id->GetFields()[0].AsInteger();
    id.reset();

    // Another connection of the same user ends this one, as a server shutdown would.
    ExecCommitted(QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(attachment));

    // Two routes to the server are checked after the loss, a query and a generator draw. Each must
    // raise an error marked as a lost connection, so that callers can tell it from an ordinary
    // database error.
    auto query = data::ConsultaFactory()->NewConsulta();
    query->GetSQL().SetText("insert into TESTE_USUARIOS (ACODUSUARIO) values ('X')");
    try {
        query->Execute();
        FAIL() << "no error";
    } catch (const platform::EDatabaseError& e) {
        EXPECT_TRUE(e.IsConnectionLost()) << e.what();
    }
    query.reset();
    try {
        data::Connection().NextGeneratorValue(QStringLiteral("notas_idgen"), 1);
        FAIL() << "no error";
    } catch (const platform::EDatabaseError& e) {
        EXPECT_TRUE(e.IsConnectionLost()) << e.what();
    }
}

// The global connection lost and attached again: the default and lookup transactions are
// active again, and the query objects, the sessions taken before and the generator made before
// the loss run again on the same objects.
TEST_P(ConnectionTest, ReattachedConnectionRunsWhatWasBoundBeforeTheLoss)
{
    StartGlobal();
    data::TConnection& connection = data::Connection();
    // The session and its query are taken before the loss and kept, because the point is that
    // these same objects work again later.
    const data::IConnectionSessionPtr lookup = connection.GetLookupSession();
    auto consulta = lookup->NewConsulta();
    consulta->GetSQL().SetText("select current_connection from rdb$database");
    consulta->Open();
    const int attachment = consulta->GetFields()[0].AsInteger();
    EXPECT_FALSE(connection.ConnectionLost());

    ExecCommitted(QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(attachment));
    // The loss is checked after this call has failed on the ended attachment; before it, the flag
    // was still clear.
    EXPECT_THROW(connection.NextGeneratorValue(QStringLiteral("notas_idgen"), 1), platform::EDatabaseError);
    EXPECT_TRUE(connection.ConnectionLost());

    connection.Reattach();
    EXPECT_FALSE(connection.ConnectionLost());
    EXPECT_TRUE(connection.GetDefaultTransaction()->InTransaction());
    EXPECT_TRUE(connection.GetLookupTransaction()->InTransaction());
    // The query was open when the connection went away, so it is closed before it runs again. A
    // different connection number then proves that it runs on the new attachment.
    consulta->Close();
    consulta->Open();
    EXPECT_NE(consulta->GetFields()[0].AsInteger(), attachment);
    EXPECT_EQ(CountIn(*lookup, QStringLiteral("TESTE_USUARIOS")), 0);
    // Shows that the default session can write and commit again, not merely that its transaction
    // reports itself as active.
    ExecIn(*connection.GetDefaultSession(), QStringLiteral("insert into TESTE_USUARIOS (ACODUSUARIO) values ('X')"));
    connection.GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(CommittedCount("TESTE_USUARIOS"), 1);
    // Checks only for a positive value, because this test is about the draw working again and not
    // about the sequence.
    EXPECT_GT(connection.NextGeneratorValue(QStringLiteral("notas_idgen"), 1), 0);
}

TEST_P(ConnectionTest, SessionsAndQueriesMayOutliveTheConnection)
{
    StartGlobal();
    auto session = data::Connection().NewSession();
    session->StartTransaction();
    auto query = session->NewConsulta();
    auto globalQuery = data::ConsultaFactory()->NewConsulta();
    // The factory goes first and then the connection, while a session and two queries from them
    // are still held.
    data::FreeConsultaFactory();
    data::FreeConnection();
    query->GetSQL().SetText("select count(*) from TESTE_USUARIOS");
    // Calls on objects left over from a freed connection must raise the platform's error instead
    // of reaching into something that no longer exists.
    EXPECT_THROW(query->Open(), platform::EDatabaseError);
    EXPECT_THROW(session->Commit(), platform::EDatabaseError);
    // Releasing the leftovers is part of the test: destroying them without a connection has to
    // work, here with each query before the session.
    globalQuery.reset();
    query.reset();
    session.reset();
}

// ---- the connection ---------------------------------------------------------------------------

TEST_P(ConnectionTest, ChangingTheNameOfAConnectedConnectionDiscardsUncommittedWork)
{
    StartGlobal();
    data::TConnection& connection = data::Connection();
    auto query = data::ConsultaFactory()->NewConsulta();
    query->GetSQL().SetText("insert into TESTE_USUARIOS (ACODUSUARIO, NOME) values ('X', 'x')");
    query->Execute();
    // Releases the query without a commit, so its insert is still pending in the default
    // transaction when the name changes.
    query.reset();

    const QString other = m_dir.filePath(QStringLiteral("outro.fdb"));
    CreateDatabaseFile(other);
    // Giving a connected connection a new name disconnects it at once. The pending insert is
    // rolled back, and there is no default session until the connection is opened again.
    connection.SetDatabaseName(ServerPrefix() + other);
    EXPECT_FALSE(connection.Connected());
    EXPECT_FALSE(connection.GetDefaultSession());
    EXPECT_EQ(CommittedCount("TESTE_USUARIOS"), 0);

    // Reopening starts the default transaction and provides a session again, this time on the
    // other database.
    connection.Open();
    EXPECT_TRUE(connection.GetDefaultTransaction()->InTransaction());
    ASSERT_TRUE(connection.GetDefaultSession());
}

TEST_P(ConnectionTest, ClosingTheGlobalConnectionDiscardsUncommittedWork)
{
    StartGlobal();
    auto query = data::ConsultaFactory()->NewConsulta();
    query->GetSQL().SetText("insert into TESTE_USUARIOS (ACODUSUARIO, NOME) values ('X', 'x')");
    query->Execute();
    query.reset();
    // Nothing was committed, so freeing the connection must not save the insert: the count
    // afterwards is taken once the global connection is gone.
    data::FreeConsultaFactory();
    data::FreeConnection();
    EXPECT_EQ(CommittedCount("TESTE_USUARIOS"), 0);
}

TEST_P(ConnectionTest, NextGeneratorValueDrawsFromTheConnectionItIsCalledOn)
{
    StartGlobal();
    data::TConnection& global = data::Connection();
    // The second argument is the step and the result is the value after it: from 0, steps of 1
    // give 1 and then 2.
    EXPECT_EQ(global.NextGeneratorValue(QStringLiteral("notas_idgen"), 1), 1);
    EXPECT_EQ(global.NextGeneratorValue(QStringLiteral("notas_idgen"), 1), 2);

    // A worker's connection to another database draws from that database's generator.
    const QString other = m_dir.filePath(QStringLiteral("outro.fdb"));
    CreateDatabaseFile(other);
    auto worker = OpenOther(ServerPrefix() + other);
    // The other database has its own counter and starts at 1. A step of 10 then gives 1 + 10 = 11,
    // and the upper-case name reaches the same generator. The global counter is unaffected and
    // goes on from 2 to 3.
    EXPECT_EQ(worker->NextGeneratorValue(QStringLiteral("notas_idgen"), 1), 1);
    EXPECT_EQ(worker->NextGeneratorValue(QStringLiteral("NOTAS_IDGEN"), 10), 11);
    EXPECT_EQ(global.NextGeneratorValue(QStringLiteral("notas_idgen"), 1), 3);

    // Drawn outside transactions: a rollback does not give the value back.
    global.GetDefaultTransaction()->RollbackRetaining();
    EXPECT_EQ(global.NextGeneratorValue(QStringLiteral("notas_idgen"), 1), 4);
}

TEST_P(ConnectionTest, NextGeneratorValueAcceptsOnlyIdentifiers)
{
    StartGlobal();
    data::TConnection& connection = data::Connection();
    // Each entry breaks the form of a plain identifier: empty or blank, a leading digit, an inner
    // blank or hyphen, quotes, or trailing SQL. They must be refused as bad arguments, not as
    // database errors.
    const char* invalid[] = {"", " ", "notas_idgen,1) from rdb$database; --", "notas idgen", "1notas",
                             "notas-idgen", "\"NOTAS_IDGEN\"", "notas_idgen)"};
    for (const char* name : invalid)
        EXPECT_THROW(connection.NextGeneratorValue(QString::fromLatin1(name), 1), core::EArgumentoInvalido) << name;
    // This name is well formed, as a dollar sign is allowed, so it passes the check and the error
    // comes from the database, which has no such generator.
    EXPECT_THROW(connection.NextGeneratorValue(QStringLiteral("NAO_EXISTE$1"), 1), platform::EDatabaseError);
    // The first successful draw still returns 1, so none of the refused calls moved the generator.
    EXPECT_EQ(connection.NextGeneratorValue(QStringLiteral("notas_idgen"), 1), 1);
}

TEST_P(ConnectionTest, NewConnectionIsIndependentWithTheDesignParameters)
{
    StartGlobal();
    // The new connection arrives already open on the same database, but with a database object of
    // its own. Its default transaction uses rec_version and nowait, not the waiting lines that the
    // global connection gets from the settings.
    auto worker = data::Connection().NewConnection();
    ASSERT_TRUE(worker->Connected());
    EXPECT_NE(worker->GetDatabase(), data::Connection().GetDatabase());
    EXPECT_EQ(worker->GetDatabase()->DatabaseName(), Location());
    EXPECT_EQ(worker->GetDefaultTransaction()->Params(), (QStringList{"read_committed", "rec_version", "nowait"}));

    auto session = worker->NewSession(data::kReadOnlyTransactionParams);
    session->StartTransaction();
    EXPECT_EQ(CountIn(*session, "TESTE_USUARIOS"), 0);
    session->Commit();
    worker->Close();
    EXPECT_FALSE(worker->Connected());
}

// ---- transactions for many stations -----------------------------------------------------------

// The lookup transaction is read-only read-committed, so Firebird pre-commits it: while it
// stays open, units of work elsewhere move the oldest active and the oldest snapshot past it,
// and it sees their committed rows at once. The default transaction of an idle station holds
// no server transaction.
TEST_P(ConnectionTest, LookupTransactionIsPreCommittedAndHoldsNothingBack)
{
    StartGlobal();
    data::TConnection& connection = data::Connection();
    const data::IConnectionSessionPtr lookup = connection.GetLookupSession();
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup->GetTransaction(), connection.GetLookupTransaction());
    EXPECT_EQ(lookup->GetDatabase(), connection.GetDatabase());
    EXPECT_EQ(connection.GetLookupTransaction()->Params(),
              (QStringList{"read_committed", "rec_version", "nowait", "read"}));
    ASSERT_TRUE(connection.GetLookupTransaction()->InTransaction());

    // The id is read inside the lookup transaction itself and serves as the mark that the counters
    // must later pass.
    const int64_t lookupId = ValueIn(*lookup, "select current_transaction from rdb$database").toInt64();
    // A station that has done no work holds no server transaction but the lookup one.
    const int64_t attachment = ValueIn(*lookup, "select current_connection from rdb$database").toInt64();
    // The default transaction reports itself as active, yet the server lists just one transaction
    // for this connection. An active state on the client therefore does not prove that a server
    // transaction exists.
    EXPECT_TRUE(connection.GetDefaultTransaction()->InTransaction());
    EXPECT_EQ(CommittedCount(QStringLiteral("mon$transactions where mon$attachment_id = %1").arg(attachment)), 1);
    // Isolation 2: read committed, record version.
    EXPECT_EQ(CommittedCount(QStringLiteral("mon$transactions where mon$transaction_id = %1 and "
                                            "mon$read_only = 1 and mon$isolation_mode = 2")
                                 .arg(lookupId)),
              1);
    // The "read" line makes the server refuse writes, so the failed insert leaves no row behind
    // and the later count is exactly 3.
    EXPECT_THROW(ExecIn(*lookup, "insert into TESTE_USUARIOS (ACODUSUARIO, NOME) values ('L', 'x')"),
                 platform::EDatabaseError);

    // Three committed units move the transaction numbers forward while the lookup transaction
    // stays open.
    for (int i = 0; i < 3; ++i) {
        ExecIn(*connection.GetDefaultSession(),
               QStringLiteral("insert into TESTE_USUARIOS (ACODUSUARIO, NOME) values ('U%1', 'x')").arg(i));
        connection.GetDefaultTransaction()->CommitRetaining();
    }
    const TransactionCounters counters = ReadCounters();
    // An ordinary open transaction would hold the oldest active number at its own id or below.
    // Being greater shows that the lookup transaction does not count.
    EXPECT_GT(counters.oldestActive, lookupId);
    EXPECT_GT(counters.oldestSnapshot, lookupId);
    EXPECT_TRUE(connection.GetLookupTransaction()->InTransaction());
    // The same transaction id is still listed, so the counters did not move merely because the
    // lookup transaction had been restarted.
    EXPECT_EQ(CommittedCount(QStringLiteral("mon$transactions where mon$transaction_id = %1").arg(lookupId)), 1);
    EXPECT_EQ(ValueIn(*lookup, "select count(*) from TESTE_USUARIOS").toInt(), 3);

    // Disconnected, the connection has no lookup session; reconnected, a new one.
    connection.Close();
    EXPECT_FALSE(connection.GetLookupSession());
    EXPECT_FALSE(connection.GetLookupTransaction()->InTransaction());
    connection.Open();
    ASSERT_TRUE(connection.GetLookupSession());
    EXPECT_TRUE(connection.GetLookupTransaction()->InTransaction());
}

// Another station holds a row uncommitted. A read or an update of that row on the default
// transaction ("wait", with the station's lock time-out) gets the server's lock conflict once
// the time-out has passed; the lookup transaction reads the committed row at once. When the
// other station has committed, the same update succeeds.
TEST_P(ConnectionTest, ARowHeldElsewhereGivesTheLockConflictAfterTheTimeout)
{
    // Only the time-out is set, so the other lines stay at their defaults; 2 seconds keeps the two
    // waits below short.
    AddSettings("[Transaction]\r\nLockTimeout=2\r\n");
    StartGlobal();
    data::TConnection& connection = data::Connection();
    EXPECT_EQ(connection.GetDefaultTransaction()->Params(),
              (QStringList{"read_committed", "no_rec_version", "wait", "lock_timeout=2"}));
    ExecCommitted("insert into TESTE_USUARIOS (ACODUSUARIO, NOME) values ('ANA', 'Ana')");

    // The other station runs on a thread of its own and holds the row until told to commit
    // (bounded, so that a missing time-out fails the test rather than hanging it).
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    QString holderError;
    std::thread holder([&] {
        try {
            auto other = OpenOther();
            auto session = other->NewSession();
            session->StartTransaction();
            ExecIn(*session, "update TESTE_USUARIOS set NOME = 'Outra' where ACODUSUARIO = 'ANA'");
            // Set only after the update has run, so the main thread goes on once the row is really
            // locked.
            held = true;
            QElapsedTimer waited;
            waited.start();
            while (!release && waited.elapsed() < 30000)
                QThread::msleep(10);
            session->Commit();
        } catch (const std::exception& e) {
            holderError = QString::fromUtf8(e.what());
            // Also set on failure, or the main thread would wait for ever. The error text is
            // written first and read only after the join, so it needs no lock.
            held = true;
        }
    });
    while (!held)
        QThread::msleep(5);

    // The lookup transaction uses rec_version, so it gets the last committed version without
    // waiting and still sees "Ana" and not "Outra".
    EXPECT_EQ(ValueIn(*connection.GetLookupSession(), "select NOME from TESTE_USUARIOS where ACODUSUARIO = 'ANA'")
                  .toString(),
              QStringLiteral("Ana"));

    struct Case
    {
        const char* what;
        const char* sql;
        bool select;
    };
    // The plain read is included because no_rec_version makes even a select wait for a row with an
    // uncommitted change.
    const Case cases[] = {
        {"read", "select NOME from TESTE_USUARIOS where ACODUSUARIO = 'ANA'", true},
        {"update", "update TESTE_USUARIOS set NOME = 'Minha' where ACODUSUARIO = 'ANA'", false},
    };
    for (const Case& c : cases) {
        auto query = data::ConsultaFactory()->NewConsulta();
        query->GetSQL().SetText(QString::fromLatin1(c.sql));
        QElapsedTimer waited;
        waited.start();
        try {
            if (c.select)
                query->Open();
            else
                query->Execute();
            // Records the failure without leaving the function. A fatal check here would return
            // while the holder thread is still joinable, and destroying such a std::thread ends
            // the program.
            ADD_FAILURE() << c.what << ": no lock conflict";
        } catch (const platform::EDatabaseError& e) {
            EXPECT_TRUE(e.IsLockConflict()) << c.what << ": " << e.what();
            // The server counts the time-out in whole seconds from its clock's last tick.
            EXPECT_GE(waited.elapsed(), 1000) << c.what;
        }
        // The caller ends the failed unit as the Parts do.
        connection.GetDefaultTransaction()->RollbackRetaining();
    }

    // Releasing before joining is essential, since otherwise the join would last until the
    // holder's 30-second limit.
    release = true;
    holder.join();
    ASSERT_EQ(S(holderError), "");
    ExecIn(*connection.GetDefaultSession(), "update TESTE_USUARIOS set NOME = 'Minha' where ACODUSUARIO = 'ANA'");
    connection.GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(CommittedCount("TESTE_USUARIOS where NOME = 'Minha'"), 1);
}

// Units of work ended as callers end them (commit-retaining, rollback-retaining on error)
// each end the server transaction: the oldest active and the oldest snapshot keep up with the
// next transaction however many units run, and each unit's work is kept or discarded.
TEST_P(ConnectionTest, UnitsOfWorkKeepTheTransactionGapBounded)
{
    StartGlobal();
    platform::TIBTransaction& transaction = *data::Connection().GetDefaultTransaction();
    // Taken before the loop, so that the check on the next number measures only what the units
    // added.
    const TransactionCounters before = ReadCounters();
    constexpr int kUnits = 150;
    int committed = 0;
    for (int i = 0; i < kUnits; ++i) {
        auto query = data::ConsultaFactory()->NewConsulta();
        query->GetSQL().SetText("insert into TESTE_USUARIOS (ACODUSUARIO, NOME) values (:C, 'x')");
        query->ParamByName(QStringLiteral("C")).SetAsString(QStringLiteral("U%1").arg(i));
        query->Execute();
        // Every fifth unit is rolled back: i = 4, 9, up to 149. That makes 30 of the 150, leaving
        // 120 committed rows to be found at the end.
        if (i % 5 == 4) {
            transaction.RollbackRetaining();
        } else {
            transaction.CommitRetaining();
            ++committed;
        }
        // Both retaining calls must leave the transaction active, because the next unit runs
        // without starting one.
        ASSERT_TRUE(transaction.InTransaction());
    }
    const TransactionCounters after = ReadCounters();
    // At least one new number per unit shows that each really ended its server transaction instead
    // of continuing the same one. The bound of 10 below stays far under the 150 units, so a single
    // transaction held open throughout would exceed it.
    EXPECT_GE(after.next - before.next, kUnits);
    EXPECT_LT(after.next - after.oldestActive, 10);
    EXPECT_LT(after.next - after.oldestSnapshot, 10);
    EXPECT_EQ(CommittedCount("TESTE_USUARIOS"), committed);
}

// ---- threads --------------------------------------------------------------------------------------

// The global connection belongs to the thread that created it; a worker thread is refused
// with a clear message and works on a connection of its own.
TEST_P(ConnectionTest, GlobalConnectionBelongsToTheThreadThatCreatedIt)
{
    StartGlobal();
    ExecCommitted("insert into TESTE_USUARIOS (ACODUSUARIO, NOME) values ('ANA', 'Ana')");
    QString refused;
    QString refusedQuery;
    QString refusedFree;
    // Starts at -1 so that a count that never ran cannot be taken for an empty table.
    int seen = -1;
    QString workerError;
    std::thread worker([&] {
        // Tries three entry points from the foreign thread: reaching the connection, making a
        // query through the factory, and freeing the connection. All must be refused with the same
        // message.
        refused = MessageOf<core::EOperacaoInvalida>([] { data::Connection(); });
        refusedQuery = MessageOf<core::EOperacaoInvalida>([] { data::ConsultaFactory()->NewConsulta(); });
        refusedFree = MessageOf<core::EOperacaoInvalida>([] { data::FreeConnection(); });
        try {
            // Called on the class and not on the global object, which this thread may not touch.
            // The connection is opened, used and closed entirely on the worker.
            auto own = data::TConnection::NewConnection();
            auto session = own->NewSession(data::kReadOnlyTransactionParams);
            session->StartTransaction();
            seen = CountIn(*session, "TESTE_USUARIOS");
            session->Commit();
            own->Close();
        } catch (const std::exception& e) {
            workerError = QString::fromUtf8(e.what());
        }
    });
    // The strings and the count are plain variables written by the worker, so they may be read
    // only after this join.
    worker.join();

    const QString message = QStringLiteral(
        "A conexão com o banco de dados só pode ser usada pela thread que a criou; "
        "uma tarefa em segundo plano deve abrir a sua própria conexão");
    EXPECT_EQ(S(refused), S(message));
    EXPECT_EQ(S(refusedQuery), S(message));
    EXPECT_EQ(S(refusedFree), S(message));
    EXPECT_EQ(S(workerError), "");
    EXPECT_EQ(seen, 1);
    // Still there, and still usable on its own thread.
    ASSERT_TRUE(data::ConnectionCreated());
    EXPECT_TRUE(data::Connection().Connected());
    EXPECT_EQ(CountIn(*data::Connection().GetDefaultSession(), "TESTE_USUARIOS"), 1);
}

// GoogleTest runs a TEST_P body only for parameters its suite is instantiated with, which is left
// to this macro. The parameter text cases at the top are plain TESTs and do not depend on it.
PDV_DB_BACKENDS(ConnectionTest);

} // namespace
