#pragma once

// Fields of the SSE control and status register (MXCSR) that kernels of
// several families read or set.

#include <cstdint>

namespace SimdKernels {

// Rounding control: 0 nearest, 0x2000 down, 0x4000 up, 0x6000 toward zero.
constexpr uint32_t kMxcsrRounding = 0x6000;

} // namespace SimdKernels
