// Sine and cosine of the Avx set. Groups of eight up to 10000 in
// magnitude: reduction by pi and one odd polynomial for both results, in
// double precision on 256-bit vectors. A group with a larger argument:
// every element through a table-driven reduction and evaluation in single
// precision; its infinite and NaN elements then through sinCosSpecial.
// The control register is not touched: results follow its settings.

#include "kernels/kernel_sets.h"
#include "kernels/vector/sincos_scalar.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr uint32_t kFastLimitBits = 0x461C4000u; // 10000

struct FastConstants {
    __m256 invPi = _mm256_set1_ps(loadBits(0x3EA2F983u));
    __m256 rounding = _mm256_set1_ps(loadBits(0x4B400000u));
    __m256 abs = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int32_t>(kAbsMask)));
    __m256 limit = _mm256_set1_ps(loadBits(kFastLimitBits));
    __m256d piHi = _mm256_set1_pd(loadBits64(0x400921FB54440000ull));
    __m256d piLo = _mm256_set1_pd(loadBits64(0x3D968C234C4C6629ull));
    __m256d halfPi = _mm256_set1_pd(loadBits64(0x3FF921FB54442D18ull));
    __m256d a1 = _mm256_set1_pd(loadBits64(0xBFC55554BC836587ull));
    __m256d a2 = _mm256_set1_pd(loadBits64(0x3F8110ED3804CA96ull));
    __m256d a3 = _mm256_set1_pd(loadBits64(0xBF29F6FFEEA73463ull));
    __m256d a4 = _mm256_set1_pd(loadBits64(0x3EC5DBDF0E4C7DEEull));
    __m256d sign = _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<int64_t>(0x8000000000000000ull)));
};

// ((((a4 t^2 + a3) t^2 + a2) t^2 + a1) t^2) t + t
inline __m256d oddPolynomial(const FastConstants& c, __m256d t) {
    const __m256d t2 = _mm256_mul_pd(t, t);
    __m256d p = _mm256_add_pd(_mm256_mul_pd(c.a4, t2), c.a3);
    p = _mm256_add_pd(_mm256_mul_pd(p, t2), c.a2);
    p = _mm256_add_pd(_mm256_mul_pd(p, t2), c.a1);
    return _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(p, t2), t), t);
}

// Four elements in double: sine s(r); cosine -s(r - pi/2) for r >= +0,
// s(r + pi/2) for r with the sign bit set.
inline void fastHalf(const FastConstants& c, __m128 x, __m128 k, __m128* sinOut, __m128* cosOut) {
    const __m256d kd = _mm256_cvtps_pd(k);
    const __m256d r = _mm256_sub_pd(_mm256_sub_pd(_mm256_cvtps_pd(x), _mm256_mul_pd(kd, c.piHi)),
                                    _mm256_mul_pd(kd, c.piLo));
    const __m256d rSign = _mm256_and_pd(r, c.sign);
    const __m256d shifted = _mm256_sub_pd(r, _mm256_or_pd(c.halfPi, rSign)); // r - (+-pi/2)
    const __m256d cosine = _mm256_xor_pd(oddPolynomial(c, shifted), _mm256_andnot_pd(rSign, c.sign));
    *sinOut = _mm256_cvtpd_ps(oddPolynomial(c, r));
    *cosOut = _mm256_cvtpd_ps(cosine);
}

inline void fastGroup(const FastConstants& c, __m256 x, __m256* sinOut, __m256* cosOut) {
    const __m256 t = _mm256_add_ps(_mm256_mul_ps(x, c.invPi), c.rounding);
    const __m256 k = _mm256_sub_ps(t, c.rounding);
    __m128 s0, s1, c0, c1;
    fastHalf(c, _mm256_castps256_ps128(x), _mm256_castps256_ps128(k), &s0, &c0);
    fastHalf(c, _mm256_extractf128_ps(x, 1), _mm256_extractf128_ps(k, 1), &s1, &c1);
    // k odd (lowest bit of t's pattern): both negated. Integer work in
    // 128-bit halves (no 256-bit integer operations without AVX2).
    const __m128i one = _mm_set1_epi32(1);
    const __m128i n0 = _mm_slli_epi32(_mm_and_si128(_mm_castps_si128(_mm256_castps256_ps128(t)), one), 31);
    const __m128i n1 = _mm_slli_epi32(_mm_and_si128(_mm_castps_si128(_mm256_extractf128_ps(t, 1)), one), 31);
    const __m256 negate = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_castsi128_ps(n0)), _mm_castsi128_ps(n1), 1);
    *sinOut = _mm256_xor_ps(_mm256_insertf128_ps(_mm256_castps128_ps256(s0), s1, 1), negate);
    *cosOut = _mm256_xor_ps(_mm256_insertf128_ps(_mm256_castps128_ps256(c0), c1, 1), negate);
}

// One element of a large-path group, in single precision: the fraction of
// |x| / (2 pi) from the exponent row's window of 1/(2 pi), then the angle
// row nearest to it and the remainder.
inline void largeOne(float x, float* sinOut, float* cosOut) {
    const uint32_t b = bitsOf(x);
    const uint32_t* row = kInvTwoPiRows[(b >> 23) & 0xFF];
    const uint32_t m = (b & 0x7FFFFFu) | 0x800000u;
    const uint32_t ml = m & 0xFFFFu, mh = m >> 16;
    // The row as six 16-bit pieces, p[0] the least significant.
    const uint32_t p[6] = {row[2] & 0xFFFFu, row[2] >> 16, row[1] & 0xFFFFu,
                           row[1] >> 16,     row[0] & 0xFFFFu, row[0] >> 16};
    // Column c (weight 2^16c) holds ml p[c] and mh p[c-1]; column 1 gives
    // only its high halves, ml p[0] is not formed, and from weight 2^96 on
    // everything is whole turns (dropped by the 64-bit wrap).
    uint64_t f = (static_cast<uint64_t>(ml * p[1]) >> 16) + (static_cast<uint64_t>(mh * p[0]) >> 16);
    for (int col = 2; col <= 5; ++col) {
        f += (static_cast<uint64_t>(ml * p[col]) + mh * p[col - 1]) << (16 * (col - 2));
    }
    const uint32_t hiWord = static_cast<uint32_t>(f >> 32), loWord = static_cast<uint32_t>(f);
    const uint32_t sign = b & 0x80000000u;
    const float v = loadBits(0x3F800000u | (hiWord >> 9) | sign);
    const float index = loadBits(0x47400000u) + v; // 1.5 * 2^15: v to a multiple of 1/256
    const uint32_t n = bitsOf(index) & 0xFFu;
    const float rounded = index - loadBits(0x47400000u);
    const float p1 = v - rounded;
    const float p2 = static_cast<float>(((hiWord & 0x1FFu) << 14) | (loWord >> 18)) * loadBits(0x28800000u | sign); // 2^-46
    const float p3 = static_cast<float>(loWord & 0x3FFFFu) * loadBits(0x1F800000u | sign);                        // 2^-64
    float r, e;
    if ((b & kAbsMask) <= 0x35800000u) { // |x| <= 2^-20
        r = x;
        e = 0.0f;
    } else {
        const float t = p1 + p2;
        const float e1 = (p2 + (p1 - t)) + p3;
        const float head = loadBits(bitsOf(t) & 0xFFFFF000u);
        const float tail = t - head;
        const float twoPiHi = loadBits(0x40C91000u), twoPiLo = loadBits(0xB795777Au), twoPi = loadBits(0x40C90FDBu);
        const float big = twoPiHi * head;
        const float rest = (twoPiHi * tail + twoPiLo * head) + (twoPi * e1 + twoPiLo * tail);
        r = big + rest;
        e = (big - r) + rest;
    }
    const float z = r * r;
    const float ps = ((loadBits(0xBE2AAAABu) + loadBits(0x3C08885Cu) * z) * z) * r;
    const float pc = (loadBits(0xBF000000u) + loadBits(0x3D2AAA7Cu) * z) * z;
    st(sinOut, tableStep(kTurnRows[n], r, ps, pc, e));
    st(cosOut, tableStep(kTurnRows[(n + 64) & 0xFF], r, ps, pc, e));
}

// Eight elements from src (or one element repeated); true when the group
// took the large path.
inline bool group(const FastConstants& c, const float* src, float* sinOut, float* cosOut) {
    const __m256 x = _mm256_loadu_ps(src);
    if (_mm256_movemask_ps(_mm256_cmp_ps(_mm256_and_ps(x, c.abs), c.limit, _CMP_GT_OQ)) == 0) {
        __m256 s, co;
        fastGroup(c, x, &s, &co);
        _mm256_storeu_ps(sinOut, s);
        _mm256_storeu_ps(cosOut, co);
        return false;
    }
    for (int j = 0; j < 8; ++j) {
        largeOne(ld(src + j), sinOut + j, cosOut + j);
    }
    return true;
}

// Infinite and NaN elements of a large-path group, in index order.
inline void specials(const float* src, float* sinOut, float* cosOut, size_t at, size_t count, int32_t* status) {
    for (size_t j = at; j < at + count; ++j) {
        if ((bitsOf(ld(src + j)) & kInfBits) != kInfBits) {
            continue;
        }
        float s, co;
        if (sinCosSpecial(src + j, &s, &co) == kKernelOutOfDomain) {
            st(sinOut + j, s);
            st(cosOut + j, co);
            raiseFpException(kKernelOutOfDomain, static_cast<int32_t>(j), src, src, sinOut, cosOut, "sSinCos_HA");
            *status = kKernelOutOfDomain;
        } else {
            st(sinOut + j, s);
            st(cosOut + j, co);
        }
    }
}

} // namespace

int32_t sinCosSpecial(const float* x, float* sinOut, float* cosOut) {
    const uint32_t b = bitsOf(ld(x)) & kAbsMask;
    if (b == kInfBits) {
        volatile float zero = 0.0f;
        const float nan = ld(x) * zero; // raises invalid
        st(sinOut, nan);
        st(cosOut, nan);
        return kKernelOutOfDomain;
    }
    if (b > kInfBits) {
        const float q = ld(x) * ld(x);
        st(sinOut, q);
        st(cosOut, q);
        return kKernelOk;
    }
    sinCosFinite(ld(x), sinOut, cosOut);
    return kKernelOk;
}

KernelStatus sinCos(const float* src, float* sinOut, float* cosOut, int32_t n) {
    if (n < 1) {
        return kKernelBadLength;
    }
    if (src == nullptr || sinOut == nullptr || cosOut == nullptr) {
        return kKernelNullPointer;
    }
    const UpperHalvesCleared clean;
    const FastConstants c;
    int32_t status = kKernelOk;
    const size_t count = static_cast<size_t>(n);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        if (group(c, src + i, sinOut + i, cosOut + i)) {
            specials(src, sinOut, cosOut, i, 8, &status);
        }
    }
    // The rest one at a time, each as a group of one.
    for (; i < count; ++i) {
        float one[8], s[8], co[8];
        for (float& e : one) {
            e = ld(src + i);
        }
        const bool large = group(c, one, s, co);
        st(sinOut + i, s[0]);
        st(cosOut + i, co[0]);
        if (large) {
            specials(src, sinOut, cosOut, i, 1, &status);
        }
    }
    return status;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
