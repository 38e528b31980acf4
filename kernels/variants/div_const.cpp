// Integer divisions by and of one constant: int16 elements by an int16
// constant (one division per call, a multiplication per element) and a
// uint16 constant by every uint16 element (the three-term series in blocks
// of eight, exact divisions around them).

#include "kernels/variants/block_walk.h"
#include "kernels/variants/div_const.h"
#include "kernels/variants/lane_forms.h"
#include "kernels/variants/select.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// Scales eight int16 elements by one float factor f: each half is widened to int32 lanes,
// converted exactly to float, multiplied, rounded and saturated to int16, then packed back in
// order.
struct DivByConstInt16Op {
    static constexpr Shape kShape = Shape::of(2, 8);
    static constexpr int kSources = 1;
    __m128 f;

    template <int R>
    void apply(__m128i (&v)[R]) const {
        static_assert(R == 1, "one register per block");
        const __m128 lo = _mm_mul_ps(_mm_cvtepi32_ps(lowI16(v[0])), f);
        const __m128 hi = _mm_mul_ps(_mm_cvtepi32_ps(highI16(v[0])), f);
        v[0] = packI16(roundClamped(lo, -32768.0f, 32767.0f), roundClamped(hi, -32768.0f, 32767.0f));
    }
};

class DivConstByUint16 {
public:
    DivConstByUint16(const uint16_t* src, uint16_t value, uint16_t* dst, int32_t* flag)
        : d_(src), q_(dst), value_(value), flag_(flag) {}

    // Exact path for one element: value_ / d in single precision, rounded and limited to 0..65535;
    // a zero divisor sets the flag and stores 65535, even when value_ is 0.
    void single(size_t i) const {
        const uint16_t d = loadAt<uint16_t>(d_, i);
        if (d == 0) {
            *flag_ = 1;
            storeAt<uint16_t>(q_, i, 65535);
            return;
        }
        const __m128 q = _mm_div_ss(_mm_set_ss(static_cast<float>(value_)), _mm_set_ss(static_cast<float>(d)));
        storeAt<uint16_t>(q_, i, static_cast<uint16_t>(_mm_cvtsi128_si32(roundClamped(q, 0.0f, 65535.0f))));
    }

    // Zero divisors count as 1 and their lanes become 65535 afterwards.
    void block(size_t i) const {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d_ + i));
        const __m128i zero = _mm_cmpeq_epi16(d, _mm_setzero_si128());
        // zero holds -1 (all ones) in zero lanes, so 0 - (-1) gives 1 there and 0 elsewhere.
        const __m128i ones = _mm_sub_epi16(_mm_setzero_si128(), zero); // 1 in zero lanes
        // A zero divisor becomes 1, so the series never divides by zero; its lane is overwritten
        // below.
        const __m128i dd = _mm_or_si128(d, ones);
        const __m128 x = _mm_set1_ps(static_cast<float>(value_));
        const __m128 lo = seriesQuotient(_mm_cvtepi32_ps(lowU16(dd)), x);
        const __m128 hi = seriesQuotient(_mm_cvtepi32_ps(highU16(dd)), x);
        // The eight rounded quotients of value_ / dd, already limited to 0..65535, packed as
        // unsigned 16-bit.
        __m128i q = packU16(roundClamped(lo, 0.0f, 65535.0f), roundClamped(hi, 0.0f, 65535.0f));
        if (anyLane(zero)) {
            *flag_ = 1;
            // The all-ones mask turns zero-divisor lanes into 0xFFFF = 65535, the same result
            // single stores.
            q = _mm_or_si128(q, zero);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q_ + i), q);
    }

private:
    const uint16_t* d_;
    uint16_t* q_;
    uint16_t value_;
    int32_t* flag_;
};

} // namespace

void divByConstInt16Scaled(const int16_t* src, int16_t value, int16_t* dst, int32_t n, int32_t scaleFactor) {
    if (n <= 0) {
        return;
    }
    // The factor costs one division per call; every element is then a multiplication by it.
    mapElements(DivByConstInt16Op{_mm_set1_ps(constQuotientFactor(value, scaleFactor))}, src, dst, n);
}

int32_t divConstByVectorUint16(const uint16_t* src, uint16_t value, uint16_t* dst, int32_t n) {
    int32_t flag = 0;
    if (n <= 0) {
        return flag;
    }
    const DivConstByUint16 k(src, value, dst, &flag);
    const size_t count = static_cast<size_t>(n);
    // The third argument, from dst's address, sets how many leading elements go through single
    // before the blocks of eight; the elements left after the last block go through single as
    // well.
    blocksBetweenSingles<8>(k, count, elementsUntilAligned(dst, 2, 16, count));
    return flag;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
