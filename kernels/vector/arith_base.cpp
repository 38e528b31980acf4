// The Sse41 members that the SSE3 and SSE2 levels bind (and the multiply
// loop that Sse3::mulConst runs). Built with SSE3 flags: no SSE4.1 here.
// The Avx set compiles the same loops with its own flags.

#include "kernels/kernel_sets.h"
#include "kernels/vector/elementwise.h"
#include "kernels/vector/kernels_internal.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// Above this many elements in whole steps the constant forms prefetch
// ahead with a non-temporal hint: the data will not be reused from cache.
constexpr size_t kStreamingPrefetchElements = 262144;

struct ConstOp {
    float* p;
    float c;
    VF vc;
    bool farPrefetch;
    void prefetch(size_t i) const {
        if (farPrefetch) {
            _mm_prefetch(reinterpret_cast<const char*>(p + i) + 512, _MM_HINT_NTA);
        }
    }
};
struct AddConstOp : ConstOp {
    void one(size_t i) const { st(p + i, ld(p + i) + c); }
    void vec(size_t i) const { vStore(p + i, vAdd(vLoad(p + i), vc)); }
};
struct MulConstOp : ConstOp {
    void one(size_t i) const { st(p + i, ld(p + i) * c); }
    void vec(size_t i) const { vStore(p + i, vMul(vLoad(p + i), vc)); }
};

struct BinaryOp {
    const float* s;
    float* d;
    // The SSE loops fetch the source 64 bytes ahead; the Avx loop leaves it
    // to the hardware prefetcher (a prefetch costs a load slot per step).
    void prefetch(size_t i) const {
        if (kLanes == 4) {
            _mm_prefetch(reinterpret_cast<const char*>(s + i) + 64, _MM_HINT_T0);
        }
    }
};
struct AddOp : BinaryOp {
    void one(size_t i) const { st(d + i, ld(d + i) + ld(s + i)); }
    void vec(size_t i) const { vStore(d + i, vAdd(vLoad(d + i), vLoad(s + i))); }
};
struct SubOp : BinaryOp {
    void one(size_t i) const { st(d + i, ld(d + i) - ld(s + i)); }
    void vec(size_t i) const { vStore(d + i, vSub(vLoad(d + i), vLoad(s + i))); }
};
struct MulOp : BinaryOp {
    void one(size_t i) const { st(d + i, ld(d + i) * ld(s + i)); }
    void vec(size_t i) const { vStore(d + i, vMul(vLoad(d + i), vLoad(s + i))); }
};

template <class Op>
void runConst(float c, float* p, int32_t n) {
    const size_t count = static_cast<size_t>(n);
    Op op;
    op.p = p;
    op.c = c;
    op.vc = vSet(c);
    op.farPrefetch = kLanes == 4 && (count & ~size_t{7}) > kStreamingPrefetchElements;
    runLoop(kArithPolicy, op, p, count);
}

template <class Op>
KernelStatus runBinary(const float* src, float* srcDst, int32_t n) {
    if (src == nullptr || srcDst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    Op op;
    op.s = src;
    op.d = srcDst;
    runLoop(kArithPolicy, op, srcDst, static_cast<size_t>(n));
    return kKernelOk;
}

} // namespace

void mulConstKernel(float c, float* p, int32_t n) { runConst<MulConstOp>(c, p, n); }

KernelStatus addConst(float c, float* srcDst, int32_t n) {
    if (srcDst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    if (c == 0.0f) {
        return kKernelOk; // either sign: x + 0 would turn -0.0 into +0.0
    }
    runConst<AddConstOp>(c, srcDst, n);
    return kKernelOk;
}

KernelStatus add(const float* src, float* srcDst, int32_t n) { return runBinary<AddOp>(src, srcDst, n); }
KernelStatus sub(const float* src, float* srcDst, int32_t n) { return runBinary<SubOp>(src, srcDst, n); }
KernelStatus mul(const float* src, float* srcDst, int32_t n) { return runBinary<MulOp>(src, srcDst, n); }

} // namespace KERNEL_SET
} // namespace SimdKernels
