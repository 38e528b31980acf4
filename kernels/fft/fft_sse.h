#pragma once

// The Sse41 and Sse3 real FFT: the entry points (as the Avx ones, see
// fft_kernels.h) and the routines below them: set-up builders, the one-pass
// radix kernels, the real splits, and the bit-reversal permutation (which
// the Avx set has too).
//
// Notation: a complex transform of n = 2^m points (the half-order m of a
// real transform of order m + 1); values are interleaved (re, im) floats.
// These routines check nothing and report nothing (fftZeroFill excepted):
// the entry points derive every argument from one FftSpec.

#include <cstdint>

#include "kernels/fft/fft_kernels.h"
#include "kernels/vector/kernel_status.h"

// Families of both SSE sets.
//
// fftZeroFill: -8 for a null dst (tested first), -6 for bytes < 1, else the
//   set's zeroFill over the bytes and 0.
// fftBuildRadixTwiddles: the twiddle table of the one-pass kernel of 2^m
//   points with the set's pass plan, read from the quarter-wave source
//   `sine` of the given resolution (sine[k] = sin(2 pi k / 2^resolution),
//   k = 0 .. 2^resolution / 4: QuarterSineTable, or fftSineTable's). Per pass after the first, per block of four
//   columns, per multiple q = 1 .. radix - 1: four cosines, then four
//   negated sines. Fills 2n - 8 floats; returns dst + 8n bytes (dst itself
//   for n <= 8).
// fftBuildSplitForward / fftBuildSplitInverse: the real-split table of a
//   real transform of the order: below the set's two-level order N/4
//   weights of bins k = 1 .. N/4 (forward (0.5 cos, 0.5 - 0.5 sin),
//   inverse (cos, -sin) of 2 pi k / N), in pairs (Sse41) or quads (Sse3)
//   of bins; from it 1024 fine weights (cos, -sin) of bins 1 .. 1024 in the
//   same order and N/4096 coarse ones of bins 0, 1024, 2048, ...
//   interleaved, alike in both directions. Returns the first 32-byte
//   boundary after the table.
// fftRadixForward / fftRadixInverse: unscaled DFT (e^-i / e^+i) of n
//   natural-order values from src into dst (src may be dst, any float
//   alignment). The passes run in dst when it is 16-byte aligned and not
//   src, else in work (8n bytes, 16-byte aligned), which is then the only
//   other memory written. bitReverse: e[i] = 2 bitrev_{m-2}(i), i < n/4, then
//   a 0.
// fftRadixForwardWindowed: fftRadixForward of the values src[i] * window[i]
//   (float i of 2n, one IEEE product each), without writing them anywhere;
//   window, like src, may be dst (the passes then run in work).
// fftRadixForwardBitReversed / fftRadixInverseBitReversed: the same on data
//   held in bit-reversed order, in place; the result is interleaved when
//   outInterleaved is 1, else in the planar layout of quads (four real
//   parts, then four imaginary parts). work is used only when data is not
//   16-byte aligned.
// fftRealSplitForward: in place, bins 1 .. count - 1 of the complex
//   transform of count = N/2 points become those of the packed real
//   spectrum (bin 0 is the caller's). fftRealSplitInverse: bins 1 .. count -
//   1 of a packed spectrum in src become twice the half-size spectrum in
//   dst (dst may be src). count is a multiple of 16.
#define SIMDKERNELS_DECLARE_SSE_FFT_FAMILIES                                                        \
    KernelStatus fftZeroFill(void* dst, int32_t bytes);                                            \
    void* fftBuildRadixTwiddles(int32_t halfOrder, const float* sine, int32_t resolution, void* dst); \
    void* fftBuildSplitForward(int32_t order, const float* sine, int32_t resolution, void* dst);   \
    void* fftBuildSplitInverse(int32_t order, const float* sine, int32_t resolution, void* dst);   \
    void fftRadixForward(const float* src, float* dst, int64_t n, const float* twiddles,           \
                         const int32_t* bitReverse, float* work);                                  \
    void fftRadixForwardWindowed(const float* src, const float* window, float* dst, int64_t n,     \
                                 const float* twiddles, const int32_t* bitReverse, float* work);   \
    void fftRadixInverse(const float* src, float* dst, int64_t n, const float* twiddles,           \
                         const int32_t* bitReverse, float* work);                                  \
    void fftRadixForwardBitReversed(float* data, int64_t n, const float* twiddles, float* work,    \
                                    int32_t outInterleaved);                                       \
    void fftRadixInverseBitReversed(float* data, int64_t n, const float* twiddles, float* work,    \
                                    int32_t outInterleaved);                                       \
    void fftRealSplitForward(float* data, int32_t count, const void* table);                       \
    void fftRealSplitInverse(const float* src, float* dst, int32_t count, const void* table);

// Bit-reversal permutation of n = 2^m (m >= 4) interleaved complex values,
// in all three sets (the same SSE2 code; Avx clears the upper register
// halves on return). bitReverse is the table of m described above; only
// e[0] .. e[n/16] are read. Any float alignment. The copy needs src and dst
// apart.
#define SIMDKERNELS_DECLARE_FFT_BIT_REVERSAL                                       \
    void fftBitReverseInPlace(float* data, int64_t n, const int32_t* bitReverse); \
    void fftBitReverseCopy(const float* src, float* dst, int64_t n, const int32_t* bitReverse);

namespace SimdKernels {

// How an SSE set picks the radix of each pass after the first (the first is
// always an untwiddled radix 4).
enum class FftSsePlanRule : int32_t {
    // Radix 4 while the bits still to combine are not a multiple of 3.
    kRadix4First,
    // Radix 8 for the last 3 bits, for more than 4 bits after the second
    // pass, and straight after the first pass for 7, 10, 11, 13 and 14 bits.
    kRadix8Early,
};

namespace Sse41 {
SIMDKERNELS_DECLARE_FFT_ENTRY_POINTS
SIMDKERNELS_DECLARE_SSE_FFT_FAMILIES
SIMDKERNELS_DECLARE_FFT_BIT_REVERSAL
constexpr FftSsePlanRule kFftPlanRule = FftSsePlanRule::kRadix4First;
// Split tables: bins in pairs, higher bin first; two-level from this order.
constexpr bool kFftSplitQuadOrder = false;
constexpr int32_t kFftSplitTwoLevelOrder = 21;
} // namespace Sse41

namespace Sse3 {
SIMDKERNELS_DECLARE_FFT_ENTRY_POINTS
SIMDKERNELS_DECLARE_SSE_FFT_FAMILIES
SIMDKERNELS_DECLARE_FFT_BIT_REVERSAL
constexpr FftSsePlanRule kFftPlanRule = FftSsePlanRule::kRadix8Early;
// Split tables: quads of bins 4g+2, 4g+1, 4g+4, 4g+3, real parts first.
constexpr bool kFftSplitQuadOrder = true;
constexpr int32_t kFftSplitTwoLevelOrder = 19;
} // namespace Sse3

namespace Avx {
SIMDKERNELS_DECLARE_FFT_BIT_REVERSAL
} // namespace Avx

} // namespace SimdKernels
