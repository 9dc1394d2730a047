/*
 * Checks how a changed data set row becomes an insert, update or delete statement, and what
 * happens when that statement meets a real table. The first fixture edits an in-memory row and
 * compares the text from BuildStatement, so it needs no server. The second wires a cached-update
 * query so that Post or Delete calls ApplyUpdates, which hands the pending row to UpdateRecord,
 * and then reads the table back through the same transaction. A write that fails throws out of
 * Post or Delete and leaves the row pending until Cancel discards it. Old values drive both
 * halves: they decide which columns count as changed and which conditions find the row.
 */
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "../platform/DbTestSupport.h"
#include "core/Exceptions.h"
#include "data/TableDataUpdater.h"
#include "platform/ContadoresSql.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/IBQuery.h"
#include "platform/IBSQL.h"
#include "platform/SqlScript.h"

using data::TTableDataUpdater;
using core::Variant;
using namespace platform;

namespace {

// ---------------------------------------------------------------------------------------
// The statement text, on an in-memory row being edited

class UpdateStatementTest : public ::testing::Test
{
protected:
    // Leaves the row in edit state with known old values, so each test just sets what it wants
    // changed before calling Build. UPDATED and QTD are never set, so their old values are Null,
    // which the IS NULL expectations depend on.
    void SetUp() override
    {
        ds.AddField(QStringLiteral("ACODUSUARIO"), FieldType::VarChar, 10);
        ds.AddField(QStringLiteral("ANOMEUSUARIO"), FieldType::VarChar, 60);
        ds.AddField(QStringLiteral("USUARIO"), FieldType::VarChar, 20);
        ds.AddField(QStringLiteral("UPDATED"), FieldType::Timestamp);
        ds.AddField(QStringLiteral("VALOR"), FieldType::Double);
        ds.AddField(QStringLiteral("QTD"), FieldType::Numeric, 0, 3);
        ds.AddField(QStringLiteral("OBS"), FieldType::TextBlob);
        // Calculated, so it has no column behind it; tests set it to show that it stays out of
        // both update and insert.
        ds.AddField(QStringLiteral("TOTAL"), FieldType::Double, 0, 0, TFieldKind::Calculated);
        ds.Open();
        ds.Append();
        F("ACODUSUARIO").SetAsString(QStringLiteral("01"));
        F("ANOMEUSUARIO").SetAsString(QStringLiteral("ANA"));
        F("USUARIO").SetAsString(QStringLiteral("ana"));
        F("VALOR").SetAsFloat(1.5);
        F("OBS").SetAsString(QStringLiteral("obs"));
        ds.Post(); // the row as read: old values = these
        ds.Edit();
    }

    TField& F(const char* name) { return ds.FieldByName(QString::fromLatin1(name)); }

    // The defaults stand for a common table setup: ACODUSUARIO is the key and is also excluded, so
    // an update finds the row by it but does not set it. Tests that need the key written pass a
    // shorter excluded list.
    QString Build(TUpdateKind kind, const Variant& keys = Variant(QStringLiteral("ACODUSUARIO")),
                  const QString& excluded = QStringLiteral("ACODUSUARIO,UPDATED"))
    {
        return TTableDataUpdater::BuildStatement(QStringLiteral("USUARIOS"), ds, kind, keys, excluded);
    }

    // Packs several key names into a Variant array, the form used for composite keys; a single key
    // is passed as a plain string. Bounds are inclusive, so two names give 0 to 1 and an empty
    // list gives 0 to -1, an array without elements.
    static Variant Keys(const QStringList& names)
    {
        Variant v = Variant::array(core::VarType::Variant, 0, static_cast<int>(names.size()) - 1);
        for (int i = 0; i < names.size(); ++i)
            v.setElement(i, Variant(names[i]));
        return v;
    }

    TDataSet ds;
};

TEST_F(UpdateStatementTest, ModifyWritesChangedFieldsAndComparesTheirOldValues)
{
    // ANOMEUSUARIO goes from ANA to ANA MARIA, so it appears twice: under its own name for the new
    // value and with the OLD_ prefix for the old one. Untouched fields such as USUARIO and VALOR
    // appear in neither part, so another user's change to them does not block this update.
    F("ANOMEUSUARIO").SetAsString(QStringLiteral("ANA MARIA"));
    EXPECT_EQ(Build(TUpdateKind::Modify), QStringLiteral("update USUARIOS set\r\n"
                                                         "ANOMEUSUARIO = :ANOMEUSUARIO\r\n"
                                                         "where\r\n"
                                                         " ACODUSUARIO = :OLD_ACODUSUARIO\r\n"
                                                         " and ANOMEUSUARIO = :OLD_ANOMEUSUARIO\r\n"));
}

TEST_F(UpdateStatementTest, ModifyWithNothingChangedBuildsNothing)
{
    F("TOTAL").SetAsFloat(99); // calculated: never written
    F("UPDATED").SetAsDateTime(core::DateTime(45000)); // excluded from SET
    // With no column left to set, the result is an empty string rather than an update with an
    // empty set list; a caller can take that as nothing to run.
    EXPECT_EQ(Build(TUpdateKind::Modify), QString());
}

TEST_F(UpdateStatementTest, ExcludedNamesAreWholeNames)
{
    // «USUARIO» occurs inside «ACODUSUARIO» but is not excluded by it.
    F("USUARIO").SetAsString(QStringLiteral("maria"));
    F("UPDATED").SetAsDateTime(core::DateTime(45000));
    // The list is given in lower case with spaces around the names, and still has to match
    // ACODUSUARIO and UPDATED.
    const QString sql = Build(TUpdateKind::Modify, Variant(QStringLiteral("ACODUSUARIO")),
                              QStringLiteral(" acodusuario , updated "));
    // Exclusion affects the set list alone. UPDATED was changed, so its old value is still
    // compared, and as that was Null the condition is IS NULL with no parameter.
    EXPECT_EQ(sql, QStringLiteral("update USUARIOS set\r\n"
                                  "USUARIO = :USUARIO\r\n"
                                  "where\r\n"
                                  " ACODUSUARIO = :OLD_ACODUSUARIO\r\n"
                                  " and USUARIO = :OLD_USUARIO\r\n"
                                  " and UPDATED IS NULL\r\n"));
}

TEST_F(UpdateStatementTest, OldValueConditionsByKindOfField)
{
    // A changed blob is written but not compared; doubles and numerics compare within a
    // tolerance; a Null old value is compared with IS NULL.
    F("OBS").SetAsString(QStringLiteral("nova"));
    // VALOR changes from 1.5 to 2.5, so the condition is built around the old 1.5. An exact
    // comparison of doubles could miss the row after rounding, hence the ABS difference.
    F("VALOR").SetAsFloat(2.5);
    // QTD was Null before, and the Null test takes the place of the tolerance comparison that a
    // numeric field would otherwise get.
    F("QTD").SetAsFloat(3);
    EXPECT_EQ(Build(TUpdateKind::Modify), QStringLiteral("update USUARIOS set\r\n"
                                                         "VALOR = :VALOR\r\n"
                                                         ",QTD = :QTD\r\n"
                                                         ",OBS = :OBS\r\n"
                                                         "where\r\n"
                                                         " ACODUSUARIO = :OLD_ACODUSUARIO\r\n"
                                                         " and ABS(VALOR - :OLD_VALOR) < 0.000001\r\n"
                                                         " and QTD IS NULL\r\n"));
}

// The two provider flags act independently: one field is compared without being written, the other
// written without being compared. Both fields are changed here, so the flags alone make the
// difference.
TEST_F(UpdateStatementTest, ProviderFlagsChooseSetAndWhere)
{
    F("ANOMEUSUARIO").SetProviderFlags(pfInWhere);  // not written
    F("USUARIO").SetProviderFlags(pfInUpdate);      // not compared
    F("ANOMEUSUARIO").SetAsString(QStringLiteral("X"));
    F("USUARIO").SetAsString(QStringLiteral("y"));
    EXPECT_EQ(Build(TUpdateKind::Modify), QStringLiteral("update USUARIOS set\r\n"
                                                         "USUARIO = :USUARIO\r\n"
                                                         "where\r\n"
                                                         " ACODUSUARIO = :OLD_ACODUSUARIO\r\n"
                                                         " and ANOMEUSUARIO = :OLD_ANOMEUSUARIO\r\n"));
}

// The key can itself be edited when it is not excluded. The where part must then look for the old
// key, 01, while the set part writes 02; and the field, being both key and changed field, must not
// be compared a second time.
TEST_F(UpdateStatementTest, AChangedKeyIsWrittenAndComparedOnce)
{
    F("ACODUSUARIO").SetAsString(QStringLiteral("02"));
    const QString expectedOne = QStringLiteral("update USUARIOS set\r\n"
                                               "ACODUSUARIO = :ACODUSUARIO\r\n"
                                               "where\r\n"
                                               " ACODUSUARIO = :OLD_ACODUSUARIO\r\n");
    EXPECT_EQ(Build(TUpdateKind::Modify, Variant(QStringLiteral("ACODUSUARIO")), QStringLiteral("UPDATED")),
              expectedOne);
    // The key name keeps the caller's spelling in the where part, in the parameter name too, yet
    // it is recognised as the field ACODUSUARIO. A case-sensitive match would add a second
    // condition for the same column.
    EXPECT_EQ(Build(TUpdateKind::Modify, Keys({QStringLiteral("acodusuario")}), QStringLiteral("UPDATED")),
              QStringLiteral("update USUARIOS set\r\n"
                             "ACODUSUARIO = :ACODUSUARIO\r\n"
                             "where\r\n"
                             " acodusuario = :OLD_acodusuario\r\n"));
    // USUARIO is unchanged here but is still compared, because key fields go into the where part
    // whether or not they were edited.
    EXPECT_EQ(Build(TUpdateKind::Modify, Keys({QStringLiteral("ACODUSUARIO"), QStringLiteral("USUARIO")}),
                    QStringLiteral("UPDATED")),
              QStringLiteral("update USUARIOS set\r\n"
                             "ACODUSUARIO = :ACODUSUARIO\r\n"
                             "where\r\n"
                             " ACODUSUARIO = :OLD_ACODUSUARIO\r\n"
                             " and USUARIO = :OLD_USUARIO\r\n"));
}

// Null fields are omitted from the column list so that the table's own defaults can apply. Zero is
// a value, not Null, so VALOR is written.
TEST_F(UpdateStatementTest, InsertLeavesOutNullFields)
{
    // SetUp left the row in edit state; that edit is dropped before a new row is started.
    ds.Cancel();
    ds.Append();
    F("ACODUSUARIO").SetAsString(QStringLiteral("09"));
    F("VALOR").SetAsFloat(0);
    F("TOTAL").SetAsFloat(1);
    // ACODUSUARIO is in the default excluded list and is still inserted: the exclusion that holds
    // for an update's set list does not keep a filled field out of an insert.
    EXPECT_EQ(Build(TUpdateKind::Insert), QStringLiteral("insert into USUARIOS (\r\n"
                                                         "ACODUSUARIO\r\n"
                                                         ",VALOR\r\n"
                                                         ") values (\r\n"
                                                         ":ACODUSUARIO\r\n"
                                                         ",:VALOR\r\n"
                                                         ")\r\n"));
}

// A delete is conditioned on the keys alone. ANOMEUSUARIO and VALOR hold values too but are not
// compared, so a row edited elsewhere can still be deleted as long as its keys are the same.
TEST_F(UpdateStatementTest, DeleteComparesTheKeys)
{
    ds.Cancel();
    EXPECT_EQ(Build(TUpdateKind::Delete, Keys({QStringLiteral("ACODUSUARIO"), QStringLiteral("USUARIO")})),
              QStringLiteral("delete from USUARIOS \r\n"
                             "where\r\n"
                             " ACODUSUARIO = :OLD_ACODUSUARIO\r\n"
                             " and USUARIO = :OLD_USUARIO\r\n"));
}

TEST_F(UpdateStatementTest, AModifyOrDeleteNeedsAKey)
{
    // A real change is made first, so the modify has a column to set and the exception can come
    // from the missing key alone. Without a key the where part could match other rows, so an empty
    // name and an empty array are both refused.
    F("USUARIO").SetAsString(QStringLiteral("z"));
    EXPECT_THROW(Build(TUpdateKind::Modify, Variant(QString())), core::EArgumentoInvalido);
    EXPECT_THROW(Build(TUpdateKind::Delete, Keys({})), core::EArgumentoInvalido);
}

// ---------------------------------------------------------------------------------------
// Written on a real database the way the table modules do it

class TableDataUpdaterTest : public dbtest::DbTest
{
protected:
    // Builds the tables and opens q on the users table, with 01 and 02 as the starting rows. Row
    // 01 has a VALOR of 0.3 and a text in OBS, which the tolerance and blob cases rely on;
    // SITUACAO is left to its default 'A' in both.
    void SetUp() override
    {
        DbTest::SetUp();
        db = Connect();
        RunSqlScript(*db, QStringLiteral("create table TESTE_UPD_USUARIOS (\n"
                                         "  ACODUSUARIO varchar(10) not null primary key,\n"
                                         "  ANOMEUSUARIO varchar(60),\n"
                                         "  USUARIO varchar(20),\n"
                                         "  UPDATED timestamp,\n"
                                         "  VALOR double precision,\n"
                                         "  OBS blob sub_type text,\n"
                                         "  SITUACAO char(1) default 'A');\n"
                                         "insert into TESTE_UPD_USUARIOS (ACODUSUARIO, ANOMEUSUARIO, USUARIO, VALOR, OBS)\n"
                                         "  values ('01', 'ANA', 'ana', 0.3, 'primeira');\n"
                                         "insert into TESTE_UPD_USUARIOS (ACODUSUARIO, ANOMEUSUARIO, USUARIO, VALOR)\n"
                                         "  values ('02', 'BIA', 'bia', 10);\n"
                                         "create table TESTE_UPD_ITENS (\n"
                                         "  PEDIDO integer not null, ITEM integer not null, QTD numeric(15,3),\n"
                                         "  primary key (PEDIDO, ITEM));\n"
                                         "insert into TESTE_UPD_ITENS values (1, 1, 2.5);\n"
                                         "insert into TESTE_UPD_ITENS values (1, 2, 4);\n"));
        // The transaction is tied to the database and made its default before q is created, since
        // q and the helpers work through this same transaction.
        tr.SetDefaultDatabase(db.get());
        tr.SetParams(dbtest::kNoWait);
        db->SetDefaultTransaction(&tr);

        q = std::make_unique<TIBQuery>(db.get(), &tr);
        Module(*q, QStringLiteral("TESTE_UPD_USUARIOS"), Variant(QStringLiteral("ACODUSUARIO")),
               QStringLiteral("ACODUSUARIO,UPDATED"));
        q->SQL().SetText(QStringLiteral("select * from TESTE_UPD_USUARIOS order by ACODUSUARIO"));
        q->Open();
    }

    // Releases things in dependency order: the query first, because it uses the transaction and
    // the connection, then the open transaction, then the connection. Rolling back drops what the
    // test wrote through tr without committing.
    void TearDown() override
    {
        q.reset();
        if (tr.InTransaction())
            tr.Rollback();
        // SetUp may have stopped before connecting (no server): nothing to close then.
        if (db)
            db->Close();
    }

    // The table modules' wiring: cached updates applied at once, rows written by the
    // generic writer, errors raised again.
    void Module(TIBQuery& query, const QString& table, const Variant& keys, const QString& excluded)
    {
        // Cached updates make Post keep the change in memory, and AfterPost then applies it at
        // once. The handlers hold the query by reference but copy the table, keys and excluded
        // names, so temporaries may be passed for those while the query must outlive its handlers.
        query.SetCachedUpdates(true);
        query.OnUpdateRecord = [&query, table, keys, excluded](TUpdateKind kind, TUpdateAction& action) {
            TTableDataUpdater::UpdateRecord(table, query, kind, action, keys, excluded);
        };
        // Choosing Fail lets the original exception reach the code that called Post or Delete,
        // which the tests catch by type.
        query.OnUpdateError = [](const std::exception&, TUpdateKind, TUpdateAction& action) {
            action = TUpdateAction::Fail;
        };
        query.AfterPost = [&query] { query.ApplyUpdates(); };
        query.AfterDelete = [&query] { query.ApplyUpdates(); };
        // After a failed write the change is still in the cache. Dropping it here is what lets a
        // plain Cancel return the row to its last applied values.
        query.AfterCancel = [&query] { query.CancelUpdates(); };
    }

    // Reads one value in our own transaction (which sees our uncommitted writes).
    Variant Read(const QString& select)
    {
        // Gives the first column of the first row, or a default Variant when the select finds
        // nothing. The value is copied into v before the statement is closed.
        TIBSQL sql(db.get(), &tr);
        sql.SetSQL(select);
        sql.ExecQuery();
        const Variant v = sql.Eof() ? Variant() : sql.Field(0);
        sql.Close();
        return v;
    }

    // Another station changes the row and commits.
    void RunOther(const QString& statement) { dbtest::RunCommitted(*db, statement); }

    TField& F(const char* name) { return q->FieldByName(QString::fromLatin1(name)); }

    // Scans from the start and stops with the cursor on the matching row, so a following Edit or
    // Delete acts on it. When nothing matches the cursor is left at the end, which is why callers
    // assert the result before going on.
    bool Locate(const QString& code)
    {
        for (q->First(); !q->Eof(); q->Next())
            if (F("ACODUSUARIO").AsString() == code)
                return true;
        return false;
    }

    // Members are destroyed in reverse order, so q goes before tr and tr before db, the same
    // dependency order that TearDown follows.
    std::unique_ptr<TIBDatabase> db;
    TIBTransaction tr;
    std::unique_ptr<TIBQuery> q;
};

TEST_P(TableDataUpdaterTest, PostWritesTheRowAtOnceWithValuesAsParameters)
{
    ASSERT_TRUE(Locate(QStringLiteral("01")));
    q->Edit();
    // The apostrophe would end a quoted literal if the value were pasted into the statement text;
    // as a parameter it is stored unchanged.
    F("ANOMEUSUARIO").SetAsString(QStringLiteral("ANA D'ÁVILA"));
    F("USUARIO").SetAsString(QStringLiteral("anad"));
    F("UPDATED").SetAsDateTime(core::DateTime::encodeDate(2024, 5, 1)); // excluded: not written
    q->Post();
    EXPECT_FALSE(q->UpdatesPending());
    EXPECT_EQ(Read(QStringLiteral("select ANOMEUSUARIO from TESTE_UPD_USUARIOS where ACODUSUARIO = '01'")),
              Variant(QStringLiteral("ANA D'ÁVILA")));
    EXPECT_EQ(Read(QStringLiteral("select USUARIO from TESTE_UPD_USUARIOS where ACODUSUARIO = '01'")),
              Variant(QStringLiteral("anad")));
    EXPECT_TRUE(Read(QStringLiteral("select UPDATED from TESTE_UPD_USUARIOS where ACODUSUARIO = '01'")).isNull());

    // The applied values are the old ones of the next change.
    q->Edit();
    // This second post looks for the name ANA D'ÁVILA, the value just applied. Had the row kept
    // ANA as its old value, the condition would match no row and the post would raise a conflict.
    F("ANOMEUSUARIO").SetAsString(QStringLiteral("ANA"));
    q->Post();
    EXPECT_EQ(Read(QStringLiteral("select ANOMEUSUARIO from TESTE_UPD_USUARIOS where ACODUSUARIO = '01'")),
              Variant(QStringLiteral("ANA")));
}

// A modify runs a statement only when it sets a column: nothing touched, values set to what
// they were, an excluded column or one not written changed: nothing runs. A modify without a
// key is refused all the same.
TEST_P(TableDataUpdaterTest, AModifyThatSetsNoColumnRunsNoStatement)
{
    // Each case makes its edit through alterar, and execucoes is how many statements the Post that
    // follows may run.
    struct Caso
    {
        const char* nome;
        std::function<void()> alterar;
        uint64_t execucoes;
    };
    const std::vector<Caso> casos{
        {"nothing touched", [] {}, 0},
        {"the same values",
         [this] {
             F("ANOMEUSUARIO").SetAsString(QStringLiteral("ANA"));
             F("VALOR").SetAsFloat(0.3);
             F("OBS").SetAsString(QStringLiteral("primeira"));
         },
         0},
        {"only an excluded column", [this] { F("UPDATED").SetAsDateTime(core::DateTime::encodeDate(2024, 5, 1)); }, 0},
        {"only a column that is not written",
         [this] {
             // With pfInUpdate removed the new value cannot be set, so the change leaves no column
             // to write even though the field differs from its old value.
             F("USUARIO").SetProviderFlags(pfInWhere);
             F("USUARIO").SetAsString(QStringLiteral("outra"));
         },
         0},
        {"a written column", [this] { F("VALOR").SetAsFloat(0.4); }, 1},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ASSERT_TRUE(Locate(QStringLiteral("01")));
        q->Edit();
        caso.alterar();
        // The counter is read after Locate, Edit and the change itself, so the difference covers
        // just what Post runs. The Read calls come after the loop and do not disturb it.
        const uint64_t antes = ContadoresSql().Agora().execucoes;
        q->Post();
        EXPECT_EQ(ContadoresSql().Agora().execucoes - antes, caso.execucoes);
        // Flags belong to the field, not to the edit, so the case that narrowed them would
        // otherwise affect the ones after it.
        F("USUARIO").SetProviderFlags(pfInUpdate | pfInWhere);
    }
    EXPECT_EQ(Read(QStringLiteral("select USUARIO from TESTE_UPD_USUARIOS where ACODUSUARIO = '01'")),
              Variant(QStringLiteral("ana")));
    EXPECT_TRUE(Read(QStringLiteral("select UPDATED from TESTE_UPD_USUARIOS where ACODUSUARIO = '01'")).isNull());
    EXPECT_EQ(Read(QStringLiteral("select VALOR from TESTE_UPD_USUARIOS where ACODUSUARIO = '01'")), Variant(0.4));

    // The handler is replaced by one without a key. The edit below touches nothing, so the
    // exception shows that the key is checked before the shortcut for an unchanged row.
    q->OnUpdateRecord = [this](TUpdateKind kind, TUpdateAction& action) {
        TTableDataUpdater::UpdateRecord(QStringLiteral("TESTE_UPD_USUARIOS"), *q, kind, action, Variant(),
                                        QString());
    };
    q->Edit();
    EXPECT_THROW(q->Post(), core::EArgumentoInvalido);
    q->Cancel();
}

// The generic writer names its parameters after the fields, so text the connection cannot
// hold is refused with the field's name and nothing is written; the common typographic
// characters are stored plain, and compared plain as old values at the next change.
TEST_P(TableDataUpdaterTest, TextTheDatabaseCannotHoldNamesTheField)
{
    ASSERT_TRUE(Locate(QStringLiteral("01")));
    q->Edit();
    // The dash and curly quotes are stored as a hyphen and straight quotes, while the data set
    // keeps the text as typed. That difference matters for the old value used by the last edit of
    // this test.
    F("ANOMEUSUARIO").SetAsString(QStringLiteral("CAFÉ – “bom”"));
    q->Post();
    EXPECT_EQ(Read(QStringLiteral("select ANOMEUSUARIO from TESTE_UPD_USUARIOS where ACODUSUARIO = '01'")),
              Variant(QStringLiteral("CAFÉ - \"bom\"")));

    struct Case
    {
        const char* field;
        const char* column;
        const char* before;
    };
    // A varchar and a text blob are both tried; before is what the column must still hold once the
    // write is refused.
    const Case cases[] = {{"ANOMEUSUARIO", "ANOMEUSUARIO", "CAFÉ - \"bom\""}, {"OBS", "OBS", "primeira"}};
    for (const Case& c : cases) {
        q->Edit();
        // A valid change is made beside the bad one. The later check that USUARIO is still ana
        // shows that the refusal stops the whole row, not just the offending column.
        F("USUARIO").SetAsString(QStringLiteral("outro"));
        F(c.field).SetAsString(QStringLiteral("ANA 😀"));
        try {
            q->Post();
            ADD_FAILURE() << c.field << ": no error";
        } catch (const core::EValidationError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("O campo %1 contém caractere não aceito pelo banco de dados: \"😀\"")
                                       .arg(QString::fromLatin1(c.field)));
        }
        EXPECT_TRUE(q->UpdatesPending()) << c.field;
        // Clears the pending change through AfterCancel, so the next case starts from the last
        // applied row.
        q->Cancel();
        EXPECT_EQ(Read(QStringLiteral("select %1 from TESTE_UPD_USUARIOS where ACODUSUARIO = '01'")
                           .arg(QString::fromLatin1(c.column))),
                  Variant(QString::fromUtf8(c.before)))
            << c.field;
        EXPECT_EQ(Read(QStringLiteral("select USUARIO from TESTE_UPD_USUARIOS where ACODUSUARIO = '01'")),
                  Variant(QStringLiteral("ana")))
            << c.field;
    }

    // The old name, as the data set holds it (with its dash and quotes), is compared plain
    // and finds the row: no conflict.
    q->Edit();
    F("ANOMEUSUARIO").SetAsString(QStringLiteral("CAFÉ"));
    q->Post();
    EXPECT_EQ(Read(QStringLiteral("select ANOMEUSUARIO from TESTE_UPD_USUARIOS where ACODUSUARIO = '01'")),
              Variant(QStringLiteral("CAFÉ")));
}

TEST_P(TableDataUpdaterTest, InsertLetsTheDefaultsApplyAndDeleteRemoves)
{
    q->Append();
    F("ACODUSUARIO").SetAsString(QStringLiteral("03"));
    // SITUACAO is not set, so it is left out of the insert and the database supplies 'A'. Naming
    // the column with an explicit Null would have stored Null instead of the default.
    F("ANOMEUSUARIO").SetAsString(QStringLiteral("CAIO"));
    q->Post();
    EXPECT_EQ(Read(QStringLiteral("select SITUACAO from TESTE_UPD_USUARIOS where ACODUSUARIO = '03'")),
              Variant(QStringLiteral("A")));

    ASSERT_TRUE(Locate(QStringLiteral("02")));
    q->Delete();
    EXPECT_TRUE(Read(QStringLiteral("select count(*) from TESTE_UPD_USUARIOS where ACODUSUARIO = '02'")) == Variant(0));
    EXPECT_FALSE(q->UpdatesPending());
}

// A column the database fills on insert (an identity) comes back into the row, so the
// row's next change is keyed by it.
TEST_P(TableDataUpdaterTest, AnIdentityIsReadBackOnInsert)
{
    RunOther(QStringLiteral("create table TESTE_UPD_PGTOS (ID integer generated by default as identity not null "
                            "primary key, VALOR double precision)"));
    // Uses up identity 1, so the rows added below get 2 and 3, and a value read back cannot be
    // mistaken for the position of the row in the data set.
    RunOther(QStringLiteral("insert into TESTE_UPD_PGTOS (VALOR) values (1)"));
    TIBQuery pgtos(db.get(), &tr);
    pgtos.SetCachedUpdates(true);
    // Wired by hand because this table needs the extra last argument, the column to read back
    // after an insert, which Module does not pass. ID is also the key and excluded, so it finds
    // the row and is never set by an update.
    pgtos.OnUpdateRecord = [&pgtos](TUpdateKind kind, TUpdateAction& action) {
        TTableDataUpdater::UpdateRecord(QStringLiteral("TESTE_UPD_PGTOS"), pgtos, kind, action, Variant("ID"),
                                        QStringLiteral("ID"), QStringLiteral("ID"));
    };
    pgtos.AfterPost = [&pgtos] { pgtos.ApplyUpdates(); };
    // No row has ID -1, so the query opens empty but with its fields defined, ready for Append.
    pgtos.SQL().SetText(QStringLiteral("select * from TESTE_UPD_PGTOS where ID = -1"));
    pgtos.Open();
    for (double valor : {2.5, 3.5}) {
        pgtos.Append();
        pgtos.FieldByName(QStringLiteral("VALOR")).SetAsFloat(valor);
        pgtos.Post();
    }
    // The current row is the second one appended, so it holds 3. Going back to the first must show
    // 2, which proves that each row received its own number.
    EXPECT_EQ(pgtos.FieldByName(QStringLiteral("ID")).AsInteger(), 3);
    pgtos.First();
    EXPECT_EQ(pgtos.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    pgtos.Edit();
    pgtos.FieldByName(QStringLiteral("VALOR")).SetAsFloat(9);
    pgtos.Post();
    // The update reached row 2 through the ID read back; row 3 keeping 3.5 shows that no other row
    // was hit.
    EXPECT_EQ(Read(QStringLiteral("select VALOR from TESTE_UPD_PGTOS where ID = 2")), Variant(9.0));
    EXPECT_EQ(Read(QStringLiteral("select VALOR from TESTE_UPD_PGTOS where ID = 3")), Variant(3.5));
}

TEST_P(TableDataUpdaterTest, ARowChangedByAnotherStationIsAConflict)
{
    // deleteIt chooses between deleting and editing the row, and conflict says whether that write
    // must be refused after the other station's commit.
    struct Case
    {
        const char* name;
        const char* other; // what the other station commits first
        bool deleteIt;
        bool conflict;
    };
    // The edit sets name, VALOR and OBS, so the old name and old VALOR are compared. A stored 0.3
    // + 1e-9 differs by 0.000000001, under the 0.000001 limit, and passes; 0.31 differs by 0.01
    // and does not. A blob is not compared, so our text replaces the other station's.
    const Case cases[] = {
        {"compared column changed", "update TESTE_UPD_USUARIOS set ANOMEUSUARIO = 'OUTRA' where ACODUSUARIO = '01'", false,
         true},
        {"row removed, modify", "delete from TESTE_UPD_USUARIOS where ACODUSUARIO = '01'", false, true},
        {"row removed, delete", "delete from TESTE_UPD_USUARIOS where ACODUSUARIO = '01'", true, true},
        {"double within the tolerance", "update TESTE_UPD_USUARIOS set VALOR = 0.3 + 1e-9 where ACODUSUARIO = '01'", false,
         false},
        {"double beyond the tolerance", "update TESTE_UPD_USUARIOS set VALOR = 0.31 where ACODUSUARIO = '01'", false, true},
        {"only the blob changed elsewhere", "update TESTE_UPD_USUARIOS set OBS = 'outra' where ACODUSUARIO = '01'", false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts row 01 back to the same contents before each case. It has to be an update or insert
        // because the previous case may have changed the row or removed it.
        RunOther(QStringLiteral("update or insert into TESTE_UPD_USUARIOS (ACODUSUARIO, ANOMEUSUARIO, USUARIO, VALOR, OBS) "
                                "values ('01', 'ANA', 'ana', 0.3, 'primeira') matching (ACODUSUARIO)"));
        // Rereads the restored row so that its old values are the ones above; the other station's
        // change must come after this, or there would be nothing stale to detect.
        q->Refresh();
        ASSERT_TRUE(Locate(QStringLiteral("01")));
        RunOther(QString::fromLatin1(c.other));
        bool conflict = false;
        try {
            if (c.deleteIt) {
                q->Delete();
            } else {
                q->Edit();
                F("ANOMEUSUARIO").SetAsString(QStringLiteral("ANA MARIA"));
                F("VALOR").SetAsFloat(0.5);
                F("OBS").SetAsString(QStringLiteral("minha"));
                q->Post();
            }
        } catch (const ERecordChangedError& e) {
            conflict = true;
            EXPECT_EQ(e.message(), QStringLiteral("O registro foi alterado ou excluído por outra estação. "
                                                  "Atualize os dados e tente novamente."));
        }
        EXPECT_EQ(conflict, c.conflict);
        // A refused change stays in the cache for the user to retry or cancel, whereas an applied
        // one leaves nothing pending.
        EXPECT_EQ(q->UpdatesPending(), c.conflict);
        if (!c.conflict) {
            // Reached by the edit cases alone, since the one delete case is expected to conflict.
            // It confirms that our blob text was written, also over the other station's.
            EXPECT_EQ(Read(QStringLiteral("select OBS from TESTE_UPD_USUARIOS where ACODUSUARIO = '01'")),
                      Variant(QStringLiteral("minha")));
        }
        q->Cancel(); // discards what failed
        EXPECT_FALSE(q->UpdatesPending());
        // Ends the hold our own write has on row 01. Left uncommitted, it would collide with the
        // other station's restore of the same row in the next pass.
        tr.CommitRetaining();
    }
}

TEST_P(TableDataUpdaterTest, AModifyWithoutChangesRunsNothing)
{
    ASSERT_TRUE(Locate(QStringLiteral("01")));
    // The row is already gone when we post, so an update or even a key lookup by the writer would
    // find nothing and raise the conflict. A quiet Post is the proof that no statement ran.
    RunOther(QStringLiteral("delete from TESTE_UPD_USUARIOS where ACODUSUARIO = '01'"));
    q->Edit();
    F("UPDATED").SetAsDateTime(core::DateTime::encodeDate(2024, 5, 1)); // excluded
    q->Post(); // would meet the conflict if anything ran
    EXPECT_FALSE(q->UpdatesPending());
}

TEST_P(TableDataUpdaterTest, CompositeKeysAndDatabaseErrors)
{
    TIBQuery itens(db.get(), &tr);
    Module(itens, QStringLiteral("TESTE_UPD_ITENS"),
           [] {
               // Array bounds are inclusive, so 0 to 1 holds the two key names; the lambda builds
               // the array in place as the argument.
               Variant keys = Variant::array(core::VarType::Variant, 0, 1);
               keys.setElement(0, Variant(QStringLiteral("PEDIDO")));
               keys.setElement(1, Variant(QStringLiteral("ITEM")));
               return keys;
           }(),
           QString());
    itens.SQL().SetText(QStringLiteral("select * from TESTE_UPD_ITENS order by PEDIDO, ITEM"));
    itens.Open();
    itens.Next(); // (1, 2)
    itens.Edit();
    // Changes part of the key, which the empty excluded list allows. The row is found by the old
    // pair (1, 2) and becomes (1, 3).
    itens.FieldByName(QStringLiteral("ITEM")).SetAsInteger(3);
    itens.FieldByName(QStringLiteral("QTD")).SetAsFloat(4.125);
    itens.Post();
    EXPECT_EQ(Read(QStringLiteral("select QTD from TESTE_UPD_ITENS where PEDIDO = 1 and ITEM = 3")), Variant(4.125));
    // Still two rows: the changed key moved the existing row and did not add another.
    EXPECT_EQ(Read(QStringLiteral("select count(*) from TESTE_UPD_ITENS")), Variant(2));

    // A duplicate key: the database's error leaves the post, the row stays pending.
    itens.Edit();
    // The pair (1, 1) already exists, so the primary key rejects the update.
    itens.FieldByName(QStringLiteral("ITEM")).SetAsInteger(1);
    try {
        itens.Post();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.IsUniqueViolation()) << e.message().toStdString();
    }
    EXPECT_TRUE(itens.UpdatesPending());
    itens.Cancel();
    // Cancel goes back to 3, the value last applied, and not to the 2 that Open read.
    EXPECT_EQ(itens.FieldByName(QStringLiteral("ITEM")).AsInteger(), 3);
}

// Each shape of row (which columns it writes) keeps its own statement: rows alternating
// between shapes write only what each has; the connection can change a table it has just
// written; a statement kept from a connection that is gone runs on the next one.
TEST_P(TableDataUpdaterTest, EachShapeOfRowWritesItsOwnColumnsOnAnyConnection)
{
    // Codes 10 to 13 are inserted. The even ones fill USUARIO and leave SITUACAO to its default,
    // the odd ones do the reverse, so two statement shapes take turns. A value carried over from
    // the row before would show in the counts below.
    for (int i = 0; i < 4; ++i) {
        q->Append();
        F("ACODUSUARIO").SetAsString(QStringLiteral("1%1").arg(i));
        if (i % 2 == 0)
            F("USUARIO").SetAsString(QStringLiteral("u%1").arg(i));
        else
            F("SITUACAO").SetAsString(QStringLiteral("I"));
        q->Post();
    }
    EXPECT_EQ(Read(QStringLiteral("select count(*) from TESTE_UPD_USUARIOS where ACODUSUARIO starting '1' "
                                  "and USUARIO is null and SITUACAO = 'I'")),
              Variant(2));
    EXPECT_EQ(Read(QStringLiteral("select list(USUARIO) from TESTE_UPD_USUARIOS where ACODUSUARIO starting '1' "
                                  "and SITUACAO = 'A'")),
              Variant(QStringLiteral("u0,u2")));
    // The query is closed and the transaction committed before the table is altered, so neither is
    // still using it when its columns change.
    q->Close();
    tr.Commit();
    RunSqlScript(*db, QStringLiteral("alter table TESTE_UPD_USUARIOS add EXTRA integer; alter table TESTE_UPD_USUARIOS drop USUARIO;"));

    // Inserts one row on the given connection in a transaction of its own. EXTRA did not exist
    // when the earlier rows were written, so this is a new shape of row for the same table.
    const auto writeOn = [](TIBDatabase& database, const QString& code) {
        TIBTransaction other;
        other.SetDefaultDatabase(&database);
        other.SetParams(dbtest::kNoWait);
        TIBQuery query(&database, &other);
        query.SetCachedUpdates(true);
        query.OnUpdateRecord = [&query](TUpdateKind kind, TUpdateAction& action) {
            TTableDataUpdater::UpdateRecord(QStringLiteral("TESTE_UPD_USUARIOS"), query, kind, action,
                                            Variant(QStringLiteral("ACODUSUARIO")), QString());
        };
        query.AfterPost = [&query] { query.ApplyUpdates(); };
        // The condition is never true, so the select supplies the table's current columns and no
        // rows.
        query.SQL().SetText(QStringLiteral("select * from TESTE_UPD_USUARIOS where 1 = 0"));
        query.Open();
        query.Append();
        query.FieldByName(QStringLiteral("ACODUSUARIO")).SetAsString(code);
        query.FieldByName(QStringLiteral("EXTRA")).SetAsInteger(7);
        query.Post();
        query.Close();
        other.Commit();
    };
    {
        std::unique_ptr<TIBDatabase> second = Connect();
        writeOn(*second, QStringLiteral("20"));
    } // the connection the kept statement last ran on is gone
    // Same table and same columns as the row written on the closed connection, so the same
    // statement shape has to work on a different one.
    writeOn(*db, QStringLiteral("21"));
    // The fixture's transaction was committed before the table was altered; Read needs a new one
    // to see rows 20 and 21, each with 7 in EXTRA.
    tr.StartTransaction();
    EXPECT_EQ(Read(QStringLiteral("select sum(EXTRA) from TESTE_UPD_USUARIOS where ACODUSUARIO in ('20', '21')")),
              Variant(14));
}

// Rows of different widths one after another: each writes its own columns, none of the
// row written before it.
TEST_P(TableDataUpdaterTest, ANarrowRowAfterAWideOneWritesOnlyItsOwnColumns)
{
    // Selects just two columns of the table that q reads whole, so its inserts carry ACODUSUARIO
    // and VALOR and nothing else.
    TIBQuery estreita(db.get(), &tr);
    Module(estreita, QStringLiteral("TESTE_UPD_USUARIOS"), Variant(QStringLiteral("ACODUSUARIO")), QString());
    estreita.SQL().SetText(QStringLiteral("select ACODUSUARIO, VALOR from TESTE_UPD_USUARIOS where 1 = 0"));
    estreita.Open();
    // Two rounds give the order wide, narrow, wide, narrow, so each shape also runs again after
    // the other one.
    for (int i = 0; i < 2; ++i) {
        q->Append();
        F("ACODUSUARIO").SetAsString(QStringLiteral("L%1").arg(i));
        F("ANOMEUSUARIO").SetAsString(QStringLiteral("LARGA"));
        F("USUARIO").SetAsString(QStringLiteral("larga"));
        F("SITUACAO").SetAsString(QStringLiteral("I"));
        q->Post();
        estreita.Append();
        estreita.FieldByName(QStringLiteral("ACODUSUARIO")).SetAsString(QStringLiteral("E%1").arg(i));
        estreita.FieldByName(QStringLiteral("VALOR")).SetAsFloat(1.5);
        estreita.Post();
    }
    // VALOR was not set in the wide rows and must be Null; finding 1.5 there would mean that it
    // came from the narrow row written in between.
    EXPECT_EQ(Read(QStringLiteral("select count(*) from TESTE_UPD_USUARIOS where ACODUSUARIO starting 'L' "
                                  "and USUARIO = 'larga' and SITUACAO = 'I' and VALOR is null")),
              Variant(2));
    // Leftovers would show here as a name, a user or SITUACAO 'I'. The narrow rows must have Null
    // in the first two and the default 'A' in the last.
    EXPECT_EQ(Read(QStringLiteral("select count(*) from TESTE_UPD_USUARIOS where ACODUSUARIO starting 'E' "
                                  "and ANOMEUSUARIO is null and USUARIO is null and SITUACAO = 'A' and VALOR = 1.5")),
              Variant(2));
}

// Runs the database tests once for each backend returned by Backends. The statement tests use
// TEST_F and run once, as they touch no database.
INSTANTIATE_TEST_SUITE_P(Db, TableDataUpdaterTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
