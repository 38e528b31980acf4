// The Avx three-operand add and subtract: 128-bit loops in the AVX
// encoding, no non-temporal stores. A dst that is not 4-byte aligned, or a
// count below the elements up to dst's next 32-byte boundary plus eight,
// goes element by element; otherwise those elements singly, blocks of
// eight, and the rest singly.

#include "kernels/variants/three_operand.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr Shape kAvxLoop =
    Shape::of(4, 8).headWhileAny(28).singlesIfMisaligned().singlesUnlessHeadPlusBlock().singleTail();

void addLoop(const float* a, const float* b, float* dst, int32_t n) {
    mapElements(ThreeOperandOp<false, kAvxLoop>{}, a, dst, n, b);
}

void subLoop(const float* a, const float* b, float* dst, int32_t n) {
    mapElements(ThreeOperandOp<true, kAvxLoop>{}, a, dst, n, b);
}

} // namespace

KernelStatus add3(const float* a, const float* b, float* dst, int32_t n) {
    const UpperHalvesCleared clean;
    return checkedThreeOperand(addLoop, a, b, dst, n);
}

KernelStatus sub3(const float* a, const float* b, float* dst, int32_t n) {
    const UpperHalvesCleared clean;
    return checkedThreeOperand(subLoop, a, b, dst, n);
}

KernelStatus addComplex3(const float* a, const float* b, float* dst, int32_t n) {
    const UpperHalvesCleared clean;
    return complexThreeOperand(add3, a, b, dst, n);
}

KernelStatus subComplex3(const float* a, const float* b, float* dst, int32_t n) {
    const UpperHalvesCleared clean;
    return complexThreeOperand(sub3, a, b, dst, n);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
