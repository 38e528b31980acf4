/*
 * Derives each set's FFT size rules as compile-time data and turns them into the byte counts
 * fftGetSizes reports. fftSetRules picks a set's rules; fftSetupSizes sends an order through the
 * codelet, one-pass or blocked branch and sums record, init and work bytes.
 */
#include "kernels/fft/fft_rules.h"

#include <algorithm>

namespace SimdKernels {

namespace {

// Rounds up to a multiple of 32, e.g. 4100 becomes 4128.
constexpr int64_t round32(int64_t x) { return (x + 31) & ~int64_t{31}; }

// Fills the outer and tile bits of half-orders first..last.
constexpr void setSplit(FftSetRules& r, int first, int last, int s, int t) {
    for (int h = first; h <= last; ++h) {
        r.outerBits[h] = static_cast<int8_t>(s);
        r.tileBits[h] = static_cast<int8_t>(t);
    }
}

constexpr FftSetRules avxRules() {
    FftSetRules r{7, 19, 0, 19, 19, 18, {}, {}};
    setSplit(r, 19, 22, 4, 10);
    setSplit(r, 23, 30, 8, 14);
    return r;
}

constexpr FftSetRules sse41Rules() {
    FftSetRules r{6, 18, 0, 21, 19, 17, {}, {}};
    setSplit(r, 18, 19, 4, 10);
    setSplit(r, 20, 28, 8, 14);
    return r;
}

constexpr FftSetRules sse3Rules() {
    FftSetRules r{6, 17, 17, 19, 20, 16, {}, {}};
    setSplit(r, 17, 17, 4, 9);
    setSplit(r, 18, 20, 4, 10);
    setSplit(r, 21, 21, 6, 13);
    setSplit(r, 22, 28, 8, 15);
    return r;
}

// fftSetRules indexes this by the set's integer value, so the entries must follow KernelSet's
// numbering.
constexpr FftSetRules kRules[3] = {avxRules(), sse41Rules(), sse3Rules()};

} // namespace

const FftSetRules& fftSetRules(KernelSet set) {
    return kRules[static_cast<int32_t>(set)];
}

FftSetupSizes fftSetupSizes(const FftSetRules& rules, int32_t order) {
    if (order <= 4) {
        return {168, 0, 0};
    }
    const int64_t n = int64_t{1} << order;
    const int64_t half = n / 2;
    const int32_t h = order - 1;
    // From twoLevelSplitOrder on, a table takes 8192 bytes plus an n/4096 part instead of 2 n
    // bytes; it is counted twice below, once per direction.
    const int64_t split = order >= rules.twoLevelSplitOrder ? 8192 + round32(8 * n / 4096) : round32(8 * n / 4);
    // Room for a sine source of n/4 + 1 floats; order 12 gives round32(4100) + 32 = 4160 bytes.
    const int64_t initBytes = order <= 10 ? 0 : round32(n + 4) + 32;
    int64_t spec = 192 + 2 * split;
    int64_t work = 0;
    if (order <= rules.lastCodeletOrder) {
        // Split tables only.
    } else if (order <= rules.lastOnePassOrder) {
        spec += round32(half + 4) + round32(8 * half + 8);
        work = round32(8 * half) + 32;
    } else {
        // Every level of the blocked path keeps an outer-pass table of
        // 8 * 2^(h_d - 1) bytes; the innermost one-pass transform has 2^r values.
        int32_t level = h;
        int32_t inner = 0;
        // Avx order 24 (h = 23): 8 outer bits leave inner 15 <= 18, so one level adds 8 * 2^22
        // record bytes and 8 * 2^14 work bytes.
        for (;;) {
            spec += 8 * (int64_t{1} << (level - 1));
            work = std::max<int64_t>(work, 8 * (int64_t{1} << rules.tileBits[level]));
            inner = level - rules.outerBits[level];
            if (inner <= rules.largestInnerHalfOrder) {
                break;
            }
            level = inner;
        }
        const int64_t innerValues = int64_t{1} << inner;
        spec += round32(8 * innerValues + 8);
        work = std::max(work, round32(8 * innerValues));
        if (h >= rules.blockPermutationHalfOrder) {
            spec += 4 * (int64_t{1} << (h - 12)) + 4128;
            work = std::max<int64_t>(work, 65536);
        } else {
            spec += round32((int64_t{1} << h) + 4);
        }
        work += 32;
    }
    return {static_cast<int32_t>(spec), static_cast<int32_t>(initBytes), static_cast<int32_t>(work)};
}

} // namespace SimdKernels
