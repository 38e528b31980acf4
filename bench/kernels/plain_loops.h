/*
 * Declares the scalar reference loops; their argument orders follow the SimdKernels calls in
 * bench_kernels.cpp, so each loop entry there mirrors its set entry with the same arguments.
 */
#pragma once

// The plain loops the kernels are measured against, compiled with -O3 -mavx
// so the compiler vectorises them itself.

#include <cstdint>

namespace kernelbench {
void loopSetZero(float* a, int32_t n);
void loopThresholdBelow(float* a, int32_t n, float level, float value);
void loopThresholdAbove(float* a, int32_t n, float level, float value);
void loopAddConst(float c, float* a, int32_t n);
void loopMulConst(float c, float* a, int32_t n);
void loopAdd(const float* s, float* a, int32_t n);
void loopSub(const float* s, float* a, int32_t n);
void loopMul(const float* s, float* a, int32_t n);
void loopMulAcc(const float* x, const float* y, float* a, int32_t n);
void loopDiv(const float* d, float* a, int32_t n);
void loopSqrt(float* a, int32_t n);
void loopAbs(float* a, int32_t n);
void loopMaxElementwise(const float* s, float* a, int32_t n);
float loopMean(const float* a, int32_t n);
float loopStdDev(const float* a, int32_t n);
// Returns the index of the extreme element and writes its value to out.
int32_t loopMaxIndex(const float* a, int32_t n, float* out);
int32_t loopMinIndex(const float* a, int32_t n, float* out);
float loopNormL2(const float* a, int32_t n);
} // namespace kernelbench
