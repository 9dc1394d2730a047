/*
 * Builds the digits of a bank slip and reads them back. MontarCodigoBarras joins the bank, the
 * factor from FatorVencimento, the amount from ValorCodigoBarras and the free field, then inserts
 * the digit from DigitoGeralCodigoBarras. LinhaDigitavel rearranges those 44 digits into fields
 * that carry a Modulo10 digit, and CodigoBarrasDaLinha undoes that after checking the digits. The
 * functions keep no state, and input they refuse raises core::EValidationError.
 */
#include "platform/Febraban.h"

#include <cmath>

#include "core/Exceptions.h"

namespace platform::Febraban {

namespace {

const QDate kDataBase(1997, 10, 7);
// Since 22/02/2025 the factor restarts at 1000 and then runs 1000..9999 in cycles.
constexpr qint64 kFatorMinimoCiclo = 1000;
constexpr qint64 kDiasPorCiclo = 9000;

// An empty text passes, so callers that need a fixed length test the size as well.
bool SoDigitos(const QString& texto)
{
    for (QChar c : texto)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

void ExigirDigitos(const QString& digitos)
{
    if (!SoDigitos(digitos))
        throw core::EValidationError(QStringLiteral("O texto (%1) deve conter apenas dígitos.").arg(digitos));
}

} // namespace

// For "18" the 8 weighs 2 and gives 16, counted as 1 + 6 = 7, and the 1 adds 1: the sum is 8 and
// the digit 2. The outer remainder turns the 10 of a sum ending in 0 into 0.
int Modulo10(const QString& digitos)
{
    ExigirDigitos(digitos);
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        int produto = digitos.at(i).digitValue() * peso;
        soma += produto > 9 ? produto / 10 + produto % 10 : produto;
        peso = peso == 2 ? 1 : 2;
    }
    return (10 - soma % 10) % 10;
}

int Resto11(const QString& digitos, int pesoMaximo)
{
    ExigirDigitos(digitos);
    // With a maximum below 2 the weight would never match it and would grow without end; with 2
    // every digit weighs 2.
    if (pesoMaximo < 2)
        pesoMaximo = 2;
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        soma += digitos.at(i).digitValue() * peso;
        peso = peso == pesoMaximo ? 2 : peso + 1;
    }
    return soma % 11;
}

int DigitoGeralCodigoBarras(const QString& digitos43)
{
    if (digitos43.size() != 43)
        throw core::EValidationError(
            QStringLiteral("O código de barras sem o dígito geral deve ter 43 dígitos (%1).").arg(digitos43));
    // The remainder lies between 0 and 10, so the subtraction gives 1 to 11; remainders 0 and 1
    // are the ones that end up as 1.
    int digito = 11 - Resto11(digitos43, 9);
    return (digito == 0 || digito == 10 || digito == 11) ? 1 : digito;
}

QString FatorVencimento(const QDate& vencimento)
{
    if (vencimento.isNull())
        return QStringLiteral("0000");
    qint64 dias = kDataBase.daysTo(vencimento);
    if (dias < 1)
        throw core::EValidationError(
            QStringLiteral("A data de vencimento (%1) é anterior a 08/10/1997.").arg(vencimento.toString(u"dd/MM/yyyy")));
    // 22/02/2025 is day 10000: (10000 - 1000) % 9000 + 1000 = 1000, and the next day gives 1001.
    // Days below 1000 stay as they are and are padded with zeros.
    qint64 fator = dias < kFatorMinimoCiclo ? dias : (dias - kFatorMinimoCiclo) % kDiasPorCiclo + kFatorMinimoCiclo;
    return QStringLiteral("%1").arg(fator, 4, 10, QLatin1Char('0'));
}

QString ValorCodigoBarras(double valor)
{
    if (!std::isfinite(valor) || valor < 0)
        throw core::EValidationError(QStringLiteral("Valor do boleto inválido."));
    // Rounding matters because a double rarely holds cents exactly: 1.15 * 100 comes out just
    // under 115, and a plain cast would give 114.
    const double centavos = std::round(valor * 100.0);
    if (centavos > 9999999999.0)
        throw core::EValidationError(QStringLiteral("O valor do boleto excede o máximo permitido no código de barras."));
    return QStringLiteral("%1").arg(static_cast<qint64>(centavos), 10, 10, QLatin1Char('0'));
}

QString MontarCodigoBarras(const QString& banco, const QDate& vencimento, double valor, const QString& campoLivre)
{
    if (banco.size() != 3 || !SoDigitos(banco))
        throw core::EValidationError(QStringLiteral("O número do banco (%1) deve ter 3 dígitos.").arg(banco));
    if (campoLivre.size() != 25 || !SoDigitos(campoLivre))
        throw core::EValidationError(
            QStringLiteral("O campo livre do código de barras deve ter 25 dígitos (%1).").arg(campoLivre));
    // The sizes add up to the 43 digits DigitoGeralCodigoBarras demands; its digit then goes in at
    // index 4.
    const QString semDigito = banco + u'9' + FatorVencimento(vencimento) + ValorCodigoBarras(valor) + campoLivre;
    const int digito = DigitoGeralCodigoBarras(semDigito);
    return semDigito.left(4) + QString::number(digito) + semDigito.mid(4);
}

QString LinhaDigitavel(const QString& codigoBarras)
{
    if (codigoBarras.size() != 44 || !SoDigitos(codigoBarras))
        throw core::EValidationError(
            QStringLiteral("O código de barras deve ter 44 dígitos (%1).").arg(codigoBarras));
    // The free field starts at index 19. Its 25 digits are split 5, 10 and 10 over the three
    // fields, the first sharing its field with the bank and currency.
    const QString campo1 = codigoBarras.left(4) + codigoBarras.mid(19, 5);
    const QString campo2 = codigoBarras.mid(24, 10);
    const QString campo3 = codigoBarras.mid(34, 10);
    const QString c1 = campo1 + QString::number(Modulo10(campo1));
    const QString c2 = campo2 + QString::number(Modulo10(campo2));
    const QString c3 = campo3 + QString::number(Modulo10(campo3));
    return c1.left(5) + u'.' + c1.mid(5) + u' ' + c2.left(5) + u'.' + c2.mid(5) + u' ' + c3.left(5) + u'.' + c3.mid(5)
        + u' ' + codigoBarras.at(4) + u' ' + codigoBarras.mid(5, 14);
}

QString CodigoBarrasDaLinha(const QString& linhaDigitavel)
{
    QString digitos;
    for (QChar c : linhaDigitavel) {
        if (c.isDigit() && c.unicode() < 128)
            digitos += c;
        else if (c != u'.' && c != u' ' && c != u'-')
            throw core::EValidationError(
                QStringLiteral("A linha digitável contém caracteres inválidos (%1).").arg(linhaDigitavel));
    }
    if (digitos.size() != 47)
        throw core::EValidationError(
            QStringLiteral("A linha digitável deve ter 47 dígitos (%1).").arg(linhaDigitavel));
    // The 47 digits are 9 + 1, 10 + 1 and 10 + 1, then the general digit at index 32 and the 14 of
    // factor and amount from 33.
    const QString campo1 = digitos.left(9);
    const QString campo2 = digitos.mid(10, 10);
    const QString campo3 = digitos.mid(21, 10);
    if (Modulo10(campo1) != digitos.at(9).digitValue() || Modulo10(campo2) != digitos.at(20).digitValue()
        || Modulo10(campo3) != digitos.at(31).digitValue())
        throw core::EValidationError(
            QStringLiteral("Dígito verificador da linha digitável inválido (%1).").arg(linhaDigitavel));
    const QString codigo = campo1.left(4) + digitos.at(32) + digitos.mid(33, 14) + campo1.mid(4) + campo2 + campo3;
    if (DigitoGeralCodigoBarras(codigo.left(4) + codigo.mid(5)) != codigo.at(4).digitValue())
        throw core::EValidationError(
            QStringLiteral("Dígito verificador geral da linha digitável inválido (%1).").arg(linhaDigitavel));
    return codigo;
}

} // namespace platform::Febraban
