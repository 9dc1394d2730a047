/*
 * Turns a variant into a little-endian byte string and back. Writing runs from SerializeToString
 * into WriteValue, which hands arrays to WriteArray and single values to WriteFixed or
 * WriteStringBody; an array of variants calls WriteValue again for its elements. Reading mirrors
 * this with one Reader passed by reference, whose position moves on as values are taken. Nothing
 * marks where a value ends, so a read function must consume exactly the bytes its write
 * counterpart put, or whatever follows is misread.
 */
#include "core/VarSerialization.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

#include "core/Cp1252.h"
#include "core/Exceptions.h"

namespace core {

namespace {

const QString kUnassigned = QStringLiteral("Variant não atribuída. Impossível serializar");
const QString kInvalidType = QStringLiteral("Invalid streamed variant type");
const QString kReadError = QStringLiteral("Stream read error");

// Size of the value of a fixed-size type code; 0 for the two string types and for codes
// outside the table.
int FixedSize(uint16_t code)
{
    // These sizes must match the bytes WriteFixed puts and ReadFixed takes, because ReadArray
    // multiplies by them to judge whether a count can be true.
    switch (static_cast<VarType>(code)) {
    case VarType::ShortInt:
    case VarType::Byte:
    case VarType::Boolean:
        return 1;
    case VarType::SmallInt:
    case VarType::Word:
        return 2;
    case VarType::Integer:
    case VarType::Single:
    case VarType::Error:
    case VarType::LongWord:
        return 4;
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date:
    case VarType::Int64:
        return 8;
    default:
        return 0;
    }
}

bool IsStringCode(uint16_t code)
{
    return code == static_cast<uint16_t>(VarType::OleStr) || code == static_cast<uint16_t>(VarType::String);
}

bool IsSingleCode(uint16_t code)
{
    return FixedSize(code) > 0 || IsStringCode(code);
}

// ---- writing ------------------------------------------------------------------------

template <typename T>
void Put(QByteArray& out, T value)
{
    // The value goes through a local buffer in fixed byte order, so the result is the same on any
    // host: the 16-bit 0x2003 becomes 03 20.
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// Boolean is left out because IntegerOf treats it apart, and Currency because its raw integer is
// scaled by 10000 and would write 1.5 as 15000.
bool IsIntegerLike(VarType t)
{
    switch (t) {
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Error:
    case VarType::ShortInt:
    case VarType::Byte:
    case VarType::Word:
    case VarType::LongWord:
    case VarType::Int64:
        return true;
    default:
        return false;
    }
}

// The variant need not have the type being written: setElement stores an element unconverted, so
// an Integer array may hold a Double or a text. Those go through toInt64, which rounds or parses,
// and raises EConvertError when it cannot.
int64_t IntegerOf(const Variant& v)
{
    if (IsIntegerLike(v.type()))
        return v.rawInt();
    if (v.type() == VarType::Boolean)
        return v.toBool() ? -1 : 0;
    return v.toInt64();
}

double DoubleOf(const Variant& v)
{
    if (v.type() == VarType::Date)
        return v.toDateTime().value();
    return v.toDouble();
}

int64_t CurrencyOf(const Variant& v)
{
    // A Currency value hands over its exact scaled integer with no floating-point step. Other
    // types are scaled and rounded here, so 1.23456 becomes 12346.
    if (v.type() == VarType::Currency)
        return v.currencyScaled();
    return static_cast<int64_t>(std::llround(v.toFloat() * 10000.0L));
}

// The raw bytes of a value of a fixed-size type code, read from the variant as that type.
void WriteFixed(QByteArray& out, uint16_t code, const Variant& v)
{
    switch (static_cast<VarType>(code)) {
    case VarType::ShortInt:
    case VarType::Byte:
        Put<uint8_t>(out, static_cast<uint8_t>(IntegerOf(v)));
        break;
    case VarType::Boolean:
        // The low byte of the 16-bit Boolean (True is -1).
        Put<uint8_t>(out, v.toBool() ? 0xFF : 0x00);
        break;
    case VarType::SmallInt:
    case VarType::Word:
        // The cast keeps the low bits, so signed and unsigned types share a branch: SmallInt -2 is
        // written as FE FF, and the type code tells ReadFixed which sign to give it.
        Put<uint16_t>(out, static_cast<uint16_t>(IntegerOf(v)));
        break;
    case VarType::Integer:
    case VarType::Error:
    case VarType::LongWord:
        Put<uint32_t>(out, static_cast<uint32_t>(IntegerOf(v)));
        break;
    case VarType::Int64:
        Put<uint64_t>(out, static_cast<uint64_t>(IntegerOf(v)));
        break;
    case VarType::Single: {
        const float f = static_cast<float>(v.toDouble());
        uint32_t bits;
        // The bit pattern is copied into an integer of the same size so that Put can order its
        // bytes like those of any other number.
        std::memcpy(&bits, &f, sizeof bits);
        Put<uint32_t>(out, bits);
        break;
    }
    case VarType::Double:
    case VarType::Date: {
        const double d = DoubleOf(v);
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        Put<uint64_t>(out, bits);
        break;
    }
    case VarType::Currency:
        Put<uint64_t>(out, static_cast<uint64_t>(CurrencyOf(v)));
        break;
    default:
        throw Exception(kInvalidType);
    }
}

void WriteStringBody(QByteArray& out, const Variant& v)
{
    // The length counts the converted bytes, not the characters of the QString, so the conversion
    // has to come first. "abc" gives 03 00 00 00 61 62 63, and an empty text just four zero bytes.
    const QByteArray bytes = ToCp1252(v.toString());
    Put<uint32_t>(out, static_cast<uint32_t>(bytes.size()));
    out.append(bytes);
}

// Declared ahead because WriteArray and WriteValue call each other for nested arrays.
void WriteValue(QByteArray& out, const Variant& v);

void WriteArray(QByteArray& out, const Variant& v)
{
    const uint16_t elementCode = static_cast<uint16_t>(v.elementType());
    const bool variantElements = elementCode == static_cast<uint16_t>(VarType::Variant);
    // Checked before anything of the array is written.
    if (!variantElements && !IsSingleCode(elementCode))
        throw Exception(kInvalidType);

    // Just the count is stored, not the bounds: an array from 1 to 3 comes back as 0 to 2.
    const int count = v.highBound() - v.lowBound() + 1;
    Put<uint16_t>(out, static_cast<uint16_t>(elementCode | VarArrayFlag));
    Put<int32_t>(out, count);
    // An empty array is complete with its six header bytes.
    if (count <= 0)
        return;
    const int low = v.lowBound();
    if (FixedSize(elementCode) > 0) {
        for (int i = 0; i < count; ++i)
            WriteFixed(out, elementCode, v.element(low + i));
    } else if (IsStringCode(elementCode)) {
        // Left open by the format; each element is written as a string value's body
        // (32-bit length, then the characters), which the reader below reads back.
        for (int i = 0; i < count; ++i)
            WriteStringBody(out, v.element(low + i));
    } else {
        // Each element carries its own type code here and may itself be an array. A Null or
        // Unassigned element raises the invalid type error, since only SerializeToString has a
        // form for Null.
        for (int i = 0; i < count; ++i)
            WriteValue(out, v.element(low + i));
    }
}

void WriteValue(QByteArray& out, const Variant& v)
{
    if (v.isArray()) {
        WriteArray(out, v);
        return;
    }
    // The mask turns Bytes (0x4001) into 1, the code of Null, which the next check refuses; String
    // (0x0100) passes through unchanged.
    const uint16_t code = static_cast<uint16_t>(v.type()) & VarTypeMask;
    if (!IsSingleCode(code))
        throw Exception(kInvalidType);
    Put<uint16_t>(out, code);
    if (IsStringCode(code))
        WriteStringBody(out, v);
    else
        WriteFixed(out, code, v);
}

// ---- reading ------------------------------------------------------------------------

class Reader
{
public:
    // Keeps a reference, not a copy, so the byte array must outlive the reader and stay unchanged
    // while it is in use.
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}

    qsizetype Remaining() const { return m_bytes.size() - m_pos; }

    // The check comes before the position moves, so a failed call consumes nothing. The pointer
    // leads into the borrowed buffer and may be unaligned, which is why numbers are read through
    // qFromLittleEndian.
    const char* Take(qsizetype n)
    {
        if (n < 0 || Remaining() < n)
            throw EReadError(kReadError);
        const char* p = m_bytes.constData() + m_pos;
        m_pos += n;
        return p;
    }

    template <typename T>
    T Get()
    {
        return qFromLittleEndian<T>(Take(sizeof(T)));
    }

private:
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
};

Variant ReadFixed(Reader& r, uint16_t code)
{
    const VarType type = static_cast<VarType>(code);
    switch (type) {
    case VarType::ShortInt:
        // The sign is restored from the type: byte FF is -1 as ShortInt but 255 as Byte.
        return Variant::ofType(type, static_cast<int8_t>(r.Get<uint8_t>()));
    case VarType::Byte:
        return Variant::ofType(type, r.Get<uint8_t>());
    case VarType::Boolean:
        return Variant(r.Get<uint8_t>() != 0);
    case VarType::SmallInt:
        return Variant::ofType(type, r.Get<int16_t>());
    case VarType::Word:
        return Variant::ofType(type, r.Get<uint16_t>());
    case VarType::Integer:
    case VarType::Error:
        return Variant::ofType(type, r.Get<int32_t>());
    case VarType::LongWord:
        // Widened from unsigned, so FFFFFFFF stays 4294967295 and does not turn into -1.
        return Variant::ofType(type, static_cast<int64_t>(r.Get<uint32_t>()));
    case VarType::Int64:
        return Variant::ofType(type, r.Get<int64_t>());
    case VarType::Single: {
        const uint32_t bits = r.Get<uint32_t>();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return Variant::single(f);
    }
    case VarType::Double:
    case VarType::Date: {
        const uint64_t bits = r.Get<uint64_t>();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // A stored date outside the calendar (1e300, NaN) is refused as it is read.
        return type == VarType::Date ? Variant(DateTime::checked(d)) : Variant(d);
    }
    case VarType::Currency:
        return Variant::currencyRaw(r.Get<int64_t>());
    default:
        throw Exception(kInvalidType);
    }
}

Variant ReadStringBody(Reader& r)
{
    const uint32_t length = r.Get<uint32_t>();
    // Compared as 64-bit before the length is narrowed to qsizetype, so a huge length cannot wrap
    // to a small or negative one.
    if (static_cast<uint64_t>(length) > static_cast<uint64_t>(r.Remaining()))
        throw EReadError(kReadError);
    const char* p = r.Take(static_cast<qsizetype>(length));
    // Both string codes come back as the single-byte String type, so an OleStr changes its type
    // code on a round trip, though operator== still finds the texts equal.
    return Variant::ansiString(FromCp1252(QByteArray(p, static_cast<qsizetype>(length))));
}

Variant ReadValue(Reader& r, int depth);

Variant ReadArray(Reader& r, uint16_t code, int depth)
{
    const uint16_t elementCode = code & VarTypeMask;
    const bool variantElements = elementCode == static_cast<uint16_t>(VarType::Variant);
    if (!variantElements && !IsSingleCode(elementCode))
        throw Exception(kInvalidType);
    const int32_t count = r.Get<int32_t>();
    if (count < 0)
        throw EReadError(kReadError);
    // Every element takes at least one byte (a raw element) or two (a type code), so a
    // count the remaining bytes cannot hold is a truncated string.
    const int64_t minimum = variantElements ? int64_t(count) * 2
                            : IsStringCode(elementCode) ? int64_t(count) * 4
                                                        : int64_t(count) * FixedSize(elementCode);
    // Tested before the array is allocated, so a corrupt count cannot demand memory the input does
    // not back: 1000 Doubles need 8000 remaining bytes. The products are 64-bit because a large
    // count times 8 overflows an int.
    if (minimum > r.Remaining())
        throw EReadError(kReadError);

    Variant result = Variant::array(static_cast<VarType>(elementCode), 0, count - 1);
    for (int i = 0; i < count; ++i) {
        if (variantElements)
            result.setElement(i, ReadValue(r, depth + 1));
        else if (IsStringCode(elementCode))
            result.setElement(i, ReadStringBody(r));
        else
            result.setElement(i, ReadFixed(r, elementCode));
    }
    return result;
}

// The depth starts at 0 and grows by one per nested array, so level 64 is still read and 65 is
// refused. The limit bounds the recursion, as a level costs only six bytes of input.
Variant ReadValue(Reader& r, int depth)
{
    // Nesting deeper than any stored value: a corrupt string, not data.
    if (depth > 64)
        throw EReadError(kReadError);
    const uint16_t code = r.Get<uint16_t>();
    if (code & VarArrayFlag)
        return ReadArray(r, code, depth);
    if (!IsSingleCode(code))
        throw Exception(kInvalidType);
    if (IsStringCode(code))
        return ReadStringBody(r);
    return ReadFixed(r, code);
}

} // namespace

QByteArray TVarSerialization::SerializeToString(const Variant& value)
{
    if (value.isEmpty())
        throw Exception(kUnassigned);
    // An empty result is free to mean Null because any other value takes at least three bytes, a
    // type code and one byte of data.
    if (value.isNull())
        return QByteArray();
    QByteArray out;
    WriteValue(out, value);
    return out;
}

Variant TVarSerialization::DeserializeFromString(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return Variant::null();
    Reader reader(bytes);
    return ReadValue(reader, 0);
}

} // namespace core
