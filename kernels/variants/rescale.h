#pragma once

// Scalar scaling by powers of two, for the rare lanes whose squares or
// quotients leave the normal double range: scaling by 2^k is exact unless
// the result is subnormal, where it rounds once.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernels/variants/select.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

inline double powerOfTwo(int e) { // -1022 <= e <= 1023
    return loadBits64(static_cast<uint64_t>(e + 1023) << 52);
}

// The exponent of a finite non-zero x: x = m 2^e with 1 <= |m| < 2.
inline int exponentOf(double x) {
    const int biased = static_cast<int>(bitsOf64(x) >> 52 & 0x7FF);
    if (biased != 0) {
        return biased - 1023;
    }
    return exponentOf(x * powerOfTwo(54)) - 54; // subnormal
}

// x 2^-e for x = m 2^e: the mantissa in [1, 2), exact.
inline double mantissaOf(double x, int e) {
    if (e < -1022) {
        return x * powerOfTwo(54) * powerOfTwo(-(e + 54));
    }
    return e > 1022 ? x * powerOfTwo(-1022) * powerOfTwo(1022 - e) : x * powerOfTwo(-e);
}

// w 2^e for 2^-2 <= |w| < 2^3, rounded once (to a subnormal, zero or
// infinity as the true value falls).
inline double timesPowerOfTwo(double w, int e) {
    if (e > 1023) {
        return w * powerOfTwo(1023) * powerOfTwo(e - 1023 < 1023 ? e - 1023 : 1023);
    }
    if (e >= -1022) {
        return w * powerOfTwo(e);
    }
    // w 2^-1000 is normal; the second factor 2^(e + 1000) may be subnormal
    // (an exact double down to 2^-1074) or below every double (zero).
    const int rest = e + 1000;
    if (rest < -1074) {
        return w * powerOfTwo(-1000) * 0.0;
    }
    const double tiny = rest >= -1022 ? powerOfTwo(rest) : loadBits64(uint64_t{1} << (rest + 1074));
    return w * powerOfTwo(-1000) * tiny;
}

// The parts of z = (re, im) scaled onto the magnitude |level|: c |level| /
// |z| for each part c, with both parts finite and not both zero. The parts
// are brought near 1 by a power of two before squaring, and each result is
// formed from its own part's mantissa, so no square, quotient or partial
// product leaves the normal range. A zero part keeps its signed zero; an
// infinite level gives infinite non-zero parts.
inline void scaleOntoLevel(double re, double im, double level, double* outRe, double* outIm) {
    const double a = std::fabs(level);
    const double big = std::fabs(re) > std::fabs(im) ? re : im;
    const int k = exponentOf(big);
    const double sr = mantissaOf(re, k), si = mantissaOf(im, k); // may lose bits only far below the big part
    const double r = rootOf(sr * sr + si * si);                  // in [1, 2.83)
    auto part = [&](double c) {
        if (c == 0.0) {
            return c;
        }
        if (a == 0.0) {
            return c * 0.0;
        }
        if (std::isinf(a)) {
            return std::copysign(a, c);
        }
        const int j = exponentOf(a);
        const int e = exponentOf(c);
        const double u = mantissaOf(a, j) / r;                   // in (0.35, 2)
        return timesPowerOfTwo(mantissaOf(c, e) * u, e - k + j); // |c| 2^-e in [1, 2)
    };
    *outRe = part(re);
    *outIm = part(im);
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
