#pragma once
// A variant that keeps Unassigned and Null apart and carries the tagged types the
// stored data use (codes are the OLE Automation variant codes, 256 a single-byte string).
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/DateTime.h"

namespace core {

enum class VarType : uint16_t {
    Empty = 0,
    Null = 1,
    SmallInt = 2,
    Integer = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    OleStr = 8,
    Error = 10,
    Boolean = 11,
    Variant = 12,
    ShortInt = 16,
    Byte = 17,
    Word = 18,
    LongWord = 19,
    Int64 = 20,
    String = 256,
    Bytes = 0x4001, // binary data (BLOB columns); never serialised into bundles
};

constexpr uint16_t VarArrayFlag = 0x2000;
constexpr uint16_t VarTypeMask = 0x0FFF;

class Variant
{
public:
    Variant() = default; // Unassigned
    Variant(int v);
    Variant(int64_t v);
    Variant(double v);
    Variant(bool v);
    Variant(const QString& v); // OLE string
    Variant(const char* v);
    Variant(const DateTime& v);

    static Variant null();
    static Variant ofType(VarType type, int64_t integer); // the integer types, Error and Boolean
    static Variant single(float v);
    static Variant currency(long double v); // kept as 64-bit with four implied decimals
    static Variant currencyRaw(int64_t scaled);
    static Variant ansiString(const QString& v); // single-byte string (code 256)
    static Variant bytes(const QByteArray& v);
    // One-dimensional array with the given bounds; elements start Unassigned (variant
    // elements) or zero (fixed-size element types).
    static Variant array(VarType elementType, int low, int high);

    VarType type() const { return m_type; }
    uint16_t typeCode() const; // with the array flag for arrays
    bool isEmpty() const { return m_type == VarType::Empty && !m_array; }
    bool isNull() const { return m_type == VarType::Null && !m_array; }
    bool isArray() const { return static_cast<bool>(m_array); }
    bool isNumeric() const;
    bool isString() const;

    int64_t toInt64() const;   // EConvertError when not convertible
    int toInt() const;
    long double toFloat() const;
    double toDouble() const { return static_cast<double>(toFloat()); }
    bool toBool() const;
    QString toString() const;  // Null and Unassigned give ""
    DateTime toDateTime() const; // a day count outside the calendar raises EConvertError
    QByteArray toBytes() const; // Bytes as they are; texts as UTF-8
    int64_t currencyScaled() const { return m_int; }
    int64_t rawInt() const { return m_int; }
    double rawDouble() const { return m_double; }

    // Arrays.
    VarType elementType() const;
    int lowBound() const;
    int highBound() const;
    int elementCount() const { return highBound() - lowBound() + 1; }
    const Variant& element(int index) const; // index within the bounds
    void setElement(int index, const Variant& value);

    QVariant toQVariant() const;
    static Variant fromQVariant(const QVariant& value);

    // Equality as variant comparison: Null equals Null, numbers compare by value,
    // texts exactly; Unassigned equals only Unassigned.
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

private:
    struct ArrayData
    {
        VarType elementType;
        int low;
        std::vector<Variant> elements;
    };

    VarType m_type = VarType::Empty;
    int64_t m_int = 0;
    double m_double = 0;
    QString m_string;
    QByteArray m_bytes;
    std::shared_ptr<ArrayData> m_array; // copy-on-write through detach()
    void detach();
};

// Null or unassigned: no value at all.
inline bool VarIsNullOrEmpty(const Variant& v)
{
    return v.isNull() || v.isEmpty();
}

// No value, or a text of blanks only.
inline bool VarIsBlank(const Variant& v)
{
    return VarIsNullOrEmpty(v) || v.toString().trimmed().isEmpty();
}

// The value as text; empty when there is none.
inline QString VarToText(const Variant& v)
{
    return VarIsNullOrEmpty(v) ? QString() : v.toString();
}

} // namespace core
