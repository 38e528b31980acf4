// The out-of-place float logarithm kernel: the core of ln from src into
// dst, the exponents of its two-pass stretch in the caller's work area and
// the reduced arguments in dst itself. Sse41 (the Sse3 set gets the same
// source under its own name).

#include "kernels/variants/variants.h"
#include "kernels/vector/ln_core.h"

namespace SimdKernels {
namespace KERNEL_SET {

int32_t lnF32Kernel(const float* src, float* dst, int64_t n, int32_t* work) {
    if (n <= 0) {
        return 0;
    }
    const LnConstants c;
    const size_t count = static_cast<size_t>(n);
    int32_t code = 0;
    size_t i = 0;
    if (count >= 32 && (addr(src) & 15) == (addr(dst) & 15) && (addr(dst) & 3) == 0) {
        const size_t head = headTo(dst, 16);
        if (head != 0) {
            lnFour(c, src, dst, head, &code, LnInfinity::kSeries);
            i = head;
        }
        const size_t run = (count - i) / 8 * 8;
        lnTwoPass(c, src + i, dst + i, run, work, dst + i, &code, LnInfinity::kSeries);
        i += run;
    }
    for (; i < count; i += 4) {
        lnFour(c, src + i, dst + i, count - i < 4 ? count - i : 4, &code, LnInfinity::kSeries);
    }
    return code;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
