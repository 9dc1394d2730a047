/*
 * Fixes the texts that the exception classes build and the split between application errors and
 * the other descendants of core::Exception. Callers rely on both: the texts are compared whole,
 * and a handler for EAplicacaoLocalError must not swallow a conversion error.
 */
#include <gtest/gtest.h>

#include "core/Exceptions.h"

namespace {

TEST(ExceptionsTest, RecNotFoundBuildsItsMessage)
{
    const core::ERecNotFoundError e(QStringLiteral("Cliente"), QStringLiteral("123"));
    EXPECT_EQ(e.message(), QStringLiteral("Cliente não cadastrado(a) (123)"));
    // what() gives the message as UTF-8, where "ã" is the two bytes C3 A3. The "o" after them is
    // no hex digit, so the escape ends there.
    EXPECT_STREQ(e.what(), "Cliente n\xC3\xA3o cadastrado(a) (123)");
}

TEST(ExceptionsTest, FormattedConstructor)
{
    const core::EArgumentoInvalido e(QStringLiteral("Operador não suportado: %s"), QStringLiteral("~"));
    EXPECT_EQ(e.message(), QStringLiteral("Operador não suportado: ~"));
    const core::EValidationError plain(QStringLiteral("CPF inválido"));
    EXPECT_EQ(plain.message(), QStringLiteral("CPF inválido"));
}

TEST(ExceptionsTest, ApplicationBaseCatchesEveryDescendantButNotPlatformErrors)
{
    // Handlers are tried from top to bottom, so the application base stands before
    // core::Exception. A thrower that throws nothing counts as false, and an exception of another
    // type escapes and fails the test.
    const auto caughtAsApplication = [](auto&& thrower) {
        try {
            thrower();
        } catch (const core::EAplicacaoLocalError&) {
            return true;
        } catch (const core::Exception&) {
            return false;
        }
        return false;
    };
    EXPECT_TRUE(caughtAsApplication([] { throw core::EValidationError(QStringLiteral("x")); }));
    EXPECT_TRUE(caughtAsApplication([] { throw core::ESecurityError(QStringLiteral("Acesso negado")); }));
    EXPECT_TRUE(caughtAsApplication([] { throw core::EOperationError(QStringLiteral("x")); }));
    EXPECT_TRUE(caughtAsApplication([] { throw core::ERecNotFoundError(QStringLiteral("a"), QStringLiteral("b")); }));
    EXPECT_TRUE(caughtAsApplication([] { throw core::EOperacaoInvalida(QStringLiteral("Saldo indisponível")); }));
    EXPECT_TRUE(caughtAsApplication([] { throw core::EArgumentoInvalido(QStringLiteral("x")); }));
    EXPECT_FALSE(caughtAsApplication([] { throw core::EConvertError(QStringLiteral("x")); }));
}

TEST(ExceptionsTest, ListIndexError)
{
    try {
        // The function throws by itself, so the line after it runs only if it wrongly returns.
        core::ListIndexError(7);
        FAIL();
    } catch (const core::EListError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("List index out of bounds (7)"));
    }
}

} // namespace
