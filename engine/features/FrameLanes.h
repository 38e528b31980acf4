#pragma once

// The windowed copy of an FFT frame for any vector width: instantiated by
// engine/vectorops/LaneLoops.cpp for each width it is built for. The same
// products as a copy followed by the level's multiply, in one pass.

#include <cstdint>

namespace varnel {

// dst[i] = src[i] * window[i].
void windowedCopySse2(float* dst, const float* src, const float* window, int32_t n);
void windowedCopyAvx(float* dst, const float* src, const float* window, int32_t n);

namespace {

template <class L>
void windowedCopy(float* dst, const float* src, const float* window, int32_t n)
{
    int32_t i = 0;
    for (; i + L::kWidth <= n; i += L::kWidth)
        L::store(dst + i, L::mul(L::load(src + i), L::load(window + i)));
    for (; i < n; ++i)
        dst[i] = src[i] * window[i];
    L::finish();
}

} // namespace

} // namespace varnel
