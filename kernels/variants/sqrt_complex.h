#pragma once

// The half-argument square root of z = x + iy shared by the complex
// square-root kernels: a = x/2, b = y/2, q = a^2 + b^2, m = sqrt(q),
// t = |a| + m, P = sqrt(t), Q = |b| / P; a not negative gives P + Qi,
// a negative Q + Pi, and the imaginary part takes b's sign.
//
// A q below the smallest normal number from non-zero parts has lost its
// value (0 + 1e-30i would give 0 + 0i, 1e-30 + 0i 7.07e-16): such an
// element is redone here, from its float parts in double, or from its
// double parts scaled by 2^600 (exact), whose root is scaled back by 2^-300.

#include <cmath>

#include "kernels/variants/rescale.h"
#include "kernels/variants/select.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// The magnitudes of both parts in double; aNegative picks which is which.
struct RootParts {
    double re, imMagnitude;
};
inline RootParts halfArgumentRoot(double x, double y, bool aNegative) {
    const double a = 0.5 * x, b = 0.5 * y;
    const double t = std::fabs(a) + rootOf(a * a + b * b);
    const double p = rootOf(t);
    const double q = std::fabs(b) / p;
    return aNegative ? RootParts{q, p} : RootParts{p, q};
}

// The exceptional element of the double kernel.
inline RootParts tinyDoubleRoot(double x, double y, bool aNegative) {
    const RootParts r = halfArgumentRoot(x * powerOfTwo(600), y * powerOfTwo(600), aNegative);
    return {r.re * powerOfTwo(-300), r.imMagnitude * powerOfTwo(-300)};
}

// ---- the float kernels ----------------------------------------------------------

inline __m128 smallestNormalF() { return _mm_set1_ps(loadBits(0x00800000u)); }

// Four elements (two registers of interleaved pairs) as split lanes.
struct FloatRootLanes {
    __m128 x, y, a, b, q;
};
inline FloatRootLanes floatRootLanes(__m128i lo, __m128i hi) {
    FloatRootLanes l;
    l.x = _mm_shuffle_ps(asFloats(lo), asFloats(hi), _MM_SHUFFLE(2, 0, 2, 0));
    l.y = _mm_shuffle_ps(asFloats(lo), asFloats(hi), _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 half = _mm_set1_ps(0.5f);
    l.a = _mm_mul_ps(l.x, half);
    l.b = _mm_mul_ps(l.y, half);
    l.q = _mm_add_ps(_mm_mul_ps(l.a, l.a), _mm_mul_ps(l.b, l.b));
    return l;
}
inline void interleaveRoots(__m128 re, __m128 im, __m128i* lo, __m128i* hi) {
    *lo = asBits(_mm_unpacklo_ps(re, im));
    *hi = asBits(_mm_unpackhi_ps(re, im));
}

inline __m128 absOf(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }

// Lanes whose q is below the smallest normal float while x or y is not zero.
inline int exceptionalLanes(const FloatRootLanes& l) {
    const __m128 zero = _mm_setzero_ps();
    const __m128 tiny = _mm_cmplt_ps(l.q, smallestNormalF());
    const __m128 bothZero = _mm_and_ps(_mm_cmpeq_ps(l.x, zero), _mm_cmpeq_ps(l.y, zero));
    return _mm_movemask_ps(_mm_andnot_ps(bothZero, tiny));
}

// Redoes the exceptional lanes of `mask` in double. aNegative(x) and
// imNegative(y) are the member's sign tests.
template <class ANegative, class ImNegative>
inline void redoExceptionalLanes(int mask, const FloatRootLanes& l, __m128* re, __m128* im, ANegative aNegative,
                                 ImNegative imNegative) {
    alignas(16) float xs[4], ys[4], rs[4], is[4];
    _mm_store_ps(xs, l.x);
    _mm_store_ps(ys, l.y);
    _mm_store_ps(rs, *re);
    _mm_store_ps(is, *im);
    for (int k = 0; k < 4; ++k) {
        if ((mask >> k) & 1) {
            const RootParts r = halfArgumentRoot(xs[k], ys[k], aNegative(xs[k]));
            const float m = static_cast<float>(r.imMagnitude);
            rs[k] = static_cast<float>(r.re);
            is[k] = imNegative(ys[k]) ? -m : m;
        }
    }
    *re = _mm_load_ps(rs);
    *im = _mm_load_ps(is);
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
