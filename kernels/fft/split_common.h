#pragma once

// What the SSE real splits share: the walk over their iterations in the
// one-level and the two-level table form, the choice of the aligned path,
// and the moves of a front pair of bins k, k + 1 as the vector (bin k + 1,
// bin k), in 8-byte halves (any float alignment), and of a back pair of bins
// m - 1, m in memory order, 16 bytes at once when aligned.

#include "kernels/fft/fft_sse.h"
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

// The weight of a two-level run: the coarse entry W(1024 c); one-level
// iterations get OneLevel instead, so a step overloads on the form.
struct OneLevel {};
struct CoarseWeight {
    float re, im;
};

// Iteration t of a run takes the front bins k0 = first + 4t .. k0 + 3, their
// mirrors count - k0 - 3 .. count - k0, and the 8 table floats at table + 8t:
// step(k0, weights, coarse). Below the set's two-level count one run covers
// every bin; from it one run of 256 iterations per coarse entry, each over
// the 1024 fine weights from their start.
template <class Step>
inline void forEachSplitIteration(int32_t count, const float* table, const Step& step) {
    constexpr int32_t kTwoLevelCount = 1 << (kFftSplitTwoLevelOrder - 1);
    if (count < kTwoLevelCount) {
        for (int32_t t = 0; t < count / 8; ++t) {
            step(1 + 4 * t, table + 8 * t, OneLevel{});
        }
        return;
    }
    const float* coarse = table + 2 * 1024;
    for (int32_t c = 0; c < count / 2048; ++c) {
        const CoarseWeight w{coarse[2 * c], coarse[2 * c + 1]};
        for (int32_t t = 0; t < 256; ++t) {
            step(1 + 1024 * c + 4 * t, table + 8 * t, w);
        }
    }
}

// The forward split moves its back pairs 16 bytes at a time when data is
// 16-byte aligned, the inverse split when src and dst both are. The steps
// (named types, no lambdas: their demangled names would read as AVX-512
// operands to the instruction audit of unoptimised builds) are
// Forward<kAligned>{data, count} and Inverse<kAligned>{src, dst, count}.
template <template <bool> class Forward>
inline void splitForwardAt(float* data, int32_t count, const void* table) {
    const float* t = static_cast<const float*>(table);
    if ((addr(data) & 15) == 0) {
        forEachSplitIteration(count, t, Forward<true>{data, count});
    } else {
        forEachSplitIteration(count, t, Forward<false>{data, count});
    }
}
template <template <bool> class Inverse>
inline void splitInverseAt(const float* src, float* dst, int32_t count, const void* table) {
    const float* t = static_cast<const float*>(table);
    if (((addr(src) | addr(dst)) & 15) == 0) {
        forEachSplitIteration(count, t, Inverse<true>{src, dst, count});
    } else {
        forEachSplitIteration(count, t, Inverse<false>{src, dst, count});
    }
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
