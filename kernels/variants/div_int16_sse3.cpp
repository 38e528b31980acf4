// divInt16Scaled of the Sse3 set: for scale factors from -5 to 16 the
// scaling is an integer shift of the divisor (sf >= 0) or of the dividend
// (sf < 0). Elements while dst is not 16-byte aligned (every element of an
// odd dst) and the fewer than eight after the blocks divide exactly in
// single precision; blocks of eight take the reciprocal estimate with the
// three-term series and the snap "add 1, clear the two low bits".

#include "kernels/variants/block_walk.h"
#include "kernels/variants/div_int16.h"
#include "kernels/variants/lane_forms.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

struct ShiftedOperands {
    int32_t divisorShift;  // sf >= 0: sf
    int32_t dividendShift; // sf < 0: -sf
    float zeroDivisor;     // stands in for a zero divisor in the blocks: dividend 2^15 saturates

    explicit ShiftedOperands(int32_t sf)
        : divisorShift(sf >= 0 ? sf : 0), dividendShift(sf < 0 ? -sf : 0), zeroDivisor(powerOfTwoF(-sf - 15 + divisorShift)) {}
};

class DivInt16Shifted {
public:
    DivInt16Shifted(const int16_t* divisor, const int16_t* dividend, int16_t* dst, int32_t sf, int32_t* flag)
        : d_(divisor), x_(dividend), q_(dst), s_(sf), flag_(flag) {}

    // Exact single-precision division of one element.
    void single(size_t i) const {
        const int16_t d = loadAt<int16_t>(d_, i), x = loadAt<int16_t>(x_, i);
        if (d == 0) {
            *flag_ = 1;
            storeAt<int16_t>(q_, i, int16ZeroDivisor(x));
            return;
        }
        const float dd = static_cast<float>(int32_t{d} * (int32_t{1} << s_.divisorShift));
        const float xx = static_cast<float>(int32_t{x} * (int32_t{1} << s_.dividendShift));
        const __m128i q = roundClamped(_mm_div_ss(_mm_set_ss(xx), _mm_set_ss(dd)), -32768.0f, 32767.0f);
        storeAt<int16_t>(q_, i, static_cast<int16_t>(_mm_cvtsi128_si32(q)));
    }

    void block(size_t i) const {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d_ + i));
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x_ + i));
        if (anyLane(_mm_cmpeq_epi16(d, _mm_setzero_si128()))) {
            *flag_ = 1;
        }
        const __m128i q = packI16(quotient(lowI16(d), lowI16(x)), quotient(highI16(d), highI16(x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q_ + i), q);
    }

private:
    __m128i quotient(__m128i d, __m128i x) const {
        const __m128i zero = zeroLanes32(d);
        const __m128 dd = selectBits(asFloats(zero), _mm_set1_ps(s_.zeroDivisor),
                                     _mm_cvtepi32_ps(_mm_sll_epi32(d, _mm_cvtsi32_si128(s_.divisorShift))));
        const __m128 xx = _mm_cvtepi32_ps(_mm_sll_epi32(x, _mm_cvtsi32_si128(s_.dividendShift)));
        const __m128 q = snapBits(seriesQuotient(dd, xx), _mm_set1_epi32(1));
        return roundClamped(q, -32768.0f, 32767.0f);
    }

    const int16_t* d_;
    const int16_t* x_;
    int16_t* q_;
    ShiftedOperands s_;
    int32_t* flag_;
};

} // namespace

int32_t divInt16Scaled(const int16_t* divisor, const int16_t* dividend, int16_t* dst, int32_t n,
                       int32_t scaleFactor) {
    int32_t flag = 0;
    if (n <= 0) {
        return flag;
    }
    if (int16UsesDouble(scaleFactor)) {
        divInt16ByDouble(divisor, dividend, dst, n, scaleFactor, &flag);
        return flag;
    }
    const DivInt16Shifted k(divisor, dividend, dst, scaleFactor, &flag);
    const size_t count = static_cast<size_t>(n);
    blocksBetweenSingles<8>(k, count, elementsUntilAligned(dst, 2, 16, count));
    return flag;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
