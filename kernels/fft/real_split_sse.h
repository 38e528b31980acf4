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

// The four front bins k .. k + 3 of a forward step (k = 4t + 1) as the two
// vectors (bin k + 1, bin k) and (bin k + 3, bin k + 2), and their results
// written back. Any float alignment: 8-byte halves.
template <bool kAligned>
struct FrontMoves {
    float* data;
    void load(int32_t k, __m128 x[2]) const {
        x[0] = loadFront(data + 2 * k);
        x[1] = loadFront(data + 2 * k + 4);
    }
    void store(int32_t k, const __m128 r[2]) const {
        storeFront(data + 2 * k, r[0]);
        storeFront(data + 2 * k + 4, r[1]);
    }
};

// data 16-byte aligned: the bins k - 1 .. k + 4 are three aligned pairs,
// read whole and recombined by one shuffle per vector; a step writes the
// pairs (k - 1, k) and (k + 1, k + 2), and the result of bin k + 3 waits in
// `pending` for the next step (the first step finds bin 0 there, as it
// stands). The steps run in order of k, each reading only bins that no
// step has written yet, and the last one's pending bin is count / 2, whose
// back result that step stores: it is dropped.
template <>
struct FrontMoves<true> {
    float* data;
    mutable __m128 pending = _mm_setzero_ps();
    void load(int32_t k, __m128 x[2]) const {
        const float* p = data + 2 * k - 2;
        const __m128 a = _mm_load_ps(p), b = _mm_load_ps(p + 4), c = _mm_load_ps(p + 8);
        if (k == 1) {
            pending = a;
        }
        x[0] = _mm_shuffle_ps(b, a, _MM_SHUFFLE(3, 2, 1, 0));
        x[1] = _mm_shuffle_ps(c, b, _MM_SHUFFLE(3, 2, 1, 0));
    }
    void store(int32_t k, const __m128 r[2]) const {
        float* p = data + 2 * k - 2;
        _mm_store_ps(p, _mm_shuffle_ps(pending, r[0], _MM_SHUFFLE(3, 2, 1, 0)));
        _mm_store_ps(p + 4, _mm_shuffle_ps(r[0], r[1], _MM_SHUFFLE(3, 2, 1, 0)));
        pending = r[1];
    }
};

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
