#pragma once

// The small-order codelets of the real FFT and the three sets' codelet
// tables. A codelet is one straight-line transform of a fixed size and
// direction, src to dst (src may equal dst; any float-aligned address).
//
// Real codelets of N = 2^order samples: forward from N samples to the
// PackedSpectrum, inverse from a PackedSpectrum to N samples (not divided
// by N). Complex codelets of P points: P interleaved (re, im) values to
// their DFT in natural order, forward e^{-2 pi i jk/P}, inverse e^{+...}
// (not divided by P). No codelet checks anything.
//
// Scaled twins multiply by scale: every complex codelet and every Avx real
// codelet as the last operation before each store; the Sse41 and Sse3 real
// codelets once per value of their first butterfly stage.
//
// The 1- and 2-point members (real and complex) serve both directions.
// The SSE tables hold Avx::fftReal1 and Avx::fftComplex1 as their plain
// order-0 entries, and the Sse3 table the Sse41 real orders 0 (scaled) to 2
// and complex orders 0 (scaled) and 1. These and every Sse41 and Sse3
// codelet are SSE2 code (the Sse3 set also serves SSE2 processors).

#include "kernels/fft/fft_spec.h"

namespace SimdKernels {

namespace Avx {
// Real, orders 0 to 5.
void fftReal1(const float* src, float* dst); // copies the 32-bit pattern
void fftReal1Scaled(const float* src, float* dst, float scale);
void fftReal2(const float* src, float* dst);
void fftReal2Scaled(const float* src, float* dst, float scale);
void fftReal4Forward(const float* src, float* dst);
void fftReal4ForwardScaled(const float* src, float* dst, float scale);
void fftReal4Inverse(const float* src, float* dst);
void fftReal4InverseScaled(const float* src, float* dst, float scale);
void fftReal8Forward(const float* src, float* dst);
void fftReal8ForwardScaled(const float* src, float* dst, float scale);
void fftReal8Inverse(const float* src, float* dst);
void fftReal8InverseScaled(const float* src, float* dst, float scale);
void fftReal16Forward(const float* src, float* dst);
void fftReal16ForwardScaled(const float* src, float* dst, float scale);
void fftReal16Inverse(const float* src, float* dst);
void fftReal16InverseScaled(const float* src, float* dst, float scale);
void fftReal32Forward(const float* src, float* dst);
void fftReal32ForwardScaled(const float* src, float* dst, float scale);
void fftReal32Inverse(const float* src, float* dst);
void fftReal32InverseScaled(const float* src, float* dst, float scale);
// Complex, 1 to 64 points. 16, 32 and 64 points: whole 32-byte accesses
// when src and dst are both 32-byte aligned, 16-byte pieces otherwise.
void fftComplex1(const float* src, float* dst); // copies both 32-bit patterns
void fftComplex1Scaled(const float* src, float* dst, float scale);
void fftComplex2(const float* src, float* dst);
void fftComplex2Scaled(const float* src, float* dst, float scale);
void fftComplex4Forward(const float* src, float* dst);
void fftComplex4ForwardScaled(const float* src, float* dst, float scale);
void fftComplex4Inverse(const float* src, float* dst);
void fftComplex4InverseScaled(const float* src, float* dst, float scale);
void fftComplex8Forward(const float* src, float* dst);
void fftComplex8ForwardScaled(const float* src, float* dst, float scale);
void fftComplex8Inverse(const float* src, float* dst);
void fftComplex8InverseScaled(const float* src, float* dst, float scale);
void fftComplex16Forward(const float* src, float* dst);
void fftComplex16ForwardScaled(const float* src, float* dst, float scale);
void fftComplex16Inverse(const float* src, float* dst);
void fftComplex16InverseScaled(const float* src, float* dst, float scale);
void fftComplex32Forward(const float* src, float* dst);
void fftComplex32ForwardScaled(const float* src, float* dst, float scale);
void fftComplex32Inverse(const float* src, float* dst);
void fftComplex32InverseScaled(const float* src, float* dst, float scale);
void fftComplex64Forward(const float* src, float* dst);
void fftComplex64ForwardScaled(const float* src, float* dst, float scale);
void fftComplex64Inverse(const float* src, float* dst);
void fftComplex64InverseScaled(const float* src, float* dst, float scale);

// Forward half, then inverse half; real lists by order (0 to 5), complex
// lists by complex order (0 to 6).
extern const AvxFftCodeletTable fftCodelets;
} // namespace Avx

namespace Sse41 {
// Real, orders 0 to 5; the plain order 0 is Avx::fftReal1.
void fftRealOrder0Scaled(const float* src, float* dst, float scale);
void fftRealOrder1(const float* src, float* dst);
void fftRealOrder1Scaled(const float* src, float* dst, float scale);
void fftRealForwardOrder2(const float* src, float* dst);
void fftRealForwardOrder2Scaled(const float* src, float* dst, float scale);
void fftRealInverseOrder2(const float* src, float* dst);
void fftRealInverseOrder2Scaled(const float* src, float* dst, float scale);
// Complex orders 0 to 5 (1 to 32 points); the plain order 0 is
// Avx::fftComplex1. Orders 4 and 5: aligned 16-byte accesses when src and
// dst are both 16-byte aligned, unaligned loads and 8-byte stores otherwise.
void fftComplexOrder0Scaled(const float* src, float* dst, float scale);
void fftComplexOrder1(const float* src, float* dst);
void fftComplexOrder1Scaled(const float* src, float* dst, float scale);
} // namespace Sse41

// The members each SSE set builds for itself: one source, the same
// operations in the same order, so Sse3 and Sse41 agree bit for bit.
#define SIMDKERNELS_DECLARE_SSE_CODELETS                                         \
    void fftRealForwardOrder3(const float* src, float* dst);                     \
    void fftRealForwardOrder3Scaled(const float* src, float* dst, float scale);  \
    void fftRealInverseOrder3(const float* src, float* dst);                     \
    void fftRealInverseOrder3Scaled(const float* src, float* dst, float scale);  \
    void fftRealForwardOrder4(const float* src, float* dst);                     \
    void fftRealForwardOrder4Scaled(const float* src, float* dst, float scale);  \
    void fftRealInverseOrder4(const float* src, float* dst);                     \
    void fftRealInverseOrder4Scaled(const float* src, float* dst, float scale);  \
    void fftRealForwardOrder5(const float* src, float* dst);                     \
    void fftRealForwardOrder5Scaled(const float* src, float* dst, float scale);  \
    void fftRealInverseOrder5(const float* src, float* dst);                     \
    void fftRealInverseOrder5Scaled(const float* src, float* dst, float scale);  \
    void fftComplexForwardOrder2(const float* src, float* dst);                  \
    void fftComplexForwardOrder2Scaled(const float* src, float* dst, float scale); \
    void fftComplexInverseOrder2(const float* src, float* dst);                  \
    void fftComplexInverseOrder2Scaled(const float* src, float* dst, float scale); \
    void fftComplexForwardOrder3(const float* src, float* dst);                  \
    void fftComplexForwardOrder3Scaled(const float* src, float* dst, float scale); \
    void fftComplexInverseOrder3(const float* src, float* dst);                  \
    void fftComplexInverseOrder3Scaled(const float* src, float* dst, float scale); \
    void fftComplexForwardOrder4(const float* src, float* dst);                  \
    void fftComplexForwardOrder4Scaled(const float* src, float* dst, float scale); \
    void fftComplexInverseOrder4(const float* src, float* dst);                  \
    void fftComplexInverseOrder4Scaled(const float* src, float* dst, float scale); \
    void fftComplexForwardOrder5(const float* src, float* dst);                  \
    void fftComplexForwardOrder5Scaled(const float* src, float* dst, float scale); \
    void fftComplexInverseOrder5(const float* src, float* dst);                  \
    void fftComplexInverseOrder5Scaled(const float* src, float* dst, float scale);

// Forward half, then inverse half; real lists by order (0 to 5), complex
// lists by complex order (0 to 5).
namespace Sse41 {
SIMDKERNELS_DECLARE_SSE_CODELETS
extern const SseFftCodeletTable fftCodelets;
} // namespace Sse41
namespace Sse3 {
SIMDKERNELS_DECLARE_SSE_CODELETS
extern const SseFftCodeletTable fftCodelets;
} // namespace Sse3

} // namespace SimdKernels
