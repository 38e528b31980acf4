#pragma once

// The salience iteration's harmonic sums over blocks of candidates, one
// candidate per vector lane, for any vector width: included by the baseline
// source (four lanes) and by the AVX source (eight lanes), each of which
// compiles its own copy (internal linkage: never shared across flags).
//
// Each lane adds its own terms in the order of h, as the plain loop does, so
// every width gives the same bits. A lane past its own harmonics adds +0,
// which leaves its sum unchanged: a sum that starts at +0 never becomes -0.

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace varnel {

// What the iteration needs of an IterativeHSS, all of it fixed at init except
// the residual and the salience.
struct HarmonicBlocks {
    float* salience;
    const float* residual;      // followed by zeros for the lanes past the end
    const float* weights;
    const int32_t* offsets;
    const float* laneHarmonics; // harmonics of each lane of each block, as floats
    const int32_t* blockHarmonics; // fewest and most harmonics of each half block
    int32_t blocks;
    int32_t firstCandidate;
    int32_t lastCandidate;
};

// Largest sum over the whole runs of lanes and its first position; ordered is
// false when some sum is NaN. The sums of a last, partial run are only
// stored (the caller searches every bin past the whole blocks itself).
struct BlockPeak {
    float peak;
    int32_t at;
    bool ordered;
};

// Lanes of a block of the set-up; a copy may run its blocks in halves.
constexpr int32_t kHarmonicBlock = 32;
constexpr int32_t kHarmonicHalf = kHarmonicBlock / 2;

BlockPeak harmonicSumsSse2(const HarmonicBlocks& b);
BlockPeak harmonicSumsAvx(const HarmonicBlocks& b);

namespace {

// L: the vector type and its operations (kWidth lanes of float), and the
// candidates it sums side by side (kLanes, a whole or a half block).
template <class L>
BlockPeak harmonicSums(const HarmonicBlocks& b)
{
    using V = typename L::V;
    constexpr int32_t kLanes = L::kLanes;
    constexpr int32_t kHalves = kLanes / kHarmonicHalf;
    static_assert(kLanes % kHarmonicHalf == 0 && kLanes <= kHarmonicBlock, "whole halves");
    constexpr int32_t kVectors = kLanes / L::kWidth;
    float* s = b.salience;
    const float* r = b.residual;
    const float* w = b.weights;
    const int32_t* off = b.offsets;

    // Each lane keeps the first position of its largest sum: sums come in
    // increasing position per lane, and only a greater one replaces it.
    V best[kVectors], at[kVectors];
    V unordered = L::zero();
    const V minusInf = L::set1(-__builtin_huge_valf());
    float first[L::kWidth];
    for (int32_t l = 0; l < L::kWidth; ++l)
        first[l] = static_cast<float>(b.firstCandidate + l);
    V position = L::load(first);
    const V vectorStep = L::set1(static_cast<float>(L::kWidth));
    for (int32_t q = 0; q < kVectors; ++q) {
        best[q] = minusInf;
        at[q] = L::zero();
    }

    const int32_t runs = b.blocks * (kHarmonicBlock / kLanes);
    for (int32_t k = 0; k < runs; ++k) {
        const int32_t j0 = b.firstCandidate + k * kLanes;
        int32_t fewest = b.blockHarmonics[2 * k * kHalves];
        int32_t most = b.blockHarmonics[2 * k * kHalves + 1];
        for (int32_t half = 1; half < kHalves; ++half) {
            fewest = std::min(fewest, b.blockHarmonics[2 * (k * kHalves + half)]);
            most = std::max(most, b.blockHarmonics[2 * (k * kHalves + half) + 1]);
        }
        V a[kVectors];
        for (int32_t q = 0; q < kVectors; ++q)
            a[q] = L::zero();
        int32_t h = 0;
        for (; h < fewest; ++h) {
            const float* rh = r + j0 + off[h];
            const V wh = L::set1(w[h]);
            for (int32_t q = 0; q < kVectors; ++q)
                a[q] = L::add(a[q], L::mul(wh, L::load(rh + L::kWidth * q)));
        }
        const float* used = b.laneHarmonics + k * kLanes;
        for (; h < most; ++h) {
            const float* rh = r + j0 + off[h];
            const V wh = L::set1(w[h]);
            const V hv = L::set1(static_cast<float>(h));
            for (int32_t q = 0; q < kVectors; ++q) {
                const V term = L::mul(wh, L::load(rh + L::kWidth * q));
                a[q] = L::add(a[q], L::keepWhere(L::greater(L::load(used + L::kWidth * q), hv), term));
            }
        }
        const int32_t valid = b.lastCandidate + 1 - j0;
        if (valid >= kLanes) {
            for (int32_t q = 0; q < kVectors; ++q) {
                L::store(s + j0 + L::kWidth * q, a[q]);
                const V greater = L::greater(a[q], best[q]);
                best[q] = L::select(greater, a[q], best[q]);
                at[q] = L::select(greater, position, at[q]);
                unordered = L::orMask(unordered, L::unordered(a[q]));
                position = L::add(position, vectorStep);
            }
        } else if (valid > 0) {
            float last[kLanes];
            for (int32_t q = 0; q < kVectors; ++q)
                L::store(last + L::kWidth * q, a[q]);
            std::memcpy(s + j0, last, sizeof(float) * static_cast<size_t>(valid));
        }
    }

    BlockPeak result = {-__builtin_huge_valf(), 0, true};
    float lanes[L::kWidth], positions[L::kWidth], nan[L::kWidth];
    L::store(nan, unordered);
    for (int32_t l = 0; l < L::kWidth; ++l) {
        uint32_t bits;
        std::memcpy(&bits, &nan[l], sizeof bits);
        if (bits != 0)
            result.ordered = false;
    }
    for (int32_t q = 0; q < kVectors; ++q) {
        L::store(lanes, best[q]);
        L::store(positions, at[q]);
        for (int32_t l = 0; l < L::kWidth; ++l) {
            const int32_t j = static_cast<int32_t>(positions[l]);
            if (lanes[l] > result.peak || (lanes[l] == result.peak && j < result.at)) {
                result.peak = lanes[l];
                result.at = j;
            }
        }
    }
    L::finish();
    return result;
}

} // namespace

} // namespace varnel
