// The Sse3 three-operand add and subtract, which also serve the Sse3Lea and
// Sse41 slots of the level entry tables: single elements below 11, else
// blocks of eight after a head that aligns dst to 16 bytes (none when dst
// is not 4-byte aligned), the rest singly; above 10922 blocks the blocks
// bypass the caches, followed by a store fence.

#include "kernels/variants/three_operand.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {
constexpr Shape kSseLoop = Shape::of(4, 8).singlesUnder(11).singleTail().streamAboveBlocks(10922);
} // namespace

void add3Unchecked(const float* a, const float* b, float* dst, int32_t n) {
    mapElements(ThreeOperandOp<false, kSseLoop>{}, a, dst, n, b);
}

void sub3Unchecked(const float* a, const float* b, float* dst, int32_t n) {
    mapElements(ThreeOperandOp<true, kSseLoop>{}, a, dst, n, b);
}

KernelStatus add3(const float* a, const float* b, float* dst, int32_t n) {
    return checkedThreeOperand(add3Unchecked, a, b, dst, n);
}

KernelStatus sub3(const float* a, const float* b, float* dst, int32_t n) {
    return checkedThreeOperand(sub3Unchecked, a, b, dst, n);
}

KernelStatus addComplex3(const float* a, const float* b, float* dst, int32_t n) {
    return complexThreeOperand(add3, a, b, dst, n);
}

KernelStatus subComplex3(const float* a, const float* b, float* dst, int32_t n) {
    return complexThreeOperand(sub3, a, b, dst, n);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
