#pragma once

// Builders of the FFT tables, written once for any lane width and pass
// plan. Every cosine and sine is read from a quarter-wave sine source, so a
// stored value is an exact copy or negation of a source element (times 0.5,
// and 0.5 minus that, in the forward split weights). Included by a set's
// table source; internal linkage.

#include <cstdint>
#include <initializer_list>

#ifndef KERNEL_SET
#error "KERNEL_SET names the instruction-set namespace (Avx, Sse41, Sse3)"
#endif

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// s[t] = sin(2 pi t / 2^q) for t = 0 .. 2^q / 4.
struct SineSource {
    const float* s;
    int32_t q;
};

// sin and cos of 2 pi t / 2^m (m <= q, 0 <= t < 2^m) by the quadrant
// symmetries.
inline void readSinCos(SineSource src, int64_t t, int32_t m, float* sinOut, float* cosOut) {
    const int64_t quarter = (int64_t{1} << m) / 4;
    const int64_t u = int64_t{1} << (src.q - m);
    const float* s = src.s;
    if (t <= quarter) {
        *sinOut = s[t * u];
        *cosOut = s[(quarter - t) * u];
    } else if (t <= 2 * quarter) {
        *sinOut = s[(2 * quarter - t) * u];
        *cosOut = -s[(t - quarter) * u];
    } else if (t <= 3 * quarter) {
        *sinOut = -s[(t - 2 * quarter) * u];
        *cosOut = -s[(3 * quarter - t) * u];
    } else {
        *sinOut = -s[(4 * quarter - t) * u];
        *cosOut = s[(t - 3 * quarter) * u];
    }
}

inline void* alignUp32(void* p) {
    return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t{31});
}

// Twiddles of a one-pass kernel for M = 2^h complex values, stage after
// stage in plan order. The first pass (groups of 4) has none; every later
// pass of radix r from length L to r L has, for each group of w = min(kWidth,
// L) columns k and each j = 1 .. r - 1, w values cos(2 pi j k / (r L)) and
// then w values -sin of the same angles. The first twiddled stage is
// radix 4 from L = 4; radixAfter(h, p) gives the radix of the stage that
// starts at length 2^p, p >= 4. Reserves 8 M bytes; writes 8 (M - 4).
template <int kWidth, class RadixAfter>
void* buildRadixTwiddles(int32_t h, SineSource src, void* out, RadixAfter radixAfter) {
    if (h <= 3) {
        return out;
    }
    float* w = static_cast<float*>(out);
    int32_t p = 2;
    while (p < h) {
        const int32_t bits = p == 2 ? 2 : (radixAfter(h, p) == 8 ? 3 : 2);
        if (p + bits > h) {
            break; // no plan reaches M from here (h = 5)
        }
        const int64_t length = int64_t{1} << p;
        const int64_t radix = int64_t{1} << bits;
        const int32_t m = p + bits;
        const int64_t width = length < kWidth ? length : kWidth;
        for (int64_t g = 0; g < length; g += width) {
            for (int64_t j = 1; j < radix; ++j) {
                for (int64_t k = g; k < g + width; ++k) {
                    float sine, cosine;
                    readSinCos(src, j * k, m, &sine, &cosine);
                    w[k - g] = cosine;
                    w[width + k - g] = -sine;
                }
                w += 2 * width;
            }
        }
        p = m;
    }
    return alignUp32(static_cast<char*>(out) + 8 * (int64_t{1} << h));
}

// Real-split weights of 2^order samples, bins k = 1 .. N/4 in the order
// 2, 1, 4, 3, 6, 5, ... With theta_k = 2 pi k / N, single-level (order below
// twoLevelOrder): forward (0.5 cos, 0.5 - 0.5 sin), inverse (cos, -sin);
// two-level, both directions: 1024 fine entries (cos, -sin) of k = 1 ..
// 1024 in the same order, then N/4096 coarse entries (cos, -sin) of 1024 j,
// j = 0 .. N/4096 - 1.
inline void* buildSplitTablePairs(int32_t order, SineSource src, void* out, bool forward,
                                  int32_t twoLevelOrder) {
    float* e = static_cast<float*>(out);
    const bool twoLevel = order >= twoLevelOrder;
    const int64_t fine = twoLevel ? 1024 : (int64_t{1} << order) / 4;
    for (int64_t pair = 1; pair < fine; pair += 2) {
        for (int64_t k : {pair + 1, pair}) {
            float sine, cosine;
            readSinCos(src, k, order, &sine, &cosine);
            if (forward && !twoLevel) {
                e[0] = 0.5f * cosine;
                e[1] = 0.5f - 0.5f * sine;
            } else {
                e[0] = cosine;
                e[1] = -sine;
            }
            e += 2;
        }
    }
    if (twoLevel) {
        const int64_t coarse = (int64_t{1} << order) / 4096;
        for (int64_t j = 0; j < coarse; ++j) {
            float sine, cosine;
            readSinCos(src, 1024 * j, order, &sine, &cosine);
            e[0] = cosine;
            e[1] = -sine;
            e += 2;
        }
    }
    return alignUp32(e);
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
