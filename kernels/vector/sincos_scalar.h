#pragma once

// The accurate scalar sine and cosine behind the vector kernels' special
// cases: a double-precision reduction of large arguments, and the table
// step over 64 angles with compensated sums. Internal linkage: every set
// that includes this holds its own copy of the code and the tables.

#include <cmath>

#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

#include "kernels/vector/tables/sincos_tables.h"

constexpr uint32_t kAbsMask = 0x7FFFFFFFu;
constexpr uint32_t kInfBits = 0x7F800000u;
constexpr uint32_t kDefaultNaN = 0xFFC00000u;

// s + e = a + b exactly.
inline void twoSum(double a, double b, double* s, double* e) {
    *s = a + b;
    const double bb = *s - a;
    *e = (a - (*s - bb)) + (b - bb);
}

// y mod 8 for y >= 0, exact: whole turns (eight eighths) dropped.
inline double withoutTurns(double y) { return y - 8.0 * std::floor(y * 0.125); }

// |x| >= 2^30: |x| * 4/pi mod 8 in double-double from the 25-bit pieces of
// 4/pi, then the fraction in [-1, 1) eighths back to radians. Returns the
// quadrant of |x|; *hi + *lo is the remainder of |x|.
inline int64_t reducePayneHanek(double ax, int e, double* hi, double* lo) {
    const double xp = ax * loadBits64(0x3370000000000000ull); // 2^-200, exact
    const double b = loadBits64(bitsOf64(xp) & ~((1ull << 27) - 1));
    const double d = xp - b;
    // The first piece whose products reach below a whole turn; the
    // products of the pieces before it are multiples of eight eighths.
    const int v = ((e - 1052) * 83886) >> 21;
    const double* t = kFourOverPiPieces;
    // Each product is exact (26 or 27 bits times 25); its whole turns are
    // dropped before it is added, so the running sum stays below 16.
    double h, l;
    twoSum(withoutTurns(d * t[v]), withoutTurns(b * t[v + 1]), &h, &l);
    auto add = [&h, &l](double y) {
        double s, err;
        twoSum(h, withoutTurns(y), &s, &err);
        l += err;
        h = s + l;
        l = l - (h - s);
    };
    for (int k = 2; k <= 8; ++k) {
        add(b * t[v + k]);
        add(d * t[v + k - 1]);
    }
    double whole = std::floor(h);
    double frac = h - whole; // exact
    if (frac == 0.0 && l < 0.0) {
        whole -= 1.0;
        frac = 1.0;
    }
    const int64_t eighths = static_cast<int64_t>(whole);
    if (eighths & 1) {
        frac -= 1.0; // exact: frac is a multiple of ulp(h)
    }
    const int64_t quadrant = (eighths + 1) / 2;
    double f0, f1;
    twoSum(frac, l, &f0, &f1);
    const double split = loadBits64(0x4198000000000000ull); // 1.5 * 2^26
    const double head = (f0 + split * f0) - split * f0;
    const double tail = (f0 - head) + f1;
    const double pio4Hi = loadBits64(0x3FE921FB40000000ull), pio4Lo = loadBits64(0x3E64442D18469899ull);
    twoSum(head * pio4Hi, tail * pio4Hi + (head + tail) * pio4Lo, hi, lo);
    return quadrant;
}

// x with |x| >= 2^17: out[0] + out[1] = x - n pi/2, n the integer nearest
// to x / (pi/2); returns n mod 4. An infinity or a NaN has no remainder:
// NaN in both, quadrant 0, and no conversion of a NaN to an integer.
inline int32_t reduceLargeSteps(double x, double out[2]) {
    if (!std::isfinite(x)) {
        out[0] = x - x;
        out[1] = out[0];
        return 0;
    }
    const double ax = std::fabs(x);
    const int e = static_cast<int>((bitsOf64(ax) >> 52) & 0x7FF);
    double hi, lo;
    int64_t quadrant;
    if (e < 1053) {
        // In eighths of a turn, rounded up to even.
        const int64_t j = static_cast<int64_t>(ax * loadBits64(0x3FF45F306DC9C883ull)); // 4/pi
        const double n = static_cast<double>(j + (j & 1));
        quadrant = (j + 1) / 2;
        if (e < 1046) {
            // Below 2^23: pi/4 in four parts; n * A1 is exact.
            const double a1c = loadBits64(0x3FE921FB54000000ull), a2c = loadBits64(0x3E010B4612000000ull);
            const double a3c = loadBits64(0xBC2676733C000000ull), a4c = loadBits64(0x3A61701B839A2520ull);
            const double a1 = ax - n * a1c;
            const double a2 = a1 - n * a2c;
            const double a3 = a2 - n * a3c;
            hi = a3;
            lo = (((a1 - a2) - n * a2c) + ((a2 - a3) - n * a3c)) - n * a4c;
        } else {
            // 2^23 to 2^30: pi/4 in five parts, every rounding error carried.
            const double b1c = loadBits64(0x3FE921FA00000000ull), b2c = loadBits64(0x3EA5444300000000ull);
            const double b3c = loadBits64(0xBD373DCA00000000ull), b4c = loadBits64(0xBBF3B39A00000000ull);
            const double b5c = loadBits64(0x3A845C06E0E68948ull);
            const double a1 = ax - n * b1c;
            const double a2 = a1 - n * b2c;
            const double e1 = (a1 - a2) - n * b2c;
            const double a3 = a2 - n * b3c;
            const double e2 = (a2 - a3) - n * b3c;
            const double b = a3 + (e1 + e2);
            const double e3 = (a3 - b) + (e1 + e2);
            const double a4 = b - n * b4c;
            const double e4 = (b - a4) - n * b4c;
            hi = a4;
            lo = (e3 + e4) - n * b5c;
        }
    } else {
        quadrant = reducePayneHanek(ax, e, &hi, &lo);
    }
    if (std::signbit(x)) {
        quadrant = -quadrant;
        hi = -hi;
        lo = -lo;
    }
    out[0] = hi + lo;
    out[1] = lo + (hi - out[0]);
    return static_cast<int32_t>(quadrant & 3);
}

// sin(theta + h) for a table row (C_lo, S, S_lo, C) of angle theta, with
// ps = sin h - h, pc = cos h - 1 and e the part of the argument that h does
// not hold; the rounding errors of C h + S and of adding C_lo h are carried.
template <class T>
inline T tableStep(const T* row, T h, T ps, T pc, T e) {
    const T cLo = row[0], s = row[1], sLo = row[2], c = row[3];
    const T l = c * h;
    const T ls = l + s;
    const T m = cLo * h + ls;
    const T cs = cLo + c;
    return m + ((((cs * ps + s * pc) + ((cs - h * s) * e + sLo)) + (l + (s - ls))) + (cLo * h + (ls - m)));
}

// Sine and cosine of a finite float in double precision.
inline void sinCosFinite(float xf, float* sinOut, float* cosOut) {
    const double d = xf;
    if (std::fabs(d) < loadBits64(0x3030000000000000ull)) { // 2^-252: only zeros
        const double s = d == 0.0 ? d
                                  : (d * loadBits64(0x4360000000000000ull) - d) * loadBits64(0x3C80000000000000ull);
        st(sinOut, static_cast<float>(s));
        st(cosOut, static_cast<float>(1.0 - std::fabs(d)));
        return;
    }
    double hi = d, lo = 0.0;
    int32_t q = 0;
    if (std::fabs(d) >= 131072.0) {
        double r[2];
        q = reduceLargeSteps(d, r);
        hi = r[0];
        lo = r[1];
    }
    const double rounding = loadBits64(0x4338000000000000ull); // 1.5 * 2^52
    const double t = hi * loadBits64(0x40245F306DC9C883ull) + rounding; // 32/pi
    const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(bitsOf64(t)));
    const double kn = t - rounding;
    const double p1 = loadBits64(0x3FB921FB54400000ull), p2 = loadBits64(0x3D90B4611A600000ull);
    const double p3 = loadBits64(0x3B63198A2E037073ull);
    const double h0 = hi - kn * p1;
    const double h = h0 - kn * p2;
    const double e = (((h0 - h) - kn * p2) - kn * p3) + lo;
    const double z = h * h;
    const double ps = ((((loadBits64(0x3EC71DE3A556C734ull) * z + loadBits64(0xBF2A01A01A01A01Aull)) * z +
                         loadBits64(0x3F81111111111111ull)) * z + loadBits64(0xBFC5555555555555ull)) * z) * h;
    const double pc = (((loadBits64(0x3EFA01A01A01A01Aull) * z + loadBits64(0xBF56C16C16C16C17ull)) * z +
                        loadBits64(0x3FA5555555555555ull)) * z + loadBits64(0xBFE0000000000000ull)) * z;
    const uint32_t row = static_cast<uint32_t>(n) + 16u * static_cast<uint32_t>(q);
    st(sinOut, static_cast<float>(tableStep(kAngleRows[row & 63], h, ps, pc, e)));
    st(cosOut, static_cast<float>(tableStep(kAngleRows[(row + 16) & 63], h, ps, pc, e)));
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
