// Complex division: q = (u + v i) w with s = a^2 + b^2, u = a c + b d,
// v = a d - b c and w = 1 / s, for a divisor a + bi and a dividend c + di.
// The float kernel takes w from the reciprocal estimate and one Newton
// step; the double kernel shares one division between two elements.

#include "kernels/variants/driver.h"
#include "kernels/variants/int_output.h"
#include "kernels/variants/lane_forms.h"
#include "kernels/variants/select.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// Four ComplexF32 in two registers to split parts and back.
inline void split(__m128 lo, __m128 hi, __m128* re, __m128* im) {
    *re = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
    *im = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
}

// The four-lane step, inlined into divComplex and exported as
// divComplexLanes.
inline void complexLanes(__m128 a, __m128 b, __m128 c, __m128 d, __m128* re, __m128* im, int32_t* zeroFlag) {
    __m128 s = _mm_add_ps(_mm_mul_ps(a, a), _mm_mul_ps(b, b));
    const __m128 u = _mm_add_ps(_mm_mul_ps(a, c), _mm_mul_ps(b, d));
    const __m128 v = _mm_sub_ps(_mm_mul_ps(a, d), _mm_mul_ps(b, c));
    const __m128 zero = _mm_cmpeq_ps(s, _mm_setzero_ps());
    const int marked = _mm_movemask_ps(zero);
    if (marked != 0) {
        *zeroFlag |= marked;
        s = selectBits(zero, _mm_set1_ps(2.0f), s);
    }
    const __m128 w = _mm_or_ps(reciprocalNewton(s), zero); // all ones: NaN in marked lanes
    *re = _mm_mul_ps(u, w);
    *im = _mm_mul_ps(v, w);
}

// Groups of four elements after one head element when dst has bit 3 set;
// a pair and a single at the end. Every lane is computed on its own, so
// the driver's repeated pieces change nothing.
struct DivComplexOp {
    static constexpr Shape kShape = Shape::of(8, 4).headOneIfAny(8);
    static constexpr int kSources = 2;
    int32_t* flag;

    template <int R>
    void apply(__m128i (&v)[R], const __m128i (&w)[R]) const {
        __m128 a, b, c, d, re, im;
        split(asFloats(v[0]), asFloats(v[R - 1]), &a, &b);
        split(asFloats(w[0]), asFloats(w[R - 1]), &c, &d);
        complexLanes(a, b, c, d, &re, &im, flag);
        v[0] = asBits(_mm_unpacklo_ps(re, im));
        if constexpr (R == 2) {
            v[1] = asBits(_mm_unpackhi_ps(re, im));
        }
    }
};

// ---- double ------------------------------------------------------------------------

// s, u and v of two elements (e0, e1 divisors, x0, x1 dividends), one lane
// per element.
struct Products {
    __m128d s, u, v;
};
inline Products products(__m128d e0, __m128d e1, __m128d x0, __m128d x1) {
    const __m128d s = _mm_hadd_pd(_mm_mul_pd(e0, e0), _mm_mul_pd(e1, e1));
    const __m128d u = _mm_hadd_pd(_mm_mul_pd(e0, x0), _mm_mul_pd(e1, x1));
    const __m128d v = _mm_hsub_pd(_mm_mul_pd(e0, _mm_shuffle_pd(x0, x0, 1)), _mm_mul_pd(e1, _mm_shuffle_pd(x1, x1, 1)));
    return {s, u, v};
}

// 1 / s lane by lane: NaN (and the flag) for s == 0.
inline __m128d ownReciprocals(__m128d s, int32_t* flag) {
    const __m128d zero = _mm_cmpeq_pd(s, _mm_setzero_pd());
    if (_mm_movemask_pd(zero) != 0) {
        *flag = 1;
    }
    return _mm_or_pd(_mm_div_pd(_mm_set1_pd(1.0), s), zero);
}

inline bool normalBoth(__m128d v) {
    const __m128d a = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
    const __m128d ok = _mm_and_pd(_mm_cmpge_pd(a, _mm_set1_pd(loadBits64(0x0010000000000000ull))),
                                  _mm_cmple_pd(a, _mm_set1_pd(loadBits64(0x7FEFFFFFFFFFFFFFull))));
    return _mm_movemask_pd(ok) == 3;
}

// Pairs from element 0, then a single one. A pair whose norm product
// P = s0 s1 is normal takes R = 1 / P, w0 = s1 R, w1 = s0 R; any other pair
// (a subnormal P would make R overflow, a zero P hides a zero divisor, an
// infinite one zeros the finite lane) divides each lane on its own.
struct DivComplexDoubleOp {
    static constexpr Shape kShape = Shape::of(16, 2).noHead();
    static constexpr int kSources = 2;
    int32_t* flag;

    template <int R>
    void apply(__m128i (&v)[R], const __m128i (&w)[R]) const {
        const Products p = products(asDoubles(v[0]), asDoubles(v[R - 1]), asDoubles(w[0]), asDoubles(w[R - 1]));
        __m128d rec;
        const __m128d swapped = _mm_shuffle_pd(p.s, p.s, 1);
        const __m128d product = _mm_mul_pd(p.s, swapped); // s0 s1 in both lanes
        if (R == 2 && normalBoth(product)) {
            rec = _mm_mul_pd(swapped, _mm_div_pd(_mm_set1_pd(1.0), product));
        } else {
            rec = ownReciprocals(p.s, flag);
        }
        const __m128d re = _mm_mul_pd(p.u, rec), im = _mm_mul_pd(p.v, rec);
        v[0] = asBits(_mm_unpacklo_pd(re, im));
        if constexpr (R == 2) {
            v[1] = asBits(_mm_unpackhi_pd(re, im));
        }
    }
};

} // namespace

void divComplexLanes(__m128 a, __m128 b, __m128 c, __m128 d, __m128* re, __m128* im, int32_t* zeroFlag) {
    complexLanes(a, b, c, d, re, im, zeroFlag);
}

int32_t divComplex(const ComplexF32* divisor, const ComplexF32* dividend, ComplexF32* dst, int32_t n) {
    int32_t flag = 0;
    mapElements(DivComplexOp{&flag}, divisor, dst, n, dividend);
    return flag;
}

int32_t divComplexDouble(const ComplexF64* divisor, const ComplexF64* dividend, ComplexF64* dst, int32_t n) {
    int32_t flag = 0;
    mapElements(DivComplexDoubleOp{&flag}, divisor, dst, n, dividend);
    return flag;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
