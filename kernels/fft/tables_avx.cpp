// The Avx layouts of the radix twiddles and the real-split tables.

#include "kernels/fft/plan_avx.h"
#include "kernels/fft/fft_kernels.h"
#include "kernels/fft/table_builders.h"
#include "kernels/fft/fft_rules.h"

namespace SimdKernels {
namespace KERNEL_SET {

// Lane width 8, with pass radices from avxRadixAfter; for h <= 3 it writes nothing and returns
// out, otherwise it returns the 32-byte-aligned end of 8 * 2^h bytes.
void* fftRadixTwiddles(int32_t h, const float* source, int32_t sourceOrder, void* out) {
    return buildRadixTwiddles<8>(h, SineSource{source, sourceOrder}, out, avxRadixAfter);
}

// Below the set's twoLevelSplitOrder the weights are (0.5 cos, 0.5 - 0.5 sin); from that order on
// they match the inverse table.
void* fftSplitTableForward(int32_t order, const float* source, int32_t sourceOrder, void* out) {
    return buildSplitTablePairs(order, SineSource{source, sourceOrder}, out, true,
                                fftSetRules(KernelSet::KERNEL_SET).twoLevelSplitOrder);
}

// Pairs (cos, -sin) in bin order 2, 1, 4, 3, ...; returns the 32-byte-aligned end.
void* fftSplitTableInverse(int32_t order, const float* source, int32_t sourceOrder, void* out) {
    return buildSplitTablePairs(order, SineSource{source, sourceOrder}, out, false,
                                fftSetRules(KernelSet::KERNEL_SET).twoLevelSplitOrder);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
