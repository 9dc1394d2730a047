/*
 * Runs the connection, transaction and statement objects against real Firebird databases and
 * checks what other sessions can see of their work. The parameterised tests run on a fresh copy of
 * a template file, once per backend; the last three need no database file, since they look at
 * location strings and at connections that must fail. Objects are built in the order connection,
 * transaction, statement, because the later ones take pointers to the earlier, and C++ destroys
 * them in reverse. Whether work was kept or lost is judged mostly through a second connection,
 * which sees nothing that is still uncommitted.
 */
#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>

#include "DbTestSupport.h"
#include "tests/RepasseTcp.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"
#include "platform/SinaisFirebird.h"

using platform::EDatabaseError;
using platform::TIBDatabase;
using platform::TIBSQL;
using platform::TIBTransaction;

namespace {

// Insert and CurrentValue work inside the caller's transaction and leave it open, so the test
// decides how it ends. The two FromOutside helpers open a connection of their own for each call
// and can therefore be used while the transaction under test still has pending work.
class DatabaseTest : public dbtest::DbTest
{
protected:
    void Insert(TIBDatabase& db, TIBTransaction& t, int id)
    {
        // The statement lives for this call alone, while the row stays pending in t. An error from
        // ExecQuery passes through to the caller, which is how the read-only test sees its
        // refusal.
        TIBSQL q(&db, &t);
        q.SetSQL(QStringLiteral("insert into TESTE_TIPOS (ID, N_INTEGER) values (:ID, 0)"));
        q.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        q.ExecQuery();
    }

    // Rows with the id, seen by a fresh transaction of a fresh connection.
    int CountFromOutside(int id)
    {
        auto db = Connect();
        TIBTransaction t(db.get());
        // With rec_version the read takes the last committed state of a row instead of stopping at
        // another transaction's pending version. The callers count rows while an insert is still
        // uncommitted and expect 0, not a lock error.
        t.SetParams(dbtest::kNoWait);
        t.StartTransaction();
        TIBSQL q(db.get(), &t);
        q.SetSQL(QStringLiteral("select count(*) from TESTE_TIPOS where ID = :ID"));
        q.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        q.ExecQuery();
        return q.Field(0).toInt();
    }

    // The first column of a one-row select, read by a fresh connection.
    int64_t ValueFromOutside(const QString& select)
    {
        // A new transaction per call matters for the mon$ tables: Firebird fixes their contents at
        // a transaction's first look at them, so a reused transaction would keep returning the old
        // numbers.
        auto db = Connect();
        TIBTransaction t(db.get());
        t.SetParams(dbtest::kNoWait);
        t.StartTransaction();
        TIBSQL q(db.get(), &t);
        q.SetSQL(select);
        q.ExecQuery();
        return q.Field(0).toInt64();
    }

    // Runs in the caller's own transaction, so under short server transactions this call can be
    // the statement that starts the server side.
    static int64_t CurrentValue(TIBDatabase& db, TIBTransaction& t, const QString& select)
    {
        TIBSQL q(&db, &t);
        q.SetSQL(select);
        q.ExecQuery();
        return q.Field(0).toInt64();
    }
};

// Records what the transaction tells it; raises when asked to.
struct RecordingLink : platform::TTransactionLink
{
    explicit RecordingLink(TIBTransaction& t) : transaction(t) {}
    // The notice is recorded before the throw, so a refused end is still listed, and the two lists
    // stay the same length. InTransaction is sampled here because the state during the notice is
    // what the test checks.
    void TransactionEnding(bool retained) override
    {
        told << retained;
        activeWhenTold << transaction.InTransaction();
        if (refuse)
            throw EDatabaseError(QStringLiteral("refused"), 0, 0);
    }
    TIBTransaction& transaction;
    QList<bool> told;
    QList<bool> activeWhenTold;
    bool refuse = false;
};

TEST_P(DatabaseTest, ConnectEventsRunAroundTheAttachment)
{
    TIBDatabase db;
    db.SetDatabaseName(Location());
    db.SetParams(Params());
    TIBTransaction t(&db);
    QStringList log;
    // The handlers hold references to t and log, which are destroyed before db, so the explicit
    // Close below lets BeforeDisconnect run while both still exist.
    db.AfterConnect = [&] {
        log << QStringLiteral("after:%1").arg(db.Connected());
        t.StartTransaction();
    };
    db.BeforeDisconnect = [&] { log << QStringLiteral("before:%1").arg(t.InTransaction()); };
    db.Open();
    EXPECT_TRUE(db.Connected());
    EXPECT_TRUE(t.InTransaction());
    db.Close();
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(t.InTransaction());
    // A true flag prints as 1. "before:1" therefore shows that the transaction started in
    // AfterConnect was still active when BeforeDisconnect ran; had closing ended it first, the
    // entry would read "before:0".
    EXPECT_EQ(log, (QStringList{QStringLiteral("after:1"), QStringLiteral("before:1")}));
}

TEST_P(DatabaseTest, TransactionStateErrors)
{
    auto db = Connect();
    TIBTransaction t(db.get());
    t.SetParams(dbtest::kNoWait);
    EXPECT_THROW(t.Commit(), EDatabaseError);
    EXPECT_THROW(t.Rollback(), EDatabaseError);
    EXPECT_THROW(t.CommitRetaining(), EDatabaseError);
    t.StartTransaction();
    // The refused second start must not disturb the transaction already running: it is still
    // active afterwards and commits normally.
    EXPECT_THROW(t.StartTransaction(), EDatabaseError);
    EXPECT_TRUE(t.InTransaction());
    t.Commit();
    EXPECT_FALSE(t.InTransaction());
    EXPECT_THROW(t.Commit(), EDatabaseError);

    TIBTransaction unknown(db.get());
    unknown.SetParams({QStringLiteral("read_committed"), QStringLiteral("no_such_thing")});
    // FAIL returns from the test body, so the lines after the catch are reached only when the
    // error was raised. The try block is used instead of EXPECT_THROW because the message itself
    // is inspected; later tests follow the same pattern.
    try {
        unknown.StartTransaction();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_thing"))) << e.what();
    }
    EXPECT_FALSE(unknown.InTransaction());
}

TEST_P(DatabaseTest, CommitRetainingKeepsTheTransactionAndRollbackDiscards)
{
    auto db = Connect();
    TIBTransaction t(db.get());
    // The padding in " read_committed " has to be ignored, because an unknown line makes
    // StartTransaction raise.
    t.SetParams({QStringLiteral(" read_committed "), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    t.StartTransaction();
    Insert(*db, t, 1);
    EXPECT_EQ(CountFromOutside(1), 0);
    t.CommitRetaining();
    EXPECT_TRUE(t.InTransaction());
    EXPECT_EQ(CountFromOutside(1), 1);

    // Row 2 goes with the retaining rollback and row 3 with the final one, while row 1 was already
    // committed. Inserting row 3 without another StartTransaction shows that the retained
    // transaction is usable.
    Insert(*db, t, 2);
    t.RollbackRetaining();
    EXPECT_TRUE(t.InTransaction());
    Insert(*db, t, 3);
    t.Rollback();
    EXPECT_FALSE(t.InTransaction());
    EXPECT_EQ(CountFromOutside(2), 0);
    EXPECT_EQ(CountFromOutside(3), 0);
}

// A retained context keeps the database's oldest snapshot where the transaction first
// started, whatever it commits. Under short server transactions the server transaction runs
// only from the first statement to the next end: the transaction stays active throughout,
// the oldest snapshot moves on, the work is kept or discarded as before, and the links are
// told before each end, while the server transaction still runs.
TEST_P(DatabaseTest, ShortServerTransactionsEndAtEachRetainingCall)
{
    for (const bool isShort : {false, true}) {
        SCOPED_TRACE(isShort ? "short" : "retained");
        // Both passes share one database file, so their ids must not meet: the first uses 100 to
        // 105, the second 200 to 205. The connection belongs to the loop body, so the first pass
        // leaves no old transaction to hold back the oldest snapshot in the second.
        const int base = isShort ? 200 : 100;
        auto db = Connect();
        // The lambda's scope ends the helper transaction before anything is counted. If it were
        // still running on this attachment, the counts expected below would be one too high.
        const int64_t attachment = [&] {
            TIBTransaction other(db.get());
            other.StartTransaction();
            return CurrentValue(*db, other, QStringLiteral("select current_connection from rdb$database"));
        }();
        const QString serverTransactions =
            QStringLiteral("select count(*) from mon$transactions where mon$attachment_id = %1").arg(attachment);

        TIBTransaction t(db.get());
        t.SetParams({QStringLiteral("read_committed"), QStringLiteral("no_rec_version"), QStringLiteral("wait")});
        t.SetShortServerTransactions(isShort);
        EXPECT_EQ(t.ShortServerTransactions(), isShort);
        RecordingLink link(t);
        t.RegisterLink(&link);
        t.StartTransaction();
        EXPECT_TRUE(t.InTransaction());
        // Counted from another connection, since a query through t would itself start the server
        // transaction in short mode. Before the first statement the short mode has 0 and the
        // retained mode 1.
        EXPECT_EQ(ValueFromOutside(serverTransactions), isShort ? 0 : 1);
        // This is the first statement, so it brings the server transaction into being in short
        // mode and the count becomes 1 in both. Its number is the mark that the oldest snapshot is
        // compared with further down.
        const int64_t first = CurrentValue(*db, t, QStringLiteral("select current_transaction from rdb$database"));
        EXPECT_EQ(ValueFromOutside(serverTransactions), 1);
        for (int i = 0; i < 3; ++i) {
            Insert(*db, t, base + i);
            t.CommitRetaining();
            EXPECT_TRUE(t.InTransaction());
        }
        EXPECT_EQ(ValueFromOutside(serverTransactions), isShort ? 0 : 1);
        Insert(*db, t, base + 3);
        t.RollbackRetaining();
        EXPECT_TRUE(t.InTransaction());

        // In short mode the transaction numbered first ended at the first CommitRetaining, so the
        // oldest snapshot can pass it. In retained mode the same context is still running and
        // holds the value at or below first.
        const int64_t oldestSnapshot = ValueFromOutside(QStringLiteral("select mon$oldest_snapshot from mon$database"));
        if (isShort) {
            EXPECT_GT(oldestSnapshot, first);
        } else {
            EXPECT_LE(oldestSnapshot, first);
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(CountFromOutside(base + i), 1) << i;
        EXPECT_EQ(CountFromOutside(base + 3), 0);

        Insert(*db, t, base + 4);
        t.Commit();
        EXPECT_FALSE(t.InTransaction());
        EXPECT_EQ(CountFromOutside(base + 4), 1);
        // Three CommitRetaining calls and one RollbackRetaining give four true entries in short
        // mode, and the Commit adds one false: five notices against a single one in retained mode.
        // The comparison has to come before the refusals below, which add entries of their own.
        const QList<bool> retained = isShort ? QList<bool>{true, true, true, true} : QList<bool>{};
        EXPECT_EQ(link.told, retained + QList<bool>{false});
        EXPECT_EQ(link.activeWhenTold, QList<bool>(link.told.size(), true));

        // A link that raises stops the end: the work stays uncommitted, for a rollback.
        link.refuse = true;
        t.StartTransaction();
        Insert(*db, t, base + 5);
        if (isShort) { // a true retaining end keeps open cursors and tells nobody
            EXPECT_THROW(t.CommitRetaining(), EDatabaseError);
        }
        EXPECT_THROW(t.Commit(), EDatabaseError);
        EXPECT_TRUE(t.InTransaction());
        // The link must go before the rollback so that it cannot refuse that too. It is also
        // declared after t and so is destroyed first, and t must not be left holding a pointer to
        // it.
        t.UnregisterLink(&link);
        t.Rollback();
        EXPECT_EQ(CountFromOutside(base + 5), 0);

        // The lines are checked when the transaction starts, not at its first statement.
        TIBTransaction unknown(db.get());
        unknown.SetShortServerTransactions(isShort);
        unknown.SetParams({QStringLiteral("read_committed"), QStringLiteral("no_such_thing")});
        EXPECT_THROW(unknown.StartTransaction(), EDatabaseError);
        EXPECT_FALSE(unknown.InTransaction());
    }
}

TEST_P(DatabaseTest, ClosingRollsBackActiveTransactions)
{
    auto db = Connect();
    TIBTransaction t(db.get());
    t.SetParams(dbtest::kNoWait);
    t.StartTransaction();
    Insert(*db, t, 10);
    // Closing ends the transaction although the test never calls t.Rollback. The location and
    // login lines are not set again before the second Open, so db has to keep them across a Close.
    db->Close();
    EXPECT_FALSE(t.InTransaction());
    EXPECT_EQ(CountFromOutside(10), 0);
    // The same objects work again after reconnecting.
    db->Open();
    t.StartTransaction();
    Insert(*db, t, 11);
    t.Commit();
    EXPECT_EQ(CountFromOutside(11), 1);
}

TEST_P(DatabaseTest, ReadOnlyTransactionRefusesWrites)
{
    auto db = Connect();
    TIBTransaction t(db.get());
    t.SetParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait"),
                 QStringLiteral("read")});
    // The start itself must succeed with the extra "read" line; the refusal is expected from the
    // insert.
    t.StartTransaction();
    EXPECT_THROW(Insert(*db, t, 20), EDatabaseError);
}

// Two stations update the same row: the second "nowait" session fails at once.
TEST_P(DatabaseTest, LockConflictUnderNoWait)
{
    // Row 1 has to be committed first. Left pending, it would be invisible to both sessions, their
    // updates would match no row, and there would be no conflict to test.
    auto setup = Connect();
    {
        TIBTransaction t(setup.get());
        t.StartTransaction();
        Insert(*setup, t, 1);
        t.Commit();
    }
    auto first = Connect();
    auto second = Connect();
    TIBTransaction t1(first.get());
    TIBTransaction t2(second.get());
    t1.SetParams(dbtest::kNoWait);
    t2.SetParams(dbtest::kNoWait);
    t1.StartTransaction();
    t2.StartTransaction();
    const QString update = QStringLiteral("update TESTE_TIPOS set N_INTEGER = :V where ID = 1");
    TIBSQL u1(first.get(), &t1);
    u1.SetSQL(update);
    u1.ParamByName(QStringLiteral("V")).SetAsInteger(1);
    // This update stays uncommitted and so holds the row while u2 tries. Both sessions run on one
    // thread, so with "wait" instead of "nowait" u2 would block for good: the t1.Commit that frees
    // the row comes later on the same thread.
    u1.ExecQuery();
    EXPECT_EQ(u1.RowsAffected(), 1);

    TIBSQL u2(second.get(), &t2);
    u2.SetSQL(update);
    u2.ParamByName(QStringLiteral("V")).SetAsInteger(2);
    try {
        u2.ExecQuery();
        FAIL() << "no lock conflict";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.IsLockConflict()) << e.what();
        EXPECT_FALSE(e.IsConnectionLost());
        EXPECT_TRUE(e.message().contains(QStringLiteral("update conflicts with concurrent update"))) << e.what();
        EXPECT_NE(e.SqlCode(), 0);
    }
    // The order matters: t1 has to release the row before the retry, and t2 needs a new
    // transaction after its failure. u2 then runs again with its text and V = 2 unchanged, and its
    // row count can still be read after the commit.
    t1.Commit();
    t2.Rollback();
    t2.StartTransaction();
    u2.ExecQuery();
    t2.Commit();
    EXPECT_EQ(u2.RowsAffected(), 1);
}

TEST_P(DatabaseTest, GeneratorValuesLiveOutsideTransactions)
{
    auto db = Connect();
    TIBTransaction t(db.get());
    t.StartTransaction();
    TIBSQL q(db.get(), &t);
    // The text becomes "select gen_id(NOTAS_IDGEN,1) from rdb$database ". The first result of 1
    // relies on the generator standing at 0 in the fresh copy; after the rollback the same
    // statement gives 2.
    q.SetSQL(QStringLiteral("select gen_id(%1,%2) from rdb$database ").arg(QStringLiteral("notas_idgen").toUpper()).arg(1));
    q.ExecQuery();
    EXPECT_EQ(q.Field(0).toInt64(), 1);
    t.Rollback();
    t.StartTransaction();
    q.ExecQuery();
    EXPECT_EQ(q.Field(0).toInt64(), 2); // the rolled-back value is not given back
    // SetSQL stands outside the EXPECT_THROW, so it must accept the unknown generator; the error
    // belongs to ExecQuery.
    q.SetSQL(QStringLiteral("select gen_id(NAO_EXISTE_IDGEN,1) from rdb$database "));
    EXPECT_THROW(q.ExecQuery(), EDatabaseError);
}

// Another attachment ends this one (as a server shutdown would): the next statement
// reports the lost connection, and closing still leaves the object disconnected.
TEST_P(DatabaseTest, LostConnectionIsReported)
{
    auto victim = Connect();
    TIBTransaction t(victim.get());
    t.StartTransaction();
    TIBSQL q(victim.get(), &t);
    q.SetSQL(QStringLiteral("select current_connection from rdb$database"));
    q.ExecQuery();
    // The number must be read before the attachment is ended, since the other connection uses it
    // to pick its target.
    const int64_t id = q.Field(0).toInt64();
    {
        auto killer = Connect();
        TIBTransaction k(killer.get());
        k.StartTransaction();
        TIBSQL del(killer.get(), &k);
        del.SetSQL(QStringLiteral("delete from mon$attachments where mon$attachment_id = :ID"));
        del.ParamByName(QStringLiteral("ID")).SetAsInt64(id);
        del.ExecQuery();
        k.Commit();
    }
    try {
        q.ExecQuery();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.IsConnectionLost()) << e.what();
        EXPECT_FALSE(e.message().isEmpty());
    }
    // There is no server side left to detach from or roll back on, yet Close must not raise and
    // must still clear the state of both the connection and its transaction.
    EXPECT_NO_THROW(victim->Close());
    EXPECT_FALSE(victim->Connected());
    EXPECT_FALSE(t.InTransaction());
}

// The server numbers attachments, so a different result before and after a re-attach proves that a
// new attachment was really made.
int64_t CurrentConnection(TIBDatabase& db, TIBTransaction& t)
{
    TIBSQL q(&db, &t);
    q.SetSQL(QStringLiteral("select current_connection from rdb$database"));
    q.ExecQuery();
    return q.Field(0).toInt64();
}

// A lost attachment re-attached: the same database, transaction and statement objects work
// again (the statement prepared anew), AfterConnect runs again, and the work left uncommitted
// went with the old attachment.
TEST_P(DatabaseTest, ReattachAfterTheAttachmentEndedRunsTheSameObjectsAgain)
{
    auto db = Connect();
    int conectado = 0;
    // Set after Connect has already opened the database, so the counter starts at 0 and the 1
    // expected later comes from Reattach alone.
    db->AfterConnect = [&] { ++conectado; };
    TIBTransaction t(db.get());
    t.SetParams(dbtest::kNoWait);
    t.StartTransaction();
    TIBSQL q(db.get(), &t);
    q.SetSQL(QStringLiteral("select count(*) from TESTE_TIPOS where ID = 901"));
    // Row 901 is never committed. The same prepared query counts 1 inside this transaction and 0
    // after the re-attach.
    Insert(*db, t, 901);
    q.ExecQuery();
    ASSERT_EQ(q.Field(0).toInt(), 1);
    const int64_t antes = CurrentConnection(*db, t);
    EXPECT_TRUE(db->Ping());

    // Another attachment ends this one, as the server's administrator (or a shutdown) does.
    dbtest::RunCommitted(*Connect(),
                         QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(antes));
    // No statement has failed yet, so a failed Ping is enough for Lost to report true. Connected
    // stays true meanwhile: it tells that the object is open, not that the attachment still
    // answers.
    EXPECT_FALSE(db->Ping());
    EXPECT_TRUE(db->Lost());
    EXPECT_TRUE(db->Connected());

    db->Reattach();
    EXPECT_FALSE(db->Lost());
    EXPECT_EQ(conectado, 1);
    EXPECT_TRUE(db->Ping());
    EXPECT_FALSE(t.InTransaction()) << "the transaction ended with the old attachment";
    // Reattach does not resume the old transaction, so a caller has to start one again before
    // running statements.
    t.StartTransaction();
    q.ExecQuery();
    EXPECT_EQ(q.Field(0).toInt(), 0) << "uncommitted work went with the connection";
    EXPECT_NE(CurrentConnection(*db, t), antes);
    Insert(*db, t, 902);
    t.Commit();
    EXPECT_EQ(CountFromOutside(902), 1);
    db->Close();
}

// The server taken away and brought back behind a loopback relay (server only: the embedded
// engine has no server to lose). While it is away a re-attach raises the lost connection and
// leaves the object as it was; once it is back the same objects work again.
TEST_P(DatabaseTest, ReattachWaitsForTheServerToComeBack)
{
    if (!IsServer())
        GTEST_SKIP() << "the embedded engine has no server to lose";
    // The database is addressed through the relay rather than with Location(), so stopping the
    // relay cuts this connection while the server itself keeps running. The relay is declared
    // before db and therefore outlives it.
    testutil::TRepasseTcp repasse(GetParam().server);
    TIBDatabase db;
    db.SetDatabaseName(repasse.Servidor() + u':' + FilePath());
    db.SetParams(Params());
    db.Open();
    int conectado = 0;
    db.AfterConnect = [&] { ++conectado; };
    TIBTransaction t(&db);
    t.StartTransaction();
    TIBSQL q(&db, &t);
    q.SetSQL(QStringLiteral("select count(*) from TESTE_TIPOS"));
    q.ExecQuery();

    repasse.Parar();
    try {
        q.ExecQuery();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.IsConnectionLost()) << e.what();
    }
    EXPECT_TRUE(db.Lost()) << "the statement's error marks the attachment";
    EXPECT_FALSE(db.Ping());
    try {
        db.Reattach(2);
        FAIL() << "attached with the server away";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.IsConnectionLost()) << e.what();
    }
    // A failed Reattach changes nothing: the object still counts as open and AfterConnect has not
    // run. That is why the same call can simply be repeated once the relay is back, which brings
    // the counter to 1.
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(conectado, 0);

    repasse.Retomar();
    db.Reattach(2);
    EXPECT_EQ(conectado, 1);
    t.StartTransaction();
    q.ExecQuery();
    EXPECT_EQ(q.Field(0).toInt(), 0);
    t.Commit();
}

// The client's own handler shuts every attachment of the process down at SIGTERM; refused, a
// signal arriving while a statement runs leaves the statement and the attachment working.
TEST_P(DatabaseTest, EngineShutdownOnSignalIsRefusedWhileAsked)
{
    auto db = Connect();
    TIBTransaction t(db.get());
    t.StartTransaction();
    TIBSQL q(db.get(), &t);
    q.SetSQL(QStringLiteral("select current_connection from rdb$database"));
    q.ExecQuery();
    const int64_t id = q.Field(0).toInt64();
    struct sigaction atual {};
    // A null new action only reads the current one. It is read after connecting, when the client
    // library has had its chance to install a handler. With the default action in place the
    // SIGTERM below would end the test process, hence the skip.
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &atual), 0);
    if (atual.sa_handler == SIG_DFL || atual.sa_handler == SIG_IGN)
        GTEST_SKIP() << "the client library installed no handler of its own";

    // The refusal must be in force before the thread can send its signal, and it is switched off
    // again at the end because the setting is not tied to db and would otherwise carry over to
    // later tests.
    platform::SetRefuseEngineShutdownOnSignal(true);
    std::thread sinal([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(::getpid(), SIGTERM);
    });
    TIBSQL longa(db.get(), &t);
    longa.SetSQL(QStringLiteral("execute block as declare i integer = 0; begin while (i < 20000000) do i = i + 1; end"));
    // The loop of 20 million steps is there to be still running when the signal arrives after 300
    // ms. EXPECT_NO_THROW also keeps an error from leaving the function before the join, since
    // destroying a joinable std::thread terminates the process.
    EXPECT_NO_THROW(longa.ExecQuery());
    // Joining first makes sure the signal has been sent before the attachment is checked.
    sinal.join();
    EXPECT_NO_THROW(q.ExecQuery());
    EXPECT_EQ(q.Field(0).toInt64(), id) << "the same attachment";
    EXPECT_NO_THROW(t.Commit());
    platform::SetRefuseEngineShutdownOnSignal(false);
}

TEST_P(DatabaseTest, MissingDatabaseGivesTheServersMessage)
{
    TIBDatabase db;
    db.SetDatabaseName(Location(QStringLiteral("nao_existe.fdb")));
    db.SetParams(Params());
    try {
        db.Open();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        // The file name is looked for because it ties the error to this location; a general
        // failure text would not pass.
        EXPECT_TRUE(e.message().contains(QStringLiteral("nao_existe.fdb"))) << e.what();
        EXPECT_NE(e.GdsCode(), 0);
        EXPECT_FALSE(e.IsLockConflict());
    }
    EXPECT_FALSE(db.Connected());
}

TEST_P(DatabaseTest, RefusedLoginNeverShowsThePassword)
{
    if (!IsServer())
        GTEST_SKIP() << "the embedded engine checks no password";
    TIBDatabase db;
    db.SetDatabaseName(Location());
    db.SetParams({QStringLiteral("user_name=VENDALUX"), QStringLiteral("password=Errada#123")});
    try {
        db.Open();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        // Both message() and what() are checked, as either may end up in a log. The last check
        // wants the word "password" in the text, which shows that the login was what failed and
        // not something unrelated.
        EXPECT_FALSE(e.message().contains(QStringLiteral("Errada#123")));
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("Errada#123")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("password"))) << e.what();
    }
}

// "embedded:path" opens the file in this process even while a server runs; the server
// is reached with "host:path" and "host/port:path" alike.
TEST_P(DatabaseTest, LocationPicksTheEngine)
{
    QString location = Location();
    if (IsServer() && !GetParam().server.contains(u'/'))
        location = GetParam().server + QStringLiteral("/3050:") + FilePath();
    TIBDatabase db;
    db.SetDatabaseName(location);
    db.SetParams(Params());
    db.Open();
    TIBTransaction t(&db);
    t.StartTransaction();
    TIBSQL q(&db, &t);
    // The server's own record tells which way the connection came in: a protocol name beginning
    // with TCP for a network attachment, null for one made inside this process.
    q.SetSQL(QStringLiteral("select mon$remote_protocol from mon$attachments where mon$attachment_id = current_connection"));
    q.ExecQuery();
    if (IsServer())
        EXPECT_TRUE(q.Field(0).toString().startsWith(QStringLiteral("TCP"))) << q.Field(0).toString().toStdString();
    else
        EXPECT_TRUE(q.Field(0).isNull());
}

// Backends() yields one or two entries, so the server half of the suite exists only when the
// environment names a server. BackendName supplies the suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(Db, DatabaseTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

TEST(DatabaseLocationTest, EmbeddedOrServer)
{
    struct Case
    {
        const char* name;
        bool embedded;
    };
    // The awkward case is the colon: in "C:\pdv\vendalux.fdb" the single letter is a drive and the
    // location is a local file, while in "servidor:C:\pdv\vendalux.fdb" the first colon ends a
    // host name. Only the text is judged, so none of these paths has to exist.
    const Case cases[] = {
        {"embedded:/var/pdv/vendalux.fdb", true},
        {"/var/pdv/vendalux.fdb", true},
        {"vendalux.fdb", true},
        {"C:\\pdv\\vendalux.fdb", true},
        {"localhost:/var/pdv/vendalux.fdb", false},
        {"127.0.0.1/3050:/var/pdv/vendalux.fdb", false},
        {"servidor:C:\\pdv\\vendalux.fdb", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TIBDatabase::IsEmbeddedLocation(QString::fromLatin1(c.name)), c.embedded) << c.name;
}

// Nothing listens on port 1 of the loopback address: the client reports the network
// failure as a connection error, with its own message.
TEST(DatabaseLocationTest, ClosedServerPortIsAConnectionError)
{
    TIBDatabase db;
    db.SetDatabaseName(QStringLiteral("127.0.0.1/1:/tmp/pdv_nao_existe.fdb"));
    db.SetParams(dbtest::ConnectionParams(true));
    try {
        db.Open();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        // IsConnectionLost is true here although no attachment ever existed, so callers cannot
        // take it as proof that one was open before.
        EXPECT_TRUE(e.IsConnectionLost()) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("127.0.0.1"))) << e.what();
    }
    EXPECT_FALSE(db.Connected());
}

TEST(DatabaseLocationTest, UnknownConnectionParameterIsRefusedWithoutItsValue)
{
    TIBDatabase db;
    db.SetDatabaseName(QStringLiteral("embedded:/tmp/pdv_nao_existe.fdb"));
    db.SetParams({QStringLiteral("user_name=VENDALUX"), QStringLiteral("senha=segredo")});
    try {
        db.Open();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        // The message must name the refused parameter, which an error about the absent file would
        // not do, so the lines have to be checked before the file is opened. The value stays out
        // because such a line may hold a password under a mistyped name.
        EXPECT_TRUE(e.message().contains(QStringLiteral("senha"))) << e.what();
        EXPECT_FALSE(e.message().contains(QStringLiteral("segredo")));
    }
}

} // namespace
