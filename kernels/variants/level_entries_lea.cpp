// The Sse3Lea subtract entries: functions of their own over the Sse3 loop.

#include "kernels/variants/three_operand.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

KernelStatus sub3(const float* a, const float* b, float* dst, int32_t n) {
    return checkedThreeOperand(Sse3::sub3Unchecked, a, b, dst, n);
}

KernelStatus subComplex3(const float* a, const float* b, float* dst, int32_t n) {
    return complexThreeOperand(sub3, a, b, dst, n);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
