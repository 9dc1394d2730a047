#pragma once
// A JSON value that keeps the members of its objects in the order they were written.
// It carries the receipt data documents: the operation that prints a receipt writes the
// document by dotted paths ("caixa.operador.nome"), a receipt builder reads it back by the
// same paths, each value converted to the type the receipt needs.
//
// Serialisation (ToJson) is fixed, because seals are computed over the text: compact (no
// blank outside texts), members in the order they were first written, texts with only
// '"', '\' and the control characters escaped (\b \f \n \r \t, others \u00XX) and every
// other character as it is, integers in decimal, doubles in their shortest round-trip form
// with at least one decimal ("150.0"), a double that is no finite number as null.
#include <QString>
#include <cstdint>
#include <vector>

#include "core/DateTime.h"

namespace core {

class JsonValue
{
public:
    enum class Kind { Null, Boolean, Integer, Number, Text, Array, Object };

    JsonValue() = default; // null
    JsonValue(bool value);
    JsonValue(int value);
    JsonValue(int64_t value);
    JsonValue(double value);
    JsonValue(const QString& value);
    JsonValue(const char* value); // UTF-8
    JsonValue(const char16_t* value);
    static JsonValue Object();
    static JsonValue Array();

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isObject() const { return m_kind == Kind::Object; }
    bool isArray() const { return m_kind == Kind::Array; }

    // ---- objects: members in writing order ----
    int MemberCount() const; // 0 for anything but an object
    const QString& MemberName(int index) const;
    const JsonValue& MemberValue(int index) const;
    // The member's value, or nullptr when this is no object or has no such member.
    const JsonValue* Member(const QString& name) const;
    // Replaces the member's value in its place, or appends the member; a value that is not
    // an object becomes an empty object first. Returns the stored value.
    JsonValue& Set(const QString& name, JsonValue value);
    bool Remove(const QString& name);

    // ---- arrays ----
    int Size() const; // 0 for anything but an array
    const JsonValue& At(int index) const;
    // A value that is not an array becomes an empty array first. Returns the stored value.
    JsonValue& Append(JsonValue value);

    // ---- dotted paths: member names joined by "." ----
    // Writes the value, creating (or replacing by) objects along the way.
    JsonValue& Put(const QString& path, JsonValue value);
    // nullptr when a member on the way is missing or is not an object.
    const JsonValue* Find(const QString& path) const;

    // ---- reading by path, with the receipts' conversion table ----
    // Text: absent "", true/false "true"/"false", numbers their JSON text, null "null",
    // objects and arrays their JSON text. Characters Windows-1252 lacks become "?".
    QString Texto(const QString& path) const;
    // 64-bit integer: absent 0; a double rounded half to even (0 outside the range);
    // true/false 1/0; a text holding a whole decimal number that number, other texts 0;
    // null, objects and arrays 0.
    int64_t Inteiro(const QString& path) const;
    // Double: absent 0; integers their value; true/false 1/0; a text holding a decimal
    // number written with "." that number, other texts 0; null, objects and arrays 0.
    double Numero(const QString& path) const;
    // Boolean: absent or null false; numbers true when not zero; texts true when not
    // empty; objects and arrays true.
    bool Booleano(const QString& path) const;
    // The array at the path; anything else reads as an empty array.
    const JsonValue& Lista(const QString& path) const;
    // True when the path holds JSON null or is absent.
    bool Nulo(const QString& path) const;
    // An ISO text "yyyy-mm-ddThh:nn:ss.zzz" with its UTC offset (or "Z") as the local
    // date-time it denotes. False when the path is absent or holds anything else.
    bool DataHoraIso(const QString& path, DateTime& out) const;
    // A date number (days since 30/12/1899) as a date-time; absent or not a number: 0.
    DateTime DataHoraNumero(const QString& path) const;

    // The same conversions of this value itself (an array element, a member's value).
    QString AsTexto() const;
    int64_t AsInteiro() const;
    double AsNumero() const;
    bool AsBooleano() const;

    // The fixed serialisation described at the top.
    QString ToJson() const;
    // Strict RFC 8259 text holding one value; raises EConvertError "JSON inválido: ..."
    // with the position. Nesting deeper than 512 levels is refused. A member written
    // twice keeps its first place and its last value.
    static JsonValue Parse(const QString& text);

    bool operator==(const JsonValue& other) const;

private:
    JsonValue* MutableMember(const QString& name);
    void WriteTo(QString& out) const;

    Kind m_kind = Kind::Null;
    bool m_bool = false;
    int64_t m_int = 0;
    double m_double = 0;
    QString m_text;
    std::vector<QString> m_names;     // objects
    std::vector<JsonValue> m_values;  // objects (parallel to m_names) and arrays
};

} // namespace core
