// divInt16Scaled of the Sse41 set: for scale factors from -5 to 16 both
// operands times 65536 in single precision, the reciprocal estimate with
// one Newton step, and the scaling put straight into the exponent field of
// the quotient (with the snap that lands it on a value with two trailing
// zero bits). Every element is computed on its own.

#include "kernels/variants/div_int16.h"
#include "kernels/variants/lane_forms.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

struct DivInt16EstimateOp {
    static constexpr Shape kShape = Shape::of(2, 16);
    static constexpr int kSources = 2;
    __m128 zeroDivisor; // 2^-sf
    __m128i snap;       // (-sf) 2^23 + 1
    int32_t* flag;

    __m128 quotient(__m128i d, __m128i x) const {
        const __m128 scale = _mm_set1_ps(65536.0f);
        const __m128i zero = zeroLanes32(d);
        const __m128 dd = selectBits(asFloats(zero), zeroDivisor, _mm_mul_ps(_mm_cvtepi32_ps(d), scale));
        const __m128 q = _mm_mul_ps(_mm_mul_ps(_mm_cvtepi32_ps(x), scale), reciprocalNewton(dd));
        const __m128 qZero = _mm_cmpeq_ps(q, _mm_setzero_ps());
        return selectBits(qZero, q, snapBits(q, snap));
    }

    template <int R>
    void apply(__m128i (&v)[R], const __m128i (&w)[R]) const {
        for (int r = 0; r < R; ++r) {
            if (anyLane(_mm_cmpeq_epi16(v[r], _mm_setzero_si128()))) {
                *flag = 1;
            }
            v[r] = packI16(roundClamped(quotient(lowI16(v[r]), lowI16(w[r])), -32768.0f, 32767.0f),
                           roundClamped(quotient(highI16(v[r]), highI16(w[r])), -32768.0f, 32767.0f));
        }
    }
};

} // namespace

int32_t divInt16Scaled(const int16_t* divisor, const int16_t* dividend, int16_t* dst, int32_t n,
                       int32_t scaleFactor) {
    int32_t flag = 0;
    if (int16UsesDouble(scaleFactor)) {
        divInt16ByDouble(divisor, dividend, dst, n, scaleFactor, &flag);
        return flag;
    }
    const DivInt16EstimateOp op{_mm_set1_ps(powerOfTwoF(-scaleFactor)), _mm_set1_epi32(-scaleFactor * (1 << 23) + 1),
                                &flag};
    mapElements(op, divisor, dst, n, dividend);
    return flag;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
