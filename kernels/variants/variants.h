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

namespace SimdKernels {

namespace Avx {
SIMDKERNELS_DECLARE_LEVEL_CLAMPS
SIMDKERNELS_DECLARE_MAGNITUDE_CLAMPS
SIMDKERNELS_DECLARE_VALUE_THRESHOLDS
SIMDKERNELS_DECLARE_TWO_SIDED_THRESHOLDS
SIMDKERNELS_DECLARE_COMPLEX_F32_THRESHOLDS
SIMDKERNELS_DECLARE_INTEGER_ABS_THRESHOLDS
SIMDKERNELS_DECLARE_INTEGER_FILLS
// 128-bit loops in the AVX encoding, no non-temporal stores.
SIMDKERNELS_DECLARE_THREE_OPERAND_ENTRIES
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
// Also serve the Sse3Lea and Sse41 slots of the entry tables.
SIMDKERNELS_DECLARE_THREE_OPERAND_ENTRIES
// The loops behind add3 and sub3 (and Sse3Lea::sub3): single elements below
// 11, else blocks of eight after a head that aligns dst to 16 bytes;
// non-temporal stores (then a store fence) above 10922 blocks. Unchecked,
// n >= 1.
void add3Unchecked(const float* a, const float* b, float* dst, int32_t n);
void sub3Unchecked(const float* a, const float* b, float* dst, int32_t n);
} // namespace Sse3

// The fourth copy: the Sse3 magnitude and phase source built again (SSE3
// flags, own functions) for slots 2 and 3 of the entry tables, with its own
// subtract entries over Sse3::sub3Unchecked. Same results and statuses as
// the Sse3 members.
namespace Sse3Lea {
KernelStatus magnitude(const float* srcComplex, float* dst, int32_t n);
KernelStatus phase(const float* srcComplex, float* dst, int32_t n);
KernelStatus sub3(const float* a, const float* b, float* dst, int32_t n);
KernelStatus subComplex3(const float* a, const float* b, float* dst, int32_t n);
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

// Each stub reads kernelLevelIndex and jumps to its table's entry with the
// arguments untouched, so the entry returns straight to the caller with its
// own status. An index outside 0..5 returns kKernelCpuUnsupported and calls
// nothing.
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

} // namespace SimdKernels
