#pragma once

// The real FFT of the kernel library: its entry points per set and the
// routines behind them. Only the entry points check anything; every other
// routine trusts its caller (valid pointers, sizes of its range, tables of
// this set and order).
//
// Most routines have one name in every set. These roles have one name in
// Avx (declared here and in fft_blocked.h) and another in the SSE sets
// (fft_sse.h, fft_blocked.h); roles.h gives the set-generic sources each
// set's routine under the role's name.
//
//   role                              Avx                          Sse41, Sse3
//   one-pass twiddle table            fftRadixTwiddles             fftBuildRadixTwiddles
//   real-split tables                 fftSplitTableForward         fftBuildSplitForward
//                                     fftSplitTableInverse         fftBuildSplitInverse
//   one-pass kernel on bit-reversed   fftRadixForwardPrepermuted   fftRadixForwardBitReversed
//     input                           fftRadixInversePrepermuted   fftRadixInverseBitReversed
//   large-order (blocked) set-up      fftBlockedSetup              fftBuildBlocked
//                                     fftBlockedSetupLevel         fftBuildBlockedLevel

#include <cstdint>

#include "kernels/fft/fft_spec.h"
#include "kernels/vector/kernel_status.h"

// The entry points of a set.
//
// fftGetSizes: byte counts of the setup memory, the init buffer and the work
//   buffer of a transform of 2^order samples, each with the 32 bytes of
//   slack that aligning its block needs (0: no block needed). Checks, in
//   this order: order outside 0..30 (-15), a null output (-8), a flag other
//   than 1, 2, 4, 8 (-16), order 30 (-15). The hint is ignored.
// fftInit: builds the record at specMemory aligned up to 32. Checks: out
//   null (-8), order outside 0..29 (-15), specMemory null (-8); then
//   clears the header, stores order and hint and the scaling of the flag
//   (-16 for another flag); orders above 10 need the init buffer
//   (-8 without one). The id is written last, so a refused record keeps id
//   0; *out is written only on success. The init buffer is needed only
//   while fftInit runs.
// fftForward / fftInverse: src to dst (they may be the same array); src is
//   only read otherwise. Checks: spec null (-8), spec->id not kFftSpecId
//   (-17), src null, then dst null (-8); without a work buffer the work
//   memory is allocated for the call (-9 when that fails, dst untouched).
//   work may have any alignment; it must hold the reported work bytes.
// fftForwardWindowed: fftForward of src[i] * window[i] (one IEEE product per
//   float, the same bits as the windowed copy's transform) without the copy:
//   the one-pass orders form the products in the kernel's first pass, the
//   others in dst before transforming it in place. window (2^order floats)
//   is checked after src. Any two or all three of src, window and dst may
//   be the same array, with the same bits; src and window are only read
//   otherwise.
// Every set also has fftZeroFill (dst, bytes): -8 for a null dst, -6 for
// bytes < 1, else zeroes the bytes with the set's fill; fftInit clears the
// header with it.
#define SIMDKERNELS_DECLARE_FFT_ENTRY_POINTS                                                      \
    KernelStatus fftGetSizes(int32_t order, int32_t flag, int32_t hint, int32_t* specBytes,      \
                             int32_t* initBytes, int32_t* workBytes);                            \
    KernelStatus fftInit(FftSpec** out, int32_t order, int32_t flag, int32_t hint,               \
                         uint8_t* specMemory, uint8_t* initBuffer);                              \
    KernelStatus fftForward(const float* src, float* dst, const FftSpec* spec, uint8_t* work);   \
    KernelStatus fftForwardWindowed(const float* src, const float* window, float* dst,            \
                                    const FftSpec* spec, uint8_t* work);                          \
    KernelStatus fftInverse(const float* src, float* dst, const FftSpec* spec, uint8_t* work);

namespace SimdKernels {

// Set-independent pieces (baseline instructions).

// sin(2 pi k / 1024) rounded to float, k = 0 to 256: the sine source of the
// orders 5 to 10 (order 10 as a source).
extern const float QuarterSineTable[257];

// The table builders write at out and return the first 32-byte boundary
// behind what they reserved, where the next table goes.
//
// For order 11 to 29: N/4 + 1 floats sin(2 pi i / N) for i up to N/8 and
// cos(2 pi (N/4 - i) / N) beyond, each in double precision and rounded to
// float: the sine source of the orders above 10.
float* fftSineTable(int32_t order, float* out);
// For h >= 2: 2^(h-2) entries 2 * bitrev_(h-2)(i), then a 0 (nothing for
// h < 2). Returns the address behind the final 0 rounded up to 32.
int32_t* fftBitReverseTable(int32_t h, int32_t* out);

// Work memory of one transform call: a 32-byte aligned kernelAlloc block, or
// null for bytes <= 0 (nothing allocated) or a failed allocation.
uint8_t* fftWorkAlloc(int32_t bytes);
// Releases an fftWorkAlloc block; null is ignored.
void fftWorkFree(void* block);

namespace Avx {
SIMDKERNELS_DECLARE_FFT_ENTRY_POINTS
// Above 2 MB with zeroFillStreaming, else zeroFill.
KernelStatus fftZeroFill(void* dst, int32_t bytes);

// The one-pass kernel's twiddles for 2^h complex values, read from a
// quarter-wave sine source of order sourceOrder >= h (nothing for h <= 3;
// h = 4 or h >= 6 have a plan): reserves 8 * 2^h bytes.
void* fftRadixTwiddles(int32_t h, const float* source, int32_t sourceOrder, void* out);
// The real-split weights of an order >= 5.
void* fftSplitTableForward(int32_t order, const float* source, int32_t sourceOrder, void* out);
void* fftSplitTableInverse(int32_t order, const float* source, int32_t sourceOrder, void* out);

// Real split between the half-length complex transform Z of H = N/2 values
// (H >= 16) and the packed spectrum X, pairing bin k with bin H - k.
// Forward, in place: elements 1 to H - 1 of data hold Z_k on entry and X_k
// on return (element 0 is the caller's). Inverse: elements 1 to H - 1 of
// dst receive 2 Z_k from the packed spectrum src; src may be dst. Any float
// alignment. table: the record's split table of the direction.
void fftRealSplitForward(float* data, int32_t H, const float* table);
void fftRealSplitInverse(const float* src, float* dst, int32_t H, const float* table);

// The one-pass complex transform of M interleaved values (M = 2^h, 64 to
// 2^18), unscaled, e^-i forward and e^+i inverse, natural order in and out.
// src and dst are the same array or do not overlap; any float alignment.
// The working area is dst when dst is 32-byte aligned and not src, else
// work (32-byte aligned, 8 M bytes; may be null in the first case).
// twiddles: fftRadixTwiddles(h); bitReverse: fftBitReverseTable(h).
void fftRadixForward(const float* src, float* dst, int64_t M, const float* twiddles,
                     const int32_t* bitReverse, float* work);
void fftRadixInverse(const float* src, float* dst, int64_t M, const float* twiddles,
                     const int32_t* bitReverse, float* work);
// fftRadixForward of the values src[i] * window[i] (float i of 2M, one IEEE
// product each), without writing them anywhere; window, like src, is dst
// or does not overlap it (the working area is dst only when dst is
// neither).
void fftRadixForwardWindowed(const float* src, const float* window, float* dst, int64_t M,
                             const float* twiddles, const int32_t* bitReverse, float* work);
// The same on data already in bit-reversed order (position p holds
// x[bitrev_h(p)]), M >= 4096, in place. interleaveOutput 1: the result
// interleaved; any other value: in the 8-wide planar layout (64-byte unit u
// holds the real parts of X[8u .. 8u+7], then their imaginary parts). The
// working area is data when it is 32-byte aligned, else work.
void fftRadixForwardPrepermuted(float* data, int64_t M, const float* twiddles, float* work,
                                int32_t interleaveOutput);
void fftRadixInversePrepermuted(float* data, int64_t M, const float* twiddles, float* work,
                                int32_t interleaveOutput);
} // namespace Avx

} // namespace SimdKernels
