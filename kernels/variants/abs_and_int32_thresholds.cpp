// Integer thresholds and the absolute-value thresholds with a member in
// every set: lane masks and AND / AND NOT / OR, minimum and maximum
// instructions, and for int16 unsigned saturating arithmetic.

#include "kernels/variants/abs_threshold_rules.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr Shape kBelowAbsShape = Shape::of(4, 8).sourceLoads(Loads::kAlignedUnalignedOrSplit);
constexpr Shape kBelowAbsF64Shape = Shape::of(8, 4).headOneIfAny(12);

// x > level gives level. In place, the last element is always written
// when the tail takes it alone; other unchanged groups, and the head's
// unchanged elements, are not.
template <bool kInPlace> struct ClampAboveI32Rule {
    static constexpr Shape kShape = kInPlace ? Shape::of(4, 8).skipUnchanged(Skip::kUnchanged, true)
                                             : Shape::of(4, 8).sourceLoads(Loads::kAlignedUnalignedOrSplit);
    __m128i level;
    __m128i changes(__m128i x) const { return _mm_cmpgt_epi32(x, level); }
    __m128i operator()(__m128i x) const { return selectBits(changes(x), level, x); }
};

// low = levelLow > x, high = x > levelHigh and not low. Out of place, x is
// cleared under the masks by a saturating 16-bit subtraction.
template <bool kInPlace> struct TwoSidedI32Rule {
    static constexpr Shape kShape = kInPlace ? Shape::of(4, 4).skipUnchanged(Skip::kUnchanged)
                                             : Shape::of(4, 8).sourceLoads(Loads::kAlignedOrSplit);
    __m128i levelLow, valueLow, levelHigh, valueHigh;
    __m128i operator()(__m128i x) const {
        const __m128i low = _mm_cmpgt_epi32(levelLow, x);
        const __m128i high = _mm_andnot_si128(low, _mm_cmpgt_epi32(x, levelHigh));
        const __m128i either = _mm_or_si128(low, high);
        const __m128i kept = kInPlace ? _mm_andnot_si128(either, x) : _mm_subs_epu16(x, either);
        return _mm_or_si128(kept, _mm_or_si128(_mm_and_si128(valueLow, low), _mm_and_si128(valueHigh, high)));
    }
};

// t = (x -us L) +us L = unsigned max(x, L); t -us (t -us (0 - L)) =
// unsigned min(t, 0 - L).
struct BelowAbsI16Rule {
    static constexpr Shape kShape = Shape::of(2, 16).sourceLoads(Loads::kAlignedUnalignedOrSplit);
    __m128i level, negLevel;
    __m128i operator()(__m128i x) const {
        const __m128i t = _mm_adds_epu16(_mm_subs_epu16(x, level), level);
        return _mm_subs_epu16(t, _mm_subs_epu16(t, negLevel));
    }
};

// x > -1 gives max(x, L), otherwise min(x, -L).
struct BelowAbsI32Rule {
    static constexpr Shape kShape = Shape::of(4, 4).sourceLoads(Loads::kAlignedUnalignedOrSplit);
    __m128i level, negLevel;
    __m128i operator()(__m128i x) const {
        const __m128i nonNegative = _mm_cmpgt_epi32(x, allOnes());
        return selectBits(nonNegative, maxI32(x, level), minI32(x, negLevel));
    }
};

struct AboveAbsI16Rule {
    static constexpr Shape kShape = Shape::of(2, 16).sourceLoads(Loads::kAlignedUnalignedOrSplit);
    __m128i level, negLevel;
    __m128i operator()(__m128i x) const { return _mm_max_epi16(_mm_min_epi16(x, level), negLevel); }
};

// y = L > x ? x : L, then y > -L ? y : -L.
struct AboveAbsI32Rule {
    static constexpr Shape kShape = Shape::of(4, 8).sourceLoads(Loads::kAlignedUnalignedOrSplit);
    __m128i level, negLevel;
    __m128i operator()(__m128i x) const {
        const __m128i y = selectBits(_mm_cmpgt_epi32(level, x), x, level);
        return selectBits(_mm_cmpgt_epi32(y, negLevel), y, negLevel);
    }
};

template <class Rule> void run(const Rule& rule, const void* src, void* dst, int32_t n) { mapLanes(rule, src, dst, n); }

__m128i level16(int32_t level) { return _mm_set1_epi16(static_cast<int16_t>(level)); }
__m128i negLevel16(int32_t level) { return negateI16(level16(level)); }

} // namespace

void clampAboveI32InPlace(int32_t* srcDst, int32_t n, int32_t level) {
    const UpperHalvesCleared clean;
    run(ClampAboveI32Rule<true>{_mm_set1_epi32(level)}, srcDst, srcDst, n);
}
void clampAboveI32(const int32_t* src, int32_t* dst, int32_t n, int32_t level) {
    const UpperHalvesCleared clean;
    run(ClampAboveI32Rule<false>{_mm_set1_epi32(level)}, src, dst, n);
}
void thresholdBelowAboveI32InPlace(int32_t* srcDst, int32_t n, int32_t levelLow, int32_t valueLow, int32_t levelHigh,
                                   int32_t valueHigh) {
    const UpperHalvesCleared clean;
    run(TwoSidedI32Rule<true>{_mm_set1_epi32(levelLow), _mm_set1_epi32(valueLow), _mm_set1_epi32(levelHigh),
                              _mm_set1_epi32(valueHigh)},
        srcDst, srcDst, n);
}
void thresholdBelowAboveI32(const int32_t* src, int32_t* dst, int32_t n, int32_t levelLow, int32_t valueLow,
                            int32_t levelHigh, int32_t valueHigh) {
    const UpperHalvesCleared clean;
    run(TwoSidedI32Rule<false>{_mm_set1_epi32(levelLow), _mm_set1_epi32(valueLow), _mm_set1_epi32(levelHigh),
                               _mm_set1_epi32(valueHigh)},
        src, dst, n);
}
void thresholdBelowAbs(const float* src, float* dst, int32_t n, const float* level) {
    const UpperHalvesCleared clean;
    run(BelowAbsFloatRule<float, kBelowAbsShape>(readOnce(level)), src, dst, n);
}
void thresholdBelowAbsF64(const double* src, double* dst, int32_t n, const double* level) {
    const UpperHalvesCleared clean;
    run(BelowAbsFloatRule<double, kBelowAbsF64Shape>(readOnce(level)), src, dst, n);
}
void thresholdBelowAbsI16(const int16_t* src, int16_t* dst, int32_t n, int32_t level) {
    const UpperHalvesCleared clean;
    run(BelowAbsI16Rule{level16(level), negLevel16(level)}, src, dst, n);
}
void thresholdBelowAbsI32(const int32_t* src, int32_t* dst, int32_t n, int32_t level) {
    const UpperHalvesCleared clean;
    const __m128i l = _mm_set1_epi32(level);
    run(BelowAbsI32Rule{l, negateI32(l)}, src, dst, n);
}
void thresholdAboveAbsI16(const int16_t* src, int16_t* dst, int32_t n, int32_t level) {
    const UpperHalvesCleared clean;
    run(AboveAbsI16Rule{level16(level), negLevel16(level)}, src, dst, n);
}
void thresholdAboveAbsI32(const int32_t* src, int32_t* dst, int32_t n, int32_t level) {
    const UpperHalvesCleared clean;
    const __m128i l = _mm_set1_epi32(level);
    run(AboveAbsI32Rule{l, negateI32(l)}, src, dst, n);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
