/*
 * Only declarations live here: each loop takes its input arrays first, then the output array and
 * the element count n as int32_t, and the scaled integer forms add sf last.
 */
#pragma once

// Plain scalar loops the division and square-root variants are measured
// against, compiled with -O3 -mavx (the compiler may vectorise them).

#include <cstdint>

#include "kernels/variants/complex_types.h"

namespace variantbench {

using SimdKernels::ComplexF32;
using SimdKernels::ComplexF64;
using SimdKernels::ComplexI16;

// The constant c is passed by value and the array is d; like the uint16 form below, this one has
// no sf.
void loopDivConstByVector(const float* d, float c, float* q, int32_t n);
void loopDivDouble(const double* d, const double* x, double* q, int32_t n);
void loopDivComplex(const ComplexF32* d, const ComplexF32* x, ComplexF32* q, int32_t n);
void loopDivComplexDouble(const ComplexF64* d, const ComplexF64* x, ComplexF64* q, int32_t n);
void loopDivInt16Scaled(const int16_t* d, const int16_t* x, int16_t* q, int32_t n, int32_t sf);
void loopDivInt32Scaled(const int32_t* d, const int32_t* x, int32_t* q, int32_t n, int32_t sf);
void loopDivUint8Scaled(const uint8_t* d, const uint8_t* x, uint8_t* q, int32_t n, int32_t sf);
// The widths are mixed: d and q are int16_t while x is int32_t, so the output element type follows
// d.
void loopDivInt32ByInt16Scaled(const int16_t* d, const int32_t* x, int16_t* q, int32_t n, int32_t sf);
void loopDivComplexInt16Scaled(const ComplexI16* d, const ComplexI16* x, ComplexI16* q, int32_t n, int32_t sf);
// The constant-divisor forms take the array as x and the constant c by value, ahead of q.
void loopDivByConstComplexInt16Scaled(const ComplexI16* x, ComplexI16 c, ComplexI16* q, int32_t n, int32_t sf);
void loopDivByConstInt16Scaled(const int16_t* x, int16_t c, int16_t* q, int32_t n, int32_t sf);
void loopDivByConstUint8Scaled(const uint8_t* x, uint8_t c, uint8_t* q, int32_t n, int32_t sf);
void loopDivConstByVectorUint16(const uint16_t* d, uint16_t c, uint16_t* q, int32_t n);
void loopSqrtDouble(const double* x, double* r, int32_t n);
void loopSqrtComplex(const ComplexF32* x, ComplexF32* r, int32_t n);
void loopSqrtComplexDouble(const ComplexF64* x, ComplexF64* r, int32_t n);
void loopSqrtInt16Scaled(const int16_t* x, int16_t* r, int32_t n, int32_t sf);
void loopSqrtUint16Scaled(const uint16_t* x, uint16_t* r, int32_t n, int32_t sf);
// This is the only declaration with a table pointer, and it comes after n; the signature does not
// give the table's size.
void loopTableLookup(const uint8_t* x, uint8_t* r, int32_t n, const uint8_t* table);
// The wider inputs (int32_t here, int64_t below) produce int16_t results.
void loopSqrtInt32ToInt16Scaled(const int32_t* x, int16_t* r, int32_t n, int32_t sf);
void loopSqrtInt64ToInt16Scaled(const int64_t* x, int16_t* r, int32_t n, int32_t sf);
void loopSqrtComplexInt16Scaled(const ComplexI16* x, ComplexI16* r, int32_t n, int32_t sf);

} // namespace variantbench
