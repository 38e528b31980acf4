// One-pass radix kernels of the Sse41 and Sse3 sets: the width-4 engine
// with the set's pass plan, from natural-order input through the
// bit-reversal table or from bit-reversed input.

#include "kernels/fft/fft_sse.h"
#include "kernels/fft/passes_sse.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// The passes run in dst when it is 16-byte aligned and none of the inputs.
template <bool kInverse, class Input>
void radixNatural(const Input& in, float* dst, int64_t count, const float* twiddles, const int32_t* bitReverse,
                  float* work) {
    const size_t n = static_cast<size_t>(count);
    float* area = !in.reads(dst) && aligned16(dst) ? dst : work;
    runRadixPlanInto<kInverse>(radixPlan(log2Of(n)), n, area, twiddles,
                               GatherFirstPass<kInverse, Input>{in, bitReverse}, dst, true);
}

template <bool kInverse>
void radixBitReversed(float* data, int64_t count, const float* twiddles, float* work, int32_t outInterleaved) {
    const size_t n = static_cast<size_t>(count);
    float* area = aligned16(data) ? data : work;
    runRadixPlanInto<kInverse>(radixPlan(log2Of(n)), n, area, twiddles, BitReversedFirstPass<kInverse>{data}, data,
                               outInterleaved == 1);
}

} // namespace

void fftRadixForward(const float* src, float* dst, int64_t n, const float* twiddles, const int32_t* bitReverse,
                     float* work) {
    radixNatural<false>(PlainInput{src}, dst, n, twiddles, bitReverse, work);
}

void fftRadixForwardWindowed(const float* src, const float* window, float* dst, int64_t n, const float* twiddles,
                             const int32_t* bitReverse, float* work) {
    radixNatural<false>(WindowedInput{src, window}, dst, n, twiddles, bitReverse, work);
}

void fftRadixInverse(const float* src, float* dst, int64_t n, const float* twiddles, const int32_t* bitReverse,
                     float* work) {
    radixNatural<true>(PlainInput{src}, dst, n, twiddles, bitReverse, work);
}

void fftRadixForwardBitReversed(float* data, int64_t n, const float* twiddles, float* work, int32_t outInterleaved) {
    radixBitReversed<false>(data, n, twiddles, work, outInterleaved);
}

void fftRadixInverseBitReversed(float* data, int64_t n, const float* twiddles, float* work, int32_t outInterleaved) {
    radixBitReversed<true>(data, n, twiddles, work, outInterleaved);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
