#pragma once
// Objects that write themselves into a JSON object and read themselves back, and the
// conversion of one JSON value into a variant.
#include <QJsonObject>
#include <QJsonValue>
#include <concepts>
#include <memory>

#include "core/Variant.h"

namespace core {

class IJSONSerializable
{
public:
    virtual ~IJSONSerializable() = default;
    virtual void ToJSON(QJsonObject& json) = 0;
    virtual void FromJSON(const QJsonObject& json) = 0;
};
using IJSONSerializablePtr = std::shared_ptr<IJSONSerializable>;

// Base of the serialisable objects: both operations do nothing here, descendants
// override them.
class TJSONSerializable : public IJSONSerializable
{
public:
    TJSONSerializable() = default;
    ~TJSONSerializable() override = default;

    void ToJSON(QJsonObject& json) override;
    void FromJSON(const QJsonObject& json) override;

    // Creates a T and reads its state from the object. A factory rather than a
    // constructor, so the override of FromJSON is the one that runs.
    template <typename T = TJSONSerializable>
        requires std::derived_from<T, TJSONSerializable> && std::default_initializable<T>
    static std::shared_ptr<T> Create(const QJsonObject& json)
    {
        auto object = std::make_shared<T>();
        object->FromJSON(json);
        return object;
    }
};
using TJSONSerializablePtr = std::shared_ptr<TJSONSerializable>;

// Absent (Undefined) or null: Null; Boolean; integer: 64-bit integer; other number:
// double; object or array: its compact JSON text. A text that is entirely a date
// ("yyyy-mm-dd") becomes that date at midnight; one that is entirely a timestamp
// ("yyyy-mm-ddThh:nn:ss", optional ".zzz", optional "Z" or "+hh:mm"/"-hh:mm") becomes a
// date-time in the station's local time (no offset: already local). Any other text
// stays text. Impossible dates or times raise EConvertError.
Variant JSONValueToVariant(const QJsonValue& value);

} // namespace core
