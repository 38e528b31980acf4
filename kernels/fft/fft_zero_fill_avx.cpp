// The checked clear with which the Avx fftInit zeroes the record header.

#include "kernels/fft/fft_kernels.h"
#include "kernels/kernel_sets.h"

namespace SimdKernels {
namespace KERNEL_SET {

KernelStatus fftZeroFill(void* dst, int32_t bytes) {
    if (dst == nullptr) {
        return kKernelNullPointer;
    }
    if (bytes < 1) {
        return kKernelBadLength;
    }
    // Streams above 2 MB (when that also exceeds the largest cache), else
    // the plain fill.
    zeroFillStreaming(dst, bytes);
    return kKernelOk;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
