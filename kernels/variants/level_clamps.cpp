// Level clamps of int16, int32 and double elements: min or max against the
// broadcast level, the int32 lower clamp through a greater-than mask.

#include "kernels/variants/driver.h"
#include "kernels/variants/select.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// level holds the value broadcast to all eight int16 lanes; kUpper true caps each lane at it with
// pminsw, false raises each lane to it with pmaxsw.
template <bool kUpper> struct ClampI16Rule {
    static constexpr Shape kShape = Shape::of(2, 8).sourceLoads(Loads::kAlignedOrSplit);
    __m128i level;
    __m128i operator()(__m128i x) const { return kUpper ? _mm_min_epi16(x, level) : _mm_max_epi16(x, level); }
};

// x < L ? x : L and x > L ? x : L are minpd and maxpd with x first.
template <bool kUpper, bool kInPlace> struct ClampF64Rule {
    static constexpr Shape kShape = Shape::of(8, kInPlace ? 4 : 2).headOneIf(15, 8);
    __m128d level;
    __m128i operator()(__m128i x) const {
        return asBits(kUpper ? minOf(asDoubles(x), level) : maxOf(asDoubles(x), level));
    }
};

// Lanes where L > x take L.
template <bool kInPlace> struct ClampBelowI32Rule {
    static constexpr Shape kShape = kInPlace ? Shape::of(4, 8).skipUnchanged(Skip::kUnchangedBlocks)
                                             : Shape::of(4, 8).sourceLoads(Loads::kAlignedOrSplit);
    __m128i level;
    // All-ones lanes mark elements below the level, which are replaced; for level 5, x = 3 gives 5
    // and x = 7 stays 7.
    __m128i changes(__m128i x) const { return _mm_cmpgt_epi32(level, x); }
    __m128i operator()(__m128i x) const { return selectBits(changes(x), level, x); }
};

template <bool kInPlace>
void clampF64Kernel(const double* level, const double* src, double* dst, int32_t n, int32_t mode) {
    // The level is read and broadcast once, before any element is written, so every element is
    // clamped against the value it held on entry.
    const __m128d l = _mm_set1_pd(readOnce(level));
    // A nonzero mode selects the upper clamp (minimum with the level), and zero selects the lower
    // clamp.
    if (mode != 0) {
        mapLanes(ClampF64Rule<true, kInPlace>{l}, src, dst, n);
    } else {
        mapLanes(ClampF64Rule<false, kInPlace>{l}, src, dst, n);
    }
}

} // namespace

void clampI16(int16_t level, const int16_t* src, int16_t* dst, int32_t n, int32_t mode) {
    const UpperHalvesCleared clean;
    const __m128i l = _mm_set1_epi16(level);
    if (mode != 0) {
        mapLanes(ClampI16Rule<true>{l}, src, dst, n);
    } else {
        mapLanes(ClampI16Rule<false>{l}, src, dst, n);
    }
}

void clampF64(const double* level, const double* src, double* dst, int32_t n, int32_t mode) {
    const UpperHalvesCleared clean;
    clampF64Kernel<false>(level, src, dst, n, mode);
}

void clampF64InPlace(const double* level, double* srcDst, int32_t n, int32_t mode) {
    const UpperHalvesCleared clean;
    // The same pointer serves as source and destination; kInPlace only changes the rule's Shape.
    clampF64Kernel<true>(level, srcDst, srcDst, n, mode);
}

void clampBelowI32(const int32_t* src, int32_t* dst, int32_t n, int32_t level) {
    const UpperHalvesCleared clean;
    mapLanes(ClampBelowI32Rule<false>{_mm_set1_epi32(level)}, src, dst, n);
}

void clampBelowI32InPlace(int32_t* srcDst, int32_t n, int32_t level) {
    const UpperHalvesCleared clean;
    mapLanes(ClampBelowI32Rule<true>{_mm_set1_epi32(level)}, srcDst, srcDst, n);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
