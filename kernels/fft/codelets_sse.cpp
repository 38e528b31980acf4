// The members each SSE set builds for itself, and its table: real orders 3
// to 5, complex orders 2 to 5. Built for Sse41 and Sse3 from this one
// source; the entries below order 3 (real) and 2 (complex) are the shared
// routines of codelets_shared.cpp.

#include "kernels/fft/codelets_xmm.h"
#include "kernels/fft/fft_codelets.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {
using Complex16 = Radix4Codelet<C2, 16>;
using Complex32 = Radix4Codelet<C2, 32>;
} // namespace

// Each invocation takes one codelet type, its scaling mode and four names, in the order forward,
// forward scaled, inverse, inverse scaled. fftCodelets below places them at the same index of the
// real and realScaled rows in its forward and inverse halves. That index is the real order, so
// RealCodelet<8> sits at index 3 (2^3 = 8), the slot transform() reads as real[order]. The complex
// codelets are indexed by their own order, which is one below the real order; complexTransform
// reads them as complex[order - 1]. The real codelets use Scaling::FirstStage, while the complex
// ones below use Scaling::Output.
SIMDKERNELS_CODELETS(RealCodelet<8>, Scaling::FirstStage, fftRealForwardOrder3, fftRealForwardOrder3Scaled,
                     fftRealInverseOrder3, fftRealInverseOrder3Scaled)
SIMDKERNELS_CODELETS(RealCodelet<16>, Scaling::FirstStage, fftRealForwardOrder4, fftRealForwardOrder4Scaled,
                     fftRealInverseOrder4, fftRealInverseOrder4Scaled)
SIMDKERNELS_CODELETS(RealCodelet<32>, Scaling::FirstStage, fftRealForwardOrder5, fftRealForwardOrder5Scaled,
                     fftRealInverseOrder5, fftRealInverseOrder5Scaled)
SIMDKERNELS_CODELETS(Complex4Codelet, Scaling::Output, fftComplexForwardOrder2, fftComplexForwardOrder2Scaled,
                     fftComplexInverseOrder2, fftComplexInverseOrder2Scaled)
SIMDKERNELS_CODELETS(Complex8Codelet, Scaling::Output, fftComplexForwardOrder3, fftComplexForwardOrder3Scaled,
                     fftComplexInverseOrder3, fftComplexInverseOrder3Scaled)
SIMDKERNELS_CODELETS(Complex16, Scaling::Output, fftComplexForwardOrder4, fftComplexForwardOrder4Scaled,
                     fftComplexInverseOrder4, fftComplexInverseOrder4Scaled)
SIMDKERNELS_CODELETS(Complex32, Scaling::Output, fftComplexForwardOrder5, fftComplexForwardOrder5Scaled,
                     fftComplexInverseOrder5, fftComplexInverseOrder5Scaled)

const SseFftCodeletTable fftCodelets = {
    {{Avx::fftReal1, Sse41::fftRealOrder1, Sse41::fftRealForwardOrder2, fftRealForwardOrder3, fftRealForwardOrder4,
      fftRealForwardOrder5},
     {Sse41::fftRealOrder0Scaled, Sse41::fftRealOrder1Scaled, Sse41::fftRealForwardOrder2Scaled,
      fftRealForwardOrder3Scaled, fftRealForwardOrder4Scaled, fftRealForwardOrder5Scaled},
     {Avx::fftComplex1, Sse41::fftComplexOrder1, fftComplexForwardOrder2, fftComplexForwardOrder3,
      fftComplexForwardOrder4, fftComplexForwardOrder5},
     {Sse41::fftComplexOrder0Scaled, Sse41::fftComplexOrder1Scaled, fftComplexForwardOrder2Scaled,
      fftComplexForwardOrder3Scaled, fftComplexForwardOrder4Scaled, fftComplexForwardOrder5Scaled}},
    {{Avx::fftReal1, Sse41::fftRealOrder1, Sse41::fftRealInverseOrder2, fftRealInverseOrder3, fftRealInverseOrder4,
      fftRealInverseOrder5},
     {Sse41::fftRealOrder0Scaled, Sse41::fftRealOrder1Scaled, Sse41::fftRealInverseOrder2Scaled,
      fftRealInverseOrder3Scaled, fftRealInverseOrder4Scaled, fftRealInverseOrder5Scaled},
     {Avx::fftComplex1, Sse41::fftComplexOrder1, fftComplexInverseOrder2, fftComplexInverseOrder3,
      fftComplexInverseOrder4, fftComplexInverseOrder5},
     {Sse41::fftComplexOrder0Scaled, Sse41::fftComplexOrder1Scaled, fftComplexInverseOrder2Scaled,
      fftComplexInverseOrder3Scaled, fftComplexInverseOrder4Scaled, fftComplexInverseOrder5Scaled}}};

} // namespace KERNEL_SET
} // namespace SimdKernels
