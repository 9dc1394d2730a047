#pragma once
// Binary form of a variant inside a bundle value (little-endian: 16-bit type code, then
// the value; arrays carry the array flag and a 32-bit element count).
#include <QByteArray>

#include "core/Variant.h"

namespace core {

class TVarSerialization
{
public:
    // Unassigned raises Exception "Variant não atribuída. Impossível serializar"; Null
    // gives an empty byte string; other types raise "Invalid streamed variant type".
    static QByteArray SerializeToString(const Variant& value);
    // Empty gives Null; a truncated string raises EReadError; a date outside the
    // calendar raises EConvertError "'%s' is not a valid date and time".
    static Variant DeserializeFromString(const QByteArray& bytes);
};

} // namespace core
