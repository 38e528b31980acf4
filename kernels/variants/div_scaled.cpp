// Scaled integer divisions of two arrays: int32 by int32 and int32 by
// int16 in double precision, uint8 by uint8 in single precision.

#include "kernels/variants/block_walk.h"
#include "kernels/variants/driver.h"
#include "kernels/variants/int_output.h"
#include "kernels/variants/lane_forms.h"
#include "kernels/variants/select.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// Beyond +-64 every quotient of the double kernels is 0 or saturated, as
// it is at +-64; F = 2^-sf stays an exact normal double with room to spare.
inline double scaleOf(int32_t scaleFactor) { return powerOfTwo(-clampScale(scaleFactor, -64, 64)); }

// ---- int32 / int32 -----------------------------------------------------------------

// q = (x F) / d, one rounded division per element (zero divisors saturate
// by the dividend's sign).
struct DivInt32Op {
    static constexpr Shape kShape = Shape::of(4, 4);
    static constexpr int kSources = 2;
    __m128d f;
    int32_t* flag;

    template <int R>
    void apply(__m128i (&v)[R], const __m128i (&w)[R]) const {
        static_assert(R == 1, "one register per block");
        if (anyLane(zeroLanes32(v[0]))) {
            *flag = 1;
        }
        v[0] = roundClamped(scaledQuotient(lowF64(v[0]), lowF64(w[0]), f),
                            scaledQuotient(highF64(v[0]), highF64(w[0]), f), -2147483648.0, 2147483647.0);
    }
};

// ---- uint8 / uint8 -----------------------------------------------------------------

// The operands as floats, scaled by a shift of the divisor (sf >= 0) or of
// the dividend (sf < 0). Scale factors from 9 up give 0 for every non-zero
// divisor (255 / 512 rounds to 0), and from -23 down 255 for every non-zero
// dividend, as at 9 and -23, so the shifts never leave 32 bits.
class DivUint8 {
public:
    DivUint8(const uint8_t* divisor, const uint8_t* dividend, uint8_t* dst, int32_t sf, int32_t* flag)
        : d_(divisor), x_(dividend), q_(dst), divisorShift_(sf > 0 ? (sf < 9 ? sf : 9) : 0),
          dividendShift_(sf < 0 ? (sf > -23 ? -sf : 23) : 0),
          zeroDivisor_(powerOfTwoF(dividendShift_ - 15)), flag_(flag) {}

    void single(size_t i) const {
        const uint32_t d = loadAt<uint8_t>(d_, i), x = loadAt<uint8_t>(x_, i);
        if (d == 0) {
            *flag_ = 1;
            storeAt<uint8_t>(q_, i, x == 0 ? 0 : 255);
            return;
        }
        const float q = static_cast<float>(x << dividendShift_) / static_cast<float>(d << divisorShift_);
        storeAt<uint8_t>(q_, i, static_cast<uint8_t>(_mm_cvtsi128_si32(roundClamped(_mm_set_ss(q), 0.0f, 255.0f))));
    }

    void block(size_t i) const {
        int64_t dBytes, xBytes;
        std::memcpy(&dBytes, d_ + i, 8);
        std::memcpy(&xBytes, x_ + i, 8);
        const __m128i d16 = _mm_unpacklo_epi8(_mm_cvtsi64_si128(dBytes), _mm_setzero_si128());
        const __m128i x16 = _mm_unpacklo_epi8(_mm_cvtsi64_si128(xBytes), _mm_setzero_si128());
        if (anyLane(_mm_cmpeq_epi16(d16, _mm_setzero_si128()))) {
            *flag_ = 1;
        }
        const __m128i q = packU8(quotient(lowU16(d16), lowU16(x16)), quotient(highU16(d16), highU16(x16)),
                                 _mm_setzero_si128(), _mm_setzero_si128());
        const int64_t out = _mm_cvtsi128_si64(q);
        std::memcpy(q_ + i, &out, 8);
    }

private:
    __m128i quotient(__m128i d, __m128i x) const {
        const __m128 dd = selectBits(asFloats(zeroLanes32(d)), _mm_set1_ps(zeroDivisor_),
                                     _mm_cvtepi32_ps(_mm_sll_epi32(d, _mm_cvtsi32_si128(divisorShift_))));
        const __m128 xx = _mm_cvtepi32_ps(_mm_sll_epi32(x, _mm_cvtsi32_si128(dividendShift_)));
        return roundClamped(seriesQuotient(dd, xx), 0.0f, 255.0f);
    }

    const uint8_t* d_;
    const uint8_t* x_;
    uint8_t* q_;
    int32_t divisorShift_;
    int32_t dividendShift_;
    float zeroDivisor_; // 2^(-15) or 2^(-sf - 15): a non-zero dividend then saturates
    int32_t* flag_;
};

// ---- int32 / int16 ------------------------------------------------------------------

class DivInt32ByInt16 {
public:
    DivInt32ByInt16(const int16_t* divisor, const int32_t* dividend, int16_t* dst, int32_t sf, int32_t* flag)
        : d_(divisor), x_(dividend), q_(dst), f_(scaleOf(sf)), flag_(flag) {}

    // (x / d) F: one rounded division, then the exact scaling.
    void single(size_t i) const {
        const int16_t d = loadAt<int16_t>(d_, i);
        const int32_t x = loadAt<int32_t>(x_, i);
        if (d == 0) {
            *flag_ = 1;
            storeAt<int16_t>(q_, i, int16ZeroDivisor(x));
            return;
        }
        const double q = static_cast<double>(x) / static_cast<double>(d) * f_;
        storeAt<int16_t>(q_, i, static_cast<int16_t>(roundClamped(q, -32768.0, 32767.0)));
    }

    // Four elements, one division per two: R_j = F / (d_j d_(j+2)),
    // q_j = x_j (d_(j+2) R_j), q_(j+2) = x_(j+2) (d_j R_j). Zero divisors
    // count as 1, then take the zero rule (a zero dividend keeps its 0).
    void block(size_t i) const {
        int64_t dBytes;
        std::memcpy(&dBytes, d_ + i, 8);
        const __m128i d32 = lowI16(_mm_cvtsi64_si128(dBytes));
        const __m128i x32 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x_ + i));
        const __m128i zero = zeroLanes32(d32);
        const __m128i d = selectBits(zero, _mm_set1_epi32(1), d32);
        const __m128d d01 = lowF64(d), d23 = highF64(d);
        const __m128d r = _mm_div_pd(_mm_set1_pd(f_), _mm_mul_pd(d01, d23));
        const __m128d q01 = _mm_mul_pd(lowF64(x32), _mm_mul_pd(d23, r));
        const __m128d q23 = _mm_mul_pd(highF64(x32), _mm_mul_pd(d01, r));
        __m128i q = roundClamped(q01, q23, -32768.0, 32767.0);
        if (anyLane(zero)) {
            *flag_ = 1;
            const __m128i nonZeroX = _mm_andnot_si128(zeroLanes32(x32), zero);
            q = selectBits(nonZeroX, zeroDivisorI32(x32, -32768, 32767), q);
        }
        const int64_t out = _mm_cvtsi128_si64(packI16(q, q));
        std::memcpy(q_ + i, &out, 8);
    }

private:
    const int16_t* d_;
    const int32_t* x_;
    int16_t* q_;
    double f_;
    int32_t* flag_;
};

} // namespace

int32_t divInt32Scaled(const int32_t* divisor, const int32_t* dividend, int32_t* dst, int32_t n,
                       int32_t scaleFactor) {
    int32_t flag = 0;
    mapElements(DivInt32Op{_mm_set1_pd(scaleOf(scaleFactor)), &flag}, divisor, dst, n, dividend);
    return flag;
}

int32_t divUint8Scaled(const uint8_t* divisor, const uint8_t* dividend, uint8_t* dst, int32_t n,
                       int32_t scaleFactor) {
    int32_t flag = 0;
    if (n > 0) {
        const size_t count = static_cast<size_t>(n);
        blocksBetweenSingles<8>(DivUint8(divisor, dividend, dst, scaleFactor, &flag), count,
                                elementsUntilAligned(dst, 1, 8, count));
    }
    return flag;
}

int32_t divInt32ByInt16Scaled(const int16_t* divisor, const int32_t* dividend, int16_t* dst, int32_t n,
                              int32_t scaleFactor) {
    int32_t flag = 0;
    if (n > 0) {
        const size_t count = static_cast<size_t>(n);
        blocksBetweenSingles<4>(DivInt32ByInt16(divisor, dividend, dst, scaleFactor, &flag), count,
                                elementsUntilAligned(dst, 2, 8, count));
    }
    return flag;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
