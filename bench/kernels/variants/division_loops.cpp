/*
 * Scalar loops that compute the division, square-root and table-lookup results one element at a
 * time, as the references for the set kernels. Each division over two arrays takes the divisor d
 * first and the dividend x second, giving q = x / d. Integer results are computed in float or
 * double, scaled by 2^-sf, and passed to saturated, which clamps to the output range before
 * rounding. The complex float loops share complexQuotient and complexRoot, which work on any type
 * with re and im members.
 */
#include "bench/kernels/variants/division_loops.h"

#include <cmath>

namespace variantbench {

namespace {

// Clamping first keeps lrint's result inside T. lrint rounds in the current mode, to nearest even
// by default, so 2.5 gives 2, and 40000.7 for int16_t gives 32767.
template <class T>
T saturated(double v, double lo, double hi) {
    return static_cast<T>(std::lrint(v < lo ? lo : (v > hi ? hi : v)));
}

// Returns x / d as x times the conjugate of d over |d|². For d = (1, 1) and x = (2, 0), s = 2 and
// w = 0.5, giving (1, -1).
template <class C>
C complexQuotient(const C& d, const C& x) {
    const auto s = d.re * d.re + d.im * d.im;
    const auto w = 1 / s;
    return {(d.re * x.re + d.im * x.im) * w, (d.re * x.im - d.im * x.re) * w};
}

// Principal root from the halved parts. p = sqrt(|a| + |z|/2) is the larger output part and q =
// |b| / p the other, and the imaginary sign comes from b. z = (0, 2) gives p = 1, q = 1 and (1,
// 1); z = (-4, 0) gives p = 2, q = 0 and (0, 2).
template <class C>
C complexRoot(const C& z) {
    const auto a = z.re / 2, b = z.im / 2;
    const auto p = std::sqrt(std::fabs(a) + std::sqrt(a * a + b * b));
    const auto q = std::fabs(b) / p;
    const auto im = a >= 0 ? q : p;
    return {a >= 0 ? p : q, b < 0 ? -im : im};
}

} // namespace

void loopDivConstByVector(const float* d, float c, float* q, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        q[i] = c / d[i];
    }
}
void loopDivDouble(const double* d, const double* x, double* q, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        q[i] = x[i] / d[i];
    }
}
void loopDivComplex(const ComplexF32* d, const ComplexF32* x, ComplexF32* q, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        q[i] = complexQuotient(d[i], x[i]);
    }
}
void loopDivComplexDouble(const ComplexF64* d, const ComplexF64* x, ComplexF64* q, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        q[i] = complexQuotient(d[i], x[i]);
    }
}
void loopDivInt16Scaled(const int16_t* d, const int16_t* x, int16_t* q, int32_t n, int32_t sf) {
    // f = 2^-sf, so sf = 2 scales by 0.25 and sf = -8 by 256. For x = 3000, d = 1 and sf = -8, the
    // value is 768000, which saturates to 32767.
    const double f = std::ldexp(1.0, -sf);
    for (int32_t i = 0; i < n; ++i) {
        q[i] = saturated<int16_t>(x[i] * f / d[i], -32768, 32767);
    }
}
void loopDivInt32Scaled(const int32_t* d, const int32_t* x, int32_t* q, int32_t n, int32_t sf) {
    const double f = std::ldexp(1.0, -sf);
    for (int32_t i = 0; i < n; ++i) {
        q[i] = saturated<int32_t>(x[i] * f / d[i], -2147483648.0, 2147483647.0);
    }
}
void loopDivUint8Scaled(const uint8_t* d, const uint8_t* x, uint8_t* q, int32_t n, int32_t sf) {
    const float f = std::ldexp(1.0f, -sf);
    for (int32_t i = 0; i < n; ++i) {
        q[i] = saturated<uint8_t>(x[i] * f / d[i], 0, 255);
    }
}
void loopDivInt32ByInt16Scaled(const int16_t* d, const int32_t* x, int16_t* q, int32_t n, int32_t sf) {
    const double f = std::ldexp(1.0, -sf);
    for (int32_t i = 0; i < n; ++i) {
        // Divides before scaling, in double, where every int32_t dividend is exact.
        q[i] = saturated<int16_t>(static_cast<double>(x[i]) / d[i] * f, -32768, 32767);
    }
}
void loopDivComplexInt16Scaled(const ComplexI16* d, const ComplexI16* x, ComplexI16* q, int32_t n, int32_t sf) {
    const double f = std::ldexp(1.0, -sf);
    for (int32_t i = 0; i < n; ++i) {
        const double a = d[i].re, b = d[i].im, c = x[i].re, e = x[i].im;
        const double w = f / (a * a + b * b);
        q[i] = {saturated<int16_t>((a * c + b * e) * w, -32768, 32767), saturated<int16_t>((a * e - b * c) * w, -32768, 32767)};
    }
}
void loopDivByConstComplexInt16Scaled(const ComplexI16* x, ComplexI16 c, ComplexI16* q, int32_t n, int32_t sf) {
    const double p = c.re, r = c.im, w = std::ldexp(1.0, -sf) / (p * p + r * r);
    for (int32_t i = 0; i < n; ++i) {
        q[i] = {saturated<int16_t>((x[i].re * p + x[i].im * r) * w, -32768, 32767),
                saturated<int16_t>((x[i].im * p - x[i].re * r) * w, -32768, 32767)};
    }
}
void loopDivByConstInt16Scaled(const int16_t* x, int16_t c, int16_t* q, int32_t n, int32_t sf) {
    // 2^-sf / c folds into one factor, so each element needs a single multiply: sf = -2 and c = 7
    // give 4 / 7.
    const float f = std::ldexp(1.0f, -sf) / c;
    for (int32_t i = 0; i < n; ++i) {
        q[i] = saturated<int16_t>(x[i] * f, -32768, 32767);
    }
}
void loopDivByConstUint8Scaled(const uint8_t* x, uint8_t c, uint8_t* q, int32_t n, int32_t sf) {
    const float f = std::ldexp(1.0f, -sf) / c;
    for (int32_t i = 0; i < n; ++i) {
        q[i] = saturated<uint8_t>(x[i] * f, 0, 255);
    }
}
void loopDivConstByVectorUint16(const uint16_t* d, uint16_t c, uint16_t* q, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        q[i] = d[i] == 0 ? 65535 : saturated<uint16_t>(static_cast<float>(c) / d[i], 0, 65535);
    }
}
void loopSqrtDouble(const double* x, double* r, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        r[i] = std::sqrt(x[i]);
    }
}
void loopSqrtComplex(const ComplexF32* x, ComplexF32* r, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        r[i] = complexRoot(x[i]);
    }
}
void loopSqrtComplexDouble(const ComplexF64* x, ComplexF64* r, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        r[i] = complexRoot(x[i]);
    }
}
void loopSqrtInt16Scaled(const int16_t* x, int16_t* r, int32_t n, int32_t sf) {
    const float f = std::ldexp(1.0f, -sf);
    for (int32_t i = 0; i < n; ++i) {
        // Negative inputs count as 0, so results stay within 0..32767.
        r[i] = saturated<int16_t>(std::sqrt(static_cast<float>(x[i] > 0 ? x[i] : 0)) * f, 0, 32767);
    }
}
void loopSqrtUint16Scaled(const uint16_t* x, uint16_t* r, int32_t n, int32_t sf) {
    const float f = std::ldexp(1.0f, -sf);
    for (int32_t i = 0; i < n; ++i) {
        r[i] = saturated<uint16_t>(std::sqrt(static_cast<float>(x[i])) * f, 0, 65535);
    }
}
void loopTableLookup(const uint8_t* x, uint8_t* r, int32_t n, const uint8_t* table) {
    for (int32_t i = 0; i < n; ++i) {
        r[i] = table[x[i]];
    }
}
// Works in double so that int32_t and int64_t inputs share one template. int64_t magnitudes above
// 2^53 are rounded on conversion.
template <class T>
void wideRoots(const T* x, int16_t* r, int32_t n, int32_t sf) {
    const double f = std::ldexp(1.0, -sf);
    for (int32_t i = 0; i < n; ++i) {
        r[i] = saturated<int16_t>(std::sqrt(static_cast<double>(x[i] > 0 ? x[i] : 0)) * f, 0, 32767);
    }
}
void loopSqrtInt32ToInt16Scaled(const int32_t* x, int16_t* r, int32_t n, int32_t sf) { wideRoots(x, r, n, sf); }
void loopSqrtInt64ToInt16Scaled(const int64_t* x, int16_t* r, int32_t n, int32_t sf) { wideRoots(x, r, n, sf); }
void loopSqrtComplexInt16Scaled(const ComplexI16* x, ComplexI16* r, int32_t n, int32_t sf) {
    // c = 0.5 × 2^-2sf moves the scale inside the root, since sqrt(y × c) = sqrt(y / 2) × 2^-sf.
    // For sf = -2, c = 8, a factor of 4 on each part.
    const double c = std::ldexp(0.5, -2 * sf);
    for (int32_t i = 0; i < n; ++i) {
        const double a = x[i].re, b = x[i].im, m = std::sqrt(a * a + b * b);
        // m ≥ |a|, so m - a and m + a are never negative. The imaginary part takes the sign of b
        // and is positive when b is 0.
        const double im = std::sqrt((m - a) * c);
        r[i] = {saturated<int16_t>(std::sqrt((m + a) * c), -32768, 32767), saturated<int16_t>(b < 0 ? -im : im, -32768, 32767)};
    }
}

} // namespace variantbench
