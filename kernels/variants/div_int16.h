#pragma once

// What the two divInt16Scaled members share: the double-precision method
// of the scale factors from -6 down (and above 16, outside the documented
// range, where every quotient of a non-zero divisor rounds to 0).

#include "kernels/variants/driver.h"
#include "kernels/variants/int_output.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// Scale factors the single-precision methods serve.
constexpr int32_t kInt16SingleLowest = -5;
constexpr int32_t kInt16SingleHighest = 16;

// q = (x F) / d with one rounded double division, F = 2^-sf, clamped and
// rounded (zero divisors saturate by the dividend's sign).
struct DivInt16DoubleOp {
    static constexpr Shape kShape = Shape::of(2, 8);
    static constexpr int kSources = 2;
    __m128d f;
    int32_t* flag;

    template <int R>
    void apply(__m128i (&v)[R], const __m128i (&w)[R]) const {
        static_assert(R == 1, "one register per block");
        if (anyLane(_mm_cmpeq_epi16(v[0], _mm_setzero_si128()))) {
            *flag = 1;
        }
        const __m128i d[2] = {lowI16(v[0]), highI16(v[0])};
        const __m128i x[2] = {lowI16(w[0]), highI16(w[0])};
        __m128i q[2];
        for (int k = 0; k < 2; ++k) {
            q[k] = roundClamped(scaledQuotient(lowF64(d[k]), lowF64(x[k]), f),
                                scaledQuotient(highF64(d[k]), highF64(x[k]), f), -32768.0, 32767.0);
        }
        v[0] = packI16(q[0], q[1]);
    }
};

inline void divInt16ByDouble(const int16_t* divisor, const int16_t* dividend, int16_t* dst, int32_t n,
                             int32_t scaleFactor, int32_t* flag) {
    const DivInt16DoubleOp op{_mm_set1_pd(powerOfTwo(-clampScale(scaleFactor, -64, 64))), flag};
    mapElements(op, divisor, dst, n, dividend);
}

inline bool int16UsesDouble(int32_t scaleFactor) {
    return scaleFactor < kInt16SingleLowest || scaleFactor > kInt16SingleHighest;
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
