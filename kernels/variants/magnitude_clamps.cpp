// Complex magnitude clamps: a block is tested with vector comparisons, and
// only selected lanes pay for the conversion to double, the division and
// the square root.

#include <cmath>

#include "kernels/variants/driver.h"
#include "kernels/variants/rescale.h"
#include "kernels/variants/select.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr uint64_t kUpperBias = 0x3DAB7CDFD9D7BDBBull; // 1.25e-11
constexpr uint64_t kLowerBias = 0x3FEFFFFFFFFA4190ull; // 1 - 4.18e-11

// One part scaled by f: trunc(|c| f + bias), saturated to 32767, with c's
// sign.
inline int16_t scaledPart(int16_t c, double f, double bias) {
    const double a = std::fabs(static_cast<double>(c));
    int32_t r = static_cast<int32_t>(a * f + bias); // at most 2^30 + 1
    r = r < 32767 ? r : 32767;
    return static_cast<int16_t>(c >= 0 ? r : -r);
}

// Four ComplexI16 per block. m2 and L2 are exact; upper selects m2 > L2,
// lower m2 < L2, and a selected zero becomes (level, 0).
template <bool kUpper> struct ClampMagnitudeI16Op {
    static constexpr Shape kShape =
        Shape::of(4, 4).sourceLoads(Loads::kAlignedOrSplit).singleTail().skipUnchanged(Skip::kUnchangedAlignedBlocks);
    static constexpr int kSources = 1;

    __m128i squaredLevel;
    __m128i levelPair; // (level, 0) in every lane
    double squaredLevelD;
    double bias;

    template <int R> void apply(__m128i (&v)[R]) const {
        static_assert(R == 1, "one register per block");
        __m128i x = v[0];
        const __m128i m2 = squaredMagnitudesI16(x);
        const __m128i kept = kUpper ? atMostSquaredLevel(m2, squaredLevel) : atLeastSquaredLevel(m2, squaredLevel);
        int selected = ~_mm_movemask_ps(asFloats(kept)) & 0xF;
        if (selected == 0) {
            return;
        }
        if (!kUpper) {
            const __m128i zero = _mm_andnot_si128(kept, _mm_cmpeq_epi32(m2, _mm_setzero_si128()));
            x = selectBits(zero, levelPair, x);
            selected &= ~_mm_movemask_ps(asFloats(zero));
        }
        if (selected != 0) {
            alignas(16) int16_t parts[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(parts), x);
            for (int lane = 0; lane < 4; ++lane) {
                if ((selected >> lane) & 1) {
                    int16_t* p = parts + 2 * lane;
                    const double f = rootOf(squaredLevelD / squaredMagnitudeAsDouble(p[0], p[1]));
                    p[0] = scaledPart(p[0], f, bias);
                    p[1] = scaledPart(p[1], f, bias);
                }
            }
            x = _mm_load_si128(reinterpret_cast<const __m128i*>(parts));
        }
        v[0] = x;
    }
};

template <bool kUpper> void clampMagnitudeI16(int16_t level, const ComplexI16* src, ComplexI16* dst, int32_t n) {
    const double l = level;
    const ClampMagnitudeI16Op<kUpper> op{squaredLevelI16(level),
                                         _mm_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(level))), l * l,
                                         loadBits64(kUpper ? kUpperBias : kLowerBias)};
    mapElements(op, src, dst, n);
}

// Two ComplexF64 per block; m2 by squaring and one horizontal add. Upper
// selects L2 < m2 (a NaN m2 is copied), lower not (L2 <= m2) (a NaN m2 gives
// NaN parts). A selected m2 = 0 gets the level as real part.
template <bool kUpper> struct ClampMagnitudeF64Op {
    static constexpr Shape kShape = Shape::of(16, 2).noHead().skipUnchanged(Skip::kUnchangedAlignedBlocks);
    static constexpr int kSources = 1;

    __m128d squaredLevelV;
    double level;
    double squaredLevel;
    bool levelSquareUnusable; // a non-zero level whose square is not normal

    template <int R> void apply(__m128i (&v)[R]) const {
        const __m128d e0 = asDoubles(v[0]), e1 = asDoubles(v[R - 1]);
        const __m128d m2 = _mm_hadd_pd(_mm_mul_pd(e0, e0), _mm_mul_pd(e1, e1));
        const __m128d sel = kUpper ? _mm_cmplt_pd(squaredLevelV, m2) : _mm_cmpnle_pd(squaredLevelV, m2);
        const int selected = _mm_movemask_pd(sel) & (R == 2 ? 3 : 1);
        if (selected == 0) {
            return;
        }
        alignas(16) double m[2];
        _mm_store_pd(m, m2);
        for (int k = 0; k < R; ++k) {
            if ((selected >> k) & 1) {
                v[k] = clampOne(asDoubles(v[k]), m[k]);
            }
        }
    }

    // Lanes where the formula leaves the normal range take the power-of-two
    // path; infinite parts and NaN levels keep the formula.
    bool needsRescaling(double re, double im, double m2, double q, double f) const {
        if (level == 0.0 || std::isnan(level) || !std::isfinite(re) || !std::isfinite(im)) {
            return false;
        }
        return levelSquareUnusable || !std::isnormal(m2) || !std::isnormal(q) || !std::isnormal(f);
    }

    __m128i clampOne(__m128d e, double m2) const {
        alignas(16) double z[2];
        _mm_store_pd(z, e);
        if (m2 == 0.0) {
            return asBits(_mm_set_pd(z[1], level));
        }
        const double q = squaredLevel / m2;
        const double f = rootOf(q);
        if (needsRescaling(z[0], z[1], m2, q, f)) {
            double re, im;
            scaleOntoLevel(z[0], z[1], level, &re, &im);
            return asBits(_mm_set_pd(im, re));
        }
        return asBits(_mm_mul_pd(e, _mm_set1_pd(f)));
    }
};

template <bool kUpper> void clampMagnitudeF64(double level, const ComplexF64* src, ComplexF64* dst, int32_t n) {
    const double l2 = level * level;
    const bool unusable = level != 0.0 && !std::isnan(level) && !std::isnormal(l2);
    mapElements(ClampMagnitudeF64Op<kUpper>{_mm_set1_pd(l2), level, l2, unusable}, src, dst, n);
}

} // namespace

void clampMagnitudeComplexI16(int16_t level, const ComplexI16* src, ComplexI16* dst, int32_t n, int32_t mode) {
    const UpperHalvesCleared clean;
    if (mode != 0) {
        clampMagnitudeI16<true>(level, src, dst, n);
    } else {
        clampMagnitudeI16<false>(level, src, dst, n);
    }
}

void clampMagnitudeComplexF64(const double* level, const ComplexF64* src, ComplexF64* dst, int32_t n, int32_t mode) {
    const UpperHalvesCleared clean;
    if (mode != 0) {
        clampMagnitudeF64<true>(readOnce(level), src, dst, n);
    } else {
        clampMagnitudeF64<false>(readOnce(level), src, dst, n);
    }
}

} // namespace KERNEL_SET
} // namespace SimdKernels
