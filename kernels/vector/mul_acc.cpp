// Sse41::mulAcc, built with SSE3 flags (the SSE3 and SSE2 levels bind it).

#include "kernels/kernel_sets.h"
#include "kernels/vector/elementwise.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// The product is rounded before the sum: two roundings, never fused.
struct MulAccOp {
    const float* a;
    const float* b;
    float* d;
    void one(size_t i) const { st(d + i, ld(a + i) * ld(b + i) + ld(d + i)); }
    void vec(size_t i) const { vStore(d + i, vAdd(vMul(vLoad(a + i), vLoad(b + i)), vLoad(d + i))); }
    void prefetch(size_t) const {}
};

constexpr LoopPolicy kMulAccPolicy{0, 16, 2, false, true};

} // namespace

KernelStatus mulAcc(const float* a, const float* b, float* srcDst, int32_t n) {
    if (a == nullptr || b == nullptr || srcDst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    MulAccOp op{a, b, srcDst};
    runLoop(kMulAccPolicy, op, srcDst, static_cast<size_t>(n));
    return kKernelOk;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
