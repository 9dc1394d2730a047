#pragma once
// The bank-collection rules shared by every bank (FEBRABAN): check digits, the due-date
// factor, the 44-digit barcode and the digitable line built from it.
#include <QDate>
#include <QString>

namespace platform::Febraban {

// Modulus 10 over a string of digits, weights 2, 1, 2, ... from the right, products
// above 9 summed by their digits; the digit is (10 - sum mod 10) mod 10.
int Modulo10(const QString& digitos);
// Modulus 11 over a string of digits, weights 2..`pesoMaximo` from the right, repeating.
// Returns the remainder of the sum divided by 11; each bank turns it into its digit.
int Resto11(const QString& digitos, int pesoMaximo = 9);
// The barcode's general check digit: 11 - remainder, with 0, 10 and 11 giving 1.
int DigitoGeralCodigoBarras(const QString& digitos43);

// Days from 07/10/1997 to the due date, restarting at 1000 every 9000 days (22/02/2025
// gives 1000 again). A null date gives "0000" (slip without a due date). Raises
// core::EValidationError for a date before 08/10/1997.
QString FatorVencimento(const QDate& vencimento);
// The value in cents, ten digits; raises core::EValidationError when negative or too big.
QString ValorCodigoBarras(double valor);

// bank (3) + currency (1) + general check digit + factor (4) + value (10) + free field (25).
// Raises core::EValidationError when the free field is not 25 digits.
QString MontarCodigoBarras(const QString& banco, const QDate& vencimento, double valor, const QString& campoLivre);
// The formatted digitable line of a 44-digit barcode.
QString LinhaDigitavel(const QString& codigoBarras);
// The 44-digit barcode back from a digitable line (punctuation and blanks ignored);
// raises core::EValidationError when a check digit does not match.
QString CodigoBarrasDaLinha(const QString& linhaDigitavel);

} // namespace platform::Febraban
