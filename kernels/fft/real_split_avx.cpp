// The Avx real split: one pass from both ends of the half-length spectrum
// towards its middle, four bins per 256-bit vector. A step takes front bins
// k0 + 1 .. k0 + 8 and their partners H - k0 - 8 .. H - k0 - 1 in two halves
// of four pairs; a half holds its front bins in the order k0 + 2, k0 + 1,
// k0 + 4, k0 + 3 (the order of the table) and its back bins in their
// partners' order, loads all of them before it stores, and stores the front
// results before the back ones (bin H/2, its own partner, keeps the back
// result). Two-level tables (from H = 2^18): run j of 128 steps weights bin
// 1024 j + f by coarse[j] times fine[f].

#include "kernels/fft/fft_kernels.h"
#include "kernels/fft/fft_rules.h"
#include "kernels/vector/simd.h"

#include <type_traits>

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr int32_t kFineEntries = 1024;

inline __m256 oddSign() { return _mm256_setr_ps(0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f); }
inline __m256 conj(__m256 v) { return _mm256_xor_ps(v, oddSign()); }
// Front bins k0+1 .. k0+4 <-> the table order [k0+2, k0+1 | k0+4, k0+3].
inline __m256 swapPairs(__m256 v) { return _mm256_permute_ps(v, 0x4E); }
// Back bins H-k0-4 .. H-k0-1 <-> their partners' order [H-k0-2, H-k0-1 | H-k0-4, H-k0-3].
inline __m256 swapHalves(__m256 v) { return _mm256_permute2f128_ps(v, v, 0x01); }
inline __m256 swapParts(__m256 v) { return _mm256_permute_ps(v, 0xB1); }

// coarse times fine, both interleaved (re, im).
inline __m256 product(__m256 coarseRe, __m256 coarseIm, __m256 fine) {
    return _mm256_addsub_ps(_mm256_mul_ps(coarseRe, fine), _mm256_mul_ps(coarseIm, swapParts(fine)));
}

// (Im w Re d + Re w Im d, Im w Im d - Re w Re d): -i w d for w = (cos, -sin),
// and (b - i a) d for a forward single-level entry (a, b).
inline __m256 forwardY(__m256 w, __m256 d) {
    return _mm256_add_ps(_mm256_mul_ps(_mm256_movehdup_ps(w), d),
                         conj(_mm256_mul_ps(_mm256_moveldup_ps(w), swapParts(d))));
}

// (Im w Re d - Re w Im d, Im w Im d + Re w Re d) = i conj(w) d.
inline __m256 inverseY(__m256 w, __m256 d) {
    return _mm256_addsub_ps(_mm256_mul_ps(_mm256_movehdup_ps(w), d),
                            _mm256_mul_ps(_mm256_moveldup_ps(w), swapParts(d)));
}

// Weights of one half step: single-level entries as they stand, two-level
// ones as products.
struct SingleLevel {
    const float* table;
    __m256 weights(int64_t entry) const { return _mm256_loadu_ps(table + 2 * entry); }
};
struct TwoLevel {
    const float* table;
    __m256 coarseRe, coarseIm;
    void startRun(int64_t j) {
        const float* c = table + 2 * kFineEntries + 2 * j;
        coarseRe = _mm256_set1_ps(c[0]);
        coarseIm = _mm256_set1_ps(c[1]);
    }
    __m256 weights(int64_t entry) const {
        return product(coarseRe, coarseIm, _mm256_loadu_ps(table + 2 * (entry % kFineEntries)));
    }
};

template <class Weights>
inline void forwardHalf(float* data, int64_t front, int64_t back, __m256 w) {
    const __m256 a = swapPairs(_mm256_loadu_ps(data + 2 * front));
    const __m256 cb = conj(swapHalves(_mm256_loadu_ps(data + 2 * back)));
    __m256 xFront, xBack;
    if constexpr (std::is_same_v<Weights, SingleLevel>) {
        const __m256 y = forwardY(w, _mm256_sub_ps(a, cb));
        xFront = _mm256_add_ps(cb, y);
        xBack = conj(_mm256_sub_ps(a, y));
    } else {
        const __m256 half = _mm256_set1_ps(0.5f);
        const __m256 e = _mm256_mul_ps(half, _mm256_add_ps(a, cb));
        const __m256 y = forwardY(w, _mm256_mul_ps(half, _mm256_sub_ps(a, cb)));
        xFront = _mm256_add_ps(e, y);
        xBack = conj(_mm256_sub_ps(e, y));
    }
    _mm256_storeu_ps(data + 2 * front, swapPairs(xFront));
    _mm256_storeu_ps(data + 2 * back, swapHalves(xBack));
}

inline void inverseHalf(const float* src, float* dst, int64_t front, int64_t back, __m256 w) {
    const __m256 a = swapPairs(_mm256_loadu_ps(src + 2 * front));
    const __m256 cb = conj(swapHalves(_mm256_loadu_ps(src + 2 * back)));
    const __m256 s = _mm256_add_ps(a, cb);
    const __m256 y = inverseY(w, _mm256_sub_ps(a, cb));
    _mm256_storeu_ps(dst + 2 * front, swapPairs(_mm256_add_ps(s, y)));
    _mm256_storeu_ps(dst + 2 * back, swapHalves(conj(_mm256_sub_ps(s, y))));
}

// Steps first .. last - 1 (of H/16), front bins 8 s + 1 ...
template <bool kInverse, class Weights>
inline void steps(const float* src, float* dst, int64_t h, int64_t first, int64_t last, const Weights& weights) {
    for (int64_t s = first; s < last; ++s) {
        const int64_t k0 = 8 * s;
        for (int64_t half = 0; half < 2; ++half) {
            const int64_t front = k0 + 1 + 4 * half, back = h - k0 - 4 - 4 * half;
            const __m256 w = weights.weights(k0 + 4 * half);
            if constexpr (kInverse) {
                inverseHalf(src, dst, front, back, w);
            } else {
                forwardHalf<Weights>(dst, front, back, w);
            }
        }
    }
}

template <bool kInverse>
void split(const float* src, float* dst, int32_t h, const float* table) {
    const UpperHalvesCleared clean;
    const int64_t stepCount = h / 16;
    if (h < int64_t{1} << (fftSetRules(KernelSet::KERNEL_SET).twoLevelSplitOrder - 1)) {
        steps<kInverse>(src, dst, h, 0, stepCount, SingleLevel{table});
        return;
    }
    TwoLevel weights{table, _mm256_setzero_ps(), _mm256_setzero_ps()};
    constexpr int64_t kRunSteps = kFineEntries / 8;
    for (int64_t j = 0; j * kRunSteps < stepCount; ++j) {
        weights.startRun(j);
        steps<kInverse>(src, dst, h, j * kRunSteps, (j + 1) * kRunSteps, weights);
    }
}

} // namespace

void fftRealSplitForward(float* data, int32_t H, const float* table) {
    split<false>(data, data, H, table);
}

void fftRealSplitInverse(const float* src, float* dst, int32_t H, const float* table) {
    split<true>(src, dst, H, table);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
