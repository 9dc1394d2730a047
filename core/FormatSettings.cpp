/*
 * Converts integers, floating-point numbers, Booleans and dates to and from text under explicit
 * FormatSettings. Parsing is layered: the Try functions do the work and report failure by
 * returning false, while the throwing and defaulting variants wrap them. Results go to the output
 * parameter only after the whole text has been accepted, so a failed call leaves the caller's
 * value alone. Date output runs through one recursive pattern expander, whereas date input follows
 * a fixed day, month, year order and takes only the separators from the settings.
 */
#include "core/FormatSettings.h"

#include <charconv>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/NumberText.h"

namespace core {

// Built once on first use and shared from then on, so the returned reference stays valid. The name
// lists are positional: month names are looked up by month - 1 and day names by dayOfWeek() - 1,
// with Sunday first.
const FormatSettings& FormatSettings::ptBR()
{
    static const FormatSettings settings = [] {
        FormatSettings s;
        s.shortMonthNames = {QStringLiteral("jan"), QStringLiteral("fev"), QStringLiteral("mar"), QStringLiteral("abr"),
                             QStringLiteral("mai"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("ago"),
                             QStringLiteral("set"), QStringLiteral("out"), QStringLiteral("nov"), QStringLiteral("dez")};
        s.longMonthNames = {QStringLiteral("janeiro"),  QStringLiteral("fevereiro"), QStringLiteral("março"),
                            QStringLiteral("abril"),    QStringLiteral("maio"),      QStringLiteral("junho"),
                            QStringLiteral("julho"),    QStringLiteral("agosto"),    QStringLiteral("setembro"),
                            QStringLiteral("outubro"),  QStringLiteral("novembro"),  QStringLiteral("dezembro")};
        s.shortDayNames = {QStringLiteral("dom"), QStringLiteral("seg"), QStringLiteral("ter"), QStringLiteral("qua"),
                           QStringLiteral("qui"), QStringLiteral("sex"), QStringLiteral("sáb")};
        s.longDayNames = {QStringLiteral("domingo"),       QStringLiteral("segunda-feira"), QStringLiteral("terça-feira"),
                          QStringLiteral("quarta-feira"),  QStringLiteral("quinta-feira"),  QStringLiteral("sexta-feira"),
                          QStringLiteral("sábado")};
        return s;
    }();
    return settings;
}

const FormatSettings& FormatSettings::invariant()
{
    static const FormatSettings settings = [] {
        // Starts as a copy, so only the number separators differ; month and day names remain the
        // Portuguese ones.
        FormatSettings s = ptBR();
        s.decimalSeparator = u'.';
        s.thousandSeparator = u',';
        return s;
    }();
    return settings;
}

// Strips every character up to and including the space, thus tabs, line ends and other control
// codes too, but not a no-break space. A text of nothing else gives an empty string.
QString Trim(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

// ---- integers ------------------------------------------------------------------------

QString IntToStr(int64_t value)
{
    return QString::number(value);
}

// Leading spaces are skipped, but a trailing one counts as a wrong character and fails the call.
// An empty text or a lone sign fails as well.
bool TryStrToInt64(const QString& text, int64_t& value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i >= n)
        return false;
    unsigned long long acc = 0;
    // The negative side reaches one further than the positive, as in two's complement.
    const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        // Checked before the step, so that no product wraps past 2^64 and looks small.
        const unsigned digit = c - u'0';
        // With acc at 922337203685477580 and digit 8, the positive limit gives (limit - 8) / 10 =
        // 922337203685477579 and refuses, while the negative limit gives 922337203685477580 and
        // accepts the lowest int64_t.
        if (acc > (limit - digit) / 10)
            return false;
        acc = acc * 10 + digit;
    }
    // Subtracting in unsigned arithmetic is defined even for 2^63, which no positive int64_t can
    // hold.
    value = negative ? static_cast<int64_t>(0 - acc) : static_cast<int64_t>(acc);
    return true;
}

bool TryStrToInt(const QString& text, int& value)
{
    int64_t v = 0;
    // Parsing in 64 bits first lets a number too large for int be refused instead of cut down.
    if (!TryStrToInt64(text, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(v);
    return true;
}

int StrToInt(const QString& text)
{
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%s' is not a valid integer value"), text);
    return v;
}

int64_t StrToInt64(const QString& text)
{
    int64_t v = 0;
    if (!TryStrToInt64(text, v))
        throw EConvertError(QStringLiteral("'%s' is not a valid integer value"), text);
    return v;
}

// def also covers numbers that are well formed but out of range for int.
int StrToIntDef(const QString& text, int def)
{
    int v = 0;
    return TryStrToInt(text, v) ? v : def;
}

// ---- floating point --------------------------------------------------------------------

QString FloatToStr(long double value, const FormatSettings& fs)
{
    // Fifteen significant digits, the same default that "%g" uses in FormatArgs.
    return FloatToStrGeneral(value, 15, fs);
}

QString FloatToStrGeneral(long double value, int precision, const FormatSettings& fs)
{
    return NumberText::general(value, precision, fs.decimalSeparator);
}

QString FloatToStrFixed(long double value, int decimals, bool thousands, const FormatSettings& fs)
{
    // A null QChar stands for no grouping.
    return NumberText::fixed(value, decimals, fs.decimalSeparator, thousands ? fs.thousandSeparator : QChar());
}

// Rewrites the text into a plain ASCII number with a dot and lets from_chars do the conversion.
// Thousand separators are not skipped, so with a decimal comma "1.234,5" stops at the dot and is
// refused, whereas "1234,5" becomes "1234.5".
bool TryStrToFloat(const QString& text, long double& value, const FormatSettings& fs)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    QByteArray c;
    c.reserve(t.size());
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (t.at(i) == u'-' || t.at(i) == u'+')
        c.append(static_cast<char>(t.at(i++).unicode()));
    // Counts digits on both sides of the separator: ",5" has one and may go on, a separator alone
    // has none and fails.
    int digits = 0;
    while (i < n && t.at(i).unicode() >= u'0' && t.at(i).unicode() <= u'9') {
        c.append(static_cast<char>(t.at(i++).unicode()));
        ++digits;
    }
    if (i < n && t.at(i) == fs.decimalSeparator) {
        c.append('.');
        ++i;
        while (i < n && t.at(i).unicode() >= u'0' && t.at(i).unicode() <= u'9') {
            c.append(static_cast<char>(t.at(i++).unicode()));
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (t.at(i) == u'e' || t.at(i) == u'E')) {
        c.append('e');
        ++i;
        if (i < n && (t.at(i) == u'-' || t.at(i) == u'+'))
            c.append(static_cast<char>(t.at(i++).unicode()));
        int expDigits = 0;
        while (i < n && t.at(i).unicode() >= u'0' && t.at(i).unicode() <= u'9') {
            c.append(static_cast<char>(t.at(i++).unicode()));
            ++expDigits;
        }
        // An exponent mark needs at least one digit, so "1e" is refused.
        if (expDigits == 0)
            return false;
    }
    // Anything left over, such as a unit or a second separator, makes the text invalid.
    if (i != n)
        return false;
    // from_chars reads "." whatever the process's C locale (a pt_BR station's is ",").
    long double v = 0;
    const auto [end, erro] = std::from_chars(c.constData(), c.constData() + c.size(), v);
    // Values too large for long double, such as an exponent of 99999, arrive here as an error and
    // are refused rather than turned into infinity.
    if (erro != std::errc() || end != c.constData() + c.size() || std::isinf(v))
        return false;
    value = v;
    return true;
}

long double StrToFloat(const QString& text, const FormatSettings& fs)
{
    long double v = 0;
    if (!TryStrToFloat(text, v, fs))
        throw EConvertError(QStringLiteral("'%s' is not a valid floating point value"), text);
    return v;
}

long double StrToFloatDef(const QString& text, long double def, const FormatSettings& fs)
{
    long double v = 0;
    return TryStrToFloat(text, v, fs) ? v : def;
}

// ---- Booleans ------------------------------------------------------------------------

bool TryStrToBool(const QString& text, bool& value)
{
    long double number = 0;
    // Numbers are tried first, under the default settings: 0 is false and every other value true.
    // Surrounding blanks are tolerated for numbers only, because the word comparisons below use
    // the text as it came.
    if (TryStrToFloat(text, number)) {
        value = number != 0;
        return true;
    }
    if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    return false;
}

bool StrToBool(const QString& text)
{
    bool v = false;
    if (!TryStrToBool(text, v))
        throw EConvertError(QStringLiteral("'%s' is not a valid boolean value"), text);
    return v;
}

QString BoolToStr(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// ---- dates and times -------------------------------------------------------------------

namespace {

// The whole pattern is searched beforehand because the hour usually stands before the marker that
// makes it a 12-hour one.
bool PatternUses12Hours(const QString& pattern)
{
    const QString lower = pattern.toLower();
    return lower.contains(QStringLiteral("am/pm")) || lower.contains(QStringLiteral("a/p"));
}

// Fills with leading zeros and never cuts: 7 at width 2 gives "07", 123 stays "123".
QString Pad(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QChar(u'0'));
}

// Walks the pattern and appends to out, measuring runs of the same letter to choose the form of
// each field. The tokens C, T and a D run of five or more call it again with a pattern from the
// settings. depth ends this when such a pattern refers back to itself, as a short date format
// containing "c" would.
void AppendDateTime(QString& out, const QString& pattern, const DateTime& value, const FormatSettings& fs, int depth)
{
    if (depth > 2)
        return;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    value.decodeDate(year, month, day);
    value.decodeTime(hour, minute, second, msec);
    // Judged per pattern, so a nested time format decides for itself between 12 and 24 hours.
    const bool twelve = PatternUses12Hours(pattern);
    // The last date or time letter handled. Separators, quoted text and AM/PM markers leave it
    // unchanged, which is how the M after "hh:" still sees the H.
    QChar lastToken;
    qsizetype i = 0;
    const qsizetype n = pattern.size();
    // Counts the run of c at the current position, ignoring case, and moves i past it. Each field
    // case must call it, or the loop would not advance.
    auto runOf = [&](QChar c) {
        qsizetype count = 0;
        while (i + count < n && pattern.at(i + count).toUpper() == c)
            ++count;
        i += count;
        return count;
    };
    while (i < n) {
        const QChar ch = pattern.at(i);
        const QChar up = ch.toUpper();
        if (ch == u'"' || ch == u'\'') {
            // Quoted text is copied untouched and without its quotes; if the closing quote is
            // absent, the rest of the pattern is literal.
            const qsizetype close = pattern.indexOf(ch, i + 1);
            const qsizetype stop = close < 0 ? n : close;
            out += pattern.mid(i + 1, stop - i - 1);
            i = close < 0 ? n : close + 1;
            continue;
        }
        if (up == u'A') {
            const QString rest = pattern.mid(i);
            if (rest.startsWith(QStringLiteral("am/pm"), Qt::CaseInsensitive)) {
                // hour is still the 24-hour value here; the reduction to 12 hours happens in the H
                // case on a copy.
                out += hour < 12 ? fs.timeAMString : fs.timePMString;
                i += 5;
            } else if (rest.startsWith(QStringLiteral("a/p"), Qt::CaseInsensitive)) {
                out += hour < 12 ? QStringLiteral("a") : QStringLiteral("p");
                i += 3;
            } else {
                out += ch;
                ++i;
            }
            continue;
        }
        switch (up.unicode()) {
        case u'Y': {
            const auto c = runOf(up);
            // For 2024, one or two letters give "24" and longer runs give "2024".
            out += c <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
            break;
        }
        case u'M': {
            const auto c = runOf(up);
            // M means minutes directly after an hour and month otherwise. In "dd/mm hh:mm" the
            // first "mm" follows D and gives the month, the second follows H and gives the
            // minutes.
            if (c <= 2 && lastToken == u'H')
                out += c == 1 ? QString::number(minute) : Pad(minute, 2);
            else if (c == 1)
                out += QString::number(month);
            else if (c == 2)
                out += Pad(month, 2);
            else if (c == 3)
                out += fs.shortMonthNames.value(month - 1);
            else
                out += fs.longMonthNames.value(month - 1);
            break;
        }
        case u'D': {
            const auto c = runOf(up);
            // Turns the day number into a zero-based index for the name lists.
            const int dow = value.dayOfWeek() - 1;
            if (c == 1)
                out += QString::number(day);
            else if (c == 2)
                out += Pad(day, 2);
            else if (c == 3)
                out += fs.shortDayNames.value(dow);
            else if (c == 4)
                out += fs.longDayNames.value(dow);
            else if (c == 5)
                AppendDateTime(out, fs.shortDateFormat, value, fs, depth + 1);
            else
                AppendDateTime(out, fs.longDateFormat, value, fs, depth + 1);
            break;
        }
        case u'H': {
            const auto c = runOf(up);
            int h = hour;
            if (twelve) {
                // Hour 0 becomes 12, 13 becomes 1 and 12 stays 12.
                h = hour % 12;
                if (h == 0)
                    h = 12;
            }
            out += c == 1 ? QString::number(h) : Pad(h, 2);
            break;
        }
        case u'N': {
            const auto c = runOf(up);
            out += c == 1 ? QString::number(minute) : Pad(minute, 2);
            break;
        }
        case u'S': {
            const auto c = runOf(up);
            out += c == 1 ? QString::number(second) : Pad(second, 2);
            break;
        }
        case u'Z': {
            const auto c = runOf(up);
            // Only three or more letters pad: 7 milliseconds give "7" for "z" and "007" for "zzz".
            out += c < 3 ? QString::number(msec) : Pad(msec, 3);
            break;
        }
        case u'T': {
            const auto c = runOf(up);
            AppendDateTime(out, c == 1 ? fs.shortTimeFormat : fs.longTimeFormat, value, fs, depth + 1);
            break;
        }
        case u'C': {
            // Called only to step over the run; its length does not matter.
            runOf(up);
            AppendDateTime(out, fs.shortDateFormat, value, fs, depth + 1);
            // A value exactly at midnight is shown as a date alone.
            if (hour || minute || second || msec) {
                out += u' ';
                AppendDateTime(out, fs.longTimeFormat, value, fs, depth + 1);
            }
            break;
        }
        case u'/':
            // The slash and the colon are placeholders for the configured separators; to get them
            // literally they must be quoted.
            out += fs.dateSeparator;
            ++i;
            continue;
        case u':':
            out += fs.timeSeparator;
            ++i;
            continue;
        default:
            out += ch;
            ++i;
            continue;
        }
        // Reached by field letters only, since the literal and separator branches continue the
        // loop directly.
        lastToken = up;
    }
}

// Reads up to maxDigits digits at pos; false when none.
bool ReadNumber(const QString& text, qsizetype& pos, int maxDigits, int& value)
{
    int count = 0;
    value = 0;
    // isDigit also accepts digits of other scripts, for which subtracting '0' would give nonsense,
    // hence the ASCII limit. Reading stops at maxDigits and leaves further digits for the caller
    // to trip over.
    while (pos < text.size() && count < maxDigits && text.at(pos).isDigit() && text.at(pos).unicode() < 128) {
        value = value * 10 + (text.at(pos).unicode() - u'0');
        ++pos;
        ++count;
    }
    return count > 0;
}

// Reads day, month and year in that order whatever shortDateFormat says. pos ends just after the
// year, and the caller decides whether more text may follow.
bool ParseDate(const QString& text, qsizetype& pos, DateTime& out, const FormatSettings& fs)
{
    int day = 0, month = 0, year = 0;
    if (!ReadNumber(text, pos, 2, day) || pos >= text.size() || text.at(pos) != fs.dateSeparator)
        return false;
    ++pos;
    if (!ReadNumber(text, pos, 2, month) || pos >= text.size() || text.at(pos) != fs.dateSeparator)
        return false;
    ++pos;
    const qsizetype yearStart = pos;
    if (!ReadNumber(text, pos, 4, year))
        return false;
    // The century is chosen by the number of digits typed, not by the value: "24" becomes 2024 and
    // "75" becomes 1975, but "0024" stays year 24.
    if (pos - yearStart <= 2)
        year += year < 50 ? 2000 : 1900;
    return DateTime::tryEncodeDate(year, month, day, out);
}

// Hour and minute are required. Seconds may follow, and a fraction is looked for only after
// seconds, with either a dot or a comma.
bool ParseTime(const QString& text, qsizetype& pos, DateTime& out, const FormatSettings& fs)
{
    int hour = 0, minute = 0, second = 0, msec = 0;
    if (!ReadNumber(text, pos, 2, hour) || pos >= text.size() || text.at(pos) != fs.timeSeparator)
        return false;
    ++pos;
    if (!ReadNumber(text, pos, 2, minute))
        return false;
    if (pos < text.size() && text.at(pos) == fs.timeSeparator) {
        ++pos;
        if (!ReadNumber(text, pos, 2, second))
            return false;
        if (pos < text.size() && (text.at(pos) == u'.' || text.at(pos) == u',')) {
            ++pos;
            if (!ReadNumber(text, pos, 3, msec))
                return false;
        }
    }
    return DateTime::tryEncodeTime(hour, minute, second, msec, out);
}

} // namespace

QString FormatDateTime(const QString& pattern, const DateTime& value, const FormatSettings& fs)
{
    QString out;
    // An empty pattern means the general form, a date followed by the time unless it is midnight.
    AppendDateTime(out, pattern.isEmpty() ? QStringLiteral("c") : pattern, value, fs, 0);
    return out;
}

QString DateToStr(const DateTime& value, const FormatSettings& fs)
{
    return FormatDateTime(fs.shortDateFormat, value, fs);
}

QString TimeToStr(const DateTime& value, const FormatSettings& fs)
{
    return FormatDateTime(fs.longTimeFormat, value, fs);
}

QString DateTimeToStr(const DateTime& value, const FormatSettings& fs)
{
    return FormatDateTime(QStringLiteral("c"), value, fs);
}

bool TryStrToDate(const QString& text, DateTime& value, const FormatSettings& fs)
{
    const QString t = text.trimmed();
    qsizetype pos = 0;
    DateTime d;
    // The whole trimmed text must be used up, so a date followed by a time is refused here.
    if (!ParseDate(t, pos, d, fs) || pos != t.size())
        return false;
    value = d;
    return true;
}

bool TryStrToDateTime(const QString& text, DateTime& value, const FormatSettings& fs)
{
    const QString t = text.trimmed();
    qsizetype pos = 0;
    // tm keeps its default value when the text holds only a date.
    DateTime d, tm;
    if (!ParseDate(t, pos, d, fs))
        return false;
    if (pos < t.size()) {
        if (t.at(pos) != u' ')
            return false;
        while (pos < t.size() && t.at(pos) == u' ')
            ++pos;
        // Blanks between the two parts may be repeated, but once there is more text it must be a
        // complete time with nothing after it.
        if (!ParseTime(t, pos, tm, fs) || pos != t.size())
            return false;
    }
    // For negative dates the time part counts away from zero: a date value of -2 with a time value
    // of 0.25 gives -2.25, not -1.75.
    value = DateTime(d.value() < 0 ? d.value() - tm.value() : d.value() + tm.value());
    return true;
}

DateTime StrToDate(const QString& text, const FormatSettings& fs)
{
    DateTime v;
    if (!TryStrToDate(text, v, fs))
        throw EConvertError(QStringLiteral("'%s' is not a valid date"), text);
    return v;
}

DateTime StrToDateTime(const QString& text, const FormatSettings& fs)
{
    DateTime v;
    // The message quotes the text as it was passed in, before trimming.
    if (!TryStrToDateTime(text, v, fs))
        throw EConvertError(QStringLiteral("'%s' is not a valid date and time"), text);
    return v;
}

} // namespace core
