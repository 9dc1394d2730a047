/*
 * Sets the rules for typed amounts: LerValorDigitado refuses a minus sign, parses the text and
 * passes the number through VerificarValor, whose refusals name the field.
 */
#include "core/LimiteValor.h"

#include <cmath>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/Rounding.h"

namespace core {

QString TextoValorMaximo()
{
    return Format(QStringLiteral("%.2n"), kValorMaximo);
}

QString MensagemValorAcimaDoMaximo(const QString& campo)
{
    return Format(kMsgValorAcimaDoMaximo, campo, TextoValorMaximo());
}

bool ValorAcimaDoMaximo(double valor)
{
    // Typed amounts carry at most the cents; what rounds to the ceiling is still kept.
    return !(valor < kValorMaximo + 0.005);
}

void VerificarValor(double valor, const QString& campo)
{
    if (CompareValue(valor, 0) < 0)
        throw EValidationError(kMsgNumeroNegativo, campo);
    if (ValorAcimaDoMaximo(valor))
        throw EValidationError(MensagemValorAcimaDoMaximo(campo));
}

bool TemSinalNegativo(const QString& texto)
{
    return texto.contains(u'-');
}

bool LerValorDigitado(const QString& texto, const QString& campo, double& valor)
{
    // Tested before parsing, so "-0" raises here instead of being read as an acceptable zero.
    if (TemSinalNegativo(texto))
        throw EValidationError(kMsgNumeroNegativo, campo);
    long double lido = 0;
    if (!TryStrToFloat(texto, lido))
        return false;
    // Written before the check: when VerificarValor raises, valor already holds the refused
    // amount.
    valor = static_cast<double>(lido);
    VerificarValor(valor, campo);
    return true;
}

} // namespace core
