/*
 * Exercises the data set module base class on a real database through three small modules: one
 * with its own write statements, one left to the generic writer, and one with a key of two
 * columns. The fixture helpers insert rows through a module and then count them from the global
 * default transaction, while a separate committed count shows what has reached other connections.
 * Each database test calls StartGlobal before it makes a module, and any extra settings have to be
 * added before that call. The two tests near the top work on an in-memory data set and on an
 * unopened query, so they need no connection.
 */
#include <gtest/gtest.h>

#include <functional>

#include "DataLayerFixture.h"
#include "data/Criteria.h"
#include "core/Exceptions.h"
#include "data/DataSetBizObj.h"
#include "platform/DbTypes.h"

namespace {

// ---- the modules of the tests ---------------------------------------------------------------

// Written by its own statements; the key is matched by its old value.
class TUsuariosTeste : public data::TDataSetBizObj
{
public:
    // Without a database and transaction the module works in the global default transaction, which
    // is why VisibleCount sees its rows before any commit.
    TUsuariosTeste() : TDataSetBizObj(Tabela()) {}
    // Binds the module to one session. The tests declare the session before the module, so the
    // module is destroyed while its transaction object still exists.
    TUsuariosTeste(platform::TIBDatabase* db, platform::TIBTransaction* tr) : TDataSetBizObj(Tabela(), db, tr) {}

    bool Localizar(const core::Variant& key) override { return OpenByKey(key); }
    // The flags are ignored here; the override takes them because the interface does.
    bool AbrirTodos(const QString& orderBy, int) override { return OpenAll(orderBy); }
    bool Existe(const core::Variant& key) override { return KeyExists(key); }

    // The name travels as a bound parameter, so a value such as "Joana D'Ávila" needs no escaping.
    bool LocalizarPorNome(const QString& nome) { return OpenWhere("NOME = :NOME", {{"NOME", nome}}); }

    // A lookup through the module's free query.
    int ContarPorFind()
    {
        // Runs on the module's qryFind instead of a query of its own, so the count tells which
        // transaction that query belongs to: the session test expects 1 in a bound module and 0 in
        // a global one.
        qryFind.SQL().SetText(QStringLiteral("select count(*) from TESTE_USUARIOS"));
        qryFind.Open();
        const int count = qryFind.Fields()[0].AsInteger();
        // Closed after the count has been copied out, since the field belongs to the open result.
        qryFind.Close();
        return count;
    }

    // Opens the protected main query to the tests, which inspect its text and state and replace
    // its handlers.
    data::TzvIBQuery& Query() { return qryDados; }

private:
    // Static because the constructors call it while the base class is still being built, before
    // there is an object to call a member on.
    static data::TTableDef Tabela()
    {
        // Both writes match on OLD_ACODUSUARIO. When ANA is renamed to BIA, the update sets
        // ACODUSUARIO to BIA where it is still ANA; matching on the new value would find no row.
        // The refresh uses the current key instead, because it runs against the row as it now
        // stands.
        return {.fromClause = "TESTE_USUARIOS",
                .keyFields = {"ACODUSUARIO"},
                .statements = data::TUpdateStatements{
                    .refresh = "select * from TESTE_USUARIOS where ACODUSUARIO = :ACODUSUARIO",
                    .modify = "update TESTE_USUARIOS set ACODUSUARIO = :ACODUSUARIO, NOME = :NOME, NIVEL = :NIVEL "
                              "where ACODUSUARIO = :OLD_ACODUSUARIO",
                    .insert = "insert into TESTE_USUARIOS (ACODUSUARIO, NOME, NIVEL) "
                              "values (:ACODUSUARIO, :NOME, :NIVEL)",
                    .remove = "delete from TESTE_USUARIOS where ACODUSUARIO = :OLD_ACODUSUARIO"}};
    }
};

// Written by the generic writer.
class TItensTeste : public data::TDataSetBizObj
{
public:
    // No statements are given, which is what leaves the writing to the generic writer. The select
    // list names the four columns that InsertItem fills.
    TItensTeste() : TDataSetBizObj({.selectList = "ID, DESCRICAO, VALOR, GRUPO", .fromClause = "TESTE_ITENS", .keyFields = {"ID"}}) {}

    bool Localizar(const core::Variant& key) override { return OpenByKey(key); }
    bool AbrirTodos(const QString& orderBy, int flags) override
    {
        // The flags choose a group; -1 means all.
        if (flags == -1)
            return OpenAll(orderBy);
        // Group 0 is a real group, so it cannot double as "no filter": flags 1 opens GRUPO = 1,
        // flags 0 opens GRUPO = 0.
        return OpenWhere("GRUPO = :GRUPO", {{"GRUPO", flags}}, orderBy);
    }
    bool Existe(const core::Variant& key) override { return KeyExists(key); }

    data::TzvIBQuery& Query() { return qryDados; }
};

// Two key columns, generic writer.
class TPedidoItensTeste : public data::TDataSetBizObj
{
public:
    // The order of the key columns fixes the order of the elements in a key value: PEDIDO first,
    // then ITEM, as Key builds it.
    TPedidoItensTeste() : TDataSetBizObj({.fromClause = "TESTE_PEDIDO_ITENS", .keyFields = {"PEDIDO", "ITEM"}}) {}

    bool Localizar(const core::Variant& key) override { return OpenByKey(key); }
    bool AbrirTodos(const QString& orderBy, int) override { return OpenAll(orderBy); }
    bool Existe(const core::Variant& key) override { return KeyExists(key); }
};

// Builds the composite key as a variant array with bounds 0 to 1, one element for each key column.
// Key(7, 2) stands for PEDIDO 7, ITEM 2.
core::Variant Key(int pedido, int item)
{
    core::Variant key = core::Variant::array(core::VarType::Variant, 0, 1);
    key.setElement(0, pedido);
    key.setElement(1, item);
    return key;
}

class DataSetBizObjTest : public DataLayerFixture
{
protected:
    // Adds one user through the module under test, so the insert goes through the same path as the
    // program's own. The module may be closed, because Insert opens it. The row is written but not
    // committed.
    void InsertUser(data::TDataSetBizObj& module, const QString& code, const QString& name, int level = 0)
    {
        module.Insert();
        module.FieldByName("ACODUSUARIO").SetAsString(code);
        module.FieldByName("NOME").SetAsString(name);
        module.FieldByName("NIVEL").SetAsInteger(level);
        module.Save();
    }

    void InsertItem(data::TDataSetBizObj& module, int id, const QString& text, int group)
    {
        module.Insert();
        module.FieldByName("ID").SetAsInteger(id);
        module.FieldByName("DESCRICAO").SetAsString(text);
        // The value follows from the id, so tests can compute it: id 1 gives 1.5, id 2 gives 3.0
        // and id 3 gives 4.5.
        module.FieldByName("VALOR").SetAsFloat(id * 1.5);
        module.FieldByName("GRUPO").SetAsInteger(group);
        module.Save();
    }

    // Statements the server holds for the global connection whose text contains the given
    // one, read from another connection (its monitoring snapshot is fresh).
    int PreparedOnGlobal(const QString& contains)
    {
        // The attachment number has to be asked on the global connection itself, because
        // current_connection names whichever connection runs the statement.
        auto id = data::ConsultaFactory()->NewConsulta();
        id->GetSQL().SetText(QStringLiteral("select current_connection from rdb$database"));
        id->Open();
        const core::Variant attachment = id->GetFields()[0].Value();
        auto connection = OpenOther();
        auto session = connection->NewSession(data::kReadOnlyTransactionParams);
        session->StartTransaction();
        auto query = session->NewConsulta();
        query->GetSQL().SetText(QStringLiteral("select count(*) from mon$statements where mon$attachment_id = :ATT "
                                               "and mon$sql_text containing :TEXTO"));
        // Limiting the count to that attachment also keeps this monitoring query out of the
        // result, as it runs on the other connection and contains similar text.
        query->ParamByName("ATT").SetValue(attachment);
        query->ParamByName("TEXTO").SetAsString(contains);
        query->Open();
        const int count = query->GetFields()[0].AsInteger();
        // The query is released before its transaction ends, so no open cursor is left on it at
        // the commit.
        query.reset();
        session->Commit();
        return count;
    }

    // Rows the global default transaction sees.
    int VisibleCount(const QString& fromAndWhere)
    {
        // Runs in the default transaction, so it also counts rows that this transaction wrote and
        // has not committed. The argument is the text after "from" and may carry its own where
        // clause.
        auto query = data::ConsultaFactory()->NewConsulta();
        query->GetSQL().SetText(QStringLiteral("select count(*) from ") + fromAndWhere);
        query->Open();
        return query->GetFields()[0].AsInteger();
    }
};

// ---- the assembled statement ---------------------------------------------------------------

// A field counts as changed when its text changed, or Null against a value.
TEST(CampoAlteradoTest, ChangedMeansAnotherTextOrNullAgainstAValue)
{
    struct Caso
    {
        platform::FieldType tipo;
        core::Variant antes, depois;
        bool alterado;
    };
    using platform::FieldType;
    // As doubles, 0.1 + 0.2 is 0.30000000000000004 and differs from 0.3, so a numeric comparison
    // would report a change where the text comparison reports none. Null against 0.0 counts as
    // changed in spite of the equal numeric reading, and letter case matters for texts.
    const Caso casos[] = {
        {FieldType::Double, core::Variant(1.5), core::Variant(1.5), false},
        {FieldType::Double, core::Variant(1.5), core::Variant(1.25), true},
        {FieldType::Double, core::Variant(0.1 + 0.2), core::Variant(0.3), false}, // the same text
        {FieldType::Double, core::Variant(0.0), core::Variant(-0.0), false},      // both "0"
        {FieldType::Double, core::Variant(), core::Variant(0.0), true},
        {FieldType::Double, core::Variant(2.0), core::Variant(), true},
        {FieldType::Integer, core::Variant(7), core::Variant(7), false},
        {FieldType::VarChar, core::Variant(QStringLiteral("A")), core::Variant(QStringLiteral("A")), false},
        {FieldType::VarChar, core::Variant(QStringLiteral("A")), core::Variant(QStringLiteral("a")), true},
    };
    for (const Caso& c : casos) {
        platform::TDataSet ds;
        ds.AddField(QStringLiteral("V"), c.tipo, 10);
        ds.Open();
        // The first value is posted so that it becomes the field's old value. The second is set in
        // a new edit and compared before any post, while old and new still differ.
        ds.Append();
        ds.FieldByName(QStringLiteral("V")).SetValue(c.antes);
        ds.Post();
        ds.Edit();
        ds.FieldByName(QStringLiteral("V")).SetValue(c.depois);
        EXPECT_EQ(data::CampoAlterado(ds.FieldByName(QStringLiteral("V"))), c.alterado)
            << c.antes.toString().toStdString() << " -> " << c.depois.toString().toStdString();
    }
}

TEST(TzvIBQueryTest, BuildSQLWritesOneClauseALine)
{
    struct Case
    {
        const char* name;
        std::function<void(data::TzvIBQuery&)> setup;
        QStringList lines;
    };
    // Each case gives the changes to a plain "select * from CADEMP" and the exact lines expected.
    // MaxRows = 0 still writes FIRST 0, so zero is a real limit and not the mark for "no limit".
    // FIRST and SKIP come before ALL or DISTINCT, and an unused clause leaves no line at all.
    const Case cases[] = {
        {"select and from only", [](data::TzvIBQuery&) {}, {"SELECT ALL *", " FROM CADEMP"}},
        {"one condition",
         [](data::TzvIBQuery& q) { q.Conditions << "ACODEMP = '01'"; },
         {"SELECT ALL *", " FROM CADEMP", " WHERE (ACODEMP = '01')"}},
        {"two conditions",
         [](data::TzvIBQuery& q) { q.Conditions << "ACODEMP = :EMP" << "ATIVO = 'T' OR ATIVO IS NULL"; },
         {"SELECT ALL *", " FROM CADEMP", " WHERE (ACODEMP = :EMP) AND (ATIVO = 'T' OR ATIVO IS NULL)"}},
        {"empty conditions are skipped",
         [](data::TzvIBQuery& q) { q.Conditions << "" << "A = 1" << "   " << "B = 2" << ""; },
         {"SELECT ALL *", " FROM CADEMP", " WHERE (A = 1) AND (B = 2)"}},
        {"only empty conditions",
         [](data::TzvIBQuery& q) { q.Conditions << "" << " "; },
         {"SELECT ALL *", " FROM CADEMP"}},
        {"every clause",
         [](data::TzvIBQuery& q) {
             q.Distinct = true;
             q.SelectList = "ACODEMP, COUNT(*)";
             q.Conditions << "X > 0";
             q.GroupByClause = "ACODEMP";
             q.HavingClause = "COUNT(*) > 1";
             q.OrderByClause = "ACODEMP DESC";
         },
         {"SELECT DISTINCT ACODEMP, COUNT(*)", " FROM CADEMP", " WHERE (X > 0)", " GROUP BY ACODEMP",
          " HAVING COUNT(*) > 1", " ORDER BY ACODEMP DESC"}},
        {"a row limit after skipped rows",
         [](data::TzvIBQuery& q) {
             q.MaxRows = 10;
             q.SkipRows = 20;
         },
         {"SELECT FIRST 10 SKIP 20 ALL *", " FROM CADEMP"}},
        {"no rows at all", [](data::TzvIBQuery& q) { q.MaxRows = 0; }, {"SELECT FIRST 0 ALL *", " FROM CADEMP"}},
        {"skipped rows only",
         [](data::TzvIBQuery& q) {
             q.SkipRows = 5;
             q.Distinct = true;
         },
         {"SELECT SKIP 5 DISTINCT *", " FROM CADEMP"}},
    };
    for (const Case& c : cases) {
        // A new query for every case, so conditions and limits of one cannot reach the next.
        data::TzvIBQuery query;
        query.SelectList = "*";
        query.FromClause = "CADEMP";
        // The setup runs after the defaults, so a case may replace the select list as well as add
        // clauses.
        c.setup(query);
        query.BuildSQL();
        EXPECT_EQ(query.SQL().Lines(), c.lines) << c.name;
        EXPECT_TRUE(query.SQL().Text().endsWith(QStringLiteral("\r\n"))) << c.name;
    }
}

// ---- writing through cached updates ------------------------------------------------------------

TEST_P(DataSetBizObjTest, InsertEditDeleteWriteAtOnceWithoutCommitting)
{
    StartGlobal();
    auto users = std::make_shared<TUsuariosTeste>();
    InsertUser(*users, "ANA", "Ana", 1);
    EXPECT_TRUE(users->Query().Active()) << "a closed module opens empty before inserting";
    EXPECT_FALSE(users->UpdatesPending());
    // The pair of counts separates writing from committing: the default transaction sees the row,
    // while the committed count is still 0.
    EXPECT_EQ(VisibleCount("TESTE_USUARIOS where ACODUSUARIO = 'ANA'"), 1);
    EXPECT_EQ(CommittedCount("TESTE_USUARIOS"), 0);

    // An open module inserts at once; posting alone writes.
    users->Insert();
    // The row being inserted counts before it is posted: ANA and the new row make 2.
    EXPECT_EQ(users->RecordCount(), 2);
    users->FieldByName("ACODUSUARIO").SetAsString("BIA");
    users->FieldByName("NIVEL").SetAsInteger(2);
    users->GetDataSet().Post();
    // The check is a query to the database, so it proves that the post alone sent the insert, with
    // no call to Save.
    EXPECT_TRUE(users->Existe("BIA"));

    // Reopens the module on this one row. That is why the module is empty after the delete further
    // down, although BIA is still in the table.
    ASSERT_TRUE(users->Localizar("ANA"));
    users->GetEditor().Edit();
    users->FieldByName("NOME").SetAsString("Ana Maria");
    users->GetEditor().Save();
    EXPECT_EQ(VisibleCount("TESTE_USUARIOS where NOME = 'Ana Maria'"), 1);

    // A delete is written at once too; no Save follows it.
    users->Delete();
    EXPECT_FALSE(users->Existe("ANA"));
    EXPECT_TRUE(users->IsEmpty());

    // Commits and lets the transaction go on, so the open module keeps working. ANA was inserted
    // and deleted before this point, so just BIA arrives.
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(CommittedCount("TESTE_USUARIOS"), 1);
    EXPECT_EQ(CommittedCount("TESTE_USUARIOS where ACODUSUARIO = 'BIA' and NIVEL = 2"), 1);
}

TEST_P(DataSetBizObjTest, GenericWriterInsertsEditsAndDeletes)
{
    StartGlobal();
    TItensTeste items;
    // The group is id % 2: items 1, 3 and 5 fall in group 1, items 2 and 4 in group 0.
    for (int id = 1; id <= 5; ++id)
        InsertItem(items, id, QStringLiteral("item %1").arg(id), id % 2);
    EXPECT_EQ(VisibleCount("TESTE_ITENS"), 5);

    // Group 1 in descending order gives 5, 3, 1, so the first row is item 5 and the count is 3.
    ASSERT_TRUE(items.AbrirTodos("ID DESC", 1));
    EXPECT_EQ(items.FetchAllCount(), 3);
    EXPECT_EQ(items.FieldByName("ID").AsInteger(), 5);

    ASSERT_TRUE(items.Localizar(3));
    items.Edit();
    items.FieldByName("VALOR").SetAsFloat(99.25);
    items.Save();
    EXPECT_EQ(VisibleCount("TESTE_ITENS where ID = 3 and VALOR = 99.25"), 1);

    // The saved record is still the current one, so this removes item 3 and leaves four of the
    // five.
    items.Delete();
    EXPECT_FALSE(items.Existe(3));
    EXPECT_TRUE(items.Existe(4));
    EXPECT_EQ(VisibleCount("TESTE_ITENS"), 4);
}

TEST_P(DataSetBizObjTest, ChangingTheKeyUpdatesTheRowReadBefore)
{
    StartGlobal();
    {
        TUsuariosTeste users;
        InsertUser(users, "ANA", "Ana");
        InsertUser(users, "CAIO", "Caio");
        ASSERT_TRUE(users.Localizar("ANA"));
        users.Edit();
        users.FieldByName("ACODUSUARIO").SetAsString("BIA");
        users.Save();
        EXPECT_FALSE(users.Existe("ANA"));
        EXPECT_TRUE(users.Existe("BIA"));
        // Saved once: a second change of the same record starts from the new key.
        users.Edit();
        // The first save has to move the old value on to BIA. If it stayed at ANA, this update
        // would look for a row that no longer exists.
        users.FieldByName("ACODUSUARIO").SetAsString("BETE");
        users.Save();
        EXPECT_FALSE(users.Existe("BIA"));
        EXPECT_TRUE(users.Existe("BETE"));
    }
    {
        // The same change of key through the generic writer, which has to work out the old key for
        // its where clause by itself.
        TItensTeste items;
        InsertItem(items, 10, "dez", 0);
        ASSERT_TRUE(items.Localizar(10));
        items.Edit();
        items.FieldByName("ID").SetAsInteger(20);
        items.Save();
        EXPECT_FALSE(items.Existe(10));
        EXPECT_TRUE(items.Existe(20));
    }
    {
        TPedidoItensTeste lines;
        for (int item = 1; item <= 2; ++item) {
            lines.Insert();
            lines.FieldByName("PEDIDO").SetAsInteger(7);
            lines.FieldByName("ITEM").SetAsInteger(item);
            lines.FieldByName("PRODUTO").SetAsString(QStringLiteral("P%1").arg(item));
            lines.Save();
        }
        ASSERT_TRUE(lines.Localizar(Key(7, 2)));
        EXPECT_EQ(lines.RecordCount(), 1);
        lines.Edit();
        lines.FieldByName("ITEM").SetAsInteger(3);
        lines.Save();
        EXPECT_FALSE(lines.Existe(Key(7, 2)));
        EXPECT_TRUE(lines.Existe(Key(7, 3)));
        EXPECT_TRUE(lines.Existe(Key(7, 1)));
        // A single value cannot fill a key of two columns; it is refused with an error instead of
        // matching on PEDIDO alone.
        EXPECT_THROW(lines.Localizar(7), core::EArgumentoInvalido);
    }
    EXPECT_EQ(VisibleCount("TESTE_USUARIOS"), 2);
    EXPECT_EQ(VisibleCount("TESTE_PEDIDO_ITENS"), 2);
}

TEST_P(DataSetBizObjTest, AFailedWriteRaisesFromThePostAndStaysPending)
{
    StartGlobal();
    TUsuariosTeste users;
    InsertUser(users, "ANA", "Ana", 1);
    ASSERT_TRUE(users.Localizar("ANA"));
    users.Edit();
    users.FieldByName("NIVEL").SetAsInteger(-1); // breaks the table's check
    EXPECT_THROW(users.Save(), platform::EDatabaseError);
    // The failed change stays in the cache. This is what lets the second Save below try the same
    // update again without a new Edit.
    EXPECT_TRUE(users.UpdatesPending());
    EXPECT_THROW(users.Save(), platform::EDatabaseError) << "a later Save tries again";

    // Cancel drops the pending change and brings back the value read before, which is 1.
    users.Cancel();
    EXPECT_FALSE(users.UpdatesPending());
    EXPECT_EQ(users.FieldByName("NIVEL").AsInteger(), 1);
    // The refused update did not undo the insert made earlier in the same transaction.
    EXPECT_EQ(VisibleCount("TESTE_USUARIOS where NIVEL = 1"), 1);

    // Fixed and saved again.
    users.Edit();
    users.FieldByName("NIVEL").SetAsInteger(-5);
    // Posting without Save raises the same error. The record can then be edited again, and 5 takes
    // the place of the refused -5.
    EXPECT_THROW(users.GetDataSet().Post(), platform::EDatabaseError);
    users.Edit();
    users.FieldByName("NIVEL").SetAsInteger(5);
    users.Save();
    EXPECT_FALSE(users.UpdatesPending());
    EXPECT_EQ(VisibleCount("TESTE_USUARIOS where NIVEL = 5"), 1);

    // A duplicate key on insert.
    users.Insert();
    // The level is valid, so the repeated key is the one rule this insert can break.
    users.FieldByName("ACODUSUARIO").SetAsString("ANA");
    users.FieldByName("NIVEL").SetAsInteger(0);
    try {
        users.Save();
        // FAIL returns from the test function, so the lines after the catch are reached only when
        // the expected error came.
        FAIL() << "no error";
    } catch (const platform::EDatabaseError& e) {
        EXPECT_TRUE(e.IsUniqueViolation()) << e.what();
    }
    users.Cancel();
    // Cancelling an insert removes the new row from the module, leaving ANA alone.
    EXPECT_EQ(users.RecordCount(), 1);
}

// A module whose update-error handler skips the change: Save still must not end silently.
class TUsuariosQuePulam : public TUsuariosTeste
{
public:
    TUsuariosQuePulam()
    {
        // Skip swallows the database error, so the caller would hear nothing of the refused row
        // from the database layer.
        Query().OnUpdateError = [](const std::exception&, platform::TUpdateKind, platform::TUpdateAction& action) {
            action = platform::TUpdateAction::Skip;
        };
        // Also clears what runs after a post, which leaves Save as the place where the unwritten
        // change must be noticed.
        Query().AfterPost = nullptr;
    }
};

TEST_P(DataSetBizObjTest, SaveNeverEndsSilentlyWithAChangeNotWritten)
{
    StartGlobal();
    TUsuariosQuePulam users;
    users.Insert();
    users.FieldByName("ACODUSUARIO").SetAsString("ANA");
    users.FieldByName("NIVEL").SetAsInteger(-1);
    // The type differs from the database error of the earlier test, because that one was skipped.
    // What arrives here is the complaint about a change still pending.
    EXPECT_THROW(users.Save(), core::EOperationError);
    EXPECT_TRUE(users.UpdatesPending());
    EXPECT_EQ(VisibleCount("TESTE_USUARIOS"), 0);
}

TEST_P(DataSetBizObjTest, LockConflictUnderNowaitInTwoSessions)
{
    StartGlobal();
    // Committed first, so that both sessions can read the row.
    ExecCommitted("insert into TESTE_USUARIOS (ACODUSUARIO, NOME) values ('ANA', 'Ana')");
    auto first = data::Connection().NewSession();
    auto second = data::Connection().NewSession();
    first->StartTransaction();
    second->StartTransaction();
    TUsuariosTeste inFirst(first->GetDatabase(), first->GetTransaction());
    TUsuariosTeste inSecond(second->GetDatabase(), second->GetTransaction());

    // Both modules read the row before either writes it, so each starts its edit from the same
    // stored state.
    ASSERT_TRUE(inFirst.Localizar("ANA"));
    ASSERT_TRUE(inSecond.Localizar("ANA"));
    inFirst.Edit();
    inFirst.FieldByName("NOME").SetAsString("primeira");
    // This update holds the row until the first session ends its transaction.
    inFirst.Save();

    inSecond.Edit();
    inSecond.FieldByName("NOME").SetAsString("segunda");
    try {
        inSecond.Save();
        FAIL() << "no lock conflict";
    } catch (const platform::EDatabaseError& e) {
        // The conflict must come at once. Both sessions run in this one thread, so a waiting
        // transaction would never reach the rollback that frees the row.
        EXPECT_TRUE(e.IsLockConflict()) << e.what();
    }
    EXPECT_TRUE(inSecond.UpdatesPending());

    first->Rollback();
    // The rollback freed the row, and the change was still pending, so a plain Save sends it again
    // with no new Edit. The text "primeira" is gone with the first session.
    inSecond.Save();
    second->Commit();
    EXPECT_EQ(CommittedCount("TESTE_USUARIOS where NOME = 'segunda'"), 1);
}

TEST_P(DataSetBizObjTest, ModuleBoundToASessionWritesInItsTransactionIncludingTheLookupQuery)
{
    // With the station's default ("no_rec_version", "wait") the default transaction would
    // wait for the session's uncommitted row.
    AddSettings("[Transaction]\r\nParams=read_committed,rec_version,nowait\r\n");
    // The settings come before the start, so that the default transaction is made with them.
    StartGlobal();
    auto session = data::Connection().NewSession();
    session->StartTransaction();
    {
        // The inner block destroys the modules before their session is rolled back.
        TUsuariosTeste users(session->GetDatabase(), session->GetTransaction());
        EXPECT_EQ(users.GetTransaction(), session->GetTransaction());
        InsertUser(users, "SESSAO", "s");
        EXPECT_EQ(users.ContarPorFind(), 1);
        EXPECT_TRUE(users.Existe("SESSAO"));
        EXPECT_EQ(VisibleCount("TESTE_USUARIOS"), 0) << "not in the default transaction";

        TUsuariosTeste global;
        // A second module without a session shows the other side: neither its free query nor its
        // key check sees the uncommitted row.
        EXPECT_EQ(global.ContarPorFind(), 0);
        EXPECT_FALSE(global.Existe("SESSAO"));
    }
    session->Rollback();
    EXPECT_EQ(CommittedCount("TESTE_USUARIOS"), 0);
}

// ---- reading ------------------------------------------------------------------------------

TEST_P(DataSetBizObjTest, SearchTextWithAQuote)
{
    StartGlobal();
    TUsuariosTeste users;
    // The quote is in both the key and the name, to cover key opens, existence checks, free
    // conditions and criteria alike.
    InsertUser(users, "D'OR", "Joana D'Ávila");
    InsertUser(users, "ANA", "Ana");

    EXPECT_TRUE(users.Localizar("D'OR"));
    EXPECT_TRUE(users.Existe("D'OR"));
    ASSERT_TRUE(users.LocalizarPorNome("Joana D'Ávila"));
    EXPECT_EQ(users.FieldByName("ACODUSUARIO").AsString(), QStringLiteral("D'OR"));
    EXPECT_FALSE(users.Query().SQL().Text().contains(u'\'')) << "values are never pasted into the text";

    // The same search through the criteria, which takes the value with its type and must find the
    // same row.
    users.GetCriteria()->Add(data::Restricoes()->Igual("NOME", "Joana D'Ávila", data::ft::String));
    ASSERT_TRUE(users.OpenByCriteria());
    EXPECT_EQ(users.RecordCount(), 1);
    EXPECT_EQ(users.FieldByName("ACODUSUARIO").AsString(), QStringLiteral("D'OR"));
}

TEST_P(DataSetBizObjTest, NullKeyGivesAnEmptyResult)
{
    StartGlobal();
    TUsuariosTeste users;
    InsertUser(users, "ANA", "Ana");
    // A Null key is an ordinary "not found", with no error, and leaves the module open and empty.
    // The same module can then be opened by a real key.
    EXPECT_FALSE(users.Localizar(core::Variant::null()));
    EXPECT_TRUE(users.IsEmpty());
    EXPECT_FALSE(users.Existe(core::Variant::null()));
    EXPECT_FALSE(users.Localizar("NINGUEM"));
    EXPECT_TRUE(users.Localizar("ANA"));
    EXPECT_FALSE(users.IsEmpty());
}

// Each module instance opens by key and checks existence with the same texts, bound: the
// connection prepares each once. The check asks EXISTS, which stops at the first row.
TEST_P(DataSetBizObjTest, KeyOpensAndExistenceChecksArePreparedOncePerConnection)
{
    StartGlobal();
    {
        TItensTeste items;
        for (int id = 1; id <= 3; ++id)
            InsertItem(items, id, QStringLiteral("item %1").arg(id), 1);
    }
    // Four instances, the last with a key that is not there. Each runs both texts, yet the counts
    // below expect one prepared statement for each text, so the sharing reaches across instances.
    for (int id = 1; id <= 4; ++id) {
        TItensTeste items;
        EXPECT_EQ(items.Localizar(id), id <= 3) << id;
        EXPECT_EQ(items.Existe(id), id <= 3) << id;
    }
    // The server holds the text with question marks in place of the named parameters, so the
    // search text is written that way.
    EXPECT_EQ(PreparedOnGlobal("exists (select 1 from TESTE_ITENS where ID = ?)"), 1);
    EXPECT_EQ(PreparedOnGlobal("WHERE (ID = ?)"), 1) << "the key open";
    EXPECT_EQ(PreparedOnGlobal("count(*) from TESTE_ITENS"), 0);
}

TEST_P(DataSetBizObjTest, OpenByCriteriaUsesTheCriteriaTextAndOrder)
{
    StartGlobal();
    TItensTeste items;
    for (int id = 1; id <= 4; ++id)
        InsertItem(items, id, QStringLiteral("item %1").arg(id), id <= 2 ? 1 : 2);
    items.Close();

    // With nothing in the criteria every row is returned, and the statement is just its SELECT and
    // FROM lines.
    ASSERT_TRUE(items.OpenByCriteria());
    EXPECT_EQ(items.RecordCount(), 4);
    EXPECT_EQ(items.Query().SQL().Count(), 2) << "no WHERE and no ORDER BY";

    // Items 3 and 4 are in group 2; in descending order they come as 4, then 3.
    items.GetCriteria()->Add(data::Restricoes()->Igual("GRUPO", 2, data::ft::Integer));
    items.GetCriteria()->AddOrder(data::Ordens()->Desc("ID"));
    ASSERT_TRUE(items.OpenByCriteria());
    EXPECT_EQ(items.RecordCount(), 2);
    EXPECT_EQ(items.FieldByName("ID").AsInteger(), 4);
    items.Next();
    EXPECT_EQ(items.FieldByName("ID").AsInteger(), 3);
    items.Next();
    EXPECT_TRUE(items.GetEof());

    items.GetCriteria()->Clear();
    items.GetCriteria()->Add(data::Restricoes()->Igual("GRUPO", 9, data::ft::Integer));
    // The return value tells whether a row was found, so a valid search with no match gives false.
    EXPECT_FALSE(items.OpenByCriteria());
    EXPECT_EQ(items.FetchAllCount(), 0);
}

TEST_P(DataSetBizObjTest, OpenByCriteriaBindsItsValues)
{
    StartGlobal();
    TItensTeste items;
    InsertItem(items, 1, QStringLiteral("copo d'água"), 1);
    // Pasted into the statement, this text would close the literal and make the condition true for
    // other rows too. Bound as a value it matches item 2 alone.
    InsertItem(items, 2, QStringLiteral("x' or '1'='1"), 2);
    InsertItem(items, 3, QStringLiteral("prato"), 1);
    items.Close();

    // Clears the criteria before each search, because conditions add up otherwise. The order by ID
    // makes the returned list comparable.
    const auto open = [&](const data::ICriterionPtr& criterion) {
        items.GetCriteria()->Clear();
        items.GetCriteria()->Add(criterion);
        items.GetCriteria()->AddOrder(data::Ordens()->Asc("ID"));
        QList<int> ids;
        for (bool found = items.OpenByCriteria(); found && !items.GetEof(); items.Next())
            ids << items.FieldByName("ID").AsInteger();
        return ids;
    };
    const auto& R = data::Restricoes();
    EXPECT_EQ(open(R->Igual("DESCRICAO", QStringLiteral("copo d'água"), data::ft::String)), QList<int>{1});
    // Kept to be compared after the next search: equal texts show that the value is no part of the
    // statement.
    const QString text = items.Query().SQL().Text();
    EXPECT_FALSE(text.contains(u'\'')) << text.toStdString();
    EXPECT_EQ(open(R->Igual("DESCRICAO", QStringLiteral("x' or '1'='1"), data::ft::String)), QList<int>{2});
    EXPECT_EQ(items.Query().SQL().Text(), text) << "other values, the same statement";

    // A list with a Null in it, which must neither fail nor match more rows. Group 1 holds items 1
    // and 3, whose values are 1.5 and 4.5; with the bounds 1.6 and 4.5 item 3 remains. Item 2 has
    // 3.0 but belongs to group 2.
    core::Variant groups = core::Variant::array(core::VarType::Variant, 0, 1);
    groups.setElement(0, 1);
    groups.setElement(1, core::Variant::null());
    // VALOR is 1.5 times the ID: 3.0 and 4.5 lie between the bounds, 1.5 does not.
    EXPECT_EQ(open(R->E(R->Entre("VALOR", 1.6, 4.5, data::ft::Float), R->Em("GRUPO", groups, data::ft::Integer))),
              QList<int>{3});
    EXPECT_EQ(open(R->Como("DESCRICAO", QStringLiteral("%d'á%"), data::ft::String)), QList<int>{1});
    EXPECT_EQ(open(R->Igual("ID", 9, data::ft::Integer)), QList<int>{});
}

TEST_P(DataSetBizObjTest, ListsHonourTheCriteriasRowLimit)
{
    StartGlobal();
    TItensTeste items;
    for (int id = 1; id <= 6; ++id)
        InsertItem(items, id, QStringLiteral("item %1").arg(id), id <= 3 ? 1 : 2);
    items.Close();
    // Runs after the limits have been set, so the cases also rely on Clear leaving the row limit
    // and the skip count as they are.
    auto byCriteria = [&] {
        items.GetCriteria()->Clear();
        items.GetCriteria()->AddOrder(data::Ordens()->Asc("ID"));
        return items.OpenByCriteria();
    };
    struct Case
    {
        const char* name;
        int maxRes;
        int skip;
        std::function<bool()> open;
        QList<int> ids;
    };
    // A limit of -1 means none and 0 means no rows. With 2 rows after 3 skipped, items 4 and 5
    // come back. The key open must ignore both numbers: skipping 2 would lose its single row.
    const Case cases[] = {
        {"criteria, at most 2", 2, 0, byCriteria, {1, 2}},
        {"criteria, 2 after 3", 2, 3, byCriteria, {4, 5}},
        {"criteria, no limit", -1, 0, byCriteria, {1, 2, 3, 4, 5, 6}},
        {"criteria, none", 0, 0, byCriteria, {}},
        {"every row, at most 4", 4, 0, [&] { return items.AbrirTodos("ID DESC", -1); }, {6, 5, 4, 3}},
        {"a key open has no limit", 1, 2, [&] { return items.Localizar(5); }, {5}},
    };
    for (const Case& c : cases) {
        // Set anew for every case, since the criteria belong to the module and keep the numbers of
        // the case before.
        items.GetCriteria()->SetMaxRes(c.maxRes);
        items.GetCriteria()->SetSkipCount(c.skip);
        EXPECT_EQ(c.open(), !c.ids.isEmpty()) << c.name;
        QList<int> ids;
        // Goes back to the first row explicitly, so the list does not depend on where the open
        // left the cursor.
        for (items.First(); !items.GetEof(); items.Next())
            ids << items.FieldByName("ID").AsInteger();
        EXPECT_EQ(ids, c.ids) << c.name;
    }
}

TEST_P(DataSetBizObjTest, QueryOperationsThroughTheInterface)
{
    StartGlobal();
    std::shared_ptr<data::IDataSetBizObj> items = std::make_shared<TItensTeste>();
    // The cast is valid because the object was made as a TItensTeste just above. The helper needs
    // the module class, while the calls under test go through the interface.
    auto& module = static_cast<TItensTeste&>(*items);
    for (int id = 1; id <= 3; ++id)
        InsertItem(module, id, QStringLiteral("item %1").arg(id), 0);
    ASSERT_TRUE(module.AbrirTodos("ID", -1));

    // Right after opening, the cursor is on the first row: not at the end, but at the beginning.
    EXPECT_TRUE(items->NotEof());
    EXPECT_FALSE(items->NotBof());
    items->Last();
    EXPECT_EQ(items->GetFieldValue("ID").toInt(), 3);
    items->Prior();
    EXPECT_EQ(items->GetFieldValue("ID").toInt(), 2);
    // One element for each row of the result, wherever the cursor stands.
    EXPECT_EQ(items->GetData().elementCount(), 3);
    items->Edit();
    items->SetFieldValue("DESCRICAO", "dois");
    items->Save();
    EXPECT_EQ(VisibleCount("TESTE_ITENS where DESCRICAO = 'dois'"), 1);
    try {
        // A module without an operation of its own refuses the call, and the test fixes the exact
        // text the user reads.
        items->Execute();
        FAIL() << "no error";
    } catch (const core::EOperacaoInvalida& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ainda não há suporte a essa função. Desculpe"));
    }
}

PDV_DB_BACKENDS(DataSetBizObjTest);

} // namespace
