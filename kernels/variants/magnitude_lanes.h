#pragma once

// Lane forms shared by the magnitude, phase and logarithm variants: the
// refined reciprocal-square-root estimate and the builders of 2^-sf (the
// lanes redone from their parts in double are in magnitude_core.h).

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernels/vector/magnitude_core.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// One Newton step on the reciprocal-square-root estimate r of `estimated`
// (x itself, or a stand-in for lanes where x is 0): s = x r, then
// s (c (3 - s r)). c = 0.5 gives sqrt(x) (about 2^-22 relative); c = 0.5
// 2^-sf folds a scale factor into the step.
inline __m128 refinedRoot(__m128 x, __m128 estimated, __m128 c) {
    const __m128 r = _mm_rsqrt_ps(estimated);
    const __m128 s = _mm_mul_ps(x, r);
    return _mm_mul_ps(s, _mm_mul_ps(c, _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(s, r))));
}

// 2^-sf as a float: 0x3F800000 - (sf << 23) in wrap-around arithmetic,
// exact for -127 <= sf <= 126.
inline float powerOfTwoFloat(int32_t sf) {
    return loadBits(0x3F800000u - (static_cast<uint32_t>(sf) << 23));
}

// 2^-sf as a double whose exponent field is 1023 - sf (its low 12 bits, in
// sign and exponent): exact for -1023 <= sf <= 1022.
inline double powerOfTwoDouble(int32_t sf) {
    return loadBits64(static_cast<uint64_t>((1023u - static_cast<uint32_t>(sf)) & 0xFFFu) << 52);
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
