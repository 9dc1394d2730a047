// The model's money: four decimals, half to even at the fifth, and no value outside what the
// count can hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Exceptions.h"
#include "nfe_xml/Currency.h"

namespace {

using nfe_xml::Currency;

TEST(CurrencyTest, KeepsFourDecimalsHalfToEven)
{
    struct Caso
    {
        double valor;
        int64_t decimosMilesimos;
    };
    // Read as decimals, ties at the fifth place go to the even unit: 0.00015 is 1.5 units and
    // becomes 2, 0.00025 is 2.5 and becomes 2 as well, while 1.23445 is 12344.5 and becomes 12344.
    const Caso casos[] = {
        {1.23456, 12346},   {1.0, 10000},      {0.00005, 0},      {0.00015, 2},
        {0.00025, 2},       {-0.00015, -2},    {1.23455, 12346},  {1.23445, 12344},
        {0.1 + 0.2, 3000},  {-1.99999, -20000}, {123456789.1234, 1234567891234},
        {0.0, 0},           {2.00004999, 20000},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(Currency(c.valor).DecimosMilesimos(), c.decimosMilesimos);
    }
}

TEST(CurrencyTest, ReadsBackTheAmountStored)
{
    // Compared exactly on purpose: the stored count 12346 has to turn back into the very double
    // that the literal 1.2346 gives.
    EXPECT_EQ(Currency(1.2346).ToDouble(), 1.2346);
    EXPECT_EQ(Currency(19.9).ToDouble(), 19.9);
    EXPECT_EQ(Currency(), Currency(0.0));
    EXPECT_LT(Currency(1.0001), Currency(1.0002));
    EXPECT_EQ(Currency::DeDecimosMilesimos(5), Currency(0.0005));
}

TEST(CurrencyTest, AValueTheCountCannotHoldIsRefused)
{
    // NaN compares false with any bound, so a plain range check can miss it. 1e15 would need 1e19
    // units, past the 64-bit limit.
    for (const double valor : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), 1e15, -1e15, 1e300}) {
        SCOPED_TRACE(valor);
        EXPECT_THROW(Currency{valor}, core::EConvertError);
    }
    // 9.2e18 units lie just under the 64-bit limit of about 9.22e18.
    EXPECT_EQ(Currency(9.2e14).DecimosMilesimos(), 9200000000000000000LL);
    EXPECT_EQ(Currency(-9.2e14).DecimosMilesimos(), -9200000000000000000LL);
}

} // namespace
