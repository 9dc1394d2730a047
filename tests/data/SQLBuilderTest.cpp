/*
 * Checks the text that TSQL builds from its parts, the parameters it makes from criteria, and the
 * moment at which both change. A test sets fields, tables, conditions, grouping, order and row
 * limits, calls Build, and compares the stored text line by line with the result of Lines.
 * GetWhere answers from the current parts at once, while GetSQL and GetParams keep what the last
 * Build left. No database is used, so the expected strings are the whole contract for clause
 * order, parentheses, dialect and parameter names.
 */
#include <gtest/gtest.h>

#include "data/Criteria.h"
#include "data/SQLBuilder.h"

using namespace data;

namespace {

// Each line ends in CR LF, the last one too, so the expected text matches a statement whose final
// clause is also closed by a line break.
QString Lines(std::initializer_list<const char*> lines)
{
    QString text;
    for (const char* line : lines)
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    return text;
}

} // namespace

TEST(SQLBuilder, BuildsEveryClauseInOrder)
{
    TSQL sql(0);
    sql.SetFirst(10);
    sql.SetSkip(20);
    sql.SetFields(QStringLiteral("a, b"));
    sql.SetFrom(QStringLiteral("produtos p"));
    sql.GetConditions().append(QStringLiteral("p.ativo = 'T'"));
    sql.SetOrderBy(QStringLiteral("a"));
    sql.Build();
    EXPECT_EQ(sql.GetSQL(), Lines({"select first 10 skip 20 a, b", "from produtos p", "where (p.ativo = 'T')",
                                   "order by a"}));

    TSQL full(0);
    full.SetDistinct(true);
    full.SetFields(QStringLiteral("g, count(*)"));
    full.SetFrom(QStringLiteral("t"));
    // The second condition shows why each one gets its own parentheses: without them the "or"
    // would split the whole clause, and z = 3 alone would let a row through.
    full.SetConditions({QStringLiteral("x > 1"), QStringLiteral("y < 2 or z = 3"), QStringLiteral("w")});
    full.SetGroupBy(QStringLiteral("g"));
    full.SetHaving(QStringLiteral("count(*) > 1"));
    full.SetOrderBy(QStringLiteral("2 desc"));
    full.Build();
    EXPECT_EQ(full.GetSQL(), Lines({"select distinct g, count(*)", "from t", "where (x > 1) and (y < 2 or z = 3) and (w)",
                                    "group by g", "having count(*) > 1", "order by 2 desc"}));
}

TEST(SQLBuilder, RowLimitsFollowTheDialect)
{
    struct Case
    {
        int dialect, first, skip;
        const char* firstLine;
    };
    // Dialect 0 writes first and skip, dialect 1 writes top and drops the skip, and other numbers
    // write no limit. A first of -1 means no limit, while 0 is a real limit and is written. Skip
    // appears when it is above 0, so -2 is left out.
    const Case cases[] = {
        {0, -1, 0, "select a"},          {0, 0, 0, "select first 0 a"},
        {0, -1, 5, "select skip 5 a"},   {0, 3, 0, "select first 3 a"},
        {0, 3, -2, "select first 3 a"},  {1, 10, 5, "select top 10 a"},
        {1, -1, 5, "select a"},          {1, 0, 0, "select top 0 a"},
        {2, 10, 5, "select a"},          {-1, 10, 5, "select a"},
    };
    for (const Case& c : cases) {
        TSQL sql(c.dialect);
        sql.SetFields(QStringLiteral("a"));
        sql.SetFrom(QStringLiteral("t"));
        sql.SetFirst(c.first);
        sql.SetSkip(c.skip);
        sql.Build();
        EXPECT_EQ(sql.GetSQL(), Lines({c.firstLine, "from t"}))
            << "dialect " << c.dialect << " first " << c.first << " skip " << c.skip;
    }
}

TEST(SQLBuilder, WhereJoinsNonBlankConditions)
{
    TSQL sql(0);
    EXPECT_EQ(sql.GetWhere(), QString());

    // This is a reference to the builder's own list: what is appended here shows in GetWhere
    // without a setter or a Build.
    QStringList& conditions = sql.GetConditions();
    conditions << QStringLiteral("c1");
    EXPECT_EQ(sql.GetWhere(), QStringLiteral("(c1)"));
    conditions << QStringLiteral("c2") << QStringLiteral("c3");
    EXPECT_EQ(sql.GetWhere(), QStringLiteral("(c1) and (c2) and (c3)"));

    // A blank entry (an empty criteria list, for one) would give "()", which no database accepts.
    sql.SetConditions({QString(), QStringLiteral("c1"), QStringLiteral("  "), QStringLiteral("c2")});
    EXPECT_EQ(sql.GetWhere(), QStringLiteral("(c1) and (c2)"));

    // When all entries are blank the where line itself has to go, not just the empty parentheses.
    sql.SetConditions({QString()});
    sql.SetFields(QStringLiteral("*"));
    sql.SetFrom(QStringLiteral("t"));
    sql.Build();
    EXPECT_EQ(sql.GetSQL(), Lines({"select *", "from t"}));
}

TEST(SQLBuilder, TextChangesOnlyOnBuildAndNotifies)
{
    TSQL sql(0);
    int calls = 0;
    ISQLObj* sender = nullptr;
    QString seen;
    // The listener reads the text from its sender, which proves that Build stores the new
    // statement before it notifies.
    sql.SetOnChange([&](ISQLObj* s) {
        ++calls;
        sender = s;
        seen = s->GetSQL();
    });

    sql.SetFields(QStringLiteral("a"));
    sql.SetFrom(QStringLiteral("t"));
    EXPECT_EQ(sql.GetSQL(), QString());
    EXPECT_EQ(calls, 0);

    sql.Build();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, &sql);
    EXPECT_EQ(seen, Lines({"select a", "from t"}));

    // Changing the list leaves the built text as it was and does not call the listener; both wait
    // for the next Build.
    sql.GetConditions() << QStringLiteral("x = 1");
    EXPECT_EQ(sql.GetSQL(), Lines({"select a", "from t"}));
    sql.Build();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, Lines({"select a", "from t", "where (x = 1)"}));

    // Without a listener Build only stores the text.
    sql.SetOnChange(nullptr);
    sql.GetConditions().clear();
    sql.Build();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(sql.GetSQL(), Lines({"select a", "from t"}));
}

TEST(SQLBuilder, EmptyPartsGiveAnIncompleteStatement)
{
    // Build does not check that the parts are there. It writes select and from with nothing after
    // them, and leaves out the optional clauses.
    TSQL sql(0);
    sql.Build();
    EXPECT_EQ(sql.GetSQL(), Lines({"select ", "from "}));
    EXPECT_EQ(sql.GetFirst(), -1);
    EXPECT_EQ(sql.GetSkip(), 0);
    EXPECT_FALSE(sql.GetDistinct());
}

TEST(SQLBuilder, CriteriaValuesAreParametersInBothDialects)
{
    // Makes a new list per call with one equality and one range, so three values in this order:
    // name, low, high.
    const auto criteria = [](const core::Variant& name, const core::Variant& low, const core::Variant& high) {
        const ICriteriaPtr list = CriteriaFactory()->NovaCriteria();
        list->Add(Restricoes()->Igual(QStringLiteral("p.nome"), name, ft::String))
            ->Add(Restricoes()->Entre(QStringLiteral("p.valor"), low, high, ft::Float));
        return list;
    };
    // The criteria list joins the statement's own conditions as one more entry, in parentheses of
    // its own. The casts are the same for both dialects.
    const char* where = "where (p.ativo = :ATIVO) and ((p.nome = cast(:CRIT_1 as varchar(8191))) and (p.valor between "
                        "cast(:CRIT_2 as double precision) and cast(:CRIT_3 as double precision)))";
    struct Case
    {
        int dialect;
        const char* firstLine;
    };
    for (const Case& c : {Case{0, "select first 10 skip 20 a"}, Case{1, "select top 10 a"}}) {
        TSQL sql(c.dialect);
        int calls = 0;
        sql.SetOnChange([&](ISQLObj*) { ++calls; });
        sql.SetFirst(10);
        sql.SetSkip(20);
        sql.SetFields(QStringLiteral("a"));
        sql.SetFrom(QStringLiteral("produtos p"));
        // The statement's own :ATIVO stays in the text but is not among GetParams, which holds
        // just the three criteria values; the caller has to supply it.
        sql.GetConditions() << QStringLiteral("p.ativo = :ATIVO");
        EXPECT_EQ(sql.GetCriteria(), nullptr);
        sql.SetCriteria(criteria(core::Variant(QStringLiteral("D'ÁGUA")), core::Variant(1.5), core::Variant(10)));
        sql.Build();
        const QString text = sql.GetSQL();
        EXPECT_EQ(text, Lines({c.firstLine, "from produtos p", where})) << c.dialect;
        ASSERT_EQ(sql.GetParams().size(), 3);
        EXPECT_EQ(sql.GetParams().at(0).name, QStringLiteral("CRIT_1"));
        EXPECT_EQ(sql.GetParams().at(0).value, core::Variant(QStringLiteral("D'ÁGUA")));
        // The value was given as the integer 10 and is compared as 10.0, because the criterion
        // asks for ft::Float.
        EXPECT_EQ(sql.GetParams().at(2).value, core::Variant(10.0));

        // Other values, the same statement; the listener hears of each Build.
        sql.SetCriteria(criteria(core::Variant(QStringLiteral("x' or '1'='1")), core::Variant(-3), core::Variant(0.5)));
        EXPECT_EQ(sql.GetParams().at(0).value, core::Variant(QStringLiteral("D'ÁGUA"))) << "values of the last Build";
        sql.Build();
        EXPECT_EQ(sql.GetSQL(), text);
        EXPECT_EQ(sql.GetParams().at(0).value, core::Variant(QStringLiteral("x' or '1'='1")));
        EXPECT_EQ(sql.GetParams().at(1).value, core::Variant(-3.0));
        EXPECT_EQ(calls, 2);

        // Without criteria, or with empty ones, no condition and no values.
        sql.SetCriteria(CriteriaFactory()->NovaCriteria());
        sql.Build();
        EXPECT_EQ(sql.GetWhere(), QStringLiteral("(p.ativo = :ATIVO)"));
        EXPECT_TRUE(sql.GetParams().isEmpty());
        sql.SetCriteria(nullptr);
        sql.GetConditions().clear();
        sql.Build();
        EXPECT_EQ(sql.GetSQL(), Lines({c.firstLine, "from produtos p"}));
    }
}

TEST(SQLBuilder, CriteriaNamesAvoidTheStatementsOwnMarkers)
{
    TSQL sql(0);
    // Markers are placed in several clauses. CRIT_1, crit_2, CRIT_3 and CRIT_5 are taken, whatever
    // their case. CRIT_4 stands inside a quoted string and CRIT_6 in a comment, so those two names
    // are free and go to the two criteria.
    sql.SetFields(QStringLiteral("a, :CRIT_1 as b"));
    sql.SetFrom(QStringLiteral("proc(:crit_2)"));
    sql.GetConditions() << QStringLiteral("x = :CRIT_3 or y = ':CRIT_4'");
    sql.SetGroupBy(QStringLiteral("a"));
    sql.SetHaving(QStringLiteral("count(*) > :CRIT_5"));
    sql.SetOrderBy(QStringLiteral("a -- :CRIT_6"));
    const ICriteriaPtr criteria = CriteriaFactory()->NovaCriteria();
    criteria->Add(Restricoes()->Igual(QStringLiteral("a"), 1, ft::Integer))
        ->Add(Restricoes()->Igual(QStringLiteral("c"), 2, ft::Integer));
    sql.SetCriteria(criteria);
    // The names are already settled here, before Build, and the parameters listed after it carry
    // the same ones.
    EXPECT_EQ(sql.GetWhere(), QStringLiteral("(x = :CRIT_3 or y = ':CRIT_4') and ((a = cast(:CRIT_4 as integer)) and (c = "
                                             "cast(:CRIT_6 as integer)))"));
    sql.Build();
    ASSERT_EQ(sql.GetParams().size(), 2);
    EXPECT_EQ(sql.GetParams().at(0).name, QStringLiteral("CRIT_4"));
    EXPECT_EQ(sql.GetParams().at(1).name, QStringLiteral("CRIT_6"));
}
