// 128-bit integers for exact money arithmetic: a product of two 64-bit
// amounts fits, and the one division at the end rounds it.
#pragma once

namespace brenvik {

__extension__ using Int128 = __int128;

// num / den to the nearest integer, halves to even (den ≠ 0).
constexpr Int128 divideHalfEven(Int128 num, Int128 den)
{
    const bool negative = (num < 0) != (den < 0);
    const Int128 magnitude = num < 0 ? -num : num;
    const Int128 divisor = den < 0 ? -den : den;
    Int128 q = magnitude / divisor;
    const Int128 r = magnitude % divisor;
    if (r * 2 > divisor || (r * 2 == divisor && q % 2 == 1)) {
        ++q;
    }
    return negative ? -q : q;
}

} // namespace brenvik
