#pragma once
// Real databases for the tests: a new file in a temporary folder (a copy of the test
// template), opened with the embedded engine and, when PDV_TEST_DB_SERVER names a server
// ("127.0.0.1" or "127.0.0.1/3050"), a second time through that server.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "../db/TestDatabase.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"
#include "platform/SqlScript.h"

namespace dbtest {

struct Backend
{
    std::string name; // test-name suffix
    QString server;   // empty: embedded engine
};

inline void PrintTo(const Backend& backend, std::ostream* os)
{
    *os << backend.name;
}

inline std::vector<Backend> Backends()
{
    std::vector<Backend> list{{"Embedded", QString()}};
    const QString server = qEnvironmentVariable("PDV_TEST_DB_SERVER").trimmed();
    if (!server.isEmpty())
        list.push_back({"Server", server});
    return list;
}

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param.name;
}

// The program's user; the server checks the password the CI script gave it.
inline QStringList ConnectionParams(bool server)
{
    QStringList params{QStringLiteral("user_name=VENDALUX")};
    if (server)
        params << QStringLiteral("password=") + qEnvironmentVariable("PDV_DB_PASSWORD", QStringLiteral("k7rw2Qp#%"));
    params << QStringLiteral("lc_ctype=ISO8859_1");
    return params;
}

class DbTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(ShareFolder(m_dir.path()));
        CreateDatabase();
    }

    // The test's "test.fdb"; the tests of the creation itself make theirs from the scripts.
    virtual void CreateDatabase() { ASSERT_TRUE(CopyTemplate(FilePath())) << FilePath().toStdString(); }

    bool IsServer() const { return !GetParam().server.isEmpty(); }
    QString FilePath(const QString& file = QStringLiteral("test.fdb")) const { return m_dir.filePath(file); }
    QString Location(const QString& file = QStringLiteral("test.fdb")) const
    {
        return IsServer() ? GetParam().server + u':' + FilePath(file) : QStringLiteral("embedded:") + FilePath(file);
    }
    QStringList Params() const { return ConnectionParams(IsServer()); }

    std::unique_ptr<platform::TIBDatabase> Connect()
    {
        auto db = std::make_unique<platform::TIBDatabase>();
        db->SetDatabaseName(Location());
        db->SetParams(Params());
        db->Open();
        return db;
    }

    QTemporaryDir m_dir;
};

// Runs the Qt event loop until the condition holds or the bound passes.
template <typename Condition>
bool PumpUntil(Condition condition, int boundMs = 15000)
{
    QDeadlineTimer deadline(boundMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(10);
    }
    return true;
}

// Runs the statement in a transaction of its own and commits, as another station would.
inline void RunCommitted(platform::TIBDatabase& db, const QString& statement)
{
    platform::TIBTransaction other(&db);
    other.StartTransaction();
    platform::TIBSQL sql(&db, &other);
    sql.SetSQL(statement);
    sql.ExecQuery();
    other.Commit();
}

inline const QStringList kNoWait{QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                 QStringLiteral("nowait")};

// A connection and a read-committed, no-wait transaction on it, started.
class DbTransactionTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        m_db = Connect();
        m_t = std::make_unique<platform::TIBTransaction>(m_db.get());
        m_t->SetParams(kNoWait);
        m_t->StartTransaction();
    }
    void TearDown() override
    {
        m_t.reset();
        m_db.reset();
    }

    std::unique_ptr<platform::TIBDatabase> m_db;
    std::unique_ptr<platform::TIBTransaction> m_t;
};

} // namespace dbtest
