#include "bench/kernels/variants/variant_loops.h"

#include <cmath>

namespace variantbench {

void loopClampI16Upper(int16_t level, const int16_t* src, int16_t* dst, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        dst[i] = src[i] < level ? src[i] : level;
    }
}

void loopThresholdBelowF64(const double* src, double* dst, int32_t n, double level, double value) {
    for (int32_t i = 0; i < n; ++i) {
        dst[i] = level <= src[i] ? src[i] : value;
    }
}

void loopClampBelowI32InPlace(int32_t* p, int32_t n, int32_t level) {
    for (int32_t i = 0; i < n; ++i) {
        p[i] = p[i] > level ? p[i] : level;
    }
}

void loopMagnitudeI16Scaled(const int16_t* src, int16_t* dst, int32_t n, int32_t sf) {
    const float scale = std::ldexp(1.0f, -sf);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t re = src[2 * i], im = src[2 * i + 1];
        const uint32_t p = static_cast<uint32_t>(re * re) + static_cast<uint32_t>(im * im);
        const float v = std::sqrt(static_cast<float>(p)) * scale;
        dst[i] = static_cast<int16_t>(v < 32767.0f ? std::nearbyint(v) : 32767.0f);
    }
}

int64_t loopNormL2SquaredI16(const int16_t* src, int32_t n) {
    int64_t s = 0;
    for (int32_t i = 0; i < n; ++i) {
        s += int32_t{src[i]} * src[i];
    }
    return s;
}

void loopMulComplexF32(const float* a, const float* b, float* dst, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const float ar = a[2 * i], ai = a[2 * i + 1], br = b[2 * i], bi = b[2 * i + 1];
        dst[2 * i] = ar * br - ai * bi;
        dst[2 * i + 1] = ai * br + ar * bi;
    }
}

void loopLogF64(const double* src, double* dst, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        dst[i] = std::log(src[i]);
    }
}

void loopLogF32(const float* src, float* dst, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        dst[i] = std::log(src[i]);
    }
}

} // namespace variantbench
