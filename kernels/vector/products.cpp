// The packed-spectrum product and the inner product. 128-bit code in every
// set (VEX-encoded in Avx); only the dot product's walk over misaligned
// arrays differs between the sets.

#include "kernels/kernel_sets.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// ---- packed-spectrum product ---------------------------------------------

// b = a * b for `pairs` complex pairs, four per step: (ar br - ai bi,
// ai br + ar bi).
void complexProductKernel(const float* a, float* b, size_t pairs) {
    size_t k = 0;
    for (; k + 4 <= pairs; k += 4) {
        for (size_t h = 0; h < 8; h += 4) {
            const __m128 x = _mm_loadu_ps(a + 2 * k + h), y = _mm_loadu_ps(b + 2 * k + h);
            const __m128 xr = _mm_moveldup_ps(x), xi = _mm_movehdup_ps(x);
            const __m128 ys = _mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 3, 0, 1));
            // (xr yr - xi yi, xr yi + xi yr): the sums of the formula, commuted.
            _mm_storeu_ps(b + 2 * k + h, _mm_addsub_ps(_mm_mul_ps(xr, y), _mm_mul_ps(xi, ys)));
        }
    }
    for (; k < pairs; ++k) {
        const float ar = ld(a + 2 * k), ai = ld(a + 2 * k + 1);
        const float br = ld(b + 2 * k), bi = ld(b + 2 * k + 1);
        st(b + 2 * k, ar * br - ai * bi);
        st(b + 2 * k + 1, ai * br + ar * bi);
    }
}

// ---- dot product ---------------------------------------------------------

// Sixteen running sums acc[j][l]; `first` and `second` the arrays in the
// roles the walk gave them (products commute).
struct DotSums {
    __m128 acc[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};

    void single(float p) { acc[0] = _mm_add_ss(acc[0], _mm_set_ss(p)); }
    // Pairs into acc[0][0] (even position) and acc[0][1] (odd), an odd last
    // product into acc[0][0].
    void pairs(const float* a, const float* b, size_t count) {
        size_t i = 0;
        for (; i + 2 <= count; i += 2) {
            acc[0] = _mm_add_ps(acc[0], _mm_mul_ps(load2(a + i), load2(b + i)));
        }
        if (i < count) {
            single(ld(a + i) * ld(b + i));
        }
    }
    template <bool kAlignedFirst>
    void sixteen(const float* a, const float* b) {
        for (int j = 0; j < 4; ++j) {
            const __m128 x = kAlignedFirst ? _mm_load_ps(a + 4 * j) : _mm_loadu_ps(a + 4 * j);
            acc[j] = _mm_add_ps(acc[j], _mm_mul_ps(x, _mm_load_ps(b + 4 * j)));
        }
    }
    // Steps of 16 while 16 remain from i, then the pairs.
    template <bool kAlignedFirst>
    void blocked(const float* a, const float* b, size_t i, size_t n) {
        for (; i + 16 <= n; i += 16) {
            sixteen<kAlignedFirst>(a + i, b + i);
        }
        pairs(a + i, b + i, n - i);
    }
    float reduce() const {
        const __m128 s = _mm_add_ps(_mm_add_ps(acc[0], acc[1]), _mm_add_ps(acc[2], acc[3]));
        alignas(16) float l[4];
        _mm_store_ps(l, s);
        return (l[1] + l[3]) + (l[0] + l[2]);
    }
};

// n <= 15: even and odd running sums.
float dotShort(const float* a, const float* b, size_t n) {
    if (n == 1) {
        return ld(a) * ld(b);
    }
    float s0 = 0.0f, s1 = 0.0f;
    size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        s0 = s0 + ld(a + i) * ld(b + i);
        s1 = s1 + ld(a + i + 1) * ld(b + i + 1);
    }
    if (i < n) {
        s1 = s1 + ld(a + i) * ld(b + i);
    }
    return s1 + s0;
}

float dotLong(const float* a, const float* b, size_t n) {
    DotSums sums;
    const bool aligned16 = ((addr(a) | addr(b)) & 15) == 0;
    if (aligned16) {
        sums.blocked<true>(a, b, 0, n);
        return sums.reduce();
    }
#if defined(__SSE4_1__)
    // Avx and Sse41.
    if (((addr(a) | addr(b)) & 3) != 0) {
        sums.pairs(a, b, n);
        return sums.reduce();
    }
    const float* first = a;
    const float* second = b;
    if ((addr(b) & 15) != 0 && (addr(a) & 15) == 0) {
        first = b;
        second = a;
    }
    size_t i = 0;
    for (; (addr(second + i) & 15) != 0; ++i) {
        sums.single(ld(first + i) * ld(second + i));
    }
    if ((addr(first + i) & 15) == 0) {
        sums.blocked<true>(first, second, i, n);
        return sums.reduce();
    }
    sums.acc[0] = _mm_add_ps(sums.acc[0], _mm_mul_ps(_mm_loadu_ps(first + i), _mm_load_ps(second + i)));
    i += 4;
    for (; i + 16 <= n; i += 12) {
        for (int j = 0; j < 3; ++j) {
            sums.acc[j] = _mm_add_ps(sums.acc[j], _mm_mul_ps(_mm_loadu_ps(first + i + 4 * j), _mm_load_ps(second + i + 4 * j)));
        }
    }
    sums.pairs(first + i, second + i, n - i);
    return sums.reduce();
#else
    // Sse3.
    const float* first = a;
    const float* second = b;
    if ((addr(b) & 3) != 0 && (addr(a) & 3) == 0) {
        first = b;
        second = a;
    }
    size_t i = 0;
    for (; i < n && (addr(second + i) & 15) != 0; ++i) {
        sums.single(ld(first + i) * ld(second + i));
    }
    if (i < n) {
        sums.blocked<false>(first, second, i, n);
    }
    return sums.reduce();
#endif
}

} // namespace

KernelStatus mulPackedSpectrum(const float* src, float* srcDst, int32_t n) {
    if (src == nullptr || srcDst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    const UpperHalvesCleared clean;
    st(srcDst, ld(src) * ld(srcDst));
    const bool even = (n & 1) == 0;
    if (even) {
        st(srcDst + 1, ld(src + 1) * ld(srcDst + 1));
    }
    const size_t pairs = static_cast<size_t>(even ? (n - 2) / 2 : (n - 1) / 2);
    const size_t from = even ? 2 : 1;
    if (pairs > 0) {
        complexProductKernel(src + from, srcDst + from, pairs);
    }
    return kKernelOk;
}

KernelStatus dot(const float* a, const float* b, int32_t n, float* out) {
    if (a == nullptr || b == nullptr || out == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    const UpperHalvesCleared clean;
    const size_t count = static_cast<size_t>(n);
    st(out, count <= 15 ? dotShort(a, b, count) : dotLong(a, b, count));
    return kKernelOk;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
