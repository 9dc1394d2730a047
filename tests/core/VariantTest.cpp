/*
 * Checks the variant type that the serialisation and XML tests build on: its two kinds of absent
 * value, conversions between types, equality, arrays and the exchange with QVariant. Values are
 * built by constructors or by factories that fix the type, then read back through conversions that
 * raise EConvertError when the content does not fit. Equality looks at numeric value rather than
 * type, so a test that cares about the type has to compare it separately.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/Exceptions.h"
#include "core/Variant.h"

using core::Variant;
using core::VarType;

namespace {

TEST(VariantTest, UnassignedAndNullAreDifferent)
{
    const Variant empty;
    const Variant null = Variant::null();
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(null.isNull());
    EXPECT_FALSE(null.isEmpty());
    EXPECT_NE(empty, null);
    EXPECT_EQ(null, Variant::null());
    // QString treats null and empty strings as equal, so this holds for either result.
    EXPECT_EQ(null.toString(), QString());
}

TEST(VariantTest, TypesAndConversions)
{
    EXPECT_EQ(Variant(5).type(), VarType::Integer);
    EXPECT_EQ(Variant(int64_t{5}).type(), VarType::Int64);
    // Text conversion uses a decimal comma in both directions, as the "2,5" case below confirms.
    EXPECT_EQ(Variant(1.5).toString(), QStringLiteral("1,5"));
    EXPECT_EQ(Variant(true).toString(), QStringLiteral("True"));
    EXPECT_EQ(Variant(QStringLiteral("42")).toInt(), 42);
    EXPECT_EQ(Variant(QStringLiteral("2,5")).toFloat(), 2.5L);
    EXPECT_EQ(Variant::ofType(VarType::Byte, 300).toInt(), 44); // narrowed like the byte it is
    // Currency keeps four decimals as an integer: 12.34567 scales to 123456.7 and rounds to
    // 123457, where truncation would give 123456.
    EXPECT_EQ(Variant::currency(12.34567L).currencyScaled(), 123457);
    EXPECT_THROW(Variant(QStringLiteral("abc")).toInt(), core::EConvertError);
    EXPECT_THROW(Variant().toInt(), core::EConvertError);

    // Day counts outside the calendar: refused where read as a date, never formatted.
    const Variant outside[] = {Variant(core::DateTime(1e300)), Variant(1e300),
                               Variant(core::DateTime(std::numeric_limits<double>::quiet_NaN())),
                               Variant(std::numeric_limits<double>::quiet_NaN())};
    // The checks after this loop pick entries by index: 0 and 2 are dates, 1 is a plain number.
    // Keep the order when adding cases.
    for (const Variant& v : outside)
        EXPECT_THROW(v.toDateTime(), core::EConvertError);
    EXPECT_THROW(outside[0].toString(), core::EConvertError);
    EXPECT_THROW(outside[2].toQVariant(), core::EConvertError);
    EXPECT_EQ(outside[1].toString(), QStringLiteral("1E300")); // as a number it is fine
}

// Integer, Int64 and Double compare across types, but Null is not taken for zero.
TEST(VariantTest, EqualityComparesNumbersByValue)
{
    EXPECT_EQ(Variant(0), Variant(0.0));
    EXPECT_EQ(Variant(2), Variant(int64_t{2}));
    EXPECT_NE(Variant(QStringLiteral("a")), Variant(QStringLiteral("b")));
    EXPECT_NE(Variant(0), Variant::null());
}

TEST(VariantTest, ArraysKeepTheirBoundsAndCopyOnWrite)
{
    Variant a = Variant::array(VarType::Variant, 5, 7);
    EXPECT_TRUE(a.isArray());
    EXPECT_EQ(a.lowBound(), 5);
    EXPECT_EQ(a.highBound(), 7);
    a.setElement(6, Variant(QStringLiteral("x")));
    // The copy may share storage with the original until one of them is written to; setting
    // element 6 in b must leave the text in a untouched.
    Variant b = a;
    b.setElement(6, Variant(1));
    EXPECT_EQ(a.element(6), Variant(QStringLiteral("x")));
    EXPECT_EQ(b.element(6), Variant(1));
    EXPECT_THROW(a.element(8), core::EConvertError);
}

TEST(VariantTest, QVariantRoundTrip)
{
    // An invalid QVariant maps to unassigned and one holding nullptr maps to Null, so the
    // difference between the two survives the exchange.
    EXPECT_TRUE(Variant::fromQVariant(QVariant()).isEmpty());
    EXPECT_TRUE(Variant::fromQVariant(QVariant::fromValue(nullptr)).isNull());
    EXPECT_EQ(Variant::fromQVariant(Variant(3).toQVariant()), Variant(3));
    const core::DateTime dt = core::DateTime::encodeDateTime(2024, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(Variant::fromQVariant(Variant(dt).toQVariant()).toDateTime(), dt);
}

} // namespace
