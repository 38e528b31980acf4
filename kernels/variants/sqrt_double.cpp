// Double square roots: real elements by a single-precision estimate with
// three refinement steps wherever four neighbours are ordinary positive
// numbers, complex elements by exact roots with one division per two.

#include "kernels/variants/driver.h"
#include "kernels/variants/int_output.h"
#include "kernels/variants/lane_forms.h"
#include "kernels/variants/select.h"
#include "kernels/variants/sqrt_complex.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// ---- real ----------------------------------------------------------------------------

// Exact roots; elements below zero set lane bits in *flag.
inline __m128d exactRoots(__m128d x, int32_t* flag) {
    *flag |= _mm_movemask_pd(_mm_cmplt_pd(x, _mm_setzero_pd()));
    return _mm_sqrt_pd(x);
}

inline bool ordinaryLanes(__m128d x) {
    const __m128d ok = _mm_and_pd(_mm_cmpgt_pd(x, _mm_set1_pd(loadBits64(0x0010000000000000ull))),
                                  _mm_cmplt_pd(x, _mm_set1_pd(loadBits64(0x7FF0000000000000ull))));
    return _mm_movemask_pd(ok) == 3;
}

// x = m 4^k with m in [0.5, 2): m keeps the fraction and the lowest
// exponent bit; the root of m comes from the float estimate refined once in
// single and twice in double precision, and k goes back into its exponent.
inline void refinedRoots(__m128d x0, __m128d x1, __m128d* r0, __m128d* r1) {
    const __m128i keep = _mm_set1_epi64x(0x001FFFFFFFFFFFFFll), half = _mm_set1_epi64x(0x3FE0000000000000ll);
    const __m128i b0 = asBits(x0), b1 = asBits(x1);
    const __m128i m0 = _mm_or_si128(_mm_and_si128(b0, keep), half), m1 = _mm_or_si128(_mm_and_si128(b1, keep), half);
    // k << 52 as (exponent difference) << 51; the difference is even.
    const __m128i k0 = _mm_slli_epi64(_mm_sub_epi64(_mm_srli_epi64(b0, 52), _mm_srli_epi64(m0, 52)), 51);
    const __m128i k1 = _mm_slli_epi64(_mm_sub_epi64(_mm_srli_epi64(b1, 52), _mm_srli_epi64(m1, 52)), 51);
    const __m128d md0 = asDoubles(m0), md1 = asDoubles(m1);
    const __m128 mf = _mm_movelh_ps(_mm_cvtpd_ps(md0), _mm_cvtpd_ps(md1));
    const __m128 y1 = refinedRsqrtYyV(mf, _mm_rsqrt_ps(mf), _mm_set1_ps(0.5f));
    const __m128d half2 = _mm_set1_pd(0.5);
    const __m128d y20 = refinedRsqrtYyV(md0, _mm_cvtps_pd(y1), half2);
    const __m128d y21 = refinedRsqrtYyV(md1, _mm_cvtps_pd(_mm_movehl_ps(y1, y1)), half2);
    *r0 = asDoubles(_mm_add_epi64(asBits(refinedRoot(md0, y20, half2)), k0));
    *r1 = asDoubles(_mm_add_epi64(asBits(refinedRoot(md1, y21, half2)), k1));
}

inline void restoreInvalidFlag(uint32_t onEntry) {
    const uint32_t now = _mm_getcsr();
    if ((onEntry & 1u) == 0 && (now & 1u) != 0) {
        _mm_setcsr(now & ~1u);
    }
}

// ---- complex ----------------------------------------------------------------------------

inline int normalLanes(__m128d v) {
    const __m128d a = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
    return _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(a, _mm_set1_pd(loadBits64(0x0010000000000000ull))),
                                      _mm_cmple_pd(a, _mm_set1_pd(loadBits64(0x7FEFFFFFFFFFFFFFull)))));
}

// Steps of four (one division for the reciprocals of P of elements 0 and
// 2, and of 1 and 3, while their products are normal), then a pair and a
// single element with their own divisions. A P of zero counts as 1 in the reciprocals, so 0 + 0i gives
// 0 + 0i everywhere. a < 0 picks Q + Pi, y < 0 negates the imaginary part
// (-0 is not negative).
struct SqrtComplexDoubleOp {
    static constexpr Shape kShape = Shape::of(16, 4).noHead();
    static constexpr int kSources = 1;

    // Two elements, one lane each.
    struct Lanes {
        __m128d x, y, a, b, q, p, divisorP;
    };
    static Lanes lanes(__m128i e0, __m128i e1) {
        Lanes l;
        l.x = _mm_unpacklo_pd(asDoubles(e0), asDoubles(e1));
        l.y = _mm_unpackhi_pd(asDoubles(e0), asDoubles(e1));
        const __m128d half = _mm_set1_pd(0.5);
        l.a = _mm_mul_pd(l.x, half);
        l.b = _mm_mul_pd(l.y, half);
        l.q = _mm_add_pd(_mm_mul_pd(l.a, l.a), _mm_mul_pd(l.b, l.b));
        l.p = _mm_sqrt_pd(_mm_add_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), l.a), _mm_sqrt_pd(l.q)));
        l.divisorP = selectBits(_mm_cmpeq_pd(l.p, _mm_setzero_pd()), _mm_set1_pd(1.0), l.p);
        return l;
    }

    static void finish(const Lanes& l, __m128d reciprocal, __m128i* e0, __m128i* e1) {
        const __m128d sign = _mm_set1_pd(-0.0);
        const __m128d q = _mm_mul_pd(_mm_andnot_pd(sign, l.b), reciprocal);
        const __m128d aNeg = _mm_cmplt_pd(l.a, _mm_setzero_pd());
        const __m128d re = selectBits(aNeg, q, l.p);
        const __m128d imMag = selectBits(aNeg, l.p, q);
        // y's sign, not b's: b = y / 2 is -0 for the smallest negative y.
        const __m128d im = _mm_xor_pd(imMag, _mm_and_pd(_mm_cmplt_pd(l.y, _mm_setzero_pd()), sign));
        __m128d out[2] = {_mm_unpacklo_pd(re, im), _mm_unpackhi_pd(re, im)};
        const int tiny = _mm_movemask_pd(_mm_andnot_pd(
            _mm_and_pd(_mm_cmpeq_pd(l.x, _mm_setzero_pd()), _mm_cmpeq_pd(l.y, _mm_setzero_pd())),
            _mm_cmplt_pd(l.q, _mm_set1_pd(loadBits64(0x0010000000000000ull)))));
        if (tiny != 0) {
            alignas(16) double xs[2], ys[2];
            _mm_store_pd(xs, l.x);
            _mm_store_pd(ys, l.y);
            for (int k = 0; k < 2; ++k) {
                if ((tiny >> k) & 1) {
                    const RootParts r = tinyDoubleRoot(xs[k], ys[k], xs[k] < 0.0);
                    out[k] = _mm_set_pd(ys[k] < 0.0 ? -r.imMagnitude : r.imMagnitude, r.re);
                }
            }
        }
        *e0 = asBits(out[0]);
        *e1 = asBits(out[1]);
    }

    template <int R>
    void apply(__m128i (&v)[R]) const {
        if constexpr (R == 4) {
            const Lanes l01 = lanes(v[0], v[1]), l23 = lanes(v[2], v[3]);
            const __m128d product = _mm_mul_pd(l01.divisorP, l23.divisorP);
            if (normalLanes(product) == 3) {
                const __m128d d = _mm_div_pd(_mm_set1_pd(1.0), product);
                finish(l01, _mm_mul_pd(l23.divisorP, d), &v[0], &v[1]);
                finish(l23, _mm_mul_pd(l01.divisorP, d), &v[2], &v[3]);
            } else { // a NaN or infinite P would spoil its partner's reciprocal
                finish(l01, _mm_div_pd(_mm_set1_pd(1.0), l01.divisorP), &v[0], &v[1]);
                finish(l23, _mm_div_pd(_mm_set1_pd(1.0), l23.divisorP), &v[2], &v[3]);
            }
        } else {
            const Lanes l = lanes(v[0], v[R - 1]);
            __m128i out[2];
            finish(l, _mm_div_pd(_mm_set1_pd(1.0), l.divisorP), &out[0], &out[1]);
            v[0] = out[0];
            if constexpr (R == 2) {
                v[1] = out[1];
            }
        }
    }
};

} // namespace

int32_t sqrtDouble(const double* src, double* dst, int32_t count) {
    if (count <= 0) {
        return 0;
    }
    const uint32_t onEntry = _mm_getcsr();
    int32_t flag = 0;
    const size_t n = static_cast<size_t>(count);
    size_t i = 0;
    if ((addr(dst) & 15) == 8) {
        storeAt<double>(dst, 0, _mm_cvtsd_f64(exactRoots(_mm_set_sd(loadAt<double>(src, 0)), &flag)));
        i = 1;
    }
    for (; i + 4 <= n; i += 4) {
        const __m128d x0 = _mm_loadu_pd(src + i), x1 = _mm_loadu_pd(src + i + 2);
        __m128d r0, r1;
        if (ordinaryLanes(x0) && ordinaryLanes(x1)) {
            refinedRoots(x0, x1, &r0, &r1);
        } else {
            r0 = exactRoots(x0, &flag);
            r1 = exactRoots(x1, &flag);
        }
        _mm_storeu_pd(dst + i, r0);
        _mm_storeu_pd(dst + i + 2, r1);
    }
    if (n - i >= 2) {
        _mm_storeu_pd(dst + i, exactRoots(_mm_loadu_pd(src + i), &flag));
        i += 2;
    }
    if (i < n) {
        storeAt<double>(dst, i, _mm_cvtsd_f64(exactRoots(_mm_set_sd(loadAt<double>(src, i)), &flag)));
    }
    restoreInvalidFlag(onEntry);
    return flag;
}

void sqrtComplexDouble(const ComplexF64* src, ComplexF64* dst, int32_t n) {
    mapElements(SqrtComplexDoubleOp{}, src, dst, n);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
