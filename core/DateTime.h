#pragma once
// Date-time as the system stores and serialises it: days since 30/12/1899 plus the
// fraction of the day (negative values: the fraction still counts forward in the day).
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <compare>

namespace core {

class DateTime
{
public:
    constexpr DateTime() = default;
    constexpr explicit DateTime(double days) : m_value(days) {}

    constexpr double value() const { return m_value; }

    // Day counts of the calendar the system shows: 01/01/0001 up to 31/12/9999 23:59:59.999.
    // Anything else (huge counts, infinities, NaN, from a corrupt value) is no date:
    // decoding or formatting one raises EConvertError "'%s' is not a valid date and time".
    bool isValid() const;
    static bool isValidDays(double days);
    // Raises the error above when the count is outside the range.
    static DateTime checked(double days);

    // Raise EConvertError "Invalid argument to date encode" / "... time encode".
    static DateTime encodeDate(int year, int month, int day);
    static DateTime encodeTime(int hour, int minute, int second, int msec);
    static DateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);
    static bool tryEncodeDate(int year, int month, int day, DateTime& out);
    static bool tryEncodeTime(int hour, int minute, int second, int msec, DateTime& out);

    static DateTime fromQDate(const QDate& date);
    static DateTime fromQTime(const QTime& time);
    static DateTime fromQDateTime(const QDateTime& dateTime); // local wall time
    static DateTime now();
    static DateTime today();

    void decodeDate(int& year, int& month, int& day) const;
    void decodeTime(int& hour, int& minute, int& second, int& msec) const;
    QDate date() const;
    QTime time() const;
    QDateTime toQDateTime() const; // local wall time

    DateTime datePart() const;
    DateTime timePart() const;
    int dayOfWeek() const; // 1 = Sunday .. 7 = Saturday

    constexpr auto operator<=>(const DateTime&) const = default;

private:
    double m_value = 0;
};

} // namespace core
