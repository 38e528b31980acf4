#pragma once

// Final steps of the statistics kernels, the same in every set.

#include <cmath>
#include <cstdint>

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// The sum is rounded to single precision first, then divided in double.
inline float meanFromSum(double sum, int32_t n) {
    return static_cast<float>(static_cast<double>(static_cast<float>(sum)) / static_cast<double>(n));
}

// Sample deviation: v = n Sxx - Sx^2; v not > 0 (rounding, NaN) gives 0.
inline float sampleDeviation(double sx, double sxx, int32_t n) {
    const double dn = static_cast<double>(n);
    const double v = dn * sxx - sx * sx;
    if (v > 0.0) {
        return static_cast<float>(std::sqrt(v / ((dn - 1.0) * dn)));
    }
    return 0.0f;
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
