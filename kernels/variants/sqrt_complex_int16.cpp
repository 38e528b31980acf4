// Principal square roots of complex int16 elements. The unscaled kernel
// rounds the modulus to an integer N first and takes the parts as rounded
// roots of ceil((N + x) / 2) and ceil((N - x) / 2), by estimates only; the
// scaled kernels work in double with exact roots. The imaginary part is
// negative when y < 0; every part saturates to int16.

#include "kernels/variants/driver.h"
#include "kernels/variants/int_output.h"
#include "kernels/variants/lane_forms.h"
#include "kernels/variants/root_correction.h"
#include "kernels/variants/select.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// The refined root of float(v) (the estimate of 0.5 in place of that of 0).
inline __m128 refinedRootOf(__m128i v) {
    const __m128 f = _mm_cvtepi32_ps(v);
    return refinedRoot(f, _mm_rsqrt_ps(_mm_max_ps(f, _mm_set1_ps(0.5f))), _mm_set1_ps(0.5f));
}

// Negates the lanes where the imaginary part (high half of each element)
// is negative.
inline __m128i withImaginarySign(__m128i magnitude, __m128i elements) {
    const __m128i negative = _mm_srai_epi32(elements, 31);
    return _mm_sub_epi32(_mm_xor_si128(magnitude, negative), negative);
}

inline __m128i interleave(__m128i re, __m128i im) {
    return packI16(_mm_unpacklo_epi32(re, im), _mm_unpackhi_epi32(re, im));
}

// x^2 + y^2 exact; the one value that wraps (both parts -32768) reads as
// 2^31 - 1 (integer kernel) or 2^31 (double kernels).
inline __m128i squaredModulus(__m128i v) { return _mm_madd_epi16(v, v); }

struct SqrtComplexInt16Op {
    static constexpr Shape kShape = Shape::of(4, 4);
    static constexpr int kSources = 1;

    template <int R>
    void apply(__m128i (&v)[R]) const {
        static_assert(R == 1, "one register per block");
        const __m128i e = v[0];
        __m128i s2 = squaredModulus(e);
        s2 = _mm_xor_si128(s2, _mm_cmpeq_epi32(s2, _mm_set1_epi32(INT32_MIN)));
        // N = nearest integer to sqrt(s2): R + 1 when s2 > R^2 + R.
        const __m128i r = _mm_cvttps_epi32(refinedRootOf(s2));
        const __m128i modulus = nearestRoot(s2, r);
        const __m128i x = _mm_srai_epi32(_mm_slli_epi32(e, 16), 16);
        const __m128i sum = _mm_add_epi32(modulus, x), diff = _mm_sub_epi32(modulus, x);
        const __m128i one = _mm_set1_epi32(1);
        const __m128i a = _mm_add_epi32(_mm_srai_epi32(sum, 1), _mm_and_si128(sum, one));
        const __m128i b = _mm_add_epi32(_mm_srai_epi32(diff, 1), _mm_and_si128(diff, one));
        const __m128i re = _mm_cvtps_epi32(refinedRootOf(a));
        const __m128i im = withImaginarySign(_mm_cvtps_epi32(refinedRootOf(b)), e);
        v[0] = interleave(re, im);
    }
};

// ---- double -------------------------------------------------------------------------

// c = 0.5 4^-sf, the scale factor clamped to +-64 first (beyond, every part
// is already 0 or saturated; unclamped, 0.5 4^600 is infinite and 0 times
// it NaN).
inline double rootScale(int32_t scaleFactor) { return powerOfTwo(-1 - 2 * clampScale(scaleFactor, -64, 64)); }

struct ComplexHalves {
    __m128d x[2], y[2], m[2];
};
inline ComplexHalves complexHalves(__m128i e) {
    ComplexHalves h;
    const __m128i s = squaredModulus(e);
    const __m128i x = _mm_srai_epi32(_mm_slli_epi32(e, 16), 16), y = _mm_srai_epi32(e, 16);
    const __m128d wrap = _mm_set1_pd(4294967296.0);
    for (int k = 0; k < 2; ++k) {
        const __m128d sd = k == 0 ? lowF64(s) : highF64(s);
        h.m[k] = _mm_sqrt_pd(_mm_add_pd(sd, _mm_and_pd(_mm_cmplt_pd(sd, _mm_setzero_pd()), wrap)));
        h.x[k] = k == 0 ? lowF64(x) : highF64(x);
        h.y[k] = k == 0 ? lowF64(y) : highF64(y);
    }
    return h;
}

inline __m128i roundedParts(const __m128d (&re)[2], const __m128d (&im)[2]) {
    return interleave(roundClamped(re[0], re[1], -32768.0, 32767.0), roundClamped(im[0], im[1], -32768.0, 32767.0));
}

inline __m128d negatedWhere(__m128d v, __m128d mask) { return _mm_xor_pd(v, _mm_and_pd(mask, _mm_set1_pd(-0.0))); }

// kQuotient false: sqrt((M + x) c) and sqrt((M - x) c). True: P =
// sqrt((M + |x|) c), Q = |y| c / P (divisor c when P is 0); x >= 0 gives
// P + Qi, x < 0 Q + Pi. The imaginary part takes y's sign either way.
template <bool kQuotient>
struct SqrtComplexInt16ScaledOp {
    static constexpr Shape kShape = Shape::of(4, 4).noHead().singleTail();
    static constexpr int kSources = 1;
    __m128d c;

    template <int R>
    void apply(__m128i (&v)[R]) const {
        static_assert(R == 1, "one register per block");
        const ComplexHalves h = complexHalves(v[0]);
        const __m128d sign = _mm_set1_pd(-0.0);
        __m128d re[2], im[2];
        for (int k = 0; k < 2; ++k) {
            __m128d imMagnitude;
            if constexpr (kQuotient) {
                const __m128d p = _mm_sqrt_pd(_mm_mul_pd(_mm_add_pd(h.m[k], _mm_andnot_pd(sign, h.x[k])), c));
                const __m128d divisor = selectBits(_mm_cmpeq_pd(p, _mm_setzero_pd()), c, p);
                const __m128d q = _mm_div_pd(_mm_mul_pd(_mm_andnot_pd(sign, h.y[k]), c), divisor);
                const __m128d xNegative = _mm_cmplt_pd(h.x[k], _mm_setzero_pd());
                re[k] = selectBits(xNegative, q, p);
                imMagnitude = selectBits(xNegative, p, q);
            } else {
                re[k] = _mm_sqrt_pd(_mm_mul_pd(_mm_add_pd(h.m[k], h.x[k]), c));
                imMagnitude = _mm_sqrt_pd(_mm_mul_pd(_mm_sub_pd(h.m[k], h.x[k]), c));
            }
            im[k] = negatedWhere(imMagnitude, _mm_cmplt_pd(h.y[k], _mm_setzero_pd()));
        }
        v[0] = roundedParts(re, im);
    }
};

} // namespace

void sqrtComplexInt16(const ComplexI16* src, ComplexI16* dst, int32_t n) {
    mapElements(SqrtComplexInt16Op{}, src, dst, n);
}

void sqrtComplexInt16Scaled(const ComplexI16* src, ComplexI16* dst, int32_t n, int32_t scaleFactor) {
    mapElements(SqrtComplexInt16ScaledOp<false>{_mm_set1_pd(rootScale(scaleFactor))}, src, dst, n);
}

void sqrtComplexInt16ScaledQuotient(const ComplexI16* src, ComplexI16* dst, int32_t n, int32_t scaleFactor) {
    mapElements(SqrtComplexInt16ScaledOp<true>{_mm_set1_pd(rootScale(scaleFactor))}, src, dst, n);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
