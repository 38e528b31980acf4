#pragma once

// Complex FFTs of split data (real parts and imaginary parts in two float
// arrays), unscaled, e^-i forward and e^+i inverse, on the tables the real
// FFT's setup builds for the half-size transform: the radix twiddles of the
// set (for 2^h values: the set's twiddle builder for h) and, for the
// gathering members, fftBitReverseTable(h). No member checks anything; the
// caller keeps to the sizes, alignments and tables stated here.
//
// fftSplitForward / fftSplitInverse: natural order in and out. src and dst
//   are the same arrays or do not overlap; any float alignment. The whole
//   source is read before the destination is written.
// fftSplitForwardInPlace / fftSplitInverseInPlace: re/im hold the input in
//   bit-reversed order (position p holds x[bitrev_h(p)]) and receive the
//   transform in natural order; any float alignment; no bit-reversal table.
// work: 8n bytes, never overlapping the data, of no use on return.

#include <cstdint>

namespace SimdKernels {

namespace Avx {
// n = 64 .. 2^18; in place 4096 .. 2^18. work and twiddles 32-byte aligned.
void fftSplitForward(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n,
                     const float* twiddles, const int32_t* bitReverse, float* work);
void fftSplitInverse(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n,
                     const float* twiddles, const int32_t* bitReverse, float* work);
void fftSplitForwardInPlace(float* re, float* im, int64_t n, const float* twiddles, float* work);
void fftSplitInverseInPlace(float* re, float* im, int64_t n, const float* twiddles, float* work);
} // namespace Avx

} // namespace SimdKernels
