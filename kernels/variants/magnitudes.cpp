// Magnitudes of split float and double, interleaved double, ComplexI16 (to
// float) and ComplexI32 (scaled to int32) data. Out of place; Sse41, Sse3
// and Sse3Lea.

#include "kernels/vector/csr_guard.h"
#include "kernels/variants/driver.h"
#include "kernels/variants/magnitude_lanes.h"
#include "kernels/variants/select.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// ---- float magnitudes ------------------------------------------------------------

// sqrt(re^2 + im^2) by the refined estimate; lanes whose sum of squares is
// not normal are redone from the parts in double (a tiny or overflowing sum
// gets its true magnitude, +inf only when that overflows), except lanes of
// two zero parts, which the estimate step already gives +0.
inline __m128 splitMagnitude(__m128 re, __m128 im) {
    const __m128 m = _mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im));
    const __m128 zero = _mm_cmpeq_ps(m, _mm_setzero_ps());
    const __m128 y = refinedRoot(m, select4(zero, _mm_set1_ps(3.0f), m), _mm_set1_ps(0.5f));
    return magnitudesOutOfRangeRedone(re, im, m, y);
}

struct MagnitudeSplit {
    static constexpr Shape kShape = Shape::of(4, 8).sourceLoads(Loads::kAlignedUnalignedOrSplit);
    static constexpr int kSources = 2;
    template <int R> void apply(__m128i (&v)[R], const __m128i (&w)[R]) const {
        for (int r = 0; r < R; ++r) {
            v[r] = _mm_castps_si128(splitMagnitude(_mm_castsi128_ps(v[r]), _mm_castsi128_ps(w[r])));
        }
    }
};

// P = re^2 + im^2 by one multiply-add, converted in the current rounding
// mode and made positive (the wrapped 2^31 back to 2^31); a zero P takes
// the estimate of 0.5 so that its result stays 0.
struct MagnitudeComplexI16ToF32 {
    static constexpr Shape kShape = Shape::of(4, 8).sourceLoads(Loads::kAlignedOrSplit);
    __m128i operator()(__m128i v) const {
        const __m128 x = _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_cvtepi32_ps(squaredMagnitudesI16(v)));
        const __m128 zero = _mm_cmpeq_ps(x, _mm_setzero_ps());
        return _mm_castps_si128(refinedRoot(x, select4(zero, _mm_set1_ps(0.5f), x), _mm_set1_ps(0.5f)));
    }
};

// ---- double magnitudes -----------------------------------------------------------

struct MagnitudeSplitF64 {
    static constexpr Shape kShape = Shape::of(8, 2).alignSource().headOneIfAny(8);
    static constexpr int kSources = 2;
    template <int R> void apply(__m128i (&v)[R], const __m128i (&w)[R]) const {
        for (int r = 0; r < R; ++r) {
            const __m128d a = _mm_castsi128_pd(v[r]), b = _mm_castsi128_pd(w[r]);
            v[r] = _mm_castpd_si128(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(a, a), _mm_mul_pd(b, b))));
        }
    }
};

inline double magnitudeF64(const char* p) {
    double re, im;
    std::memcpy(&re, p, 8);
    std::memcpy(&im, p + 8, 8);
    return rootOf(re * re + im * im);
}

// Two interleaved values: re^2 + im^2 of each, then both roots.
inline __m128d magnitudesF64(__m128d z0, __m128d z1) {
    const __m128d q0 = _mm_mul_pd(z0, z0), q1 = _mm_mul_pd(z1, z1);
    return _mm_sqrt_pd(_mm_add_pd(_mm_unpacklo_pd(q0, q1), _mm_unpackhi_pd(q0, q1)));
}

} // namespace

void magnitudeSplit(const float* re, const float* im, float* dst, int32_t n) {
    mapElements(MagnitudeSplit{}, re, dst, n, im);
}

void magnitudeComplexI16ToF32(const ComplexI16* src, float* dst, int32_t n) {
    mapLanes(MagnitudeComplexI16ToF32{}, src, dst, n);
}

void magnitudeSplitF64(const double* re, const double* im, double* dst, int32_t n) {
    // The head aligns re, or im when re is not 8-byte aligned.
    if ((addr(re) & 7) != 0) {
        mapElements(MagnitudeSplitF64{}, im, dst, n, re);
    } else {
        mapElements(MagnitudeSplitF64{}, re, dst, n, im);
    }
}

void magnitudeComplexF64(const ComplexF64* src, double* dst, int32_t n) {
    if (n <= 0) {
        return;
    }
    const size_t count = static_cast<size_t>(n);
    const char* const s0 = reinterpret_cast<const char*>(src);
    size_t i = 0;
    if ((addr(dst) & 8) != 0) {
        const double m = magnitudeF64(s0);
        std::memcpy(dst, &m, 8);
        i = 1;
    }
    const bool aligned = (addr(dst + i) & 15) == 0 && (addr(s0 + 16 * i) & 15) == 0;
    for (; i + 2 <= count; i += 2) {
        const char* s = s0 + 16 * i;
        const __m128d z0 = aligned ? _mm_load_pd(reinterpret_cast<const double*>(s))
                                   : _mm_loadu_pd(reinterpret_cast<const double*>(s));
        const __m128d z1 = aligned ? _mm_load_pd(reinterpret_cast<const double*>(s + 16))
                                   : _mm_loadu_pd(reinterpret_cast<const double*>(s + 16));
        _mm_storeu_pd(dst + i, magnitudesF64(z0, z1));
    }
    if (i < count) {
        const double m = magnitudeF64(s0 + 16 * i);
        std::memcpy(dst + i, &m, 8);
    }
}

void magnitudeComplexI32Scaled(const ComplexI32* src, int32_t* dst, int32_t n, int32_t sf) {
    if (n <= 0) {
        return;
    }
    const NearestRounding nearest;
    // Out of -1023..1022 the factor's field would wrap; the edge factors
    // already give the saturated or zero results of the exact scaling.
    const int32_t f = sf < -1023 ? -1023 : sf > 1022 ? 1022 : sf;
    const __m128d factor = _mm_set1_pd(powerOfTwoDouble(f));
    const __m128d limit = _mm_set1_pd(2147483647.0);
    const auto two = [&](__m128i parts) { // (re0, im0, re1, im1)
        const __m128d z0 = _mm_cvtepi32_pd(parts), z1 = _mm_cvtepi32_pd(_mm_unpackhi_epi64(parts, parts));
        const __m128d m = magnitudesF64(z0, z1);
        return _mm_cvtpd_epi32(_mm_min_pd(_mm_mul_pd(m, factor), limit));
    };
    const size_t count = static_cast<size_t>(n);
    size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const __m128i r = two(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        const int64_t w = _mm_cvtsi128_si64(r);
        std::memcpy(dst + i, &w, 8);
    }
    if (i < count) {
        int64_t parts;
        std::memcpy(&parts, src + i, 8);
        const int32_t r = _mm_cvtsi128_si32(two(_mm_set1_epi64x(parts)));
        std::memcpy(dst + i, &r, 4);
    }
}

} // namespace KERNEL_SET
} // namespace SimdKernels
