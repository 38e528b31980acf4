#pragma once

// The factor of the scaled divisions by a constant, shared by the int16
// kernel and both uint8 members: f = 2^-sf / value, one rounded single
// division per call. Beyond +-64 every result is 0 or saturated, as it is
// at +-64, and 2^-sf stays a normal float.

#include "kernels/variants/driver.h"
#include "kernels/variants/int_output.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

inline float constQuotientFactor(int32_t value, int32_t scaleFactor) {
    const __m128 p = _mm_set_ss(powerOfTwoF(-clampScale(scaleFactor, -64, 64)));
    return _mm_cvtss_f32(_mm_div_ss(p, _mm_set_ss(static_cast<float>(value))));
}

// Sixteen bytes times f, rounded and limited to 0..255. Widen: the set's
// way of turning the bytes into four registers of int32 lanes.
template <class Widen>
struct DivByConstUint8Op {
    static constexpr Shape kShape = Shape::of(1, 16);
    static constexpr int kSources = 1;
    __m128 f;

    template <int R>
    void apply(__m128i (&v)[R]) const {
        static_assert(R == 1, "one register per block");
        __m128i w[4];
        Widen::bytes(v[0], w);
        for (__m128i& x : w) {
            x = roundClamped(_mm_mul_ps(_mm_cvtepi32_ps(x), f), 0.0f, 255.0f);
        }
        v[0] = packU8(w[0], w[1], w[2], w[3]);
    }
};

template <class Widen>
inline void divByConstUint8(const uint8_t* src, uint8_t value, uint8_t* dst, int32_t n, int32_t scaleFactor) {
    if (n <= 0) {
        return;
    }
    mapElements(DivByConstUint8Op<Widen>{_mm_set1_ps(constQuotientFactor(value, scaleFactor))}, src, dst, n);
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
