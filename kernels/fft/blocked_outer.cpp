// The outer passes of the blocked path: radix-8 and radix-4 decimation in
// time in place on a tile in the set's planar layout (units of kLanes
// columns), one source for every set. A pass sees the tile as `height`
// groups of r row-groups of `width` values; row-group j of a group holds
// sub-transform bitrev(j) and receives output j. The twiddles of a pass are
// read from its start again for every group (each unit of kLanes columns
// has its r - 1 entries of kLanes cosines, then kLanes negated sines).
//
// The last pass of a level (radix 4, height 1) stores W^t and W^2t for the
// first half of the width only; the second half uses W^t e^-i pi/4 and
// -i W^2t, the twiddles of t + G/8, formed from the same entries.
// Rotations by e^-i pi/4 multiply by 0x3F3504F3, the float nearest sqrt(1/2).

#include "kernels/fft/fft_blocked.h"
#include "kernels/fft/butterflies.h"
#include "kernels/kernel_sets.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr float kOuterSqrtHalf = 0x1.6a09e6p-1f;
static_assert(__builtin_bit_cast(uint32_t, kOuterSqrtHalf) == 0x3F3504F3u, "outer rotation constant");

template <bool kInverse, int R>
void outerPass(float* tile, int32_t width, int32_t height, const float* twiddles) {
    const UpperHalvesCleared clean;
    const VF k8 = vSet(kOuterSqrtHalf);
    const int64_t span = 2 * int64_t{width}; // floats of a row-group
    for (int64_t g = 0; g < height; ++g) {
        float* group = tile + R * span * g;
        const float* t = twiddles;
        for (int64_t c = 0; c < width; c += kLanes, t += 2 * kLanes * (R - 1)) {
            float* base = group + 2 * c;
            Cx x[R];
            for (int p = 0; p < R; ++p) {
                x[p] = loadUnit(base + p * span);
            }
            butterflyColumns<kInverse>(x, t, k8);
            for (int p = 0; p < R; ++p) {
                storeUnit(base + p * span, x[p]);
            }
        }
    }
}

// r0..r3 hold sub-transforms 0, 2, 1, 3; w1 = W^t and w2 = W^2t. Outputs in
// natural order.
template <bool kInverse>
FFT_ALWAYS_INLINE void lastButterfly(Cx (&r)[4], Cx w1, Cx w2) {
    const Cx b = twiddle<kInverse>(r[1], w2.re, w2.im);
    const Cx d = twiddle<kInverse>(r[3], w2.re, w2.im);
    const Cx e = r[0] + b, f = r[0] - b;
    const Cx oPlus = twiddle<kInverse>(r[2] + d, w1.re, w1.im);
    const Cx oMinus = twiddle<kInverse>(r[2] - d, w1.re, w1.im);
    r[0] = e + oPlus;
    r[2] = e - oPlus;
    r[1] = kInverse ? plusI(f, oMinus) : minusI(f, oMinus);
    r[3] = kInverse ? minusI(f, oMinus) : plusI(f, oMinus);
}

template <bool kInverse>
void lastPass(float* tile, int32_t width, const float* twiddles) {
    const UpperHalvesCleared clean;
    const VF k8 = vSet(kOuterSqrtHalf);
    const int64_t span = 2 * int64_t{width};
    const int64_t half = width / 2;
    for (int secondHalf = 0; secondHalf < 2; ++secondHalf) {
        const float* t = twiddles;
        for (int64_t c = 0; c < half; c += kLanes, t += 4 * kLanes) {
            float* base = tile + 2 * (c + secondHalf * half);
            Cx w1 = loadUnit(t), w2 = loadUnit(t + 2 * kLanes);
            if (secondHalf) {
                // (c, s) e^-i pi/4 = ((c + s) k, (s - c) k); -i (c, s) = (s, -c).
                w1 = {vMul(vAdd(w1.re, w1.im), k8), vMul(vSub(w1.im, w1.re), k8)};
                w2 = {w2.im, negate(w2.re)};
            }
            Cx r[4];
            for (int p = 0; p < 4; ++p) {
                r[p] = loadUnit(base + p * span);
            }
            lastButterfly<kInverse>(r, w1, w2);
            for (int p = 0; p < 4; ++p) {
                storeUnit(base + p * span, r[p]);
            }
        }
    }
}

template <bool kInverse>
void radix4Pass(float* tile, int32_t width, int32_t height, const float* twiddles) {
    if (height == 1) {
        lastPass<kInverse>(tile, width, twiddles);
    } else {
        outerPass<kInverse, 4>(tile, width, height, twiddles);
    }
}

} // namespace

void fftOuterRadix8Forward(float* tile, int32_t width, int32_t height, const float* twiddles) {
    outerPass<false, 8>(tile, width, height, twiddles);
}

void fftOuterRadix8Inverse(float* tile, int32_t width, int32_t height, const float* twiddles) {
    outerPass<true, 8>(tile, width, height, twiddles);
}

void fftOuterRadix4Forward(float* tile, int32_t width, int32_t height, const float* twiddles) {
    radix4Pass<false>(tile, width, height, twiddles);
}

void fftOuterRadix4Inverse(float* tile, int32_t width, int32_t height, const float* twiddles) {
    radix4Pass<true>(tile, width, height, twiddles);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
