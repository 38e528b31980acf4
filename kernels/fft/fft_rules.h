#pragma once

// What distinguishes the sets' real FFTs, as data: which routine serves
// which order, where the split tables change form, and how the blocked
// path of the large orders splits its transform. The entry points and the
// size rules of every set read these; set-independent code.

#include <cstdint>

#include "kernels/vector/kernel_status.h"

namespace SimdKernels {

struct FftSetRules {
    // Orders up to 4 run a real codelet; orders 5 to lastCodeletOrder a
    // complex codelet of order - 1 (the codelet orders); then up to
    // lastOnePassOrder the one-pass radix kernel; above it the blocked path.
    int32_t lastCodeletOrder;
    int32_t lastOnePassOrder;
    // One one-pass order that runs as an explicit bit reversal followed by
    // the kernel without its permutation (0: none).
    int32_t bitReversedOrder;
    // The split tables take their two-level form from this order on.
    int32_t twoLevelSplitOrder;
    // Blocked path: the block permutation table replaces the bit-reversal
    // table from this half-order on, and inner transforms of at most this
    // half-order run one-pass (larger ones recurse).
    int32_t blockPermutationHalfOrder;
    int32_t largestInnerHalfOrder;
    // Per half-order (index h, 0 to 31; 0 where unused): bits of the outer
    // transform and the tile bits of its column blocks (the set's
    // kFftOuterBits and kFftTileBits).
    const int32_t* outerBits;
    const int32_t* tileBits;
};

const FftSetRules& fftSetRules(KernelSet set);

// Radix of the outer pass of the blocked path that has `bitsLeft` of a
// level's outer bits still to combine: 4 for 2, 4 or 6 bits, else 8 (so
// S = 4 runs 4, 4; S = 6 runs 4, 4, 4; S = 8 runs 8, 8, 4).
inline int32_t fftOuterRadix(int32_t bitsLeft) { return bitsLeft == 2 || bitsLeft == 4 || bitsLeft == 6 ? 4 : 8; }

// The blocked part of the set-up of half-order n (a blocked order's
// n = order - 1): record bytes of the permutation area, the innermost
// one-pass twiddles and one outer-pass table per level, init bytes 0, and the
// work bytes (without alignment slack). The level routine is its recursion.
void fftBlockedSizes(const FftSetRules& rules, int32_t n, int32_t* recordBytes, int32_t* initBytes,
                     int32_t* workBytes);
void fftBlockedSizesLevel(const FftSetRules& rules, int32_t n, int32_t depth, int32_t* recordBytes,
                          int32_t* initBytes, int32_t* workBytes);

// Byte counts fftGetSizes reports for an order from 0 to 29, by the size
// rules of the set.
struct FftSetupSizes {
    int32_t specBytes;
    int32_t initBytes;
    int32_t workBytes;
};
FftSetupSizes fftSetupSizes(const FftSetRules& rules, int32_t order);

} // namespace SimdKernels
