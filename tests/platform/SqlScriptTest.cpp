/*
 * Checks the path from SQL script text to a finished database. Parameterized cases fix how a
 * script is split into statements, the schema tests look at the order and content of the program's
 * own script files, and the database tests run scripts on each backend. Their fixture replaces the
 * usual database creation with one from the schema folders, so a broken schema script already
 * fails there, before a test body runs.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "DbTestSupport.h"
#include "platform/IBSQL.h"
#include "platform/SqlScript.h"

using platform::SplitSqlScript;

namespace {

struct SplitCase
{
    const char* script;
    QStringList statements;
};

class SplitSqlScriptTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitSqlScriptTest, SplitsAtTerminatorsOutsideTextAndComments)
{
    EXPECT_EQ(SplitSqlScript(QString::fromUtf8(GetParam().script)), GetParam().statements);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitSqlScriptTest,
    ::testing::Values(
        SplitCase{"create table a (x int);\ninsert into a values (';');\n",
                  {"create table a (x int)", "insert into a values (';')"}},
        SplitCase{"-- one; two\nselect 1 from rdb$database;", {"select 1 from rdb$database"}},
        SplitCase{"select /* a; b */ 1 from t", {"select   1 from t"}},
        SplitCase{"select \"a;b\" from t;;", {"select \"a;b\" from t"}},
        SplitCase{"SET TERM ^ ;\ncreate procedure p as begin x = 1; y = ';'; end^\nset term ; ^\nselect 1 from t;",
                  {"create procedure p as begin x = 1; y = ';'; end", "select 1 from t"}},
        SplitCase{"/* only */ -- comments\n ;", {}}));

TEST(SchemaScriptsTest, RunInNameOrder)
{
    const QStringList scripts = platform::SqlScriptsOf(QStringLiteral(PDV_DB_SCHEMA_DIR));
    // Fatal, because first() below must not be called on an empty list.
    ASSERT_GE(scripts.size(), 3);
    EXPECT_TRUE(scripts.first().endsWith(QStringLiteral("001_generators.sql")));
    QStringList sorted = scripts;
    sorted.sort();
    EXPECT_EQ(scripts, sorted);
}

// The program's schema holds none of the tests' tables and procedures (named TESTE_...):
// the tests' own scripts add them to the tests' databases.
TEST(SchemaScriptsTest, HoldNoTestObjects)
{
    // The underscore counts as a word character, so \b lets TESTE_X match but not MY_TESTE_X.
    static const QRegularExpression testObject(QStringLiteral("\\bTESTE_\\w+"),
                                               QRegularExpression::CaseInsensitiveOption);
    for (const QString& path : platform::SqlScriptsOf(QStringLiteral(PDV_DB_SCHEMA_DIR))) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QRegularExpressionMatch match = testObject.match(QString::fromUtf8(f.readAll()));
        EXPECT_FALSE(match.hasMatch()) << path.toStdString() << ": " << match.captured().toStdString();
    }
}

class CreateFromSchemaTest : public dbtest::DbTest
{
protected:
    void CreateDatabase() override
    {
        platform::CreateDatabaseFromSchema(Location(), dbtest::ScriptFolders(), Params());
    }
};

// The fixture made the database from the real schema: its objects are there, the
// default character set is the shared database's, and the procedure bodies (with ";"
// and ":" of their own) arrived whole.
TEST_P(CreateFromSchemaTest, SchemaObjectsAreCreated)
{
    auto db = Connect();
    platform::TIBTransaction t(db.get());
    t.StartTransaction();
    // Declared last, so the query is destroyed before the transaction and the connection it points
    // to.
    platform::TIBSQL q(db.get(), &t);
    // The system column is padded with blanks, hence the trim.
    q.SetSQL(QStringLiteral("select trim(rdb$character_set_name) from rdb$database"));
    q.ExecQuery();
    EXPECT_EQ(q.Field(0).toString(), QStringLiteral("ISO8859_1"));
    // Unquoted names are stored in upper case, so the literals must be upper case too.
    q.SetSQL(QStringLiteral("select count(*) from rdb$procedures where rdb$procedure_name in "
                            "('TESTE_SOMA', 'TESTE_POSTAR_EVENTO')"));
    q.ExecQuery();
    EXPECT_EQ(q.Field(0).toInt(), 2);
    q.SetSQL(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'TESTE_TIPOS'"));
    q.ExecQuery();
    EXPECT_EQ(q.Field(0).toInt(), 1);
}

// A failing script names itself and the statement, keeps the server's message, and
// leaves no half-built file behind.
TEST_P(CreateFromSchemaTest, FailingScriptIsReportedAndTheFileDropped)
{
    QTemporaryDir scripts;
    ASSERT_TRUE(scripts.isValid());
    // The file closes when the lambda returns, so its text is on disk before the scripts run. A
    // failed ASSERT leaves only the lambda, not the test.
    auto write = [&](const char* name, const char* text) {
        QFile f(scripts.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("001_ok.sql", "CREATE TABLE A (X INTEGER);");
    // The INSERT needs table A from 001_ok.sql, so it also proves the run order. The misspelt type
    // is the third statement overall but is reported as statement 2, because counting starts again
    // in each file.
    write("002_bad.sql", "INSERT INTO A VALUES (1);\nCREATE TABLE B (Y INTEGR);");
    try {
        platform::CreateDatabaseFromSchema(Location(QStringLiteral("bad.fdb")), {scripts.path()}, Params());
        FAIL() << "no error";
    } catch (const platform::EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("002_bad.sql, statement 2: "))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("INTEGR"))) << e.what();
        EXPECT_NE(e.SqlCode(), 0);
    }
    EXPECT_FALSE(QFile::exists(FilePath(QStringLiteral("bad.fdb"))));
}

INSTANTIATE_TEST_SUITE_P(Db, CreateFromSchemaTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
