// Modulus and argument of interleaved complex pairs. 128-bit code in every
// set (VEX-encoded in Avx). The variant kernels build this file once more,
// as the fourth copy of the level entry tables.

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

} // namespace KERNEL_SET
} // namespace SimdKernels
