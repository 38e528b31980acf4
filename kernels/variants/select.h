#pragma once

// Select forms and lane tests shared by the variant kernels: masks are all
// ones or all zeros per lane; the min and max helpers keep the processor's
// operand order (min(a, b) = a < b ? a : b, so the second operand comes back
// when either is NaN or both are zeros); wrap-around integer arithmetic
// stays in the vector lanes (0 - L, m2 - 1).

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

inline __m128 asFloats(__m128i v) { return _mm_castsi128_ps(v); }
inline __m128d asDoubles(__m128i v) { return _mm_castsi128_pd(v); }
inline __m128i asBits(__m128 v) { return _mm_castps_si128(v); }
inline __m128i asBits(__m128d v) { return _mm_castpd_si128(v); }

// mask ? a : b by AND, AND NOT and OR.
inline __m128i selectBits(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
inline __m128 selectBits(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}
inline __m128d selectBits(__m128d mask, __m128d a, __m128d b) {
    return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

// mask ? value : x without a blend: x minus the all-ones mask with unsigned
// 16-bit saturation is 0 where the mask is set and x elsewhere. The mask
// must be all ones or zeros per 16-bit half.
inline __m128i selectBySaturation(__m128i mask, __m128i value, __m128i x) {
    return _mm_or_si128(_mm_subs_epu16(x, mask), _mm_and_si128(value, mask));
}

// The processor's min and max, element first.
inline __m128 minOf(__m128 a, __m128 b) { return _mm_min_ps(a, b); }
inline __m128 maxOf(__m128 a, __m128 b) { return _mm_max_ps(a, b); }
inline __m128d minOf(__m128d a, __m128d b) { return _mm_min_pd(a, b); }
inline __m128d maxOf(__m128d a, __m128d b) { return _mm_max_pd(a, b); }

// Packed float or double lanes by element type.
template <class T> struct FloatLanes;
template <> struct FloatLanes<float> {
    using V = __m128;
    static V set(float x) { return _mm_set1_ps(x); }
    static V cast(__m128i v) { return _mm_castsi128_ps(v); }
    static V le(V a, V b) { return _mm_cmple_ps(a, b); }
    static V nlt(V a, V b) { return _mm_cmpnlt_ps(a, b); }
    static V zeroMinus(V l) { return _mm_sub_ps(_mm_setzero_ps(), l); }
};
template <> struct FloatLanes<double> {
    using V = __m128d;
    static V set(double x) { return _mm_set1_pd(x); }
    static V cast(__m128i v) { return _mm_castsi128_pd(v); }
    static V le(V a, V b) { return _mm_cmple_pd(a, b); }
    static V nlt(V a, V b) { return _mm_cmpnlt_pd(a, b); }
    static V zeroMinus(V l) { return _mm_sub_pd(_mm_setzero_pd(), l); }
};

// a > b ? a : b and a < b ? a : b for signed 32-bit lanes (SSE2 has no
// pmaxsd).
inline __m128i maxI32(__m128i a, __m128i b) { return selectBits(_mm_cmpgt_epi32(a, b), a, b); }
inline __m128i minI32(__m128i a, __m128i b) { return selectBits(_mm_cmpgt_epi32(b, a), a, b); }

// IEEE square roots without the library's errno path.
inline double rootOf(double x) { return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x))); }
inline float rootOf(float x) { return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(x))); }

inline __m128i allOnes() { return _mm_set1_epi32(-1); }

// 0 - x in the lane type, wrapping (-(-32768) is -32768).
inline __m128i negateI16(__m128i x) { return _mm_sub_epi16(_mm_setzero_si128(), x); }
inline __m128i negateI32(__m128i x) { return _mm_sub_epi32(_mm_setzero_si128(), x); }

// ---- complex int16: the exact squared magnitude -------------------------------

// re^2 + im^2 of four ComplexI16 in 32-bit lanes by one multiply-add. Exact
// from 0 to 2^31 - 2; (-32768, -32768) gives 2^31, which wraps to INT32_MIN.
inline __m128i squaredMagnitudesI16(__m128i x) { return _mm_madd_epi16(x, x); }

// level^2 in every 32-bit lane (exact, at most 2^30), by the same
// multiply-add on (0, level).
inline __m128i squaredLevelI16(int16_t level) {
    const __m128i l = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(level)) << 16));
    return _mm_madd_epi16(l, l);
}

// Comparisons of m2 - 1: the wrapped 2^31 becomes the largest positive
// value and every other m2 moves down by one, so signed compares order all
// m2 from 0 to 2^31 exactly (L2 <= 2^30).
// m2 >= L2, as m2 - 1 > L2 - 2:
inline __m128i atLeastSquaredLevel(__m128i m2, __m128i l2) {
    return _mm_cmpgt_epi32(_mm_sub_epi32(m2, _mm_set1_epi32(1)), _mm_sub_epi32(l2, _mm_set1_epi32(2)));
}
// m2 <= L2, as L2 > m2 - 1:
inline __m128i atMostSquaredLevel(__m128i m2, __m128i l2) {
    return _mm_cmpgt_epi32(l2, _mm_sub_epi32(m2, _mm_set1_epi32(1)));
}

// m2 of one element as a double: exact, 2^31 included.
inline double squaredMagnitudeAsDouble(int16_t re, int16_t im) {
    const double r = re, i = im;
    return r * r + i * i;
}

// ---- broadcasts of constants passed by pointer ---------------------------------

template <class T> inline T readOnce(const T* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Two doubles or one ComplexF64 / two ComplexF32 / four ComplexI16 repeated
// across a register.
inline __m128i repeat16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline __m128i repeat8(const void* p) {
    int64_t v;
    std::memcpy(&v, p, 8);
    return _mm_set1_epi64x(v);
}
inline __m128i repeat4(const void* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_set1_epi32(v);
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
