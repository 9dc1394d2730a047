/*
 * Implements a tagged value whose type decides which member holds the data: an integer for the
 * integer types, Boolean and Currency, a double for the floating types and dates, and separate
 * members for text, binary data and arrays. The factories set the tag together with the matching
 * member, and the conversions rely on that pairing. An array puts its element type in the same
 * tag, so the tag alone does not tell an array from a single value; m_array does. Copies of an
 * array share one storage until setElement detaches the copy being changed.
 */
#include "core/Variant.h"

#include <cmath>

#include "core/Exceptions.h"
#include "core/FormatSettings.h"

namespace core {

namespace {
// Covers Error and Boolean too, as their value also lives in m_int. Currency is absent although it
// uses m_int, because that integer is scaled by 10000.
bool IsIntegerType(VarType t)
{
    switch (t) {
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::ShortInt:
    case VarType::Byte:
    case VarType::Word:
    case VarType::LongWord:
    case VarType::Int64:
    case VarType::Error:
    case VarType::Boolean:
        return true;
    default:
        return false;
    }
}

// Currency belongs here for its fractions, but its exact value is in m_int, so code that reads
// m_double for this group has to single Currency out first.
bool IsFloatType(VarType t)
{
    return t == VarType::Single || t == VarType::Double || t == VarType::Date || t == VarType::Currency;
}

// Cuts a number to the width and sign of its type by wrapping: 300 as Byte becomes 44, 200 as
// ShortInt becomes -56 and -1 as Word becomes 65535. Int64 passes through the default branch
// unchanged.
int64_t Narrow(VarType t, int64_t v)
{
    switch (t) {
    case VarType::SmallInt: return static_cast<int16_t>(v);
    case VarType::Integer: return static_cast<int32_t>(v);
    case VarType::ShortInt: return static_cast<int8_t>(v);
    case VarType::Byte: return static_cast<uint8_t>(v);
    case VarType::Word: return static_cast<uint16_t>(v);
    case VarType::LongWord: return static_cast<uint32_t>(v);
    case VarType::Error: return static_cast<int32_t>(v);
    case VarType::Boolean: return v != 0 ? -1 : 0;
    default: return v;
    }
}

// Reports typeCode, so an array shows up with its flag: an Integer array appears as 8195, which is
// 0x2003. Being noreturn, it may stand last in a function that has to return a value.
[[noreturn]] void CannotConvert(const Variant& v, const char* to)
{
    throw EConvertError(QStringLiteral("Could not convert variant of type (%d) into type (%s)"),
                        static_cast<int>(v.typeCode()), to);
}
} // namespace

Variant::Variant(int v) : m_type(VarType::Integer), m_int(v) {}
Variant::Variant(int64_t v) : m_type(VarType::Int64), m_int(v) {}
Variant::Variant(double v) : m_type(VarType::Double), m_double(v) {}
// True is stored as -1, the same value Narrow gives a Boolean, so both ways of building one
// compare equal through m_int.
Variant::Variant(bool v) : m_type(VarType::Boolean), m_int(v ? -1 : 0) {}
Variant::Variant(const QString& v) : m_type(VarType::OleStr), m_string(v) {}
// Without this overload a string literal would select the bool constructor, since pointer to bool
// is a standard conversion and wins over the conversion to QString.
Variant::Variant(const char* v) : m_type(VarType::OleStr), m_string(QString::fromUtf8(v)) {}
Variant::Variant(const DateTime& v) : m_type(VarType::Date), m_double(v.value()) {}

Variant Variant::null()
{
    Variant v;
    v.m_type = VarType::Null;
    return v;
}

Variant Variant::ofType(VarType type, int64_t integer)
{
    // A floating or text type is refused because its value is not read from m_int and the number
    // would be lost.
    if (!IsIntegerType(type))
        throw EConvertError(QStringLiteral("Invalid variant type"));
    Variant v;
    v.m_type = type;
    v.m_int = Narrow(type, integer);
    return v;
}

Variant Variant::single(float value)
{
    Variant v;
    v.m_type = VarType::Single;
    v.m_double = value;
    return v;
}

Variant Variant::currency(long double value)
{
    // Rounds rather than truncates, so a product that lands a hair under 199900 for 19.99 still
    // gives 199900.
    return currencyRaw(std::llround(value * 10000.0L));
}

Variant Variant::currencyRaw(int64_t scaled)
{
    Variant v;
    v.m_type = VarType::Currency;
    v.m_int = scaled;
    // The double only mirrors m_int for rawDouble; conversions and comparisons go by the integer,
    // so the two have to be set together.
    v.m_double = static_cast<double>(scaled) / 10000.0;
    return v;
}

Variant Variant::ansiString(const QString& value)
{
    Variant v;
    v.m_type = VarType::String;
    v.m_string = value;
    return v;
}

Variant Variant::bytes(const QByteArray& value)
{
    Variant v;
    v.m_type = VarType::Bytes;
    v.m_bytes = value;
    return v;
}

QByteArray Variant::toBytes() const
{
    // Anything that is not binary goes through toString, so a number gives the bytes of its text
    // and an array raises EConvertError.
    if (m_type == VarType::Bytes && !m_array)
        return m_bytes;
    return toString().toUtf8();
}

Variant Variant::array(VarType elementType, int low, int high)
{
    Variant v;
    // The tag repeats the element type, so type() on an array of Double says Double; typeCode adds
    // the flag.
    v.m_type = elementType;
    v.m_array = std::make_shared<ArrayData>();
    v.m_array->elementType = elementType;
    v.m_array->low = low;
    // Bounds in reverse order mean an empty array, which is how callers with no elements ask for
    // one: 0 to -1.
    const int count = high >= low ? high - low + 1 : 0;
    Variant blank;
    if (elementType == VarType::Variant)
        blank = Variant();
    else if (IsIntegerType(elementType))
        blank = ofType(elementType, 0);
    else if (elementType == VarType::Single)
        blank = single(0);
    else if (elementType == VarType::Currency)
        blank = currencyRaw(0);
    else if (elementType == VarType::Double || elementType == VarType::Date) {
        // The default m_double of 0 is already the blank value, so setting the tag is enough; the
        // same goes for the empty text below. An element type without a branch here starts
        // Unassigned.
        blank.m_type = elementType;
    } else if (elementType == VarType::OleStr || elementType == VarType::String) {
        blank.m_type = elementType;
    }
    v.m_array->elements.assign(static_cast<size_t>(count), blank);
    return v;
}

uint16_t Variant::typeCode() const
{
    return static_cast<uint16_t>(m_type) | (m_array ? VarArrayFlag : 0);
}

bool Variant::isNumeric() const
{
    return !m_array && (IsIntegerType(m_type) || IsFloatType(m_type));
}

bool Variant::isString() const
{
    return !m_array && (m_type == VarType::OleStr || m_type == VarType::String);
}

int64_t Variant::toInt64() const
{
    if (m_array)
        CannotConvert(*this, "Int64");
    if (IsIntegerType(m_type))
        return m_int;
    if (IsFloatType(m_type)) {
        // Currency is computed from its scaled integer. Rounding goes half away from zero, so 2.5
        // gives 3 and -2.5 gives -3.
        const double d = m_type == VarType::Currency ? static_cast<double>(m_int) / 10000.0 : m_double;
        return std::llround(d);
    }
    if (isString()) {
        int64_t v = 0;
        // The integer parse comes first because it keeps all 64 bits, which a long double cannot
        // do where it is as narrow as a double. A text with a fraction falls through to the float
        // parse and is rounded.
        if (TryStrToInt64(m_string.trimmed(), v))
            return v;
        long double f = 0;
        if (TryStrToFloat(m_string, f))
            return std::llround(f);
        throw EConvertError(QStringLiteral("Could not convert variant of type (String) into type (Int64)"));
    }
    // Unassigned, Null and Bytes end here: they have no number and raise an error instead of
    // counting as 0.
    CannotConvert(*this, "Int64");
}

int Variant::toInt() const
{
    return static_cast<int>(toInt64());
}

long double Variant::toFloat() const
{
    if (m_array)
        CannotConvert(*this, "Double");
    // Has to precede the IsFloatType test, which also accepts Currency and would return the less
    // precise m_double.
    if (m_type == VarType::Currency)
        return static_cast<long double>(m_int) / 10000.0L;
    if (IsFloatType(m_type))
        return m_double;
    if (m_type == VarType::LongWord || m_type == VarType::Byte || m_type == VarType::Word)
        return static_cast<long double>(static_cast<uint64_t>(m_int));
    if (IsIntegerType(m_type))
        return static_cast<long double>(m_int);
    if (isString()) {
        long double f = 0;
        if (TryStrToFloat(m_string, f))
            return f;
        throw EConvertError(QStringLiteral("Could not convert variant of type (String) into type (Double)"));
    }
    CannotConvert(*this, "Double");
}

bool Variant::toBool() const
{
    if (m_array)
        CannotConvert(*this, "Boolean");
    // A number is True when it is not zero, so 2 and -1 both are. Null and Unassigned match no
    // branch and raise EConvertError.
    if (IsIntegerType(m_type))
        return m_int != 0;
    if (IsFloatType(m_type))
        return toFloat() != 0;
    if (isString())
        return StrToBool(m_string);
    CannotConvert(*this, "Boolean");
}

QString Variant::toString() const
{
    if (m_array)
        CannotConvert(*this, "String");
    switch (m_type) {
    case VarType::Empty:
    case VarType::Null:
        return {};
    case VarType::Boolean:
        return BoolToStr(m_int != 0);
    case VarType::Date:
        return DateTimeToStr(DateTime(m_double));
    case VarType::Currency:
        return FloatToStr(static_cast<long double>(m_int) / 10000.0L);
    case VarType::Single:
    case VarType::Double:
        return FloatToStr(m_double);
    case VarType::OleStr:
    case VarType::String:
        return m_string;
    case VarType::Bytes:
        return QString::fromUtf8(m_bytes);
    default:
        // The remaining integer types and Error print m_int directly, since Narrow has already
        // given it the right range and sign.
        return QString::number(m_int);
    }
}

DateTime Variant::toDateTime() const
{
    // A count outside the calendar is refused here rather than turned into some date.
    if (m_type == VarType::Date && !m_array)
        return DateTime::checked(m_double);
    if (isString())
        return StrToDateTime(m_string);
    // Other types are taken as a day count. Null and Unassigned raise EConvertError out of
    // toFloat.
    return DateTime::checked(static_cast<double>(toFloat()));
}

VarType Variant::elementType() const
{
    return m_array ? m_array->elementType : VarType::Empty;
}

int Variant::lowBound() const
{
    return m_array ? m_array->low : 0;
}

int Variant::highBound() const
{
    // The -1 for a variant that is no array, with a low bound of 0, makes elementCount 0 and loops
    // over the bounds empty. An array of 3 elements from 5 ends at 5 + 3 - 1 = 7.
    return m_array ? m_array->low + static_cast<int>(m_array->elements.size()) - 1 : -1;
}

// The reference leads into the array storage, so it should not be held across a setElement on the
// same variant. With a low bound of 1, index 3 is slot 2.
const Variant& Variant::element(int index) const
{
    if (!m_array || index < lowBound() || index > highBound())
        throw EConvertError(QStringLiteral("Variant or safe array index out of bounds"));
    return m_array->elements[static_cast<size_t>(index - m_array->low)];
}

// The value is stored as given, not converted to the element type of the array. Bounds are checked
// before detach, so a failed call copies nothing.
void Variant::setElement(int index, const Variant& value)
{
    if (!m_array || index < lowBound() || index > highBound())
        throw EConvertError(QStringLiteral("Variant or safe array index out of bounds"));
    detach();
    m_array->elements[static_cast<size_t>(index - m_array->low)] = value;
}

void Variant::detach()
{
    // A count above 1 means another variant shares the storage, and writing to it would change
    // that one too. The clone copies the elements, but nested arrays stay shared until they are
    // written to themselves.
    if (m_array && m_array.use_count() > 1)
        m_array = std::make_shared<ArrayData>(*m_array);
}

QVariant Variant::toQVariant() const
{
    if (m_array) {
        // The bounds are lost: the list starts at 0 whatever the low bound was.
        QVariantList list;
        for (const Variant& e : m_array->elements)
            list.append(e.toQVariant());
        return list;
    }
    switch (m_type) {
    case VarType::Empty: return {};
    // An invalid QVariant stands for Unassigned and a null pointer for Null, so fromQVariant can
    // tell them apart again.
    case VarType::Null: return QVariant::fromValue(nullptr);
    case VarType::Boolean: return QVariant(m_int != 0);
    case VarType::Single:
    case VarType::Double: return QVariant(m_double);
    case VarType::Currency: return QVariant(static_cast<double>(m_int) / 10000.0);
    case VarType::Date: return QVariant(DateTime(m_double).toQDateTime());
    case VarType::OleStr:
    case VarType::String: return QVariant(m_string);
    case VarType::Bytes: return QVariant(m_bytes);
    case VarType::Int64: return QVariant(static_cast<qlonglong>(m_int));
    // LongWord needs the wider type because 4294967295 does not fit an int; the smaller types in
    // the default branch do fit.
    case VarType::LongWord: return QVariant(static_cast<qulonglong>(m_int));
    default: return QVariant(static_cast<int>(m_int));
    }
}

Variant Variant::fromQVariant(const QVariant& value)
{
    // Must come before the null test, since an invalid QVariant also reports isNull and Unassigned
    // would turn into Null.
    if (!value.isValid())
        return {};
    if (value.isNull() || value.typeId() == QMetaType::Nullptr)
        return null();
    switch (value.typeId()) {
    case QMetaType::Bool: return Variant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar: return Variant(value.toInt());
    case QMetaType::UInt: return ofType(VarType::LongWord, value.toUInt());
    case QMetaType::UShort: return ofType(VarType::Word, value.toUInt());
    case QMetaType::UChar: return ofType(VarType::Byte, value.toUInt());
    case QMetaType::LongLong:
    case QMetaType::Long: return Variant(static_cast<int64_t>(value.toLongLong()));
    case QMetaType::ULongLong:
    case QMetaType::ULong: return Variant(static_cast<int64_t>(value.toULongLong()));
    case QMetaType::Float: return single(value.toFloat());
    case QMetaType::Double: return Variant(value.toDouble());
    case QMetaType::QDate: return Variant(DateTime::fromQDate(value.toDate()));
    case QMetaType::QDateTime: return Variant(DateTime::fromQDateTime(value.toDateTime()));
    case QMetaType::QTime: return Variant(DateTime::fromQTime(value.toTime()));
    case QMetaType::QByteArray: return bytes(value.toByteArray());
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        // An empty list gives a high bound of -1 and thus an array without elements.
        Variant a = array(VarType::Variant, 0, static_cast<int>(list.size()) - 1);
        for (int i = 0; i < list.size(); ++i)
            a.setElement(i, fromQVariant(list.at(i)));
        return a;
    }
    // QString arrives here as well, along with the types that have no case of their own.
    default: return Variant(value.toString());
    }
}

bool Variant::operator==(const Variant& other) const
{
    // Arrays are equal when their sizes and elements match; bounds and element type are not
    // compared, so 1 to 3 can equal 0 to 2. An array never equals a single value.
    if (m_array || other.m_array) {
        if (!m_array || !other.m_array || m_array->elements.size() != other.m_array->elements.size())
            return false;
        for (size_t i = 0; i < m_array->elements.size(); ++i)
            if (m_array->elements[i] != other.m_array->elements[i])
                return false;
        return true;
    }
    if (m_type == VarType::Empty || other.m_type == VarType::Empty)
        return m_type == other.m_type;
    if (m_type == VarType::Null || other.m_type == VarType::Null)
        return m_type == other.m_type;
    if (isString() && other.isString())
        return m_string == other.m_string;
    if (m_type == VarType::Bytes || other.m_type == VarType::Bytes)
        return m_type == other.m_type && m_bytes == other.m_bytes;
    if (isNumeric() && other.isNumeric()) {
        // Integer types compare without a trip through floating point. Boolean takes part with its
        // stored -1, so True equals the Integer -1 and not 1.
        if (IsIntegerType(m_type) && IsIntegerType(other.m_type))
            return m_int == other.m_int;
        return toFloat() == other.toFloat();
    }
    // A text against a number compares as numbers when the text converts.
    long double a = 0, b = 0;
    // The text "10" equals the number 10 in either order of operands. A text that does not convert
    // is unequal to any number.
    if (isString() && TryStrToFloat(m_string, a) && other.isNumeric())
        return a == other.toFloat();
    if (other.isString() && TryStrToFloat(other.m_string, b) && isNumeric())
        return toFloat() == b;
    return false;
}

} // namespace core
