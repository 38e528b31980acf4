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
    static constexpr auto inverse = SimdKernels::Avx::fftInverse;
};

// The FFT class of the AVX level (vectorOps slots 36 and 37 there).
class CvrlfFFTAVX final : public CvrlfFFTKernel<AvxFftSet> {
public:
    // kStatusOk, or kStatusInvalidArgument with *out null for arguments the
    // portable factory refuses (up to 2^30 points) or a size the Avx
    // fftGetSizes refuses (2^30 points).
    static int32_t create(CvrlfFFT_If** out, int32_t blockLength, int32_t padFactor, int32_t windowType);
    // kStatusInvalidArgument for null or an object of another class, left alone.
    static int32_t destroy(CvrlfFFT_If** p);

private:
    friend class CvrlfFFTKernel<AvxFftSet>;
    using CvrlfFFTKernel<AvxFftSet>::CvrlfFFTKernel;
};

} // namespace varnel
