#pragma once

#include "engine/fft/CvrlfFFTKernel.h"
#include "kernels/fft/fft_sse.h"

namespace varnel {

// The Sse41 kernel set's real FFT behind the FFT object interface: the
// init of the AVX class (window first), 16-byte kernel blocks.
struct Sse41FftSet {
    static constexpr int32_t alignment = 16;
    static constexpr bool windowFirst = true;
    static constexpr auto getSizes = SimdKernels::Sse41::fftGetSizes;
    static constexpr auto init = SimdKernels::Sse41::fftInit;
    static constexpr auto forward = SimdKernels::Sse41::fftForward;
    static constexpr auto forwardWindowed = SimdKernels::Sse41::fftForwardWindowed;
    static constexpr auto inverse = SimdKernels::Sse41::fftInverse;
};

// The Sse3 set's (SSE2 code): the input buffer is zeroed before the window
// is built.
struct Sse3FftSet {
    static constexpr int32_t alignment = 16;
    static constexpr bool windowFirst = false;
    static constexpr auto getSizes = SimdKernels::Sse3::fftGetSizes;
    static constexpr auto init = SimdKernels::Sse3::fftInit;
    static constexpr auto forward = SimdKernels::Sse3::fftForward;
    static constexpr auto forwardWindowed = SimdKernels::Sse3::fftForwardWindowed;
    static constexpr auto inverse = SimdKernels::Sse3::fftInverse;
};

// The FFT classes of the SSE levels (vectorOps slots 36 and 37 there); their
// creates refuse 2^30 points, the one size the SSE fftGetSizes refuse. SSE2
// runs the operations of SSE3 in a class of its own.
using CvrlfFFTSSE4 = CvrlfFFTOfLevel<Sse41FftSet, kVectorOpsSse4>;
using CvrlfFFTSSE3 = CvrlfFFTOfLevel<Sse3FftSet, kVectorOpsSse3>;
using CvrlfFFTSSE2 = CvrlfFFTOfLevel<Sse3FftSet, kVectorOpsSse2>;

} // namespace varnel
