/*
 * Checks decimal rounding and truncation of amounts, then bit tests, tolerant comparison, and the
 * MD5 text and row seal of the crypt service. The rounding tests run tables of cases through
 * TruncTo or RoundABNT and hand the results to one helper that compares them as doubles. The two
 * functions count decimals with opposite signs: two decimals are -2 for TruncTo and 2 for
 * RoundABNT. The seal test changes a setting shared through static calls and has to put it back.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "core/CryptService.h"
#include "core/Rounding.h"

using core::RoundABNT;
using core::TruncTo;

namespace {

// One table row. The sign of digits follows the function under test, so rows cannot be moved
// between the TruncTo and RoundABNT tables unchanged.
struct RoundCase
{
    double value;
    int digits;
    double expected;
};

// Compared as doubles: the stored columns are double precision.
void ExpectRounded(core::Extended result, double expected, const RoundCase& c)
{
    // The comparison is exact, with no tolerance: the result must be the same double as the
    // expected literal.
    EXPECT_EQ(static_cast<double>(result), expected) << "value " << c.value << " digits " << c.digits;
}

// Truncation drops the extra decimals unless the value is within a small distance of the next
// unit. In hundredths, 10.4594 is 1045.94 and is cut to 1045, while 10.4596 is 1045.96 and becomes
// 1046. A plain half such as 2.675 is still cut to 2.67.
TEST(TruncToTest, PositiveValuesKeepTheUnitTheyAlmostReach)
{
    const RoundCase cases[] = {
        {1.15, -2, 1.15},          {10.456, -2, 10.45},      {10.4594, -2, 10.45}, {10.4596, -2, 10.46},
        {1.9994, -2, 1.99},        {1.9996, -2, 2.00},       {2.675, -2, 2.67},    {19.99 * 3, -2, 59.97},
        {123456.789, -2, 123456.78}, {1.23456, -3, 1.234},   {2.00096, -3, 2.001}, {0, -2, 0},
        {0, -3, 0},                {0, 0, 0},                {7.0, -2, 7.0},       {0.07, -2, 0.07},
    };
    for (const auto& c : cases)
        ExpectRounded(TruncTo(c.value, static_cast<int8_t>(c.digits)), c.expected, c);
}

// Negative amounts (refunds, reversals) mirror the positive ones: an exact -5.00 stays
// -5.00 instead of drifting one cent toward zero.
TEST(TruncToTest, NegativeValuesMirrorPositiveOnes)
{
    // -1.2396 is -123.96 hundredths and goes to -124, while -1.234 is cut to -1.23.
    const RoundCase cases[] = {
        {-1.234, -2, -1.23}, {-1.2396, -2, -1.24}, {-1.10, -2, -1.10}, {-5.00, -2, -5.00}, {-1.15, -2, -1.15},
        {-2.00096, -3, -2.001},
    };
    for (const auto& c : cases)
        ExpectRounded(TruncTo(c.value, static_cast<int8_t>(c.digits)), c.expected, c);
}

// On a tie the kept digit becomes even: 2.345 gives 2.34 and 2.355 gives 2.36. A value counts as a
// tie within a tolerance, so 2.3450000001 still gives 2.34 but 2.34500001 is above it and gives
// 2.35.
TEST(RoundABNTTest, HalfToEvenWithinTolerance)
{
    const RoundCase cases[] = {
        {2.345, 2, 2.34},        {2.355, 2, 2.36},       {2.365, 2, 2.36}, {1.015, 2, 1.02}, {1.025, 2, 1.02},
        {0.125, 2, 0.12},        {0.135, 2, 0.14},       {2.3449, 2, 2.34}, {2.3451, 2, 2.35},
        {2.3450000001, 2, 2.34}, {2.34500001, 2, 2.35},  {2.995, 2, 3.00},  {0.675, 2, 0.68},
        {0.625, 2, 0.62},        {1.0, 2, 1.0},          {0, 2, 0},
    };
    for (const auto& c : cases)
        ExpectRounded(RoundABNT(c.value, c.digits), c.expected, c);
}

// With no decimals the units digit decides the tie (3.5 -> 4, 2.5 -> 2), and negative
// values mirror positive ones instead of being cut toward zero.
TEST(RoundABNTTest, ZeroDecimalsAndNegativesAreSymmetric)
{
    const RoundCase cases[] = {
        {3.5, 0, 4}, {2.5, 0, 2}, {2.6, 0, 3}, {0.5, 0, 0}, {-2.345, 2, -2.34}, {-2.355, 2, -2.36},
        {-2.349, 2, -2.35}, {-3.5, 0, -4}, {-2.5, 0, -2},
    };
    for (const auto& c : cases)
        ExpectRounded(RoundABNT(c.value, c.digits), c.expected, c);
}

TEST(RoundABNTTest, NegativeDecimalsGiveTheIntegerPart)
{
    // A negative count neither rounds to tens (160) nor to the nearest unit (158); the fraction is
    // simply dropped.
    EXPECT_EQ(static_cast<double>(RoundABNT(157.8, -1)), 157.0);
}

TEST(IsBitSetTest, BitNumberIsTakenModulo32)
{
    EXPECT_EQ(core::IsBitSet(0x80000000u, 31), 1);
    // 63 modulo 32 is 31, so this asks for the same top bit as the line above.
    EXPECT_EQ(core::IsBitSet(0x80000000u, 63), 1);
    EXPECT_EQ(core::IsBitSet(0x80000000u, 0), 0);
    EXPECT_EQ(core::IsBitSet(5u, 2), 1);
    EXPECT_EQ(core::IsBitSet(5u, 1), 0);
}

// What is stored is the double nearest the amount in cents: the sums of a till day (100 +
// 30,33 - 20,17 is 120.15999999999998 in binary) and every whole number of cents, by both
// rules.
TEST(RoundCentsTest, GivesTheDoubleNearestTheCents)
{
    const struct
    {
        double valor;
        double esperado;
    } casos[] = {
        {110.0 + 30.33 - 20.17, 120.16}, {0.1 + 0.2, 0.3},  {24.90 + 18.56, 43.46}, {547.9999999999999, 548.0},
        {-(0.1 + 0.2), -0.3},            {2.345, 2.34},     {2.355, 2.36},          {17.99512, 18.00},
    };
    for (const auto& c : casos)
        EXPECT_EQ(core::RoundCents(c.valor), c.esperado) << c.valor;
    // Walks each cent from -1000.00 to 3000.00.
    for (int centavos = -100000; centavos <= 300000; ++centavos) {
        const double valor = centavos / 100.0;
        ASSERT_EQ(core::RoundCents(valor), valor) << centavos;
        // Moves to the adjacent double above, then below; an error of one binary step must
        // disappear in both directions.
        ASSERT_EQ(core::RoundCents(std::nextafter(valor, 1e9)), valor) << centavos;
        ASSERT_EQ(core::RoundCents(std::nextafter(valor, -1e9)), valor) << centavos;
        // Truncation is the risky rule here: 0.29 is stored slightly below 29 cents, and a bare
        // cut could give 0.28.
        ASSERT_EQ(static_cast<double>(TruncTo(valor, -2)), valor) << centavos;
    }
}

TEST(ToleranceTest, AmountsCompareWithinOneTenThousandth)
{
    // The limit itself still counts as zero; 0.00011 is beyond it. CompareValue likewise treats a
    // gap of 0.00005 as equal and one of 0.0002 as different.
    EXPECT_TRUE(core::IsZero(0.0001));
    EXPECT_FALSE(core::IsZero(0.00011));
    EXPECT_EQ(core::CompareValue(99.99995, 100.0), 0);
    EXPECT_EQ(core::CompareValue(99.9998, 100.0), -1);
    EXPECT_EQ(core::CompareValue(100.0002, 100.0), 1);
}

TEST(CryptServiceTest, Md5IsUpperHexOfSevenBitText)
{
    EXPECT_EQ(core::TCryptService::MD5(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(core::TCryptService::MD5(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    // Every character of code 128 or more hashes as "?".
    EXPECT_EQ(core::TCryptService::MD5(QStringLiteral("maçã")), core::TCryptService::MD5(QStringLiteral("ma??")));
    // The euro sign takes three bytes in UTF-8 but is replaced by a single "?", so the replacement
    // works per character.
    EXPECT_EQ(core::TCryptService::MD5(QStringLiteral("a€b")), core::TCryptService::MD5(QStringLiteral("a?b")));
}

// The seal is the MD5 of the seal text followed by the row text, in that order.
TEST(CryptServiceTest, RowSealUsesTheConfiguredSealText)
{
    // Kept for the restore at the end, since the text outlives this test and a changed one would
    // alter later seals.
    const QString saved = core::TCryptService::RowSealText();
    EXPECT_EQ(saved, core::TCryptService::DefaultRowSealText);
    EXPECT_EQ(core::TCryptService::RowSeal(QStringLiteral("123|abc")),
              core::TCryptService::MD5(core::TCryptService::DefaultRowSealText + QStringLiteral("123|abc")));
    core::TCryptService::SetRowSealText(QStringLiteral("outro"));
    EXPECT_EQ(core::TCryptService::RowSeal(QStringLiteral("x")), core::TCryptService::MD5(QStringLiteral("outrox")));
    core::TCryptService::SetRowSealText(saved);
}

} // namespace
