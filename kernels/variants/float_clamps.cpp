// Float level clamps (no Avx member): minps or maxps with the element first,
// so a NaN element becomes the level and a NaN level every element.

#include "kernels/variants/driver.h"
#include "kernels/variants/select.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

template <bool kUpper, bool kInPlace> struct ClampRule {
    static constexpr Shape kShape =
        kInPlace ? Shape::of(4, 8) : Shape::of(4, 8).sourceLoads(Loads::kAlignedUnalignedOrSplit);
    __m128 level;
    __m128i operator()(__m128i x) const {
        return asBits(kUpper ? minOf(asFloats(x), level) : maxOf(asFloats(x), level));
    }
};

template <bool kInPlace> void clampKernel(const float* level, const float* src, float* dst, int32_t n, int32_t mode) {
    const __m128 l = _mm_set1_ps(readOnce(level));
    if (mode == 1) {
        mapLanes(ClampRule<true, kInPlace>{l}, src, dst, n);
    } else {
        mapLanes(ClampRule<false, kInPlace>{l}, src, dst, n);
    }
}

} // namespace

void clamp(const float* level, const float* src, float* dst, int32_t n, int32_t mode) {
    clampKernel<false>(level, src, dst, n, mode);
}

void clampInPlace(const float* level, float* srcDst, int32_t n, int32_t mode) {
    clampKernel<true>(level, srcDst, srcDst, n, mode);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
