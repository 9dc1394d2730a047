#include <gtest/gtest.h>

#include "core/DateTime.h"
#include "core/Exceptions.h"

using core::DateTime;

namespace {

TEST(DateTimeTest, DayCountsFromTheEpoch)
{
    EXPECT_EQ(DateTime::encodeDate(1899, 12, 30).value(), 0.0);
    EXPECT_EQ(DateTime::encodeDate(1900, 1, 1).value(), 2.0);
    EXPECT_EQ(DateTime::encodeDate(2024, 3, 5).value(), 45356.0);
    EXPECT_DOUBLE_EQ(DateTime::encodeDateTime(2024, 3, 5, 18, 0, 0, 0).value(), 45356.75);
    EXPECT_EQ(DateTime::encodeDate(1899, 12, 29).value(), -1.0);
}

TEST(DateTimeTest, DecodeRoundTripsToTheMillisecond)
{
    const DateTime dt = DateTime::encodeDateTime(2026, 12, 13, 23, 59, 59, 999);
    int y, m, d, h, n, s, z;
    dt.decodeDate(y, m, d);
    dt.decodeTime(h, n, s, z);
    EXPECT_EQ(std::tie(y, m, d, h, n, s, z), std::make_tuple(2026, 12, 13, 23, 59, 59, 999));
    EXPECT_EQ(dt.toQDateTime(), QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59, 999)));
    EXPECT_EQ(DateTime::fromQDateTime(dt.toQDateTime()), dt);
}

TEST(DateTimeTest, DatesBeforeTheEpochCountTheTimeForward)
{
    // -1.25 is 29/12/1899 06:00, as the stored day counts have it.
    const DateTime dt(-1.25);
    EXPECT_EQ(dt.date(), QDate(1899, 12, 29));
    EXPECT_EQ(dt.time(), QTime(6, 0));
    EXPECT_EQ(DateTime::encodeDateTime(1899, 12, 29, 6, 0, 0, 0).value(), -1.25);
}

TEST(DateTimeTest, InvalidPartsRaise)
{
    EXPECT_THROW(DateTime::encodeDate(2023, 2, 29), core::EConvertError);
    EXPECT_THROW(DateTime::encodeDate(2024, 13, 1), core::EConvertError);
    EXPECT_THROW(DateTime::encodeTime(24, 0, 0, 0), core::EConvertError);
    try {
        DateTime::encodeTime(1, 60, 0, 0);
        FAIL();
    } catch (const core::EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid argument to time encode"));
    }
    EXPECT_NO_THROW(DateTime::encodeDate(2024, 2, 29));
}

TEST(DateTimeTest, PartsAndWeekday)
{
    const DateTime dt = DateTime::encodeDateTime(2024, 3, 5, 12, 0, 0, 0);
    EXPECT_EQ(dt.datePart().value(), 45356.0);
    EXPECT_DOUBLE_EQ(dt.timePart().value(), 0.5);
    EXPECT_EQ(dt.dayOfWeek(), 3); // Tuesday
}

} // namespace
