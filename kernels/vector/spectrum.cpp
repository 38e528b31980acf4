// Modulus and argument of interleaved complex pairs. 128-bit code in every
// set (VEX-encoded in Avx). The variant kernels build this file once more,
// as the fourth copy of the level entry tables.

#include "kernels/kernel_sets.h"
#include "kernels/vector/phase_core.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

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

// Four pairs from s (eight floats) into out.
inline void phaseGroup(const PhaseConstants& c, const float* s, float* out) {
    const __m128 x0 = _mm_loadu_ps(s), x1 = _mm_loadu_ps(s + 4);
    phaseLanes(c, _mm_shuffle_ps(x0, x1, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(x0, x1, _MM_SHUFFLE(3, 1, 3, 1)), out);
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
