#pragma once

// Moves of the SSE real splits: a front pair of bins k, k + 1 as the vector
// (bin k + 1, bin k), in 8-byte halves (any float alignment), and a back
// pair of bins m - 1, m in memory order, 16 bytes at once when aligned.

#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

inline __m128 loadFront(const float* p) {
    return _mm_castpd_ps(_mm_loadh_pd(_mm_castps_pd(load2(p + 2)), reinterpret_cast<const double*>(p)));
}
inline void storeFront(float* p, __m128 v) {
    store2(p + 2, v);
    store2(p, _mm_movehl_ps(v, v));
}
template <bool kAligned>
inline __m128 loadBack(const float* p) {
    if (kAligned) {
        return _mm_load_ps(p);
    }
    return _mm_castpd_ps(_mm_loadh_pd(_mm_castps_pd(load2(p)), reinterpret_cast<const double*>(p + 2)));
}
template <bool kAligned>
inline void storeBack(float* p, __m128 v) {
    if (kAligned) {
        _mm_store_ps(p, v);
    } else {
        store2(p, v);
        store2(p + 2, _mm_movehl_ps(v, v));
    }
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
