#include <gtest/gtest.h>

#include "data/SQLBuilder.h"

using namespace data;

namespace {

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

    QStringList& conditions = sql.GetConditions();
    conditions << QStringLiteral("c1");
    EXPECT_EQ(sql.GetWhere(), QStringLiteral("(c1)"));
    conditions << QStringLiteral("c2") << QStringLiteral("c3");
    EXPECT_EQ(sql.GetWhere(), QStringLiteral("(c1) and (c2) and (c3)"));

    // A blank entry (an empty criteria list, for one) would give "()", which no database accepts.
    sql.SetConditions({QString(), QStringLiteral("c1"), QStringLiteral("  "), QStringLiteral("c2")});
    EXPECT_EQ(sql.GetWhere(), QStringLiteral("(c1) and (c2)"));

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
    TSQL sql(0);
    sql.Build();
    EXPECT_EQ(sql.GetSQL(), Lines({"select ", "from "}));
    EXPECT_EQ(sql.GetFirst(), -1);
    EXPECT_EQ(sql.GetSkip(), 0);
    EXPECT_FALSE(sql.GetDistinct());
}
