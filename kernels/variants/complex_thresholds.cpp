// Complex float thresholds and magnitude clamps on groups of four elements
// (two registers): m of the four from one horizontal add of the squares,
// the test on all four at once, and for the clamp a refined
// reciprocal-square-root factor folded with the level. Pairs and single
// elements at the ends come repeated across the group.

#include <cmath>

#include "kernels/variants/driver.h"
#include "kernels/variants/select.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// m = re*re + im*im of the elements of x0 (lanes 0, 1) and x1 (lanes 2, 3).
inline __m128 squaredMagnitudes(__m128 x0, __m128 x1) { return _mm_hadd_ps(_mm_mul_ps(x0, x0), _mm_mul_ps(x1, x1)); }

// Below: copied unless m < L2 (a NaN m is copied); above: copied when
// m <= L2 (a NaN m is replaced).
template <bool kBelow> struct ThresholdComplexF32Op {
    static constexpr Shape kShape = Shape::of(8, 4).headOneIfAny(8);
    static constexpr int kSources = 1;
    __m128 squaredLevel;
    __m128i value;

    template <int R> void apply(__m128i (&v)[R]) const {
        const __m128 x0 = asFloats(v[0]), x1 = asFloats(v[R - 1]);
        const __m128 m = squaredMagnitudes(x0, x1);
        const __m128 copy = kBelow ? _mm_cmpnlt_ps(m, squaredLevel) : _mm_cmple_ps(m, squaredLevel);
        if (_mm_movemask_ps(copy) == 0xF) {
            return;
        }
        v[0] = selectBits(asBits(_mm_unpacklo_ps(copy, copy)), v[0], value);
        if constexpr (R == 2) {
            v[1] = selectBits(asBits(_mm_unpackhi_ps(copy, copy)), v[1], value);
        }
    }
};

template <bool kBelow>
void thresholdComplexF32(const ComplexF32* src, ComplexF32* dst, int32_t n, const float* level,
                         const ComplexF32* value) {
    const float l = readOnce(level);
    mapElements(ThresholdComplexF32Op<kBelow>{_mm_set1_ps(l * l), repeat8(value)}, src, dst, n);
}

// Lanes holding a normal float (not zero, subnormal, infinite or NaN).
inline __m128 normalLanes(__m128 x) {
    const __m128 a = _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    return _mm_and_ps(_mm_cmpge_ps(a, _mm_set1_ps(loadBits(0x00800000u))),
                      _mm_cmplt_ps(a, _mm_set1_ps(loadBits(0x7F800000u))));
}

// kAbove (mode 1): flagged when L2 < m; otherwise flagged when not
// (L2 <= m), and a flagged zero m gets |level| added to its real part and
// loses its flag. Every element of a group with a flag is multiplied by
// f = (r h) (3 - (x r) r), r the estimate of 1/sqrt(x), h = |level| / 2,
// x = m for flagged elements and L2 for the others. A lane whose x or f is
// not a normal float is redone from its parts in double: flagged ones
// scaled onto |level| (NaN parts stay NaN), the others left as they are.
template <bool kAbove, bool kInPlace> struct ClampMagnitudeF32Op {
    static constexpr Shape kShape = kInPlace ? Shape::of(8, 4).headOneIfAny(8).skipUnchanged(Skip::kUnchanged)
                                             : Shape::of(8, 4).headOneIfAny(8).alignSource();
    static constexpr int kSources = 1;

    __m128 squaredLevel;
    __m128 half;      // h
    __m128 absLevel4; // |level| in every lane
    double absLevel;
    bool levelSquareUnusable; // a non-zero level whose square is not normal

    template <int R> void apply(__m128i (&v)[R]) const {
        __m128 x0 = asFloats(v[0]), x1 = asFloats(v[R - 1]);
        const __m128 m = squaredMagnitudes(x0, x1);
        __m128 flags = kAbove ? _mm_cmplt_ps(squaredLevel, m) : _mm_cmpnle_ps(squaredLevel, m);
        if (_mm_movemask_ps(flags) == 0) {
            return;
        }
        if (!kAbove) {
            const __m128 zero = _mm_and_ps(flags, _mm_cmpeq_ps(m, _mm_setzero_ps()));
            if (_mm_movemask_ps(zero) != 0) {
                // Only the real parts: adding +0 would turn an imaginary -0 into +0.
                const __m128 realLanes = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0));
                const __m128 r0 = _mm_and_ps(_mm_unpacklo_ps(zero, zero), realLanes);
                const __m128 r1 = _mm_and_ps(_mm_unpackhi_ps(zero, zero), realLanes);
                x0 = selectBits(r0, _mm_add_ps(x0, absLevel4), x0);
                x1 = selectBits(r1, _mm_add_ps(x1, absLevel4), x1);
                flags = _mm_andnot_ps(zero, flags);
            }
        }
        const __m128 x = selectBits(flags, m, squaredLevel);
        const __m128 r = _mm_rsqrt_ps(x);
        const __m128 f =
            _mm_mul_ps(_mm_mul_ps(r, half), _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_mul_ps(x, r), r)));
        __m128 redo = _mm_andnot_ps(_mm_and_ps(normalLanes(x), normalLanes(f)), _mm_castsi128_ps(allOnes()));
        if (levelSquareUnusable) {
            redo = _mm_or_ps(redo, flags);
        }
        __m128 y0 = _mm_mul_ps(x0, _mm_unpacklo_ps(f, f));
        __m128 y1 = _mm_mul_ps(x1, _mm_unpackhi_ps(f, f));
        const int lanes = _mm_movemask_ps(redo);
        if (lanes != 0) {
            alignas(16) float in[8], out[8];
            _mm_store_ps(in, x0);
            _mm_store_ps(in + 4, x1);
            _mm_store_ps(out, y0);
            _mm_store_ps(out + 4, y1);
            const int flagged = _mm_movemask_ps(flags);
            for (int k = 0; k < 4; ++k) {
                if ((lanes >> k) & 1) {
                    redoLane(in + 2 * k, out + 2 * k, (flagged >> k) & 1);
                }
            }
            y0 = _mm_load_ps(out);
            y1 = _mm_load_ps(out + 4);
        }
        v[0] = asBits(y0);
        if constexpr (R == 2) {
            v[1] = asBits(y1);
        }
    }

    void redoLane(const float* in, float* out, bool flagged) const {
        if (!flagged) {
            out[0] = in[0];
            out[1] = in[1];
            return;
        }
        // Squares of floats are exact in double and stay in its normal range.
        double re = in[0], im = in[1];
        if (std::isinf(re) || std::isinf(im)) {
            // Beside an infinite part a finite one counts as zero, so only
            // the signs of the infinite parts give the direction (both
            // infinite: the diagonal). A NaN part still makes both NaN.
            re = std::isinf(re) ? std::copysign(1.0, re) : std::isnan(re) ? re : std::copysign(0.0, re);
            im = std::isinf(im) ? std::copysign(1.0, im) : std::isnan(im) ? im : std::copysign(0.0, im);
        }
        const double g = absLevel / rootOf(re * re + im * im);
        for (int p = 0; p < 2; ++p) {
            const double c = p == 0 ? re : im;
            // Zero parts stay, also under an infinite level (a NaN level
            // makes every part NaN).
            const bool keepZero = c == 0.0 && !std::isnan(g);
            out[p] = static_cast<float>(keepZero ? c : std::isinf(g) ? std::copysign(g, c) : c * g);
        }
    }
};

template <bool kInPlace>
void clampMagnitudeF32(const float* level, const ComplexF32* src, ComplexF32* dst, int32_t n, int32_t mode) {
    const float l = readOnce(level);
    const float a = std::fabs(l);
    const float l2 = l * l;
    const bool unusable = l != 0.0f && !std::isnan(l) && !std::isnormal(l2);
    const __m128 l2v = _mm_set1_ps(l2), half = _mm_set1_ps(0.5f * a), real = _mm_set1_ps(a);
    if (mode == 1) {
        mapElements(ClampMagnitudeF32Op<true, kInPlace>{l2v, half, real, a, unusable}, src, dst, n);
    } else {
        mapElements(ClampMagnitudeF32Op<false, kInPlace>{l2v, half, real, a, unusable}, src, dst, n);
    }
}

} // namespace

void thresholdBelowComplexF32(const ComplexF32* src, ComplexF32* dst, int32_t n, const float* level,
                              const ComplexF32* value) {
    const UpperHalvesCleared clean;
    thresholdComplexF32<true>(src, dst, n, level, value);
}

void thresholdAboveComplexF32(const ComplexF32* src, ComplexF32* dst, int32_t n, const float* level,
                              const ComplexF32* value) {
    const UpperHalvesCleared clean;
    thresholdComplexF32<false>(src, dst, n, level, value);
}

void clampMagnitudeComplexF32InPlace(const float* level, ComplexF32* srcDst, int32_t n, int32_t mode) {
    const UpperHalvesCleared clean;
    clampMagnitudeF32<true>(level, srcDst, srcDst, n, mode);
}

void clampMagnitudeComplexF32(const float* level, const ComplexF32* src, ComplexF32* dst, int32_t n, int32_t mode) {
    const UpperHalvesCleared clean;
    clampMagnitudeF32<false>(level, src, dst, n, mode);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
