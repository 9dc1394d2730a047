#pragma once
// Decimal text of binary floating point numbers, rounded half away from zero on the
// 18-digit decimal expansion, so that 2.675 (stored as 2.67499...) shows 2.67 and 0.125
// shows 0.13, as the stored amounts were always printed.
#include <QChar>
#include <QString>

namespace core::NumberText {

// Fixed decimals; a null thousands separator means no grouping.
QString fixed(long double value, int decimals, QChar decimalSeparator, QChar thousandSeparator = QChar());
// Shortest general form with `precision` significant digits: fixed while the integer
// part has at most `precision` digits and the value is at least 0.00001, else "1,5E-7".
QString general(long double value, int precision, QChar decimalSeparator);
// "-d.ddd...E+ddd" with `precision` digits in all and at least three exponent digits.
QString scientific(long double value, int precision, QChar decimalSeparator);

} // namespace core::NumberText
