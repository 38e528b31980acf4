// The Avx one-pass complex FFT: the pass engine with the gathering first
// pass (natural-order input) or the in-place first pass (bit-reversed
// input), storing interleaved or in the 8-wide planar layout.

#include "kernels/fft/address_math.h"
#include "kernels/fft/fft_kernels.h"
#include "kernels/fft/passes_avx.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

template <bool kInverse, class Input>
void radix(const Input& in, float* dst, int64_t m, const float* twiddles, const int32_t* bitReverse,
           float* work) {
    const UpperHalvesCleared clean;
    // The passes run in dst only when it is 32-byte aligned and the input does not read it,
    // because the gathering first pass reads sources in bit-reversed order, so an overlapping dst
    // could be overwritten before those values are read. Otherwise the passes run in work, and the
    // store still writes dst.
    float* w = !in.reads(dst) && (addr(dst) & 31) == 0 ? dst : work;
    // log2Of(m) sets the pass count (m = 1024 gives 10), and the plan in plan_avx.h picks the
    // radix of each pass from it.
    runOnePass<kInverse>(w, log2Of(m), twiddles, GatherFirstPass<kInverse, Input>{in, bitReverse},
                         InterleavedStore{dst});
}

template <bool kInverse>
void prepermuted(float* data, int64_t m, const float* twiddles, float* work, int32_t interleaveOutput) {
    const UpperHalvesCleared clean;
    // Data is the only input and is already bit-reversed, so the passes run in place whenever it
    // is 32-byte aligned.
    float* w = (addr(data) & 31) == 0 ? data : work;
    const PrepermutedFirstPass<kInverse> first{data};
    // Only the value 1 stores interleaved; any other value selects the 8-wide planar layout.
    if (interleaveOutput == 1) {
        runOnePass<kInverse>(w, log2Of(m), twiddles, first, InterleavedStore{data});
    } else {
        runOnePass<kInverse>(w, log2Of(m), twiddles, first, PlanarStore{data});
    }
}

} // namespace

void fftRadixForward(const float* src, float* dst, int64_t M, const float* twiddles, const int32_t* bitReverse,
                     float* work) {
    radix<false>(PlainInput{src}, dst, M, twiddles, bitReverse, work);
}

void fftRadixForwardWindowed(const float* src, const float* window, float* dst, int64_t M, const float* twiddles,
                             const int32_t* bitReverse, float* work) {
    // The window weights the source values as the first pass gathers them.
    radix<false>(WindowedInput{src, window}, dst, M, twiddles, bitReverse, work);
}

void fftRadixInverse(const float* src, float* dst, int64_t M, const float* twiddles, const int32_t* bitReverse,
                     float* work) {
    radix<true>(PlainInput{src}, dst, M, twiddles, bitReverse, work);
}

void fftRadixForwardPrepermuted(float* data, int64_t M, const float* twiddles, float* work,
                                int32_t interleaveOutput) {
    prepermuted<false>(data, M, twiddles, work, interleaveOutput);
}

void fftRadixInversePrepermuted(float* data, int64_t M, const float* twiddles, float* work,
                                int32_t interleaveOutput) {
    prepermuted<true>(data, M, twiddles, work, interleaveOutput);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
