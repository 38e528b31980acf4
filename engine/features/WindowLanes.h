#pragma once

// The whitening's window sums over the bins where the window fits whole:
// output s is the dot product of bins s..s+n-1 with the window, made in the
// level's own order of additions (DotOrder), one output per vector lane. The
// order repeats with s modulo four (the bins' alignment), so the outputs of one
// residue go side by side: the bins are copied into four phases (phase r:
// bins r, r + 4, ...), and one bin of several such outputs is one load.
// Instantiated by engine/features/WindowLaneLoops.cpp for each width it is
// built for.

#include <algorithm>
#include <cstdint>

#include "engine/vectorops/DotOrder.h"

namespace varnel {

// One residue's products grouped by their sum, each group in index order:
// the window value and the place of the bin for the residue's first output
// (output r + 4 m reads m places further on).
struct GroupedProducts {
    DotOrder::Combine combine = DotOrder::kChain;
    float weight[DotOrder::kMaxLength];
    int32_t place[DotOrder::kMaxLength];
    int32_t begin[DotOrder::kSums + 1];
};

struct WindowDots {
    const float* x;               // the bins
    int32_t bins;
    int32_t length;               // of the window, at most bins
    const GroupedProducts* groups; // groups[r]: the outputs s = r mod 4
    // No product is -0 (no bin has its sign bit set, the window is above 0):
    // a sum's first addition, +0 + p, then gives p itself and is left out.
    bool noNegativeZero;
    float* y;                     // output s at y[s], s < bins - length + 1
    float* phases;                // room for windowPhaseFloats(bins)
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

// Sum k of kRuns runs of lanes, run i kWidth places after run i - 1.
template <class L, int kRuns, bool kFromFirst>
__attribute__((always_inline)) inline void groupSum(const GroupedProducts& g, int32_t k,
                                                    const float* base, typename L::V* out)
{
    int32_t p = g.begin[k];
    if (kFromFirst && p < g.begin[k + 1]) {
        const typename L::V w = L::set1(g.weight[p]);
        const float* at = base + g.place[p];
        for (int32_t i = 0; i < kRuns; ++i)
            out[i] = L::mul(w, L::load(at + L::kWidth * i));
        ++p;
    } else {
        for (int32_t i = 0; i < kRuns; ++i)
            out[i] = L::zero();
    }
    for (; p < g.begin[k + 1]; ++p) {
        const typename L::V w = L::set1(g.weight[p]);
        const float* at = base + g.place[p];
        for (int32_t i = 0; i < kRuns; ++i)
            out[i] = L::add(out[i], L::mul(w, L::load(at + L::kWidth * i)));
    }
}

// The tree's term t_l = (s_l + s_4+l) + (s_8+l + s_12+l).
template <class L, int kRuns, bool kFromFirst>
__attribute__((always_inline)) inline void treeTerm(const GroupedProducts& g, int32_t l,
                                                    const float* base, typename L::V* t)
{
    typename L::V a[kRuns], b[kRuns];
    groupSum<L, kRuns, kFromFirst>(g, l, base, t);
    groupSum<L, kRuns, kFromFirst>(g, 4 + l, base, a);
    for (int32_t i = 0; i < kRuns; ++i)
        t[i] = L::add(t[i], a[i]);
    groupSum<L, kRuns, kFromFirst>(g, 8 + l, base, a);
    groupSum<L, kRuns, kFromFirst>(g, 12 + l, base, b);
    for (int32_t i = 0; i < kRuns; ++i)
        t[i] = L::add(t[i], L::add(a[i], b[i]));
}

template <class L, int kRuns, bool kFromFirst>
__attribute__((always_inline)) inline void windowRuns(const GroupedProducts& g,
                                                      const float* base, typename L::V* result)
{
    using V = typename L::V;
    const DotOrder::Combine combine = g.combine;
    if (combine == DotOrder::kProduct) {
        const V w = L::set1(g.weight[0]);
        for (int32_t i = 0; i < kRuns; ++i)
            result[i] = L::mul(w, L::load(base + g.place[0] + L::kWidth * i));
        return;
    }
    V a[kRuns], b[kRuns];
    if (combine == DotOrder::kPair) {
        groupSum<L, kRuns, kFromFirst>(g, 0, base, a);
        groupSum<L, kRuns, kFromFirst>(g, 1, base, b);
        for (int32_t i = 0; i < kRuns; ++i)
            result[i] = L::add(b[i], a[i]);
        return;
    }
    if (combine == DotOrder::kChain) {
        groupSum<L, kRuns, kFromFirst>(g, 0, base, result);
        return;
    }
    // t_l = (s_l + s_4+l) + (s_8+l + s_12+l), then (t_1 + t_3) + (t_0 + t_2).
    if (L::kWidth == 8) {
        // Each addition as soon as both its terms are made, so that fewer
        // sums are live (the loop below spills at eight lanes). At four
        // lanes the loop measured faster, also with treeTerm in its body.
        V t[kRuns], u[kRuns];
        treeTerm<L, kRuns, kFromFirst>(g, 0, base, t);
        treeTerm<L, kRuns, kFromFirst>(g, 2, base, u);
        for (int32_t i = 0; i < kRuns; ++i)
            t[i] = L::add(t[i], u[i]);
        treeTerm<L, kRuns, kFromFirst>(g, 1, base, u);
        treeTerm<L, kRuns, kFromFirst>(g, 3, base, result);
        for (int32_t i = 0; i < kRuns; ++i)
            result[i] = L::add(L::add(u[i], result[i]), t[i]);
        return;
    }
    V t[4][kRuns];
    for (int32_t l = 0; l < 4; ++l) {
        V c[kRuns], d[kRuns];
        groupSum<L, kRuns, kFromFirst>(g, l, base, a);
        groupSum<L, kRuns, kFromFirst>(g, 4 + l, base, b);
        groupSum<L, kRuns, kFromFirst>(g, 8 + l, base, c);
        groupSum<L, kRuns, kFromFirst>(g, 12 + l, base, d);
        for (int32_t i = 0; i < kRuns; ++i)
            t[l][i] = L::add(L::add(a[i], b[i]), L::add(c[i], d[i]));
    }
    for (int32_t i = 0; i < kRuns; ++i)
        result[i] = L::add(L::add(t[1][i], t[3][i]), L::add(t[0][i], t[2][i]));
}

template <class L, bool kFromFirst>
__attribute__((always_inline)) inline void windowResidues(const WindowDots& d)
{
    using V = typename L::V;
    constexpr int32_t kWidth = L::kWidth;
    const int32_t outputs = d.bins - d.length + 1;
    for (int32_t r = 0; r < std::min(4, outputs); ++r) {
        const GroupedProducts& g = d.groups[r];
        // kWindowRuns runs of lanes at a time; the last ones may reach into
        // the phases' zero padding, and only real outputs are kept.
        for (int32_t s0 = r; s0 < outputs; s0 += 4 * kWidth * kWindowRuns) {
            V result[kWindowRuns];
            windowRuns<L, kWindowRuns, kFromFirst>(g, d.phases + (s0 - r) / 4, result);
            float lanes[kWidth * kWindowRuns];
            for (int32_t i = 0; i < kWindowRuns; ++i)
                L::store(lanes + kWidth * i, result[i]);
            for (int32_t m = 0; m < kWidth * kWindowRuns && s0 + 4 * m < outputs; ++m)
                d.y[s0 + 4 * m] = lanes[m];
        }
    }
}

template <class L>
void windowDots(const WindowDots& d)
{
    static_assert(L::kWidth <= kWindowLanes, "phases padded for the widest copy");
    const int32_t pitch = windowPhasePitch(d.bins);
    for (int32_t r = 0; r < 4; ++r) {
        float* phase = d.phases + r * pitch;
        int32_t q = 0;
        for (; 4 * q + r < d.bins; ++q)
            phase[q] = d.x[4 * q + r];
        for (; q < pitch; ++q)
            phase[q] = 0.0f;
    }
    if (d.noNegativeZero)
        windowResidues<L, true>(d);
    else
        windowResidues<L, false>(d);
    L::finish();
}

} // namespace

} // namespace varnel
