#pragma once

// The butterflies of the complex FFT passes on the set's vector width (8
// lanes in Avx, 4 in the SSE sets): kLanes complex values as a vector of
// real parts and one of imaginary parts, the planar unit of the passes.
//
// Arithmetic (every step rounded to float where formed): a twiddle (c, s)
// multiplies (a, b) as (c a - s b, c b + s a) forward and by its conjugate,
// (c a + s b, c b - s a), inverse; z - i w is (z.re + w.im, z.im - w.re).
// Radix 4 on u0..u3 (by residue): s = u0 + u2, d = u0 - u2, p = u1 + u3,
// q = u1 - u3; out0 = s + p, out2 = s - p, out1 = d -+ i q, out3 = d +- i q.
// Radix 8 as in radix8 below, with the caller's rotation constant.
// Internal linkage.

#include <cstdint>

#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// Kernels pass vectors by value, so the butterflies are always inlined:
// the loops that call them clear the upper register halves when they end
// (UpperHalvesCleared), which a helper returning a vector must not do.
#define FFT_ALWAYS_INLINE inline __attribute__((always_inline))

struct Cx {
    VF re, im;
};

// A planar unit: kLanes real parts, then kLanes imaginary parts.
FFT_ALWAYS_INLINE Cx loadUnit(const float* p) { return {vLoadA(p), vLoadA(p + kLanes)}; }
FFT_ALWAYS_INLINE void storeUnit(float* p, Cx v) {
    vStoreA(p, v.re);
    vStoreA(p + kLanes, v.im);
}

FFT_ALWAYS_INLINE Cx operator+(Cx a, Cx b) { return {vAdd(a.re, b.re), vAdd(a.im, b.im)}; }
FFT_ALWAYS_INLINE Cx operator-(Cx a, Cx b) { return {vSub(a.re, b.re), vSub(a.im, b.im)}; }
// z - i w and z + i w.
FFT_ALWAYS_INLINE Cx minusI(Cx z, Cx w) { return {vAdd(z.re, w.im), vSub(z.im, w.re)}; }
FFT_ALWAYS_INLINE Cx plusI(Cx z, Cx w) { return {vSub(z.re, w.im), vAdd(z.im, w.re)}; }

template <bool kInverse>
FFT_ALWAYS_INLINE Cx twiddle(Cx x, VF c, VF s) {
    if (!kInverse) {
        return {vSub(vMul(c, x.re), vMul(s, x.im)), vAdd(vMul(c, x.im), vMul(s, x.re))};
    }
    return {vAdd(vMul(c, x.re), vMul(s, x.im)), vSub(vMul(c, x.im), vMul(s, x.re))};
}
// Entry: kLanes cosines, then kLanes negated sines.
template <bool kInverse>
FFT_ALWAYS_INLINE Cx twiddleBy(Cx x, const float* entry) {
    return twiddle<kInverse>(x, vLoadA(entry), vLoadA(entry + kLanes));
}

// Radix-4 butterfly in place on the values of residues 0, 2, 1, 3 (the
// position order of a radix-4 set), results in natural order.
template <bool kInverse>
FFT_ALWAYS_INLINE void radix4(Cx& x0, Cx& x1, Cx& x2, Cx& x3) {
    const Cx s = x0 + x1, d = x0 - x1, p = x2 + x3, q = x2 - x3;
    x0 = s + p;
    x2 = s - p;
    x1 = kInverse ? plusI(d, q) : minusI(d, q);
    x3 = kInverse ? minusI(d, q) : plusI(d, q);
}

FFT_ALWAYS_INLINE VF negate(VF v) { return vXor(v, vSet(-0.0f)); }

// Radix-8 butterfly in place on y0..y7 (residues 0, 4, 2, 6, 1, 5, 3, 7),
// results in natural order; k8 holds the rotation constant sqrt(1/2).
template <bool kInverse>
FFT_ALWAYS_INLINE void radix8(Cx (&y)[8], VF k8) {
    const Cx a = y[0] + y[1], b = y[0] - y[1], A = y[2] + y[3], B = y[2] - y[3];
    const Cx C = y[4] + y[5], D = y[4] - y[5], E = y[6] + y[7], F = y[6] - y[7];
    const Cx G = minusI(b, B), H = plusI(b, B);
    const Cx aA = a + A, CE = C + E, amA = a - A, CmE = C - E;
    const Cx u = kInverse ? plusI(D, F) : minusI(D, F);
    const Cx v = kInverse ? minusI(D, F) : plusI(D, F);
    const VF ur = vMul(k8, u.re), ui = vMul(k8, u.im);
    const VF vr = vMul(k8, v.re), vi = vMul(k8, v.im);
    Cx t, t2;
    if (!kInverse) {
        t = {vAdd(ur, ui), vSub(ui, ur)};
        t2 = {vAdd(negate(vr), vi), vSub(negate(vi), vr)};
    } else {
        t = {vSub(ur, ui), vAdd(ui, ur)};
        t2 = {vSub(negate(vr), vi), vSub(vr, vi)};
    }
    const Cx first = kInverse ? H : G, second = kInverse ? G : H;
    y[0] = aA + CE;
    y[4] = aA - CE;
    y[2] = kInverse ? plusI(amA, CmE) : minusI(amA, CmE);
    y[6] = kInverse ? minusI(amA, CmE) : plusI(amA, CmE);
    y[1] = first + t;
    y[5] = first - t;
    y[3] = second + t2;
    y[7] = second - t2;
}

// Twiddles of a radix-R set (entry q at w + 2 kLanes (q - 1) for the
// sub-transform of residue q), then the butterfly; x in position order.
template <bool kInverse>
FFT_ALWAYS_INLINE void butterflyColumns(Cx (&x)[4], const float* w, VF) {
    x[1] = twiddleBy<kInverse>(x[1], w + 2 * kLanes);
    x[2] = twiddleBy<kInverse>(x[2], w);
    x[3] = twiddleBy<kInverse>(x[3], w + 4 * kLanes);
    radix4<kInverse>(x[0], x[1], x[2], x[3]);
}
template <bool kInverse>
FFT_ALWAYS_INLINE void butterflyColumns(Cx (&x)[8], const float* w, VF k8) {
    // Position p holds residue bitrev_3(p).
    constexpr int kResidue[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int p = 1; p < 8; ++p) {
        x[p] = twiddleBy<kInverse>(x[p], w + 2 * kLanes * (kResidue[p] - 1));
    }
    radix8<kInverse>(x, k8);
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
