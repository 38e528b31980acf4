#pragma once

// What the double logarithm's table lets through to a result: rows 1 to 63
// hold -ln r within 6e-16, row 0 holds exactly 0, and row 64 is the split
// ln 2 itself, whose two parts sum to ln 2 + 3.33e-16; the exponent brings
// that split ln 2 in once per unit.

#include <cmath>
#include <cstdint>

#include "tests/kernels/variants/values.h"

namespace varianttest {

// The table's share of the error of ln x, for a positive x that is not
// special: E and the row j as the kernels take them from x's bits (a
// subnormal with E = -1023).
inline long double lnDoubleTableError(double x) {
    const uint64_t b = bits(x);
    const int e = static_cast<int>(b >> 52) - 1023;
    const int j = static_cast<int>((((b >> 41) & 0x7FF) + 16) >> 5);
    const long double split = std::fabs(static_cast<long double>(doubleBits(0x3FE62E42FEFA37FDull)) +
                                        static_cast<long double>(doubleBits(0x3D2EF35793C7672Eull)) -
                                        0.693147180559945309417232121458176568L);
    // Row 64 is ln 2 again: x = m 2^E with r = 0.5 counts as E + 1 splits.
    const int splits = j == 64 ? e + 1 : e;
    const long double row = j == 0 || j == 64 ? 0.0L : 6e-16L;
    return row + std::abs(splits) * split;
}

// got within the table's share plus `units` units of the double nearest
// ref (ln x in long double).
inline bool withinLnDoubleBound(double got, double x, long double ref, double units) {
    const double r = static_cast<double>(ref);
    const long double unit = std::fabs(static_cast<long double>(std::nextafter(r, kInf)) - r);
    return std::fabs(static_cast<long double>(got) - ref) <= lnDoubleTableError(x) + units * unit;
}

} // namespace varianttest
