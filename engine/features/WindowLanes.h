#pragma once

// The whitening's window sums over the bins where the window fits whole:
// output s is the dot product of bins s..s+n-1 with the window, made in the
// level's own order of additions (DotOrder), one output per vector lane. The
// order repeats with s modulo four (the bins' alignment), so the outputs of one
// residue go side by side: the bins are copied into four phases (phase r:
// bins r, r + 4, ...), and one bin of several such outputs is one load.
// Instantiated by engine/vectorops/LaneLoops.cpp for each width it is built
// for.

#include <algorithm>
#include <cstdint>

#include "engine/vectorops/DotOrder.h"

namespace varnel {

struct WindowDots {
    const float* x;          // the bins
    int32_t bins;
    const float* window;
    int32_t length;          // of the window, at most bins
    const DotOrder* orders;  // orders[r]: the order of the outputs s = r mod 4
    float* y;                // output s at y[s], s < bins - length + 1
    float* phases;           // room for windowPhaseFloats(bins)
};

// Outputs side by side in the widest copy: the phases are padded for them.
constexpr int32_t kWindowLanes = 8;

inline int32_t windowPhasePitch(int32_t bins)
{
    return (bins + 3) / 4 + kWindowLanes;
}

inline int32_t windowPhaseFloats(int32_t bins)
{
    return 4 * windowPhasePitch(bins);
}

void windowDotsSse2(const WindowDots& d);
void windowDotsAvx(const WindowDots& d);

namespace {

template <class L>
void windowDots(const WindowDots& d)
{
    using V = typename L::V;
    constexpr int32_t kWidth = L::kWidth;
    static_assert(kWidth <= kWindowLanes, "phases padded for the widest copy");
    const int32_t pitch = windowPhasePitch(d.bins);
    for (int32_t r = 0; r < 4; ++r) {
        float* phase = d.phases + r * pitch;
        int32_t q = 0;
        for (; 4 * q + r < d.bins; ++q)
            phase[q] = d.x[4 * q + r];
        for (; q < pitch; ++q)
            phase[q] = 0.0f;
    }
    const int32_t n = d.length;
    const int32_t outputs = d.bins - n + 1;
    for (int32_t r = 0; r < std::min(4, outputs); ++r) {
        const DotOrder& order = d.orders[r];
        // The products grouped by their sum, each group in index order: the
        // window value and the place of the bin, for the first output of
        // residue r (output r + 4 m reads m places further on).
        float weight[DotOrder::kMaxLength];
        int32_t place[DotOrder::kMaxLength];
        int32_t begin[DotOrder::kSums + 1] = {};
        for (int32_t i = 0; i < n; ++i)
            ++begin[order.sum[i] + 1];
        for (int32_t k = 0; k < DotOrder::kSums; ++k)
            begin[k + 1] += begin[k];
        int32_t next[DotOrder::kSums];
        std::copy(begin, begin + DotOrder::kSums, next);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t p = next[order.sum[i]]++;
            weight[p] = d.window[i];
            place[p] = ((r + i) & 3) * pitch + ((r + i) >> 2);
        }
        for (int32_t s0 = r; s0 < outputs; s0 += 4 * kWidth) {
            const float* base = d.phases + (s0 - r) / 4;
            V result;
            if (order.combine == DotOrder::kProduct) {
                result = L::mul(L::set1(weight[0]), L::load(base + place[0]));
            } else {
                V sums[DotOrder::kSums];
#pragma GCC unroll 16
                for (int32_t k = 0; k < DotOrder::kSums; ++k) {
                    V s = L::zero();
                    for (int32_t p = begin[k]; p < begin[k + 1]; ++p)
                        s = L::add(s, L::mul(L::set1(weight[p]), L::load(base + place[p])));
                    sums[k] = s;
                }
                if (order.combine == DotOrder::kPair) {
                    result = L::add(sums[1], sums[0]);
                } else if (order.combine == DotOrder::kTree) {
                    V t[4];
                    for (int32_t l = 0; l < 4; ++l)
                        t[l] = L::add(L::add(sums[l], sums[4 + l]), L::add(sums[8 + l], sums[12 + l]));
                    result = L::add(L::add(t[1], t[3]), L::add(t[0], t[2]));
                } else {
                    result = sums[0];
                }
            }
            float lanes[kWidth];
            L::store(lanes, result);
            for (int32_t m = 0; m < kWidth && s0 + 4 * m < outputs; ++m)
                d.y[s0 + 4 * m] = lanes[m];
        }
    }
    L::finish();
}

} // namespace

} // namespace varnel
