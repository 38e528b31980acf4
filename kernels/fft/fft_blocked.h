#pragma once

// The blocked path of the large orders, in every set: a transform of 2^n
// complex values runs as a bit-reversal permutation into the destination
// (tile by tile from the column threshold on), 2^S inner transforms of
// 2^(n-S) consecutive values (one-pass kernels, or one more level of the
// same scheme), and S outer bits combined by radix-8 and radix-4 passes on
// column blocks of C = 2^(T-S) columns of all 2^S rows, gathered into the
// work buffer, transformed there and scattered back.
//
// Planar layout of the set between the steps: per group of kFftLanes
// consecutive values their real parts, then their imaginary parts (4 in
// the SSE sets, 8 in Avx). Sizes and offsets are 64-bit: at half-order 28
// one gather spans the whole 2^31-byte array. Nothing here checks anything
// (fftCheckedCopy excepted); the entry points derive every argument from
// one record.

#include <cstdint>

#include "kernels/fft/fft_spec.h"
#include "kernels/vector/kernel_status.h"

// fftGatherTile: rows runs of `columns` complex values, rowStride values
//   apart in src, one after the other into tile (16-byte aligned); the bytes
//   are copied as they stand. columns a multiple of 8 (Avx: 16).
// fftScatterTile: the reverse; interleave 1 writes the tile's planar groups
//   as interleaved (re, im) pairs, 0 copies. columns a multiple of 8.
// fftTileBitReverse: position p of a tile of count = 4096 complex values
//   receives the value of position bitrev_12(p), moved along swapPairs (the
//   list behind the column table); any float alignment; count < 4 does
//   nothing.
// fftCheckedCopy: -8 for a null src or dst, -6 for bytes < 1, else copies
//   the (non-overlapping) bytes and returns 0.
// fftBlockBitReverse: dst[bitrev_n(i)] = src[i] for 2^n values (n at least
//   the set's column threshold), tile by tile through the first 64 KB of
//   work; table: the column table with its swap list. src may be dst; out of
//   place from the set's copy order on, src is first copied to dst.
// fftOuterRadix8/4Forward/Inverse: one outer pass in place over a tile of
//   `height` groups of 8 (4) row-groups of `width` values, the twiddles of
//   the pass read from `twiddles` and reread for every group; a radix-4
//   pass with height 1 is the last pass of a level (half its twiddles).
// fftBlockedForward / fftBlockedInverse: the complex transform of 2^n
//   values from src into dst (src may be dst), interleaved and in natural
//   order, scaled by the record when the direction asks for it; work holds
//   the record's workBytes, 32-byte aligned.
// fftBlockedForwardLevel / fftBlockedInverseLevel: the transform of 2^n
//   values already in bit-reversed order, in place; the result interleaved
//   at depth 0, in the planar layout deeper down.
#define SIMDKERNELS_DECLARE_FFT_BLOCKED_FAMILIES                                                   \
    void fftGatherTile(const void* src, void* tile, int64_t rowStride, int64_t rows, int32_t columns); \
    void fftScatterTile(void* dst, const void* tile, int64_t rowStride, int64_t rows, int32_t columns, \
                        int32_t interleave);                                                        \
    void fftTileBitReverse(float* tile, int64_t count, const int32_t* swapPairs);                   \
    KernelStatus fftCheckedCopy(const void* src, void* dst, int32_t bytes);                         \
    void fftBlockBitReverse(const float* src, float* dst, int32_t n, const int32_t* table, float* work); \
    void fftOuterRadix8Forward(float* tile, int32_t width, int32_t height, const float* twiddles);  \
    void fftOuterRadix4Forward(float* tile, int32_t width, int32_t height, const float* twiddles);  \
    void fftOuterRadix8Inverse(float* tile, int32_t width, int32_t height, const float* twiddles);  \
    void fftOuterRadix4Inverse(float* tile, int32_t width, int32_t height, const float* twiddles);  \
    void fftBlockedForward(const FftSpec* spec, const float* src, float* dst, int32_t n, void* work); \
    void fftBlockedInverse(const FftSpec* spec, const float* src, float* dst, int32_t n, void* work); \
    void fftBlockedForwardLevel(const FftSpec* spec, float* data, int32_t n, int32_t depth, void* work); \
    void fftBlockedInverseLevel(const FftSpec* spec, float* data, int32_t n, int32_t depth, void* work);

// Per set, indexed by the half-order (0 to 31; 0 where the set has no
// blocked path): bits of the outer transform (S) and tile bits (T) of its
// column blocks.
#define SIMDKERNELS_DECLARE_FFT_BLOCKED_BITS  \
    extern const int32_t kFftOuterBits[32]; \
    extern const int32_t kFftTileBits[32];

namespace SimdKernels {

// Set-independent (baseline instructions).
//
// The column table of the tile permutation: 2^(n - 2 lowBits) entries
// bitrev(i) << lowBits, then the swap list fftSwapPairList(2 lowBits).
// Returns the first 32-byte boundary behind the list.
int32_t* fftColumnBitReverseTable(int32_t n, int32_t lowBits, int32_t* dst);
// The swap list of the reversal of K = 2^(bits - 2) indices, K + 1 values:
// for k = 1 .. K - 1 with k < rev(k) the pair 4k, 4 rev(k) from the front,
// then a 0; the values 4k of the self-reversed k >= 1 from position K - 1
// downward; 0 at position K. Nothing for bits < 2. Returns the first 32-byte
// boundary behind position K (dst itself for bits < 2).
int32_t* fftSwapPairList(int32_t bits, int32_t* dst);

namespace Avx {
SIMDKERNELS_DECLARE_FFT_BLOCKED_FAMILIES
SIMDKERNELS_DECLARE_FFT_BLOCKED_BITS
// The large-order set-up of half-order h (19 to 28) behind the header:
// the permutation table at `out` (FftSpec::bitReverse), the innermost radix
// twiddles (FftSpec::twiddles), the outer-pass tables deepest first
// (FftSpec::outerTwiddles), FftSpec::workBytes. Returns where the split
// tables go. The level routine builds one recursion level at dst.
void* fftBlockedSetup(FftSpec* spec, int32_t h, const float* source, int32_t sourceOrder, void* out);
void* fftBlockedSetupLevel(FftSpec* spec, int32_t h, const float* source, int32_t sourceOrder, int32_t depth,
                           void* dst);
} // namespace Avx

// The SSE sets' large-order set-up, as Avx::fftBlockedSetup (half-orders
// 18 to 28 in Sse41, 17 to 28 in Sse3).
#define SIMDKERNELS_DECLARE_SSE_FFT_BLOCKED_SETUP                                                        \
    void* fftBuildBlocked(FftSpec* spec, int32_t h, const float* source, int32_t sourceOrder, void* out); \
    void* fftBuildBlockedLevel(FftSpec* spec, int32_t h, const float* source, int32_t sourceOrder,        \
                               int32_t depth, void* dst);

namespace Sse41 {
SIMDKERNELS_DECLARE_FFT_BLOCKED_FAMILIES
SIMDKERNELS_DECLARE_FFT_BLOCKED_BITS
SIMDKERNELS_DECLARE_SSE_FFT_BLOCKED_SETUP
} // namespace Sse41

namespace Sse3 {
SIMDKERNELS_DECLARE_FFT_BLOCKED_FAMILIES
SIMDKERNELS_DECLARE_FFT_BLOCKED_BITS
SIMDKERNELS_DECLARE_SSE_FFT_BLOCKED_SETUP
} // namespace Sse3

} // namespace SimdKernels
