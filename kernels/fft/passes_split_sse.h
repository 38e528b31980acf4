#pragma once

// First passes and final stores of the width-4 engine (passes_sse.h) for
// data held as split arrays: what the split-complex FFTs of both SSE sets
// and the Sse41 four-column kernels plug into it. Internal linkage.

#include <cstddef>
#include <cstdint>

#include "kernels/fft/passes_sse.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// Four vectors of four floats transposed in place.
inline void transpose4(__m128& a, __m128& b, __m128& c, __m128& d) {
    const __m128 t0 = _mm_unpacklo_ps(a, b), t1 = _mm_unpackhi_ps(a, b);
    const __m128 t2 = _mm_unpacklo_ps(c, d), t3 = _mm_unpackhi_ps(c, d);
    a = _mm_movelh_ps(t0, t2);
    b = _mm_movehl_ps(t2, t0);
    c = _mm_movelh_ps(t1, t3);
    d = _mm_movehl_ps(t3, t1);
}

template <bool kAligned>
inline Cv getSplit(const float* re, const float* im) {
    return {get4<kAligned>(re), get4<kAligned>(im)};
}

// The radix-4 butterflies of four columns at once, a..d the values of
// residues 0, 2, 1, 3 with the columns in the lanes; the four outputs of
// column l go to the quad at quad(l).
template <bool kInverse, class QuadOf>
inline void columnButterflies(Cv a, Cv b, Cv c, Cv d, const QuadOf& quad) {
    Cv o[4];
    butterfly4<kInverse>(a, b, c, d, o);
    transpose4(o[0].re, o[1].re, o[2].re, o[3].re);
    transpose4(o[0].im, o[1].im, o[2].im, o[3].im);
    for (int l = 0; l < 4; ++l) {
        float* q = quad(l);
        _mm_store_ps(q, o[l].re);
        _mm_store_ps(q + 4, o[l].im);
    }
}

// The steps of a first pass that walks the bit-reversal table e one entry
// in `stride`: step k has base e[stride k] (e[0] taken as 0, not read), and
// the pass ends after the step whose next entry is the closing 0.
struct TableWalk {
    const int32_t* e;
    size_t stride;
    size_t k = 0;
    size_t base = 0;
    bool next() {
        ++k;
        base = static_cast<size_t>(e[stride * k]);
        return base != 0;
    }
};

// pass.run<true> when the pass's inputs are 16-byte aligned, else
// run<false>: the same values either way.
template <class Pass>
inline void runByAlignment(const Pass& pass, bool aligned, size_t n, float* area) {
    if (aligned) {
        pass.template run<true>(n, area);
    } else {
        pass.template run<false>(n, area);
    }
}

// Natural-order split input through the bit-reversal table e, one entry in
// four: step k takes the columns c = 2 e[4k] + l, l = 0 .. 3, of the four
// quarters; column c's transform is quad bitrev(c) = k + bitrev_2(l) n/16.
template <bool kInverse>
struct SplitGatherFirstPass {
    const float* re;
    const float* im;
    const int32_t* bitReverse;

    struct QuadOf {
        float* area;
        size_t k, sixteenth;
        float* operator()(int l) const {
            constexpr size_t kReversed[4] = {0, 2, 1, 3};
            return area + 8 * (k + kReversed[l] * sixteenth);
        }
    };

    template <bool kAligned>
    void run(size_t n, float* area) const {
        const size_t quarter = n / 4;
        TableWalk walk{bitReverse, 4};
        do {
            const float* r = re + 2 * walk.base;
            const float* i = im + 2 * walk.base;
            columnButterflies<kInverse>(getSplit<kAligned>(r, i), getSplit<kAligned>(r + 2 * quarter, i + 2 * quarter),
                                        getSplit<kAligned>(r + quarter, i + quarter),
                                        getSplit<kAligned>(r + 3 * quarter, i + 3 * quarter),
                                        QuadOf{area, walk.k, n / 16});
        } while (walk.next());
    }

    void operator()(size_t n, float* area) const { runByAlignment(*this, aligned16(re) && aligned16(im), n, area); }
};

// Bit-reversed split input: quad j receives the butterfly of positions 4j
// .. 4j + 3 (residues 0, 2, 1, 3). Four quads per step, transposed so the
// lanes hold the quads.
template <bool kInverse>
struct SplitBitReversedFirstPass {
    const float* re;
    const float* im;

    struct QuadOf {
        float* first;
        float* operator()(int l) const { return first + 8 * l; }
    };

    void operator()(size_t n, float* area) const {
        for (size_t at = 0; at < n; at += 16) {
            const float* r = re + at;
            const float* i = im + at;
            _mm_prefetch(reinterpret_cast<const char*>(r) + 256, _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(i) + 256, _MM_HINT_T0);
            Cv p[4];
            for (int q = 0; q < 4; ++q) {
                p[q] = getSplit<false>(r + 4 * q, i + 4 * q);
            }
            transpose4(p[0].re, p[1].re, p[2].re, p[3].re);
            transpose4(p[0].im, p[1].im, p[2].im, p[3].im);
            columnButterflies<kInverse>(p[0], p[1], p[2], p[3], QuadOf{area + 2 * at});
        }
    }
};

// A first pass already done (for example over several areas at once).
struct FirstPassDone {
    void operator()(size_t, float*) const {}
};

// Final store into split arrays: the quad at float offset `at` of the
// working area holds values at / 2 .. at / 2 + 3.
template <bool kAligned>
struct SplitArraysStore {
    float* re;
    float* im;
    void operator()(size_t at, Cv v) const {
        put4<kAligned>(re + at / 2, v.re);
        put4<kAligned>(im + at / 2, v.im);
    }
};

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
