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
    static constexpr auto inverse = SimdKernels::Sse3::fftInverse;
};

// The FFT classes of the SSE levels (vectorOps slots 36 and 37 there). Each
// create gives kStatusOk, or kStatusInvalidArgument with *out null for
// arguments the portable factory refuses (up to 2^30 points) or a size the
// set's fftGetSizes refuses (above 2^18 for Sse41 and 2^17 for Sse3 until
// the blocked path exists). Each destroy gives kStatusInvalidArgument for
// null or an object of another class (left alone).

// SSE4 level, the Sse41 set.
class CvrlfFFTSSE4 final : public CvrlfFFTKernel<Sse41FftSet> {
public:
    static int32_t create(CvrlfFFT_If** out, int32_t blockLength, int32_t padFactor, int32_t windowType);
    static int32_t destroy(CvrlfFFT_If** p);

private:
    friend class CvrlfFFTKernel<Sse41FftSet>;
    using CvrlfFFTKernel<Sse41FftSet>::CvrlfFFTKernel;
};

// SSE3 level, the Sse3 set.
class CvrlfFFTSSE3 final : public CvrlfFFTKernel<Sse3FftSet> {
public:
    static int32_t create(CvrlfFFT_If** out, int32_t blockLength, int32_t padFactor, int32_t windowType);
    static int32_t destroy(CvrlfFFT_If** p);

private:
    friend class CvrlfFFTKernel<Sse3FftSet>;
    using CvrlfFFTKernel<Sse3FftSet>::CvrlfFFTKernel;
};

// SSE2 level: the operations of CvrlfFFTSSE3 in a class of its own, so each
// level's destroy takes only its own objects.
class CvrlfFFTSSE2 final : public CvrlfFFTKernel<Sse3FftSet> {
public:
    static int32_t create(CvrlfFFT_If** out, int32_t blockLength, int32_t padFactor, int32_t windowType);
    static int32_t destroy(CvrlfFFT_If** p);

private:
    friend class CvrlfFFTKernel<Sse3FftSet>;
    using CvrlfFFTKernel<Sse3FftSet>::CvrlfFFTKernel;
};

} // namespace varnel
