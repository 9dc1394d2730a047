#include "core/Rounding.h"

#include <cmath>

namespace core {

namespace {
long double PowerOfTen(int exponent)
{
    // Repeated squaring in extended precision, as the stored amounts were computed.
    long double result = 1.0L;
    long double base = 10.0L;
    unsigned n = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    while (n) {
        if (n & 1U)
            result *= base;
        base *= base;
        n >>= 1U;
    }
    return exponent < 0 ? 1.0L / result : result;
}
} // namespace

Extended TruncTo(Extended value, int8_t digit)
{
    if (value < 0)
        return -TruncTo(-value, digit);
    const double unit = static_cast<double>(PowerOfTen(digit));
    const long double q = value / static_cast<long double>(unit) + 0.05L;
    const auto n = static_cast<long long>(q);
    // Dividing by the exact power of ten gives the amount nearest its decimal value
    // (1.15 stays the same double as the literal 1.15); multiplying by the inexact unit
    // could land one binary step away.
    if (digit < 0)
        return static_cast<long double>(n) / PowerOfTen(-digit);
    return static_cast<long double>(n) * static_cast<long double>(unit);
}

Extended RoundABNT(Extended value, int decimals)
{
    if (value < 0)
        return -RoundABNT(-value, decimals);
    const long double scale = std::pow(10.0L, static_cast<long double>(decimals));
    const long double whole = std::trunc(value);
    const long double scaled = (value - whole) * scale;
    long double kept = std::trunc(scaled);
    const long double rest = scaled - kept;
    constexpr long double tolerance = 1e-7L;
    if (decimals < 0)
        return whole;
    if (rest - 0.5L > tolerance) {
        kept += 1;
    } else if (std::fabs(rest - 0.5L) <= tolerance) {
        // The last kept digit decides: the units digit when no decimals are kept.
        const long double last = decimals == 0 ? whole : kept;
        if (std::fmod(last, 2.0L) != 0)
            kept += 1;
    }
    return whole + kept / scale;
}

int IsBitSet(uint32_t value, int bit)
{
    return static_cast<int>((value >> (static_cast<unsigned>(bit) % 32U)) & 1U);
}

bool IsZero(Extended value, Extended tolerance)
{
    return std::fabs(value) <= tolerance;
}

int CompareValue(Extended a, Extended b, Extended tolerance)
{
    const long double d = a - b;
    if (std::fabs(d) <= tolerance)
        return 0;
    return d < 0 ? -1 : 1;
}

double RoundCents(double value)
{
    // The whole number of cents divided by the exact 100: the double nearest the amount,
    // whatever binary steps the sums before it left.
    const long double arredondado = RoundABNT(value, 2);
    return static_cast<double>(std::llround(arredondado * 100.0L)) / 100.0;
}

} // namespace core
