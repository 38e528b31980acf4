#pragma once

// Plain loops the variant kernels are measured against, compiled with -O3
// -mavx so the compiler vectorises them itself.

#include <cstdint>

namespace variantbench {
void loopClampI16Upper(int16_t level, const int16_t* src, int16_t* dst, int32_t n);
void loopThresholdBelowF64(const double* src, double* dst, int32_t n, double level, double value);
void loopClampBelowI32InPlace(int32_t* p, int32_t n, int32_t level);
} // namespace variantbench
