#pragma once

// Loop skeleton of the element-wise kernels: single elements, then whole
// vectors between a head that aligns the destination and a tail. The results
// never depend on the path; only the speed does. Op provides one(i) for one
// element, vec(i) for kLanes elements and prefetch(i).

#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

struct LoopPolicy {
    size_t singlesBelow;     // n below this: single elements only
    size_t headAlign;        // bytes the destination is aligned to first
    size_t vecsPerStep;      // vectors per main-loop step
    bool vectorsWhenUnaligned; // destination not 4-byte aligned: unaligned vectors (else singles)
    bool needHeadPlusStep;   // vectors only when n >= head + one step
};

// Avx: a head to 32 bytes and 16 floats per step. SSE: below 11 elements
// singly, else 8 per step after a head to 16 bytes (unaligned without head
// when the destination is not 4-byte aligned).
constexpr LoopPolicy kArithPolicy = kLanes == 8 ? LoopPolicy{0, 32, 2, false, true}
                                                : LoopPolicy{11, 16, 2, true, false};

template <class Op>
inline void runLoop(const LoopPolicy& policy, Op& op, const float* dst, size_t n) {
    const UpperHalvesCleared clean;
    size_t i = 0;
    size_t head = 0;
    bool vectors = n >= policy.singlesBelow;
    if ((addr(dst) & 3) != 0) {
        vectors = vectors && policy.vectorsWhenUnaligned;
    } else {
        head = headTo(dst, policy.headAlign);
        if (head > n) {
            head = n;
        }
    }
    const size_t step = policy.vecsPerStep * kLanes;
    if (policy.needHeadPlusStep && n < head + step) {
        vectors = false;
    }
    if (vectors) {
        for (; i < head; ++i) {
            op.one(i);
        }
        for (; i + step <= n; i += step) {
            op.prefetch(i);
            for (size_t v = 0; v < policy.vecsPerStep; ++v) {
                op.vec(i + v * kLanes);
            }
        }
        for (; i + kLanes <= n; i += kLanes) {
            op.vec(i);
        }
    }
    for (; i < n; ++i) {
        op.one(i);
    }
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
