#pragma once

// Integer results of the scaled variant kernels: powers of two built in
// exponent fields from a scale factor clamped first, a clamp before every
// conversion (the processor turns NaN, infinities and anything from 2^31 up
// into 0x80000000), saturating packs in SSE2 only (no packusdw, no pshufb),
// the "add k, clear the two low bits" snap of estimate quotients, widening
// loads and the zero-divisor and negative-element flags.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernels/variants/rescale.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

inline int32_t clampScale(int32_t sf, int32_t lo, int32_t hi) { return sf < lo ? lo : (sf > hi ? hi : sf); }

// 2^e from the exponent field, -126 <= e <= 127 (double: powerOfTwo).
inline float powerOfTwoF(int32_t e) { return loadBits(static_cast<uint32_t>(e + 127) << 23); }

// ---- conversions ---------------------------------------------------------------

// Nearest integers (current rounding mode) of q limited to [lo, hi]; a NaN
// lane becomes lo.
inline __m128i roundClamped(__m128 q, float lo, float hi) {
    return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(q, _mm_set1_ps(lo)), _mm_set1_ps(hi)));
}
inline __m128i truncClamped(__m128 q, float lo, float hi) {
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(q, _mm_set1_ps(lo)), _mm_set1_ps(hi)));
}
// Two doubles into the low two int32 lanes.
inline __m128i roundClamped(__m128d q, double lo, double hi) {
    return _mm_cvtpd_epi32(_mm_min_pd(_mm_max_pd(q, _mm_set1_pd(lo)), _mm_set1_pd(hi)));
}
// Four doubles (lo, hi) into four int32 lanes.
inline __m128i roundClamped(__m128d q0, __m128d q1, double lo, double hi) {
    return _mm_unpacklo_epi64(roundClamped(q0, lo, hi), roundClamped(q1, lo, hi));
}
inline int32_t roundClamped(double q, double lo, double hi) {
    return _mm_cvtsd_si32(_mm_min_sd(_mm_max_sd(_mm_set_sd(q), _mm_set_sd(lo)), _mm_set_sd(hi)));
}

// ---- packs -----------------------------------------------------------------------

// int32 lanes to int16 with signed saturation.
inline __m128i packI16(__m128i lo, __m128i hi) { return _mm_packs_epi32(lo, hi); }
// int32 lanes to uint16 with saturation to 0..65535, by the signed pack of
// x - 32768 (exact for x >= -2^31 + 32768).
inline __m128i packU16(__m128i lo, __m128i hi) {
    const __m128i bias = _mm_set1_epi32(32768);
    const __m128i p = _mm_packs_epi32(_mm_sub_epi32(lo, bias), _mm_sub_epi32(hi, bias));
    return _mm_xor_si128(p, _mm_set1_epi16(static_cast<int16_t>(0x8000)));
}
// Four registers of int32 lanes to sixteen bytes 0..255.
inline __m128i packU8(__m128i a, __m128i b, __m128i c, __m128i d) {
    return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}

// ---- widening --------------------------------------------------------------------

// int16 lanes 0-3 and 4-7 as int32 (sign-extended) or uint32.
inline __m128i lowI16(__m128i v) { return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16); }
inline __m128i highI16(__m128i v) { return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16); }
inline __m128i lowU16(__m128i v) { return _mm_unpacklo_epi16(v, _mm_setzero_si128()); }
inline __m128i highU16(__m128i v) { return _mm_unpackhi_epi16(v, _mm_setzero_si128()); }

// int32 lanes 0-1 and 2-3 as doubles.
inline __m128d lowF64(__m128i v) { return _mm_cvtepi32_pd(v); }
inline __m128d highF64(__m128i v) { return _mm_cvtepi32_pd(_mm_unpackhi_epi64(v, v)); }

// ---- the snap ----------------------------------------------------------------------

// Adds k to each pattern and clears its two lowest bits: an estimate one
// unit in the last place below a value with two trailing zero bits lands
// on it (and any value a little above it, too).
inline __m128 snapBits(__m128 q, __m128i k) {
    const __m128i b = _mm_add_epi32(_mm_castps_si128(q), k);
    return _mm_castsi128_ps(_mm_andnot_si128(_mm_set1_epi32(3), b));
}
inline __m128d snapBits(__m128d q, int64_t k) {
    const __m128i b = _mm_add_epi64(_mm_castpd_si128(q), _mm_set1_epi64x(k));
    return _mm_castsi128_pd(_mm_andnot_si128(_mm_set1_epi64x(3), b));
}

// ---- double quotients of the integer divisions ----------------------------------

// (x f) / d with one rounded division; a zero divisor stands in as the
// smallest normal double, so a non-zero x saturates by its sign once
// clamped and a zero x gives 0.
inline __m128d scaledQuotient(__m128d d, __m128d x, __m128d f) {
    const __m128d zero = _mm_cmpeq_pd(d, _mm_setzero_pd());
    d = _mm_or_pd(d, _mm_and_pd(zero, _mm_set1_pd(loadBits64(0x0010000000000000ull))));
    return _mm_div_pd(_mm_mul_pd(x, f), d);
}

// ---- flags and masks ------------------------------------------------------------

// Lanes (32-bit) equal to zero, and whether any is.
inline __m128i zeroLanes32(__m128i v) { return _mm_cmpeq_epi32(v, _mm_setzero_si128()); }
inline bool anyLane(__m128i mask) { return _mm_movemask_epi8(mask) != 0; }

// Signed 32-bit maximum with 0 (SSE2 has no pmaxsd).
inline __m128i nonNegative32(__m128i v) { return _mm_andnot_si128(_mm_srai_epi32(v, 31), v); }

// The zero-divisor rule of the integer divisions: 0 for a zero dividend,
// hi for a positive one, lo for a negative one (32-bit lanes).
inline __m128i zeroDivisorI32(__m128i x, int32_t lo, int32_t hi) {
    const __m128i pos = _mm_cmpgt_epi32(x, _mm_setzero_si128());
    const __m128i neg = _mm_cmplt_epi32(x, _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(pos, _mm_set1_epi32(hi)), _mm_and_si128(neg, _mm_set1_epi32(lo)));
}

// The same rule for one element with an int16 result.
inline int16_t int16ZeroDivisor(int32_t x) { return static_cast<int16_t>(x > 0 ? 32767 : (x < 0 ? -32768 : 0)); }

// Scalar loads and stores through memcpy (arrays need no element alignment).
template <class T>
inline T loadAt(const void* p, size_t i) {
    T v;
    std::memcpy(&v, static_cast<const char*>(p) + i * sizeof(T), sizeof(T));
    return v;
}
template <class T>
inline void storeAt(void* p, size_t i, T v) {
    std::memcpy(static_cast<char*>(p) + i * sizeof(T), &v, sizeof(T));
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
