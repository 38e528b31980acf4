// Real split of the Sse41 set on interleaved (re, im) vectors, the complex
// products by addsubps and the duplicating moves. Bins k and m = count - k
// are paired; one iteration takes bins 4t + 1 .. 4t + 4 from the front and
// their mirrors from the back, in two halves of two pairs: the front pair
// is loaded as (bin k + 1, bin k), the back pair as (bin m - 1, bin m), so
// the lanes line up k with m, and the pair-order table matches. Each half
// reads all its inputs before it writes, so the split runs in place; where
// front and back meet (bin count / 2) the back result is stored last.
//
// The arithmetic is that of the Sse3 split operation for operation (only
// exact sign changes differ), so both sets give the same bits.

#include <pmmintrin.h>

#include "kernels/fft/fft_sse.h"
#include "kernels/fft/real_split_sse.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

inline __m128 signAll() { return _mm_set1_ps(-0.0f); }
inline __m128 signIm() { return _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0)); }
inline __m128 swapParts(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }

// (t_i - i t_r) D = (t_i D_r + t_r D_i, t_i D_i - t_r D_r) for both lane
// pairs; the negated t_r makes addsubps add where the product adds.
inline __m128 rotatedProduct(__m128 t, __m128 d) {
    const __m128 m1 = _mm_mul_ps(_mm_movehdup_ps(t), d);
    const __m128 m2 = _mm_mul_ps(_mm_moveldup_ps(_mm_xor_ps(t, signAll())), swapParts(d));
    return _mm_addsub_ps(m1, m2);
}

// c f: (c_r f_r - c_i f_i, c_r f_i + c_i f_r) for both lane pairs.
inline __m128 coarseTimesFine(CoarseWeight c, __m128 f) {
    return _mm_addsub_ps(_mm_mul_ps(_mm_set1_ps(c.re), f), _mm_mul_ps(_mm_set1_ps(c.im), swapParts(f)));
}

// The results of a half: X[k], X[m].
struct HalfResult {
    __m128 front, back;
};

// Forward half: front x (bins k + 1, k), back y (bins m - 1, m), weights t.
// Single level: P = (t_i - i t_r) D, D = x - conj y; X[k] = conj y + P,
// X[m] = conj x - conj P.
inline HalfResult forwardHalf(__m128 x, __m128 y, __m128 t) {
    const __m128 p = rotatedProduct(t, _mm_addsub_ps(x, y));
    const __m128 xk = _mm_addsub_ps(p, _mm_xor_ps(y, signAll()));
    const __m128 xm = _mm_addsub_ps(_mm_xor_ps(x, signIm()), p);
    return {xk, xm};
}

// Two level: halves first; H = x' + conj y', Q = (w_i - i w_r) (x' - conj y');
// X[k] = H + Q, X[m] = conj H - conj Q.
inline HalfResult forwardHalfTwoLevel(__m128 front, __m128 back, __m128 w) {
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 x = _mm_mul_ps(half, front), y = _mm_mul_ps(half, back);
    const __m128 h = _mm_addsub_ps(x, _mm_xor_ps(y, signAll()));
    const __m128 q = rotatedProduct(w, _mm_addsub_ps(x, y));
    return {_mm_add_ps(h, q), _mm_addsub_ps(_mm_xor_ps(h, signIm()), q)};
}

// Inverse half: S = x + conj y, D = x - conj y, R = (w_i + i w_r) D;
// dst k = S + R, dst m = conj S - conj R.
template <bool kAligned>
inline void inverseHalf(const float* srcFront, const float* srcBack, float* dstFront, float* dstBack, __m128 w) {
    const __m128 x = loadFront(srcFront), y = loadBack<kAligned>(srcBack);
    const __m128 s = _mm_addsub_ps(x, _mm_xor_ps(y, signAll()));
    const __m128 d = _mm_addsub_ps(x, y);
    const __m128 r = _mm_addsub_ps(_mm_mul_ps(_mm_movehdup_ps(w), d), _mm_mul_ps(_mm_moveldup_ps(w), swapParts(d)));
    storeFront(dstFront, _mm_add_ps(s, r));
    storeBack<kAligned>(dstBack, _mm_addsub_ps(_mm_xor_ps(s, signIm()), r));
}

// One iteration in two halves: bins k, k + 1 with their mirrors, then bins
// k + 2, k + 3, each half with four table floats. Every input is read
// before any result is written (the halves touch disjoint bins), and the
// front results are stored before the back ones.
template <bool kAligned>
struct ForwardStep {
    float* data;
    int32_t count;
    FrontMoves<kAligned> front{data};
    void operator()(int32_t k, const float* weights, OneLevel) const {
        __m128 x[2];
        front.load(k, x);
        HalfResult r[2];
        for (int32_t half = 0; half < 2; ++half) {
            r[half] = forwardHalf(x[half], loadBack<kAligned>(back(k, half)), _mm_load_ps(weights + 4 * half));
        }
        store(k, r);
    }
    void operator()(int32_t k, const float* weights, CoarseWeight c) const {
        __m128 x[2];
        front.load(k, x);
        HalfResult r[2];
        for (int32_t half = 0; half < 2; ++half) {
            r[half] = forwardHalfTwoLevel(x[half], loadBack<kAligned>(back(k, half)),
                                          coarseTimesFine(c, _mm_load_ps(weights + 4 * half)));
        }
        store(k, r);
    }
    void store(int32_t k, const HalfResult r[2]) const {
        const __m128 fronts[2] = {r[0].front, r[1].front};
        front.store(k, fronts);
        for (int32_t half = 0; half < 2; ++half) {
            storeBack<kAligned>(back(k, half), r[half].back);
        }
    }
    float* back(int32_t k, int32_t half) const { return data + 2 * (count - k - 1 - 2 * half); }
};

template <bool kAligned>
struct InverseStep {
    const float* src;
    float* dst;
    int32_t count;
    void operator()(int32_t k, const float* weights, OneLevel) const {
        for (int32_t half = 0; half < 2; ++half) {
            run(k, half, _mm_load_ps(weights + 4 * half));
        }
    }
    void operator()(int32_t k, const float* weights, CoarseWeight c) const {
        for (int32_t half = 0; half < 2; ++half) {
            run(k, half, coarseTimesFine(c, _mm_load_ps(weights + 4 * half)));
        }
    }
    void run(int32_t k, int32_t half, __m128 w) const {
        const int32_t f = 2 * (k + 2 * half), b = 2 * (count - k - 1 - 2 * half);
        inverseHalf<kAligned>(src + f, src + b, dst + f, dst + b, w);
    }
};

} // namespace

void fftRealSplitForward(float* data, int32_t count, const void* table) { splitForwardAt<ForwardStep>(data, count, table); }

void fftRealSplitInverse(const float* src, float* dst, int32_t count, const void* table) {
    splitInverseAt<InverseStep>(src, dst, count, table);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
