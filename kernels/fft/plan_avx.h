#pragma once

// The pass plan of the Avx one-pass kernel, which its twiddle table follows.

#include <cstdint>

#ifndef KERNEL_SET
#error "KERNEL_SET names the instruction-set namespace (Avx, Sse41, Sse3)"
#endif

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// Radix of the pass that starts at group length 2^p (p >= 4) of a transform
// of 2^h values: 8 when three bits remain, when more than four remain at a
// size of at most 2048 values, or right after the lane pass when h is odd
// (which keeps the passes inside 2048-value blocks to radix 4 after that).
inline int32_t avxRadixAfter(int32_t h, int32_t p) {
    return (h - p == 3 || (h - p > 4 && p >= 3 && h <= 11) || (p == 4 && (h & 1) != 0)) ? 8 : 4;
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
