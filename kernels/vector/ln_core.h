#pragma once

// The single-precision logarithm core shared by the in-place ln, the
// out-of-place float kernel and the fixed-point kernels: the exponent and
// mantissa split by integer operations, the series of 2 atanh(s), the one
// division shared by two groups of four, the window test and the rules for
// the elements outside it, and the first-problem code (0, 2, 4).

#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

constexpr uint32_t kLnSignBit = 0x80000000u;
constexpr uint32_t kLnQuietNaN = 0x7FC00000u;
constexpr uint32_t kLnExponentBits = 0x7F800000u;
constexpr uint32_t kLnSplit = 0x3504F2; // fraction bits of sqrt 2

// First problem element of a call: 2 a zero, 4 a negative; later ones keep
// the first.
constexpr int32_t kLnProblemZero = 2;
constexpr int32_t kLnProblemNegative = 4;
inline void noteLnProblem(int32_t* code, int32_t problem) {
    if (*code == 0) {
        *code = problem;
    }
}

// Four elements of p (1 to 4 of them real); a short group repeats its own
// elements: x0 x0 x0 x0, x0 x1 x0 x1, x0 x1 x2 x2.
inline __m128 loadGroup(const float* p, size_t m) {
    switch (m) {
    case 1:
        return _mm_set1_ps(ld(p));
    case 2: {
        const __m128 x = load2(p);
        return _mm_movelh_ps(x, x);
    }
    case 3:
        return _mm_setr_ps(ld(p), ld(p + 1), ld(p + 2), ld(p + 2));
    default:
        return _mm_loadu_ps(p);
    }
}

inline void storeGroup(float* p, size_t m, __m128 v) {
    if (m == 4) {
        _mm_storeu_ps(p, v);
        return;
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    for (size_t j = 0; j < m; ++j) {
        st(p + j, lanes[j]);
    }
}

struct LnConstants {
    __m128 c9 = _mm_set1_ps(loadBits(0x3E7353DAu));
    __m128 c7 = _mm_set1_ps(loadBits(0x3E920CCAu));
    __m128 c5 = _mm_set1_ps(loadBits(0x3ECCCD95u));
    __m128 c3 = _mm_set1_ps(loadBits(0x3F2AAAAAu));
    __m128 two = _mm_set1_ps(2.0f);
    __m128 ln2 = _mm_set1_ps(loadBits(0x3F317218u));
    __m128 one = _mm_set1_ps(1.0f);
    __m128i fraction = _mm_set1_epi32(0x7FFFFF);
    __m128i signExponent = _mm_set1_epi32(static_cast<int32_t>(0xFF800000u));
    __m128i half = _mm_set1_epi32(0x3F000000);
    __m128i unitBit = _mm_set1_epi32(0x00800000);
    __m128i split = _mm_set1_epi32(kLnSplit);
    __m128i low = _mm_set1_epi32(-62);
    __m128i high = _mm_set1_epi32(63);
};

// x = 2^k * y with y in [sqrt(1/2), sqrt 2), by integer operations only.
inline void decompose(const LnConstants& c, __m128 x, __m128i* k, __m128* y) {
    const __m128i b = _mm_castps_si128(x);
    const __m128i m = _mm_and_si128(b, c.fraction);
    const __m128i below = _mm_cmplt_epi32(m, c.split); // -1 where m < split
    const __m128i e = _mm_srai_epi32(_mm_sub_epi32(_mm_and_si128(b, c.signExponent), c.half), 23);
    *k = _mm_add_epi32(e, below);
    *y = _mm_castsi128_ps(_mm_or_si128(m, _mm_or_si128(c.half, _mm_and_si128(below, c.unitBit))));
}

// s = (y - 1) / (y + 1), one division per group.
inline __m128 reducedArgument(const LnConstants& c, __m128 y) {
    return _mm_div_ps(_mm_sub_ps(y, c.one), _mm_add_ps(y, c.one));
}

// The same for two groups with one division: q = 1 / ((ya + 1)(yb + 1)),
// sa = ((ya - 1)(yb + 1)) q, sb = ((yb - 1)(ya + 1)) q.
inline void sharedReducedArguments(const LnConstants& c, __m128 ya, __m128 yb, __m128* sa, __m128* sb) {
    const __m128 pa = _mm_add_ps(ya, c.one), pb = _mm_add_ps(yb, c.one);
    const __m128 q = _mm_div_ps(c.one, _mm_mul_ps(pa, pb));
    *sa = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(ya, c.one), pb), q);
    *sb = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(yb, c.one), pa), q);
}

// ((((c9 z + c7) z + c5) z + c3) z + 2), z = s^2.
inline __m128 lnPolynomial(const LnConstants& c, __m128 s) {
    const __m128 z = _mm_mul_ps(s, s);
    __m128 p = _mm_add_ps(_mm_mul_ps(c.c9, z), c.c7);
    p = _mm_add_ps(_mm_mul_ps(p, z), c.c5);
    p = _mm_add_ps(_mm_mul_ps(p, z), c.c3);
    return _mm_add_ps(_mm_mul_ps(p, z), c.two);
}

inline __m128 lnSeries(const LnConstants& c, __m128i k, __m128 s) {
    return _mm_add_ps(_mm_mul_ps(lnPolynomial(c, s), s), _mm_mul_ps(_mm_cvtepi32_ps(k), c.ln2));
}

// Lanes whose exponent lies outside the fast window (-62 to 63).
inline int outsideWindow(const LnConstants& c, __m128i k) {
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_cmplt_epi32(k, c.low), _mm_cmpgt_epi32(k, c.high))));
}

// The same test on eight exponents packed to 16 bits; bit j of the result
// is lane j of ka, bit 4 + j lane j of kb.
inline int outsideWindow16(__m128i ka, __m128i kb) {
    const __m128i k16 = _mm_packs_epi32(ka, kb);
    const int m16 = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmplt_epi16(k16, _mm_set1_epi16(-62)), _mm_cmpgt_epi16(k16, _mm_set1_epi16(63))));
    int flags = 0;
    for (int j = 0; j < 8; ++j) {
        flags |= ((m16 >> (2 * j)) & 1) << j;
    }
    return flags;
}

// The series for one element from its exponent and reduced value, the same
// operations as lnSeries.
inline float lnOne(int32_t k, float y) {
    const float s = (y - 1.0f) / (y + 1.0f);
    const float z = s * s;
    float p = loadBits(0x3E7353DAu) * z + loadBits(0x3E920CCAu);
    p = p * z + loadBits(0x3ECCCD95u);
    p = p * z + loadBits(0x3F2AAAAAu);
    p = p * z + 2.0f;
    return p * s + static_cast<float>(k) * loadBits(0x3F317218u);
}

// ln of a positive subnormal from its bits, without touching the value as
// a float (no denormal flag): normalise the fraction by integer shifts.
inline float lnSubnormal(uint32_t b) {
    const int top = 31 - __builtin_clz(b); // leading bit, 0 to 22
    const uint32_t f = (b << (23 - top)) & 0x7FFFFFu;
    int32_t k = top - 149;
    uint32_t yBits = f | 0x3F800000u;
    if (f >= kLnSplit) {
        k += 1;
        yBits = f | 0x3F000000u;
    }
    return lnOne(k, loadBits(yBits));
}

// What +inf gives: +inf (the entry point), or the series' 128 ln 2 (the
// out-of-place kernel keeps that value).
enum class LnInfinity { kInfinite, kSeries };

// The element rule for a lane outside the window.
inline float lnFlagged(uint32_t b, float computed, int32_t* code, LnInfinity inf) {
    if (b == 0) {
        noteLnProblem(code, kLnProblemZero);
        return loadBits(0xFF800000u);
    }
    if (b & kLnSignBit) {
        noteLnProblem(code, kLnProblemNegative);
        return loadBits(0xFFC00000u);
    }
    if ((b & kLnQuietNaN) == kLnQuietNaN) {
        return loadBits(b);
    }
    if (b == kLnExponentBits) {
        return inf == LnInfinity::kInfinite ? loadBits(kLnExponentBits) : computed;
    }
    if ((b & kLnExponentBits) == kLnExponentBits) {
        return loadBits(b | 0x00400000u); // signalling NaN, quieted
    }
    if ((b & kLnExponentBits) == 0) {
        return lnSubnormal(b);
    }
    return computed; // a normal number of very large or small magnitude
}

// The m results of one group into dst, lanes in `flagged` by the rule from
// their source element.
inline void lnWriteFlagged(const float* src, float* dst, size_t m, __m128 computed, int flagged, int32_t* code,
                           LnInfinity inf) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, computed);
    for (size_t j = 0; j < m; ++j) {
        const float x = ld(src + j);
        st(dst + j, ((flagged >> j) & 1) ? lnFlagged(bitsOf(x), lanes[j], code, inf) : lanes[j]);
    }
}

// 1 to 4 elements, one division per group.
inline void lnFour(const LnConstants& c, const float* src, float* dst, size_t m, int32_t* code, LnInfinity inf) {
    __m128i k;
    __m128 y;
    decompose(c, loadGroup(src, m), &k, &y);
    const __m128 r = lnSeries(c, k, reducedArgument(c, y));
    const int flagged = outsideWindow(c, k);
    if (flagged == 0) {
        storeGroup(dst, m, r);
    } else {
        lnWriteFlagged(src, dst, m, r, flagged, code, inf);
    }
}

// A run of whole groups of eight in two passes: the first stores k and s
// (kPark[g], sPark[g] for element g of the run), two groups sharing one
// division; the second evaluates the series and classifies on 16-bit
// exponents. sPark may be dst itself; src is read again for the elements
// outside the window.
inline void lnTwoPass(const LnConstants& c, const float* src, float* dst, size_t run, int32_t* kPark, float* sPark,
                      int32_t* code, LnInfinity inf) {
    for (size_t g = 0; g < run; g += 8) {
        __m128i ka, kb;
        __m128 ya, yb, sa, sb;
        decompose(c, _mm_loadu_ps(src + g), &ka, &ya);
        decompose(c, _mm_loadu_ps(src + g + 4), &kb, &yb);
        sharedReducedArguments(c, ya, yb, &sa, &sb);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(kPark + g), ka);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(kPark + g + 4), kb);
        _mm_storeu_ps(sPark + g, sa);
        _mm_storeu_ps(sPark + g + 4, sb);
    }
    for (size_t g = 0; g < run; g += 8) {
        const __m128i ka = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPark + g));
        const __m128i kb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPark + g + 4));
        const __m128 ra = lnSeries(c, ka, _mm_loadu_ps(sPark + g));
        const __m128 rb = lnSeries(c, kb, _mm_loadu_ps(sPark + g + 4));
        const int flagged = outsideWindow16(ka, kb);
        if (flagged == 0) {
            _mm_storeu_ps(dst + g, ra);
            _mm_storeu_ps(dst + g + 4, rb);
            continue;
        }
        lnWriteFlagged(src + g, dst + g, 4, ra, flagged & 0xF, code, inf);
        lnWriteFlagged(src + g + 4, dst + g + 4, 4, rb, flagged >> 4, code, inf);
    }
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
