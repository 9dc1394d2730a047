/*
 * Converts payment codes between two-digit text and the number the type holds, refusing malformed
 * text.
 */
#include "records/CodigoPagamento.h"

#include "core/Exceptions.h"
#include "core/Format.h"

namespace records {

std::optional<TCodigoPagamento> TCodigoPagamento::DeTexto(const QString& texto)
{
    if (texto.size() != 2)
        return std::nullopt;
    const QChar dezena = texto.at(0);
    const QChar unidade = texto.at(1);
    // The explicit range keeps out digits of other scripts, which QChar::isDigit would accept and
    // the arithmetic below would turn into wrong numbers. "07" gives 0 * 10 + 7 = 7.
    if (dezena < u'0' || dezena > u'9' || unidade < u'0' || unidade > u'9')
        return std::nullopt;
    return TCodigoPagamento((dezena.unicode() - u'0') * 10 + (unidade.unicode() - u'0'));
}

TCodigoPagamento TCodigoPagamento::DeTextoOuVazio(const QString& texto)
{
    if (texto.isEmpty())
        return TCodigoPagamento();
    if (const auto codigo = DeTexto(texto))
        return *codigo;
    throw core::EValidationError(
        core::Format(QStringLiteral("Código de forma de pagamento inválido: \"%s\""), texto));
}

QString TCodigoPagamento::TextoDoNumero(int numero)
{
    const auto codigo = DeNumero(numero);
    return codigo ? codigo->Texto() : QString();
}

QString TCodigoPagamento::Texto() const
{
    if (Vazio())
        return QString();
    // Restores the leading zero: 7 gives '0' and '7'. Two digits are enough because the number
    // never exceeds 99.
    const QChar digitos[2] = {QChar(u'0' + m_numero / 10), QChar(u'0' + m_numero % 10)};
    return QString(digitos, 2);
}

} // namespace records
