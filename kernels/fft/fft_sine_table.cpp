// The run-time sine source of the orders above 10, the same in every set.

#include <cmath>

#include "kernels/fft/fft_kernels.h"

namespace SimdKernels {
namespace KERNEL_SET {

float* fftSineTable(int32_t order, float* out) {
    const int64_t n = int64_t{1} << order;
    const int64_t quarter = n / 4;
    const double step = 6.283185307179586 / static_cast<double>(n);
    for (int64_t i = 0; i <= quarter; ++i) {
        // The cosine of the complement past N/8 keeps the values near 1 as
        // accurate as those near 0.
        out[i] = static_cast<float>(i <= n / 8 ? std::sin(step * static_cast<double>(i))
                                               : std::cos(step * static_cast<double>(quarter - i)));
    }
    return reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(out + quarter + 1) + 31) & ~uintptr_t{31});
}

} // namespace KERNEL_SET
} // namespace SimdKernels
