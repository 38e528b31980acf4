#pragma once

// Estimate-and-refine forms of the division and square-root variants, each
// in the operation order its kernel's results depend on. Every step is one
// IEEE operation on four floats (or two doubles); no fused operations.
//
//   reciprocal:  w = (2 - d r) r                     r = rcp(d)
//   series:      q = (e e) q1 + q1, q1 = q0 + e q0   e = 1 - d r, q0 = b r
//   root:        v = (k h) (3 - y h)                 h = V y, ~ 2k sqrt(V)
//   rsqrt:       w = (k y) (3 - (V y) y)             ~ 2k / sqrt(V)
//                w = (k y) (3 - (y y) V)             the other association
//
// The negated forms some kernels are written in ((-k h) (y h - 3)) give the
// same values: both factors only change sign. The divLanes form of the
// vector division lives in kernels/vector/div_lanes.h (estimateQuotient).

#include <emmintrin.h>

#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// One Newton step on the reciprocal estimate: t = d r, t = 2 - t, w = t r.
inline __m128 reciprocalNewton(__m128 d) {
    const __m128 r = _mm_rcp_ps(d);
    return _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(d, r)), r);
}

// b / d by the three-term series on the reciprocal estimate.
inline __m128 seriesQuotient(__m128 d, __m128 b) {
    const __m128 r = _mm_rcp_ps(d);
    const __m128 e = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(d, r));
    const __m128 q0 = _mm_mul_ps(b, r);
    const __m128 q1 = _mm_add_ps(q0, _mm_mul_ps(e, q0));
    return _mm_add_ps(_mm_mul_ps(_mm_mul_ps(e, e), q1), q1);
}

// (k h) (3 - y h), h = V y: the refined root 2k sqrt(V) from the estimate y.
inline __m128 refinedRoot(__m128 v, __m128 y, __m128 k) {
    const __m128 h = _mm_mul_ps(v, y);
    return _mm_mul_ps(_mm_mul_ps(k, h), _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(y, h)));
}
inline __m128d refinedRoot(__m128d v, __m128d y, __m128d k) {
    const __m128d h = _mm_mul_pd(v, y);
    return _mm_mul_pd(_mm_mul_pd(k, h), _mm_sub_pd(_mm_set1_pd(3.0), _mm_mul_pd(y, h)));
}

// Refined reciprocal square roots 2k / sqrt(V), the square of the estimate
// formed as (V y) y or as (y y) V.
inline __m128 refinedRsqrtVyy(__m128 v, __m128 y, __m128 k) {
    const __m128 g = _mm_mul_ps(_mm_mul_ps(v, y), y);
    return _mm_mul_ps(_mm_mul_ps(k, y), _mm_sub_ps(_mm_set1_ps(3.0f), g));
}
inline __m128 refinedRsqrtYyV(__m128 v, __m128 y, __m128 k) {
    const __m128 g = _mm_mul_ps(_mm_mul_ps(y, y), v);
    return _mm_mul_ps(_mm_mul_ps(k, y), _mm_sub_ps(_mm_set1_ps(3.0f), g));
}
inline __m128d refinedRsqrtYyV(__m128d v, __m128d y, __m128d k) {
    const __m128d g = _mm_mul_pd(_mm_mul_pd(y, y), v);
    return _mm_mul_pd(_mm_mul_pd(k, y), _mm_sub_pd(_mm_set1_pd(3.0), g));
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
