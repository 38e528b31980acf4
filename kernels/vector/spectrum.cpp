// Spectrum kernels and the dot product: modulus and argument of complex
// pairs, the packed-spectrum product and the inner product. 128-bit code in
// every set (VEX-encoded in Avx); only the dot product's walk over
// misaligned arrays differs between the sets.

#include <cmath>

#include "kernels/kernel_sets.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr uint32_t kSignBit = 0x80000000u;

// ---- magnitude -----------------------------------------------------------

// One Newton step on the reciprocal-square-root estimate:
// 0.5 * p * a * (3 - p * a^2) as (p * a * -0.5) * (a * (p * a) - 3).
inline __m128 rootEstimate(__m128 p) {
    const __m128 a = _mm_rsqrt_ps(p);
    const __m128 pa = _mm_mul_ps(p, a);
    return _mm_mul_ps(_mm_mul_ps(pa, _mm_set1_ps(-0.5f)), _mm_sub_ps(_mm_mul_ps(a, pa), _mm_set1_ps(3.0f)));
}

// Squared moduli of four interleaved pairs (eight floats from s).
inline __m128 squares4(const float* s) {
    const __m128 x0 = _mm_loadu_ps(s), x1 = _mm_loadu_ps(s + 4);
    const __m128 q0 = _mm_mul_ps(x0, x0), q1 = _mm_mul_ps(x1, x1);
    return _mm_add_ps(_mm_shuffle_ps(q0, q1, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(q0, q1, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Squares for which the estimate is unsafe: zero and subnormal (NaN or lost
// accuracy), NaN, and +inf (the estimate of its root is 0, giving NaN).
inline __m128 needsExactRoot(__m128 p, bool atMostMinNormal) {
    const __m128 minNormal = _mm_set1_ps(loadBits(0x00800000u));
    const __m128 small = atMostMinNormal ? _mm_cmple_ps(p, minNormal) : _mm_cmplt_ps(p, minNormal);
    const __m128 inf = _mm_cmpeq_ps(p, _mm_set1_ps(loadBits(0x7F800000u)));
    return _mm_or_ps(_mm_or_ps(small, _mm_cmpunord_ps(p, p)), inf);
}

inline float magnitudeOne(const float* pair) {
    const float re = ld(pair), im = ld(pair + 1);
    const __m128 p = _mm_set_ss(re * re + im * im);
    const bool exact = _mm_movemask_ps(needsExactRoot(p, false)) & 1;
    return _mm_cvtss_f32(exact ? _mm_sqrt_ss(p) : rootEstimate(p));
}

// Eight pairs from s into d: exact roots for all eight when any square
// needs one, else the estimate for all eight.
inline void magnitudeGroup(const float* s, float* d) {
    const __m128 p0 = squares4(s), p1 = squares4(s + 8);
    if (_mm_movemask_ps(_mm_or_ps(needsExactRoot(p0, true), needsExactRoot(p1, true))) != 0) {
        _mm_storeu_ps(d, _mm_sqrt_ps(p0));
        _mm_storeu_ps(d + 4, _mm_sqrt_ps(p1));
    } else {
        _mm_storeu_ps(d, rootEstimate(p0));
        _mm_storeu_ps(d + 4, rootEstimate(p1));
    }
}

// Each group reads its sixteen floats before it writes its eight, so dst
// may be srcComplex.
void magnitudeKernel(const float* src, float* dst, size_t n) {
    const UpperHalvesCleared clean;
    size_t i = 0;
    // Singles until the destination is 16-byte aligned; a destination that
    // is not even 4-byte aligned never gets there and goes straight on.
    if ((addr(dst) & 3) == 0) {
        for (; i < n && (addr(dst + i) & 15) != 0; ++i) {
            st(dst + i, magnitudeOne(src + 2 * i));
        }
    }
    for (; i + 8 <= n; i += 8) {
        magnitudeGroup(src + 2 * i, dst + i);
    }
    if (i < n) {
        // The last 1 to 7 pairs, filled up by repeating the last pair.
        const size_t m = n - i;
        float in[16], out[8];
        for (size_t j = 0; j < 8; ++j) {
            const size_t from = j < m ? j : m - 1;
            in[2 * j] = ld(src + 2 * (i + from));
            in[2 * j + 1] = ld(src + 2 * (i + from) + 1);
        }
        magnitudeGroup(in, out);
        for (size_t j = 0; j < m; ++j) {
            st(dst + i + j, out[j]);
        }
    }
}

// ---- phase ---------------------------------------------------------------

struct PhaseConstants {
    __m128 p1 = _mm_set1_ps(loadBits(0x3F8F63D4u));
    __m128 p2 = _mm_set1_ps(loadBits(0x3E8F9E4Bu));
    __m128 p3 = _mm_set1_ps(loadBits(0x3C0C443Bu));
    __m128 q1 = _mm_set1_ps(loadBits(0x3FBA0E7Du));
    __m128 q2 = _mm_set1_ps(loadBits(0x3F10A5DFu));
    __m128 q3 = _mm_set1_ps(loadBits(0x3D48C6ABu));
    __m128 one = _mm_set1_ps(1.0f);
    __m128 two = _mm_set1_ps(2.0f);
    __m128 halfPi = _mm_set1_ps(loadBits(0x3FC90FDBu));
    __m128 pi = _mm_set1_ps(loadBits(0x40490FDBu));
    __m128 exactDivision = _mm_set1_ps(loadBits(0x7B4097CEu)); // 1e36
    __m128 abs = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(kSignBit)));
    __m128 inf = _mm_set1_ps(loadBits(0x7F800000u));
};

inline __m128 refinedReciprocal(const PhaseConstants& c, __m128 x) {
    const __m128 y0 = _mm_rcp_ps(x);
    return _mm_mul_ps(_mm_sub_ps(c.two, _mm_mul_ps(x, y0)), y0);
}

// atan(u) on [0, 1]: u P(z) / Q(z), z = u^2, the division by a refined
// reciprocal estimate.
inline __m128 atanUnit(const PhaseConstants& c, __m128 u) {
    const __m128 z = _mm_mul_ps(u, u);
    __m128 p = _mm_add_ps(_mm_mul_ps(c.p3, z), c.p2);
    p = _mm_add_ps(_mm_mul_ps(p, z), c.p1);
    p = _mm_add_ps(_mm_mul_ps(p, z), c.one);
    __m128 q = _mm_add_ps(_mm_mul_ps(c.q3, z), c.q2);
    q = _mm_add_ps(_mm_mul_ps(q, z), c.q1);
    q = _mm_add_ps(_mm_mul_ps(q, z), c.one);
    return _mm_mul_ps(_mm_mul_ps(u, p), refinedReciprocal(c, q));
}

// The angle of t = |im| / |re| >= 0: atan(t) for t <= 1, pi/2 - atan(1/t)
// above.
inline __m128 angleOfRatio(const PhaseConstants& c, __m128 t) {
    const __m128 small = _mm_cmple_ps(t, c.one);
    if (_mm_movemask_ps(small) == 0xF) {
        return atanUnit(c, t);
    }
    const __m128 u = select4(small, t, refinedReciprocal(c, t));
    const __m128 a = atanUnit(c, u);
    return select4(small, a, _mm_sub_ps(c.halfPi, a));
}

// The tabled results of zero, infinite and NaN parts; s is im's sign.
float phaseSpecial(float re, float im) {
    const uint32_t s = bitsOf(im) & kSignBit;
    const auto clearedNaN = [](float v) { return loadBits(bitsOf(v) & 0x7FFFFFFFu); };
    const auto signed_ = [s](uint32_t magnitude) { return loadBits(magnitude | s); };
    if (std::isnan(re)) {
        return clearedNaN(re);
    }
    if (std::isnan(im)) {
        return clearedNaN(im);
    }
    if (re == 0.0f) {
        return im == 0.0f ? 0.0f : signed_(0x3FC90FDBu);
    }
    if (std::isinf(re)) {
        const bool imInf = std::isinf(im);
        if (re < 0.0f) {
            return signed_(imInf ? 0x4016CBE4u : 0x40490FDBu);
        }
        return imInf ? signed_(0x3F490FDBu) : 0.0f;
    }
    return signed_(0x3FC90FDBu); // finite, nonzero re; infinite im
}

// The angle of one pair whose ratio the vector steps could not form (a
// subnormal or very small real part): the exact quotient, and pi/2 where
// it overflows. Finite parts, re not zero.
float phaseOfTinyReal(const PhaseConstants& c, float re, float im) {
    const float t = std::fabs(im) / std::fabs(re);
    float th = loadBits(0x3FC90FDBu);
    if (!std::isinf(t)) {
        th = _mm_cvtss_f32(angleOfRatio(c, _mm_set_ss(t)));
    }
    if (re < 0.0f) {
        th = loadBits(0x40490FDBu) - th;
    }
    return loadBits(bitsOf(th) | (bitsOf(im) & kSignBit));
}

// Four pairs from s (eight floats) into out.
void phaseGroup(const PhaseConstants& c, const float* s, float* out) {
    const __m128 x0 = _mm_loadu_ps(s), x1 = _mm_loadu_ps(s + 4);
    const __m128 re = _mm_shuffle_ps(x0, x1, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 im = _mm_shuffle_ps(x0, x1, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 neg = _mm_cmplt_ps(re, _mm_setzero_ps());
    const __m128 si = _mm_and_ps(im, c.sign);
    const __m128 ai = _mm_and_ps(im, c.abs);
    __m128 ar = _mm_and_ps(re, c.abs);
    const __m128 zero = _mm_cmpeq_ps(ar, _mm_setzero_ps());
    ar = select4(zero, c.one, ar);
    const __m128 divide = _mm_or_ps(_mm_cmpge_ps(ar, c.exactDivision), _mm_cmpunord_ps(ar, ar));
    const __m128 t = _mm_movemask_ps(divide) != 0 ? _mm_div_ps(ai, ar) : _mm_mul_ps(ai, refinedReciprocal(c, ar));
    const __m128 th = angleOfRatio(c, t);
    const __m128 result = _mm_or_ps(select4(neg, _mm_sub_ps(c.pi, th), th), si);
    _mm_storeu_ps(out, result);
    // Special parts take the table; a ratio that is not a finite number
    // >= 0 although both parts are finite takes the exact quotient.
    const __m128 special = _mm_or_ps(
        _mm_or_ps(zero, _mm_cmpnlt_ps(ar, c.inf)), _mm_cmpnlt_ps(ai, c.inf)); // also NaN parts
    const __m128 badRatio = _mm_andnot_ps(special, _mm_cmpnge_ps(t, _mm_setzero_ps()));
    const __m128 badRatio2 = _mm_andnot_ps(special, _mm_cmpnlt_ps(t, c.inf));
    const int fix = _mm_movemask_ps(special) | _mm_movemask_ps(_mm_or_ps(badRatio, badRatio2));
    if (fix == 0) {
        return;
    }
    const int tabled = _mm_movemask_ps(special);
    for (int j = 0; j < 4; ++j) {
        if ((fix >> j) & 1) {
            const float r = ld(s + 2 * j), i = ld(s + 2 * j + 1);
            out[j] = ((tabled >> j) & 1) ? phaseSpecial(r, i) : phaseOfTinyReal(c, r, i);
        }
    }
}

void phaseKernel(const float* src, float* dst, size_t n) {
    const UpperHalvesCleared clean; // the compiler may fill the local group with 256-bit moves
    const PhaseConstants c;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        float out[4];
        phaseGroup(c, src + 2 * i, out);
        _mm_storeu_ps(dst + i, _mm_loadu_ps(out));
    }
    if (i < n) {
        // 1 to 3 pairs in a local group filled with (1, 1).
        const size_t m = n - i;
        float in[8] = {1, 1, 1, 1, 1, 1, 1, 1}, out[4];
        for (size_t j = 0; j < 2 * m; ++j) {
            in[j] = ld(src + 2 * i + j);
        }
        phaseGroup(c, in, out);
        for (size_t j = 0; j < m; ++j) {
            st(dst + i + j, out[j]);
        }
    }
}

// ---- packed-spectrum product ---------------------------------------------

// b = a * b for `pairs` complex pairs, four per step: (ar br - ai bi,
// ai br + ar bi).
void complexProductKernel(const float* a, float* b, size_t pairs) {
    size_t k = 0;
    for (; k + 4 <= pairs; k += 4) {
        for (size_t h = 0; h < 8; h += 4) {
            const __m128 x = _mm_loadu_ps(a + 2 * k + h), y = _mm_loadu_ps(b + 2 * k + h);
            const __m128 xr = _mm_moveldup_ps(x), xi = _mm_movehdup_ps(x);
            const __m128 ys = _mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 3, 0, 1));
            // (xr yr - xi yi, xr yi + xi yr): the sums of the formula, commuted.
            _mm_storeu_ps(b + 2 * k + h, _mm_addsub_ps(_mm_mul_ps(xr, y), _mm_mul_ps(xi, ys)));
        }
    }
    for (; k < pairs; ++k) {
        const float ar = ld(a + 2 * k), ai = ld(a + 2 * k + 1);
        const float br = ld(b + 2 * k), bi = ld(b + 2 * k + 1);
        st(b + 2 * k, ar * br - ai * bi);
        st(b + 2 * k + 1, ai * br + ar * bi);
    }
}

// ---- dot product ---------------------------------------------------------

// Sixteen running sums acc[j][l]; `first` and `second` the arrays in the
// roles the walk gave them (products commute).
struct DotSums {
    __m128 acc[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};

    void single(float p) { acc[0] = _mm_add_ss(acc[0], _mm_set_ss(p)); }
    // Pairs into acc[0][0] (even position) and acc[0][1] (odd), an odd last
    // product into acc[0][0].
    void pairs(const float* a, const float* b, size_t count) {
        size_t i = 0;
        for (; i + 2 <= count; i += 2) {
            acc[0] = _mm_add_ps(acc[0], _mm_mul_ps(load2(a + i), load2(b + i)));
        }
        if (i < count) {
            single(ld(a + i) * ld(b + i));
        }
    }
    template <bool kAlignedFirst>
    void sixteen(const float* a, const float* b) {
        for (int j = 0; j < 4; ++j) {
            const __m128 x = kAlignedFirst ? _mm_load_ps(a + 4 * j) : _mm_loadu_ps(a + 4 * j);
            acc[j] = _mm_add_ps(acc[j], _mm_mul_ps(x, _mm_load_ps(b + 4 * j)));
        }
    }
    // Steps of 16 while 16 remain from i, then the pairs.
    template <bool kAlignedFirst>
    void blocked(const float* a, const float* b, size_t i, size_t n) {
        for (; i + 16 <= n; i += 16) {
            sixteen<kAlignedFirst>(a + i, b + i);
        }
        pairs(a + i, b + i, n - i);
    }
    float reduce() const {
        const __m128 s = _mm_add_ps(_mm_add_ps(acc[0], acc[1]), _mm_add_ps(acc[2], acc[3]));
        alignas(16) float l[4];
        _mm_store_ps(l, s);
        return (l[1] + l[3]) + (l[0] + l[2]);
    }
};

// n <= 15: even and odd running sums.
float dotShort(const float* a, const float* b, size_t n) {
    if (n == 1) {
        return ld(a) * ld(b);
    }
    float s0 = 0.0f, s1 = 0.0f;
    size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        s0 = s0 + ld(a + i) * ld(b + i);
        s1 = s1 + ld(a + i + 1) * ld(b + i + 1);
    }
    if (i < n) {
        s1 = s1 + ld(a + i) * ld(b + i);
    }
    return s1 + s0;
}

float dotLong(const float* a, const float* b, size_t n) {
    DotSums sums;
    const bool aligned16 = ((addr(a) | addr(b)) & 15) == 0;
    if (aligned16) {
        sums.blocked<true>(a, b, 0, n);
        return sums.reduce();
    }
#if defined(__SSE4_1__)
    // Avx and Sse41.
    if (((addr(a) | addr(b)) & 3) != 0) {
        sums.pairs(a, b, n);
        return sums.reduce();
    }
    const float* first = a;
    const float* second = b;
    if ((addr(b) & 15) != 0 && (addr(a) & 15) == 0) {
        first = b;
        second = a;
    }
    size_t i = 0;
    for (; (addr(second + i) & 15) != 0; ++i) {
        sums.single(ld(first + i) * ld(second + i));
    }
    if ((addr(first + i) & 15) == 0) {
        sums.blocked<true>(first, second, i, n);
        return sums.reduce();
    }
    sums.acc[0] = _mm_add_ps(sums.acc[0], _mm_mul_ps(_mm_loadu_ps(first + i), _mm_load_ps(second + i)));
    i += 4;
    for (; i + 16 <= n; i += 12) {
        for (int j = 0; j < 3; ++j) {
            sums.acc[j] = _mm_add_ps(sums.acc[j], _mm_mul_ps(_mm_loadu_ps(first + i + 4 * j), _mm_load_ps(second + i + 4 * j)));
        }
    }
    sums.pairs(first + i, second + i, n - i);
    return sums.reduce();
#else
    // Sse3.
    const float* first = a;
    const float* second = b;
    if ((addr(b) & 3) != 0 && (addr(a) & 3) == 0) {
        first = b;
        second = a;
    }
    size_t i = 0;
    for (; i < n && (addr(second + i) & 15) != 0; ++i) {
        sums.single(ld(first + i) * ld(second + i));
    }
    if (i < n) {
        sums.blocked<false>(first, second, i, n);
    }
    return sums.reduce();
#endif
}

} // namespace

KernelStatus magnitude(const float* srcComplex, float* dst, int32_t n) {
    if (srcComplex == nullptr || dst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    const UpperHalvesCleared clean;
    magnitudeKernel(srcComplex, dst, static_cast<size_t>(n));
    return kKernelOk;
}

KernelStatus phase(const float* srcComplex, float* dst, int32_t n) {
    if (srcComplex == nullptr || dst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    {
        const UpperHalvesCleared clean;
        phaseKernel(srcComplex, dst, static_cast<size_t>(n));
    }
    const uint32_t csr = _mm_getcsr();
    if (csr & 0x11u) {
        _mm_setcsr(csr & 0xFFEEu); // invalid and underflow
    }
    return kKernelOk;
}

KernelStatus mulPackedSpectrum(const float* src, float* srcDst, int32_t n) {
    if (src == nullptr || srcDst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    const UpperHalvesCleared clean;
    st(srcDst, ld(src) * ld(srcDst));
    const bool even = (n & 1) == 0;
    if (even) {
        st(srcDst + 1, ld(src + 1) * ld(srcDst + 1));
    }
    const size_t pairs = static_cast<size_t>(even ? (n - 2) / 2 : (n - 1) / 2);
    const size_t from = even ? 2 : 1;
    if (pairs > 0) {
        complexProductKernel(src + from, srcDst + from, pairs);
    }
    return kKernelOk;
}

KernelStatus dot(const float* a, const float* b, int32_t n, float* out) {
    if (a == nullptr || b == nullptr || out == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    const UpperHalvesCleared clean;
    const size_t count = static_cast<size_t>(n);
    st(out, count <= 15 ? dotShort(a, b, count) : dotLong(a, b, count));
    return kKernelOk;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
