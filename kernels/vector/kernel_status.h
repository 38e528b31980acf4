#pragma once

#include <cstdint>

namespace SimdKernels {

// Result of every kernel entry point and of the processor queries: 0 success,
// negative an error (nothing read or written), 3 to 19 a warning (every
// output written), 36 and 37 a processor query that could not be answered.
using KernelStatus = int32_t;

constexpr KernelStatus kKernelOk = 0;
constexpr KernelStatus kKernelBadLength = -6;
constexpr KernelStatus kKernelNullPointer = -8;
constexpr KernelStatus kKernelNoMemory = -9;
constexpr KernelStatus kKernelBadFftOrder = -15;
constexpr KernelStatus kKernelBadFftFlag = -16;
constexpr KernelStatus kKernelBadFftSpec = -17;
constexpr KernelStatus kKernelSqrtOfNegative = 3;
constexpr KernelStatus kKernelDivByZero = 6;
constexpr KernelStatus kKernelLnOfZero = 7;
constexpr KernelStatus kKernelLnOfNegative = 8;
constexpr KernelStatus kKernelOverflow = 12;
constexpr KernelStatus kKernelUnderflow = 17;
constexpr KernelStatus kKernelSingularity = 18;
constexpr KernelStatus kKernelOutOfDomain = 19;
constexpr KernelStatus kKernelCpuUnsupported = 36;
constexpr KernelStatus kKernelCacheSizeUnknown = 37;

// The instruction-set copies of the library; each is also a namespace
// (SimdKernels::Avx, SimdKernels::Sse41, SimdKernels::Sse3).
enum class KernelSet : int32_t { Avx, Sse41, Sse3 };

} // namespace SimdKernels
