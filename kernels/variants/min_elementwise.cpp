// Element-wise minimum of two float arrays, every set.

#include "kernels/variants/driver.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// srcDst[i] = src[i] < srcDst[i] ? src[i] : srcDst[i]: the first source of
// the walk is srcDst, the second src. 32 floats a step after aligning
// srcDst; a srcDst that is not 4-byte aligned goes element by element.
struct MinElementwise {
    static constexpr Shape kShape = Shape::of(4, 32).singlesIfMisaligned();
    static constexpr int kSources = 2;
    template <int R> void apply(__m128i (&v)[R], const __m128i (&w)[R]) const {
        for (int r = 0; r < R; ++r) {
            v[r] = _mm_castps_si128(_mm_min_ps(_mm_castsi128_ps(w[r]), _mm_castsi128_ps(v[r])));
        }
    }
};

} // namespace

void minElementwise(const float* src, float* srcDst, uint32_t n) {
    const UpperHalvesCleared clean;
    if (n == 0) {
        return;
    }
    ElementWalk<MinElementwise>(MinElementwise{}, srcDst, src, srcDst).run(n);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
