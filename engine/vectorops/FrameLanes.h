#pragma once

// Per-frame loops for any vector width, instantiated by
// engine/vectorops/LaneLoops.cpp for each width it is built for: the
// squares' sum for the silence gate's bound (in an order of its own: the
// bound holds for any order).

#include <cstdint>

namespace varnel {

// The sum of a[i] * a[i], four vectors of chains side by side.
float sumOfSquaresSse2(const float* a, int32_t n);
float sumOfSquaresAvx(const float* a, int32_t n);

namespace {

template <class L>
float sumOfSquares(const float* a, int32_t n)
{
    using V = typename L::V;
    constexpr int32_t W = L::kWidth;
    V sum[4] = {L::zero(), L::zero(), L::zero(), L::zero()};
    int32_t i = 0;
    for (; i + 4 * W <= n; i += 4 * W)
        for (int32_t k = 0; k < 4; ++k) {
            const V x = L::load(a + i + W * k);
            sum[k] = L::add(sum[k], L::mul(x, x));
        }
    float lanes[W];
    L::store(lanes, L::add(L::add(sum[0], sum[1]), L::add(sum[2], sum[3])));
    float total = 0.0f;
    for (int32_t k = 0; k < W; ++k)
        total = total + lanes[k];
    for (; i < n; ++i)
        total = total + a[i] * a[i];
    L::finish();
    return total;
}

} // namespace

} // namespace varnel
