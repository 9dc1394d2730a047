#pragma once
// Small text routines shared by receipts, the fiscal-printer layer, the edit controls and
// the sale screen: column alignment, word wrap with justification, accents, digits,
// money text, number formatting, key-filter character classes, the program folder, the
// automation keyboard port and the stored-password scramble. Positions count from 1.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>

#include "core/Rounding.h"

namespace core::zvfunc {

// Column alignment with a fill character; a longer text is cut to the width.
QString AlignLeft(const QString& text, int width);
QString AlignRight(const QString& text, int width);
QString AlignCenter(const QString& text, int width);
QString PadRightWith(const QString& text, int width, QChar fill);
QString PadLeftWith(const QString& text, int width, QChar fill);
QString CenterWith(const QString& text, int width, QChar fill);

QString RightChars(const QString& text, int count);
QString CopyFrom(const QString& text, int index);

// Word-wraps the text into lines (appended) of at most width characters and pads every
// line but the last to the width with blanks spread from the right.
void JustifyText(const QString& text, QStringList& lines, int width, bool normalize);

QString ProperCase(const QString& text);
QString RemoveAccents(const QString& text);
QString DigitsOnly(const QString& text);
QString IntToStrZero(int64_t value, int width);
// Thousands-grouped with the given decimals, pt-BR separators ("1.234,50").
QString FormatNumber(Extended value, int decimals);
// Money text ("R$1.234,56", "(12,00)", "-12,00") to a number; EConvertError
// "'%s' is not a valid floating point value" on malformed text; "" gives 0.
Extended CurrencyTextToFloat(const QString& text);
// Cuts the value to the unit 10^digit (-2 cents, -3 thousandths), tolerating a
// representation error of a ten-thousandth of that unit.
Extended TruncateDigits(Extended value, int8_t digit);

// Key-filter character classes.
bool IsCharInSet(QChar c, QStringView set);
bool IsLetter(QChar c); // the blank counts as a letter
bool IsDigit(QChar c);
bool IsLetterOrDigit(QChar c);
bool IsControlChar(QChar c);

// The program folder, with its trailing "/".
QString GetExeFolder();
QString AddTrailingBackslash(const QString& path);

// Writes a byte to an I/O port through /dev/port; EOperationError when the process has
// no access to it.
void PortWriteByte(uint16_t port, uint8_t value);

// The stored form of a password (the users' password column, shared with the
// back-office program) turned into the clear password: each Windows-1252 byte rotated
// right by the shift of its position.
QString ScramblePassword(const QString& text);
// The inverse (rotation left): the clear password turned into its stored form, for
// writing a new password.
QString UnscramblePassword(const QString& text);

namespace detail {
// The port write against a given device file (the byte lands at offset port).
void WriteByteAt(const QString& device, uint16_t port, uint8_t value);
} // namespace detail

} // namespace core::zvfunc
