/*
 * Holds each instruction set's size thresholds and its blocked-path tables, and works out the
 * bytes a transform of a given order needs for its setup record, its init area and its work area.
 * fftSetupSizes picks one of three paths: split tables only, split tables plus the one-pass
 * tables, or the blocked path. For the blocked path, fftBlockedSizes adds its permutation data to
 * what fftBlockedSizesLevel sums. That sum recurses from the outermost level inward, peeling
 * outerBits[n] bits at each level.
 */
#include "kernels/fft/fft_rules.h"

#include <algorithm>

#include "kernels/fft/fft_blocked.h"

namespace SimdKernels {

// Split tables of the blocked path by half-order (index 0 to 31): S outer
// bits and T tile bits, 0 where a set has no blocked path.
constexpr int32_t Avx::kFftOuterBits[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            4, 4, 4, 4,              // 19 .. 22
                                            8, 8, 8, 8, 8, 8, 8, 8,  // 23 .. 30
                                            0};
// Indexed by half-order like the outer-bit table. fftBlockedSizesLevel reads both tables at the
// same n.
constexpr int32_t Avx::kFftTileBits[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                           10, 10, 10, 10,
                                           14, 14, 14, 14, 14, 14, 14, 14,
                                           0};
constexpr int32_t Sse41::kFftOuterBits[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              4, 4,                       // 18, 19
                                              8, 8, 8, 8, 8, 8, 8, 8, 8,  // 20 .. 28
                                              0, 0, 0};
constexpr int32_t Sse41::kFftTileBits[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             10, 10,
                                             14, 14, 14, 14, 14, 14, 14, 14, 14,
                                             0, 0, 0};
constexpr int32_t Sse3::kFftOuterBits[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             4,                      // 17
                                             4, 4, 4,                // 18 .. 20
                                             6,                      // 21
                                             8, 8, 8, 8, 8, 8, 8,    // 22 .. 28
                                             0, 0, 0};
constexpr int32_t Sse3::kFftTileBits[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            9,
                                            10, 10, 10,
                                            13,
                                            15, 15, 15, 15, 15, 15, 15,
                                            0, 0, 0};

namespace {

// Rounds up to a multiple of 32: 0 stays 0, 32 stays 32, 33 becomes 64.
constexpr int64_t round32(int64_t x) { return (x + 31) & ~int64_t{31}; }

constexpr FftSetRules kAvxRules{7, 19, 0, 19, 19, 18, Avx::kFftOuterBits, Avx::kFftTileBits};
constexpr FftSetRules kSse41Rules{6, 18, 0, 21, 19, 17, Sse41::kFftOuterBits, Sse41::kFftTileBits};
constexpr FftSetRules kSse3Rules{6, 17, 17, 19, 20, 16, Sse3::kFftOuterBits, Sse3::kFftTileBits};

// fftSetRules indexes this array with the KernelSet value cast to int, so the entries must follow
// that enum's numbering.
constexpr const FftSetRules* kRules[3] = {&kAvxRules, &kSse41Rules, &kSse3Rules};

} // namespace

const FftSetRules& fftSetRules(KernelSet set) {
    return *kRules[static_cast<int32_t>(set)];
}

void fftBlockedSizesLevel(const FftSetRules& rules, int32_t n, int32_t depth, int32_t* recordBytes,
                          int32_t* initBytes, int32_t* workBytes) {
    // For example, with Avx and n = 23, 8 outer bits leave inner = 15.
    const int32_t inner = n - rules.outerBits[n];
    if (inner <= rules.largestInnerHalfOrder) {
        // The one-pass twiddles of the innermost transform and its working area.
        *recordBytes = static_cast<int32_t>(8 * (int64_t{1} << inner) + 32);
        *workBytes = static_cast<int32_t>(round32(8 * (int64_t{1} << inner)));
    } else {
        // The innermost level sets the totals first. Each level then adds its own table as the
        // recursion unwinds. The work size keeps the largest need, and the init size always ends
        // at 0.
        fftBlockedSizesLevel(rules, inner, depth + 1, recordBytes, initBytes, workBytes);
    }
    // This level's outer-pass table and column block.
    *recordBytes += static_cast<int32_t>(4 * (int64_t{1} << n));
    *workBytes = std::max(*workBytes, static_cast<int32_t>(8 * (int64_t{1} << rules.tileBits[n])));
    *initBytes = 0;
}

void fftBlockedSizes(const FftSetRules& rules, int32_t n, int32_t* recordBytes, int32_t* initBytes,
                     int32_t* workBytes) {
    fftBlockedSizesLevel(rules, n, 0, recordBytes, initBytes, workBytes);
    // From this half-order on, block permutation data replaces the plain bit-reversal table. Below
    // it, n = 10 gives round32(1028) = 1056 bytes.
    if (n >= rules.blockPermutationHalfOrder) {
        // The column table, its swap list and the two permutation tiles.
        *recordBytes += static_cast<int32_t>(4 * (int64_t{1} << (n - 12)) + 4128);
        *workBytes = std::max(*workBytes, 65536);
    } else {
        *recordBytes += static_cast<int32_t>(round32((int64_t{1} << n) + 4));
    }
}

FftSetupSizes fftSetupSizes(const FftSetRules& rules, int32_t order) {
    // Orders up to 4 take a fixed 168-byte record and need no init or work memory.
    if (order <= 4) {
        return {168, 0, 0};
    }
    const int64_t n = int64_t{1} << order;
    const int64_t half = n / 2;
    const int32_t h = order - 1;
    // From the two-level order on, order 20 gives 8192 + round32(2048) = 10240. Below it, order 10
    // gives round32(2048) = 2048.
    const int64_t split = order >= rules.twoLevelSplitOrder ? 8192 + round32(8 * n / 4096) : round32(8 * n / 4);
    // Order 11 gives round32(2052) + 32 = 2112 bytes.
    const int64_t initBytes = order <= 10 ? 0 : round32(n + 4) + 32;
    // 192 bytes plus twice the split size.
    int64_t spec = 192 + 2 * split;
    int64_t work = 0;
    if (order <= rules.lastCodeletOrder) {
        // Split tables only.
    } else if (order <= rules.lastOnePassOrder) {
        spec += round32(half + 4) + round32(8 * half + 8);
        work = round32(8 * half) + 32;
    } else {
        int32_t blockedSpec = 0, blockedInit = 0, blockedWork = 0;
        // The blocked sizes are taken at half-order h = order - 1, and 32 bytes are added to their
        // work size.
        fftBlockedSizes(rules, h, &blockedSpec, &blockedInit, &blockedWork);
        spec += blockedSpec;
        work = blockedWork + 32;
    }
    return {static_cast<int32_t>(spec), static_cast<int32_t>(initBytes), static_cast<int32_t>(work)};
}

} // namespace SimdKernels
