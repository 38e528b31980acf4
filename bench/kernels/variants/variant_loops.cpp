/*
 * These loops clamp elements to at most level, replace elements below level with value, and raise
 * elements in place to at least level.
 */
#include "bench/kernels/variants/variant_loops.h"

namespace variantbench {

void loopClampI16Upper(int16_t level, const int16_t* src, int16_t* dst, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        dst[i] = src[i] < level ? src[i] : level;
    }
}

void loopThresholdBelowF64(const double* src, double* dst, int32_t n, double level, double value) {
    for (int32_t i = 0; i < n; ++i) {
        // A NaN in src fails level <= src[i], so it is replaced by value.
        dst[i] = level <= src[i] ? src[i] : value;
    }
}

void loopClampBelowI32InPlace(int32_t* p, int32_t n, int32_t level) {
    for (int32_t i = 0; i < n; ++i) {
        p[i] = p[i] > level ? p[i] : level;
    }
}

} // namespace variantbench
