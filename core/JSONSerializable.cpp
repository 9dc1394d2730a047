#include "core/JSONSerializable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

#include "core/DateUtils.h"
#include "core/Exceptions.h"

namespace core {

void TJSONSerializable::ToJSON(QJsonObject&) {}

void TJSONSerializable::FromJSON(const QJsonObject&) {}

namespace {

// Anchored: a date somewhere inside a longer text is not a date.
const QRegularExpression& DateOnlyPattern()
{
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return re;
}

// 1: date and time (with optional milliseconds), 2: Z or the signed offset.
const QRegularExpression& TimestampPattern()
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(?:\\.\\d{3})?)(Z|[+-]\\d{2}:\\d{2})?$"));
    return re;
}

DateTime TimestampToLocal(const QString& text, const QString& wallText, const QString& offsetText)
{
    const DateTime wall = StrToDateTimeByPattern(wallText, QStringLiteral("yyyy-mm-ddThh:nn:ss,zzz"));
    if (offsetText.isEmpty())
        return wall;

    int offsetSeconds = 0;
    if (offsetText != QLatin1String("Z")) {
        const int hours = offsetText.mid(1, 2).toInt();
        const int minutes = offsetText.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            throw EConvertError(QStringLiteral("'%s' não é uma data/hora válida"), text);
        offsetSeconds = (hours * 60 + minutes) * 60;
        if (offsetText.at(0) == u'-')
            offsetSeconds = -offsetSeconds;
    }
    const QTimeZone zone(offsetSeconds);
    if (!zone.isValid())
        throw EConvertError(QStringLiteral("'%s' não é uma data/hora válida"), text);
    const QDateTime instant(wall.date(), wall.time(), zone);
    return DateTime::fromQDateTime(instant.toLocalTime());
}

Variant TextToVariant(const QString& text)
{
    if (DateOnlyPattern().match(text).hasMatch())
        return Variant(StrToDateTimeByPattern(text, QStringLiteral("yyyy-mm-dd")));
    const QRegularExpressionMatch m = TimestampPattern().match(text);
    if (m.hasMatch())
        return Variant(TimestampToLocal(text, m.captured(1), m.captured(2)));
    return Variant(text);
}

} // namespace

Variant JSONValueToVariant(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return Variant::null();
    case QJsonValue::Bool:
        return Variant(value.toBool());
    case QJsonValue::Double: {
        // Integers keep their integer nature inside the JSON value.
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return Variant(static_cast<int64_t>(number.toLongLong()));
        return Variant(value.toDouble());
    }
    case QJsonValue::String:
        return TextToVariant(value.toString());
    case QJsonValue::Array:
        return Variant(QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)));
    case QJsonValue::Object:
        return Variant(QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)));
    }
    return Variant::null();
}

} // namespace core
