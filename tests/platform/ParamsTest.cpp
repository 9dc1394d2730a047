/*
 * Checks two pieces of the platform layer: ConvertNamedParams, which turns `:name` markers in SQL
 * into `?` and lists the names, and TParams, the collection that holds values under those names.
 * The conversion is table-driven, one ConvertCase per run. The TParams test is a single sequence
 * in which each step builds on the parameters left by the ones before, so its indexes and counts
 * depend on statement order.
 */
#include <gtest/gtest.h>

#include "platform/DbTypes.h"
#include "platform/Params.h"

using platform::ConvertNamedParams;

namespace {

struct ConvertCase
{
    const char* sql;
    const char* expected;
    QStringList names;
};

class ConvertNamedParamsTest : public ::testing::TestWithParam<ConvertCase>
{
};

TEST_P(ConvertNamedParamsTest, MarkersBecomePositionalAndTextElsewhereIsUntouched)
{
    const ConvertCase& c = GetParam();
    // Starts non-empty so the comparison below fails if the function appends to the caller's list
    // instead of replacing it.
    QStringList names{QStringLiteral("stale")};
    EXPECT_EQ(ConvertNamedParams(QString::fromUtf8(c.sql), names), QString::fromUtf8(c.expected));
    EXPECT_EQ(names, c.names);
}

// A name used twice is listed twice, because each `?` needs its own entry: `:X ... :X` gives {"X",
// "X"}. Colons inside quotes, comments or `[1:2]` produce no name, and an unterminated quote runs
// to the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertNamedParamsTest,
    ::testing::Values(
        ConvertCase{"select * from t where a = :A and b=:b_2", "select * from t where a = ? and b=?", {"A", "b_2"}},
        ConvertCase{"update t set a = :A where id = :OLD_ID", "update t set a = ? where id = ?", {"A", "OLD_ID"}},
        ConvertCase{"where a = :X or b = :X", "where a = ? or b = ?", {"X", "X"}},
        ConvertCase{"select ':NAO', 'it''s :NAO', \"col:NAO\" from t where c = :C",
                    "select ':NAO', 'it''s :NAO', \"col:NAO\" from t where c = ?", {"C"}},
        ConvertCase{"select 1 -- :NAO here\nfrom t where d = :D", "select 1 -- :NAO here\nfrom t where d = ?", {"D"}},
        ConvertCase{"select /* :NAO\n :NAO */ :E from t", "select /* :NAO\n :NAO */ ? from t", {"E"}},
        ConvertCase{"select cast('10:30' as time), :Ação from t", "select cast('10:30' as time), ? from t", {"Ação"}},
        ConvertCase{"select ':unterminated", "select ':unterminated", {}},
        ConvertCase{"select a[1:2] from t", "select a[1:2] from t", {}}));

TEST(ParamsTest, NamesCompareWithoutCaseAndMissingOnesRaise)
{
    platform::TParams params;
    params.Add(QStringLiteral("Codigo")).SetAsInteger(7);
    params.Add(QStringLiteral("CODIGO")); // the same parameter
    EXPECT_EQ(params.Count(), 1);
    EXPECT_EQ(params.ParamByName(QStringLiteral("codigo")).AsInteger(), 7);
    EXPECT_TRUE(params.Add(QStringLiteral("NOVO")).IsNull());
    EXPECT_THROW(params.ParamByName(QStringLiteral("OUTRO")), platform::EDatabaseError);
    // Two parameters exist here, at 0 and 1, so 2 is the first index out of range.
    EXPECT_THROW(params[2], core::EListError);
    // Every spelling reaches the same parameter, however it was added.
    params.Add(QStringLiteral("acodproduto")).SetAsString(QStringLiteral("12"));
    for (const char* nome : {"acodproduto", "ACODPRODUTO", "AcodProduto"})
        EXPECT_EQ(params.IndexOf(QString::fromLatin1(nome)), 2) << nome;
    EXPECT_EQ(params.Add(QStringLiteral("ACODproduto")).AsString(), QStringLiteral("12"));
    EXPECT_EQ(params.Count(), 3);
    // The new list sets the order and the membership: ACODPRODUTO moves from 2 to 0 with its
    // value, Codigo from 0 to 1, and NOVO is dropped.
    params.Rebuild({QStringLiteral("ACODPRODUTO"), QStringLiteral("codigo")});
    EXPECT_EQ(params.Count(), 2);
    EXPECT_EQ(params.ParamByName(QStringLiteral("acodproduto")).AsString(), QStringLiteral("12"));
    EXPECT_EQ(params.IndexOf(QStringLiteral("Codigo")), 1);
    EXPECT_EQ(params.IndexOf(QStringLiteral("NOVO")), -1);
}

} // namespace
