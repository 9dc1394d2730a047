/*
 * Converts between calendar values and a double that counts days from the epoch, with the time as
 * a fraction. Decoding a date or time goes through TrySplit, which checks the range and separates
 * whole days from milliseconds. Before the epoch the fraction is subtracted when a value is built,
 * and its size alone gives the time when it is read: -1.25 is 29/12/1899 06:00.
 */
#include "core/DateTime.h"

#include <cmath>

#include "core/Exceptions.h"
#include "core/FormatSettings.h"

namespace core {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
constexpr qint64 kFirstDay = -693593; // 01/01/0001
constexpr qint64 kLastDay = 2958465;  // 31/12/9999

[[noreturn]] void NotADateTime(double value)
{
    throw EConvertError(QStringLiteral("'%s' is not a valid date and time"), FloatToStr(value));
}

// Whole days and milliseconds of the day; the fraction counts forward from the day's
// start also for dates before the epoch. False for a count outside the calendar, which
// is checked before the cast to an integer (a huge double or NaN does not fit one).
bool TrySplit(double value, qint64& days, qint64& msOfDay)
{
    // The limits are one day wider on each side so that times within the first and last day pass.
    // The test is a negated "inside" because every comparison with NaN is false, which rejects it
    // here.
    if (!(value > double(kFirstDay - 1) && value < double(kLastDay + 1)))
        return false;
    const double whole = std::trunc(value);
    days = static_cast<qint64>(whole);
    msOfDay = std::llround(std::fabs(value - whole) * kMsPerDay);
    // Rounding can fill the whole day: 1.9999999999 yields 86400000 ms, which is carried and
    // becomes day 2 at 00:00.
    if (msOfDay >= 86400000) {
        msOfDay -= 86400000;
        days += value < 0 ? -1 : 1;
    }
    // Checked again because the carry may have stepped past the calendar's end.
    return days >= kFirstDay && days <= kLastDay;
}

void Split(double value, qint64& days, qint64& msOfDay)
{
    if (!TrySplit(value, days, msOfDay))
        NotADateTime(value);
}
} // namespace

bool DateTime::isValidDays(double days)
{
    qint64 d = 0, ms = 0;
    return TrySplit(days, d, ms);
}

bool DateTime::isValid() const
{
    return isValidDays(m_value);
}

DateTime DateTime::checked(double days)
{
    if (!isValidDays(days))
        NotADateTime(days);
    return DateTime(days);
}

bool DateTime::tryEncodeDate(int year, int month, int day, DateTime& out)
{
    // QDate accepts years outside 1 to 9999, hence the separate limits. On failure the output
    // keeps its old value. 30/12/1899 encodes as 0 and 01/01/1900 as 2.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    out = DateTime(static_cast<double>(kEpoch.daysTo(QDate(year, month, day))));
    return true;
}

bool DateTime::tryEncodeTime(int hour, int minute, int second, int msec, DateTime& out)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // The result lies from 0 up to but not including 1: 06:00 gives 21600000 / 86400000 = 0.25.
    out = DateTime((((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMsPerDay);
    return true;
}

DateTime DateTime::encodeDate(int year, int month, int day)
{
    DateTime out;
    if (!tryEncodeDate(year, month, day, out))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return out;
}

DateTime DateTime::encodeTime(int hour, int minute, int second, int msec)
{
    DateTime out;
    if (!tryEncodeTime(hour, minute, second, msec, out))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return out;
}

DateTime DateTime::encodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const DateTime d = encodeDate(year, month, day);
    const DateTime t = encodeTime(hour, minute, second, msec);
    // Day -1 at 06:00 has to be -1.25. Adding the time would give -0.75, which reads back as
    // 30/12/1899 18:00.
    return DateTime(d.value() < 0 ? d.value() - t.value() : d.value() + t.value());
}

// An invalid date gives the value 0, which cannot be told apart from a real 30/12/1899.
DateTime DateTime::fromQDate(const QDate& date)
{
    return date.isValid() ? DateTime(static_cast<double>(kEpoch.daysTo(date))) : DateTime();
}

DateTime DateTime::fromQTime(const QTime& time)
{
    return time.isValid() ? DateTime(time.msecsSinceStartOfDay() / kMsPerDay) : DateTime();
}

DateTime DateTime::fromQDateTime(const QDateTime& dateTime)
{
    const DateTime d = fromQDate(dateTime.date());
    const DateTime t = fromQTime(dateTime.time());
    return DateTime(d.value() < 0 ? d.value() - t.value() : d.value() + t.value());
}

DateTime DateTime::now()
{
    // Date and time come from a single clock reading, so midnight cannot fall between them.
    return fromQDateTime(QDateTime::currentDateTime());
}

DateTime DateTime::today()
{
    return fromQDate(QDate::currentDate());
}

QDate DateTime::date() const
{
    qint64 days = 0, ms = 0;
    Split(m_value, days, ms);
    return kEpoch.addDays(days);
}

QTime DateTime::time() const
{
    qint64 days = 0, ms = 0;
    Split(m_value, days, ms);
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

QDateTime DateTime::toQDateTime() const
{
    return QDateTime(date(), time());
}

void DateTime::decodeDate(int& year, int& month, int& day) const
{
    date().getDate(&year, &month, &day);
}

void DateTime::decodeTime(int& hour, int& minute, int& second, int& msec) const
{
    const QTime t = time();
    hour = t.hour();
    minute = t.minute();
    second = t.second();
    msec = t.msec();
}

DateTime DateTime::datePart() const
{
    // Plain arithmetic without the calendar check, so unlike date() it does not raise for a value
    // out of range.
    return DateTime(std::trunc(m_value));
}

DateTime DateTime::timePart() const
{
    // The absolute value keeps the time positive before the epoch: -1.25 gives 0.25.
    return DateTime(std::fabs(m_value - std::trunc(m_value)));
}

int DateTime::dayOfWeek() const
{
    // The remainder turns Sunday's 7 into 0, so Sunday gives 1, Monday 2 and Saturday 7.
    return date().dayOfWeek() % 7 + 1; // Qt: Monday 1 .. Sunday 7
}

} // namespace core
