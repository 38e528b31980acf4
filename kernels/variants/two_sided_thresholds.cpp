// Two-sided thresholds: both masks in one pass, no branch per element.
// An element on both sides (only with levelLow > levelHigh) takes valueLow
// alone: the high mask is cleared where the low one is set.

#include "kernels/variants/driver.h"
#include "kernels/variants/select.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// Floating point: kept = (levelLow <= x) AND NOT (levelHigh < x); a NaN
// fails the first test and takes valueLow.
template <class T> struct TwoSidedFloatRule {
    // Each field holds one level or value broadcast to every lane; twoSidedFloat builds them once,
    // before the loop starts.
    static constexpr Shape kShape = sizeof(T) == 8 ? Shape::of(8, 2).headOneIf(15, 8) : Shape::of(4, 4);
    __m128i levelLow, valueLow, levelHigh, valueHigh;
    // Three masks give every lane exactly one case: kept = low AND high, toLow = NOT low, toHigh =
    // low AND NOT high. With levelLow 1 and levelHigh 5, x = 3 is kept, x = 0 takes valueLow and x
    // = 7 takes valueHigh. A NaN fails low, so it takes valueLow.
    __m128i operator()(__m128i v) const {
        using O = FloatLanes<T>;
        const __m128i low = asBits(O::le(O::cast(levelLow), O::cast(v)));    // x at or above levelLow
        const __m128i high = asBits(O::nlt(O::cast(levelHigh), O::cast(v))); // x not above levelHigh
        const __m128i kept = _mm_and_si128(low, high);
        const __m128i toLow = _mm_andnot_si128(low, allOnes());
        // Masking with low keeps toHigh out of lanes already sent to valueLow. With levelLow 5 and
        // levelHigh 1, x = 3 fails low and is also above levelHigh, yet it takes only valueLow.
        const __m128i toHigh = _mm_andnot_si128(high, low);
        // The three masks never overlap, so the ORs take each lane from exactly one of x, valueLow
        // or valueHigh.
        return _mm_or_si128(_mm_or_si128(_mm_and_si128(v, kept), _mm_and_si128(valueLow, toLow)),
                            _mm_and_si128(valueHigh, toHigh));
    }
};

// Int16: below = levelLow > x, above = x > levelHigh (signed).
template <bool kInPlace> struct TwoSidedI16Rule {
    // Only the out-of-place form names a source load mode; in place the source is the destination
    // and keeps the plain shape.
    static constexpr Shape kShape = kInPlace ? Shape::of(2, 8) : Shape::of(2, 8).sourceLoads(Loads::kAlignedOrSplit);
    __m128i levelLow, valueLow, levelHigh, valueHigh;
    __m128i operator()(__m128i x) const {
        const __m128i below = _mm_cmpgt_epi16(levelLow, x);
        // Masking with below keeps the two masks disjoint, which the plain ORs in the return rely
        // on. For example, with levelLow 5, levelHigh 1 and x = 3, below is set and above is
        // cleared.
        const __m128i above = _mm_andnot_si128(below, _mm_cmpgt_epi16(x, levelHigh));
        // x survives only in lanes where neither mask is set. Both compares are strict, so an
        // element equal to either level is kept.
        const __m128i kept = _mm_andnot_si128(_mm_or_si128(below, above), x);
        return _mm_or_si128(_mm_or_si128(_mm_and_si128(valueLow, below), _mm_and_si128(valueHigh, above)), kept);
    }
};

template <class T>
void twoSidedFloat(const T* src, T* dst, int32_t n, const T* levelLow, const T* valueLow, const T* levelHigh,
                   const T* valueHigh) {
    // Each pointer is dereferenced once here, before mapLanes runs, so the broadcasts stay fixed
    // for the call even when a level points into the destination.
    auto broadcast = [](const T* p) { return asBits(FloatLanes<T>::set(readOnce(p))); };
    mapLanes(TwoSidedFloatRule<T>{broadcast(levelLow), broadcast(valueLow), broadcast(levelHigh), broadcast(valueHigh)},
             src, dst, n);
}

template <bool kInPlace>
void twoSidedI16(const int16_t* src, int16_t* dst, int32_t n, int16_t levelLow, int16_t valueLow, int16_t levelHigh,
                 int16_t valueHigh) {
    mapLanes(TwoSidedI16Rule<kInPlace>{_mm_set1_epi16(levelLow), _mm_set1_epi16(valueLow), _mm_set1_epi16(levelHigh),
                                       _mm_set1_epi16(valueHigh)},
             src, dst, n);
}

} // namespace

// The in-place entries pass srcDst as both source and destination.
void thresholdBelowAboveInPlace(float* srcDst, int32_t n, const float* levelLow, const float* valueLow,
                                const float* levelHigh, const float* valueHigh) {
    // The local guard is constructed before the kernel call and destroyed after it returns; every
    // entry below holds it the same way.
    const UpperHalvesCleared clean;
    twoSidedFloat(srcDst, srcDst, n, levelLow, valueLow, levelHigh, valueHigh);
}
void thresholdBelowAbove(const float* src, float* dst, int32_t n, const float* levelLow, const float* valueLow,
                         const float* levelHigh, const float* valueHigh) {
    const UpperHalvesCleared clean;
    twoSidedFloat(src, dst, n, levelLow, valueLow, levelHigh, valueHigh);
}
void thresholdBelowAboveF64InPlace(double* srcDst, int32_t n, const double* levelLow, const double* valueLow,
                                   const double* levelHigh, const double* valueHigh) {
    const UpperHalvesCleared clean;
    twoSidedFloat(srcDst, srcDst, n, levelLow, valueLow, levelHigh, valueHigh);
}
void thresholdBelowAboveF64(const double* src, double* dst, int32_t n, const double* levelLow, const double* valueLow,
                            const double* levelHigh, const double* valueHigh) {
    const UpperHalvesCleared clean;
    twoSidedFloat(src, dst, n, levelLow, valueLow, levelHigh, valueHigh);
}
// kInPlace true picks the shape without a source load mode.
void thresholdBelowAboveI16InPlace(int16_t* srcDst, int32_t n, int16_t levelLow, int16_t valueLow, int16_t levelHigh,
                                   int16_t valueHigh) {
    const UpperHalvesCleared clean;
    twoSidedI16<true>(srcDst, srcDst, n, levelLow, valueLow, levelHigh, valueHigh);
}
void thresholdBelowAboveI16(const int16_t* src, int16_t* dst, int32_t n, int16_t levelLow, int16_t valueLow,
                            int16_t levelHigh, int16_t valueHigh) {
    const UpperHalvesCleared clean;
    twoSidedI16<false>(src, dst, n, levelLow, valueLow, levelHigh, valueHigh);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
