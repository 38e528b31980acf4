#pragma once

// The pass engine of the one-pass complex FFT on 8-wide vectors: a plan of
// radix-4 and radix-8 decimation-in-time passes over a 32-byte aligned
// working area W of M complex values (M = 2^h), run for one direction, with
// the first pass and the final store as policies:
// - the first pass reads the input and leaves M/4 four-point transforms in
//   W, group g (32 bytes: 4 real parts, then 4 imaginary parts) holding the
//   transform of the residue bitrev_(h-2)(g); GatherFirstPass reads natural
//   order through the bit-reversal table, PrepermutedFirstPass bit-reversed
//   input in place;
// - the final pass writes output value i through `store(i, v)` for 8
//   consecutive values at a time: InterleavedStore, PlanarStore.
// Between the passes W holds 64-byte units of the 8-wide planar layout (8
// real parts, then their 8 imaginary parts). For M > 2048 the passes that
// build transforms of up to 2048 values run block by block on 16 KB of W,
// rereading the same twiddle stages; only the last radix-4 passes sweep the
// whole array.
//
// The butterflies are those of butterflies.h, radix 8 with the rotation
// constant 0x3F3504F4. Internal linkage; AVX only.

#include <immintrin.h>

#include <cstdint>

#include "kernels/fft/plan_avx.h"
#include "kernels/fft/butterflies.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// The rotation constant of the radix-8 butterflies: one unit in the last
// place above the float nearest sqrt(1/2).
constexpr float kRadixSqrtHalf = 0x1.6a09e8p-1f;
static_assert(__builtin_bit_cast(uint32_t, kRadixSqrtHalf) == 0x3F3504F4u, "radix-8 constant");

// Pass 2: groups of 4 (32-byte chunks) into groups of 16, the twiddles of
// the four columns in the float lanes; two groups per step, one in each
// 128-bit half.
template <bool kInverse>
void lanePass(float* w, int64_t count, const float* tw) {
    const UpperHalvesCleared clean;
    const __m256 c1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(tw));
    const __m256 s1 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(tw + 4));
    const __m256 c2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(tw + 8));
    const __m256 s2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(tw + 12));
    const __m256 c3 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(tw + 16));
    const __m256 s3 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(tw + 20));
    for (float* g = w; g < w + 2 * count; g += 64) {
        Cx x[4];
        for (int p = 0; p < 4; ++p) {
            const __m256 lo = _mm256_load_ps(g + 8 * p), hi = _mm256_load_ps(g + 32 + 8 * p);
            x[p] = {_mm256_permute2f128_ps(lo, hi, 0x20), _mm256_permute2f128_ps(lo, hi, 0x31)};
        }
        x[1] = twiddle<kInverse>(x[1], c2, s2);
        x[2] = twiddle<kInverse>(x[2], c1, s1);
        x[3] = twiddle<kInverse>(x[3], c3, s3);
        radix4<kInverse>(x[0], x[1], x[2], x[3]);
        // Group of the low halves: [X0..X3 | X4..X7] and [X8..X11 | X12..X15].
        _mm256_store_ps(g, _mm256_permute2f128_ps(x[0].re, x[1].re, 0x20));
        _mm256_store_ps(g + 8, _mm256_permute2f128_ps(x[0].im, x[1].im, 0x20));
        _mm256_store_ps(g + 16, _mm256_permute2f128_ps(x[2].re, x[3].re, 0x20));
        _mm256_store_ps(g + 24, _mm256_permute2f128_ps(x[2].im, x[3].im, 0x20));
        _mm256_store_ps(g + 32, _mm256_permute2f128_ps(x[0].re, x[1].re, 0x31));
        _mm256_store_ps(g + 40, _mm256_permute2f128_ps(x[0].im, x[1].im, 0x31));
        _mm256_store_ps(g + 48, _mm256_permute2f128_ps(x[2].re, x[3].re, 0x31));
        _mm256_store_ps(g + 56, _mm256_permute2f128_ps(x[2].im, x[3].im, 0x31));
    }
}

// A radix-R pass in place over count values of W: groups of length L into
// groups of R L, twiddles restarted for every set of R groups.
template <bool kInverse, int R>
void middlePass(float* w, int64_t count, int64_t length, const float* tw) {
    const UpperHalvesCleared clean;
    for (int64_t set = 0; set < count; set += R * length) {
        const float* t = tw;
        for (int64_t c = 0; c < length; c += 8, t += 16 * (R - 1)) {
            float* base = w + 2 * (set + c);
            Cx x[R];
            for (int p = 0; p < R; ++p) {
                x[p] = loadUnit(base + 2 * p * length);
            }
            butterflyColumns<kInverse>(x, t, vSet(kRadixSqrtHalf));
            for (int p = 0; p < R; ++p) {
                storeUnit(base + 2 * p * length, x[p]);
            }
        }
    }
}

// The last pass (one set over all M values): a column group's inputs are all
// read before its outputs are stored, so W may be the destination.
template <bool kInverse, int R, class Store>
void finalPass(const float* w, int64_t length, const float* tw, const Store& store) {
    const UpperHalvesCleared clean;
    const float* t = tw;
    for (int64_t c = 0; c < length; c += 8, t += 16 * (R - 1)) {
        const float* base = w + 2 * c;
        Cx x[R];
        for (int p = 0; p < R; ++p) {
            x[p] = loadUnit(base + 2 * p * length);
        }
        butterflyColumns<kInverse>(x, t, vSet(kRadixSqrtHalf));
        for (int p = 0; p < R; ++p) {
            store(c + p * length, x[p]);
        }
    }
}

// Final stores.
struct InterleavedStore {
    float* dst;
    FFT_ALWAYS_INLINE void operator()(int64_t i, Cx v) const {
        const __m256 lo = _mm256_unpacklo_ps(v.re, v.im), hi = _mm256_unpackhi_ps(v.re, v.im);
        float* p = dst + 2 * i;
        _mm_storeu_ps(p, _mm256_castps256_ps128(lo));
        _mm_storeu_ps(p + 4, _mm256_castps256_ps128(hi));
        _mm_storeu_ps(p + 8, _mm256_extractf128_ps(lo, 1));
        _mm_storeu_ps(p + 12, _mm256_extractf128_ps(hi, 1));
    }
};
struct PlanarStore {
    float* dst;
    FFT_ALWAYS_INLINE void operator()(int64_t i, Cx v) const {
        _mm256_storeu_ps(dst + 2 * i, v.re);
        _mm256_storeu_ps(dst + 2 * i + 8, v.im);
    }
};

// The four-point transforms of the first pass from interleaved vectors of
// four consecutive lanes: x0..x3 the values of residues 0, 1, 2, 3 (x[r],
// x[r + M/4], x[r + M/2], x[r + 3M/4]); the group of lane l goes to g[l].
template <bool kInverse>
FFT_ALWAYS_INLINE void firstButterfly(__m256 x0, __m256 x1, __m256 x2, __m256 x3, float* g0, float* g1, float* g2,
                           float* g3) {
    const __m256 evenSign = _mm256_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f);
    const __m256 s = _mm256_add_ps(x0, x2), d = _mm256_sub_ps(x0, x2);
    const __m256 p = _mm256_add_ps(x1, x3), q = _mm256_sub_ps(x1, x3);
    const __m256 iq = _mm256_xor_ps(_mm256_permute_ps(q, 0xB1), evenSign); // (-q.im, q.re)
    const __m256 z0 = _mm256_add_ps(s, p), z2 = _mm256_sub_ps(s, p);
    const __m256 z1 = kInverse ? _mm256_add_ps(d, iq) : _mm256_sub_ps(d, iq);
    const __m256 z3 = kInverse ? _mm256_sub_ps(d, iq) : _mm256_add_ps(d, iq);
    // Lanes 0 and 2 from the low pairs, 1 and 3 from the high pairs.
    const __m256 lo01 = _mm256_unpacklo_ps(z0, z1), lo23 = _mm256_unpacklo_ps(z2, z3);
    const __m256 hi01 = _mm256_unpackhi_ps(z0, z1), hi23 = _mm256_unpackhi_ps(z2, z3);
    const __m256 reA = _mm256_shuffle_ps(lo01, lo23, 0x44), imA = _mm256_shuffle_ps(lo01, lo23, 0xEE);
    const __m256 reB = _mm256_shuffle_ps(hi01, hi23, 0x44), imB = _mm256_shuffle_ps(hi01, hi23, 0xEE);
    // A group's 32 bytes in one store (W is 32-byte aligned).
    _mm256_store_ps(g0, _mm256_permute2f128_ps(reA, imA, 0x20));
    _mm256_store_ps(g1, _mm256_permute2f128_ps(reB, imB, 0x20));
    _mm256_store_ps(g2, _mm256_permute2f128_ps(reA, imA, 0x31));
    _mm256_store_ps(g3, _mm256_permute2f128_ps(reB, imB, 0x31));
}

FFT_ALWAYS_INLINE __m256 load4Complex(const float* p) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 4), 1);
}
template <bool kAligned>
FFT_ALWAYS_INLINE __m256 load4ComplexAt(const float* p) {
    return kAligned ? _mm256_load_ps(p) : load4Complex(p);
}

// First pass from natural-order input through the bit-reversal table e
// (e[i] = 2 bitrev_(h-2)(i), a 0 behind the last): step k covers residues
// r0 .. r0 + 7 and r0 + M/8 .. r0 + M/8 + 7, r0 = 4 e[16 k], whose groups are
// 2k + b + bitrev_3(t) M/32 (b the run, t the offset in the run). Every
// load site is a multiple of 8 floats from src, so a 32-byte aligned src is
// read by aligned 256-bit loads.
// How the gathering first pass reads its input: the floats as they are, or
// each times the window's float at the same index (the one multiply a
// windowed copy would make, so the same bits without the copy).
// reads(p): whether p is one of the arrays read, which the passes must
// then not use as their working area.
struct PlainInput {
    const float* src;
    bool aligned() const { return (addr(src) & 31) == 0; }
    bool reads(const float* p) const { return p == src; }
    template <bool kAligned>
    FFT_ALWAYS_INLINE __m256 get(int64_t at) const {
        return load4ComplexAt<kAligned>(src + at);
    }
};
struct WindowedInput {
    const float* src;
    const float* window;
    bool aligned() const { return ((addr(src) | addr(window)) & 31) == 0; }
    bool reads(const float* p) const { return p == src || p == window; }
    template <bool kAligned>
    FFT_ALWAYS_INLINE __m256 get(int64_t at) const {
        return _mm256_mul_ps(load4ComplexAt<kAligned>(src + at), load4ComplexAt<kAligned>(window + at));
    }
};

template <bool kInverse, class Input = PlainInput>
struct GatherFirstPass {
    static constexpr bool kWholeArray = true;
    Input in;
    const int32_t* bitReverse;
    void operator()(float* w, int64_t from, int64_t m) const {
        const UpperHalvesCleared clean;
        if (in.aligned()) {
            run<true>(w, from, m);
        } else {
            run<false>(w, from, m);
        }
    }
    template <bool kAligned>
    FFT_ALWAYS_INLINE void run(float* w, int64_t, int64_t m) const {
        const int64_t quarter = m / 4, eighth = m / 8, groupEighth = m / 32;
        int64_t r0 = 0;
        for (int64_t k = 0;;) {
            for (int64_t b = 0; b < 2; ++b) {
                const int64_t x = 2 * (r0 + b * eighth);
                float* g = w + 8 * (2 * k + b);
                // t = 0..3 land in the eighths 0, 4, 2, 6; t = 4..7 in 1, 5, 3, 7.
                for (int64_t half = 0; half < 2; ++half) {
                    const int64_t xh = x + 8 * half;
                    float* gh = g + 8 * groupEighth * half;
                    firstButterfly<kInverse>(in.template get<kAligned>(xh), in.template get<kAligned>(xh + 2 * quarter),
                                             in.template get<kAligned>(xh + 4 * quarter),
                                             in.template get<kAligned>(xh + 6 * quarter), gh,
                                             gh + 32 * groupEighth, gh + 16 * groupEighth, gh + 48 * groupEighth);
                }
            }
            ++k;
            const int32_t e = bitReverse[16 * k];
            if (e == 0) {
                break;
            }
            r0 = 4 * int64_t{e};
        }
    }
};

// First pass over bit-reversed input, positions from .. from + count: group
// q's four values x[r], x[r + M/2], x[r + M/4], x[r + 3M/4] are consecutive.
// Four groups at a time, so W may be the input itself.
template <bool kInverse>
struct PrepermutedFirstPass {
    static constexpr bool kWholeArray = false;
    const float* data;
    void operator()(float* w, int64_t from, int64_t count) const {
        const UpperHalvesCleared clean;
        for (int64_t q = from; q < from + count; q += 16) {
            const float* x = data + 2 * q;
            _mm_prefetch(reinterpret_cast<const char*>(x) + 512, _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(x) + 576, _MM_HINT_T0);
            // Complex 4 x 4 transpose: vector p holds position p of the four groups.
            const __m256d r0 = _mm256_castps_pd(load4Complex(x)), r1 = _mm256_castps_pd(load4Complex(x + 8));
            const __m256d r2 = _mm256_castps_pd(load4Complex(x + 16)), r3 = _mm256_castps_pd(load4Complex(x + 24));
            const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
            const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
            const __m256 p0 = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x20));
            const __m256 p1 = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x20));
            const __m256 p2 = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x31));
            const __m256 p3 = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x31));
            float* g = w + 2 * q;
            firstButterfly<kInverse>(p0, p2, p1, p3, g, g + 8, g + 16, g + 24);
        }
    }
};

// One middle pass of the given radix; returns the next stage's twiddles.
template <bool kInverse>
const float* runMiddlePass(int32_t radix, float* w, int64_t count, int64_t length, const float* tw) {
    if (radix == 8) {
        middlePass<kInverse, 8>(w, count, length, tw);
    } else {
        middlePass<kInverse, 4>(w, count, length, tw);
    }
    return tw + 16 * (radix - 1) * (length / 8);
}

inline int32_t bitsOf(int32_t radix) { return radix == 8 ? 3 : 2; }

// Middle passes by the plan from group length 2^p, then the final pass.
template <bool kInverse, class Store>
void finishPlan(float* w, int32_t h, int32_t p, const float* tw, const Store& store) {
    for (;;) {
        const int32_t radix = avxRadixAfter(h, p);
        const int64_t length = int64_t{1} << p;
        if (p + bitsOf(radix) == h) {
            if (radix == 8) {
                finalPass<kInverse, 8>(w, length, tw, store);
            } else {
                finalPass<kInverse, 4>(w, length, tw, store);
            }
            return;
        }
        tw = runMiddlePass<kInverse>(radix, w, int64_t{1} << h, length, tw);
        p += bitsOf(radix);
    }
}

constexpr int64_t kBlockValues = 2048;

// The whole transform of m = 2^h values (h >= 6) on the working area w.
template <bool kInverse, class First, class Store>
void runOnePass(float* w, int32_t h, const float* tw, const First& first, const Store& store) {
    const int64_t m = int64_t{1} << h;
    if (m <= kBlockValues) {
        first(w, 0, m);
        lanePass<kInverse>(w, m, tw);
        finishPlan<kInverse>(w, h, 4, tw + 24, store);
        return;
    }
    if (First::kWholeArray) {
        first(w, 0, m);
    }
    const float* t = tw;
    int32_t p = 4;
    for (int64_t b = 0; b < m; b += kBlockValues) {
        float* block = w + 2 * b;
        if (!First::kWholeArray) {
            first(w, b, kBlockValues);
        }
        lanePass<kInverse>(block, kBlockValues, tw);
        t = tw + 24;
        p = 4;
        // While at least four groups remain in the block.
        while ((kBlockValues >> p) >= 4) {
            const int32_t radix = avxRadixAfter(h, p);
            t = runMiddlePass<kInverse>(radix, block, kBlockValues, int64_t{1} << p, t);
            p += bitsOf(radix);
        }
    }
    finishPlan<kInverse>(w, h, p, t, store);
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
