#pragma once

// The instruction-set copies of the kernel library. One source set is built
// once per set, each time inside its own namespace, so every family below is
// declared once and expanded for Avx, Sse41 and Sse3.
//
// Conventions of every entry point: constants first, then sources, then the
// destination, then the count (in-place two-array forms: add(src, srcDst, n)
// adds src into srcDst); reductions (src, n, outputs[, hint]). Pointers are
// tested in argument order (-8), then the count (-6), then the family's own
// shortcuts; errors leave every output untouched. Kernels never throw.

#include <xmmintrin.h>

#include <cstdint>

#include "kernels/vector/cache_size.h"
#include "kernels/vector/cpu_features.h"
#include "kernels/vector/kernel_memory.h"
#include "kernels/vector/kernel_status.h"

// Families with a member in every set.
//
// setZero: +0.0 into n floats, any positive n (the byte count n * 4 is
//   taken in 64 bits).
// zeroFill: zero bytes [0, bytes) of dst; unchecked (dst valid, bytes >= 1).
// thresholdBelow: x replaced by value unless level <= x (NaN x replaced; a
//   NaN level replaces every element). -0.0 and +0.0 compare equal.
// thresholdAbove: x replaced by value exactly when x > level (NaN x kept; a
//   NaN level replaces nothing).
// mulConst: c == 1 leaves the array untouched (NaN payloads too); c == +-0
//   writes +0.0 everywhere through setZero, also over infinities and NaNs;
//   every other c, NaN included, is multiplied (IEEE).
// div: srcDst[i] / divisor[i] from the reciprocal estimate and one
//   refinement (last bits may differ from the rounded quotient). A zero
//   divisor of either sign gives +inf for x > 0, -inf for x < 0, NaN for a
//   zero or NaN x (not IEEE's signed result) and the warning 6. In Sse41 and
//   Sse3 every group of 8 (head and tail groups: 4, 2, 1) that holds a zero
//   divisor is divided exactly; Avx keeps the estimate in the other lanes.
// sqrt: one Newton step on the reciprocal-square-root estimate in whole
//   groups (16 floats in the SSE sets, 32 in Avx) of ordinary values, the
//   exact root elsewhere; a negative element (ordered x < 0; -0.0 is not)
//   gives NaN and the warning 3. MXCSR: the caller's control bits and its
//   invalid and divide-by-zero flags come back; the denormal, overflow,
//   underflow and inexact flags keep their end-of-call values.
// abs: clears every sign bit (NaN payloads kept).
// maxElementwise: srcDst[i] = src[i] > srcDst[i] ? src[i] : srcDst[i]; a NaN
//   in src changes nothing, a NaN in srcDst stays, equal zeros keep srcDst.
// mean: hint 1 blocked single-precision partial sums with double totals,
//   any other hint double summation; the sum is rounded to float before the
//   division in double.
// stdDev (n >= 2): sample deviation from the sum and the sum of squares.
// maxIndex/minIndex: extremum and its first position; outIndex may be null.
// normL2: square root of the single-precision sum of squares in 8 lanes.
#define SIMDKERNELS_DECLARE_ALL_SET_FAMILIES                                          \
    KernelStatus setZero(float* dst, int32_t n);                                     \
    void* zeroFill(void* dst, int32_t bytes);                                        \
    KernelStatus thresholdBelow(float* srcDst, int32_t n, float level, float value); \
    KernelStatus thresholdAbove(float* srcDst, int32_t n, float level, float value); \
    KernelStatus mulConst(float c, float* srcDst, int32_t n);                        \
    KernelStatus div(const float* divisor, float* srcDst, int32_t n);                \
    KernelStatus sqrt(float* srcDst, int32_t n);                                     \
    KernelStatus abs(float* srcDst, int32_t n);                                      \
    KernelStatus maxElementwise(const float* src, float* srcDst, int32_t n);         \
    KernelStatus mean(const float* src, int32_t n, float* out, int32_t hint);        \
    KernelStatus stdDev(const float* src, int32_t n, float* out, int32_t hint);      \
    KernelStatus maxIndex(const float* src, int32_t n, float* outMax, int32_t* outIndex); \
    KernelStatus minIndex(const float* src, int32_t n, float* outMin, int32_t* outIndex); \
    KernelStatus normL2(const float* src, int32_t n, float* out);

// Families without an Sse3 member: the SSE3 and SSE2 levels bind the Sse41
// members, which are built for SSE3.
//
// addConst: c == +-0 leaves the array untouched (so -0.0 stays -0.0); every
//   other c, NaN included, is added (IEEE).
// add, sub, mul: srcDst[i] = srcDst[i] op src[i] (IEEE).
// mulAcc: srcDst[i] = a[i] * b[i] + srcDst[i], product rounded first (never
//   fused).
#define SIMDKERNELS_DECLARE_NOT_SSE3_FAMILIES                         \
    KernelStatus addConst(float c, float* srcDst, int32_t n);         \
    KernelStatus add(const float* src, float* srcDst, int32_t n);     \
    KernelStatus sub(const float* src, float* srcDst, int32_t n);     \
    KernelStatus mul(const float* src, float* srcDst, int32_t n);     \
    KernelStatus mulAcc(const float* a, const float* b, float* srcDst, int32_t n);

// Math and spectrum families, a member in every set.
//
// exp: in place. x <= -87.3365021 gives +0; x above 87.0999985 (bits read as
//   int32 above 0x42AE3333: also +inf) gives +inf; a NaN with a clear sign
//   bit gives 0x7FC00000; a NaN with the sign bit set stays a NaN. Clears the
//   invalid, denormal, divide-by-zero, overflow and underflow flags on
//   return (also those set before the call); inexact and the control bits
//   stay. Reciprocal estimate with one refinement: last bits may differ
//   between processor models.
// ln: in place, blocks of kLnBlockLength through lnBlock. +0 gives -inf,
//   anything with the sign bit set gives 0xFFC00000; a quiet NaN with a clear
//   sign bit stays as it is, a signalling one comes back quieted; +inf gives
//   +inf, subnormals their logarithm. Warning 7 (zero) or 8 (negative) by the
//   first such element in index order. Touches no floating-point flag for
//   special elements.
// lnBlock: one block of 1 to kLnBlockLength elements; 0, or 2 / 4 when the
//   first zero / negative element of the block was a zero / negative. Unchecked.
// magnitude: n interleaved (re, im) pairs in, n moduli out (dst may be
//   srcComplex). Reciprocal-square-root estimate with one refinement; exact
//   roots for groups with a zero, subnormal, infinite or NaN square.
// magnitudeScaled: magnitude's moduli, each then times c (IEEE, rounded
//   after the modulus): the bits of magnitude followed by a plain multiply.
// phase: atan2(im, re) of n pairs, within 2 units in the last place of the
//   rational approximation; special values by table (+0 for (+-0, +-0) and
//   for (+inf, finite)). Clears the invalid and underflow flags on return.
// mulPackedSpectrum: srcDst = src * srcDst for a packed spectrum of n floats
//   (floats 0 and, for even n, 1 as reals; then complex pairs).
// dot: *out = sum of a[i] * b[i] in single precision; the order of the sum
//   depends on n and on the alignment of a and b.
// sinCos: sine and cosine of n elements. +-inf gives NaN in both outputs,
//   raises the invalid flag and the warning 19; NaN gives NaN. Avx tests the
//   count before the pointers.
// raiseFpException: sets the flag of code 12 (overflow), 17 (underflow), 18
//   (divide-by-zero) or 19 (invalid) by a computation that raises it; other
//   codes do nothing. The other arguments only describe the failing element.
#define SIMDKERNELS_DECLARE_MATH_FAMILIES                                                         \
    KernelStatus exp(float* srcDst, int32_t n);                                                  \
    KernelStatus ln(float* srcDst, int32_t n);                                                   \
    int32_t lnBlock(float* p, int32_t count, LnScratch* scratch);                                \
    KernelStatus magnitude(const float* srcComplex, float* dst, int32_t n);                      \
    KernelStatus magnitudeScaled(const float* srcComplex, float* dst, int32_t n, float c);       \
    KernelStatus phase(const float* srcComplex, float* dst, int32_t n);                          \
    KernelStatus mulPackedSpectrum(const float* src, float* srcDst, int32_t n);                  \
    KernelStatus dot(const float* a, const float* b, int32_t n, float* out);                     \
    KernelStatus sinCos(const float* src, float* sinOut, float* cosOut, int32_t n);              \
    void raiseFpException(int32_t code, int32_t index, const float* src, const float* src2,      \
                          float* sinOut, float* cosOut, const char* name);

// The sine and cosine helpers of the Sse41 and Sse3 sets.
//
// sinCosSpecial: src[index] in double precision (table of 64 angles,
//   compensated sums) into sinOut[index] and cosOut[index]; an infinity
//   gives NaN in both, raiseFpException(19, ...) and *status = 19; *status is
//   left alone otherwise.
// reduceLargeArgument: for |x| >= 2^17, out[0] + out[1] = x - n pi/2 (n the
//   nearest integer to x / (pi/2), out[0] the rounded sum, out[1] its rest);
//   returns n mod 4. An infinity or a NaN gives NaN in both and 0.
#define SIMDKERNELS_DECLARE_SSE_SINCOS_HELPERS                                                    \
    void sinCosSpecial(int32_t index, const float* src, float* sinOut, float* cosOut,            \
                       int32_t* status);                                                          \
    int32_t reduceLargeArgument(double x, double out[2]);

// Loop of the engine's phase wrapping at the SIMD levels, not an entry point:
// dst[i] = (floor((src[i] + pi) * -1/(2 pi)) * 2 pi + (src[i] + pi)) + pi
// with the single-precision constants of the portable operation; unchecked.
// 8 floats per step in Avx, 4 in Sse3 (the SSE levels all bind that one).
#define SIMDKERNELS_DECLARE_WRAP_PHASE void wrapPhaseLoop(const float* src, float* dst, int32_t n);

namespace SimdKernels {

// Elements of one logarithm block, and its scratch area (on the caller's
// stack): entry i is (exponent[i], reduced[i]).
constexpr int32_t kLnBlockLength = 256;
struct LnScratch {
    int32_t exponent[kLnBlockLength];
    float reduced[kLnBlockLength];
};

namespace Avx {
SIMDKERNELS_DECLARE_ALL_SET_FAMILIES
SIMDKERNELS_DECLARE_NOT_SSE3_FAMILIES
SIMDKERNELS_DECLARE_MATH_FAMILIES
SIMDKERNELS_DECLARE_WRAP_PHASE
// Sine and cosine of *x in double precision (the steps of the SSE sets'
// sinCosSpecial, reduction included) into *sinOut and *cosOut; 19 for an
// infinity (both NaN, invalid raised), else 0. The caller raises the flag
// through raiseFpException.
int32_t sinCosSpecial(const float* x, float* sinOut, float* cosOut);
// Fill with non-temporal stores for ranges above 2 MB that also exceed the
// largest cache (getMaxCacheSize); else zeroFill. Unchecked.
void* zeroFillStreaming(void* dst, int32_t bytes);
// Unchecked copies of non-overlapping ranges (bytes >= 1): 32-byte vector
// moves, and string moves for large counts.
void* copyBytes(const void* src, void* dst, int32_t bytes);
void copyBytesLarge(const void* src, void* dst, int32_t bytes);
} // namespace Avx

namespace Sse41 {
SIMDKERNELS_DECLARE_ALL_SET_FAMILIES
SIMDKERNELS_DECLARE_NOT_SSE3_FAMILIES
SIMDKERNELS_DECLARE_MATH_FAMILIES
SIMDKERNELS_DECLARE_SSE_SINCOS_HELPERS
// Division lane step of the division kernel (estimate, or exact lane by
// lane when a divisor is zero); sets *zeroFlag on its exact path when it
// meets a zero or NaN divisor. Checks nothing.
__m128 divLanes(__m128 divisor, __m128 dividend, int32_t* zeroFlag);
// Unchecked copy of non-overlapping byte ranges (bytes >= 1): 16-byte
// moves, the direction by the page offsets of source and destination,
// non-temporal stores for large ranges that reach the leaf-2 cache size.
void* copyBytes(const void* src, void* dst, int32_t bytes);
} // namespace Sse41

namespace Sse3 {
SIMDKERNELS_DECLARE_ALL_SET_FAMILIES
SIMDKERNELS_DECLARE_MATH_FAMILIES
SIMDKERNELS_DECLARE_SSE_SINCOS_HELPERS
SIMDKERNELS_DECLARE_WRAP_PHASE
__m128 divLanes(__m128 divisor, __m128 dividend, int32_t* zeroFlag);
// As Sse41::copyBytes with SSE2 moves only, forward, streaming from the
// leaf-2 cache size shared by the cores of leaf 4.
void* copyBytes(const void* src, void* dst, int32_t bytes);
} // namespace Sse3

} // namespace SimdKernels
