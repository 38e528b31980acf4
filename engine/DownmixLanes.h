#pragma once

// The downmix of one or two channels for any vector width: instantiated by
// engine/DownmixLaneLoops.cpp for each width it is built for. Each output
// is the scalar loop's ((+0 + a) + b) * factor, or +0 + a for one channel, so
// every width gives the same bits.

#include <cstdint>

namespace varnel {

// b null: one channel, no factor.
void downmixLanesSse2(const float* a, const float* b, float factor, float* out, int32_t n);
void downmixLanesAvx(const float* a, const float* b, float factor, float* out, int32_t n);

namespace {

template <class L>
void downmixLanes(const float* a, const float* b, float factor, float* out, int32_t n)
{
    int32_t i = 0;
    if (b == nullptr) {
        for (; i + L::kWidth <= n; i += L::kWidth)
            L::store(out + i, L::add(L::zero(), L::load(a + i)));
        for (; i < n; ++i)
            out[i] = 0.0f + a[i];
    } else {
        const typename L::V f = L::set1(factor);
        for (; i + L::kWidth <= n; i += L::kWidth)
            L::store(out + i, L::mul(L::add(L::add(L::zero(), L::load(a + i)), L::load(b + i)), f));
        for (; i < n; ++i)
            out[i] = ((0.0f + a[i]) + b[i]) * factor;
    }
    L::finish();
}

} // namespace

} // namespace varnel
