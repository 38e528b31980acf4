#pragma once

// The codelet tables of the real FFT's small orders, one per set.

#include "kernels/fft/fft_spec.h"

namespace SimdKernels {
namespace Avx {
extern const AvxFftCodeletTable fftCodelets;
} // namespace Avx
namespace Sse41 {
extern const SseFftCodeletTable fftCodelets;
} // namespace Sse41
namespace Sse3 {
extern const SseFftCodeletTable fftCodelets;
} // namespace Sse3
} // namespace SimdKernels
