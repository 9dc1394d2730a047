#pragma once
// The model's money: exactly four decimals, kept as a count of ten-thousandths so that an
// amount read back is the amount stored, whatever a double would have made of it.
#include <compare>
#include <cstdint>

namespace nfe_xml {

class Currency
{
public:
    constexpr Currency() = default;
    // Brought to four decimals half to even (a half recognised within a hair of the last
    // kept unit, as every amount of the system is rounded): 1.23456 is 1.2346, 0.00005 is 0
    // and 0.00015 is 0.0002. A value no count can hold (NaN, infinite, beyond about 9.2e14)
    // raises EConvertError instead of becoming some other amount.
    Currency(double valor); // NOLINT(google-explicit-constructor): the model is filled from doubles

    static constexpr Currency DeDecimosMilesimos(int64_t unidades)
    {
        Currency c;
        c.m_unidades = unidades;
        return c;
    }

    constexpr int64_t DecimosMilesimos() const { return m_unidades; }
    double ToDouble() const { return static_cast<double>(m_unidades) / 10000.0; }

    constexpr bool operator==(const Currency&) const = default;
    constexpr auto operator<=>(const Currency&) const = default;

private:
    int64_t m_unidades = 0;
};

} // namespace nfe_xml
