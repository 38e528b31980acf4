#pragma once

// The width-4 pass engine of the SSE complex transforms: a first radix-4
// pass without twiddles, then the radix-4 and radix-8 passes of a plan, the
// last of which writes the destination. Between passes the working area
// holds the planar layout in quads: four consecutive complex values as four
// real parts, then four imaginary parts (the same 32 bytes the interleaved
// values occupy).
//
// The first pass (how the input is read) and the final store (interleaved
// or planar) are policies and the direction a parameter, so every kernel
// built on the engine does the same arithmetic in the same order: results
// depend only on the plan, the tables and the input, never on alignment or
// on which buffer serves as working area. SSE2 only.
//
// After a pass of span S, group g (values gS .. gS + S - 1) holds the
// S-point DFT of x[p + t n/S], p the bit reversal of g, so the parts of a
// group hold their sub-transforms in bit-reversed order of residue
// (quarters 0, 2, 1, 3; eighths 0, 4, 2, 6, 1, 5, 3, 7).
//
// Twiddle stages, one per pass after the first, in pass order: per column
// quad of a part, for q = 1 .. radix - 1, four cosines then four negated
// sines of 2 pi q k / (radix span). Multiple q goes to the part holding
// residue q.

#include <cstddef>
#include <cstdint>

#include "kernels/fft/address_math.h"
#include "kernels/fft/plan_sse.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// 0.70710683 (0x3F3504F4), one unit above the float nearest sqrt(1/2): the
// radix-8 rotation constant of these kernels.
constexpr uint32_t kRadixSqrtHalf = 0x3F3504F4u;

// Four complex values: real parts, imaginary parts.
struct Cv {
    __m128 re, im;
};

inline Cv loadQuad(const float* p) { return {_mm_load_ps(p), _mm_load_ps(p + 4)}; }
inline Cv operator+(Cv a, Cv b) { return {_mm_add_ps(a.re, b.re), _mm_add_ps(a.im, b.im)}; }
inline Cv operator-(Cv a, Cv b) { return {_mm_sub_ps(a.re, b.re), _mm_sub_ps(a.im, b.im)}; }
// x - i y and x + i y: which part enters the sum, never a multiplication.
inline Cv minusI(Cv x, Cv y) { return {_mm_add_ps(x.re, y.im), _mm_sub_ps(x.im, y.re)}; }
inline Cv plusI(Cv x, Cv y) { return {_mm_sub_ps(x.re, y.im), _mm_add_ps(x.im, y.re)}; }

// x w (forward) or x conj(w) (inverse).
template <bool kInverse>
inline Cv cmul(Cv x, Cv w) {
    if (kInverse) {
        return {_mm_add_ps(_mm_mul_ps(x.re, w.re), _mm_mul_ps(x.im, w.im)),
                _mm_sub_ps(_mm_mul_ps(x.im, w.re), _mm_mul_ps(x.re, w.im))};
    }
    return {_mm_sub_ps(_mm_mul_ps(x.re, w.re), _mm_mul_ps(x.im, w.im)),
            _mm_add_ps(_mm_mul_ps(x.re, w.im), _mm_mul_ps(x.im, w.re))};
}

// x times the table twiddle at w: four cosines, four negated sines.
template <bool kInverse>
inline Cv twiddle(Cv x, const float* w) {
    return cmul<kInverse>(x, loadQuad(w));
}

// out0 = (a + b) + (c + d), out2 = (a + b) - (c + d), out1 / out3 = (a - b)
// -/+ i (c - d) forward, +/- inverse.
template <bool kInverse>
inline void butterfly4(Cv a, Cv b, Cv c, Cv d, Cv out[4]) {
    const Cv s1 = a + b, d1 = a - b, s2 = c + d, d2 = c - d;
    out[0] = s1 + s2;
    out[2] = s1 - s2;
    out[1] = kInverse ? plusI(d1, d2) : minusI(d1, d2);
    out[3] = kInverse ? minusI(d1, d2) : plusI(d1, d2);
}

// The two forms of outputs 3 and 7 of the radix-8 butterfly below: the real
// FFT's t -/+ y, and the split-complex kernels' t +/- y', y' the negation of
// y formed from the negated products. They differ only in the sign of a
// zero result; each family keeps its own.
enum class Radix8Form { kRealFft, kSplitComplex };

// 8-point DFT of a[0..7] holding residues 0, 4, 2, 6, 1, 5, 3, 7 (already
// twiddled), into p[0..7] in natural order.
template <bool kInverse, Radix8Form kForm = Radix8Form::kRealFft>
inline void butterfly8(const Cv a[8], Cv p[8]) {
    const __m128 k = _mm_set1_ps(loadBits(kRadixSqrtHalf));
    const Cv A = a[0] + a[1], B = a[0] - a[1], C = a[2] + a[3], D = a[2] - a[3];
    const Cv E = a[4] + a[5], F = a[4] - a[5], G = a[6] + a[7], H = a[6] - a[7];
    const Cv ac = A + C, eg = E + G, acd = A - C, egd = E - G;
    p[0] = ac + eg;
    p[4] = ac - eg;
    p[2] = kInverse ? plusI(acd, egd) : minusI(acd, egd);
    p[6] = kInverse ? minusI(acd, egd) : plusI(acd, egd);
    // Odd outputs: u -/+ W8 v and t -/+ W8^3 z (forward; inverse conjugate),
    // the rotations formed from the products by K of the parts of v and z.
    const Cv u = kInverse ? plusI(B, D) : minusI(B, D);
    const Cv v = kInverse ? plusI(F, H) : minusI(F, H);
    const Cv t = kInverse ? minusI(B, D) : plusI(B, D);
    const Cv z = kInverse ? minusI(F, H) : plusI(F, H);
    const __m128 pv = _mm_mul_ps(k, v.re), qv = _mm_mul_ps(k, v.im);
    const __m128 pz = _mm_mul_ps(k, z.re), qz = _mm_mul_ps(k, z.im);
    // Forward w = (p + q, q - p) of v and y = (p - q, q + p) of z; the
    // inverse swaps the two forms.
    const Cv w = kInverse ? Cv{_mm_sub_ps(pv, qv), _mm_add_ps(qv, pv)} : Cv{_mm_add_ps(pv, qv), _mm_sub_ps(qv, pv)};
    p[1] = u + w;
    p[5] = u - w;
    if (kForm == Radix8Form::kSplitComplex) {
        // y' = (-p + q, -q - p) forward, (-p - q, p - q) inverse.
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 npz = _mm_xor_ps(pz, sign), nqz = _mm_xor_ps(qz, sign);
        const Cv y =
            kInverse ? Cv{_mm_sub_ps(npz, qz), _mm_sub_ps(pz, qz)} : Cv{_mm_add_ps(npz, qz), _mm_sub_ps(nqz, pz)};
        p[3] = t + y;
        p[7] = t - y;
    } else {
        const Cv y = kInverse ? Cv{_mm_add_ps(pz, qz), _mm_sub_ps(qz, pz)} : Cv{_mm_sub_ps(pz, qz), _mm_add_ps(qz, pz)};
        p[3] = t - y;
        p[7] = t + y;
    }
}

// Final stores: the quad at float offset `at` of the working area goes to
// the same 32 bytes of the destination.
template <bool kAligned>
inline void put4(float* p, __m128 v) {
    if (kAligned) {
        _mm_store_ps(p, v);
    } else {
        _mm_storeu_ps(p, v);
    }
}

template <bool kAligned>
struct PlanarStore {
    float* dst;
    void operator()(size_t at, Cv v) const {
        put4<kAligned>(dst + at, v.re);
        put4<kAligned>(dst + at + 4, v.im);
    }
};

template <bool kAligned>
struct InterleavedStore {
    float* dst;
    void operator()(size_t at, Cv v) const {
        put4<kAligned>(dst + at, _mm_unpacklo_ps(v.re, v.im));
        put4<kAligned>(dst + at + 4, _mm_unpackhi_ps(v.re, v.im));
    }
};

// --- First pass -----------------------------------------------------------

// Two radix-4 butterflies at once on interleaved vectors: lane pair 0 of a,
// b, c, d (a + b, ... as in butterfly4) becomes the quad at q0, lane pair 1
// the quad at q1. -i y is formed by swapping the parts and flipping a sign.
template <bool kInverse>
inline void firstButterflies(__m128 a, __m128 b, __m128 c, __m128 d, float* q0, float* q1) {
    const __m128 s1 = _mm_add_ps(a, b), d1 = _mm_sub_ps(a, b);
    const __m128 s2 = _mm_add_ps(c, d), d2 = _mm_sub_ps(c, d);
    const __m128 o0 = _mm_add_ps(s1, s2), o2 = _mm_sub_ps(s1, s2);
    const __m128 imSign = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0));
    const __m128 minusId2 = _mm_xor_ps(_mm_shuffle_ps(d2, d2, _MM_SHUFFLE(2, 3, 0, 1)), imSign);
    const __m128 o1 = kInverse ? _mm_sub_ps(d1, minusId2) : _mm_add_ps(d1, minusId2);
    const __m128 o3 = kInverse ? _mm_add_ps(d1, minusId2) : _mm_sub_ps(d1, minusId2);
    const __m128 lo01 = _mm_unpacklo_ps(o0, o1), lo23 = _mm_unpacklo_ps(o2, o3);
    const __m128 hi01 = _mm_unpackhi_ps(o0, o1), hi23 = _mm_unpackhi_ps(o2, o3);
    _mm_store_ps(q0, _mm_movelh_ps(lo01, lo23));
    _mm_store_ps(q0 + 4, _mm_movehl_ps(lo23, lo01));
    _mm_store_ps(q1, _mm_movelh_ps(hi01, hi23));
    _mm_store_ps(q1 + 4, _mm_movehl_ps(hi23, hi01));
}

template <bool kAligned>
inline __m128 get4(const float* p) {
    return kAligned ? _mm_load_ps(p) : _mm_loadu_ps(p);
}

// How the gathering first pass reads its input: the floats as they are, or
// each times the window's float at the same index (the one multiply a
// windowed copy would make, so the same bits without the copy).
// reads(p): whether p is one of the arrays read, which the passes must
// then not use as their working area.
struct PlainInput {
    const float* src;
    bool aligned() const { return aligned16(src); }
    bool reads(const float* p) const { return p == src; }
    template <bool kAligned>
    __m128 get(size_t at) const {
        return get4<kAligned>(src + at);
    }
};

struct WindowedInput {
    const float* src;
    const float* window;
    bool aligned() const { return aligned16(src) && aligned16(window); }
    bool reads(const float* p) const { return p == src || p == window; }
    template <bool kAligned>
    __m128 get(size_t at) const {
        return _mm_mul_ps(get4<kAligned>(src + at), get4<kAligned>(window + at));
    }
};

// Natural-order input: quad j receives the butterfly of x[t], x[t + n/2],
// x[t + n/4], x[t + 3n/4], t = bitrev_{m-2}(j), the bit reversal taken from
// the table (e[4k] is the base of quad 2k, as a complex index).
template <bool kInverse, bool kAligned, class Input>
inline void gatherTwoPositions(const Input& in, size_t n, size_t at, float* q0, float* q1) {
    firstButterflies<kInverse>(in.template get<kAligned>(at), in.template get<kAligned>(at + n),
                               in.template get<kAligned>(at + n / 2), in.template get<kAligned>(at + 3 * n / 2), q0,
                               q1);
}

template <bool kInverse, class Input = PlainInput>
struct GatherFirstPass {
    Input in;
    const int32_t* bitReverse;

    template <bool kAligned>
    void run(size_t n, float* area) const {
        const size_t eighth = n / 4; // floats of n/8 values
        float* hiQuads = area + n;   // quad n/8
        size_t k = 0;
        size_t base = 0;
        // Steps of 16 values: bases t and t + n/8, two values each.
        do {
            float* q = area + 16 * k;
            gatherTwoPositions<kInverse, kAligned>(in, n, 2 * base, q, hiQuads + 16 * k);
            gatherTwoPositions<kInverse, kAligned>(in, n, 2 * base + eighth, q + 8, hiQuads + 16 * k + 8);
            ++k;
            base = static_cast<size_t>(bitReverse[4 * k]);
        } while (base != 0);
    }

    // Steps of 32 values from 16-byte aligned input: 32 contiguous bytes at
    // each load site, every eighth table entry.
    void runWide(size_t n, float* area) const {
        const size_t eighth = n / 4;
        size_t k = 0;
        size_t base = 0;
        do {
            float* q = area + 16 * k;
            const size_t at = 2 * base;
            for (size_t half = 0; half < 2; ++half) {
                // Bases t, t + 1 into quads 2k(+1) and n/8 + 2k(+1); t + 2,
                // t + 3 into n/16 + 2k(+1) and 3n/16 + 2k(+1).
                float* lo = q + half * (n / 2);
                gatherTwoPositions<kInverse, true>(in, n, at + 4 * half, lo, lo + n);
                gatherTwoPositions<kInverse, true>(in, n, at + 4 * half + eighth, lo + 8, lo + n + 8);
            }
            ++k;
            base = 2 * static_cast<size_t>(bitReverse[8 * k]);
        } while (base != 0);
    }

    void operator()(size_t n, float* area) const {
        if (!in.aligned()) {
            run<false>(n, area);
        } else if (n >= 1024) {
            runWide(n, area);
        } else {
            run<true>(n, area);
        }
    }
};

// Bit-reversed input: quad j receives the butterfly of data[4j .. 4j + 3].
template <bool kInverse>
struct BitReversedFirstPass {
    const float* data;

    void operator()(size_t n, float* area) const {
        for (size_t at = 0; at < 2 * n; at += 16) {
            const float* p = data + at;
            _mm_prefetch(reinterpret_cast<const char*>(p + 64), _MM_HINT_T0);
            const __m128 v0 = _mm_loadu_ps(p), v1 = _mm_loadu_ps(p + 4);
            const __m128 v2 = _mm_loadu_ps(p + 8), v3 = _mm_loadu_ps(p + 12);
            firstButterflies<kInverse>(_mm_movelh_ps(v0, v2), _mm_movehl_ps(v2, v0), _mm_movelh_ps(v1, v3),
                                       _mm_movehl_ps(v3, v1), area + at, area + at + 8);
        }
    }
};

// --- Passes after the first -----------------------------------------------

// Radix 4 from span s over every group; quarters 1, 2, 3 take multiples 2,
// 1, 3. Reads the whole stage for each group (24 s bytes).
template <bool kInverse, class Store>
inline void radix4Pass(const float* area, size_t n, size_t span, const float* stage, const Store& out) {
    const size_t part = 2 * span;
    for (size_t g = 0; g < 2 * n; g += 4 * part) {
        const float* w = stage;
        for (size_t at = g; at < g + part; at += 8, w += 24) {
            Cv o[4];
            butterfly4<kInverse>(loadQuad(area + at), twiddle<kInverse>(loadQuad(area + at + part), w + 8),
                                 twiddle<kInverse>(loadQuad(area + at + 2 * part), w),
                                 twiddle<kInverse>(loadQuad(area + at + 3 * part), w + 16), o);
            for (size_t j = 0; j < 4; ++j) {
                out(at + j * part, o[j]);
            }
        }
    }
}

// Radix 4 from span 4 in place: one column quad per part, so the 96-byte
// stage stays in registers; two groups per step.
template <bool kInverse>
inline void radix4Span4Pass(float* area, size_t n, const float* stage) {
    const Cv w1 = loadQuad(stage), w2 = loadQuad(stage + 8), w3 = loadQuad(stage + 16);
    const PlanarStore<true> out{area};
    for (size_t g = 0; g < 2 * n; g += 32) {
        Cv o[4];
        butterfly4<kInverse>(loadQuad(area + g), cmul<kInverse>(loadQuad(area + g + 8), w2),
                             cmul<kInverse>(loadQuad(area + g + 16), w1), cmul<kInverse>(loadQuad(area + g + 24), w3), o);
        for (size_t j = 0; j < 4; ++j) {
            out(g + 8 * j, o[j]);
        }
    }
}

// Radix 8 from span s over the first `columns` columns of each group (all
// s of them in the passes of a plan); eighth e takes multiple 4, 2, 6, 1,
// 5, 3, 7 (e = 1 .. 7), the whole stage read for each group (56 floats per
// column quad). The parts of a group hold their residues bit-reversed, as
// the passes of a plan leave them, or in natural order (the rows of eight
// separately transformed columns that the radix-8 combine joins); the
// outputs are natural.
enum class PartOrder { kBitReversed, kNatural };

template <bool kInverse, class Store, PartOrder kOrder = PartOrder::kBitReversed,
          Radix8Form kForm = Radix8Form::kRealFft>
inline void radix8Pass(const float* area, size_t n, size_t span, const float* stage, const Store& out,
                       size_t columns) {
    const size_t part = 2 * span;
    constexpr size_t kMultiple[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (size_t g = 0; g < 2 * n; g += 8 * part) {
        const float* w = stage;
        for (size_t at = g; at < g + 2 * columns; at += 8, w += 56) {
            Cv a[8];
            a[0] = loadQuad(area + at);
            for (size_t j = 1; j < 8; ++j) {
                const size_t holding = kOrder == PartOrder::kNatural ? kMultiple[j] : j;
                a[j] = twiddle<kInverse>(loadQuad(area + at + holding * part), w + 8 * (kMultiple[j] - 1));
            }
            Cv p[8];
            butterfly8<kInverse, kForm>(a, p);
            for (size_t j = 0; j < 8; ++j) {
                out(at + j * part, p[j]);
            }
        }
    }
}

// Runs `plan` over n values: the first pass fills the working area, the
// passes between run in place, the last one writes through `final`.
template <bool kInverse, Radix8Form kForm = Radix8Form::kRealFft, class FirstPass, class FinalStore>
inline void runRadixPlan(const RadixPlan& plan, size_t n, float* area, const float* twiddles, const FirstPass& first,
                         const FinalStore& final) {
    first(n, area);
    const PlanarStore<true> inPlace{area};
    const float* stage = twiddles;
    size_t span = 4;
    for (int32_t pass = 1; pass < plan.passes; ++pass) {
        const bool last = pass + 1 == plan.passes;
        if (plan.radix[pass] == 4) {
            if (last) {
                radix4Pass<kInverse>(area, n, span, stage, final);
            } else if (span == 4) {
                radix4Span4Pass<kInverse>(area, n, stage);
            } else {
                radix4Pass<kInverse>(area, n, span, stage, inPlace);
            }
            stage += 6 * span;
            span *= 4;
        } else {
            if (last) {
                radix8Pass<kInverse, FinalStore, PartOrder::kBitReversed, kForm>(area, n, span, stage, final, span);
            } else {
                radix8Pass<kInverse, PlanarStore<true>, PartOrder::kBitReversed, kForm>(area, n, span, stage, inPlace,
                                                                                        span);
            }
            stage += 14 * span;
            span *= 8;
        }
    }
}

// The final store by layout and alignment of the destination.
template <bool kInverse, class FirstPass>
inline void runRadixPlanInto(const RadixPlan& plan, size_t n, float* area, const float* twiddles,
                             const FirstPass& first, float* dst, bool interleaved) {
    const bool aligned = aligned16(dst);
    if (interleaved) {
        if (aligned) {
            runRadixPlan<kInverse>(plan, n, area, twiddles, first, InterleavedStore<true>{dst});
        } else {
            runRadixPlan<kInverse>(plan, n, area, twiddles, first, InterleavedStore<false>{dst});
        }
    } else if (aligned) {
        runRadixPlan<kInverse>(plan, n, area, twiddles, first, PlanarStore<true>{dst});
    } else {
        runRadixPlan<kInverse>(plan, n, area, twiddles, first, PlanarStore<false>{dst});
    }
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
