// Product of two arrays of complex floats into a third, which may be
// either source. Every set (SSE3 duplicating loads and alternating
// subtract-add).

#include "kernels/variants/variants.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// Two values of a times two of b: (ar br - ai bi, ai br + ar bi), each
// product rounded first.
inline __m128 product2(__m128 a, __m128 b) {
    const __m128 t1 = _mm_mul_ps(a, _mm_moveldup_ps(b));
    const __m128 t2 = _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)), _mm_movehdup_ps(b));
    return _mm_addsub_ps(t1, t2);
}

} // namespace

void mulComplexF32(const float* a, const float* b, float* dst, uint32_t n) {
    const UpperHalvesCleared clean;
    size_t i = 0;
    // Four values a step; both registers of each source are read before
    // anything is written, so dst may be a or b.
    for (; i + 4 <= n; i += 4) {
        const __m128 a0 = _mm_loadu_ps(a + 2 * i), a1 = _mm_loadu_ps(a + 2 * i + 4);
        const __m128 b0 = _mm_loadu_ps(b + 2 * i), b1 = _mm_loadu_ps(b + 2 * i + 4);
        const __m128 p0 = product2(a0, b0), p1 = product2(a1, b1);
        _mm_storeu_ps(dst + 2 * i, p0);
        _mm_storeu_ps(dst + 2 * i + 4, p1);
    }
    for (; i < n; ++i) {
        const float ar = ld(a + 2 * i), ai = ld(a + 2 * i + 1);
        const float br = ld(b + 2 * i), bi = ld(b + 2 * i + 1);
        st(dst + 2 * i, ar * br - ai * bi);
        st(dst + 2 * i + 1, ai * br + ar * bi);
    }
}

} // namespace KERNEL_SET
} // namespace SimdKernels
