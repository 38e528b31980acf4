// Modulus and argument of interleaved complex pairs. 128-bit code in every
// set (VEX-encoded in Avx), and in Sse3Lea (see variants.h).

#include "kernels/kernel_sets.h"
#include "kernels/vector/csr_guard.h"
#include "kernels/vector/magnitude_core.h"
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

// Four interleaved pairs (eight floats from s) and their squared moduli.
struct Squares4 {
    __m128 re, im, p;
};
inline Squares4 squares4(const float* s) {
    const __m128 x0 = _mm_loadu_ps(s), x1 = _mm_loadu_ps(s + 4);
    const __m128 re = _mm_shuffle_ps(x0, x1, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 im = _mm_shuffle_ps(x0, x1, _MM_SHUFFLE(3, 1, 3, 1));
    return {re, im, _mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im))};
}

// The exact path: the correctly rounded root of p, and for a p that
// underflowed or overflowed from non-zero finite parts the root taken from
// the parts in double, so (1e-25, 0) gives 1e-25, not 0, and (3e19, 4e19)
// gives 5e19, not +inf.
inline __m128 exactRoots(const Squares4& q) { return magnitudesOutOfRangeRedone(q.re, q.im, q.p, _mm_sqrt_ps(q.p)); }

// Squares for which the estimate is unsafe: zero and subnormal (NaN or lost
// accuracy), NaN, and +inf (the estimate of its root is 0, giving NaN).
inline __m128 needsExactRoot(__m128 p, bool atMostMinNormal) {
    const __m128 minNormal = _mm_set1_ps(loadBits(0x00800000u));
    const __m128 small = atMostMinNormal ? _mm_cmple_ps(p, minNormal) : _mm_cmplt_ps(p, minNormal);
    const __m128 inf = _mm_cmpeq_ps(p, _mm_set1_ps(loadBits(0x7F800000u)));
    return _mm_or_ps(_mm_or_ps(small, _mm_cmpunord_ps(p, p)), inf);
}

// needsExactRoot(p, true) as one integer test: the bits of a p above the
// smallest normal and below +inf, moved by 0x7F7FFFFF, are the signed
// values up to INT32_MIN + 0x7EFFFFFE; every other pattern (zero,
// subnormal, +inf, NaN, any sign bit) lies above.
inline __m128i needsExactRootInGroup(__m128 p) {
    const __m128i moved = _mm_add_epi32(_mm_castps_si128(p), _mm_set1_epi32(0x7F7FFFFF));
    return _mm_cmpgt_epi32(moved, _mm_set1_epi32(static_cast<int32_t>(0xFEFFFFFEu)));
}

inline float magnitudeOne(const float* pair) {
    const float re = ld(pair), im = ld(pair + 1);
    const Squares4 q = {_mm_set_ss(re), _mm_set_ss(im), _mm_set_ss(re * re + im * im)};
    const bool exact = _mm_movemask_ps(needsExactRoot(q.p, false)) & 1;
    return _mm_cvtss_f32(exact ? exactRoots(q) : rootEstimate(q.p));
}

// No scale, or every modulus times c after its own rounding.
struct Unscaled {
    float one(float m) const { return m; }
    __m128 four(__m128 m) const { return m; }
#if defined(__AVX__)
    __attribute__((always_inline)) __m256 eight(__m256 m) const { return m; }
#endif
};
struct Scaled {
    float c;
    float one(float m) const { return m * c; }
    __m128 four(__m128 m) const { return _mm_mul_ps(m, _mm_set1_ps(c)); }
#if defined(__AVX__)
    __attribute__((always_inline)) __m256 eight(__m256 m) const { return _mm256_mul_ps(m, _mm256_set1_ps(c)); }
#endif
};

// Eight pairs from s into d: exact roots for all eight when any square
// needs one, else the estimate for all eight. Always inlined: the caller
// clears the upper halves its 256-bit form leaves, also in unoptimised builds.
template <class Scale>
__attribute__((always_inline)) inline void magnitudeGroup(const float* s, float* d, Scale scale) {
#if defined(__AVX__)
    // The same group in one 256-bit vector: the same operations per lane
    // (the wide estimate is the narrow one lane by lane), half the
    // instructions. Pairs 0-1 with 4-5 and 2-3 with 6-7 in the halves, so
    // one shuffle per half puts re and im in pair order.
    const __m256 lo = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(s)), _mm_loadu_ps(s + 8), 1);
    const __m256 hi = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(s + 4)), _mm_loadu_ps(s + 12), 1);
    const __m256 re = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 im = _mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256 p = _mm256_add_ps(_mm256_mul_ps(re, re), _mm256_mul_ps(im, im));
    const __m256 minNormal = _mm256_set1_ps(loadBits(0x00800000u));
    const __m256 unsafe = _mm256_or_ps(_mm256_or_ps(_mm256_cmp_ps(p, minNormal, _CMP_LE_OQ), _mm256_cmp_ps(p, p, _CMP_UNORD_Q)),
                                       _mm256_cmp_ps(p, _mm256_set1_ps(loadBits(0x7F800000u)), _CMP_EQ_OQ));
    if (_mm256_movemask_ps(unsafe) == 0) {
        const __m256 a = _mm256_rsqrt_ps(p);
        const __m256 pa = _mm256_mul_ps(p, a);
        _mm256_storeu_ps(d, scale.eight(_mm256_mul_ps(_mm256_mul_ps(pa, _mm256_set1_ps(-0.5f)),
                                                      _mm256_sub_ps(_mm256_mul_ps(a, pa), _mm256_set1_ps(3.0f)))));
        return;
    }
#endif
    const Squares4 q0 = squares4(s), q1 = squares4(s + 8);
    if (_mm_movemask_epi8(_mm_or_si128(needsExactRootInGroup(q0.p), needsExactRootInGroup(q1.p))) != 0) {
        _mm_storeu_ps(d, scale.four(exactRoots(q0)));
        _mm_storeu_ps(d + 4, scale.four(exactRoots(q1)));
    } else {
        _mm_storeu_ps(d, scale.four(rootEstimate(q0.p)));
        _mm_storeu_ps(d + 4, scale.four(rootEstimate(q1.p)));
    }
}

// Each group reads its sixteen floats before it writes its eight, so dst
// may be srcComplex.
template <class Scale>
void magnitudeKernel(const float* src, float* dst, size_t n, Scale scale) {
    const UpperHalvesCleared clean;
    size_t i = 0;
    // Singles until the destination is 16-byte aligned; a destination that
    // is not even 4-byte aligned never gets there and goes straight on.
    if ((addr(dst) & 3) == 0) {
        for (; i < n && (addr(dst + i) & 15) != 0; ++i) {
            st(dst + i, scale.one(magnitudeOne(src + 2 * i)));
        }
    }
    for (; i + 8 <= n; i += 8) {
        magnitudeGroup(src + 2 * i, dst + i, scale);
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
        magnitudeGroup(in, out, scale);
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
    magnitudeKernel(srcComplex, dst, static_cast<size_t>(n), Unscaled{});
    return kKernelOk;
}

#if !defined(SIMDKERNELS_WITHOUT_SCALED_MAGNITUDE)
KernelStatus magnitudeScaled(const float* srcComplex, float* dst, int32_t n, float c) {
    if (srcComplex == nullptr || dst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    const UpperHalvesCleared clean;
    magnitudeKernel(srcComplex, dst, static_cast<size_t>(n), Scaled{c});
    return kKernelOk;
}
#endif

KernelStatus phase(const float* srcComplex, float* dst, int32_t n) {
    if (srcComplex == nullptr || dst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    // Invalid and underflow raised by NaN compares and tiny quotients go;
    // flags the caller had stay.
    const RaisedFlagsCleared flags(kCsrInvalid | kCsrUnderflow);
    const UpperHalvesCleared clean;
    phaseKernel(srcComplex, dst, static_cast<size_t>(n));
    return kKernelOk;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
