#pragma once

// Interleaved complex elements of the variant kernels: real part first, an
// array of them is (re, im) pairs. A split complex array keeps the two parts
// in separate arrays instead.

#include <cstdint>

namespace SimdKernels {

struct ComplexF32 {
    float re;
    float im;
};
struct ComplexF64 {
    double re;
    double im;
};
struct ComplexI16 {
    int16_t re;
    int16_t im;
};
struct ComplexI32 {
    int32_t re;
    int32_t im;
};

static_assert(sizeof(ComplexF32) == 8 && sizeof(ComplexF64) == 16 && sizeof(ComplexI16) == 4 && sizeof(ComplexI32) == 8,
              "complex elements are two packed parts");

} // namespace SimdKernels
