#pragma once

// The pass plan of an SSE set's one-pass kernel, shared by the twiddle
// builder and the kernel so both walk the same stages. Per-set code: the
// rule comes from the set's kFftPlanRule.

#include <cstdint>

#include "kernels/fft/fft_sse.h"

#ifndef KERNEL_SET
#error "KERNEL_SET names the instruction-set namespace (Sse41, Sse3)"
#endif

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// radix[0] is the untwiddled first radix-4 pass; the last pass writes the
// destination.
struct RadixPlan {
    int32_t passes;
    int32_t radix[16];
};

constexpr int32_t nextRadix(FftSsePlanRule rule, int32_t done, int32_t halfOrder) {
    const int32_t rem = halfOrder - done;
    if (rule == FftSsePlanRule::kRadix4First) {
        return rem % 3 == 0 ? 8 : 4;
    }
    const bool early = done == 2 && (halfOrder == 7 || halfOrder == 10 || halfOrder == 11 ||
                                     halfOrder == 13 || halfOrder == 14);
    return rem == 3 || (rem > 4 && done > 2) || early ? 8 : 4;
}

// Plan of 2^halfOrder points, halfOrder >= 2.
constexpr RadixPlan radixPlan(int32_t halfOrder) {
    RadixPlan plan{1, {4}};
    for (int32_t done = 2; done < halfOrder;) {
        const int32_t r = nextRadix(kFftPlanRule, done, halfOrder);
        plan.radix[plan.passes++] = r;
        done += r == 8 ? 3 : 2;
    }
    return plan;
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
