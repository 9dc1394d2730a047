#pragma once
// Reading dates out of fixed-position texts, and the Null helpers of variant values.
#include <QString>

#include "core/DateTime.h"
#include "core/Variant.h"

namespace core {

// Reads the text position by position under the pattern: the letters Y, M, D, H, N, S
// and Z (any case) collect the digits of year, month, day, hour, minute, second and
// millisecond; any other pattern character skips its position. Only as far as the
// shorter of the two is read. Year, month and day all 0 give a time of day.
// Raises EConvertError when a counter position holds no digit or the parts are invalid.
DateTime StrToDateTimeByPattern(const QString& text, const QString& pattern);

// A timestamp "yyyy-mm-ddThh:nn:ss" with optional ".zzz" and an optional "Z" or
// "+hh:mm"/"-hh:mm" offset, as the station's local date-time it denotes (without an
// offset it is already local). False for any other text; impossible dates, times or
// offsets raise EConvertError.
bool IsoTimestampToLocal(const QString& text, DateTime& out);

// Null when value equals compared, else value.
Variant NullIf(const Variant& value, const Variant& compared);
// def when value is Null, else value (an unassigned value comes back unchanged).
Variant IfNull(const Variant& value, const Variant& def);

} // namespace core
