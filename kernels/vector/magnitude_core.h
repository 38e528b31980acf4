#pragma once

// The rescue of float magnitudes whose sum of squares left the normal
// range: such a lane is redone from its parts in double, where the squares
// are exact and in range, so a tiny or huge pair gets its true magnitude.
// Shared by the interleaved magnitude and the split variants.

#include <emmintrin.h>

#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// |re + i im| in double, rounded once to float.
inline float magnitudeFromParts(float re, float im) {
    const double r = re, i = im;
    return static_cast<float>(_mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(r * r + i * i))));
}

// y with every lane whose m = re^2 + im^2 is no normal float (zero,
// subnormal, infinite, NaN) redone from its parts, except lanes of two zero
// parts, whose root of m is already +0.
inline __m128 magnitudesOutOfRangeRedone(__m128 re, __m128 im, __m128 m, __m128 y) {
    const __m128 low = _mm_cmpnge_ps(m, _mm_set1_ps(loadBits(0x00800000u)));
    const __m128 inf = _mm_cmpeq_ps(m, _mm_set1_ps(loadBits(0x7F800000u)));
    const __m128 zeroParts = _mm_and_ps(_mm_cmpeq_ps(re, _mm_setzero_ps()), _mm_cmpeq_ps(im, _mm_setzero_ps()));
    const int redo = _mm_movemask_ps(_mm_andnot_ps(zeroParts, _mm_or_ps(low, inf)));
    if (redo == 0) {
        return y;
    }
    alignas(16) float r[4], i[4], out[4];
    _mm_store_ps(r, re);
    _mm_store_ps(i, im);
    _mm_store_ps(out, y);
    for (int j = 0; j < 4; ++j) {
        if ((redo >> j) & 1) {
            out[j] = magnitudeFromParts(r[j], i[j]);
        }
    }
    return _mm_load_ps(out);
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
