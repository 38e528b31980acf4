#pragma once

// Plain loops the variant kernels are measured against, compiled with -O3
// -mavx so the compiler vectorises them itself.

#include <cstdint>

namespace variantbench {
void loopClampI16Upper(int16_t level, const int16_t* src, int16_t* dst, int32_t n);
void loopThresholdBelowF64(const double* src, double* dst, int32_t n, double level, double value);
void loopClampBelowI32InPlace(int32_t* p, int32_t n, int32_t level);
// round(sqrt(re^2 + im^2) 2^-sf) of interleaved int16 pairs, at most 32767.
void loopMagnitudeI16Scaled(const int16_t* src, int16_t* dst, int32_t n, int32_t sf);
int64_t loopNormL2SquaredI16(const int16_t* src, int32_t n);
void loopMulComplexF32(const float* a, const float* b, float* dst, int32_t n);
// glibc's log over n elements.
void loopLogF64(const double* src, double* dst, int32_t n);
void loopLogF32(const float* src, float* dst, int32_t n);
} // namespace variantbench
