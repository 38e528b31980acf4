// The Avx layouts of the radix twiddles, the real-split tables and the
// large-order set-up (outer twiddles in groups of eight columns).

#include "kernels/fft/fft_avx_plan.h"
#include "kernels/fft/fft_blocked.h"
#include "kernels/fft/fft_kernels.h"
#include "kernels/fft/fft_table_builders.h"
#include "kernels/fft/fft_rules.h"

namespace SimdKernels {
namespace KERNEL_SET {

// Builds the one-pass twiddles of 2^h complex values in groups of eight columns, with
// avxRadixAfter choosing each later pass's radix; returns out plus 8 * 2^h bytes, aligned up to
// 32, or out itself for h <= 3.
void* fftRadixTwiddles(int32_t h, const float* source, int32_t sourceOrder, void* out) {
    return buildRadixTwiddles<8>(h, SineSource{source, sourceOrder}, out, avxRadixAfter);
}

// Below the Avx set's twoLevelSplitOrder the weights are (0.5 cos, 0.5 - 0.5 sin); from that order
// on, 1024 fine and N/4096 coarse (cos, -sin) entries.
void* fftSplitTableForward(int32_t order, const float* source, int32_t sourceOrder, void* out) {
    return buildSplitTablePairs(order, SineSource{source, sourceOrder}, out, true,
                                fftSetRules(KernelSet::KERNEL_SET).twoLevelSplitOrder);
}

// Same bin order and levels as the forward table, but (cos, -sin) at every order.
void* fftSplitTableInverse(int32_t order, const float* source, int32_t sourceOrder, void* out) {
    return buildSplitTablePairs(order, SineSource{source, sourceOrder}, out, false,
                                fftSetRules(KernelSet::KERNEL_SET).twoLevelSplitOrder);
}

// Hands buildBlocked eight-column groups and fftRadixTwiddles, so this set's twiddle layout is
// used.
void* fftBlockedSetup(FftSpec* spec, int32_t h, const float* source, int32_t sourceOrder, void* out) {
    return buildBlocked<8>(spec, h, SineSource{source, sourceOrder}, out, fftSetRules(KernelSet::KERNEL_SET),
                           fftRadixTwiddles);
}

void* fftBlockedSetupLevel(FftSpec* spec, int32_t h, const float* source, int32_t sourceOrder, int32_t depth,
                           void* dst) {
    return buildBlockedLevel<8>(spec, h, SineSource{source, sourceOrder}, depth, dst,
                                fftSetRules(KernelSet::KERNEL_SET), fftRadixTwiddles);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
