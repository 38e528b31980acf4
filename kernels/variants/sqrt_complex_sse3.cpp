// sqrtComplex of the Sse3 set: steps of eight elements. When any q of a
// step is below the smallest normal float, the whole step takes exact
// single-precision roots (a zero P divides as 0.5); elements whose q lost
// non-zero parts are redone in double. The steps read the sign bits of a
// and b, so -0 counts as negative. A head element (dst 8 modulo 16) is
// computed alone, exactly, with the comparisons a >= 0 and y >= 0; the
// remaining one to seven elements take one step with copies in the other
// lanes.

#include <cmath>

#include "kernels/variants/block_walk.h"
#include "kernels/variants/int_output.h"
#include "kernels/variants/lane_forms.h"
#include "kernels/variants/sqrt_complex.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

inline bool signSet(float v) { return std::signbit(v); }

// Eight elements at s to d, in two groups of four.
inline void stepOfEight(const char* s, const char*, char* d) {
    FloatRootLanes l[2];
    for (int g = 0; g < 2; ++g) {
        l[g] = floatRootLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32 * g)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32 * g + 16)));
    }
    const __m128 smallest = smallestNormalF();
    const bool exact = _mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(l[0].q, smallest), _mm_cmplt_ps(l[1].q, smallest))) != 0;
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (int g = 0; g < 2; ++g) {
        __m128 p, qq;
        if (exact) {
            const __m128 t = _mm_add_ps(_mm_sqrt_ps(l[g].q), absOf(l[g].a));
            p = _mm_sqrt_ps(t);
            const __m128 divisor = selectBits(_mm_cmpeq_ps(p, _mm_setzero_ps()), half, p);
            qq = _mm_div_ps(absOf(l[g].b), divisor);
        } else {
            const __m128 m = refinedRoot(l[g].q, _mm_rsqrt_ps(l[g].q), half);
            const __m128 t = _mm_add_ps(absOf(l[g].a), m);
            const __m128 w = refinedRsqrtYyV(t, _mm_rsqrt_ps(t), half);
            p = _mm_mul_ps(t, w);
            qq = _mm_mul_ps(absOf(l[g].b), w);
        }
        const __m128 aNegative = _mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(l[g].a), 31));
        __m128 re = selectBits(aNegative, qq, p);
        __m128 im = _mm_or_ps(selectBits(aNegative, p, qq), _mm_and_ps(l[g].b, sign));
        if (const int mask = exceptionalLanes(l[g])) {
            redoExceptionalLanes(mask, l[g], &re, &im, signSet, signSet);
        }
        __m128i out[2];
        interleaveRoots(re, im, &out[0], &out[1]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32 * g), out[0]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32 * g + 16), out[1]);
    }
}

// The head element, exact in single precision.
inline ComplexF32 headRoot(ComplexF32 z) {
    const float a = 0.5f * z.re, b = 0.5f * z.im;
    const float q = a * a + b * b;
    if (z.re == 0.0f && z.im == 0.0f) {
        return {0.0f, 0.0f};
    }
    float re, imMagnitude;
    if (q < loadBits(0x00800000u)) {
        const RootParts r = halfArgumentRoot(z.re, z.im, !(a >= 0.0f));
        re = static_cast<float>(r.re);
        imMagnitude = static_cast<float>(r.imMagnitude);
    } else {
        const float p = rootOf(rootOf(q) + std::fabs(a));
        const float qq = std::fabs(b) / p;
        re = a >= 0.0f ? p : qq;
        imMagnitude = a >= 0.0f ? qq : p;
    }
    return {re, z.im >= 0.0f ? imMagnitude : 0.0f - imMagnitude}; // y, not b: b is -0 for the smallest negative y
}

} // namespace

void sqrtComplex(const ComplexF32* src, ComplexF32* dst, int32_t n) {
    if (n <= 0) {
        return;
    }
    const char* s = reinterpret_cast<const char*>(src);
    char* d = reinterpret_cast<char*>(dst);
    const size_t count = static_cast<size_t>(n);
    const size_t head = (addr(dst) & 15) == 8 ? 1 : 0;
    walkBlocks<8>(
        count, head, [&](size_t i, size_t) { storeAt<ComplexF32>(d, i, headRoot(loadAt<ComplexF32>(s, i))); },
        [&](size_t i) { stepOfEight(s + 8 * i, nullptr, d + 8 * i); },
        [&](size_t i, size_t rest) { stagedStep<8, 8, 0, 8>(stepOfEight, s + 8 * i, nullptr, d + 8 * i, rest, Fill::kCopies); });
}

} // namespace KERNEL_SET
} // namespace SimdKernels
