#pragma once

// The phase method shared by the interleaved kernel and the split variant:
// a rational arctangent on [0, 1] with reciprocal estimates refined by one
// Newton step in place of every division, the exact division for groups
// with a very large or NaN real part, and a table for special parts.

#include <cmath>

#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

constexpr uint32_t kPhaseSignBit = 0x80000000u;

struct PhaseConstants {
    __m128 p1 = _mm_set1_ps(loadBits(0x3F8F63D4u));
    __m128 p2 = _mm_set1_ps(loadBits(0x3E8F9E4Bu));
    __m128 p3 = _mm_set1_ps(loadBits(0x3C0C443Bu));
    __m128 q1 = _mm_set1_ps(loadBits(0x3FBA0E7Du));
    __m128 q2 = _mm_set1_ps(loadBits(0x3F10A5DFu));
    __m128 q3 = _mm_set1_ps(loadBits(0x3D48C6ABu));
    __m128 one = _mm_set1_ps(1.0f);
    __m128 two = _mm_set1_ps(2.0f);
    __m128 halfPi = _mm_set1_ps(loadBits(0x3FC90FDBu));
    __m128 pi = _mm_set1_ps(loadBits(0x40490FDBu));
    __m128 exactDivision = _mm_set1_ps(loadBits(0x7B4097CEu)); // 1e36
    __m128 abs = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(kPhaseSignBit)));
    __m128 inf = _mm_set1_ps(loadBits(0x7F800000u));
};

inline __m128 refinedReciprocal(const PhaseConstants& c, __m128 x) {
    const __m128 y0 = _mm_rcp_ps(x);
    return _mm_mul_ps(_mm_sub_ps(c.two, _mm_mul_ps(x, y0)), y0);
}

// atan(u) on [0, 1]: u P(z) / Q(z), z = u^2, the division by a refined
// reciprocal estimate.
inline __m128 atanUnit(const PhaseConstants& c, __m128 u) {
    const __m128 z = _mm_mul_ps(u, u);
    __m128 p = _mm_add_ps(_mm_mul_ps(c.p3, z), c.p2);
    p = _mm_add_ps(_mm_mul_ps(p, z), c.p1);
    p = _mm_add_ps(_mm_mul_ps(p, z), c.one);
    __m128 q = _mm_add_ps(_mm_mul_ps(c.q3, z), c.q2);
    q = _mm_add_ps(_mm_mul_ps(q, z), c.q1);
    q = _mm_add_ps(_mm_mul_ps(q, z), c.one);
    return _mm_mul_ps(_mm_mul_ps(u, p), refinedReciprocal(c, q));
}

// The angle of t = |im| / |re| >= 0: atan(t) for t <= 1, pi/2 - atan(1/t)
// above.
inline __m128 angleOfRatio(const PhaseConstants& c, __m128 t) {
    const __m128 small = _mm_cmple_ps(t, c.one);
    if (_mm_movemask_ps(small) == 0xF) {
        return atanUnit(c, t);
    }
    const __m128 u = select4(small, t, refinedReciprocal(c, t));
    const __m128 a = atanUnit(c, u);
    return select4(small, a, _mm_sub_ps(c.halfPi, a));
}

// The tabled results of zero, infinite and NaN parts; s is im's sign.
inline float phaseSpecial(float re, float im) {
    const uint32_t s = bitsOf(im) & kPhaseSignBit;
    const auto clearedNaN = [](float v) { return loadBits(bitsOf(v) & 0x7FFFFFFFu); };
    const auto signed_ = [s](uint32_t magnitude) { return loadBits(magnitude | s); };
    if (std::isnan(re)) {
        return clearedNaN(re);
    }
    if (std::isnan(im)) {
        return clearedNaN(im);
    }
    if (re == 0.0f) {
        return im == 0.0f ? 0.0f : signed_(0x3FC90FDBu);
    }
    if (std::isinf(re)) {
        const bool imInf = std::isinf(im);
        if (re < 0.0f) {
            return signed_(imInf ? 0x4016CBE4u : 0x40490FDBu);
        }
        return imInf ? signed_(0x3F490FDBu) : 0.0f;
    }
    return signed_(0x3FC90FDBu); // finite, nonzero re; infinite im
}

// The angle of one pair whose ratio the vector steps could not form (a
// subnormal or very small real part): the exact quotient, and pi/2 where
// it overflows. Finite parts, re not zero.
inline float phaseOfTinyReal(const PhaseConstants& c, float re, float im) {
    const float t = std::fabs(im) / std::fabs(re);
    float th = loadBits(0x3FC90FDBu);
    if (!std::isinf(t)) {
        th = _mm_cvtss_f32(angleOfRatio(c, _mm_set_ss(t)));
    }
    if (re < 0.0f) {
        th = loadBits(0x40490FDBu) - th;
    }
    return loadBits(bitsOf(th) | (bitsOf(im) & kPhaseSignBit));
}

// atan2(im, re) of four lanes into out: the vector steps, then the table
// for zero, infinite and NaN parts, and the exact quotient where the ratio
// of finite parts is no finite number >= 0 (a subnormal or tiny real part).
inline void phaseLanes(const PhaseConstants& c, __m128 re, __m128 im, float* out) {
    const __m128 neg = _mm_cmplt_ps(re, _mm_setzero_ps());
    const __m128 si = _mm_and_ps(im, c.sign);
    const __m128 ai = _mm_and_ps(im, c.abs);
    __m128 ar = _mm_and_ps(re, c.abs);
    const __m128 zero = _mm_cmpeq_ps(ar, _mm_setzero_ps());
    ar = select4(zero, c.one, ar);
    const __m128 divide = _mm_or_ps(_mm_cmpge_ps(ar, c.exactDivision), _mm_cmpunord_ps(ar, ar));
    const __m128 t = _mm_movemask_ps(divide) != 0 ? _mm_div_ps(ai, ar) : _mm_mul_ps(ai, refinedReciprocal(c, ar));
    const __m128 th = angleOfRatio(c, t);
    const __m128 result = _mm_or_ps(select4(neg, _mm_sub_ps(c.pi, th), th), si);
    _mm_storeu_ps(out, result);
    const __m128 special = _mm_or_ps(
        _mm_or_ps(zero, _mm_cmpnlt_ps(ar, c.inf)), _mm_cmpnlt_ps(ai, c.inf)); // also NaN parts
    const __m128 badRatio = _mm_andnot_ps(special, _mm_cmpnge_ps(t, _mm_setzero_ps()));
    const __m128 badRatio2 = _mm_andnot_ps(special, _mm_cmpnlt_ps(t, c.inf));
    const int fix = _mm_movemask_ps(special) | _mm_movemask_ps(_mm_or_ps(badRatio, badRatio2));
    if (fix == 0) {
        return;
    }
    const int tabled = _mm_movemask_ps(special);
    alignas(16) float res[4], ims[4];
    _mm_store_ps(res, re);
    _mm_store_ps(ims, im);
    for (int j = 0; j < 4; ++j) {
        if ((fix >> j) & 1) {
            out[j] = ((tabled >> j) & 1) ? phaseSpecial(res[j], ims[j]) : phaseOfTinyReal(c, res[j], ims[j]);
        }
    }
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
