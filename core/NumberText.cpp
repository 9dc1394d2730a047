/*
 * Turns a binary floating point value into decimal text in three layouts: fixed decimals, general
 * and scientific. Each layout first sets NaN and the infinities aside, then has Expand print the
 * value as 18 decimal digits plus an exponent, and RoundTo cut that digit string. What follows
 * only picks digits by position, so no more binary arithmetic can change them. Nothing is kept
 * between calls.
 */
#include "core/NumberText.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace core::NumberText {

namespace {

// value = 0.d1d2d3... x 10^(exponent + 1); digits has no sign.
struct Digits
{
    // digits[0] stands at the place 10^exponent: 1234.5 starts "12345" with exponent 3, and 0.05
    // starts "5" with exponent -2.
    std::string digits;
    int exponent = 0;
    bool negative = false;
    bool zero = true;
};

Digits Expand(long double value)
{
    Digits d;
    d.negative = std::signbit(value) && value != 0;
    const long double a = std::fabs(value);
    if (a == 0)
        return d;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17Le", a); // 18 significant digits
    const std::string s(buf);
    const auto e = s.find('e');
    // Joins the digit before the decimal separator to the 17 after it; index 1, the separator
    // itself, is skipped whatever character it is.
    d.digits = s.substr(0, 1) + s.substr(2, e - 2);
    d.exponent = std::stoi(s.substr(e + 1));
    d.zero = false;
    return d;
}

// Keeps `keep` leading digits, rounding half away from zero.
void RoundTo(Digits& d, int keep)
{
    if (d.zero)
        return;
    if (keep < 0) {
        d = Digits{};
        return;
    }
    // The first dropped digit is the leading one, so a '0' goes in front to take the carry: 0.6
    // with no decimals becomes "06" and rounds to "1" with exponent 0, while 0.4 ends as zero.
    if (keep == 0) {
        d.digits.insert(d.digits.begin(), '0');
        d.exponent += 1;
        keep = 1;
    }
    if (static_cast<size_t>(keep) < d.digits.size()) {
        const bool up = d.digits[keep] >= '5';
        d.digits.resize(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0 && d.digits[i] == '9') {
                d.digits[i] = '0';
                --i;
            }
            // The carry ran through every kept digit: 9.996 cut to "999" turns to "000", then to
            // "100" with exponent 1, which is 10.00.
            if (i < 0) {
                d.digits.insert(d.digits.begin(), '1');
                d.digits.pop_back();
                d.exponent += 1;
            } else {
                ++d.digits[i];
            }
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d = Digits{};
    else
        while (d.digits.size() > 1 && d.digits.front() == '0') {
            d.digits.erase(d.digits.begin());
            d.exponent -= 1;
        }
}

char DigitAt(const Digits& d, int index)
{
    // Trailing zeros are stripped by RoundTo and small values have negative positions, so both
    // sides of the string read as '0'.
    return index >= 0 && static_cast<size_t>(index) < d.digits.size() ? d.digits[index] : '0';
}

std::optional<QString> NonFinite(long double value)
{
    // Has to run before Expand, whose parsing relies on the 'e' that "nan" and "inf" do not have.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    return std::nullopt;
}

int ClampPrecision(int precision)
{
    // Out of range falls back to 15, not to the nearest limit; 18 is as many digits as Expand
    // gives.
    return precision < 1 || precision > 18 ? 15 : precision;
}

QString Group(const QString& integer, QChar separator)
{
    if (separator.isNull() || integer.size() <= 3)
        return integer;
    QString out;
    const qsizetype n = integer.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Counts from the right: with 7 digits a separator goes before indexes 1 and 4, as in
        // 1.234.567.
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += integer.at(i);
    }
    return out;
}

} // namespace

QString fixed(long double value, int decimals, QChar decimalSeparator, QChar thousandSeparator)
{
    if (const auto special = NonFinite(value))
        return *special;
    if (decimals < 0)
        decimals = 0;
    Digits d = Expand(value);
    RoundTo(d, d.exponent + 1 + decimals);
    QString integer;
    QString fraction;
    if (d.zero) {
        integer = QStringLiteral("0");
    } else {
        for (int i = 0; i <= d.exponent; ++i)
            integer += QChar::fromLatin1(DigitAt(d, i));
        if (integer.isEmpty())
            integer = QStringLiteral("0");
    }
    for (int k = 1; k <= decimals; ++k)
        fraction += QChar::fromLatin1(d.zero ? '0' : DigitAt(d, d.exponent + k));
    QString out = Group(integer, thousandSeparator);
    if (decimals > 0)
        out += decimalSeparator + fraction;
    // A negative value that rounds to zero loses its sign: -0.004 with two decimals shows 0.00.
    if (d.negative && !d.zero)
        out.prepend(u'-');
    return out;
}

QString general(long double value, int precision, QChar decimalSeparator)
{
    if (const auto special = NonFinite(value))
        return *special;
    precision = ClampPrecision(precision);
    Digits d = Expand(value);
    RoundTo(d, precision);
    if (d.zero)
        return QStringLiteral("0");
    QString out;
    // Uses the exponent after rounding: 999.6 with precision 3 becomes 1000, four integer digits,
    // and so shows as 1E3.
    if (d.exponent + 1 <= precision && d.exponent >= -5) {
        if (d.exponent < 0) {
            out = QStringLiteral("0") + decimalSeparator + QString(-d.exponent - 1, u'0');
            out += QString::fromStdString(d.digits);
        } else {
            for (int i = 0; i <= d.exponent; ++i)
                out += QChar::fromLatin1(DigitAt(d, i));
            if (static_cast<int>(d.digits.size()) > d.exponent + 1)
                out += decimalSeparator + QString::fromStdString(d.digits.substr(d.exponent + 1));
        }
    } else {
        out = QChar::fromLatin1(d.digits[0]);
        if (d.digits.size() > 1)
            out += decimalSeparator + QString::fromStdString(d.digits.substr(1));
        out += QStringLiteral("E") + QString::number(d.exponent);
    }
    if (d.negative)
        out.prepend(u'-');
    return out;
}

QString scientific(long double value, int precision, QChar decimalSeparator)
{
    if (const auto special = NonFinite(value))
        return *special;
    precision = ClampPrecision(precision);
    Digits d = Expand(value);
    RoundTo(d, precision);
    QString mantissa;
    int exponent = 0;
    if (d.zero) {
        mantissa = QStringLiteral("0");
    } else {
        mantissa = QChar::fromLatin1(d.digits[0]);
        exponent = d.exponent;
    }
    if (precision > 1) {
        mantissa += decimalSeparator;
        for (int k = 1; k < precision; ++k)
            mantissa += QChar::fromLatin1(d.zero ? '0' : DigitAt(d, k));
    }
    // With precision 3, 1234.5 gives 1,23E+003.
    QString out = mantissa + QStringLiteral("E") + (exponent < 0 ? u'-' : u'+') +
                  QStringLiteral("%1").arg(std::abs(exponent), 3, 10, QChar(u'0'));
    if (d.negative && !d.zero)
        out.prepend(u'-');
    return out;
}

} // namespace core::NumberText
