#pragma once

// Plain loops the reductions are measured against, compiled with -O3 -mavx
// (no fast-math: the compiler keeps the order of floating-point sums and
// vectorises only the integer ones).

#include <cstdint>

namespace variantbench {
double loopMaxDouble(const double* x, int64_t n);
int16_t loopMaxInt16(const int16_t* x, int64_t n);
double loopStdDevDouble(const double* x, int64_t n);
double loopStdDevInt16(const int16_t* x, int64_t n);
double loopSumDouble(const double* x, int64_t n);
double loopSumInt16(const int16_t* x, int64_t n);
// Sums of n interleaved complex values: re to out[0], im to out[1].
void loopSumComplexInt16(const int16_t* x, int64_t n, double* out);
void loopSumComplexFloat(const float* x, int64_t n, double* out);
void loopSumComplexDouble(const double* x, int64_t n, double* out);
double loopDotFloatToDouble(const float* a, const float* b, int64_t n);
void loopDotRealComplexFloatToDouble(const float* a, const float* b, int64_t n, double* out);
void loopDotComplexFloatToDouble(const float* a, const float* b, int64_t n, double* out);
void loopDotRealComplexFloat(const float* a, const float* b, int64_t n, float* out);
void loopDotComplexFloat(const float* a, const float* b, int64_t n, float* out);
double loopDotDouble(const double* a, const double* b, int64_t n);
void loopDotRealComplexDouble(const double* a, const double* b, int64_t n, double* out);
void loopDotComplexDouble(const double* a, const double* b, int64_t n, double* out);
double loopDotInt32(const int32_t* a, const int32_t* b, int64_t n);
void loopDotRealComplexInt32(const int32_t* a, const int32_t* b, int64_t n, double* out);
void loopDotComplexInt32(const int32_t* a, const int32_t* b, int64_t n, double* out);
double loopDotInt16Int32(const int16_t* a, const int32_t* b, int64_t n);
int64_t loopDotInt16(const int16_t* a, const int16_t* b, int64_t n);
void loopDotRealComplexInt16(const int16_t* a, const int16_t* b, int64_t n, int64_t* out);
void loopDotComplexInt16(const int16_t* a, const int16_t* b, int64_t n, int64_t* out);
} // namespace variantbench
