#pragma once

// The variant kernels: further element types and forms of the vector
// primitives, the Avx integer fills, and a second way of choosing a set
// (per-level entry tables read by four dispatch stubs). Nothing in the
// system calls them.
//
// Like kernels/kernel_sets.h, each family is declared once in a macro that
// is expanded for every set holding a member; a family missing from a set
// is missing on purpose. The members of one family are the same 128-bit
// code in every set; the Avx member is VEX-encoded and clears the upper
// register halves before it returns.
//
// Unchecked kernels: no argument is tested and nothing is returned. The
// caller guarantees n >= 1 (n <= 0 touches no memory), arrays of n elements,
// and a source that either is the destination or does not overlap it. Any
// address is accepted, also one that is not a multiple of the element size;
// alignment only picks the loop, never the result (except where a family
// says so). Levels and values passed by pointer are read once. Integer
// comparisons are signed; wrap-around negation (0 - L) happens in the
// element's own type. The kernels never change the SSE control bits and
// never clear a status flag.

#include <cstdint>

#include "kernels/kernel_sets.h"
#include "kernels/variants/complex_types.h"

// Level clamps, every set. An element beyond the level becomes the level:
// upper clamp x < L ? x : L, lower clamp x > L ? x : L (floating point: a NaN
// element becomes L, a NaN level makes every element NaN, an element equal
// to L, either zero included, becomes L). clampI16 and the double clamps take
// the upper clamp for every mode != 0; clampBelowI32 clamps from below only.
#define SIMDKERNELS_DECLARE_LEVEL_CLAMPS                                                               \
    void clampI16(int16_t level, const int16_t* src, int16_t* dst, int32_t n, int32_t mode);          \
    void clampF64(const double* level, const double* src, double* dst, int32_t n, int32_t mode);      \
    void clampF64InPlace(const double* level, double* srcDst, int32_t n, int32_t mode);               \
    void clampBelowI32(const int32_t* src, int32_t* dst, int32_t n, int32_t level);                   \
    void clampBelowI32InPlace(int32_t* srcDst, int32_t n, int32_t level);

// The float level clamps, Sse41 and Sse3 only: the upper clamp for mode 1,
// the lower clamp for every other mode.
#define SIMDKERNELS_DECLARE_FLOAT_LEVEL_CLAMPS                                                    \
    void clamp(const float* level, const float* src, float* dst, int32_t n, int32_t mode);       \
    void clampInPlace(const float* level, float* srcDst, int32_t n, int32_t mode);

// Complex magnitude clamps, every set; mode != 0 upper, 0 lower. An element
// is selected when m2 = re^2 + im^2 > L2 (upper) or m2 < L2 (lower), L2 the
// squared level, and scaled by f = sqrt(L2 / m2) onto the level.
// ComplexI16: m2 and L2 exact; a selected zero element becomes (level, 0);
//   each scaled part is trunc(|c| f + bias), bias 1.25e-11 (upper, rounds
//   towards zero) or 0.9999999999582077 (lower, away from zero), saturated to
//   32767, with the sign of c.
// ComplexF64: m2 and L2 in double; a selected element with m2 = 0 (also one
//   whose square underflowed) gets the level as real part and keeps its
//   imaginary part. A NaN m2 is copied by the upper clamp and gives NaN parts
//   in the lower clamp. Lanes where the formula would overflow or underflow
//   (m2, L2, L2 / m2 or f not normal, finite parts) are scaled by powers of
//   two first and land on the level; infinite parts keep the formula.
#define SIMDKERNELS_DECLARE_MAGNITUDE_CLAMPS                                                                 \
    void clampMagnitudeComplexI16(int16_t level, const ComplexI16* src, ComplexI16* dst, int32_t n,         \
                                  int32_t mode);                                                             \
    void clampMagnitudeComplexF64(const double* level, const ComplexF64* src, ComplexF64* dst, int32_t n,   \
                                  int32_t mode);

// Thresholds to a value, every set: elements beyond the level become value.
// Double: below replaces when not (level <= x) (NaN replaced), above when
//   level < x (NaN copied). Int16: x < level, x > level.
// Complex: by squared magnitude against the squared level; ComplexI16 exact
//   (m2 up to 2^31), below m2 < L2, above m2 > L2. ComplexF64 in double:
//   below m2 < L2 (NaN m2 copied), above not (m2 <= L2) (NaN m2 replaced).
//   The squares are compared as computed, so a square that overflows or
//   underflows selects wrongly: a double level of 1e200 (L2 = +inf) keeps
//   (1e199, 0) in the below form, and a level of 1e-200 (L2 = 0) keeps
//   (1e-201, 0).
// An element equal to the level is never replaced.
#define SIMDKERNELS_DECLARE_VALUE_THRESHOLDS                                                                    \
    void thresholdBelowF64(const double* src, double* dst, int32_t n, const double* level, const double* value); \
    void thresholdAboveF64(const double* src, double* dst, int32_t n, const double* level, const double* value); \
    void thresholdBelowF64InPlace(double* srcDst, int32_t n, const double* level, const double* value);         \
    void thresholdAboveF64InPlace(double* srcDst, int32_t n, const double* level, const double* value);         \
    void thresholdBelowI16(const int16_t* src, int16_t* dst, int32_t n, int16_t level, int16_t value);          \
    void thresholdAboveI16(const int16_t* src, int16_t* dst, int32_t n, int16_t level, int16_t value);          \
    void thresholdBelowComplexI16(const ComplexI16* src, ComplexI16* dst, int32_t n, int16_t level,             \
                                  const ComplexI16* value);                                                     \
    void thresholdAboveComplexI16(const ComplexI16* src, ComplexI16* dst, int32_t n, int16_t level,             \
                                  const ComplexI16* value);                                                     \
    void thresholdBelowComplexF64(const ComplexF64* src, ComplexF64* dst, int32_t n, const double* level,       \
                                  const ComplexF64* value);                                                     \
    void thresholdAboveComplexF64(const ComplexF64* src, ComplexF64* dst, int32_t n, const double* level,       \
                                  const ComplexF64* value);                                                     \
    void thresholdBelowComplexF64InPlace(ComplexF64* srcDst, int32_t n, const double* level,                    \
                                         const ComplexF64* value);                                              \
    void thresholdAboveComplexF64InPlace(ComplexF64* srcDst, int32_t n, const double* level,                    \
                                         const ComplexF64* value);

// Two-sided thresholds, every set (levelLow <= levelHigh expected): x below
// levelLow becomes valueLow, x above levelHigh valueHigh, the others are
// copied. Floating point: a NaN element becomes valueLow. With levelLow >
// levelHigh an element on both sides also becomes valueLow.
#define SIMDKERNELS_DECLARE_TWO_SIDED_THRESHOLDS                                                               \
    void thresholdBelowAboveInPlace(float* srcDst, int32_t n, const float* levelLow, const float* valueLow,    \
                                    const float* levelHigh, const float* valueHigh);                          \
    void thresholdBelowAbove(const float* src, float* dst, int32_t n, const float* levelLow,                  \
                             const float* valueLow, const float* levelHigh, const float* valueHigh);          \
    void thresholdBelowAboveF64InPlace(double* srcDst, int32_t n, const double* levelLow,                     \
                                       const double* valueLow, const double* levelHigh,                       \
                                       const double* valueHigh);                                              \
    void thresholdBelowAboveF64(const double* src, double* dst, int32_t n, const double* levelLow,            \
                                const double* valueLow, const double* levelHigh, const double* valueHigh);    \
    void thresholdBelowAboveI16InPlace(int16_t* srcDst, int32_t n, int16_t levelLow, int16_t valueLow,        \
                                       int16_t levelHigh, int16_t valueHigh);                                 \
    void thresholdBelowAboveI16(const int16_t* src, int16_t* dst, int32_t n, int16_t levelLow,                \
                                int16_t valueLow, int16_t levelHigh, int16_t valueHigh);

// Complex float thresholds and magnitude clamps, every set. m = re*re +
// im*im and L2 = level*level in single precision; no square root for the
// test, so the level's sign plays no part and squares that overflow or
// underflow select wrongly (as above).
// thresholdBelowComplexF32: the value when m < L2 (NaN m copied);
//   thresholdAboveComplexF32: the value unless m <= L2 (NaN m replaced).
// clampMagnitudeComplexF32(InPlace): mode 1 scales elements with m > L2 onto
//   |level|, every other mode those with m < L2 or NaN m; a zero m in the
//   below direction gets |level| added to its real part. Groups of four
//   elements (position set by the alignment of srcDst, or of src out of
//   place): the factor is a refined reciprocal-square-root estimate
//   (about 2^-21 relative), and the unflagged elements of a group holding a
//   flagged one are multiplied by a factor within a few ulps of 1. Lanes
//   whose factor or its input is not a normal float (zero or subnormal
//   squares, squares above the float range, level 0) are redone from the
//   parts in double: flagged ones land on |level|, unflagged ones stay.
//   A flagged lane with one infinite part points along that part: (+-inf,
//   y) gives (+-|level|, +-0), the zero with y's sign (likewise for an
//   infinite imaginary part). Two infinite parts give the diagonal of
//   their signs, (+-|level|/sqrt 2, +-|level|/sqrt 2): the two infinities
//   tell no ratio, and the diagonal is the one direction symmetric in the
//   parts (the phase atan2 gives two infinities, an odd multiple of pi/4).
//   A NaN part makes both parts NaN.
#define SIMDKERNELS_DECLARE_COMPLEX_F32_THRESHOLDS                                                        \
    void thresholdBelowComplexF32(const ComplexF32* src, ComplexF32* dst, int32_t n, const float* level, \
                                  const ComplexF32* value);                                             \
    void thresholdAboveComplexF32(const ComplexF32* src, ComplexF32* dst, int32_t n, const float* level, \
                                  const ComplexF32* value);                                             \
    void clampMagnitudeComplexF32InPlace(const float* level, ComplexF32* srcDst, int32_t n, int32_t mode); \
    void clampMagnitudeComplexF32(const float* level, const ComplexF32* src, ComplexF32* dst, int32_t n,  \
                                  int32_t mode);

// Integer and absolute-value thresholds, every set. The int16 kernels use
// the low 16 bits of level.
// clampAboveI32: x > level gives level. thresholdBelowAboveI32: x < levelLow
//   valueLow, x > levelHigh valueHigh (both: valueLow).
// thresholdBelowAbs(F64): max(x AND NOT s, L) OR (x AND s), s = bits(0 - L)
//   XOR bits(L): for L > 0 magnitudes below L rise to L with x's sign (NaN:
//   L with the NaN's sign); for L = +0, max(x, +0).
// thresholdBelowAbsI16: t = (x -us L) +us L, result t -us (t -us (0 - L))
//   (unsigned saturating): x >= 0 gives max(x, L), x < 0 min(x, -L) for
//   1 <= L <= 32767; L = 0 gives 0.
// thresholdBelowAbsI32: x >= 0 gives max(x, L), else min(x, -L).
// thresholdAboveAbsI16: max(min(x, L), -L); thresholdAboveAbsI32:
//   y = L > x ? x : L, then y > -L ? y : -L.
#define SIMDKERNELS_DECLARE_INTEGER_ABS_THRESHOLDS                                                             \
    void clampAboveI32InPlace(int32_t* srcDst, int32_t n, int32_t level);                                     \
    void clampAboveI32(const int32_t* src, int32_t* dst, int32_t n, int32_t level);                           \
    void thresholdBelowAboveI32InPlace(int32_t* srcDst, int32_t n, int32_t levelLow, int32_t valueLow,        \
                                       int32_t levelHigh, int32_t valueHigh);                                 \
    void thresholdBelowAboveI32(const int32_t* src, int32_t* dst, int32_t n, int32_t levelLow,                \
                                int32_t valueLow, int32_t levelHigh, int32_t valueHigh);                      \
    void thresholdBelowAbs(const float* src, float* dst, int32_t n, const float* level);                      \
    void thresholdBelowAbsF64(const double* src, double* dst, int32_t n, const double* level);                \
    void thresholdBelowAbsI16(const int16_t* src, int16_t* dst, int32_t n, int32_t level);                    \
    void thresholdBelowAbsI32(const int32_t* src, int32_t* dst, int32_t n, int32_t level);                    \
    void thresholdAboveAbsI16(const int16_t* src, int16_t* dst, int32_t n, int32_t level);                    \
    void thresholdAboveAbsI32(const int32_t* src, int32_t* dst, int32_t n, int32_t level);

// Floating absolute-value limit, Sse41 and Sse3 only: max(min(x, L), -L)
// with the processor's min and max (x first), so a NaN becomes L.
#define SIMDKERNELS_DECLARE_FLOAT_ABS_THRESHOLDS                                               \
    void thresholdAboveAbs(const float* src, float* dst, int32_t n, const float* level);      \
    void thresholdAboveAbsF64(const double* src, double* dst, int32_t n, const double* level);

// Integer fills, Avx only: value into dst[0..n), returns dst.
#define SIMDKERNELS_DECLARE_INTEGER_FILLS                            \
    int32_t* fillI32(int32_t value, int32_t* dst, int32_t n);       \
    int16_t* fillI16(int16_t value, int16_t* dst, int32_t n);       \
    uint8_t* fillU8(uint8_t value, uint8_t* dst, int32_t n);

// Three-operand float add and subtract behind the level entry tables
// (dst may be a or b): add3 dst = a + b, sub3 dst = b - a; -8 when a, b or
// dst is null (in that order), then -6 for n < 1. addComplex3, subComplex3:
// the same over n interleaved complex values: -6 for n < 1 before any
// pointer, then 2n floats (doubled in 32 bits, so n >= 2^30 is refused with
// -6 after the pointer tests).
#define SIMDKERNELS_DECLARE_THREE_OPERAND_ENTRIES                                           \
    KernelStatus add3(const float* a, const float* b, float* dst, int32_t n);              \
    KernelStatus sub3(const float* a, const float* b, float* dst, int32_t n);              \
    KernelStatus addComplex3(const float* a, const float* b, float* dst, int32_t n);       \
    KernelStatus subComplex3(const float* a, const float* b, float* dst, int32_t n);

// ---- Reductions ----------------------------------------------------------------
// Statistics, sums and dot products: unchecked like the kernels above (n
// below 1 touches no memory, except where a family says otherwise), the
// result written through the output pointer. Floating-point sums follow a
// fixed order of partial sums that the source's alignment can choose (a
// head element or a different step), so their last bits, and the NaN and
// signed-zero results of the double extrema, depend on the alignment;
// integer results are exact and never do.

// Extrema, every set (one lane layout, the same results in every set).
// Double: m stays when m > x (min: m < x), else x, so NaN and signed zeros
// follow the positions and the alignment. Int16: signed extremum.
#define SIMDKERNELS_DECLARE_EXTREMA                                          \
    void maxDouble(const double* src, int64_t n, double* outMax);          \
    void minDouble(const double* src, int64_t n, double* outMin);          \
    void maxInt16(const int16_t* src, int64_t n, int16_t* outMax);         \
    void minInt16(const int16_t* src, int64_t n, int16_t* outMin);

// Sample standard deviations (divisor n - 1), Sse41 and Sse3 only, for
// n >= 2 (n = 1 gives NaN, and 2147483647 for int16): d = Sxx n - Sx Sx in
// double, 0 when not positive (an infinite or NaN element gives 0), then
// sqrt(d / (n (n - 1))). Int16: Sx and Sxx exact in integers; the result
// times 2^-scaleFactor (the factor from the exponent field 1023 -
// scaleFactor limited to 0..2047: 0 from 1023 on, +infinity from -1024
// down), at most 2147483647 (0 times infinity too), converted in the
// caller's rounding mode.
#define SIMDKERNELS_DECLARE_DEVIATIONS                                                     \
    void stdDevDouble(const double* src, int32_t n, double* out);                         \
    void stdDevInt16Scaled(const int16_t* src, int32_t n, int32_t* out, int32_t scaleFactor);

// Sums and scaled conversions, Sse41 and Sse3 only. The int16 sums are
// exact (out[0] the real, out[1] the imaginary sum). The conversions: x
// times 2^-scaleFactor (as above), saturated to int32 (NaN, 0 times
// infinity included, gives -2147483648), converted in the caller's rounding
// mode; scaleComplexToInt32 converts src[0] and src[1].
#define SIMDKERNELS_DECLARE_SUMS                                                         \
    void sumDouble(const double* src, int32_t n, double* out);                          \
    void sumInt16(const int16_t* src, double* out, int32_t n);                          \
    void sumComplexInt16(const int16_t* srcComplex, double* out, int64_t n);            \
    int32_t scaleToInt32(const double* value, int32_t scaleFactor);                     \
    void scaleComplexToInt32(const double* src, int32_t* dst, int32_t scaleFactor);

// Sums of n interleaved complex values into out[0] (real) and out[1]
// (imaginary), Sse41 and Sse3 only: every float added in double; float sums
// over blocks of 32768 floats added in double (2n floats counted in 64
// bits); doubles.
#define SIMDKERNELS_DECLARE_COMPLEX_SUMS                                                \
    void sumComplexFloat(const float* srcComplex, int64_t n, double* out);             \
    void sumComplexFloatBlocked(const float* srcComplex, int32_t n, double* out);      \
    void sumComplexDouble(const double* srcComplex, int32_t n, double* out);

// Dot products, Sse3 only: complex ones without conjugation, out[0] the real
// and out[1] the imaginary part; the real operand of a real-by-complex
// product comes first. The ...ToDouble forms widen every float (exact
// products); dotRealComplexFloat and dotComplexFloat add in float.
#define SIMDKERNELS_DECLARE_FLOAT_DOTS                                                                    \
    void dotFloatToDouble(const float* a, const float* b, int64_t n, double* out);                       \
    void dotRealComplexFloatToDouble(const float* a, const float* bComplex, int64_t n, double* out);     \
    void dotComplexFloatToDouble(const float* aComplex, const float* bComplex, int64_t n, double* out);  \
    void dotRealComplexFloat(const float* a, const float* bComplex, int64_t n, float* out);              \
    void dotComplexFloat(const float* aComplex, const float* bComplex, int64_t n, float* out);           \
    void dotDouble(const double* a, const double* b, int64_t n, double* out);                            \
    void dotRealComplexDouble(const double* a, const double* bComplex, int64_t n, double* out);          \
    void dotComplexDouble(const double* aComplex, const double* bComplex, int64_t n, double* out);

// Integer dot products, Sse3 only. The scaled forms sum in double, multiply
// by *scale and convert with saturation (NaN gives -2147483648), rounding
// to nearest: when the caller's rounding control is not round to nearest
// they set it for the call and then load the whole MXCSR value read on
// entry again (flags raised in the call are then lost); a caller in round
// to nearest finds MXCSR as the call left it. The int16 forms are exact for
// n below 2^32; dotInt16ToInt64Unaligned writes 0 for n = 0.
#define SIMDKERNELS_DECLARE_INTEGER_DOTS                                                                      \
    void dotInt32Scaled(const int32_t* a, const int32_t* b, int64_t n, int32_t* out, const double* scale);   \
    void dotRealComplexInt32Scaled(const int32_t* a, const int32_t* bComplex, int64_t n, int32_t* out,       \
                                   const double* scale);                                                     \
    void dotComplexInt32Scaled(const int32_t* aComplex, const int32_t* bComplex, int64_t n, int32_t* out,    \
                               const double* scale);                                                         \
    void dotInt16Int32Scaled(const int16_t* a, const int32_t* b, int64_t n, int32_t* out, const double* scale); \
    void dotInt16ToInt64(const int16_t* a, const int16_t* b, int64_t n, int64_t* out);                      \
    void dotRealComplexInt16ToInt64(const int16_t* a, const int16_t* bComplex, int64_t n, int64_t* out);    \
    void dotComplexInt16ToInt64(const int16_t* aComplex, const int16_t* bComplex, int64_t n, int64_t* out); \
    void dotInt16ToInt64Unaligned(const int16_t* a, const int16_t* b, int64_t n, int64_t* out);
// ---- Divisions and square roots of further element types (Sse41, Sse3) ----
//
// Two-array divisions take the divisors first and the dividends second; a
// result int is nonzero when a zero divisor was met (only zero / nonzero
// carry meaning). Scaled integer kernels multiply the exact result by
// 2^-scaleFactor, round to nearest (ties to even, the current rounding mode)
// and saturate; every scale factor is accepted (it is clamped first to a
// range with the same results). Results of estimate paths are the
// documented formulas: no range guard for divisors whose estimate is not a
// normal number (divConstByVector, divComplex, as the vector division).
//
// divConstByVector: *value / src[i]. Groups of four (position set by dst,
//   or from element 0 when src or dst is no multiple of 4) without a zero
//   divisor take the divLanes estimate; a group holding one goes through
//   divLanes exactly (a zero divisor gives the infinity of the dividend's
//   sign, NaN for a zero or NaN dividend).
// divDouble: blocks of eight after a head that aligns dst: one division per
//   four elements when the divisors, their pair products A and B and
//   P = A B all lie in 2^-1022 .. 2^1022 (normal with normal reciprocals),
//   each quotient's pattern then + 2 with its two low bits cleared (within
//   9 ulp; DBL_MAX / 1 becomes +inf); every other element (also a zero
//   divisor in a block with an infinite product) is divided exactly with
//   the zero rule (+-inf by the dividend's sign, NaN for 0 or NaN).
// divComplex: w = (2 - s r) r for s = |divisor|^2 through divComplexLanes;
//   s == 0 (tiny divisors included) gives NaN parts. divComplexLanes: four
//   lanes, split parts in and out, ORs a nonzero value into *zeroFlag.
// divComplexDouble: pairs share one division 1 / (s0 s1) when that product
//   is normal, else each lane divides on its own; s == 0 gives NaN parts.
// divInt16Scaled: exact rounded quotient (ties on the Sse41 and Sse3
//   estimate paths may go either way); Sse41 and Sse3 are different code.
// divInt32Scaled, divInt32ByInt16Scaled: double arithmetic rounded as
//   computed (divInt32ByInt16Scaled pairs two divisors per division in its
//   blocks of four). divUint8Scaled: exact but for ties in blocks of eight.
// Zero divisors: 0 for a zero dividend, else the saturated extreme of the
//   dividend's sign (divInt32Scaled, divInt16Scaled, divInt32ByInt16Scaled,
//   divComplexInt16Scaled: 0 + 0i); divUint8Scaled 255; divConstByVectorUint16
//   65535 whatever the constant.
// divByConst*: value nonzero (a packed complex: real part in the low 16
//   bits); the int16 and uint8 forms multiply by f = 2^-scaleFactor / value
//   (single precision, rounded once), the complex form by F / |value|^2.
#define SIMDKERNELS_DECLARE_DIVISION_VARIANTS                                                                    \
    int32_t divConstByVector(const float* src, const float* value, float* dst, int32_t n);                      \
    int32_t divDouble(const double* divisor, const double* dividend, double* dst, int32_t n);                   \
    int32_t divComplex(const ComplexF32* divisor, const ComplexF32* dividend, ComplexF32* dst, int32_t n);      \
    void divComplexLanes(__m128 divisorRe, __m128 divisorIm, __m128 dividendRe, __m128 dividendIm, __m128* re,  \
                         __m128* im, int32_t* zeroFlag);                                                        \
    int32_t divComplexDouble(const ComplexF64* divisor, const ComplexF64* dividend, ComplexF64* dst, int32_t n); \
    int32_t divInt16Scaled(const int16_t* divisor, const int16_t* dividend, int16_t* dst, int32_t n,            \
                           int32_t scaleFactor);                                                                \
    int32_t divInt32Scaled(const int32_t* divisor, const int32_t* dividend, int32_t* dst, int32_t n,            \
                           int32_t scaleFactor);                                                                \
    int32_t divUint8Scaled(const uint8_t* divisor, const uint8_t* dividend, uint8_t* dst, int32_t n,            \
                           int32_t scaleFactor);                                                                \
    int32_t divInt32ByInt16Scaled(const int16_t* divisor, const int32_t* dividend, int16_t* dst, int32_t n,     \
                                  int32_t scaleFactor);                                                         \
    int32_t divComplexInt16Scaled(const ComplexI16* divisor, const ComplexI16* dividend, ComplexI16* dst,       \
                                  int32_t n, int32_t scaleFactor);                                              \
    void divByConstComplexInt16Scaled(const ComplexI16* src, uint32_t value, ComplexI16* dst, int32_t n,        \
                                      int32_t scaleFactor);                                                     \
    void divByConstInt16Scaled(const int16_t* src, int16_t value, int16_t* dst, int32_t n, int32_t scaleFactor); \
    void divByConstUint8Scaled(const uint8_t* src, uint8_t value, uint8_t* dst, int32_t n, int32_t scaleFactor); \
    int32_t divConstByVectorUint16(const uint16_t* src, uint16_t value, uint16_t* dst, int32_t n);

// Square roots. A result int is nonzero when a negative element was met
// (which gives NaN, or 0 for integers). Integer roots are exact: rounded
// to nearest with ties to even, limited to the output range.
// sqrtDouble: groups of four normal positive elements take the refined
//   estimate (within 2 ulp), everything else the exact root; the invalid
//   flag is left as found.
// sqrtComplex, sqrtComplexDouble: the principal root by half-arguments;
//   0 + 0i gives 0 + 0i. The double kernel shares one division between two
//   elements while the product of their roots P is normal (a NaN or
//   infinite neighbour does not spoil an element). A sum of squares below the smallest normal from
//   non-zero parts is redone from the parts in double (float kernel) or
//   after a power-of-two rescaling (double kernel). The float members differ
//   in grouping and in how they read -0 (Sse41 and the double kernel: -0 is
//   not negative; Sse3 steps: sign bits). Parts above about 3.7e19 (float)
//   or 2.7e154 (double) give NaN or infinite parts.
// tableLookupUint8: dst[i] = table[src[i]].
// sqrtInt32ToInt16Scaled, sqrtInt64ToInt16Scaled: elements too large for
//   the scaled 32-bit arithmetic stand in as kRootSubstitute.
// sqrtComplexInt16: the modulus rounded to an integer first, parts
//   round(sqrt(ceil((N +- x) / 2))). The scaled forms work in double:
//   sqrt((M +- x) c), or the larger part so and the smaller as a quotient.
#define SIMDKERNELS_DECLARE_ROOT_VARIANTS                                                                       \
    int32_t sqrtDouble(const double* src, double* dst, int32_t n);                                              \
    void sqrtComplex(const ComplexF32* src, ComplexF32* dst, int32_t n);                                        \
    void sqrtComplexDouble(const ComplexF64* src, ComplexF64* dst, int32_t n);                                  \
    int32_t sqrtInt16Scaled(const int16_t* src, int16_t* dst, int32_t n, int32_t scaleFactor);                  \
    void sqrtUint16Scaled(const uint16_t* src, uint16_t* dst, int32_t n, int32_t scaleFactor);                  \
    void tableLookupUint8(const uint8_t* src, uint8_t* dst, int32_t n, const uint8_t* table);                   \
    int32_t sqrtInt32ToInt16Scaled(const int32_t* src, int16_t* dst, int32_t n, int32_t scaleFactor);           \
    int32_t sqrtInt64ToInt16Scaled(const int64_t* src, int16_t* dst, int32_t n, int32_t scaleFactor);           \
    void sqrtComplexInt16(const ComplexI16* src, ComplexI16* dst, int32_t n);                                   \
    void sqrtComplexInt16Scaled(const ComplexI16* src, ComplexI16* dst, int32_t n, int32_t scaleFactor);        \
    void sqrtComplexInt16ScaledQuotient(const ComplexI16* src, ComplexI16* dst, int32_t n, int32_t scaleFactor);
// Element-wise minimum, Avx and Sse41: srcDst[i] = src[i] < srcDst[i] ?
// src[i] : srcDst[i] (a NaN on either side or two zeros keep srcDst[i]).
#define SIMDKERNELS_DECLARE_MIN_ELEMENTWISE \
    void minElementwise(const float* src, float* srcDst, uint32_t n);

// Split phase, every set and Sse3Lea: atan2(im, re) by the method of phase
// (refined reciprocal estimates, rational arctangent, the table for zero,
// infinite and NaN parts); a real part whose ratio is no finite number
// (subnormal, or a quotient above the float range) gets the exact quotient,
// +-pi/2 where it overflows. n <= 0 does nothing. Clears the invalid and
// underflow flags the call raised; flags set before the call stay.
#define SIMDKERNELS_DECLARE_PHASE_SPLIT \
    void phaseSplit(const float* re, const float* im, float* dst, int64_t n);

// Absolute values, Sse41: absF64 clears the sign bit; absI16, absI32
// saturate the most negative value to the largest.
#define SIMDKERNELS_DECLARE_ABS_VALUES                                     \
    void absF64(const double* src, double* dst, int32_t n);               \
    void absI16(const int16_t* src, int16_t* dst, int32_t n);             \
    void absI32(const int32_t* src, int32_t* dst, int32_t n);

// Magnitudes, Sse41, Sse3 and Sse3Lea.
// magnitudeSplit: refined estimate of sqrt(re^2 + im^2) (about 2^-22
//   relative); lanes whose float sum of squares is not normal (0, subnormal,
//   infinite, NaN) are redone from the parts in double, so +inf only when
//   the magnitude itself overflows or a part is infinite.
// magnitudeComplexF64, magnitudeSplitF64: sqrt(re*re + im*im) in double
//   (overflowing squares give +inf).
// magnitudeComplexI16ToF32: the refined estimate of sqrt(P), P exact
//   (2^31 for (-32768, -32768)) and converted in the current rounding mode.
// magnitudeComplexI32Scaled: sqrt(re^2 + im^2) in double times 2^-sf, at
//   most 2147483647, rounded to nearest even whatever the caller's rounding
//   mode (restored on return; raised flags stay). Any sf: the scaling is
//   exact and saturates (sf below -1023 gives 2147483647 for non-zero
//   values, above 1022 gives 0).
#define SIMDKERNELS_DECLARE_MAGNITUDES                                                                 \
    void magnitudeSplit(const float* re, const float* im, float* dst, int32_t n);                     \
    void magnitudeComplexF64(const ComplexF64* src, double* dst, int32_t n);                          \
    void magnitudeSplitF64(const double* re, const double* im, double* dst, int32_t n);               \
    void magnitudeComplexI16ToF32(const ComplexI16* src, float* dst, int32_t n);                      \
    void magnitudeComplexI32Scaled(const ComplexI32* src, int32_t* dst, int32_t n, int32_t sf);

// The Sse3 and Sse3Lea names of the magnitude kernels: the same functions
// (interleaved data keeps its pair types).
#define SIMDKERNELS_MAGNITUDE_SET_NAMES                                               \
    inline constexpr auto& magnitudeComplexDouble = magnitudeComplexF64;             \
    inline constexpr auto& magnitudeSplitDouble = magnitudeSplitF64;                 \
    inline constexpr auto& magnitudeComplexInt16 = magnitudeComplexI16ToF32;         \
    inline constexpr auto& magnitudeComplexInt32Scaled = magnitudeComplexI32Scaled;  \
    inline constexpr auto& magnitudeComplexInt16Scaled = magnitudeComplexI16Scaled;  \
    inline constexpr auto& magnitudeSplitInt16Scaled = magnitudeSplitI16Scaled;

// Extrema, Sse41 and Sse3.
// minBlockI16, maxBlockI16: src 16-byte aligned, n a positive multiple of 16.
// findFirstI16: index of the first element equal to the low 16 bits of
//   value; src 16-byte aligned, the value occurs, and whole steps of 16
//   elements up to the first match can be read.
// minIndexF64, maxIndexF64: src 8-byte aligned, n >= 1. The extremum by the
//   lane rule acc = acc < x ? acc : x (max: >) over two accumulators of two
//   lanes started with src[0], and the index of the first element with
//   exactly its bits (NaN and the sign of zero depend on positions).
// An index past INT32_MAX (findFirstI16, and the double searches, whose n
// is a uint32) is returned as the int32 of its low 32 bits: read as a
// uint32 it is the index (below 2^32).
#define SIMDKERNELS_DECLARE_BLOCK_EXTREMA                                                     \
    int32_t minBlockI16(const int16_t* src, uint32_t n);                                     \
    int32_t maxBlockI16(const int16_t* src, uint32_t n);                                     \
    int32_t findFirstI16(const int16_t* src, int64_t value);                                 \
    void minIndexF64(const double* src, uint32_t n, double* outMin, int32_t* outIndex);      \
    void maxIndexF64(const double* src, uint32_t n, double* outMax, int32_t* outIndex);

// The out-of-place float logarithm, Sse41 and Sse3: the method of ln on src into dst
// (not overlapping), with work (16-byte aligned, n int32) as scratch.
// Returns 0, or 2 / 4 when the first zero / negative element was a zero /
// negative; n <= 0 does nothing. +0 gives -inf, the sign bit set the NaN
// 0xFFC00000, +inf 88.7228394 (128 ln 2); quiet NaNs are copied, signalling
// ones quieted, positive subnormals get their logarithm.
#define SIMDKERNELS_DECLARE_LN_FLOAT_KERNEL \
    int32_t lnF32Kernel(const float* src, float* dst, int64_t n, int32_t* work);

// Scaled magnitudes of complex int16 values, every set and Sse3Lea:
// round(sqrt(re^2 + im^2) 2^-sf), ties to even, at most 32767, exact for
// every sf. dst must not overlap the sources.
#define SIMDKERNELS_DECLARE_SCALED_I16_MAGNITUDES                                                          \
    void magnitudeComplexI16Scaled(const int16_t* src, int16_t* dst, int32_t n, int32_t sf);              \
    void magnitudeSplitI16Scaled(const int16_t* re, const int16_t* im, int16_t* dst, int32_t n, int32_t sf);

// Complex float product, every set: (ar br - ai bi, ai br + ar bi) of n
// interleaved values, each product rounded first; dst may be a or b; n = 0
// writes nothing.
#define SIMDKERNELS_DECLARE_COMPLEX_PRODUCT \
    void mulComplexF32(const float* a, const float* b, float* dst, uint32_t n);

// Norms, every set (n >= 1; the result may point into a source: it is
// written last). Infinity norms, L1 norms and sums of squares (no root).
// Integers: exact, normL1I16 modulo 2^32, normInfI16 up to 32768,
// normDiffInfI16 up to 65535. Floats and doubles: in the element type, with
// the lane assignment of reduce.h (the max rule keeps the accumulator when
// it is greater, so where a NaN survives depends on its position).
#define SIMDKERNELS_DECLARE_NORMS                                                                     \
    void normInfI16(const int16_t* src, uint32_t n, int32_t* out);                                   \
    void normL1I16(const int16_t* src, uint32_t n, uint32_t* out);                                   \
    void normL2SquaredI16(const int16_t* src, uint32_t n, int64_t* out);                             \
    void normDiffInfI16(const int16_t* a, const int16_t* b, uint32_t n, uint64_t* out);              \
    void normDiffL1I16(const int16_t* a, const int16_t* b, uint32_t n, int64_t* out);                \
    void normDiffL2SquaredI16(const int16_t* a, const int16_t* b, uint32_t n, int64_t* out);         \
    void normInf(const float* src, uint32_t n, float* out);                                          \
    void normL1(const float* src, uint32_t n, float* out);                                           \
    void normDiffInf(const float* a, const float* b, uint32_t n, float* out);                        \
    void normDiffL1(const float* a, const float* b, uint32_t n, float* out);                         \
    void normDiffL2Squared(const float* a, const float* b, uint32_t n, float* out);                  \
    void normInfF64(const double* x, uint32_t n, double* out);                                       \
    void normL1F64(const double* x, uint32_t n, double* out);                                        \
    void normL2SquaredF64(const double* x, uint32_t n, double* out);                                 \
    void normDiffInfF64(const double* a, const double* b, uint32_t n, double* out);                  \
    void normDiffL1F64(const double* a, const double* b, uint32_t n, double* out);                   \
    void normDiffL2SquaredF64(const double* a, const double* b, uint32_t n, double* out);

// Logarithm variants, every set. Each returns the problem code of the first
// zero (2) or negative (4) element, else 0; n = 0 writes nothing.
// lnF64: table-driven double logarithm: within two ulps of ln x beyond what
//   its table carries in (6e-16 for rows 1 to 63, and 3.3e-16 per unit of
//   the exponent from the split ln 2); about 130 ulps at worst, for x just
//   below 1 where ln x is near -0.02. +0 and positive
//   subnormals whose upper half is zero give -inf (2), anything with the
//   sign bit set NaN 0xFFF8000000000000 (4), +inf +inf, positive NaNs stay;
//   other positive subnormals give ln((1 + f) 2^-1023). lnF64ToF32: the same
//   results converted to float in the current rounding mode.
// scaleFactorMultiplier: the float 0x3F800000 - (sf << 23) (2^-sf for
//   -127 <= sf <= 126).
// The fixed-point kernels: round(ln(x) M) in the current rounding mode,
//   through the float core of ln, clamped to +-2147483520 and, for int16
//   results, saturated; zero and negative elements give the type's minimum.
//   M is *multiplier or, with a scale factor, scaleFactorMultiplier(sf).
//   work: 32 + 4n bytes (32 + 8n in place), 16-byte aligned; the
//   out-of-place kernels also park intermediates in dst (no overlap).
#define SIMDKERNELS_DECLARE_LN_VARIANTS                                                                         \
    int64_t lnF64(const double* src, double* dst, int64_t n);                                                  \
    int64_t lnF64ToF32(const double* src, float* dst, int64_t n);                                              \
    void scaleFactorMultiplier(int32_t scaleFactor, float* out);                                               \
    int64_t lnI32Scaled(const int32_t* src, int32_t* dst, int64_t n, const float* multiplier,                  \
                        LnKernelWork* work);                                                                   \
    int64_t lnI32ScaledInPlace(int32_t* srcDst, int64_t n, const float* multiplier, LnKernelWork* work);       \
    int64_t lnI32ToI16Scaled(const int32_t* src, int16_t* dst, int64_t n, int32_t scaleFactor,                 \
                             LnKernelWork* work);                                                              \
    int64_t lnI16Scaled(const int16_t* src, int16_t* dst, int64_t n, int32_t scaleFactor, LnKernelWork* work); \
    int64_t lnI16ScaledInPlace(int16_t* srcDst, int64_t n, int32_t scaleFactor, LnKernelWork* work);           \
    extern const LnReciprocalRow LnReciprocalTable[kLnReciprocalRows];

namespace SimdKernels {

// One row of the double logarithm's table: r_j twice, then T_hi and T_lo
// with T_hi + T_lo = -ln r_j (r_j = round(2^18 / (64 + j)) / 2^12).
struct LnReciprocalRow {
    double r;
    double rAgain;
    double tHi;
    double tLo;
};
// The same r, tHi and tLo without the repeated r: a row of the table that
// Sse3's lnDouble and lnDoubleToFloat read.
struct LnDoubleRow {
    double r;
    double tHi;
    double tLo;
};
// Rows of either table, j = 0..64.
constexpr int kLnReciprocalRows = 65;

// The fixed-point logarithms' work area: the multiplier and its product
// with ln 2, four times each, written by the kernel; scratch follows (see
// lnKernelWorkBytes).
struct alignas(16) LnKernelWork {
    float multiplier[4];
    float multiplierLn2[4];
};
// Bytes a work area needs for n elements.
constexpr int64_t lnKernelWorkBytes(int64_t n, bool inPlace) { return 32 + (inPlace ? 8 : 4) * n; }
// The work area's other name.
using LnScaledWork = LnKernelWork;

} // namespace SimdKernels

namespace SimdKernels {

// 32767^2 - 1: its root rounds to 32767. The wide integer roots put it in
// place of elements whose scaled value does not fit the 32-bit arithmetic.
constexpr int32_t kRootSubstitute = 1073676288;

namespace Avx {
SIMDKERNELS_DECLARE_LEVEL_CLAMPS
SIMDKERNELS_DECLARE_MAGNITUDE_CLAMPS
SIMDKERNELS_DECLARE_VALUE_THRESHOLDS
SIMDKERNELS_DECLARE_TWO_SIDED_THRESHOLDS
SIMDKERNELS_DECLARE_COMPLEX_F32_THRESHOLDS
SIMDKERNELS_DECLARE_INTEGER_ABS_THRESHOLDS
SIMDKERNELS_DECLARE_INTEGER_FILLS
SIMDKERNELS_DECLARE_EXTREMA
// 128-bit loops in the AVX encoding, no non-temporal stores.
SIMDKERNELS_DECLARE_THREE_OPERAND_ENTRIES
SIMDKERNELS_DECLARE_MIN_ELEMENTWISE
SIMDKERNELS_DECLARE_PHASE_SPLIT
SIMDKERNELS_DECLARE_SCALED_I16_MAGNITUDES
SIMDKERNELS_DECLARE_COMPLEX_PRODUCT
SIMDKERNELS_DECLARE_NORMS
SIMDKERNELS_DECLARE_LN_VARIANTS
} // namespace Avx

namespace Sse41 {
SIMDKERNELS_DECLARE_LEVEL_CLAMPS
SIMDKERNELS_DECLARE_FLOAT_LEVEL_CLAMPS
SIMDKERNELS_DECLARE_MAGNITUDE_CLAMPS
SIMDKERNELS_DECLARE_VALUE_THRESHOLDS
SIMDKERNELS_DECLARE_TWO_SIDED_THRESHOLDS
SIMDKERNELS_DECLARE_COMPLEX_F32_THRESHOLDS
SIMDKERNELS_DECLARE_INTEGER_ABS_THRESHOLDS
SIMDKERNELS_DECLARE_FLOAT_ABS_THRESHOLDS
SIMDKERNELS_DECLARE_EXTREMA
SIMDKERNELS_DECLARE_DEVIATIONS
SIMDKERNELS_DECLARE_SUMS
SIMDKERNELS_DECLARE_COMPLEX_SUMS
SIMDKERNELS_DECLARE_DIVISION_VARIANTS
SIMDKERNELS_DECLARE_ROOT_VARIANTS
SIMDKERNELS_DECLARE_MIN_ELEMENTWISE
SIMDKERNELS_DECLARE_PHASE_SPLIT
SIMDKERNELS_DECLARE_ABS_VALUES
SIMDKERNELS_DECLARE_MAGNITUDES
SIMDKERNELS_DECLARE_BLOCK_EXTREMA
SIMDKERNELS_DECLARE_LN_FLOAT_KERNEL
SIMDKERNELS_DECLARE_SCALED_I16_MAGNITUDES
SIMDKERNELS_DECLARE_COMPLEX_PRODUCT
SIMDKERNELS_DECLARE_NORMS
SIMDKERNELS_DECLARE_LN_VARIANTS
} // namespace Sse41

namespace Sse3 {
SIMDKERNELS_DECLARE_LEVEL_CLAMPS
SIMDKERNELS_DECLARE_FLOAT_LEVEL_CLAMPS
SIMDKERNELS_DECLARE_MAGNITUDE_CLAMPS
SIMDKERNELS_DECLARE_VALUE_THRESHOLDS
SIMDKERNELS_DECLARE_TWO_SIDED_THRESHOLDS
SIMDKERNELS_DECLARE_COMPLEX_F32_THRESHOLDS
SIMDKERNELS_DECLARE_INTEGER_ABS_THRESHOLDS
SIMDKERNELS_DECLARE_FLOAT_ABS_THRESHOLDS
SIMDKERNELS_DECLARE_EXTREMA
SIMDKERNELS_DECLARE_DEVIATIONS
SIMDKERNELS_DECLARE_SUMS
SIMDKERNELS_DECLARE_COMPLEX_SUMS
SIMDKERNELS_DECLARE_FLOAT_DOTS
SIMDKERNELS_DECLARE_INTEGER_DOTS
SIMDKERNELS_DECLARE_DIVISION_VARIANTS
SIMDKERNELS_DECLARE_ROOT_VARIANTS
// Also serve the Sse3Lea and Sse41 slots of the entry tables.
SIMDKERNELS_DECLARE_THREE_OPERAND_ENTRIES
// The loops behind add3 and sub3 (and Sse3Lea::sub3): single elements below
// 11, else blocks of eight after a head that aligns dst to 16 bytes;
// non-temporal stores (then a store fence) above 10922 blocks. Unchecked,
// n >= 1.
void add3Unchecked(const float* a, const float* b, float* dst, int32_t n);
void sub3Unchecked(const float* a, const float* b, float* dst, int32_t n);
SIMDKERNELS_DECLARE_SCALED_I16_MAGNITUDES
SIMDKERNELS_DECLARE_COMPLEX_PRODUCT
SIMDKERNELS_DECLARE_NORMS
SIMDKERNELS_DECLARE_LN_VARIANTS
SIMDKERNELS_DECLARE_MAGNITUDES
SIMDKERNELS_DECLARE_PHASE_SPLIT
SIMDKERNELS_MAGNITUDE_SET_NAMES
} // namespace Sse3

// The Sse3 copies of the element-wise minimum, the absolute values, the
// block extrema and the out-of-place float logarithm, and the further names
// of Sse3 members: Int16, Int32, Double for I16, I32, F64, and a few names
// of their own. Each is the same function as the member it names (a
// reference or a declaration of the same symbol), never a second body;
// only lnDouble and lnDoubleToFloat, at the end, have bodies of their own.
namespace Sse3 {
SIMDKERNELS_DECLARE_MIN_ELEMENTWISE
SIMDKERNELS_DECLARE_ABS_VALUES
SIMDKERNELS_DECLARE_BLOCK_EXTREMA
SIMDKERNELS_DECLARE_LN_FLOAT_KERNEL

inline constexpr auto& absDouble = absF64;
inline constexpr auto& absInt16 = absI16;
inline constexpr auto& absInt32 = absI32;
inline constexpr auto& mulComplex = mulComplexF32;

inline constexpr auto& minBlockInt16 = minBlockI16;
inline constexpr auto& maxBlockInt16 = maxBlockI16;
// Takes the value as int64: an int16 argument converts, and only the low
// 16 bits count.
inline constexpr auto& findInt16 = findFirstI16;
inline constexpr auto& minIndexDouble = minIndexF64;
inline constexpr auto& maxIndexDouble = maxIndexF64;

inline constexpr auto& normInfDouble = normInfF64;
inline constexpr auto& normL1Double = normL1F64;
inline constexpr auto& normL2SquaredDouble = normL2SquaredF64;
inline constexpr auto& normDiffInfDouble = normDiffInfF64;
inline constexpr auto& normDiffL1Double = normDiffL1F64;
inline constexpr auto& normDiffL2SquaredDouble = normDiffL2SquaredF64;
inline constexpr auto& normInfInt16 = normInfI16;
inline constexpr auto& normDiffInfInt16 = normDiffInfI16;
inline constexpr auto& normDiffL2SquaredInt16 = normDiffL2SquaredI16;
// These result types differ from the I16 members' in signedness only, so
// the declarations name the members' own symbols: one function, the same
// bits written.
void normL1Int16(const int16_t* src, uint32_t n, int32_t* out) __asm__("_ZN11SimdKernels4Sse39normL1I16EPKsjPj");
void normL2SquaredInt16(const int16_t* src, uint32_t n, uint64_t* out)
    __asm__("_ZN11SimdKernels4Sse316normL2SquaredI16EPKsjPl");
void normDiffL1Int16(const int16_t* a, const int16_t* b, uint32_t n, uint64_t* out)
    __asm__("_ZN11SimdKernels4Sse313normDiffL1I16EPKsS2_jPl");

inline constexpr auto& lnOutOfPlace = lnF32Kernel;
inline constexpr auto& lnInt32Scaled = lnI32Scaled;
inline constexpr auto& lnInt32ScaledInPlace = lnI32ScaledInPlace;
inline constexpr auto& lnInt32ToInt16Scaled = lnI32ToI16Scaled;
inline constexpr auto& lnInt16Scaled = lnI16Scaled;
inline constexpr auto& lnInt16ScaledInPlace = lnI16ScaledInPlace;

// The double logarithm once more, as functions of their own over a table
// of their own: the code of lnF64 and lnF64ToF32 on the rows of
// LnDoubleTable, which hold LnReciprocalTable's r, tHi and tLo, so the
// results and codes are theirs bit for bit.
int64_t lnDouble(const double* src, double* dst, int64_t n);
int64_t lnDoubleToFloat(const double* src, float* dst, int64_t n);
extern const LnDoubleRow LnDoubleTable[kLnReciprocalRows];
} // namespace Sse3

// Sse3Lea: the Sse3 magnitude and phase sources built a second time, with
// SSE3 flags, as functions of their own, and its own subtract entries over
// Sse3::sub3Unchecked; only slots 2 and 3 of the level entry tables name
// them (magnitudeAlt, phaseAlt and subComplexF32Alt below are its entries'
// further names). Same results, statuses and flags as the Sse3 members.
namespace Sse3Lea {
KernelStatus magnitude(const float* srcComplex, float* dst, int32_t n);
KernelStatus phase(const float* srcComplex, float* dst, int32_t n);
KernelStatus sub3(const float* a, const float* b, float* dst, int32_t n);
KernelStatus subComplex3(const float* a, const float* b, float* dst, int32_t n);
SIMDKERNELS_DECLARE_MAGNITUDES
SIMDKERNELS_DECLARE_SCALED_I16_MAGNITUDES
SIMDKERNELS_DECLARE_PHASE_SPLIT
SIMDKERNELS_MAGNITUDE_SET_NAMES
} // namespace Sse3Lea

// ---- Per-level dispatch ----------------------------------------------------

// Slots: 0 and 1 Sse3, 2 and 3 Sse3Lea, 4 Sse41, 5 Avx.
constexpr int32_t kLevelSlots = 6;

using ComplexBinaryEntry = KernelStatus (*)(const float* a, const float* b, float* dst, int32_t n);
using ComplexUnaryEntry = KernelStatus (*)(const float* srcComplex, float* dst, int32_t n);
template <class Entry>
using LevelEntryTable = Entry[kLevelSlots];

// Constant tables, complete at load time.
extern const LevelEntryTable<ComplexBinaryEntry> addComplex3Entries;
extern const LevelEntryTable<ComplexBinaryEntry> subComplex3Entries;
extern const LevelEntryTable<ComplexUnaryEntry> magnitudeEntries;
extern const LevelEntryTable<ComplexUnaryEntry> phaseEntries;

// The slot the stubs read on every call, without synchronisation; zero at
// load and set by nothing in the system.
extern int32_t kernelLevelIndex;

// The slots whose set this processor runs (bit s for slot s: 0 to 3 need
// SSE3, 4 SSSE3 and SSE4.1, 5 AVX with its state saved by the system), with
// bit 31 set once known. Filled from probeLevelSlotsRunnable() during static
// initialisation, before main; the stubs only read it. While it is still 0
// (a call from an earlier static initialiser) a stub probes the processor
// for that call and stores nothing.
extern uint32_t kernelLevelSlotsRunnable;
constexpr uint32_t kLevelSlotsProbed = 0x80000000u;
// Probes the processor now (cpuid leaf 1 and XCR0 through the cpuid hooks,
// no cached result) for that mask, and writes nothing. A test that presents
// another processor stores the result itself.
uint32_t probeLevelSlotsRunnable();

// Each stub reads kernelLevelIndex and jumps to its table's entry with the
// arguments untouched, so the entry returns straight to the caller with its
// own status. An index outside 0..5, or one whose set the processor lacks,
// returns kKernelCpuUnsupported and calls nothing.
KernelStatus addComplexF32ByLevel(const float* a, const float* b, float* dst, int32_t n);
KernelStatus subComplexF32ByLevel(const float* a, const float* b, float* dst, int32_t n);
KernelStatus magnitudeByLevel(const float* srcComplex, float* dst, int32_t n);
KernelStatus phaseByLevel(const float* srcComplex, float* dst, int32_t n);

// Other names of the table entries (the same functions).
inline constexpr auto& addComplexF32Sse = Sse3::addComplex3;
inline constexpr auto& addComplexF32Avx = Avx::addComplex3;
inline constexpr auto& subComplexF32Sse = Sse3::subComplex3;
inline constexpr auto& subComplexF32Alt = Sse3Lea::subComplex3;
inline constexpr auto& subComplexF32Avx = Avx::subComplex3;
inline constexpr auto& magnitudeAlt = Sse3Lea::magnitude;
inline constexpr auto& phaseAlt = Sse3Lea::phase;
inline int32_t& dispatchLevel = kernelLevelIndex;
inline constexpr auto& dispatchAddComplex3 = addComplexF32ByLevel;
inline constexpr auto& dispatchSubComplex3 = subComplexF32ByLevel;
inline constexpr auto& dispatchMagnitude = magnitudeByLevel;
inline constexpr auto& dispatchPhase = phaseByLevel;

} // namespace SimdKernels
