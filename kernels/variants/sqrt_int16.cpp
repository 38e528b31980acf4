// Scaled 16-bit integer square roots: a first integer from the
// reciprocal-square-root estimate (refined once where the root can exceed
// about 1365, so that it stays within one of the rounded value), then one
// exact integer test. Every result is the rounded root, ties to even,
// whatever the estimate, so the grouping of elements changes nothing.

#include "kernels/variants/driver.h"
#include "kernels/variants/int_output.h"
#include "kernels/variants/lane_forms.h"
#include "kernels/variants/root_correction.h"
#include "kernels/variants/select.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// How the first integer is formed, chosen once per call.
enum class RootRow {
    kZero,          // every result 0 (large positive scale factors)
    kSaturated,     // every non-zero (positive) element saturates
    kPlain,         // r = trunc(X est(X)), nearest by X - r > r^2
    kHalvedTieEven, // sf 1..8: r from the root, corrected to nearest even
    kRefined,       // r = trunc(refined root of X), nearest by X - r > r^2
    kRefinedWide,   // uint16, sf -8..-15: the scaling folded into the refinement
};

// ---- int16 ------------------------------------------------------------------------

// x+ = max(x, 0). sf 0: X = x+; 1: t = trunc(x+ est(x+)), r = t >> 1; 2..8:
// X = x+ 4^-sf in float, r = trunc(X est(X)); -1, -2: X = x+ 4^n in 32 bits;
// -3..-15: X = x+ 4^n (x+ first limited to 2^(31 - 2n) - 1 from n = 9),
// refined once. A step holding a zero takes exact roots instead of X est(X)
// (the estimate of 0 is infinite); the integer test makes both exact.
struct SqrtInt16Op {
    static constexpr Shape kShape = Shape::of(2, 8);
    static constexpr int kSources = 1;
    RootRow row;
    int32_t sf;
    int32_t* flag;

    // trunc of the root of four float values (refined: 2 0.5 sqrt(V)).
    static __m128i firstInteger(__m128 v, bool exact, bool refined) {
        if (exact) {
            return _mm_cvttps_epi32(_mm_sqrt_ps(v));
        }
        const __m128 y = _mm_rsqrt_ps(v);
        const __m128 root = refined ? refinedRoot(v, y, _mm_set1_ps(0.5f)) : _mm_mul_ps(v, y);
        return truncClamped(root, 0.0f, 32767.0f);
    }

    template <int R>
    void apply(__m128i (&v)[R]) const {
        static_assert(R == 1, "one register per block");
        const __m128i x = v[0];
        *flag |= _mm_movemask_epi8(x) & 0xAAAA; // the sign bytes
        const __m128i xp = _mm_max_epi16(x, _mm_setzero_si128());
        switch (row) {
        case RootRow::kZero:
            v[0] = _mm_setzero_si128();
            return;
        case RootRow::kSaturated:
            v[0] = _mm_and_si128(_mm_cmpgt_epi16(x, _mm_setzero_si128()), _mm_set1_epi16(32767));
            return;
        default:
            break;
        }
        const bool exact = anyLane(_mm_cmpeq_epi16(xp, _mm_setzero_si128()));
        if (row == RootRow::kHalvedTieEven) {
            const __m128 scale = _mm_set1_ps(powerOfTwoF(sf == 1 ? 0 : -2 * sf));
            const __m128i lo = firstInteger(_mm_mul_ps(_mm_cvtepi32_ps(lowI16(xp)), scale), exact, false);
            const __m128i hi = firstInteger(_mm_mul_ps(_mm_cvtepi32_ps(highI16(xp)), scale), exact, false);
            __m128i r = packI16(lo, hi);
            if (sf == 1) {
                r = _mm_srli_epi16(r, 1);
            }
            v[0] = tieEvenRootU16(xp, r, sf);
            return;
        }
        const int32_t n = -sf;
        __m128i limited = xp;
        if (n >= 9) {
            limited = _mm_min_epi16(xp, _mm_set1_epi16(static_cast<int16_t>((1 << (31 - 2 * n)) - 1)));
        }
        const __m128i shift = _mm_cvtsi32_si128(n > 0 ? 2 * n : 0);
        const __m128i big[2] = {_mm_sll_epi32(lowI16(limited), shift), _mm_sll_epi32(highI16(limited), shift)};
        __m128i r[2];
        for (int k = 0; k < 2; ++k) {
            r[k] = nearestRoot(big[k], firstInteger(_mm_cvtepi32_ps(big[k]), exact, row == RootRow::kRefined));
        }
        v[0] = packI16(r[0], r[1]); // 32768 saturates to 32767
    }
};

// The row of a scale factor; `wide`: the uint16 rows -8..-15 that fold
// the scaling into the refinement.
RootRow rowOf(int32_t sf, bool wide) {
    if (sf >= 9) {
        return RootRow::kZero;
    }
    if (sf <= -16) {
        return RootRow::kSaturated;
    }
    if (sf >= 1) {
        return RootRow::kHalvedTieEven;
    }
    if (sf >= -2) {
        return RootRow::kPlain;
    }
    return wide && sf <= -8 ? RootRow::kRefinedWide : RootRow::kRefined;
}

// ---- uint16 ------------------------------------------------------------------------

// Estimates are taken of V + 2^-119, so a zero never meets an infinite
// estimate and gives 0. sf 0: r = trunc(x est(x)); 1..8: t = trunc(x est(x))
// limited to 255, r = t >> sf, ties to even in 16 bits; -1, -2: X = x 4^n,
// r = trunc(X est(X)); -3..-7: refined once; -8..-15: y = est(x),
// v = (k (x y)) (3 - (x y) y) with k = 2^(n-1), limited to 65535, and
// X = x 4^n compared modulo 2^32 (X wraps only where v is limited).
struct SqrtUint16Op {
    static constexpr Shape kShape = Shape::of(2, 8);
    static constexpr int kSources = 1;
    RootRow row;
    int32_t sf;

    static __m128 estimateOf(__m128 v) { return _mm_rsqrt_ps(_mm_add_ps(v, _mm_set1_ps(loadBits(0x04000000u)))); }

    template <int R>
    void apply(__m128i (&v)[R]) const {
        static_assert(R == 1, "one register per block");
        const __m128i x = v[0];
        if (row == RootRow::kSaturated) {
            v[0] = _mm_andnot_si128(_mm_cmpeq_epi16(x, _mm_setzero_si128()), _mm_set1_epi16(-1));
            return;
        }
        const __m128i wide[2] = {lowU16(x), highU16(x)};
        if (row == RootRow::kHalvedTieEven) {
            __m128i t[2];
            for (int k = 0; k < 2; ++k) {
                const __m128 f = _mm_cvtepi32_ps(wide[k]);
                t[k] = truncClamped(_mm_mul_ps(f, estimateOf(f)), 0.0f, 255.0f);
            }
            const __m128i r = _mm_srl_epi16(packI16(t[0], t[1]), _mm_cvtsi32_si128(sf));
            v[0] = tieEvenRootU16(x, r, sf);
            return;
        }
        const int32_t n = -sf;
        __m128i r[2];
        for (int k = 0; k < 2; ++k) {
            if (row == RootRow::kRefinedWide) {
                const __m128 f = _mm_cvtepi32_ps(wide[k]);
                const __m128 root = refinedRoot(f, estimateOf(f), _mm_set1_ps(powerOfTwoF(n - 1)));
                const __m128i big = _mm_sll_epi32(wide[k], _mm_cvtsi32_si128(2 * n));
                r[k] = nearestRootModular(big, truncClamped(root, 0.0f, 65535.0f));
            } else {
                const __m128i big = _mm_sll_epi32(wide[k], _mm_cvtsi32_si128(n > 0 ? 2 * n : 0));
                const __m128 f = _mm_cvtepi32_ps(big);
                const __m128 y = estimateOf(f);
                const __m128 root = row == RootRow::kRefined ? refinedRoot(f, y, _mm_set1_ps(0.5f)) : _mm_mul_ps(f, y);
                r[k] = nearestRoot(big, _mm_cvttps_epi32(root));
            }
        }
        v[0] = packU16(r[0], r[1]); // 65536 saturates to 65535
    }
};

} // namespace

int32_t sqrtInt16Scaled(const int16_t* src, int16_t* dst, int32_t n, int32_t scaleFactor) {
    int32_t flag = 0;
    mapElements(SqrtInt16Op{rowOf(scaleFactor, false), scaleFactor, &flag}, src, dst, n);
    return flag;
}

void sqrtUint16Scaled(const uint16_t* src, uint16_t* dst, int32_t n, int32_t scaleFactor) {
    const RootRow row = rowOf(scaleFactor, true);
    if (row == RootRow::kZero) {
        if (n > 0) {
            std::memset(dst, 0, static_cast<size_t>(n) * 2); // the source is not read
        }
        return;
    }
    mapElements(SqrtUint16Op{row, scaleFactor}, src, dst, n);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
