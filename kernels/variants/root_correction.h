#pragma once

// The exact integer tests that turn a truncated root estimate r (within
// one below the wanted value) into the rounded root:
//
//   to nearest:        r + 1 when X - r > r^2    (sqrt(X) > r + 1/2)
//   to nearest, ties to even, of sqrt(x) 2^-s:
//                      r + 1 when x + (r mod 2) > B^2,  B = (2r + 1) 2^(s-1)
//
// in unsigned 16-bit lanes (B^2 below 65536, the sum saturating), unsigned
// 32-bit lanes (B^2 below 2^32) and unsigned 64-bit scalars. SSE2 only: no
// pmulld, no pcmpgtq.

#include <emmintrin.h>

#include <cstdint>

#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// Low 32 bits of the lane products.
inline __m128i mulLo32(__m128i a, __m128i b) {
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

inline __m128i greaterU16(__m128i a, __m128i b) {
    const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    return _mm_cmpgt_epi16(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias));
}
inline __m128i greaterU32(__m128i a, __m128i b) {
    const __m128i bias = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
    return _mm_cmpgt_epi32(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias));
}

// r + 1 where X - r > r^2 (signed 32-bit lanes, 0 <= X < 2^31, r^2 < 2^31).
inline __m128i nearestRoot(__m128i x, __m128i r) {
    return _mm_sub_epi32(r, _mm_cmpgt_epi32(_mm_sub_epi32(x, r), mulLo32(r, r)));
}

// r + 1 where X - r^2 > r, all modulo 2^32 with a signed comparison: right
// wherever the true X - r^2 lies within +-2^31 (X may have wrapped).
inline __m128i nearestRootModular(__m128i x, __m128i r) {
    return _mm_sub_epi32(r, _mm_cmpgt_epi32(_mm_sub_epi32(x, mulLo32(r, r)), r));
}

// Ties to even, 16-bit lanes, 1 <= s <= 8.
inline __m128i tieEvenRootU16(__m128i x, __m128i r, int32_t s) {
    const __m128i b = _mm_sll_epi16(_mm_add_epi16(_mm_add_epi16(r, r), _mm_set1_epi16(1)), _mm_cvtsi32_si128(s - 1));
    const __m128i lhs = _mm_adds_epu16(x, _mm_and_si128(r, _mm_set1_epi16(1)));
    return _mm_sub_epi16(r, greaterU16(lhs, _mm_mullo_epi16(b, b)));
}

// Ties to even, 32-bit lanes, 1 <= s <= 16, 0 <= x < 2^31.
inline __m128i tieEvenRootU32(__m128i x, __m128i r, int32_t s) {
    const __m128i b = _mm_sll_epi32(_mm_add_epi32(_mm_add_epi32(r, r), _mm_set1_epi32(1)), _mm_cvtsi32_si128(s - 1));
    const __m128i lhs = _mm_add_epi32(x, _mm_and_si128(r, _mm_set1_epi32(1)));
    return _mm_sub_epi32(r, greaterU32(lhs, mulLo32(b, b)));
}

// Ties to even, one 64-bit value, 1 <= s <= 32, x < 2^63.
inline uint32_t tieEvenRootU64(uint64_t x, uint32_t r, int32_t s) {
    const uint64_t b = (uint64_t{2} * r + 1) << (s - 1);
    return x + (r & 1) > b * b ? r + 1 : r;
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
