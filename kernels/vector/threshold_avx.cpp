// Avx::thresholdAbove: 16 per step with masked stores that write only the
// replaced lanes, so untouched elements are not even rewritten.

#include "kernels/kernel_sets.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

KernelStatus thresholdAbove(float* srcDst, int32_t n, float level, float value) {
    // Held for the whole call, so its destructor runs on every return, the early ones included.
    const UpperHalvesCleared clean;
    if (srcDst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    const size_t count = static_cast<size_t>(n);
    size_t i = 0;
    // Only element-aligned buffers try the vector path; the others go to the single-element loop
    // below with i still 0.
    if ((addr(srcDst) & 3) == 0) {
        const size_t head = headTo(srcDst, 32);
        // With n = 20 and head = 3: three singles, one step of 16, then one single.
        if (count >= head + 16) {
            for (; i < head; ++i) {
                if (ld(srcDst + i) > level) {
                    st(srcDst + i, value);
                }
            }
            const __m256 l = _mm256_set1_ps(level), v = _mm256_set1_ps(value);
            for (; i + 16 <= count; i += 16) {
                const __m256 a = _mm256_loadu_ps(srcDst + i), b = _mm256_loadu_ps(srcDst + i + 8);
                // _CMP_GT_OQ is false when either side is NaN, so a NaN element or level leaves
                // the element unchanged, as in the scalar test.
                _mm256_maskstore_ps(srcDst + i, _mm256_castps_si256(_mm256_cmp_ps(a, l, _CMP_GT_OQ)), v);
                _mm256_maskstore_ps(srcDst + i + 8, _mm256_castps_si256(_mm256_cmp_ps(b, l, _CMP_GT_OQ)), v);
            }
        }
    }
    // The tail after the last step of 16, or every element when the vector path was skipped.
    for (; i < count; ++i) {
        if (ld(srcDst + i) > level) {
            st(srcDst + i, value);
        }
    }
    return kKernelOk;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
