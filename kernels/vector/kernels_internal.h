#pragma once

// Kernels behind the entry points that one source file of a set calls in
// another. Unchecked: the entry points have tested pointers and counts.

#include <cstdint>

#define SIMDKERNELS_DECLARE_INTERNAL_KERNELS                                              \
    /* Nonzero when a zero divisor was met. */                                            \
    int32_t divKernel(const float* divisor, const float* dividend, float* dst, int32_t n); \
    /* Searches for n >= 34 with a position output. */                                    \
    void maxIndexLong(const float* src, int32_t n, float* outValue, int32_t* outIndex);   \
    void minIndexLong(const float* src, int32_t n, float* outValue, int32_t* outIndex);   \
    float meanKernel(const float* src, int32_t n, int32_t hint);                          \
    void stdDevKernel(const float* src, int32_t n, float* out, int32_t hint);

namespace SimdKernels {
namespace Avx {
SIMDKERNELS_DECLARE_INTERNAL_KERNELS
void mulConstKernel(float c, float* p, int32_t n);
} // namespace Avx
// The block kernel of the blocked float sum, Sse41 and Sse3 only (the same
// code): the float sums of the floats at even and at odd offsets from block
// (sums[0], sums[1]) over count floats (0 to 32768), four 4-lane
// accumulators, 16 per step, combined as (a0 + a2) + (a1 + a3), then 4, 2
// and 1 into the combined one; returns block + count. The aligned entry
// needs block 16-byte aligned. Only kernels of the same set call it.
#define SIMDKERNELS_DECLARE_FLOAT_BLOCK_SUM                                            \
    const float* sumFloatBlock(const float* block, int32_t count, float sums[2]);        \
    const float* sumFloatBlockAligned(const float* block, int32_t count, float sums[2]);

namespace Sse41 {
SIMDKERNELS_DECLARE_INTERNAL_KERNELS
SIMDKERNELS_DECLARE_FLOAT_BLOCK_SUM
// The multiply loop of Sse41::mulConst, also run by Sse3::mulConst; built
// with SSE3 flags like the other members the SSE3 and SSE2 levels bind.
void mulConstKernel(float c, float* p, int32_t n);
} // namespace Sse41
namespace Sse3 {
SIMDKERNELS_DECLARE_INTERNAL_KERNELS
SIMDKERNELS_DECLARE_FLOAT_BLOCK_SUM
static inline void mulConstKernel(float c, float* p, int32_t n) { Sse41::mulConstKernel(c, p, n); }
} // namespace Sse3
} // namespace SimdKernels
