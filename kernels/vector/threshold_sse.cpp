/*
 * Validates the buffer and length, then runs the shared 128-bit kernel in place, replacing each
 * element strictly above level with value; a NaN element or level changes nothing.
 */
#include "kernels/kernel_sets.h"
#include "kernels/vector/threshold_kernel.h"

namespace SimdKernels {
namespace KERNEL_SET {

KernelStatus thresholdAbove(float* srcDst, int32_t n, float level, float value) {
    if (srcDst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    thresholdKernel<false>(srcDst, srcDst, n, &level, &value);
    return kKernelOk;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
