// The large-order set-up of every set, one source: the permutation table,
// the innermost one-pass twiddles (by the set's own builder) and the
// outer-pass tables in units of the set's lane count (8 in Avx, 4 in the SSE
// sets), under each set's name (the role table of fft_kernels.h).

#include "kernels/fft/fft_blocked.h"
#include "kernels/fft/fft_kernels.h"
#include "kernels/fft/fft_rules.h"
#include "kernels/fft/fft_sse.h"
#include "kernels/fft/roles.h"
#include "kernels/fft/table_builders.h"
#include "kernels/kernel_sets.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

void* setup(FftSpec* spec, int32_t h, const float* source, int32_t sourceOrder, void* out) {
    return buildBlocked<kLanes>(spec, h, SineSource{source, sourceOrder}, out, fftSetRules(KernelSet::KERNEL_SET),
                                FftRoles::radixTwiddles);
}

void* setupLevel(FftSpec* spec, int32_t h, const float* source, int32_t sourceOrder, int32_t depth, void* dst) {
    return buildBlockedLevel<kLanes>(spec, h, SineSource{source, sourceOrder}, depth, dst,
                                     fftSetRules(KernelSet::KERNEL_SET), FftRoles::radixTwiddles);
}

} // namespace

#if defined(__AVX__)

void* fftBlockedSetup(FftSpec* spec, int32_t h, const float* source, int32_t sourceOrder, void* out) {
    return setup(spec, h, source, sourceOrder, out);
}

void* fftBlockedSetupLevel(FftSpec* spec, int32_t h, const float* source, int32_t sourceOrder, int32_t depth,
                           void* dst) {
    return setupLevel(spec, h, source, sourceOrder, depth, dst);
}

#else

void* fftBuildBlocked(FftSpec* spec, int32_t h, const float* source, int32_t sourceOrder, void* out) {
    return setup(spec, h, source, sourceOrder, out);
}

void* fftBuildBlockedLevel(FftSpec* spec, int32_t h, const float* source, int32_t sourceOrder, int32_t depth,
                           void* dst) {
    return setupLevel(spec, h, source, sourceOrder, depth, dst);
}

#endif

} // namespace KERNEL_SET
} // namespace SimdKernels
