// Thresholds to a value for double, int16, complex int16 and complex double
// elements: one lane mask per element, then AND / AND NOT / OR (the 16-bit
// kernels clear replaced lanes by a saturating subtraction instead).

#include "kernels/variants/driver.h"
#include "kernels/variants/select.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// Below: replaced when not (level <= x), so NaN is replaced. Above: when
// level < x, so NaN is copied.
template <bool kBelow> struct ThresholdF64Rule {
    static constexpr Shape kShape = Shape::of(8, 4).headOneIf(15, 8);
    // level and value hold one double each, broadcast into both lanes once by thresholdF64Kernel.
    __m128d level;
    __m128d value;
    __m128i operator()(__m128i v) const {
        const __m128d x = asDoubles(v);
        // With level 2, x = 1 is replaced by the below form, x = 3 by the above form, and x = 2 by
        // neither. cmpnle is true for an unordered compare and cmplt is false, which decides the
        // NaN cases.
        const __m128d replace = kBelow ? _mm_cmpnle_pd(level, x) : _mm_cmplt_pd(level, x);
        // selectBits takes value where replace is set and x elsewhere.
        return asBits(selectBits(replace, value, x));
    }
};

template <bool kBelow> struct ThresholdI16Rule {
    static constexpr Shape kShape = Shape::of(2, 16).sourceLoads(Loads::kAlignedUnalignedOrSplit);
    __m128i level;
    __m128i value;
    __m128i operator()(__m128i x) const {
        // Both compares are signed and strict, so an element equal to level is kept. With level
        // -3, x = -4 is replaced below and x = -2 above.
        const __m128i replace = kBelow ? _mm_cmpgt_epi16(level, x) : _mm_cmpgt_epi16(x, level);
        return selectBySaturation(replace, value, x);
    }
};

// Kept when m2 >= L2 (below) or m2 <= L2 (above), exact over 0..2^31.
template <bool kBelow> struct ThresholdComplexI16Rule {
    static constexpr Shape kShape = Shape::of(4, 8).sourceLoads(Loads::kAlignedOrSplit);
    // Comparing squares needs no square root, and the level's sign plays no part: level -3 and
    // level 3 both give 9.
    __m128i squaredLevel;
    __m128i value;
    __m128i operator()(__m128i x) const {
        const __m128i m2 = squaredMagnitudesI16(x);
        // With level 3 (L2 = 9), (2, 2) has m2 = 8, so it is replaced below and kept above. (3, 0)
        // has m2 = 9 and is kept in both forms.
        const __m128i keep = kBelow ? atLeastSquaredLevel(m2, squaredLevel) : atMostSquaredLevel(m2, squaredLevel);
        // The replace mask is NOT keep, formed by AND NOT against all ones.
        return selectBySaturation(_mm_andnot_si128(keep, allOnes()), value, x);
    }
};

// Complex double: m2 of two elements by squaring and one horizontal add,
// one packed comparison, each element replaced by its own lane's result.
// In place only the replaced elements are written.
// Below: m2 < L2 (NaN copied); above: not (m2 <= L2) (NaN replaced).
template <bool kBelow, bool kInPlace> struct ThresholdComplexF64Op {
    static constexpr Shape kShape = kInPlace
                                        ? Shape::of(16, 4).noHead().skipUnchanged(Skip::kUnchanged).skipRegistersApart()
                                        : Shape::of(16, 2).noHead();
    // One source array: apply gets only the registers loaded from src.
    static constexpr int kSources = 1;
    __m128d squaredLevel;
    __m128i value;

    __m128d replaceMask(__m128d e0, __m128d e1) const {
        // Squaring gives (re0^2, im0^2) and (re1^2, im1^2), and the horizontal add leaves e0's m2
        // in lane 0 and e1's in lane 1. With L2 = 4, e0 = (1, 1) and e1 = (3, 0) give m2 = (2, 9),
        // so the below form flags only e0.
        const __m128d m2 = _mm_hadd_pd(_mm_mul_pd(e0, e0), _mm_mul_pd(e1, e1));
        return kBelow ? _mm_cmplt_pd(m2, squaredLevel) : _mm_cmpnle_pd(m2, squaredLevel);
    }
    template <int R> void apply(__m128i (&v)[R]) const {
        // One register holds one complex element. Passing it twice puts the same m2 in both lanes,
        // so the mask covers both parts alike.
        if constexpr (R == 1) {
            const __m128d e = asDoubles(v[0]);
            v[0] = selectBits(asBits(replaceMask(e, e)), value, v[0]);
        } else {
            // The loop reads v[r + 1], so a group of more than one register must hold an even
            // count; each pair shares one horizontal add.
            for (int r = 0; r < R; r += 2) {
                const __m128d mask = replaceMask(asDoubles(v[r]), asDoubles(v[r + 1]));
                // unpacklo copies lane 0 (e0's result) into both halves and unpackhi copies lane
                // 1, so the real and imaginary parts of an element are replaced together.
                v[r] = selectBits(asBits(_mm_unpacklo_pd(mask, mask)), value, v[r]);
                v[r + 1] = selectBits(asBits(_mm_unpackhi_pd(mask, mask)), value, v[r + 1]);
            }
        }
    }
};

template <bool kBelow>
void thresholdF64Kernel(const double* src, double* dst, int32_t n, const double* level, const double* value) {
    // level and value are each read once before the loop, so a pointer into the destination cannot
    // change them during the call.
    mapLanes(ThresholdF64Rule<kBelow>{_mm_set1_pd(readOnce(level)), _mm_set1_pd(readOnce(value))}, src, dst, n);
}

template <bool kBelow>
void thresholdI16Kernel(const int16_t* src, int16_t* dst, int32_t n, int16_t level, int16_t value) {
    mapLanes(ThresholdI16Rule<kBelow>{_mm_set1_epi16(level), _mm_set1_epi16(value)}, src, dst, n);
}

template <bool kBelow>
void thresholdComplexI16Kernel(const ComplexI16* src, ComplexI16* dst, int32_t n, int16_t level,
                               const ComplexI16* value) {
    // The level is squared once before the loop, and value is read once through repeat4.
    mapLanes(ThresholdComplexI16Rule<kBelow>{squaredLevelI16(level), repeat4(value)}, src, dst, n);
}

template <bool kBelow, bool kInPlace>
void thresholdComplexF64Kernel(const ComplexF64* src, ComplexF64* dst, int32_t n, const double* level,
                               const ComplexF64* value) {
    // The level is read once and squared in double, so level -3 gives L2 = 9.
    const double l = readOnce(level);
    // This op works on groups of registers through apply, not on one register through operator(),
    // so it goes through mapElements rather than mapLanes.
    mapElements(ThresholdComplexF64Op<kBelow, kInPlace>{_mm_set1_pd(l * l), repeat16(value)}, src, dst, n);
}

} // namespace

void thresholdBelowF64(const double* src, double* dst, int32_t n, const double* level, const double* value) {
    // The local guard is constructed before the kernel call and destroyed after it returns; every
    // entry below holds it the same way.
    const UpperHalvesCleared clean;
    thresholdF64Kernel<true>(src, dst, n, level, value);
}
void thresholdAboveF64(const double* src, double* dst, int32_t n, const double* level, const double* value) {
    const UpperHalvesCleared clean;
    thresholdF64Kernel<false>(src, dst, n, level, value);
}
// In place, srcDst is both source and destination; the double rule uses the same shape either way.
void thresholdBelowF64InPlace(double* srcDst, int32_t n, const double* level, const double* value) {
    const UpperHalvesCleared clean;
    thresholdF64Kernel<true>(srcDst, srcDst, n, level, value);
}
void thresholdAboveF64InPlace(double* srcDst, int32_t n, const double* level, const double* value) {
    const UpperHalvesCleared clean;
    thresholdF64Kernel<false>(srcDst, srcDst, n, level, value);
}
void thresholdBelowI16(const int16_t* src, int16_t* dst, int32_t n, int16_t level, int16_t value) {
    const UpperHalvesCleared clean;
    thresholdI16Kernel<true>(src, dst, n, level, value);
}
void thresholdAboveI16(const int16_t* src, int16_t* dst, int32_t n, int16_t level, int16_t value) {
    const UpperHalvesCleared clean;
    thresholdI16Kernel<false>(src, dst, n, level, value);
}
// The int16 level is passed by value and the complex value by pointer.
void thresholdBelowComplexI16(const ComplexI16* src, ComplexI16* dst, int32_t n, int16_t level,
                              const ComplexI16* value) {
    const UpperHalvesCleared clean;
    thresholdComplexI16Kernel<true>(src, dst, n, level, value);
}
void thresholdAboveComplexI16(const ComplexI16* src, ComplexI16* dst, int32_t n, int16_t level,
                              const ComplexI16* value) {
    const UpperHalvesCleared clean;
    thresholdComplexI16Kernel<false>(src, dst, n, level, value);
}
void thresholdBelowComplexF64(const ComplexF64* src, ComplexF64* dst, int32_t n, const double* level,
                              const ComplexF64* value) {
    // kInPlace false picks the shape that stores every element.
    const UpperHalvesCleared clean;
    thresholdComplexF64Kernel<true, false>(src, dst, n, level, value);
}
void thresholdAboveComplexF64(const ComplexF64* src, ComplexF64* dst, int32_t n, const double* level,
                              const ComplexF64* value) {
    const UpperHalvesCleared clean;
    thresholdComplexF64Kernel<false, false>(src, dst, n, level, value);
}
void thresholdBelowComplexF64InPlace(ComplexF64* srcDst, int32_t n, const double* level, const ComplexF64* value) {
    const UpperHalvesCleared clean;
    // kInPlace true picks the shape that skips unchanged elements.
    thresholdComplexF64Kernel<true, true>(srcDst, srcDst, n, level, value);
}
void thresholdAboveComplexF64InPlace(ComplexF64* srcDst, int32_t n, const double* level, const ComplexF64* value) {
    const UpperHalvesCleared clean;
    thresholdComplexF64Kernel<false, true>(srcDst, srcDst, n, level, value);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
