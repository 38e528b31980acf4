#pragma once

// Double results turned into int32: the power-of-two factor of a scale
// factor, the two saturation rules and the conversion, and the guard that
// forces round to nearest for a call.

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernels/vector/mxcsr.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

constexpr double kInt32Top = 2147483647.0;
constexpr double kInt32Bottom = -2147483648.0;

// 2^-scaleFactor built from its exponent field 1023 - scaleFactor, formed in
// 64 bits and limited to 0..2047: exact for -1023..1022, 0 from 1023 on,
// +infinity from -1024 down (INT32_MIN included).
inline double scaleFactorValue(int32_t scaleFactor) {
    int64_t e = 1023 - static_cast<int64_t>(scaleFactor);
    e = e < 0 ? 0 : (e > 2047 ? 2047 : e);
    const uint64_t bits = static_cast<uint64_t>(e) << 52;
    double f;
    std::memcpy(&f, &bits, 8);
    return f;
}

// At most 2^31 - 1 (a NaN passes: minsd returns its second operand), then at
// least -2^31 (a NaN becomes -2^31), in both lanes.
inline __m128d saturateInt32Range(__m128d v) {
    v = _mm_min_pd(_mm_set1_pd(kInt32Top), v);
    return _mm_max_pd(v, _mm_set1_pd(kInt32Bottom));
}

// Both lanes saturated and converted in the current rounding mode.
inline __m128i saturatedInt32Pair(__m128d v) { return _mm_cvtpd_epi32(saturateInt32Range(v)); }

inline int32_t saturatedInt32(double v) { return _mm_cvtsd_si32(saturateInt32Range(_mm_set_sd(v))); }

// At most 2^31 - 1, a NaN included (minsd returns the limit), converted in
// the current rounding mode. For values known not to be below -2^31.
inline int32_t atMostInt32(double v) {
    return _mm_cvtsd_si32(_mm_min_sd(_mm_set_sd(v), _mm_set_sd(kInt32Top)));
}

inline void storeInt32Pair(int32_t* dst, __m128i v) {
    const int64_t w = _mm_cvtsi128_si64(v);
    std::memcpy(dst, &w, 8);
}

// ---- round to nearest for a call ------------------------------------------------

constexpr uint32_t kMxcsrWhole = 0xFFFFFFFFu;

// When the caller's rounding control is not round to nearest, clears it for
// the scope and, at the end, loads the `restore` bits of the value read on
// entry again (the other bits stay as the call left them). A caller already
// in round to nearest keeps the register as the call leaves it. The memory
// barriers keep the loads of the inputs and the stores of the results
// inside the scope.
class NearestRounding {
public:
    explicit NearestRounding(uint32_t restore) : entry_(_mm_getcsr()), restore_(restore) {
        forced_ = (entry_ & kMxcsrRounding) != 0;
        if (forced_) {
            _mm_setcsr(entry_ & ~kMxcsrRounding);
        }
        asm volatile("" ::: "memory");
    }
    ~NearestRounding() {
        asm volatile("" ::: "memory");
        if (forced_) {
            _mm_setcsr((_mm_getcsr() & ~restore_) | (entry_ & restore_));
        }
    }
    NearestRounding(const NearestRounding&) = delete;
    NearestRounding& operator=(const NearestRounding&) = delete;

private:
    uint32_t entry_;
    uint32_t restore_;
    bool forced_ = false;
};

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
