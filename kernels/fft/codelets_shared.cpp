// The codelets that more than one set's table holds: Avx::fftReal1 and
// Avx::fftComplex1 (the plain order-0 entries of all three tables) and the
// Sse41 real orders 0 (scaled) to 2 and complex orders 0 (scaled) and 1 (the
// Sse3 table's too). Built with baseline x86-64 flags, so none of them runs
// above the level of a table that holds it.

#include <cstring>

#include "kernels/fft/codelets_generic.h"
#include "kernels/fft/fft_codelets.h"

namespace SimdKernels {

namespace Avx {
void fftReal1(const float* src, float* dst) { std::memcpy(dst, src, 4); }
void fftComplex1(const float* src, float* dst) {
    uint32_t v[2];
    std::memcpy(v, src, 8);
    std::memcpy(dst, v, 8);
}
} // namespace Avx

namespace KERNEL_SET {

SIMDKERNELS_SMALL_CODELETS(Scaling::FirstStage, fftRealOrder0Scaled, fftRealOrder1, fftRealOrder1Scaled,
                           fftComplexOrder0Scaled, fftComplexOrder1, fftComplexOrder1Scaled)
SIMDKERNELS_CODELETS(RealCodelet<4>, Scaling::FirstStage, fftRealForwardOrder2, fftRealForwardOrder2Scaled,
                     fftRealInverseOrder2, fftRealInverseOrder2Scaled)

} // namespace KERNEL_SET
} // namespace SimdKernels
