// The float and double absolute-value limits, which have no Avx member.

#include "kernels/variants/abs_threshold_rules.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {
constexpr Shape kAboveAbsShape = Shape::of(4, 8).sourceLoads(Loads::kAlignedUnalignedOrSplit);
constexpr Shape kAboveAbsF64Shape = Shape::of(8, 4).headOneIfAny(8);
} // namespace

void thresholdAboveAbs(const float* src, float* dst, int32_t n, const float* level) {
    mapLanes(AboveAbsFloatRule<float, kAboveAbsShape>(readOnce(level)), src, dst, n);
}

void thresholdAboveAbsF64(const double* src, double* dst, int32_t n, const double* level) {
    mapLanes(AboveAbsFloatRule<double, kAboveAbsF64Shape>(readOnce(level)), src, dst, n);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
