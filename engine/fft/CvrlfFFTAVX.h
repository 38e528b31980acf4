#pragma once

#include "engine/fft/CvrlfFFTKernel.h"
#include "kernels/fft/fft_kernels.h"

namespace varnel {

// The Avx kernel set's real FFT behind the FFT object interface.
struct AvxFftSet {
    static constexpr int32_t alignment = 32;
    static constexpr bool windowFirst = true;
    static constexpr auto getSizes = SimdKernels::Avx::fftGetSizes;
    static constexpr auto init = SimdKernels::Avx::fftInit;
    static constexpr auto forward = SimdKernels::Avx::fftForward;
    static constexpr auto forwardWindowed = SimdKernels::Avx::fftForwardWindowed;
    static constexpr auto inverse = SimdKernels::Avx::fftInverse;
};

// The FFT class of the AVX level (vectorOps slots 36 and 37 there); its
// create refuses 2^30 points, the one size the Avx fftGetSizes refuses.
using CvrlfFFTAVX = CvrlfFFTOfLevel<AvxFftSet, kVectorOpsAvx>;

} // namespace varnel
