// The phase of split complex data: the interleaved kernel's method on
// separate arrays. Every set and Sse3Lea.

#include "kernels/vector/csr_guard.h"
#include "kernels/variants/driver.h"
#include "kernels/variants/variants.h"
#include "kernels/vector/phase_core.h"

namespace SimdKernels {
namespace KERNEL_SET {

void phaseSplit(const float* re, const float* im, float* dst, int64_t n) {
    const UpperHalvesCleared clean;
    if (n <= 0) {
        return;
    }
    // Invalid and underflow flags raised by the arithmetic go; the caller's
    // stay.
    const RaisedFlagsCleared flags(kCsrInvalid | kCsrUnderflow);
    const PhaseConstants c;
    const size_t count = static_cast<size_t>(n);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        alignas(16) float out[4];
        phaseLanes(c, _mm_loadu_ps(re + i), _mm_loadu_ps(im + i), out);
        _mm_storeu_ps(dst + i, _mm_load_ps(out));
    }
    if (i < count) {
        // 1 to 3 elements in a group padded with (1, 1).
        const size_t m = count - i;
        alignas(16) float x[4] = {1, 1, 1, 1}, y[4] = {1, 1, 1, 1}, out[4];
        for (size_t j = 0; j < m; ++j) {
            x[j] = ld(re + i + j);
            y[j] = ld(im + i + j);
        }
        phaseLanes(c, _mm_load_ps(x), _mm_load_ps(y), out);
        for (size_t j = 0; j < m; ++j) {
            st(dst + i + j, out[j]);
        }
    }
}

} // namespace KERNEL_SET
} // namespace SimdKernels
