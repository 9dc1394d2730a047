// The connection's cache of prepared statements, on real databases: what the server holds
// is read from its monitoring tables (mon$statements of this attachment).
#include <gtest/gtest.h>
#include <ibase.h>

#include "DbTestSupport.h"
#include "core/Exceptions.h"
#include "platform/ContadoresSql.h"
#include "platform/IBSQL.h"
#include "platform/SqlScript.h"
#include "platform/StatementCache.h"

using core::Variant;
using platform::EDatabaseError;
using platform::TIBSQL;
using platform::TIBTransaction;
using platform::TStatementCache;

namespace {

const QString kByKey = QStringLiteral("select NOME from TESTE_CACHE where ID = :ID");

class StatementCacheTest : public dbtest::DbTest
{
protected:
    void SetUp() override
    {
        dbtest::DbTest::SetUp();
        if (HasFatalFailure())
            return;
        m_db = Connect();
        platform::RunSqlScript(*m_db, QStringLiteral("create table TESTE_CACHE (ID integer not null primary key, "
                                                     "NOME varchar(20));\n"
                                                     "insert into TESTE_CACHE values (1, 'UM');\n"
                                                     "insert into TESTE_CACHE values (2, 'DOIS');\n"
                                                     "insert into TESTE_CACHE values (3, 'TRES');\n"));
        m_t = std::make_unique<TIBTransaction>(m_db.get());
        m_t->SetParams(dbtest::kNoWait);
        m_t->StartTransaction();
        ReadAttachmentId();
        m_monitor = Connect();
        Cache().Clear(); // what the set-up ran
    }

    void ReadAttachmentId()
    {
        TIBSQL id(m_db.get(), m_t.get());
        id.SetSQL(QStringLiteral("select current_connection from rdb$database"));
        id.ExecQuery();
        m_attachmentId = id.Field(0).toInt64();
    }
    void TearDown() override
    {
        m_t.reset();
        m_db.reset();
        m_monitor.reset();
    }

    TStatementCache& Cache() { return m_db->StatementCache(); }

    std::unique_ptr<TIBSQL> Run(const QString& text, int id)
    {
        auto q = std::make_unique<TIBSQL>(m_db.get(), m_t.get());
        q->SetSQL(text);
        q->ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        q->ExecQuery();
        return q;
    }

    // Statements the server holds for the tested attachment with the text (markers as
    // sent), read from another attachment in a transaction of its own (the monitoring
    // snapshot is per transaction).
    int OnServer(const QString& text)
    {
        TIBTransaction t(m_monitor.get());
        t.SetParams(dbtest::kNoWait);
        t.StartTransaction();
        TIBSQL q(m_monitor.get(), &t);
        q.SetSQL(QStringLiteral("select count(*) from mon$statements where mon$attachment_id = :ATT "
                                "and mon$sql_text = :TEXTO"));
        q.ParamByName(QStringLiteral("ATT")).SetValue(Variant(m_attachmentId));
        q.ParamByName(QStringLiteral("TEXTO")).SetAsString(QString(text).replace(QStringLiteral(":ID"), QStringLiteral("?")));
        q.ExecQuery();
        const int n = q.Field(0).toInt();
        q.Close();
        t.Commit();
        return n;
    }

    std::unique_ptr<platform::TIBDatabase> m_db;
    std::unique_ptr<TIBTransaction> m_t;
    std::unique_ptr<platform::TIBDatabase> m_monitor;
    int64_t m_attachmentId = 0;
};

TEST_P(StatementCacheTest, AStatementGivenBackIsTheNextUsersWithoutAPrepare)
{
    Run(kByKey, 1).reset(); // prepared, run, given back
    EXPECT_EQ(Cache().Count(), 1);
    EXPECT_EQ(Cache().IdleCount(), 1);
    EXPECT_EQ(OnServer(kByKey), 1);

    const platform::TPreparedStatementPtr first = Cache().Acquire(QString(kByKey).replace(":ID", "?"));
    ASSERT_TRUE(first);
    Cache().Release(first);

    auto q = Run(kByKey, 2);
    EXPECT_EQ(q->Field(0), Variant(QStringLiteral("DOIS")));
    EXPECT_EQ(Cache().Count(), 1) << "no second statement";
    EXPECT_EQ(Cache().IdleCount(), 0) << "lent to q";
    q.reset();
    EXPECT_EQ(Cache().Acquire(QString(kByKey).replace(":ID", "?")), first) << "the same statement every time";
    EXPECT_EQ(OnServer(kByKey), 1);
}

// The process's counters: a text run twice is prepared once and run twice with its own
// values; each row asked of a cursor, each server transaction and each commit counts.
TEST_P(StatementCacheTest, OsContadoresVeemUmPreparoPorTextoECadaExecucao)
{
    const QString texto = QStringLiteral("select NOME from TESTE_CACHE where ID >= :ID order by ID");
    m_t->Commit();
    const platform::TContagemSql antes = platform::ContadoresSql().Agora();
    m_t->StartTransaction();
    auto q = Run(texto, 2);
    EXPECT_EQ(q->Field(0), Variant(QStringLiteral("DOIS")));
    q->Next();
    q->Next();
    EXPECT_TRUE(q->Eof());
    q.reset();
    q = Run(texto, 3);
    EXPECT_EQ(q->Field(0), Variant(QStringLiteral("TRES"))) << "the second run's value";
    q.reset();
    m_t->Commit();
    const platform::TContagemSql feito = platform::ContadoresSql().Agora() - antes;
    EXPECT_EQ(feito.preparos, 1u);
    EXPECT_EQ(feito.execucoes, 2u);
    EXPECT_EQ(feito.leituras, 4u); // two rows and the end, then one row
    EXPECT_EQ(feito.inicios, 1u);
    EXPECT_EQ(feito.commits, 1u);
    EXPECT_EQ(feito.rollbacks, 0u);
    m_t->StartTransaction();
}

// One cursor per statement: two users of a text at once each get a statement, and both
// stay in the cache.
TEST_P(StatementCacheTest, TwoUsersAtOnceGetTwoStatements)
{
    const QString all = QStringLiteral("select ID from TESTE_CACHE where ID >= :ID order by ID");
    auto a = Run(all, 1);
    auto b = Run(all, 2);
    EXPECT_EQ(Cache().Count(), 2);
    EXPECT_EQ(OnServer(all), 2);
    // Both cursors read on, each its own rows.
    EXPECT_EQ(a->Field(0).toInt(), 1);
    EXPECT_EQ(b->Field(0).toInt(), 2);
    a->Next();
    b->Next();
    EXPECT_EQ(a->Field(0).toInt(), 2);
    EXPECT_EQ(b->Field(0).toInt(), 3);
    a.reset();
    b.reset();
    EXPECT_EQ(Cache().IdleCount(), 2);
    auto c = Run(all, 3);
    EXPECT_EQ(Cache().Count(), 2) << "an idle one is taken";
}

TEST_P(StatementCacheTest, ClosingTheDatabaseFreesEveryStatement)
{
    auto held = Run(kByKey, 1); // still lent when the database closes
    Run(QStringLiteral("select ID from TESTE_CACHE where ID = :ID"), 1).reset();
    EXPECT_EQ(Cache().Count(), 2);
    EXPECT_EQ(OnServer(kByKey), 1);
    m_db->Close();
    EXPECT_EQ(Cache().Count(), 0);
    EXPECT_FALSE(held->Prepared());

    m_db->Open();
    m_t->StartTransaction();
    ReadAttachmentId();
    Cache().Clear();
    held->ParamByName(QStringLiteral("ID")).SetAsInteger(3);
    held->ExecQuery(); // prepared again on the new attachment
    EXPECT_EQ(held->Field(0), Variant(QStringLiteral("TRES")));
    EXPECT_EQ(Cache().Count(), 1);
    EXPECT_EQ(OnServer(kByKey), 1);
}

TEST_P(StatementCacheTest, AFailedPrepareLeavesNothingAndTheCacheGoesOn)
{
    const QString wrong = QStringLiteral("select NO_SUCH_COLUMN from TESTE_CACHE where ID = :ID");
    for (int attempt = 0; attempt < 2; ++attempt) {
        TIBSQL q(m_db.get(), m_t.get());
        q.SetSQL(wrong);
        EXPECT_THROW(q.Prepare(), EDatabaseError);
        EXPECT_FALSE(q.Prepared());
        EXPECT_EQ(Cache().Count(), 0);
    }
    // A statement whose markers do not match is given back, not lost.
    TIBSQL markers(m_db.get(), m_t.get());
    markers.SetParamCheck(false);
    markers.SetSQL(QStringLiteral("select NOME from TESTE_CACHE where ID = ?"));
    EXPECT_THROW(markers.Prepare(), EDatabaseError);
    EXPECT_EQ(Cache().IdleCount(), Cache().Count());

    EXPECT_EQ(Run(kByKey, 1)->Field(0), Variant(QStringLiteral("UM")));
}

TEST_P(StatementCacheTest, TheLeastRecentlyUsedIdleStatementsLeaveOverTheBound)
{
    Cache().SetCapacity(2);
    const QString texts[] = {QStringLiteral("select 1 from TESTE_CACHE where ID = :ID"),
                             QStringLiteral("select 2 from TESTE_CACHE where ID = :ID"),
                             QStringLiteral("select 3 from TESTE_CACHE where ID = :ID")};
    Run(texts[0], 1).reset();
    Run(texts[1], 1).reset();
    Run(texts[0], 1).reset(); // used again: now the newest
    Run(texts[2], 1).reset();
    EXPECT_EQ(Cache().Count(), 2);
    EXPECT_EQ(OnServer(texts[1]), 0) << "freed on the server";
    EXPECT_EQ(OnServer(texts[0]), 1);
    EXPECT_EQ(OnServer(texts[2]), 1);

    // Lent statements are never taken; the cache shrinks back as they return.
    auto a = Run(texts[0], 1);
    auto b = Run(texts[1], 1);
    auto c = Run(texts[2], 1);
    EXPECT_EQ(Cache().Count(), 3);
    a.reset();
    b.reset();
    c.reset();
    EXPECT_EQ(Cache().Count(), 2);
}

// A change of metadata on this attachment frees the idle statements: the server would
// refuse to drop a table one of them uses, and they would run on the old definition.
TEST_P(StatementCacheTest, AChangeOfMetadataFreesTheIdleStatements)
{
    Run(kByKey, 1).reset();
    EXPECT_EQ(Cache().IdleCount(), 1);
    m_t->Commit();
    m_t->StartTransaction();
    TIBSQL drop(m_db.get(), m_t.get());
    drop.SetSQL(QStringLiteral("drop table TESTE_CACHE"));
    drop.ExecQuery();
    m_t->Commit(); // "object in use" if a statement still held the table
    EXPECT_EQ(Cache().Count(), 0);
    m_t->StartTransaction();
    TIBSQL gone(m_db.get(), m_t.get());
    gone.SetSQL(kByKey);
    EXPECT_THROW(gone.Prepare(), EDatabaseError);
}

// Transaction and metadata statements are not kept.
TEST_P(StatementCacheTest, OnlyDataStatementsAreKept)
{
    EXPECT_FALSE(TStatementCache::Cacheable(isc_info_sql_stmt_ddl));
    EXPECT_FALSE(TStatementCache::Cacheable(isc_info_sql_stmt_start_trans));
    EXPECT_FALSE(TStatementCache::Cacheable(isc_info_sql_stmt_commit));
    EXPECT_TRUE(TStatementCache::Cacheable(isc_info_sql_stmt_select));
    EXPECT_TRUE(TStatementCache::Cacheable(isc_info_sql_stmt_update));

    TIBSQL ddl(m_db.get(), m_t.get());
    ddl.SetSQL(QStringLiteral("create table TESTE_CACHE_2 (ID integer)"));
    ddl.ExecQuery();
    EXPECT_EQ(Cache().Count(), 0);
    TIBSQL savepoint(m_db.get(), m_t.get());
    savepoint.SetSQL(QStringLiteral("savepoint S1"));
    savepoint.ExecQuery();
    EXPECT_EQ(Cache().Count(), 1);
}

// The process's counts a benchmark reads: a prepare only when the server prepares (a statement
// from the cache is none), every execution, and each end the server sees; a unit of work of a
// short transaction that never reached the server commits nothing.
TEST_P(StatementCacheTest, TheCountsFollowWhatTheServerIsAsked)
{
    struct Contagem
    {
        uint64_t preparos, execucoes, commits, rollbacks;
        bool operator==(const Contagem&) const = default;
    };
    const auto agora = [] {
        const platform::TContagemSql c = platform::ContadoresSql().Agora();
        return Contagem{c.preparos, c.execucoes, c.commits, c.rollbacks};
    };
    const auto desde = [&](const Contagem& antes) {
        const Contagem a = agora();
        return Contagem{a.preparos - antes.preparos, a.execucoes - antes.execucoes, a.commits - antes.commits,
                        a.rollbacks - antes.rollbacks};
    };
    Contagem antes = agora();
    Run(kByKey, 1).reset();
    Run(kByKey, 2).reset();
    m_t->CommitRetaining();
    m_t->RollbackRetaining();
    EXPECT_EQ(desde(antes), (Contagem{1, 2, 1, 1}));

    antes = agora();
    m_t->Commit();
    EXPECT_EQ(desde(antes), (Contagem{0, 0, 1, 0}));

    TIBTransaction curta(m_db.get());
    curta.SetShortServerTransactions(true);
    curta.StartTransaction();
    antes = agora();
    curta.CommitRetaining();
    EXPECT_EQ(desde(antes), (Contagem{0, 0, 0, 0})) << "no server transaction, no commit";
    TIBSQL q(m_db.get(), &curta);
    q.SetSQL(QStringLiteral("update TESTE_CACHE set NOME = 'UNO' where ID = 1"));
    q.ExecQuery();
    curta.CommitRetaining();
    curta.Commit();
    EXPECT_EQ(desde(antes), (Contagem{1, 1, 1, 0}));
}

INSTANTIATE_TEST_SUITE_P(Db, StatementCacheTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
