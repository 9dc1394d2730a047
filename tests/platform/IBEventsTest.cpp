/*
 * Checks that TIBEvents reports database events posted through another connection. Tests register
 * a listener on one connection, post through Post on a second, and pump the event loop with
 * PumpUntil so that alerts can reach OnEventAlert. A pump whose condition never holds is a plain
 * wait, used to show that nothing arrives. The remaining tests cover the ends of a registration:
 * unregistering, destroying the listener, and closing or destroying its database.
 */
#include <QThread>
#include <gtest/gtest.h>

#include "DbTestSupport.h"
#include "platform/IBEvents.h"
#include "platform/IBSQL.h"

using platform::TIBEvents;
using platform::TIBSQL;
using platform::TIBTransaction;

namespace {

const QString kCancelada = QStringLiteral("ENTREGA_CANCELADA_EVENT");

class IBEventsTest : public dbtest::DbTest
{
protected:
    // Posts the event from a connection of its own; it reaches listeners on commit.
    void Post(platform::TIBDatabase& db, const QString& name, bool commit = true)
    {
        // Created on the first call and bound to that call's database, so a test must keep passing
        // the same one.
        if (!m_poster)
            m_poster = std::make_unique<TIBTransaction>(&db);
        // A call with commit false leaves the transaction open; the test then commits m_poster
        // itself, or the next call goes on in it.
        if (!m_poster->InTransaction())
            m_poster->StartTransaction();
        TIBSQL q(&db, m_poster.get());
        q.SetSQL(QStringLiteral("execute procedure TESTE_POSTAR_EVENTO(:NOME)"));
        q.ParamByName(QStringLiteral("NOME")).SetAsString(name);
        q.ExecQuery();
        if (commit)
            m_poster->Commit();
    }

    std::unique_ptr<TIBTransaction> m_poster;
};

TEST_P(IBEventsTest, EventPostedByAnotherConnectionArrivesOnTheOwnersThread)
{
    auto listenerDb = Connect();
    auto posterDb = Connect();

    QMap<QString, int> received;
    bool otherThread = false;
    TIBEvents events(listenerDb.get());
    // The second name is registered but not posted, to show that alerts are told apart by name.
    events.SetEvents({kCancelada, QStringLiteral("OUTRO_EVENTO")});
    events.OnEventAlert = [&](const QString& name, int count) {
        otherThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
        // Adds the counts up, since one alert may stand for several posts.
        received[name] += count;
    };
    events.RegisterEvents();
    EXPECT_TRUE(events.Registered());
    // The first report only sets the counts; nothing was posted yet.
    dbtest::PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(received.isEmpty());

    Post(*posterDb, kCancelada, false);
    dbtest::PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(received.isEmpty()) << "delivered before the commit";
    m_poster->Commit();
    ASSERT_TRUE(dbtest::PumpUntil([&] { return received.value(kCancelada) >= 1; }));

    // Re-queued after each delivery: later posts arrive too.
    Post(*posterDb, kCancelada);
    Post(*posterDb, kCancelada);
    ASSERT_TRUE(dbtest::PumpUntil([&] { return received.value(kCancelada) >= 3; }));
    // A further wait after the third event, so that one counted twice would push the total past 3.
    dbtest::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(received.value(kCancelada), 3);
    EXPECT_FALSE(received.contains(QStringLiteral("OUTRO_EVENTO")));
    EXPECT_FALSE(otherThread);
}

TEST_P(IBEventsTest, NothingArrivesAfterUnregisterOrDestruction)
{
    auto listenerDb = Connect();
    auto posterDb = Connect();
    int alerts = 0;
    {
        TIBEvents events(listenerDb.get());
        events.SetEvents({kCancelada});
        events.OnEventAlert = [&](const QString&, int) { ++alerts; };
        events.RegisterEvents();
        // Lets the first report pass before unregistering, so the listener is fully set up when it
        // is stopped.
        dbtest::PumpUntil([] { return false; }, 200);
        events.UnRegisterEvents();
        EXPECT_FALSE(events.Registered());
        Post(*posterDb, kCancelada);
        dbtest::PumpUntil([] { return false; }, 500);
        EXPECT_EQ(alerts, 0);
        // The scope ends with the registration active, which leaves the cleanup to the destructor;
        // the post that follows would reach a dead object if it failed.
        events.RegisterEvents(); // destroyed while registered
    }
    Post(*posterDb, kCancelada);
    dbtest::PumpUntil([] { return false; }, 500);
    EXPECT_EQ(alerts, 0);
}

// A handler may drop the events object itself, as a dialog that closes on the event does.
TEST_P(IBEventsTest, HandlerMayDestroyTheEventsObject)
{
    auto listenerDb = Connect();
    auto posterDb = Connect();
    auto events = std::make_unique<TIBEvents>(listenerDb.get());
    events->SetEvents({kCancelada});
    int alerts = 0;
    events->OnEventAlert = [&](const QString&, int) {
        // Counted before the reset, because the reset destroys the object that holds this handler.
        ++alerts;
        events.reset();
    };
    events->RegisterEvents();
    dbtest::PumpUntil([] { return false; }, 200);
    Post(*posterDb, kCancelada);
    ASSERT_TRUE(dbtest::PumpUntil([&] { return events == nullptr; }));
    EXPECT_EQ(alerts, 1);
}

TEST_P(IBEventsTest, ClosingTheDatabaseUnregisters)
{
    auto listenerDb = Connect();
    TIBEvents events(listenerDb.get());
    events.SetEvents({kCancelada});
    events.RegisterEvents();
    listenerDb->Close();
    EXPECT_FALSE(events.Registered());
    // Registering needs an open database; after Open the same object can register again with the
    // names it already has.
    EXPECT_THROW(events.RegisterEvents(), platform::EDatabaseError);
    listenerDb->Open();
    events.RegisterEvents();
    EXPECT_TRUE(events.Registered());
    listenerDb.reset(); // the database goes first
    EXPECT_FALSE(events.Registered());
    // The listener outlives its database here, so it must drop the pointer before its own
    // destructor runs.
    EXPECT_EQ(events.Database(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Db, IBEventsTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
