#include "core/DateUtils.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/Exceptions.h"

namespace core {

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

} // namespace core
