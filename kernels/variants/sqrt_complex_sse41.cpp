// sqrtComplex of the Sse41 set: steps of four elements, both roots by the
// reciprocal-square-root estimate and one refinement each. A lane whose q
// is below the smallest normal float is computed on its own (zero parts
// give 0 + 0i, others are redone in double); its neighbours are not
// affected. a >= 0 and y < 0 are comparisons: -0 is not negative.

#include "kernels/variants/driver.h"
#include "kernels/variants/lane_forms.h"
#include "kernels/variants/sqrt_complex.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

struct SqrtComplexOp {
    static constexpr Shape kShape = Shape::of(8, 4).headOneIf(15, 8);
    static constexpr int kSources = 1;

    template <int R>
    void apply(__m128i (&v)[R]) const {
        const FloatRootLanes l = floatRootLanes(v[0], v[R - 1]);
        const __m128 half = _mm_set1_ps(0.5f);
        const __m128 tiny = _mm_cmplt_ps(l.q, smallestNormalF());
        const __m128 q = selectBits(tiny, _mm_set1_ps(1.0f), l.q); // no estimate of zero or a subnormal
        const __m128 m = refinedRoot(q, _mm_rsqrt_ps(q), half);
        const __m128 t = _mm_add_ps(absOf(l.a), m);
        const __m128 w = refinedRsqrtVyy(t, _mm_rsqrt_ps(t), half);
        const __m128 p = _mm_andnot_ps(tiny, _mm_mul_ps(t, w)); // zero parts: 0 + 0i
        const __m128 qq = _mm_andnot_ps(tiny, _mm_mul_ps(absOf(l.b), w));
        const __m128 aNonNegative = _mm_cmpge_ps(l.a, _mm_setzero_ps());
        __m128 re = selectBits(aNonNegative, p, qq);
        const __m128 imMagnitude = selectBits(aNonNegative, qq, p);
        // The sign from y itself: b = y / 2 is -0 for the smallest negative y.
        __m128 im = _mm_xor_ps(imMagnitude, _mm_and_ps(_mm_cmplt_ps(l.y, _mm_setzero_ps()), _mm_set1_ps(-0.0f)));
        if (const int mask = exceptionalLanes(l)) {
            redoExceptionalLanes(mask, l, &re, &im, [](float x) { return !(x >= 0.0f); },
                                 [](float y) { return y < 0.0f; });
        }
        __m128i out[2];
        interleaveRoots(re, im, &out[0], &out[1]);
        v[0] = out[0];
        if constexpr (R == 2) {
            v[1] = out[1];
        }
    }
};

} // namespace

void sqrtComplex(const ComplexF32* src, ComplexF32* dst, int32_t n) { mapElements(SqrtComplexOp{}, src, dst, n); }

} // namespace KERNEL_SET
} // namespace SimdKernels
