#pragma once
// What a text written through a parameter becomes on a connection, by the connection's
// character set (its Firebird identifier, TIBDatabase::CharacterSetId): the one rule the
// statements apply when they bind a text and the screens apply to what the operator typed.
#include <QString>

namespace platform {

// The text as a parameter of that set stores it. On the Latin-1 sets (ISO8859_1, NONE,
// ASCII) the typographic characters that pasted text brings along become their plain
// equivalents:
//   U+2010..U+2015 (hyphens and dashes) and U+2212 (minus sign)  -> "-"
//   U+2018..U+201B (single quotes)                                -> "'"
//   U+201C..U+201F (double quotes)                                -> "\""
//   U+2026 (ellipsis)                                             -> "..."
//   U+00A0, U+202F (no-break spaces)                              -> " "
// (the no-break space fits in Latin-1, but a search typed with spaces would never find the
// text that holds it). UTF8 and WIN1252 keep what they hold unchanged. `recusado`, when
// given, gets the first character (a surrogate pair is one) the set can neither hold nor
// replace, or an empty text when there is none; the text returned then stops before it.
QString TextoNaConexao(const QString& texto, unsigned charsetId, QString* recusado = nullptr);

} // namespace platform
