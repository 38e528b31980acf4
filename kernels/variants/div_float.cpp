// A float constant divided by a float array, and double arrays divided
// element by element. Both spend no division per element on ordinary
// data; which elements share a group decides which take the exact path.

#include "kernels/variants/int_output.h"
#include "kernels/variants/variants.h"
#include "kernels/vector/div_lanes.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

inline __m128 zeroLanes(__m128 d) { return _mm_cmpeq_ps(d, _mm_setzero_ps()); }

// ---- divConstByVector ---------------------------------------------------------

// Four divisors at p through divLanes.
inline void quadThroughLanes(const float* p, __m128 c, float* q, int32_t* flag) {
    _mm_storeu_ps(q, divLanes(_mm_loadu_ps(p), c, flag));
}

// One or two divisors; the other lanes divide c by 1 and are dropped.
inline void fewThroughLanes(const float* p, __m128 c, float* q, size_t count, int32_t* flag) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 d = count == 2 ? _mm_movelh_ps(load2(p), one) : _mm_move_ss(one, load1(p));
    const __m128 r = divLanes(d, c, flag);
    if (count == 2) {
        store2(q, r);
    } else {
        store1(q, r);
    }
}

// ---- divDouble ------------------------------------------------------------------

// The single-element rule: a zero divisor sets the flag and gives the
// infinity of the dividend's sign (NaN for a zero or NaN dividend); any
// other divisor the correctly rounded quotient.
inline double divideOne(double d, double x, int32_t* flag) {
    if (d == 0.0) {
        *flag = 1;
        if (x > 0.0) {
            return loadBits64(0x7FF0000000000000ull);
        }
        if (x < 0.0) {
            return loadBits64(0xFFF0000000000000ull);
        }
        return loadBits64(0x7FF8000000000000ull);
    }
    return x / d;
}

inline void divideEach(const double* divisor, const double* dividend, double* dst, size_t i, size_t count,
                       int32_t* flag) {
    for (size_t k = i; k < i + count; ++k) {
        storeAt<double>(dst, k, divideOne(loadAt<double>(divisor, k), loadAt<double>(dividend, k), flag));
    }
}

// Lanes v with 2^-1022 <= |v| < 2^1022 (normal, and so is 1 / v), as a
// two-bit mask.
inline int reciprocalRange(__m128d v) {
    const __m128d a = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
    const __m128d ok = _mm_and_pd(_mm_cmpge_pd(a, _mm_set1_pd(loadBits64(0x0010000000000000ull))),
                                  _mm_cmplt_pd(a, _mm_set1_pd(loadBits64(0x7FD0000000000000ull))));
    return _mm_movemask_pd(ok);
}

// Eight elements from i. With A = a_j a_(4+j), B = a_(2+j) a_(6+j) and
// P = A B (j = 0, 1, one lane each), one division R = 1 / P gives the four
// reciprocals of a lane: 1/a_j = a_(4+j) B R, 1/a_(4+j) = a_j B R,
// 1/a_(2+j) = a_(6+j) A R, 1/a_(6+j) = a_(2+j) A R. That takes the
// divisors, A, B and P with their reciprocals in the normal range: a
// subnormal A or B overflows B R or A R even for a normal P, a subnormal
// divisor beside a large one its own reciprocal, and reciprocals that fall
// below the normal range lose bits.
inline void blockOfEight(const double* divisor, const double* dividend, double* dst, size_t i, int32_t* flag) {
    const __m128d a01 = _mm_loadu_pd(divisor + i), a23 = _mm_loadu_pd(divisor + i + 2);
    const __m128d a45 = _mm_loadu_pd(divisor + i + 4), a67 = _mm_loadu_pd(divisor + i + 6);
    const __m128d A = _mm_mul_pd(a01, a45), B = _mm_mul_pd(a23, a67), P = _mm_mul_pd(A, B);
    if ((reciprocalRange(a01) & reciprocalRange(a23) & reciprocalRange(a45) & reciprocalRange(a67) &
         reciprocalRange(A) & reciprocalRange(B) & reciprocalRange(P)) != 3) {
        divideEach(divisor, dividend, dst, i, 8, flag);
        return;
    }
    const __m128d R = _mm_div_pd(_mm_set1_pd(1.0), P);
    const __m128d s = _mm_mul_pd(B, R), t = _mm_mul_pd(A, R);
    const __m128d rec[4] = {_mm_mul_pd(a45, s), _mm_mul_pd(a67, t), _mm_mul_pd(a01, s), _mm_mul_pd(a23, t)};
    for (int k = 0; k < 4; ++k) {
        const __m128d q = _mm_mul_pd(_mm_loadu_pd(dividend + i + 2 * k), rec[k]);
        _mm_storeu_pd(dst + i + 2 * k, snapBits(q, 2));
    }
}

} // namespace

int32_t divConstByVector(const float* src, const float* value, float* dst, int32_t count) {
    if (count <= 0) {
        return 0;
    }
    int32_t flag = 0;
    const __m128 c = _mm_set1_ps(ld(value));
    const size_t n = static_cast<size_t>(count);
    size_t i = 0;
    if (((addr(src) | addr(dst)) & 3) != 0) {
        for (; i + 4 <= n; i += 4) {
            quadThroughLanes(src + i, c, dst + i, &flag);
        }
    } else {
        if ((addr(dst) & 4) != 0) {
            fewThroughLanes(src, c, dst, 1, &flag);
            i = 1;
        }
        if ((addr(dst + i) & 8) != 0 && i + 2 <= n) {
            fewThroughLanes(src + i, c, dst + i, 2, &flag);
            i += 2;
        }
        for (; i + 8 <= n; i += 8) {
            const __m128 d0 = _mm_loadu_ps(src + i), d1 = _mm_loadu_ps(src + i + 4);
            if (_mm_movemask_ps(_mm_or_ps(zeroLanes(d0), zeroLanes(d1))) == 0) {
                _mm_storeu_ps(dst + i, estimateQuotient<__m128, Ops4>(d0, c));
                _mm_storeu_ps(dst + i + 4, estimateQuotient<__m128, Ops4>(d1, c));
            } else {
                _mm_storeu_ps(dst + i, divLanes(d0, c, &flag));
                _mm_storeu_ps(dst + i + 4, divLanes(d1, c, &flag));
            }
        }
        if (i + 4 <= n) {
            quadThroughLanes(src + i, c, dst + i, &flag);
            i += 4;
        }
    }
    if (i + 2 <= n) {
        fewThroughLanes(src + i, c, dst + i, 2, &flag);
        i += 2;
    }
    if (i < n) {
        fewThroughLanes(src + i, c, dst + i, 1, &flag);
    }
    return flag;
}

int32_t divDouble(const double* divisor, const double* dividend, double* dst, int32_t count) {
    if (count <= 0) {
        return 0;
    }
    int32_t flag = 0;
    const size_t n = static_cast<size_t>(count);
    size_t i = 0;
    if ((addr(dst) & 8) != 0) {
        divideEach(divisor, dividend, dst, 0, 1, &flag);
        i = 1;
    }
    for (; i + 8 <= n; i += 8) {
        blockOfEight(divisor, dividend, dst, i, &flag);
    }
    divideEach(divisor, dividend, dst, i, n - i, &flag);
    return flag;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
