#pragma once

// Division arithmetic shared by the division kernels of every set.

#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// q = q0 (1 + e + e^2) from the reciprocal estimate, every step rounded.
template <class V, class Ops>
inline V estimateQuotient(V d, V x) {
    const V r = Ops::rcp(d);
    const V e = Ops::sub(Ops::set(1.0f), Ops::mul(d, r));
    const V q0 = Ops::mul(x, r);
    return Ops::add(q0, Ops::mul(Ops::add(Ops::mul(q0, e), q0), e));
}

// Result for a zero divisor of either sign: +inf for x > 0, -inf for
// x < 0, NaN for a zero or NaN x.
template <class V, class Ops>
inline V zeroDivisorResult(V x) {
    const V zero = Ops::zero();
    const V pos = Ops::gt(x, zero), neg = Ops::lt(x, zero);
    const V inf = Ops::set(loadBits(0x7F800000u)), minusInf = Ops::set(loadBits(0xFF800000u));
    const V nan = Ops::set(loadBits(0x7FC00000u));
    return Ops::select(pos, inf, Ops::select(neg, minusInf, nan));
}

struct Ops4 {
    static __m128 rcp(__m128 v) { return _mm_rcp_ps(v); }
    static __m128 set(float f) { return _mm_set1_ps(f); }
    static __m128 zero() { return _mm_setzero_ps(); }
    static __m128 add(__m128 a, __m128 b) { return _mm_add_ps(a, b); }
    static __m128 sub(__m128 a, __m128 b) { return _mm_sub_ps(a, b); }
    static __m128 mul(__m128 a, __m128 b) { return _mm_mul_ps(a, b); }
    static __m128 gt(__m128 a, __m128 b) { return _mm_cmpgt_ps(a, b); }
    static __m128 lt(__m128 a, __m128 b) { return _mm_cmplt_ps(a, b); }
    static __m128 select(__m128 m, __m128 a, __m128 b) { return select4(m, a, b); }
};

struct OpsV {
    static VF rcp(VF v) { return vRcp(v); }
    static VF set(float f) { return vSet(f); }
    static VF zero() { return vZero(); }
    static VF add(VF a, VF b) { return vAdd(a, b); }
    static VF sub(VF a, VF b) { return vSub(a, b); }
    static VF mul(VF a, VF b) { return vMul(a, b); }
    static VF gt(VF a, VF b) { return vGt(a, b); }
    static VF lt(VF a, VF b) { return vLt(a, b); }
    static VF select(VF m, VF a, VF b) { return vSelect(m, a, b); }
};

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
