#pragma once

// What the double logarithm's table lets through to a result: rows 1 to 63
// hold -ln r within 6e-16, row 0 holds exactly 0, and row 64 is the split
// ln 2 itself, whose two parts sum to ln 2 + 3.33e-16; the exponent brings
// that split ln 2 in once per unit. And the values its tests feed it.

#include <cmath>
#include <cstdint>
#include <vector>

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

// The double pool and the values the double logarithm treats apart: both
// sides of 1 (where the small part joins the leading sum), subnormals with
// and without a zero upper half, a signalling NaN, a value of row 1.
inline std::vector<double> lnDoublePool() {
    std::vector<double> v = doublePool(2.0);
    for (double x : {1.0, 0.5, 2.0, 0.9921875, 0.99609375, 1.0078125, 1.0000000000000002, 0.9999999999999999, 1e300,
                     1e-300, 3e-310, doubleBits(0x0000000100000000ull), doubleBits(0x00000000FFFFFFFFull),
                     doubleBits(0x7FF4000000000001ull), 0.9854110363756932, 1.5, 0.75}) {
        v.push_back(x);
    }
    return v;
}

} // namespace varianttest
