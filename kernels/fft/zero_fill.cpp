// The checked clear with which every set's fftInit zeroes the record header.

#include "kernels/fft/fft_kernels.h"
#include "kernels/fft/fft_sse.h"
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
#if defined(__AVX__)
    // Streams above 2 MB (when that also exceeds the largest cache), else
    // the plain fill.
    zeroFillStreaming(dst, bytes);
#else
    zeroFill(dst, bytes);
#endif
    return kKernelOk;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
