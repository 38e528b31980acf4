#pragma once

// Two complex values in a 128-bit register, and the 4- and 8-point complex
// codelets on such registers. SSE2 instructions only (VEX-encoded in Avx).

#include "kernels/fft/codelets_generic.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

SIMDKERNELS_INLINE __m128 signLanes(bool l0, bool l1, bool l2, bool l3) {
    const int s = static_cast<int>(0x80000000u);
    return _mm_castsi128_ps(_mm_setr_epi32(l0 ? s : 0, l1 ? s : 0, l2 ? s : 0, l3 ? s : 0));
}
// (re0, im0, re1, im1) -> (im0, re0, im1, re1).
SIMDKERNELS_INLINE __m128 swapParts(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }

struct C2 {
    __m128 v;
    static constexpr int kValues = 2;
    static constexpr uintptr_t kBytes = 16;
    SIMDKERNELS_INLINE static C2 fromFloats(const float* f) { return {_mm_setr_ps(f[0], f[1], f[2], f[3])}; }
    // Aligned: 16-byte accesses; otherwise unaligned loads and one 8-byte
    // store per value.
    template <bool Aligned>
    SIMDKERNELS_INLINE static C2 load(const float* p) {
        if constexpr (Aligned) {
            return {_mm_load_ps(p)};
        } else {
            return {_mm_loadu_ps(p)};
        }
    }
    template <bool Aligned>
    SIMDKERNELS_INLINE static void store(float* p, C2 a) {
        if constexpr (Aligned) {
            _mm_store_ps(p, a.v);
        } else {
            store2(p, a.v);
            store2(p + 2, _mm_movehl_ps(a.v, a.v));
        }
    }
};

SIMDKERNELS_INLINE C2 add(C2 a, C2 b) { return {_mm_add_ps(a.v, b.v)}; }
SIMDKERNELS_INLINE C2 sub(C2 a, C2 b) { return {_mm_sub_ps(a.v, b.v)}; }
SIMDKERNELS_INLINE C2 mulReal(C2 a, float r) { return {_mm_mul_ps(a.v, _mm_set1_ps(r))}; }
template <bool Inv>
SIMDKERNELS_INLINE C2 mulI(C2 a) {
    return {_mm_xor_ps(swapParts(a.v), Inv ? signLanes(true, false, true, false) : signLanes(false, true, false, true))};
}
SIMDKERNELS_INLINE C2 rotateLanes(C2 a, C2 c, C2 s) {
    return {_mm_add_ps(_mm_mul_ps(a.v, c.v), _mm_mul_ps(swapParts(a.v), s.v))};
}
template <bool Inv>
SIMDKERNELS_INLINE C2 rotate(C2 a, float c, float s) {
    const float sr = Inv ? -s : s;
    return rotateLanes(a, C2{_mm_set1_ps(c)}, C2{_mm_setr_ps(sr, -sr, sr, -sr)});
}
SIMDKERNELS_INLINE void transposeBlock(C2 (&b)[2]) {
    const __m128 lows = _mm_movelh_ps(b[0].v, b[1].v);
    const __m128 highs = _mm_movehl_ps(b[1].v, b[0].v);
    b[0].v = lows;
    b[1].v = highs;
}

// The high value times -i (forward) or +i (inverse).
template <bool Inv>
SIMDKERNELS_INLINE __m128 mulIHigh(__m128 v) {
    const __m128 swapped = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 1, 0));
    return _mm_xor_ps(swapped, Inv ? signLanes(false, false, true, false) : signLanes(false, false, false, true));
}

SIMDKERNELS_INLINE void storeValues(float* lowAt, float* highAt, C2 a) {
    store2(lowAt, a.v);
    store2(highAt, _mm_movehl_ps(a.v, a.v));
}

// 4 points, the formulas of dft<4> on (z0, z1) and (z2, z3); 8-byte loads
// and stores.
struct Complex4Codelet {
    template <bool Inv, Scaling S>
    SIMDKERNELS_INLINE static void run(const float* src, float* dst, float scale) {
        const __m128 l0 = _mm_movelh_ps(load2(src), load2(src + 2));
        const __m128 l1 = _mm_movelh_ps(load2(src + 4), load2(src + 6));
        const __m128 ab = _mm_add_ps(l0, l1);                 // z0 + z2, z1 + z3
        const __m128 cd = mulIHigh<Inv>(_mm_sub_ps(l0, l1)); // z0 - z2, -i (z1 - z3)
        const C2 p{_mm_movelh_ps(ab, cd)};
        const C2 q{_mm_movehl_ps(cd, ab)};
        storeValues(dst, dst + 2, atOutput<S>(add(p, q), scale));
        storeValues(dst + 4, dst + 6, atOutput<S>(sub(p, q), scale));
    }
};

// 8 points, the formulas of dft<8>: 16-byte unaligned loads, 8-byte stores.
struct Complex8Codelet {
    template <bool Inv, Scaling S>
    SIMDKERNELS_INLINE static void run(const float* src, float* dst, float scale) {
        const C2 l0{_mm_loadu_ps(src)}, l1{_mm_loadu_ps(src + 4)};
        const C2 l2{_mm_loadu_ps(src + 8)}, l3{_mm_loadu_ps(src + 12)};
        const C2 a01 = add(l0, l2), a23 = add(l1, l3);
        const C2 b01 = sub(l0, l2), b23 = sub(l1, l3);
        // Even outputs: (Y0, Y2) and (Y4, Y6).
        const C2 e = add(a01, a23);
        const __m128 f = mulIHigh<Inv>(_mm_sub_ps(a01.v, a23.v));
        const C2 p{_mm_movelh_ps(e.v, f)};
        const C2 q{_mm_movehl_ps(f, e.v)};
        storeValues(dst, dst + 4, atOutput<S>(add(p, q), scale));
        storeValues(dst + 8, dst + 12, atOutput<S>(sub(p, q), scale));
        // Odd outputs: (c0, c2) and the rotations (W_8 c1, W_8^3 c3), the
        // second as r (-i c3 - c3) forward.
        const C2 g = mulI<Inv>(b23);
        const C2 c01 = add(b01, g), c23 = sub(b01, g);
        const C2 even{_mm_movelh_ps(c01.v, c23.v)};
        const C2 odd{_mm_movehl_ps(c23.v, c01.v)};
        const C2 signedOdd{_mm_xor_ps(odd.v, signLanes(false, false, true, true))};
        const C2 w = mulReal(add(mulI<Inv>(odd), signedOdd), FftK::kCosPi32[8]);
        storeValues(dst + 2, dst + 6, atOutput<S>(add(even, w), scale));
        storeValues(dst + 10, dst + 14, atOutput<S>(sub(even, w), scale));
    }
};

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
