#pragma once

// The three-operand float add and subtract behind the level entry tables:
// the loop arithmetic (one rounding per element on every path) and the
// checked entries over a loop.

#include "kernels/kernel_sets.h"
#include "kernels/variants/driver.h"
#include "kernels/variants/select.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// dst = a + b, or dst = b - a (the first array subtracted from the second).
template <bool kSubtract, const Shape& kS> struct ThreeOperandOp {
    static constexpr Shape kShape = kS;
    static constexpr int kSources = 2;
    template <int R> void apply(__m128i (&v)[R], const __m128i (&w)[R]) const {
        for (int r = 0; r < R; ++r) {
            const __m128 a = asFloats(v[r]), b = asFloats(w[r]);
            v[r] = asBits(kSubtract ? _mm_sub_ps(b, a) : _mm_add_ps(a, b));
        }
    }
};

using ThreeOperandLoop = void (*)(const float* a, const float* b, float* dst, int32_t n);
using ThreeOperandEntry = KernelStatus (*)(const float* a, const float* b, float* dst, int32_t n);

// a, b, dst null: -8; then n < 1: -6; else the loop and 0.
inline KernelStatus checkedThreeOperand(ThreeOperandLoop loop, const float* a, const float* b, float* dst, int32_t n) {
    if (a == nullptr || b == nullptr || dst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    loop(a, b, dst, n);
    return kKernelOk;
}

// n complex values: -6 for n < 1 before any pointer; then 2n floats, doubled
// in 32 bits, so that 2^30 values and more wrap to a count the float entry
// refuses.
inline KernelStatus complexThreeOperand(ThreeOperandEntry entry, const float* a, const float* b, float* dst,
                                        int32_t n) {
    if (n < 1) {
        return kKernelBadLength;
    }
    return entry(a, b, dst, static_cast<int32_t>(static_cast<uint32_t>(n) * 2u));
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
