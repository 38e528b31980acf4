#pragma once

// The Avx codelets of the real FFT's small orders.

#include "kernels/fft/fft_spec.h"

namespace SimdKernels {
namespace Avx {
extern const AvxFftCodeletTable fftCodelets;
} // namespace Avx
} // namespace SimdKernels
