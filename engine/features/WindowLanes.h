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

// Outputs side by side in the widest copy, and runs of them made together
// (each product's window value and bin place serve them all): the phases are
// padded for them.
constexpr int32_t kWindowLanes = 8;
constexpr int32_t kWindowRuns = 4;

inline int32_t windowPhasePitch(int32_t bins)
{
    return (bins + 3) / 4 + kWindowLanes * kWindowRuns;
}

inline int32_t windowPhaseFloats(int32_t bins)
{
    return 4 * windowPhasePitch(bins);
}

void windowDotsSse2(const WindowDots& d);
void windowDotsAvx(const WindowDots& d);

namespace {

// One residue's products grouped by their sum, each group in index order:
// the window value and the place of the bin for the residue's first output
// (output r + 4 m reads m places further on).
struct GroupedProducts {
    float weight[DotOrder::kMaxLength];
    int32_t place[DotOrder::kMaxLength];
    int32_t begin[DotOrder::kSums + 1];
};

// Sum k of kRuns runs of lanes, run i kWidth places after run i - 1.
template <class L, int kRuns>
__attribute__((always_inline)) inline void groupSum(const GroupedProducts& g, int32_t k,
                                                    const float* base, typename L::V* out)
{
    for (int32_t i = 0; i < kRuns; ++i)
        out[i] = L::zero();
    for (int32_t p = g.begin[k]; p < g.begin[k + 1]; ++p) {
        const typename L::V w = L::set1(g.weight[p]);
        const float* at = base + g.place[p];
        for (int32_t i = 0; i < kRuns; ++i)
            out[i] = L::add(out[i], L::mul(w, L::load(at + L::kWidth * i)));
    }
}

template <class L, int kRuns>
__attribute__((always_inline)) inline void windowRuns(const GroupedProducts& g,
                                                      DotOrder::Combine combine,
                                                      const float* base, typename L::V* result)
{
    using V = typename L::V;
    if (combine == DotOrder::kProduct) {
        const V w = L::set1(g.weight[0]);
        for (int32_t i = 0; i < kRuns; ++i)
            result[i] = L::mul(w, L::load(base + g.place[0] + L::kWidth * i));
        return;
    }
    V a[kRuns], b[kRuns];
    if (combine == DotOrder::kPair) {
        groupSum<L, kRuns>(g, 0, base, a);
        groupSum<L, kRuns>(g, 1, base, b);
        for (int32_t i = 0; i < kRuns; ++i)
            result[i] = L::add(b[i], a[i]);
        return;
    }
    if (combine == DotOrder::kChain) {
        groupSum<L, kRuns>(g, 0, base, result);
        return;
    }
    // t_l = (s_l + s_4+l) + (s_8+l + s_12+l), then (t_1 + t_3) + (t_0 + t_2).
    V t[4][kRuns];
    for (int32_t l = 0; l < 4; ++l) {
        V c[kRuns], d[kRuns];
        groupSum<L, kRuns>(g, l, base, a);
        groupSum<L, kRuns>(g, 4 + l, base, b);
        groupSum<L, kRuns>(g, 8 + l, base, c);
        groupSum<L, kRuns>(g, 12 + l, base, d);
        for (int32_t i = 0; i < kRuns; ++i)
            t[l][i] = L::add(L::add(a[i], b[i]), L::add(c[i], d[i]));
    }
    for (int32_t i = 0; i < kRuns; ++i)
        result[i] = L::add(L::add(t[1][i], t[3][i]), L::add(t[0][i], t[2][i]));
}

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
        GroupedProducts g;
        std::fill(g.begin, g.begin + DotOrder::kSums + 1, 0);
        for (int32_t i = 0; i < n; ++i)
            ++g.begin[order.sum[i] + 1];
        for (int32_t k = 0; k < DotOrder::kSums; ++k)
            g.begin[k + 1] += g.begin[k];
        int32_t next[DotOrder::kSums];
        std::copy(g.begin, g.begin + DotOrder::kSums, next);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t p = next[order.sum[i]]++;
            g.weight[p] = d.window[i];
            g.place[p] = ((r + i) & 3) * pitch + ((r + i) >> 2);
        }
        // kWindowRuns runs of lanes at a time; the last ones may reach into
        // the phases' zero padding, and only real outputs are kept.
        for (int32_t s0 = r; s0 < outputs; s0 += 4 * kWidth * kWindowRuns) {
            V result[kWindowRuns];
            windowRuns<L, kWindowRuns>(g, order.combine, d.phases + (s0 - r) / 4, result);
            float lanes[kWidth * kWindowRuns];
            for (int32_t i = 0; i < kWindowRuns; ++i)
                L::store(lanes + kWidth * i, result[i]);
            for (int32_t m = 0; m < kWidth * kWindowRuns && s0 + 4 * m < outputs; ++m)
                d.y[s0 + 4 * m] = lanes[m];
        }
    }
    L::finish();
}

} // namespace

} // namespace varnel
