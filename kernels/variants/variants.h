#pragma once

// The variant kernels: further element types and forms of the vector
// primitives. Nothing in the system calls them.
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

namespace SimdKernels {

namespace Avx {
SIMDKERNELS_DECLARE_LEVEL_CLAMPS
} // namespace Avx

namespace Sse41 {
SIMDKERNELS_DECLARE_LEVEL_CLAMPS
SIMDKERNELS_DECLARE_FLOAT_LEVEL_CLAMPS
} // namespace Sse41

namespace Sse3 {
SIMDKERNELS_DECLARE_LEVEL_CLAMPS
SIMDKERNELS_DECLARE_FLOAT_LEVEL_CLAMPS
} // namespace Sse3

} // namespace SimdKernels
