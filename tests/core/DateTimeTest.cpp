/*
 * Pins down DateTime as a signed count of days from 30/12/1899, with the time of day held in the
 * fraction. Values are built from calendar parts and compared with the raw count, then decoded
 * again and passed through QDateTime and back. The limits differ by entry point: impossible
 * calendar parts raise EConvertError while encoding, but a raw count outside years 1 to 9999 can
 * be constructed and raises only when its date, time or text is asked for.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/FormatSettings.h"
#include "tests/TestUtil.h"

using core::DateTime;
using testutil::MessageOf;

namespace {

TEST(DateTimeTest, DayCountsFromTheEpoch)
{
    EXPECT_EQ(DateTime::encodeDate(1899, 12, 30).value(), 0.0);
    EXPECT_EQ(DateTime::encodeDate(1900, 1, 1).value(), 2.0);
    EXPECT_EQ(DateTime::encodeDate(2024, 3, 5).value(), 45356.0);
    // 18:00 is 18/24 of a day, so 0.75 is added to the 45356 of the date.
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
    // The whole part, -1, picks the day and the size of the fraction gives the time: 0.25 × 24 = 6
    // hours after midnight. So -1.25 is later than -1.0, and raw counts before the epoch do not
    // sort by time.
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
        // Reached only when nothing was thrown. EXPECT_THROW checks just the type, hence the try
        // block to read the message.
        FAIL();
    } catch (const core::EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid argument to time encode"));
    }
    EXPECT_NO_THROW(DateTime::encodeDate(2024, 2, 29));
}

TEST(DateTimeTest, CountsOutsideTheCalendarRaiseInsteadOfInventingADate)
{
    // 1e300 and NaN come from a corrupt stored variant; the others sit just outside
    // 01/01/0001 .. 31/12/9999 23:59:59.999.
    const struct
    {
        double days;
        const char* text;
    } outside[] = {
        {1e300, "1E300"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-1e300, "-1E300"},
        {-693594.0, "-693594"},
        {2958466.0, "2958466"},
        {2958465.9999999999, "2958466"}, // rounds to the next millisecond day
    };
    for (const auto& c : outside) {
        const DateTime dt(c.days);
        EXPECT_FALSE(dt.isValid()) << c.text;
        const QString expected = QStringLiteral("'%1' is not a valid date and time").arg(QString::fromUtf8(c.text));
        EXPECT_EQ(MessageOf<core::EConvertError>([&] { dt.date(); }), expected);
        EXPECT_EQ(MessageOf<core::EConvertError>([&] { dt.time(); }), expected);
        EXPECT_EQ(MessageOf<core::EConvertError>([&] { core::DateTimeToStr(dt); }), expected);
        EXPECT_EQ(MessageOf<core::EConvertError>([&] { core::FormatDateTime(QStringLiteral("yyyy"), dt); }), expected);
        // checked() raises at once for a raw count that the constructor lets through.
        EXPECT_EQ(MessageOf<core::EConvertError>([&] { DateTime::checked(c.days); }), expected);
    }
    // -693593.75 is below -693593 yet still valid, because its 0.75 counts forward to 18:00 on the
    // same first day. At the other end 0.99998 × 86400 is 86398.27 seconds, shown as 23:59:58. A
    // count with no fraction prints the date alone.
    const struct
    {
        double days;
        const char* text;
    } edges[] = {
        {-693593.0, "01/01/0001"},
        {-693593.75, "01/01/0001 18:00:00"},
        {2958465.0, "31/12/9999"},
        {2958465.99998, "31/12/9999 23:59:58"},
    };
    for (const auto& c : edges) {
        EXPECT_TRUE(DateTime(c.days).isValid()) << c.text;
        EXPECT_EQ(core::DateTimeToStr(DateTime(c.days)), QString::fromUtf8(c.text));
    }
}

TEST(DateTimeTest, PartsAndWeekday)
{
    const DateTime dt = DateTime::encodeDateTime(2024, 3, 5, 12, 0, 0, 0);
    EXPECT_EQ(dt.datePart().value(), 45356.0);
    EXPECT_DOUBLE_EQ(dt.timePart().value(), 0.5);
    // Days are numbered from Sunday = 1, which makes Tuesday 3.
    EXPECT_EQ(dt.dayOfWeek(), 3); // Tuesday
}

} // namespace
