// Division kernel of the Avx set: every lane on the estimate (zero divisors
// replaced by 1.0 first), then the zero-divisor lanes get their special
// values; head and tail padded with 1.0 in a stack area.

#include "kernels/kernel_sets.h"
#include "kernels/vector/div_lanes.h"
#include "kernels/vector/kernels_internal.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

inline __m256 divide8(__m256 d, __m256 x, int32_t* flag) {
    const __m256 zero = _mm256_cmp_ps(d, _mm256_setzero_ps(), _CMP_EQ_OQ);
    if (_mm256_movemask_ps(zero) == 0) {
        return estimateQuotient<VF, OpsV>(d, x);
    }
    *flag = 1;
    const __m256 q = estimateQuotient<VF, OpsV>(vSelect(zero, _mm256_set1_ps(1.0f), d), x);
    return vSelect(zero, zeroDivisorResult<VF, OpsV>(x), q);
}

// Fewer than 8 elements through a 64-byte stack area padded with 1.0.
inline void dividePadded(const float* d, const float* x, float* q, size_t count, int32_t* flag) {
    const UpperHalvesCleared clean;
    alignas(32) float pad[16];
    for (int k = 0; k < 16; ++k) {
        pad[k] = 1.0f;
    }
    std::memcpy(pad, d, count * 4);
    std::memcpy(pad + 8, x, count * 4);
    _mm256_store_ps(pad, divide8(_mm256_load_ps(pad), _mm256_load_ps(pad + 8), flag));
    std::memcpy(q, pad, count * 4);
}

} // namespace

int32_t divKernel(const float* divisor, const float* dividend, float* dst, int32_t count) {
    const UpperHalvesCleared clean;
    int32_t flag = 0;
    size_t n = static_cast<size_t>(count), i = 0;
    size_t head = (addr(dst) & 3) == 0 ? headTo(dst, 32) : 0;
    if (head > n) {
        head = n;
    }
    if (head > 0) {
        dividePadded(divisor, dividend, dst, head, &flag);
        i = head;
    }
    for (; i + 16 <= n; i += 16) {
        _mm256_storeu_ps(dst + i, divide8(_mm256_loadu_ps(divisor + i), _mm256_loadu_ps(dividend + i), &flag));
        _mm256_storeu_ps(dst + i + 8,
                         divide8(_mm256_loadu_ps(divisor + i + 8), _mm256_loadu_ps(dividend + i + 8), &flag));
    }
    if (i + 8 <= n) {
        _mm256_storeu_ps(dst + i, divide8(_mm256_loadu_ps(divisor + i), _mm256_loadu_ps(dividend + i), &flag));
        i += 8;
    }
    if (i < n) {
        dividePadded(divisor + i, dividend + i, dst + i, n - i, &flag);
    }
    return flag;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
