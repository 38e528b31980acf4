// Scaled complex int16 division. For a divisor a + bi and a dividend
// c + di the integers s = a^2 + b^2, u = a c + b d and v = a d - b c come
// exactly from 16-bit multiply-adds on the packed pairs; the quotient parts
// are u w and v w with w = F / s in double, F = 2^-sf, rounded and
// saturated to int16 for every scale factor.

#include "kernels/variants/driver.h"
#include "kernels/variants/int_output.h"
#include "kernels/variants/select.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

inline double scaleOf(int32_t scaleFactor) { return powerOfTwo(-clampScale(scaleFactor, -64, 64)); }

// s and u reach 2^31 (all four parts -32768), which the multiply-add wraps
// to INT32_MIN; nothing else reaches that value, so it reads as +2^31.
inline __m128d unwrapped(__m128d x) {
    const __m128d wrapped = _mm_cmpeq_pd(x, _mm_set1_pd(-2147483648.0));
    return _mm_add_pd(x, _mm_and_pd(wrapped, _mm_set1_pd(4294967296.0)));
}

// v = a d - b c as (a, b) . (d, ~c) + b: ~c = -c - 1 always fits 16 bits
// (-c does not for c = -32768), and the sum is exact modulo 2^32 while v
// itself fits.
inline __m128i crossTerm(__m128i divisor, __m128i dividend) {
    const __m128i swapped = _mm_shufflehi_epi16(_mm_shufflelo_epi16(dividend, 0xB1), 0xB1); // (d, c)
    const __m128i dNotC = _mm_xor_si128(swapped, _mm_set1_epi32(static_cast<int32_t>(0xFFFF0000u)));
    return _mm_add_epi32(_mm_madd_epi16(divisor, dNotC), _mm_srai_epi32(divisor, 16));
}

// Four quotients from u, v (int32 lanes) and w (two doubles per half),
// interleaved back to (re, im) int16 pairs.
inline __m128i quotients(__m128i u, __m128i v, __m128d w01, __m128d w23) {
    const __m128d u01 = unwrapped(lowF64(u)), u23 = unwrapped(highF64(u));
    const __m128i re = roundClamped(_mm_mul_pd(u01, w01), _mm_mul_pd(u23, w23), -32768.0, 32767.0);
    const __m128i im =
        roundClamped(_mm_mul_pd(lowF64(v), w01), _mm_mul_pd(highF64(v), w23), -32768.0, 32767.0);
    return packI16(_mm_unpacklo_epi32(re, im), _mm_unpackhi_epi32(re, im));
}

// F / s per element; a zero divisor gets w = 0 (result 0 + 0i) and the flag.
struct DivComplexInt16Op {
    static constexpr Shape kShape = Shape::of(4, 4).singleTail();
    static constexpr int kSources = 2;
    __m128d f;
    int32_t* flag;

    __m128d weights(__m128d s) const {
        const __m128d zero = _mm_cmpeq_pd(s, _mm_setzero_pd());
        return _mm_andnot_pd(zero, _mm_div_pd(f, _mm_or_pd(s, _mm_and_pd(zero, _mm_set1_pd(1.0)))));
    }

    template <int R>
    void apply(__m128i (&v)[R], const __m128i (&w)[R]) const {
        static_assert(R == 1, "one register per block");
        const __m128i s = _mm_madd_epi16(v[0], v[0]);
        if (anyLane(zeroLanes32(s))) {
            *flag = 1;
        }
        v[0] = quotients(_mm_madd_epi16(v[0], w[0]), crossTerm(v[0], w[0]), weights(unwrapped(lowF64(s))),
                         weights(unwrapped(highF64(s))));
    }
};

// One constant p + qi: u = (c, d) . (p, q), v = (c, d) . (~q, p) + c.
struct DivByConstComplexInt16Op {
    static constexpr Shape kShape = Shape::of(4, 4);
    static constexpr int kSources = 1;
    __m128i pq;
    __m128i notQp;
    __m128d w;

    template <int R>
    void apply(__m128i (&v)[R]) const {
        static_assert(R == 1, "one register per block");
        const __m128i x = v[0];
        const __m128i u = _mm_madd_epi16(x, pq);
        const __m128i cross = _mm_add_epi32(_mm_madd_epi16(x, notQp), _mm_srai_epi32(_mm_slli_epi32(x, 16), 16));
        v[0] = quotients(u, cross, w, w);
    }
};

} // namespace

int32_t divComplexInt16Scaled(const ComplexI16* divisor, const ComplexI16* dividend, ComplexI16* dst, int32_t n,
                              int32_t scaleFactor) {
    int32_t flag = 0;
    mapElements(DivComplexInt16Op{_mm_set1_pd(scaleOf(scaleFactor)), &flag}, divisor, dst, n, dividend);
    return flag;
}

void divByConstComplexInt16Scaled(const ComplexI16* src, uint32_t value, ComplexI16* dst, int32_t n,
                                  int32_t scaleFactor) {
    if (n <= 0) {
        return;
    }
    const int32_t p = static_cast<int16_t>(value & 0xFFFF), q = static_cast<int16_t>(value >> 16);
    const uint32_t notQ = static_cast<uint16_t>(~q);
    const uint32_t pBits = static_cast<uint16_t>(p);
    const double s = static_cast<double>(p) * p + static_cast<double>(q) * q;
    const DivByConstComplexInt16Op op{_mm_set1_epi32(static_cast<int32_t>(value)),
                                      _mm_set1_epi32(static_cast<int32_t>(notQ | pBits << 16)),
                                      _mm_set1_pd(scaleOf(scaleFactor) / s)};
    mapElements(op, src, dst, n);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
