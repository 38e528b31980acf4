// The phase wrapping loop the SIMD levels of the engine bind: the portable
// formula on a whole vector at a time (8 floats in Avx, 4 in Sse3), the
// rest one by one. floor is the mathematical floor in every element.

#include <cmath>

#include "kernels/kernel_sets.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

#if defined(__AVX__)
inline VF vFloor(VF v) { return _mm256_floor_ps(v); }
#else
// Without SSE4.1: truncate through int32 where |v| < 2^23 (elsewhere, and
// for NaN, v is its own floor), step down where that rounded up, and keep
// the sign so that -0 stays -0.
inline VF vFloor(VF v) {
    const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(0x80000000u)));
    const __m128 small = _mm_cmplt_ps(_mm_andnot_ps(sign, v), _mm_set1_ps(8388608.0f));
    __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    t = _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, v), _mm_set1_ps(1.0f)));
    t = _mm_or_ps(t, _mm_and_ps(v, sign));
    return select4(small, t, v);
}
#endif

constexpr float kPi = 3.14159274f;
constexpr float kTwoPi = 6.28318548f;
constexpr float kMinusInvTwoPi = -0.159154937f;

} // namespace

void wrapPhaseLoop(const float* src, float* dst, int32_t n) {
    if (n < 1) {
        return;
    }
    const UpperHalvesCleared clean;
    const size_t count = static_cast<size_t>(n);
    const VF pi = vSet(kPi), twoPi = vSet(kTwoPi), c = vSet(kMinusInvTwoPi);
    size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        const VF y = vAdd(vLoad(src + i), pi);
        vStore(dst + i, vAdd(vAdd(vMul(vFloor(vMul(y, c)), twoPi), y), pi));
    }
    for (; i < count; ++i) {
        const float y = ld(src + i) + kPi;
        st(dst + i, (std::floor(y * kMinusInvTwoPi) * kTwoPi + y) + kPi);
    }
}

} // namespace KERNEL_SET
} // namespace SimdKernels
