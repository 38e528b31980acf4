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

// Sse41 and Sse3: n = 8 .. 2^17, in place 64 .. 2^17; work and twiddles
// 16-byte aligned. n = 8 reads neither table nor work (they may be null).
#define SIMDKERNELS_DECLARE_SPLIT_COMPLEX_FFT                                                          \
    void fftSplitForward(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n, \
                         const float* twiddles, const int32_t* bitReverse, float* work);                \
    void fftSplitInverse(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n, \
                         const float* twiddles, const int32_t* bitReverse, float* work);                \
    void fftSplitForwardInPlace(float* re, float* im, int64_t n, const float* twiddles, float* work);   \
    void fftSplitInverseInPlace(float* re, float* im, int64_t n, const float* twiddles, float* work);

namespace Sse41 {
SIMDKERNELS_DECLARE_SPLIT_COMPLEX_FFT

// The eight-column transform of N = 8m values (m = 64 .. 2^17): column c of
// the matrix of rows of eight values is x[8t + c]. A four-column kernel
// transforms columns 0 .. 3 as seen from its source (advance the source by
// four values for columns 4 .. 7) into four areas of m values at dst, each
// the m-point transform of its column in natural order in 32-byte blocks of
// four values (four real parts, then their imaginary parts): 32m bytes,
// dst 16-byte aligned; bitReverse: fftBitReverseTable(log2 m). The combine
// then joins the eight areas of two calls (64m bytes, 16-byte aligned) into
// X[k + q m], q = 0 .. 7, for the first `count` columns k (rounded up to a
// multiple of 4; 4 for any count up to 4, 0 and negative ones included),
// writing anywhere but into the blocks (which it never writes) at any float
// alignment. twiddles: the Sse41 table of order log2 N, which begins with
// the table of order log2 m that the four-column kernels read; the combine
// takes a pointer to its last section, 8 (m - 4) bytes in. Two four-column
// calls and one combine over all m columns give the bits of
// fftSplitForward / fftSplitInverse for n = N.
//
// fftColumnsForward / fftColumnsInverse read interleaved values (src may be
// dst: dst's 32m bytes then overwrite the first half of the source, columns
// 4 .. 7 included). The passes run in dst when it is 16-byte aligned and
// not src, else in work (32m bytes, 16-byte aligned; else may be null).
// The split forms run in dst.
void fftColumnsForward(const float* src, float* dst, int64_t m, const float* twiddles, const int32_t* bitReverse,
                       float* work);
void fftColumnsInverse(const float* src, float* dst, int64_t m, const float* twiddles, const int32_t* bitReverse,
                       float* work);
void fftSplitColumnsForward(const float* srcRe, const float* srcIm, float* dst, int64_t m, const float* twiddles,
                            const int32_t* bitReverse);
void fftSplitColumnsInverse(const float* srcRe, const float* srcIm, float* dst, int64_t m, const float* twiddles,
                            const int32_t* bitReverse);
void fftCombine8Forward(const float* blocks, float* dst, int64_t m, int64_t count, const float* twiddles);
void fftCombine8Inverse(const float* blocks, float* dst, int64_t m, int64_t count, const float* twiddles);
void fftSplitCombine8Forward(const float* blocks, float* dstRe, float* dstIm, int64_t m, int32_t count,
                             const float* twiddles);
void fftSplitCombine8Inverse(const float* blocks, float* dstRe, float* dstIm, int64_t m, int32_t count,
                             const float* twiddles);
} // namespace Sse41

namespace Sse3 {
SIMDKERNELS_DECLARE_SPLIT_COMPLEX_FFT
} // namespace Sse3

} // namespace SimdKernels
