#pragma once
// The two rules that bring every amount and quantity to a fixed number of decimals,
// and the bit test of device status words.
#include <cstdint>

namespace core {

using Extended = long double;

// Cut to the decimal unit 10^digit after adding 0.05 of that unit (amounts -2,
// quantities -3). Negative values mirror positive ones: TruncTo(-x) == -TruncTo(x).
Extended TruncTo(Extended value, int8_t digit);

// Half to even at the given decimals, a half recognised within 1e-7 of the last kept
// unit. Negative values mirror positive ones; with 0 decimals the units digit decides.
Extended RoundABNT(Extended value, int decimals);
// An amount brought to the cent by RoundABNT, as the double it is stored as: the double
// nearest the amount in cents (120.16, never 120.15999999999998), so every stored amount and
// every sum of stored amounts brought here again reads as whole cents.
double RoundCents(double value);

// Bit n (taken modulo 32) of the value: 0 or 1.
int IsBitSet(uint32_t value, int bit);

// Amount comparisons within 0.0001.
constexpr Extended AmountTolerance = 0.0001; // the double constant, as amounts are stored
bool IsZero(Extended value, Extended tolerance = AmountTolerance);
int CompareValue(Extended a, Extended b, Extended tolerance = AmountTolerance); // -1, 0, 1

} // namespace core
