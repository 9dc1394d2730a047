/*
 * Checks the query layer against a live database: text changes that close an open query, row
 * counts, fetching, parameters, transactions, criteria building, error passing and cached edits.
 * Tests get their queries from a global factory, which exists once StartGlobal has run, so that
 * call comes before the first query; the last test instead creates and frees the factory by hand.
 * Data goes in through plain inserts, and the expected numbers further down rest on exactly those
 * rows. Changing a fixture row therefore means recounting the expectations of the tests that use
 * it.
 */
#include <gtest/gtest.h>

#include "DataLayerFixture.h"
#include "core/Exceptions.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/Criteria.h"
#include "platform/DbTypes.h"

namespace {

using ConsultaTest = DataLayerFixture;

// Gives back a query that has its text but has neither been opened nor executed, so the caller can
// still bind parameters and then choose Open for rows or Execute for a command.
data::IConsultaPtr Query(const QString& sql)
{
    auto query = data::ConsultaFactory()->NewConsulta();
    query->GetSQL().SetText(sql);
    return query;
}

// Three users at NIVEL 1 and one at NIVEL 2 are the source of the counts 3 and 4 in the tests. The
// codes and the names sort in the same order, so ANA comes first and DANI last by either column.
void FillUsers()
{
    Query("insert into TESTE_USUARIOS (ACODUSUARIO, NOME, NIVEL) values ('ANA', 'Ana', 1)")->Execute();
    Query("insert into TESTE_USUARIOS (ACODUSUARIO, NOME, NIVEL) values ('BIA', 'Bia', 1)")->Execute();
    Query("insert into TESTE_USUARIOS (ACODUSUARIO, NOME, NIVEL) values ('CAIO', 'Caio', 1)")->Execute();
    Query("insert into TESTE_USUARIOS (ACODUSUARIO, NOME, NIVEL) values ('DANI', 'Dani', 2)")->Execute();
}

TEST_P(ConsultaTest, ChangingTheTextClosesTheQueryAndTheSameTextDoesNot)
{
    StartGlobal();
    FillUsers();
    // The line break matters: SetSQL below passes the same text as two separate lines, and it has
    // to compare equal to this single string for the query to stay open.
    auto query = Query("select * from TESTE_USUARIOS\norder by ACODUSUARIO");
    query->Open();
    ASSERT_TRUE(query->GetDataSet().Active());

    query->SetSQL({"select * from TESTE_USUARIOS", "order by ACODUSUARIO"});
    EXPECT_TRUE(query->GetDataSet().Active());

    // Descending by NOME puts Dani first, where the old text began with ANA, so the row read after
    // reopening shows that the new text was the one run.
    query->SetSQL({"select * from TESTE_USUARIOS", "order by NOME desc"});
    EXPECT_FALSE(query->GetDataSet().Active());
    query->Open();
    EXPECT_EQ(query->FieldByName("ACODUSUARIO").AsString(), QStringLiteral("DANI"));

    // Even an empty line counts as a change of text, although the statement's meaning stays the
    // same.
    query->GetSQL().Add(QStringLiteral(""));
    EXPECT_FALSE(query->GetDataSet().Active());
}

// A command's count is asked of the server when read: read after other commands ran, it is
// still its own; dropped unread, the command is done all the same.
TEST_P(ConsultaTest, CommandCountReadLateIsItsOwn)
{
    StartGlobal();
    FillUsers();
    platform::TIBDatabase* banco = data::Connection().GetDatabase();
    platform::TIBTransaction* tr = data::Connection().GetDefaultTransaction();
    data::TLinhasAlteradas promovidos =
        data::ExecutarComando(banco, tr, QStringLiteral("update TESTE_USUARIOS set NIVEL = 5 where NIVEL = :N"),
                              {{QStringLiteral("N"), core::Variant(1)}});
    // The returned count is dropped at once, which is the unread case. DANI is the one user at
    // NIVEL 2, so the final count of 3 (4 - 1) shows that the delete still took place.
    data::ExecutarComando(banco, tr, QStringLiteral("delete from TESTE_USUARIOS where NIVEL = 2"));
    const data::TLinhasAlteradas nenhum =
        data::ExecutarComando(banco, tr, QStringLiteral("update TESTE_USUARIOS set NOME = 'X' where NIVEL = 9"));
    // The first read of this count must stay below the two later commands; moved up, it would no
    // longer test a late read. The update changed ANA, BIA and CAIO.
    EXPECT_EQ(static_cast<int>(promovidos), 3);
    EXPECT_EQ(static_cast<int>(nenhum), 0);
    EXPECT_EQ(static_cast<int>(promovidos), 3);
    // Moving hands the count over to the new object, so promovidos is not read after this point.
    const data::TLinhasAlteradas movido = std::move(promovidos);
    EXPECT_EQ(static_cast<int>(movido), 3);
    EXPECT_EQ(data::ValorEscalar(banco, tr, QStringLiteral("select count(*) from TESTE_USUARIOS")).toInt(), 3);
}

TEST_P(ConsultaTest, ExecuteKeepsTheRowsAffected)
{
    StartGlobal();
    FillUsers();
    auto query = Query("update TESTE_USUARIOS set NIVEL = NIVEL + 1 where NIVEL = :NIVEL");
    // Before the first execution the count is 0 and reading it is no error.
    EXPECT_EQ(query->GetRowsAffected(), 0);
    query->ParamByName("NIVEL").SetAsInteger(1);
    query->Execute();
    EXPECT_EQ(query->GetRowsAffected(), 3);
    // The same query runs again with just a new parameter value. No user has level 99, so the
    // count must fall from 3 to 0: each run replaces the previous count and does not add to it.
    query->ParamByName("NIVEL").SetAsInteger(99);
    query->Execute();
    EXPECT_EQ(query->GetRowsAffected(), 0);
}

TEST_P(ConsultaTest, OpenFetchesEveryRowAndReadsByName)
{
    StartGlobal();
    FillUsers();
    auto query = Query("select ACODUSUARIO, NIVEL from TESTE_USUARIOS order by ACODUSUARIO");
    query->Open();
    EXPECT_FALSE(query->IsEmpty());
    EXPECT_EQ(query->GetDataSet().RecordCount(), 4);
    // The lower-case name shows that columns are found without regard to case.
    EXPECT_EQ(query->GetFieldValue("acodusuario").toString(), QStringLiteral("ANA"));
    query->Last();
    EXPECT_EQ(query->FieldByName("NIVEL").AsInteger(), 2);
    // The two lookups differ on a missing column: FindField returns nullptr for the caller to
    // test, while FieldByName throws, as ParamByName does for a missing parameter.
    EXPECT_EQ(query->FindField("NAO_HA"), nullptr);
    EXPECT_THROW(query->FieldByName("NAO_HA"), core::Exception);
    EXPECT_THROW(query->ParamByName("NAO_HA"), core::Exception);

    // The array is indexed by row and then by column, both from 0. Element 1, 0 is the code of the
    // second row, BIA, and element 3, 1 is the NIVEL of the fourth row, DANI's 2.
    const core::Variant rows = query->GetData();
    ASSERT_TRUE(rows.isArray());
    ASSERT_EQ(rows.elementCount(), 4);
    EXPECT_EQ(rows.element(1).element(0).toString(), QStringLiteral("BIA"));
    EXPECT_EQ(rows.element(3).element(1).toInt(), 2);

    // More rows than the query reads at a time: all of them all the same, and no cursor
    // is left open.
    auto many = Query("select first 1000 r.RDB$RELATION_ID from RDB$RELATIONS r cross join RDB$RELATIONS s");
    // Set before Open so that it governs the first fetch. The cross join pairs the system's
    // relations with themselves to get enough rows without a table of its own: 32 relations
    // already give 1024 pairs, above the 1000 asked for.
    many->GetDataSet().SetBufferChunks(10);
    many->Open();
    EXPECT_TRUE(many->GetDataSet().FetchedAll());
    EXPECT_EQ(many->GetDataSet().FetchedCount(), 1000);
    many->Refresh();
    EXPECT_TRUE(many->GetDataSet().FetchedAll());
}

TEST_P(ConsultaTest, SearchTextWithAQuoteIsBoundAsAParameter)
{
    StartGlobal();
    auto insert = Query("insert into TESTE_USUARIOS (ACODUSUARIO, NOME) values (:COD, :NOME)");
    insert->ParamByName("COD").SetAsString(QStringLiteral("D'OR"));
    insert->ParamByName("NOME").SetAsString(QStringLiteral("Joana D'Ávila"));
    insert->Execute();

    auto find = Query("select ACODUSUARIO from TESTE_USUARIOS where NOME = :NOME");
    find->ParamByName("NOME").SetAsString(QStringLiteral("Joana D'Ávila"));
    find->Open();
    ASSERT_FALSE(find->IsEmpty());
    EXPECT_EQ(find->FieldByName("ACODUSUARIO").AsString(), QStringLiteral("D'OR"));

    auto like = Query("select count(*) from TESTE_USUARIOS where NOME like :TEXTO");
    // The wildcards travel inside the bound value and still work as wildcards, while the quote is
    // plain text. The pattern finds the quote followed by Á in "Joana D'Ávila".
    like->ParamByName("TEXTO").SetAsString(QStringLiteral("%'Á%"));
    like->Open();
    EXPECT_EQ(like->GetFields()[0].AsInteger(), 1);
}

TEST_P(ConsultaTest, QueriesSeeTheUncommittedWorkOfTheirOwnTransaction)
{
    // With the station's default ("no_rec_version", "wait") the default transaction would
    // wait for the session's uncommitted row.
    AddSettings("[Transaction]\r\nParams=read_committed,rec_version,nowait\r\n");
    // Has to follow AddSettings, so that the transaction parameters are in place when the
    // connection starts.
    StartGlobal();
    auto session = data::Connection().NewSession();
    session->StartTransaction();

    // Bound to the session's own transaction, whereas Query() works in the default one. Neither
    // insert is committed, so each side must see its own single row: SESSAO here, PADRAO there.
    auto sessionInsert = data::ConsultaFactory()->NewConsultaOn(session->GetDatabase(), session->GetTransaction());
    sessionInsert->GetSQL().SetText("insert into TESTE_USUARIOS (ACODUSUARIO) values ('SESSAO')");
    sessionInsert->Execute();
    Query("insert into TESTE_USUARIOS (ACODUSUARIO) values ('PADRAO')")->Execute();

    auto inSession = data::ConsultaFactory()->NewConsultaOn(session->GetDatabase(), session->GetTransaction());
    inSession->GetSQL().SetText("select ACODUSUARIO from TESTE_USUARIOS");
    inSession->Open();
    ASSERT_EQ(inSession->GetDataSet().RecordCount(), 1);
    EXPECT_EQ(inSession->FieldByName("ACODUSUARIO").AsString(), QStringLiteral("SESSAO"));

    auto inDefault = Query("select ACODUSUARIO from TESTE_USUARIOS");
    inDefault->Open();
    ASSERT_EQ(inDefault->GetDataSet().RecordCount(), 1);
    EXPECT_EQ(inDefault->FieldByName("ACODUSUARIO").AsString(), QStringLiteral("PADRAO"));

    auto fromSession = session->NewConsulta();
    fromSession->GetSQL().SetText("select count(*) from TESTE_USUARIOS");
    fromSession->Open();
    EXPECT_EQ(fromSession->GetFields()[0].AsInteger(), 1);

    inSession.reset();
    sessionInsert.reset();
    session->Rollback();
}

TEST_P(ConsultaTest, BuilderBuildReplacesTheWholeText)
{
    StartGlobal();
    FillUsers();
    auto query = data::ConsultaFactory()->NewConsulta();
    // An unrelated query is opened first so that Build has both an open cursor to close and an old
    // text to replace.
    query->GetSQL().SetText("select 1 from rdb$database");
    query->Open();
    data::ISQLObjPtr builder = query->GetSQLBuilder();
    builder->SetFields(QStringLiteral("ACODUSUARIO"));
    builder->SetFrom(QStringLiteral("TESTE_USUARIOS"));
    builder->GetConditions() << QStringLiteral("NIVEL = :NIVEL");
    builder->SetOrderBy(QStringLiteral("ACODUSUARIO desc"));
    builder->Build();
    EXPECT_FALSE(query->GetDataSet().Active());
    // Whitespace is collapsed on both sides, so line breaks and indentation in the built text
    // don't matter to the comparison.
    EXPECT_EQ(query->GetSQL().Text().simplified(), builder->GetSQL().simplified());
    EXPECT_FALSE(query->GetSQL().Text().contains(QStringLiteral("rdb$database")));

    // The parameter comes from the condition given to the builder, so it can be bound only after
    // Build has put the text into the query. Of the three users at level 1, descending order puts
    // CAIO first.
    query->ParamByName("NIVEL").SetAsInteger(1);
    query->Open();
    EXPECT_EQ(query->GetDataSet().RecordCount(), 3);
    EXPECT_EQ(query->FieldByName("ACODUSUARIO").AsString(), QStringLiteral("CAIO"));

    // A builder kept after its query is gone no longer writes anywhere.
    query.reset();
    builder->Build();
}

// Criteria through the builder reach the database as parameters, each value with its
// own type: the column's type never rounds, truncates or overflows it.
TEST_P(ConsultaTest, BuilderCriteriaAreBoundWithTheirOwnTypes)
{
    StartGlobal();
    using core::DateTime;
    using core::Variant;
    const QString apostrophe = QStringLiteral("D'ÁGUA");
    const QString injection = QStringLiteral("x' or '1'='1");
    auto insert = Query("insert into TESTE_TIPOS (ID, N_SMALLINT, N_INTEGER, N_NUMERIC, N_DOUBLE, T_CHAR, T_VARCHAR, "
                        "D_DATE, D_TIME, D_TIMESTAMP) values (:ID, :S, :I, :N, :D, :C, :V, :DD, :DT, :TS)");
    // Names and values are paired by position, so the two lists must keep the same order and
    // length. The insert is reused, and setting all ten parameters on each call keeps a value of
    // the previous row from leaking into the next. One moment fills the date, time and time stamp
    // columns.
    const auto row = [&](int id, const Variant& s, const Variant& i, const Variant& n, const Variant& d, const Variant& c,
                         const Variant& v, const Variant& moment) {
        const QStringList names{"ID", "S", "I", "N", "D", "C", "V", "DD", "DT", "TS"};
        const Variant values[] = {Variant(id), s, i, n, d, c, v, moment, moment, moment};
        for (int k = 0; k < names.size(); ++k)
            insert->ParamByName(names.at(k)).SetValue(values[k]);
        insert->Execute();
    };
    const Variant null = Variant::null();
    row(1, Variant(1), Variant(2), Variant::currency(0.13L), Variant(1.5), Variant("abc"), Variant(apostrophe),
        Variant(DateTime::encodeDateTime(2024, 3, 5, 13, 14, 15, 0)));
    row(2, Variant(2), Variant(3), Variant::currency(10), Variant(-0.25), null, Variant(injection),
        Variant(DateTime::encodeDateTime(2024, 3, 6, 8, 0, 0, 0)));
    // A row with nothing but its ID. It may turn up just where a criterion asks for null; a
    // comparison that returned 3 would be treating null as a value.
    row(3, null, null, null, null, null, null, null);

    const auto& R = data::Restricoes();
    // The 999 milliseconds are deliberate: row 1 was stored with 0, so the time and date-time
    // cases find it only if the criterion drops the fraction of a second.
    const Variant moment(DateTime::encodeDateTime(2024, 3, 5, 13, 14, 15, 999));
    // The bounds are inclusive, so two items make an array from 0 to 1.
    const auto array = [](std::initializer_list<Variant> items) {
        Variant list = Variant::array(core::VarType::Variant, 0, int(items.size()) - 1);
        int k = 0;
        for (const Variant& item : items)
            list.setElement(k++, item);
        return list;
    };
    struct Case
    {
        const char* what;
        data::ICriterionPtr criterion;
        // Expected IDs in ascending order, as the builder sorts by ID; an empty list means that no
        // row may match.
        QList<int> ids;
        int quotes = 0; // in the criterion's own SQL
    };
    // The near misses carry the proof. N_INTEGER 2 must not equal 1.6, and N_NUMERIC 0.13 must not
    // equal 0.125, though rounding to the column's type would match both. With Entre on untyped
    // moments the time of day is dropped: from March 5 to March 5 ends at midnight, before row 1's
    // 13:14:15, and up to March 6 leaves out row 2 at 08:00. On the date column both days count.
    // In the last case the quoted '?' is a literal, so two values serve the two real placeholders
    // and the text keeps 2 quotes.
    const Case cases[] = {
        {"apostrophe", R->Igual("T_VARCHAR", apostrophe, data::ft::String), {1}},
        {"injection text", R->Igual("T_VARCHAR", injection, data::ft::Variant), {2}},
        {"text longer than the column", R->Igual("T_VARCHAR", QString(100, u'x'), data::ft::String), {}},
        {"like with apostrophe", R->Como("T_VARCHAR", QStringLiteral("D'Á"), data::ft::String), {1}},
        {"like with wildcards", R->Como("T_VARCHAR", QStringLiteral("%' or%"), data::ft::String), {2}},
        {"like with one-letter wildcard", R->Como("T_VARCHAR", QStringLiteral("_'%"), data::ft::String), {1, 2}},
        {"fixed-length text", R->Igual("T_CHAR", "abc", data::ft::String), {1}},
        {"fraction against integers", R->Igual("N_INTEGER", 1.6, data::ft::Float), {}},
        {"greater than a fraction", R->Maior("N_INTEGER", 1.5, data::ft::Variant), {1, 2}},
        {"beyond a small integer", R->Igual("N_SMALLINT", 100000, data::ft::Integer), {}},
        {"more decimals than the column", R->Igual("N_NUMERIC", 0.125, data::ft::Float), {}},
        {"decimals", R->Igual("N_NUMERIC", 0.13, data::ft::Float), {1}},
        {"currency", R->Igual("N_NUMERIC", Variant::currency(10), data::ft::BCD), {2}},
        {"four decimals", R->Igual("N_NUMERIC", 0.125, data::ft::BCD), {}},
        {"double", R->Menor("N_DOUBLE", 0, data::ft::Float), {2}},
        {"date", R->Igual("D_DATE", moment, data::ft::Date), {1}},
        {"time", R->Igual("D_TIME", moment, data::ft::Time), {1}},
        {"date-time to the second", R->Igual("D_TIMESTAMP", moment, data::ft::DateTime), {1}},
        {"days of a time stamp", R->Entre("D_TIMESTAMP", moment, moment, data::ft::Variant), {}},
        {"between dates", R->Entre("D_TIMESTAMP", moment, Variant(DateTime::encodeDate(2024, 3, 6)), data::ft::Variant),
         {1}},
        {"between dates of a date", R->Entre("D_DATE", moment, Variant(DateTime::encodeDate(2024, 3, 6)), data::ft::Variant),
         {1, 2}},
        {"in with Null", R->Em("N_INTEGER", array({Variant(2), null}), data::ft::Integer), {1}},
        {"in of texts", R->Em("T_VARCHAR", array({Variant(injection), Variant(apostrophe)}), data::ft::String), {1, 2}},
        {"null value", R->Igual("N_INTEGER", null, data::ft::Integer), {3}},
        {"not null", R->NaoNulo("T_CHAR"), {1}},
        {"or", R->Ou(R->Igual("N_INTEGER", 3, data::ft::Integer), R->Como("T_VARCHAR", "D'", data::ft::String)), {1, 2}},
        {"sql criterion",
         R->Sql("N_INTEGER = ? or T_VARCHAR = ? or T_VARCHAR = '?'", array({Variant(3), Variant(apostrophe)}),
                data::ft::Variant),
         {1, 2},
         2},
    };
    auto query = data::ConsultaFactory()->NewConsulta();
    data::ISQLObjPtr builder = query->GetSQLBuilder();
    builder->SetFields(QStringLiteral("ID"));
    builder->SetFrom(QStringLiteral("TESTE_TIPOS"));
    builder->SetOrderBy(QStringLiteral("ID"));
    for (const Case& c : cases) {
        const data::ICriteriaPtr criteria = data::CriteriaFactory()->NovaCriteria();
        criteria->Add(c.criterion);
        // Replaces the criteria of the previous case; the one query and builder serve the whole
        // table, so nothing may carry over between cases.
        builder->SetCriteria(criteria);
        builder->Build();
        QList<int> ids;
        // Caught per case, so that an error is reported under the case's name and the remaining
        // cases still run.
        try {
            query->Open();
            for (; !query->GetEof(); query->Next())
                ids << query->FieldByName("ID").AsInteger();
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.what << ": " << e.what();
        }
        EXPECT_EQ(ids, c.ids) << c.what;
        // The injection text alone holds four quotes, so a value written into the statement would
        // show up in this count.
        EXPECT_EQ(query->GetSQL().Text().count(u'\''), c.quotes) << c.what << ": values never go into the text";
    }

    // Other values of the same criteria: the same statement text, the new values' rows;
    // the builder's row limit keeps working with the parameters.
    const auto byText = [&](const QString& text) {
        // With one row allowed and ID order, the result is the lowest ID whose text differs:
        // excluding the apostrophe text (row 1) gives 2, excluding the injection text (row 2)
        // gives 1.
        const data::ICriteriaPtr criteria = data::CriteriaFactory()->NovaCriteria();
        criteria->Add(R->Diferente("T_VARCHAR", text, data::ft::String));
        builder->SetCriteria(criteria);
        builder->SetFirst(1);
        builder->Build();
        query->Open();
        return std::make_pair(query->GetSQL().Text(), query->FieldByName("ID").AsInteger());
    };
    const auto [firstText, firstId] = byText(apostrophe);
    const auto [secondText, secondId] = byText(injection);
    EXPECT_EQ(secondText, firstText);
    EXPECT_EQ(firstId, 2);
    EXPECT_EQ(secondId, 1);
}

TEST_P(ConsultaTest, DatabaseErrorsReachTheCallerUnchanged)
{
    StartGlobal();
    EXPECT_THROW(Query("selec * from TESTE_USUARIOS")->Open(), platform::EDatabaseError);
    EXPECT_THROW(Query("select * from NAO_EXISTE")->Open(), platform::EDatabaseError);
    // Stays outside the try block, so that a failure of this first insert is not taken for the
    // duplicate-key error expected from the second.
    Query("insert into TESTE_USUARIOS (ACODUSUARIO) values ('ANA')")->Execute();
    try {
        Query("insert into TESTE_USUARIOS (ACODUSUARIO) values ('ANA')")->Execute();
        FAIL() << "no error";
    } catch (const platform::EDatabaseError& e) {
        EXPECT_TRUE(e.IsUniqueViolation()) << e.what();
    }
}

// A read-and-edit module over one query, written by its own statements.
class TUsuariosConsulta : public data::TConsulta
{
public:
    // Only a modify statement is supplied, so this module can write back edits but has no
    // statement for inserts or deletes. The OLD_ prefix binds the key as it was before the edit,
    // which finds the row even when the key itself was changed.
    TUsuariosConsulta()
    {
        m_update.SetModifySQL(QStringLiteral("update TESTE_USUARIOS set NIVEL = :NIVEL where ACODUSUARIO = :OLD_ACODUSUARIO"));
        qryDados.SetUpdateObject(&m_update);
        GetSQL().SetText(QStringLiteral("select * from TESTE_USUARIOS order by ACODUSUARIO"));
    }

private:
    // qryDados is given this object's address, so it lives in the module and not in the
    // constructor.
    platform::TIBUpdateSQL m_update;
};

TEST_P(ConsultaTest, ApplyUpdatesRaisesTheFirstErrorAndKeepsTheChange)
{
    StartGlobal();
    FillUsers();
    auto module = std::make_shared<TUsuariosConsulta>();
    module->Open();
    module->Edit();
    module->SetFieldValue("NIVEL", -1); // breaks the table's check
    // Post keeps the change in the module without sending it, which is why it stands outside the
    // try block; the table's check is met only at ApplyUpdates.
    module->Post();
    try {
        module->ApplyUpdates();
        FAIL() << "no error";
    } catch (const platform::EDatabaseError& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_TRUE(module->GetDataSet().UpdatesPending());

    // The module is still on ANA, the first row by code, so this edit replaces the rejected -1
    // with 7 and the pending change can then be applied.
    module->Edit();
    module->SetFieldValue("NIVEL", 7);
    module->Post();
    module->ApplyUpdates();
    EXPECT_FALSE(module->GetDataSet().UpdatesPending());
    // A separate query reads the value back, so the 7 comes from the database and not from the
    // module's own buffer.
    auto check = Query("select NIVEL from TESTE_USUARIOS where ACODUSUARIO = 'ANA'");
    check->Open();
    EXPECT_EQ(check->FieldByName("NIVEL").AsInteger(), 7);
}

TEST_P(ConsultaTest, FactoryIsAnExplicitService)
{
    // Used in place of StartGlobal, so that the factory does not exist yet and asking for it
    // throws. It becomes available only between CreateConsultaFactory and FreeConsultaFactory.
    CreateStation(false);
    EXPECT_THROW(data::ConsultaFactory(), core::EOperacaoInvalida);
    data::CreateConnection();
    data::CreateConsultaFactory();
    EXPECT_TRUE(data::ConsultaFactory());
    data::FreeConsultaFactory();
    EXPECT_THROW(data::ConsultaFactory(), core::EOperacaoInvalida);
}

// Tests written with TEST_P run only for the parameters their suite is instantiated with.
PDV_DB_BACKENDS(ConsultaTest);

} // namespace
