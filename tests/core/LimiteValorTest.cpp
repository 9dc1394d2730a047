// The amounts typed at the till: the ceiling the money columns keep to the cent, and the
// refusal of a typed minus sign, "-0" included.
#include <QString>
#include <gtest/gtest.h>
#include <limits>

#include "core/Exceptions.h"
#include "core/LimiteValor.h"

namespace {

// Empty when accepted; otherwise the refusal's message. `lido` holds the value read.
QString Ler(const char* texto, double& lido, bool& numero)
{
    try {
        lido = -1;
        numero = core::LerValorDigitado(QString::fromUtf8(texto), QStringLiteral("Valor"), lido);
        return QString();
    } catch (const core::EValidationError& e) {
        return e.message();
    }
}

TEST(LimiteValorTest, TheCeilingIsThirteenIntegerDigitsAndTheCents)
{
    EXPECT_EQ(core::TextoValorMaximo().toStdString(), "9.999.999.999.999,99");
    // Each amount up to it comes back from its 15 significant digits as typed.
    EXPECT_EQ(QString::number(core::kValorMaximo, 'f', 2).toStdString(), "9999999999999.99");
}

TEST(LimiteValorTest, TypedAmountsAreReadOrRefusedWithTheirMessage)
{
    const QString negativo = QStringLiteral("Não são permitidos números negativos neste campo: (Valor)");
    const QString acima =
        QStringLiteral("Valor acima do máximo permitido neste campo: (Valor). O maior valor aceito é 9.999.999.999.999,99");
    const struct
    {
        const char* texto;
        bool numero;
        double valor;
        QString recusa;
    } casos[] = {
        {"9999999999999,99", true, 9999999999999.99, {}},
        {"10000000000000,00", false, 0, acima},
        {"99999999999,99", true, 99999999999.99, {}},
        {"99999999999999999999", false, 0, acima},
        {"0", true, 0, {}},
        {"0,01", true, 0.01, {}},
        {"-10,00", false, 0, negativo},
        {"-0", false, 0, negativo},
        {"10-", false, 0, negativo},
        {"-", false, 0, negativo},
        {"", false, 0, {}},
        {"1,2,3", false, 0, {}},
        {"R$", false, 0, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        double lido = 0;
        bool numero = false;
        const QString recusa = Ler(c.texto, lido, numero);
        EXPECT_EQ(recusa.toStdString(), c.recusa.toStdString());
        if (c.recusa.isEmpty()) {
            EXPECT_EQ(numero, c.numero);
            if (c.numero)
                EXPECT_EQ(lido, c.valor);
        }
    }
}

TEST(LimiteValorTest, ComputedAmountsAreCheckedAgainstTheSameCeiling)
{
    EXPECT_NO_THROW(core::VerificarValor(core::kValorMaximo, QStringLiteral("Total")));
    EXPECT_NO_THROW(core::VerificarValor(0, QStringLiteral("Total")));
    // Within a cent's binary error of zero is zero.
    EXPECT_NO_THROW(core::VerificarValor(-0.00001, QStringLiteral("Total")));
    EXPECT_THROW(core::VerificarValor(-0.01, QStringLiteral("Total")), core::EValidationError);
    EXPECT_THROW(core::VerificarValor(core::kValorMaximo + 0.01, QStringLiteral("Total")), core::EValidationError);
    EXPECT_THROW(core::VerificarValor(std::numeric_limits<double>::infinity(), QStringLiteral("Total")),
                 core::EValidationError);
    EXPECT_THROW(core::VerificarValor(std::numeric_limits<double>::quiet_NaN(), QStringLiteral("Total")),
                 core::EValidationError);
}

} // namespace
