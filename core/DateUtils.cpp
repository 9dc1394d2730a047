/*
 * Turns fixed-position texts and ISO timestamps into DateTime values, and swaps variants with
 * Null. The ISO path first matches the whole text against one regular expression, then hands the
 * captured wall-clock part to the position-based reader and converts the result from the captured
 * offset to the station's zone. The expression settles only the shape of the text; ranges are
 * checked afterwards, and a failure there throws instead of returning false.
 */
#include "core/DateUtils.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/Exceptions.h"

namespace core {

namespace {

// 1: date and time (with optional milliseconds), 2: Z or the signed offset.
const QRegularExpression& TimestampPattern()
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(?:\\.\\d{3})?)(Z|[+-]\\d{2}:\\d{2})?$"));
    return re;
}

DateTime TimestampToLocal(const QString& text, const QString& wallText, const QString& offsetText)
{
    // The T and the separators are not counter letters, so their positions are skipped and the
    // comma in the pattern also fits a dot. Without milliseconds the text has 19 characters
    // against the pattern's 23; reading stops there and the milliseconds stay 0.
    const DateTime wall = StrToDateTimeByPattern(wallText, QStringLiteral("yyyy-mm-ddThh:nn:ss,zzz"));
    if (offsetText.isEmpty())
        return wall;

    int offsetSeconds = 0;
    if (offsetText != QLatin1String("Z")) {
        const int hours = offsetText.mid(1, 2).toInt();
        const int minutes = offsetText.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            throw EConvertError(QStringLiteral("'%s' não é uma data/hora válida"), text);
        // "-03:30" gives (3 * 60 + 30) * 60 = 12600 here and -12600 after the sign is applied.
        offsetSeconds = (hours * 60 + minutes) * 60;
        if (offsetText.at(0) == u'-')
            offsetSeconds = -offsetSeconds;
    }
    const QTimeZone zone(offsetSeconds);
    // Hours up to 23 pass the check above, but QTimeZone accepts a narrower range of offsets.
    if (!zone.isValid())
        throw EConvertError(QStringLiteral("'%s' não é uma data/hora válida"), text);
    const QDateTime instant(wall.date(), wall.time(), zone);
    return DateTime::fromQDateTime(instant.toLocalTime());
}

} // namespace

DateTime StrToDateTimeByPattern(const QString& text, const QString& pattern)
{
    static const QString letters = QStringLiteral("YMDHNSZ");
    int64_t parts[7] = {0, 0, 0, 0, 0, 0, 0}; // year, month, day, hour, minute, second, msec
    const qsizetype length = std::min(text.size(), pattern.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qsizetype part = letters.indexOf(pattern.at(i).toUpper());
        if (part < 0)
            continue;
        const QChar c = text.at(i);
        // A letter read as a number would give a wrong date without any error.
        if (c < u'0' || c > u'9')
            throw EConvertError(QStringLiteral("'%s' não é uma data/hora válida para o formato '%s'"),
                                text, pattern);
        // Capped so a long run of digits fails in the encoding instead of overflowing.
        parts[part] = std::min<int64_t>(parts[part] * 10 + (c.unicode() - u'0'), INT_MAX);
    }
    const auto p = [&](int index) { return static_cast<int>(parts[index]); };
    if (parts[0] == 0 && parts[1] == 0 && parts[2] == 0)
        return DateTime::encodeTime(p(3), p(4), p(5), p(6));
    return DateTime::encodeDateTime(p(0), p(1), p(2), p(3), p(4), p(5), p(6));
}

Variant NullIf(const Variant& value, const Variant& compared)
{
    return value == compared ? Variant::null() : value;
}

Variant IfNull(const Variant& value, const Variant& def)
{
    return value.isNull() ? def : value;
}

bool IsoTimestampToLocal(const QString& text, DateTime& out)
{
    const QRegularExpressionMatch m = TimestampPattern().match(text);
    if (!m.hasMatch())
        return false;
    // If the conversion throws, out keeps its earlier value.
    out = TimestampToLocal(text, m.captured(1), m.captured(2));
    return true;
}

} // namespace core
