#pragma once

// Builders of the FFT tables, written once for any lane width and pass
// plan. Every cosine and sine is read from a quarter-wave sine source, so a
// stored value is an exact copy or negation of a source element (times 0.5,
// and 0.5 minus that, in the forward split weights). Included by a set's
// table source; internal linkage.

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "kernels/fft/address_math.h"
#include "kernels/fft/fft_blocked.h"
#include "kernels/fft/fft_kernels.h"
#include "kernels/fft/fft_rules.h"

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

// -v, but +0 for a zero: a table holds an exact zero where the value is
// zero, never a negative one.
inline float negated(float v) { return 0.0f - v; }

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
        *cosOut = negated(s[(t - quarter) * u]);
    } else if (t <= 3 * quarter) {
        *sinOut = negated(s[(t - 2 * quarter) * u]);
        *cosOut = negated(s[(3 * quarter - t) * u]);
    } else {
        *sinOut = negated(s[(4 * quarter - t) * u]);
        *cosOut = s[(t - 3 * quarter) * u];
    }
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
                    w[width + k - g] = negated(sine);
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
                e[1] = negated(sine);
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
            e[1] = negated(sine);
            e += 2;
        }
    }
    return alignUp32(e);
}

// The outer-pass twiddles of one level of half-order n with S outer bits
// and column blocks of C = 2^(T - S) of the A = 2^(n - S) columns: column
// block after column block, pass after pass. A pass of radix R after passes
// whose radices multiply to E, forming sub-transforms of G = A E R values:
// for i = 0 .. E - 1, for each group of kWidth columns of the block, for
// q = 1 .. R - 1, kWidth values cos(2 pi q t / G), then kWidth values
// -sin, t = D + A i + column (D the block's first column). The last pass
// (radix 4) keeps only i < E / 2 and q = 1, 2: its second half derives its
// twiddles from these. Reserves 4 * 2^n bytes.
template <int kWidth>
void* buildOuterTwiddles(int32_t n, int32_t outerBits, int32_t tileBits, SineSource src, void* out) {
    const int32_t m = n - outerBits;
    const int64_t columns = int64_t{1} << m;
    const int64_t blockColumns = int64_t{1} << (tileBits - outerBits);
    float* w = static_cast<float*>(out);
    for (int64_t d = 0; d < columns; d += blockColumns) {
        int64_t sets = 1;
        for (int32_t done = 0; done < outerBits;) {
            const int32_t radix = fftOuterRadix(outerBits - done);
            done += radix == 8 ? 3 : 2;
            const bool last = done == outerBits;
            const int64_t iCount = last ? sets / 2 : sets;
            const int64_t qCount = last ? 2 : radix - 1;
            for (int64_t i = 0; i < iCount; ++i) {
                for (int64_t g = 0; g < blockColumns; g += kWidth) {
                    for (int64_t q = 1; q <= qCount; ++q) {
                        for (int64_t lane = 0; lane < kWidth; ++lane) {
                            const int64_t t = d + columns * i + g + lane;
                            float sine, cosine;
                            readSinCos(src, q * t, m + done, &sine, &cosine);
                            w[lane] = cosine;
                            w[kWidth + lane] = negated(sine);
                        }
                        w += 2 * kWidth;
                    }
                }
            }
            sets *= radix;
        }
    }
    return static_cast<char*>(out) + 4 * (int64_t{1} << n);
}

// One level of the large-order set-up at dst for a set of lane width
// kWidth: below it the one-pass twiddles of the innermost transform
// (FftSpec::twiddles, by the set's radixTwiddles builder) or the next level,
// then this level's outer-pass table (FftSpec::outerTwiddles[depth]).
// Raises FftSpec::workBytes to what the level needs; returns the end of its
// table.
template <int kWidth, class RadixTwiddles>
void* buildBlockedLevel(FftSpec* spec, int32_t h, SineSource src, int32_t depth, void* dst,
                        const FftSetRules& rules, RadixTwiddles radixTwiddles) {
    const int32_t outerBits = rules.outerBits[h], tileBits = rules.tileBits[h];
    const int32_t inner = h - outerBits;
    void* p;
    if (inner <= rules.largestInnerHalfOrder) {
        spec->twiddles = dst;
        p = radixTwiddles(inner, src.s, src.q, dst);
        spec->workBytes = static_cast<int32_t>(8 * (int64_t{1} << inner));
    } else {
        p = buildBlockedLevel<kWidth>(spec, inner, src, depth + 1, dst, rules, radixTwiddles);
    }
    spec->outerTwiddles[depth] = p;
    void* end = buildOuterTwiddles<kWidth>(h, outerBits, tileBits, src, p);
    spec->workBytes = std::max(spec->workBytes, static_cast<int32_t>(8 * (int64_t{1} << tileBits)));
    return end;
}

// The large-order set-up of half-order h behind the header: at `area` the
// column table of the tile permutation from the set's threshold on (else
// the plain bit-reversal table), then the levels; at least 64 KB of work
// with the tile permutation. Returns where the split tables go.
template <int kWidth, class RadixTwiddles>
void* buildBlocked(FftSpec* spec, int32_t h, SineSource src, void* area, const FftSetRules& rules,
                   RadixTwiddles radixTwiddles) {
    int32_t* table = static_cast<int32_t*>(area);
    const bool tiles = h >= rules.blockPermutationHalfOrder;
    void* p = tiles ? fftColumnBitReverseTable(h, 6, table) : fftBitReverseTable(h, table);
    p = buildBlockedLevel<kWidth>(spec, h, src, 0, p, rules, radixTwiddles);
    if (tiles) {
        spec->workBytes = std::max(spec->workBytes, 65536);
    }
    return p;
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
