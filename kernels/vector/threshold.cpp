/*
 * Validates the buffer and length, then runs the shared 128-bit kernel in place, replacing every
 * element not at or above level (NaN included) with value.
 */
#include "kernels/kernel_sets.h"
#include "kernels/vector/threshold_kernel.h"

namespace SimdKernels {
namespace KERNEL_SET {

KernelStatus thresholdBelow(float* srcDst, int32_t n, float level, float value) {
    if (srcDst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    thresholdKernel<true>(srcDst, srcDst, n, &level, &value);
    return kKernelOk;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
