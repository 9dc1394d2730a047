#pragma once
// The ceiling of every amount typed at the till, and the refusal of negative ones. The money
// columns are NUMERIC(15,2) (account balances and their history) or DOUBLE PRECISION, which
// keeps 15 significant digits exactly: both hold 13 integer digits and the cents, so that is
// the largest amount the station stores as typed.
#include <QString>

namespace core {

inline constexpr double kValorMaximo = 9999999999999.99;

// The refusals, with the field's name in "%s".
inline const QString kMsgNumeroNegativo = QStringLiteral("Não são permitidos números negativos neste campo: (%s)");
inline const QString kMsgValorAcimaDoMaximo =
    QStringLiteral("Valor acima do máximo permitido neste campo: (%s). O maior valor aceito é %s");

// kValorMaximo as the operator reads it: "9.999.999.999.999,99".
QString TextoValorMaximo();

// The ceiling's message for the field.
QString MensagemValorAcimaDoMaximo(const QString& campo);

// True when the amount passes the ceiling by half a cent or more (or is not a number).
bool ValorAcimaDoMaximo(double valor);

// Raises EValidationError for an amount below zero (beyond 0.0001) or above the ceiling.
void VerificarValor(double valor, const QString& campo);

// A minus sign anywhere in a typed text: the amount is refused, never read as its absolute
// value, and "-0" is no zero.
bool TemSinalNegativo(const QString& texto);

// An amount typed in pt-BR ("1234,56"): false when the text is no number. A minus sign and an
// amount above the ceiling raise EValidationError with the field's name.
bool LerValorDigitado(const QString& texto, const QString& campo, double& valor);

} // namespace core
