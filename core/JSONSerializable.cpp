/*
 * Maps one JSON value to a variant by its JSON type, and gives the serialisable base its
 * do-nothing defaults. A text takes one more step: it is tried as a bare date, then as a
 * timestamp, and is kept as text when neither fits.
 */
#include "core/JSONSerializable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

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

Variant TextToVariant(const QString& text)
{
    // The pattern checks the shape alone, so "2024-13-45" passes it and the conversion then raises
    // instead of the value staying text.
    if (DateOnlyPattern().match(text).hasMatch())
        return Variant(StrToDateTimeByPattern(text, QStringLiteral("yyyy-mm-dd")));
    DateTime instante;
    if (IsoTimestampToLocal(text, instante))
        return Variant(instante);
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
