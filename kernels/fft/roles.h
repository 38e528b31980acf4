#pragma once

// The set's routine of each role that Avx and the SSE sets name apart (the
// table in fft_kernels.h), under the role's name, for the sources every set
// builds. Internal linkage inside the set's namespace.

#include "kernels/fft/fft_blocked.h"
#include "kernels/fft/fft_kernels.h"
#include "kernels/fft/fft_sse.h"

#ifndef KERNEL_SET
#error "KERNEL_SET names the instruction-set namespace (Avx, Sse41, Sse3)"
#endif

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

struct FftRoles {
#if defined(__AVX__)
    static constexpr auto radixTwiddles = fftRadixTwiddles;
    static constexpr auto splitTableForward = fftSplitTableForward;
    static constexpr auto splitTableInverse = fftSplitTableInverse;
    static constexpr auto radixForwardBitReversed = fftRadixForwardPrepermuted;
    static constexpr auto radixInverseBitReversed = fftRadixInversePrepermuted;
    static constexpr auto blockedSetup = fftBlockedSetup;
#else
    static constexpr auto radixTwiddles = fftBuildRadixTwiddles;
    static constexpr auto splitTableForward = fftBuildSplitForward;
    static constexpr auto splitTableInverse = fftBuildSplitInverse;
    static constexpr auto radixForwardBitReversed = fftRadixForwardBitReversed;
    static constexpr auto radixInverseBitReversed = fftRadixInverseBitReversed;
    static constexpr auto blockedSetup = fftBuildBlocked;
#endif
};

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
