// Raising a floating-point exception flag on purpose, by a computation that
// raises it. With exceptions masked (the default) only the sticky flags of
// the control and status register change.

#include "kernels/kernel_sets.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

void raiseFpException(int32_t code, int32_t, const float*, const float*, float*, float*, const char*) {
    // volatile: evaluated at run time, the result stored and discarded.
    volatile double a = 0.0, b = 0.0, result = 0.0;
    switch (code) {
    case kKernelOverflow:
        a = loadBits64(0x7FEFFFFFFFFFFFFFull); // the largest double, squared
        result = a * a;
        break;
    case kKernelUnderflow:
        a = loadBits64(0x0010000000000001ull); // the smallest normal plus one unit, squared
        result = a * a;
        break;
    case kKernelSingularity:
        a = 1.0;
        result = a / b;
        break;
    case kKernelOutOfDomain:
        result = a / b; // 0 / 0
        break;
    default:
        break;
    }
    (void)result;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
