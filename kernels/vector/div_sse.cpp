// Division kernel of the Sse41 and Sse3 sets: groups of 8 (4, 2, 1 at the
// ends) on the estimate, divided exactly when the group holds a zero divisor.

#include "kernels/kernel_sets.h"
#include "kernels/vector/div_lanes.h"
#include "kernels/vector/kernels_internal.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// A lane holding -0.0 counts as zero, and NaN lanes never do, because the comparison is ordered.
inline bool anyZero(__m128 d) { return _mm_movemask_ps(_mm_cmpeq_ps(d, _mm_setzero_ps())) != 0; }

// Lane by lane: exact quotient for ordinary divisors, the special values for
// zero divisors; zero and NaN divisors set the flag.
inline __m128 exactLanes(__m128 d, __m128 x, int32_t* flag) {
    const __m128 zero = _mm_cmpeq_ps(d, _mm_setzero_ps());
    // Only zero and NaN divisors raise the flag; a NaN lane still takes _mm_div_ps and yields NaN.
    if (_mm_movemask_ps(_mm_or_ps(zero, _mm_cmpunord_ps(d, d))) != 0) {
        *flag = 1;
    }
    // Both results are computed for all four lanes and the zero mask picks per lane; e.g. d = (0,
    // 2, 0, 4) and x = (3, 8, -1, 8) give (+inf, 4, -inf, 2).
    return select4(zero, zeroDivisorResult<__m128, Ops4>(x), _mm_div_ps(x, d));
}

inline void group8(const float* d, const float* x, float* q, int32_t* flag) {
    const __m128 d0 = _mm_loadu_ps(d), d1 = _mm_loadu_ps(d + 4);
    const __m128 x0 = _mm_loadu_ps(x), x1 = _mm_loadu_ps(x + 4);
    // A zero in either half sends both halves down the exact path. A NaN divisor therefore sets
    // the flag only when its group also holds a zero divisor; otherwise it takes the estimate.
    if (anyZero(d0) || anyZero(d1)) {
        _mm_storeu_ps(q, exactLanes(d0, x0, flag));
        _mm_storeu_ps(q + 4, exactLanes(d1, x1, flag));
    } else {
        _mm_storeu_ps(q, estimateQuotient<__m128, Ops4>(d0, x0));
        _mm_storeu_ps(q + 4, estimateQuotient<__m128, Ops4>(d1, x1));
    }
}

inline void group4(const float* d, const float* x, float* q, int32_t* flag) {
    _mm_storeu_ps(q, divLanes(_mm_loadu_ps(d), _mm_loadu_ps(x), flag));
}

// Groups of 1 or 2: the empty lanes hold 1.0 / 1.0 and are never written.
inline void groupSmall(const float* d, const float* x, float* q, int count, int32_t* flag) {
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 dv, xv;
    // The padding lanes are nonzero, so only the loaded lanes can make divLanes pick the exact
    // path or set the flag.
    if (count == 2) {
        dv = _mm_movelh_ps(load2(d), one);
        xv = _mm_movelh_ps(load2(x), one);
    } else {
        dv = _mm_move_ss(one, load1(d));
        xv = _mm_move_ss(one, load1(x));
    }
    const __m128 r = divLanes(dv, xv, flag);
    if (count == 2) {
        store2(q, r);
    } else {
        store1(q, r);
    }
}

} // namespace

__m128 divLanes(__m128 divisor, __m128 dividend, int32_t* zeroFlag) {
    // The whole vector takes the estimate unless some lane is zero.
    if (!anyZero(divisor)) {
        return estimateQuotient<__m128, Ops4>(divisor, dividend);
    }
    return exactLanes(divisor, dividend, zeroFlag);
}

int32_t divKernel(const float* divisor, const float* dividend, float* dst, int32_t count) {
    int32_t flag = 0;
    size_t n = static_cast<size_t>(count), i = 0;
    // If any pointer is off 4-byte alignment, there is no peeling: the loop runs in groups of
    // four, then pieces of 2 and 1.
    const bool elementAligned = ((addr(divisor) | addr(dividend) | addr(dst)) & 3) == 0;
    if (!elementAligned) {
        for (; i + 4 <= n; i += 4) {
            group4(divisor + i, dividend + i, dst + i, &flag);
        }
    } else {
        // Peeling 1 and then 2 elements brings dst + i to 16 bytes; e.g. dst ending in 0x4 goes to
        // 0x8 after one, then 0x10 after two, while 0xC needs only one.
        if ((addr(dst) & 4) != 0 && i < n) {
            groupSmall(divisor, dividend, dst, 1, &flag);
            i = 1;
        }
        if ((addr(dst + i) & 8) != 0 && i + 2 <= n) {
            groupSmall(divisor + i, dividend + i, dst + i, 2, &flag);
            i += 2;
        }
        for (; i + 8 <= n; i += 8) {
            group8(divisor + i, dividend + i, dst + i, &flag);
        }
        if (i + 4 <= n) {
            group4(divisor + i, dividend + i, dst + i, &flag);
            i += 4;
        }
    }
    // This tail is shared by both paths; e.g. n = 7 unaligned runs four, then two, then one.
    if (i + 2 <= n) {
        groupSmall(divisor + i, dividend + i, dst + i, 2, &flag);
        i += 2;
    }
    if (i < n) {
        groupSmall(divisor + i, dividend + i, dst + i, 1, &flag);
    }
    return flag;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
