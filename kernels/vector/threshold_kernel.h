#pragma once

// The 128-bit threshold kernel: single elements until the destination is
// 16-byte aligned, 8 per step, then 4 and singles. Each group is read before
// it is written, so src == dst is exact. Kept elements keep their bits.

#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// kBelow: keep x exactly when level <= x (NaN x and any x under a NaN
// level are replaced). Otherwise: replace x exactly when x > level.
template <bool kBelow>
inline bool replaced(float x, float level) {
    return kBelow ? !(level <= x) : (x > level);
}

template <bool kBelow>
inline __m128 thresholdGroup(__m128 x, __m128 level, __m128 value) {
    const __m128 replace = kBelow ? _mm_cmpnle_ps(level, x) : _mm_cmpgt_ps(x, level);
    return select4(replace, value, x);
}

template <bool kBelow>
void thresholdKernel(const float* src, float* dst, int32_t count, const float* level, const float* value) {
    const float lv = *level, vv = *value;
    const __m128 l4 = _mm_set1_ps(lv), v4 = _mm_set1_ps(vv);
    size_t n = static_cast<size_t>(count), i = 0;
    for (; i < n && (addr(dst + i) & 15) != 0; ++i) {
        const float x = ld(src + i);
        st(dst + i, replaced<kBelow>(x, lv) ? vv : x);
    }
    for (; i + 8 <= n; i += 8) {
        const __m128 a = _mm_loadu_ps(src + i), b = _mm_loadu_ps(src + i + 4);
        _mm_storeu_ps(dst + i, thresholdGroup<kBelow>(a, l4, v4));
        _mm_storeu_ps(dst + i + 4, thresholdGroup<kBelow>(b, l4, v4));
    }
    if (i + 4 <= n) {
        _mm_storeu_ps(dst + i, thresholdGroup<kBelow>(_mm_loadu_ps(src + i), l4, v4));
        i += 4;
    }
    for (; i < n; ++i) {
        const float x = ld(src + i);
        st(dst + i, replaced<kBelow>(x, lv) ? vv : x);
    }
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
