// Binary form of variants held by bundles (variant serialisation).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/VarSerialization.h"
#include "tests/TestUtil.h"

using namespace core;
using testutil::MessageOf;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so a typing slip in a literal
// shortens the expected bytes instead of failing here.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex));
}

QByteArray Ser(const Variant& v)
{
    return TVarSerialization::SerializeToString(v);
}

Variant De(const QByteArray& bytes)
{
    return TVarSerialization::DeserializeFromString(bytes);
}

} // namespace

// A top-level Null is written as zero bytes, so empty input reads back as Null and does not count
// as truncated. One byte is already an error, as TruncatedBytesRaiseReadError shows. Unassigned
// has no encoding at all and raises its own message.
TEST(VarSerializationTest, UnassignedRaisesNullIsEmpty)
{
    EXPECT_EQ(MessageOf<Exception>([] { Ser(Variant()); }), "Variant não atribuída. Impossível serializar");
    EXPECT_TRUE(Ser(Variant::null()).isEmpty());
    EXPECT_TRUE(De(QByteArray()).isNull());
}

// The two-byte type code is little-endian as well: SmallInt is 0x0002, written 02 00, and its
// value -2 is 0xFFFE, written fe ff. The payload takes the width of the type, from one byte for
// ShortInt, Byte and Boolean up to eight for Double, Currency, DateTime and Int64.
TEST(VarSerializationTest, FixedSizeValuesAreTypeCodeThenRawLittleEndianBytes)
{
    EXPECT_EQ(Ser(Variant::ofType(VarType::SmallInt, -2)), Hex("0200feff"));
    EXPECT_EQ(Ser(Variant(3)), Hex("030003000000"));
    EXPECT_EQ(Ser(Variant(-1)), Hex("0300ffffffff"));
    EXPECT_EQ(Ser(Variant::single(1.5f)), Hex("04000000c03f"));
    EXPECT_EQ(Ser(Variant(1.5)), Hex("0500000000000000f83f"));
    // Currency travels as its scaled 64-bit integer, not as a floating-point number: 12345 is
    // 0x3039, hence 39 30 and six zero bytes.
    EXPECT_EQ(Ser(Variant::currencyRaw(12345)), Hex("06003930000000000000"));
    EXPECT_EQ(Ser(Variant(DateTime(2.5))), Hex("07000000000000000440"));
    EXPECT_EQ(Ser(Variant::ofType(VarType::Error, 0x80004005)), Hex("0a00054000" "80"));
    // True is stored as ff, not 01, so bytes compared with other writers of this format must keep
    // that value.
    EXPECT_EQ(Ser(Variant(true)), Hex("0b00ff"));
    EXPECT_EQ(Ser(Variant(false)), Hex("0b0000"));
    EXPECT_EQ(Ser(Variant::ofType(VarType::ShortInt, -1)), Hex("1000ff"));
    EXPECT_EQ(Ser(Variant::ofType(VarType::Byte, 200)), Hex("1100c8"));
    EXPECT_EQ(Ser(Variant::ofType(VarType::Word, 65535)), Hex("1200ffff"));
    EXPECT_EQ(Ser(Variant::ofType(VarType::LongWord, 4294967295LL)), Hex("1300ffffffff"));
    EXPECT_EQ(Ser(Variant(int64_t(0x0102030405060708LL))), Hex("14000807060504030201"));
}

// The four-byte length counts characters, and each takes one byte: "ação" gives 04 00 00 00, then
// 61 e7 e3 6f. In UTF-8 the same word would need six bytes. An empty string still writes its code
// and a zero length, which keeps it distinct from Null.
TEST(VarSerializationTest, StringsAreLengthThenSingleByteCharacters)
{
    EXPECT_EQ(Ser(Variant(QStringLiteral("ação"))), Hex("08000400000061e7e36f"));
    EXPECT_EQ(Ser(Variant::ansiString(QStringLiteral("ab"))), Hex("0001020000006162"));
    EXPECT_EQ(Ser(Variant(QString())), Hex("080000000000"));

    const Variant back = De(Hex("08000400000061e7e36f"));
    // A single value under code 0x0008 reads back as String, while an array under the same element
    // code reports OleStr, as StringElementArraysRoundTrip checks.
    EXPECT_EQ(back.type(), VarType::String);
    EXPECT_EQ(back.toString(), "ação");
    EXPECT_EQ(De(Hex("0001020000006162")).toString(), "ab");
    EXPECT_EQ(De(Hex("080000000000")).toString(), "");
}

TEST(VarSerializationTest, SingleValuesRoundTrip)
{
    // Most entries sit where a wrong width or sign would show: 40000 does not fit a signed 16-bit
    // integer and 3000000000 does not fit a signed 32-bit one. The fractions -0.125 and 45000.75
    // are exact in binary, so equality needs no tolerance. The euro sign has no Latin-1 byte, so
    // that entry depends on a code page that has one.
    const Variant values[] = {
        Variant::ofType(VarType::SmallInt, -32768),
        Variant(std::numeric_limits<int>::min()),
        Variant::single(-0.125f),
        Variant(3.141592653589793),
        Variant::currencyRaw(-987654321),
        Variant(DateTime(45000.75)),
        Variant::ofType(VarType::Error, 17),
        Variant(true),
        Variant(false),
        Variant::ofType(VarType::ShortInt, -128),
        Variant::ofType(VarType::Byte, 255),
        Variant::ofType(VarType::Word, 40000),
        Variant::ofType(VarType::LongWord, 3000000000LL),
        Variant(std::numeric_limits<int64_t>::min()),
        Variant::ansiString(QStringLiteral("€ x")),
    };
    for (const Variant& v : values) {
        const Variant back = De(Ser(v));
        // The type is compared separately because variant equality goes by numeric value; a Word
        // that came back as an Integer would still pass the next check.
        EXPECT_EQ(back.type(), v.type()) << static_cast<int>(v.type());
        EXPECT_TRUE(back == v) << static_cast<int>(v.type());
    }
    EXPECT_EQ(De(Ser(Variant::currencyRaw(-987654321))).currencyScaled(), -987654321);
    EXPECT_EQ(De(Ser(Variant(DateTime(45000.75)))).toDateTime().value(), 45000.75);
    EXPECT_TRUE(De(Ser(Variant(true))).toBool());
    EXPECT_FALSE(De(Ser(Variant(false))).toBool());
    // Read as signed 32-bit, these bytes would give -1294967296, so the check proves that LongWord
    // is widened without sign extension.
    EXPECT_EQ(De(Ser(Variant::ofType(VarType::LongWord, 3000000000LL))).toInt64(), 3000000000LL);
}

TEST(VarSerializationTest, InvalidTypesRaise)
{
    // Unassigned and Null elements are not streamable values.
    Variant a = Variant::array(VarType::Variant, 0, 1);
    // Element 1 is left unassigned for the first attempt and becomes Null for the second. Null is
    // accepted at the top level but not inside an array, where zero bytes could not mark an
    // element's place.
    a.setElement(0, Variant(1));
    EXPECT_EQ(MessageOf<Exception>([&] { Ser(a); }), "Invalid streamed variant type");
    a.setElement(1, Variant::null());
    EXPECT_EQ(MessageOf<Exception>([&] { Ser(a); }), "Invalid streamed variant type");

    // The codes are read low byte first. 9, 1 and 0x000C are refused as single values, although
    // 0x000C is valid as an element type once the array bit 0x2000 is added. 0x4003 fails for its
    // extra bit 0x4000, and 0x2001 shows that the element type of an array is checked too.
    EXPECT_EQ(MessageOf<Exception>([] { De(Hex("0900")); }), "Invalid streamed variant type");
    EXPECT_EQ(MessageOf<Exception>([] { De(Hex("0100")); }), "Invalid streamed variant type");
    EXPECT_EQ(MessageOf<Exception>([] { De(Hex("0c00")); }), "Invalid streamed variant type");
    EXPECT_EQ(MessageOf<Exception>([] { De(Hex("0340")); }), "Invalid streamed variant type");
    EXPECT_EQ(MessageOf<Exception>([] { De(Hex("012001000000")); }), "Invalid streamed variant type");
}

// The cuts fall at different stages: inside the type code, inside a fixed-size value, inside
// string characters, inside a raw array block and between the elements of a variant array. Each
// must end in the same exception type.
TEST(VarSerializationTest, TruncatedBytesRaiseReadError)
{
    EXPECT_THROW(De(Hex("03")), EReadError);
    EXPECT_THROW(De(Hex("03000100")), EReadError);
    EXPECT_THROW(De(Hex("0800050000006162")), EReadError);
    // A length of ffffffff with nothing behind it must end as a read error, not as a failed
    // allocation; the array count further down is held to the same rule.
    EXPECT_THROW(De(Hex("0800ffffffff")), EReadError);
    EXPECT_THROW(De(Hex("03200300000001000000")), EReadError);
    EXPECT_THROW(De(Hex("0c2002000000030001000000")), EReadError);
    EXPECT_THROW(De(Hex("0320ffffffff")), EReadError);
    EXPECT_EQ(MessageOf<EReadError>([] { De(Hex("05000000")); }), "Stream read error");
}

// The eight bytes are a little-endian double, and the date check runs while reading, so the caller
// never receives a variant with an impossible date. The last two cases reach it through a raw date
// block and through an element of a variant array.
TEST(VarSerializationTest, DatesOutsideTheCalendarRaiseAsTheyAreRead)
{
    const struct
    {
        const char* hex;
        const char* message;
    } cases[] = {
        {"07009c7500883ce4377e", "'1E300' is not a valid date and time"},
        {"0700000000000000f87f", "'NAN' is not a valid date and time"},
        {"0700000000000000f07f", "'INF' is not a valid date and time"},
        {"072001000000000000000000f87f", "'NAN' is not a valid date and time"}, // inside an array
        {"0c200100000007009c7500883ce4377e", "'1E300' is not a valid date and time"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageOf<EConvertError>([&] { De(Hex(c.hex)); }), c.message) << c.hex;
    // The same bytes as a Double are a number, not a date.
    EXPECT_EQ(De(Hex("05009c7500883ce4377e")).toDouble(), 1e300);
    // Unwritable as well: a date variant holding such a count is not serialised.
    EXPECT_THROW(Ser(Variant(DateTime(1e300))), EConvertError);
}

// The bounds are not stored, only the count: an array over 5..7 writes 3 and returns as 0..2, so
// callers must not rely on the original indexes after a round trip. Elements carry no type code of
// their own; 258 is 0x0102, written 02 01 00 00.
TEST(VarSerializationTest, FixedSizeArrayIsCountThenRawBlockAndComesBackZeroBased)
{
    Variant a = Variant::array(VarType::Integer, 5, 7);
    a.setElement(5, Variant(1));
    a.setElement(6, Variant(-1));
    a.setElement(7, Variant(258));
    const QByteArray bytes = Ser(a);
    EXPECT_EQ(bytes, Hex("032003000000" "01000000" "ffffffff" "02010000"));
    const Variant back = De(bytes);
    ASSERT_TRUE(back.isArray());
    EXPECT_EQ(back.elementType(), VarType::Integer);
    // 0x2003 is the array bit 0x2000 combined with the Integer code 3.
    EXPECT_EQ(back.typeCode(), 0x2003);
    EXPECT_EQ(back.lowBound(), 0);
    EXPECT_EQ(back.highBound(), 2);
    EXPECT_EQ(back.element(0).toInt(), 1);
    EXPECT_EQ(back.element(1).toInt(), -1);
    EXPECT_EQ(back.element(2).toInt(), 258);
}

TEST(VarSerializationTest, OtherFixedSizeArraysRoundTrip)
{
    Variant bytes = Variant::array(VarType::Byte, 0, 2);
    bytes.setElement(0, Variant::ofType(VarType::Byte, 0));
    bytes.setElement(1, Variant::ofType(VarType::Byte, 127));
    bytes.setElement(2, Variant::ofType(VarType::Byte, 255));
    EXPECT_EQ(Ser(bytes), Hex("112003000000007fff"));

    Variant doubles = Variant::array(VarType::Double, 1, 2);
    doubles.setElement(1, Variant(0.5));
    doubles.setElement(2, Variant(-2.0));
    const Variant d = De(Ser(doubles));
    EXPECT_EQ(d.elementType(), VarType::Double);
    EXPECT_EQ(d.element(0).toDouble(), 0.5);
    EXPECT_EQ(d.element(1).toDouble(), -2.0);

    Variant bools = Variant::array(VarType::Boolean, 0, 1);
    // Element 1 is never set, yet it is written as 00 and reads back as False: a fixed-size
    // element type has a default value, unlike the Variant elements that InvalidTypesRaise
    // rejects.
    bools.setElement(0, Variant(true));
    EXPECT_EQ(Ser(bools), Hex("0b2002000000ff00"));
    const Variant b = De(Ser(bools));
    EXPECT_TRUE(b.element(0).toBool());
    EXPECT_FALSE(b.element(1).toBool());
}

// A high bound one below the low bound means no elements. The result is still six bytes, code and
// count, so an empty array cannot be mistaken for Null.
TEST(VarSerializationTest, EmptyArrayHasCountZero)
{
    const Variant empty = Variant::array(VarType::Integer, 0, -1);
    EXPECT_EQ(Ser(empty), Hex("032000000000"));
    const Variant back = De(Hex("032000000000"));
    ASSERT_TRUE(back.isArray());
    EXPECT_EQ(back.elementType(), VarType::Integer);
    EXPECT_EQ(back.highBound(), -1);
}

// Elements of a Variant array differ in type, so each is written as a complete value with its own
// code, and a nested array brings its own count: 02 20, 01 00 00 00, then 07 00. Adjacent literals
// are joined by the compiler, so the split in "7" "8" still yields the byte 78.
TEST(VarSerializationTest, VariantArrayWritesEachElementAndNestedArrays)
{
    Variant inner = Variant::array(VarType::SmallInt, 0, 0);
    inner.setElement(0, Variant::ofType(VarType::SmallInt, 7));
    Variant a = Variant::array(VarType::Variant, 2, 4);
    a.setElement(2, Variant(1));
    a.setElement(3, Variant(QStringLiteral("x")));
    a.setElement(4, inner);
    const QByteArray bytes = Ser(a);
    EXPECT_EQ(bytes, Hex("0c2003000000"
                         "030001000000"
                         "0800010000007" "8"
                         "0220010000000700"));
    const Variant back = De(bytes);
    ASSERT_TRUE(back.isArray());
    EXPECT_EQ(back.elementType(), VarType::Variant);
    EXPECT_EQ(back.lowBound(), 0);
    EXPECT_EQ(back.highBound(), 2);
    EXPECT_EQ(back.element(0).toInt(), 1);
    EXPECT_EQ(back.element(1).type(), VarType::String);
    EXPECT_EQ(back.element(1).toString(), "x");
    ASSERT_TRUE(back.element(2).isArray());
    EXPECT_EQ(back.element(2).elementType(), VarType::SmallInt);
    EXPECT_EQ(back.element(2).element(0).toInt(), 7);
}

TEST(VarSerializationTest, StringElementArraysRoundTrip)
{
    // Left open by the format: each element is written as length and characters.
    Variant a = Variant::array(VarType::OleStr, 0, 1);
    a.setElement(0, Variant(QStringLiteral("ab")));
    a.setElement(1, Variant(QStringLiteral("ç")));
    const QByteArray bytes = Ser(a);
    // After the count 2 come 02 00 00 00 61 62 and 01 00 00 00 e7. The element type stands once in
    // the array code and is not repeated, unlike in a Variant array.
    EXPECT_EQ(bytes, Hex("0820020000000200000061620100000" "0e7"));
    const Variant back = De(bytes);
    ASSERT_TRUE(back.isArray());
    EXPECT_EQ(back.elementType(), VarType::OleStr);
    EXPECT_EQ(back.element(0).toString(), "ab");
    EXPECT_EQ(back.element(1).toString(), "ç");
}

// Reading stops once the value is complete: the Integer uses six bytes and the final ff ff is left
// alone. Callers therefore get no sign that their input was longer than the value.
TEST(VarSerializationTest, TrailingBytesAreIgnored)
{
    EXPECT_EQ(De(Hex("030005000000ffff")).toInt(), 5);
}
