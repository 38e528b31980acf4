// Sine and cosine of the Sse41 and Sse3 sets: reduction by pi/2 and a sine
// and a cosine polynomial in double precision for arguments up to 10000;
// every group that holds a larger, infinite or NaN argument goes element by
// element through sinCosSpecial.

#include "kernels/kernel_sets.h"
#include "kernels/vector/sincos_scalar.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr uint32_t kFastLimitBits = 0x461C4000u; // 10000
constexpr uint32_t kCsrControlToClear = 0xE040u; // flush-to-zero, rounding, denormals-are-zero
constexpr uint32_t kCsrFlags = 0x3Fu;

struct FastConstants {
    __m128 twoOverPi = _mm_set1_ps(loadBits(0x3F22F983u));
    __m128 rounding = _mm_set1_ps(loadBits(0x4B400000u));
    __m128d minusHalfPiHi = _mm_set1_pd(loadBits64(0xBFF921FB54440000ull));
    __m128d halfPiLo = _mm_set1_pd(loadBits64(0x3D868C234C4C6629ull));
    __m128d b1 = _mm_set1_pd(loadBits64(0xBFC55554527AF340ull));
    __m128d b2 = _mm_set1_pd(loadBits64(0x3F811073AFCE563Full));
    __m128d b3 = _mm_set1_pd(loadBits64(0xBF29943E0FBEA90Aull));
    __m128d c2 = _mm_set1_pd(loadBits64(0x3FA55554A115B568ull));
    __m128d c3 = _mm_set1_pd(loadBits64(0xBF56C0C33A81BD97ull));
    __m128d c4 = _mm_set1_pd(loadBits64(0x3EF99EB9C49F772Eull));
    __m128d one = _mm_set1_pd(1.0);
    __m128d half = _mm_set1_pd(0.5);
};

// Two doubles of the sine polynomial (group form) and the cosine one.
inline void polynomials2(const FastConstants& c, __m128d x, __m128d k, __m128d* s, __m128d* co) {
    const __m128d r = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(k, c.minusHalfPiHi), x), _mm_mul_pd(k, c.halfPiLo));
    const __m128d z = _mm_mul_pd(r, r);
    __m128d p = _mm_add_pd(_mm_mul_pd(c.b3, z), c.b2);
    p = _mm_add_pd(_mm_mul_pd(p, z), c.b1);
    p = _mm_add_pd(_mm_mul_pd(p, z), c.one);
    *s = _mm_mul_pd(p, r);
    __m128d q = _mm_add_pd(_mm_mul_pd(c.c4, z), c.c3);
    q = _mm_add_pd(_mm_mul_pd(q, z), c.c2);
    q = _mm_sub_pd(_mm_mul_pd(q, z), c.half);
    *co = _mm_add_pd(_mm_mul_pd(q, z), c.one);
}

// Four elements of a fast group.
inline void fastFour(const FastConstants& c, const float* src, float* sinOut, float* cosOut) {
    const __m128 x = _mm_loadu_ps(src);
    const __m128 t = _mm_add_ps(_mm_mul_ps(x, c.twoOverPi), c.rounding);
    const __m128 k = _mm_sub_ps(t, c.rounding);
    __m128d s0, s1, c0, c1;
    polynomials2(c, _mm_cvtps_pd(x), _mm_cvtps_pd(k), &s0, &c0);
    polynomials2(c, _mm_cvtps_pd(_mm_movehl_ps(x, x)), _mm_cvtps_pd(_mm_movehl_ps(k, k)), &s1, &c1);
    const __m128 sf = _mm_movelh_ps(_mm_cvtpd_ps(s0), _mm_cvtpd_ps(s1));
    const __m128 cf = _mm_movelh_ps(_mm_cvtpd_ps(c0), _mm_cvtpd_ps(c1));
    // The quadrant from t's low bits: odd quadrants swap the polynomials,
    // bit 1 of k - odd (sine) and of k + odd (cosine) negates.
    const __m128i ki = _mm_castps_si128(t);
    const __m128i odd = _mm_and_si128(ki, _mm_set1_epi32(1));
    const __m128 oddMask = _mm_castsi128_ps(_mm_sub_epi32(_mm_setzero_si128(), odd));
    const __m128 sinSign = _mm_castsi128_ps(_mm_slli_epi32(_mm_sub_epi32(ki, odd), 30));
    const __m128 cosSign = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(ki, odd), 30));
    const __m128 signBit = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(0x80000000u)));
    _mm_storeu_ps(sinOut, _mm_xor_ps(select4(oddMask, cf, sf), _mm_and_ps(sinSign, signBit)));
    _mm_storeu_ps(cosOut, _mm_xor_ps(select4(oddMask, sf, cf), _mm_and_ps(cosSign, signBit)));
}

// One element on its own: reduced as |x|, the sine polynomial as
// ((b3 z + b2) z + b1) z r + r, the sine negated for a negative x.
inline void fastOne(float x, float* sinOut, float* cosOut) {
    const float ax = loadBits(bitsOf(x) & kAbsMask);
    const float rounding = loadBits(0x4B400000u);
    const float t = ax * loadBits(0x3F22F983u) + rounding;
    const float k = t - rounding;
    const double kd = k;
    const double r = (kd * loadBits64(0xBFF921FB54440000ull) + static_cast<double>(ax)) -
                     kd * loadBits64(0x3D868C234C4C6629ull);
    const double z = r * r;
    const double s = (((loadBits64(0xBF29943E0FBEA90Aull) * z + loadBits64(0x3F811073AFCE563Full)) * z +
                       loadBits64(0xBFC55554527AF340ull)) * z) * r + r;
    const double co = ((((loadBits64(0x3EF99EB9C49F772Eull) * z + loadBits64(0xBF56C0C33A81BD97ull)) * z +
                         loadBits64(0x3FA55554A115B568ull)) * z - 0.5) * z) + 1.0;
    const float sf = static_cast<float>(s), cf = static_cast<float>(co);
    const uint32_t ki = bitsOf(t), odd = ki & 1u;
    float sine = odd ? cf : sf;
    float cosine = odd ? sf : cf;
    if ((ki - odd) & 2u) {
        sine = -sine;
    }
    if ((ki + odd) & 2u) {
        cosine = -cosine;
    }
    if (bitsOf(x) & 0x80000000u) {
        sine = -sine;
    }
    st(sinOut, sine);
    st(cosOut, cosine);
}

inline bool needsSpecial(float x) { return (bitsOf(x) & kAbsMask) > kFastLimitBits; }

// Any of eight elements above 10000 in magnitude, infinite or NaN.
inline bool groupNeedsSpecial(const float* src) {
    const __m128i limit = _mm_set1_epi32(static_cast<int32_t>(kFastLimitBits));
    const __m128i abs = _mm_set1_epi32(static_cast<int32_t>(kAbsMask));
    const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), abs);
    const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4)), abs);
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmpgt_epi32(a, limit), _mm_cmpgt_epi32(b, limit))) != 0;
}

} // namespace

int32_t reduceLargeArgument(double x, double out[2]) { return reduceLargeSteps(x, out); }

void sinCosSpecial(int32_t index, const float* src, float* sinOut, float* cosOut, int32_t* status) {
    const float x = ld(src + index);
    const uint32_t b = bitsOf(x) & kAbsMask;
    if (b == kInfBits) {
        st(sinOut + index, loadBits(kDefaultNaN));
        st(cosOut + index, loadBits(kDefaultNaN));
        raiseFpException(kKernelOutOfDomain, index, src, src, sinOut, cosOut, "sSinCos_HA");
        *status = kKernelOutOfDomain;
        return;
    }
    if (b > kInfBits) {
        const float q = x * x; // the quiet NaN of x
        st(sinOut + index, q);
        st(cosOut + index, q);
        return;
    }
    sinCosFinite(x, sinOut + index, cosOut + index);
}

KernelStatus sinCos(const float* src, float* sinOut, float* cosOut, int32_t n) {
    if (cosOut == nullptr || sinOut == nullptr || src == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    // Round to nearest without flushing for the call. Afterwards the
    // caller's control bits come back and every flag raised meanwhile stays
    // raised (the invalid flag of an infinite argument among them).
    const uint32_t saved = _mm_getcsr();
    const bool changed = (saved & kCsrControlToClear) != 0;
    if (changed) {
        _mm_setcsr(saved & ~kCsrControlToClear);
    }
    const FastConstants c;
    int32_t status = kKernelOk;
    const size_t count = static_cast<size_t>(n);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        if (groupNeedsSpecial(src + i)) {
            for (size_t j = 0; j < 8; ++j) {
                sinCosSpecial(static_cast<int32_t>(i + j), src, sinOut, cosOut, &status);
            }
        } else {
            fastFour(c, src + i, sinOut + i, cosOut + i);
            fastFour(c, src + i + 4, sinOut + i + 4, cosOut + i + 4);
        }
    }
    for (; i < count; ++i) {
        const float x = ld(src + i);
        if (needsSpecial(x)) {
            sinCosSpecial(static_cast<int32_t>(i), src, sinOut, cosOut, &status);
        } else {
            fastOne(x, sinOut + i, cosOut + i);
        }
    }
    if (changed) {
        const uint32_t now = _mm_getcsr();
        _mm_setcsr((saved & ~kCsrFlags) | (now & kCsrFlags));
    }
    return status;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
