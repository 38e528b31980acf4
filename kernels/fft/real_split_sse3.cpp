// Real split of the Sse3 set, SSE2 only: one iteration de-interleaves the
// four front bins k0 + 1, k0, k0 + 3, k0 + 2 (k0 = 4t + 1) and their four
// mirrors into vectors of real and imaginary parts, matching the quad-order
// table, computes the four pairs at once and interleaves the results back.
// All inputs are read before the outputs are written, so the split runs in
// place; where front and back meet (bin count / 2) the back result is
// stored last.
//
// The same operations as the Sse41 split, so both sets give the same bits.

#include "kernels/fft/fft_sse.h"
#include "kernels/fft/real_split_sse.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

struct Planar {
    __m128 re, im;
};

// Two interleaved pair vectors (lanes: bin, bin) as real and imaginary parts.
inline Planar deinterleave(__m128 lo, __m128 hi) {
    return {_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))};
}
inline __m128 interleaveLo(Planar v) { return _mm_unpacklo_ps(v.re, v.im); }
inline __m128 interleaveHi(Planar v) { return _mm_unpackhi_ps(v.re, v.im); }

// Front bins k0 .. k0 + 3 at f (lanes k0 + 1, k0, k0 + 3, k0 + 2) and their
// mirrors at b (bins m - 3 .. m, m = count - k0: lanes m - 1, m, m - 3, m - 2).
template <bool kAligned>
struct Quad {
    Planar x, y;
    static Quad load(const float* f, const float* b) {
        return {deinterleave(loadFront(f), loadFront(f + 4)),
                deinterleave(loadBack<kAligned>(b + 4), loadBack<kAligned>(b))};
    }
    static void store(float* f, float* b, Planar front, Planar back) {
        storeFront(f, interleaveLo(front));
        storeFront(f + 4, interleaveHi(front));
        storeBack<kAligned>(b + 4, interleaveLo(back));
        storeBack<kAligned>(b, interleaveHi(back));
    }
};

// (t_i D_r + t_r D_i, t_i D_i - t_r D_r) = (t_i - i t_r) D.
inline Planar rotatedProduct(Planar t, Planar d) {
    return {_mm_add_ps(_mm_mul_ps(t.im, d.re), _mm_mul_ps(t.re, d.im)),
            _mm_sub_ps(_mm_mul_ps(t.im, d.im), _mm_mul_ps(t.re, d.re))};
}

// c f: (c_r f_r - c_i f_i, c_r f_i + c_i f_r).
inline Planar coarseTimesFine(CoarseWeight c, Planar f) {
    const __m128 cr = _mm_set1_ps(c.re), ci = _mm_set1_ps(c.im);
    return {_mm_sub_ps(_mm_mul_ps(cr, f.re), _mm_mul_ps(ci, f.im)),
            _mm_add_ps(_mm_mul_ps(cr, f.im), _mm_mul_ps(ci, f.re))};
}

inline Planar loadWeights(const float* w) { return {_mm_load_ps(w), _mm_load_ps(w + 4)}; }

// x - conj y and x + conj y.
inline Planar minusConj(Planar x, Planar y) { return {_mm_sub_ps(x.re, y.re), _mm_add_ps(x.im, y.im)}; }
inline Planar plusConj(Planar x, Planar y) { return {_mm_add_ps(x.re, y.re), _mm_sub_ps(x.im, y.im)}; }

// X[k] = conj y + P, X[m] = conj x - conj P, P = (t_i - i t_r)(x - conj y).
template <bool kAligned>
inline void forwardQuad(float* f, float* b, Planar t) {
    const Quad<kAligned> q = Quad<kAligned>::load(f, b);
    const Planar p = rotatedProduct(t, minusConj(q.x, q.y));
    Quad<kAligned>::store(f, b, {_mm_add_ps(p.re, q.y.re), _mm_sub_ps(p.im, q.y.im)},
                          {_mm_sub_ps(q.x.re, p.re), _mm_sub_ps(p.im, q.x.im)});
}

// Halves first; X[k] = H + Q, X[m] = conj H - conj Q.
template <bool kAligned>
inline void forwardQuadTwoLevel(float* f, float* b, Planar w) {
    const Quad<kAligned> q = Quad<kAligned>::load(f, b);
    const __m128 half = _mm_set1_ps(0.5f);
    const Planar x{_mm_mul_ps(half, q.x.re), _mm_mul_ps(half, q.x.im)};
    const Planar y{_mm_mul_ps(half, q.y.re), _mm_mul_ps(half, q.y.im)};
    const Planar h = plusConj(x, y);
    const Planar r = rotatedProduct(w, minusConj(x, y));
    Quad<kAligned>::store(f, b, {_mm_add_ps(h.re, r.re), _mm_add_ps(h.im, r.im)},
                          {_mm_sub_ps(h.re, r.re), _mm_sub_ps(r.im, h.im)});
}

// dst k = S + R, dst m = conj S - conj R; S = x + conj y, R = (w_i + i w_r)
// (x - conj y).
template <bool kAligned>
inline void inverseQuad(const float* sf, const float* sb, float* df, float* db, Planar w) {
    const Quad<kAligned> q = Quad<kAligned>::load(sf, sb);
    const Planar s = plusConj(q.x, q.y), d = minusConj(q.x, q.y);
    const Planar r{_mm_sub_ps(_mm_mul_ps(w.im, d.re), _mm_mul_ps(w.re, d.im)),
                   _mm_add_ps(_mm_mul_ps(w.im, d.im), _mm_mul_ps(w.re, d.re))};
    Quad<kAligned>::store(df, db, {_mm_add_ps(s.re, r.re), _mm_add_ps(s.im, r.im)},
                          {_mm_sub_ps(s.re, r.re), _mm_sub_ps(r.im, s.im)});
}

// One iteration: front bins k .. k + 3 at data + 2k, mirrors from data +
// 2 (count - k - 3).
template <bool kAligned>
struct ForwardStep {
    float* data;
    int32_t count;
    void operator()(int32_t k, const float* weights, OneLevel) const {
        forwardQuad<kAligned>(data + 2 * k, data + 2 * (count - k - 3), loadWeights(weights));
    }
    void operator()(int32_t k, const float* weights, CoarseWeight c) const {
        forwardQuadTwoLevel<kAligned>(data + 2 * k, data + 2 * (count - k - 3), coarseTimesFine(c, loadWeights(weights)));
    }
};

template <bool kAligned>
struct InverseStep {
    const float* src;
    float* dst;
    int32_t count;
    void operator()(int32_t k, const float* weights, OneLevel) const { run(k, loadWeights(weights)); }
    void operator()(int32_t k, const float* weights, CoarseWeight c) const {
        run(k, coarseTimesFine(c, loadWeights(weights)));
    }
    void run(int32_t k, Planar w) const {
        const int32_t f = 2 * k, b = 2 * (count - k - 3);
        inverseQuad<kAligned>(src + f, src + b, dst + f, dst + b, w);
    }
};

} // namespace

void fftRealSplitForward(float* data, int32_t count, const void* table) { splitForwardAt<ForwardStep>(data, count, table); }

void fftRealSplitInverse(const float* src, float* dst, int32_t count, const void* table) {
    splitInverseAt<InverseStep>(src, dst, count, table);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
