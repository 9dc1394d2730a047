#pragma once
// Small helpers shared by the test suites.
#include <QString>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testutil {

// A handle on an object the test owns (a double kept as a member), to register it as a
// service: the registry never frees it.
template <typename I, typename T>
std::shared_ptr<I> SemPosse(T& objeto)
{
    return std::shared_ptr<I>(std::shared_ptr<void>(), static_cast<I*>(&objeto));
}

inline std::string S(const QString& text)
{
    return text.toStdString();
}

// The message of the exception of type E that f raises, or a marker text saying what
// happened instead, so a table of cases can compare messages directly.
template <typename E, typename F>
QString MessageOf(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("<other exception: ") + QString::fromUtf8(e.what()) + u'>';
    }
    return QStringLiteral("<no exception>");
}

// Typed or scanned texts no column of a lookup holds, each with its name: every lookup
// fed one of them finds nothing. `minimo` characters at least, so each is too long for
// the widest column it is tried on (a 30-digit barcode is always included).
inline std::vector<std::pair<const char*, QString>> TextosQueNaoCabem(int minimo = 400)
{
    const auto repetir = [minimo](const QString& s) { return s.repeated((minimo + s.size() - 1) / s.size()); };
    return {
        {"barras de 30 digitos", QStringLiteral("789123456789012345678901234567")},
        {"letras", repetir(QStringLiteral("A"))},
        {"digitos", repetir(QStringLiteral("9"))},
        {"acentos", repetir(QStringLiteral("ÇÃOÉ"))},
        {"brancos no fim", QStringLiteral("NAOHA") + QString(minimo, u' ')},
        {"fora do ISO8859-1", QStringLiteral("PREÇO €5 ") + QString::fromUtf8("\U0001F600")},
        {"aspas e porcentagem", repetir(QStringLiteral("'%\"; -- %_"))},
    };
}

// Digit strings no whole-number key holds, with their names.
inline std::vector<std::pair<const char*, QString>> NumerosQueNaoCabem()
{
    return {
        {"400 digitos", QString(400, u'9')},
        {"alem do inteiro", QStringLiteral("2147483648")},
        {"alem de 64 bits", QStringLiteral("99999999999999999999")},
        {"negativo enorme", QStringLiteral("-") + QString(40, u'9')},
    };
}

} // namespace testutil
