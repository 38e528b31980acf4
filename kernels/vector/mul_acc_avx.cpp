// Avx::mulAcc: masked head and tail groups, prefetching for large arrays.

#include "kernels/kernel_sets.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// Lane mask for the first k (0..8) lanes.
inline __m256i firstLanes(size_t k) {
    const __m256 idx = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_castps_si256(_mm256_cmp_ps(idx, _mm256_set1_ps(static_cast<float>(k)), _CMP_LT_OQ));
}

inline void group(const float* a, const float* b, float* d) {
    _mm256_storeu_ps(d, _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(a), _mm256_loadu_ps(b)), _mm256_loadu_ps(d)));
}

// Reads and writes only the first k elements.
inline void maskedGroup(const float* a, const float* b, float* d, size_t k) {
    const __m256i m = firstLanes(k);
    const __m256 prod = _mm256_mul_ps(_mm256_maskload_ps(a, m), _mm256_maskload_ps(b, m));
    _mm256_maskstore_ps(d, m, _mm256_add_ps(prod, _mm256_maskload_ps(d, m)));
}

void mulAccKernel(const float* a, const float* b, float* d, size_t n, int32_t prefetchA,
                  int32_t prefetchB, int32_t prefetchDst) {
    const UpperHalvesCleared clean;
    size_t i = 0;
    // Head: the destination to a 64-byte boundary (up to 15 elements).
    size_t head = (addr(d) & 3) == 0 ? headTo(d, 64) : 0;
    if (head > n) {
        head = n;
    }
    if (head >= 8) {
        group(a, b, d);
        i = 8;
    }
    if (head > i) {
        maskedGroup(a + i, b + i, d + i, head - i);
        i = head;
    }
    const bool prefetch = prefetchA != 0;
    const bool sourcesAligned = ((addr(a + i) | addr(b + i)) & 31) == 0;
    const size_t extra = sourcesAligned ? 0 : 64;
    for (; i + 16 <= n; i += 16) {
        if (prefetch) {
            _mm_prefetch(reinterpret_cast<const char*>(a + i) + prefetchA + extra, _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(b + i) + prefetchB + extra, _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(d + i) + prefetchDst, _MM_HINT_T0);
        }
        group(a + i, b + i, d + i);
        group(a + i + 8, b + i + 8, d + i + 8);
    }
    if (i + 8 <= n) {
        group(a + i, b + i, d + i);
        i += 8;
    }
    if (i < n) {
        maskedGroup(a + i, b + i, d + i, n - i);
    }
}

} // namespace

KernelStatus mulAcc(const float* a, const float* b, float* srcDst, int32_t n) {
    if (a == nullptr || b == nullptr || srcDst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    // Prefetch once the three arrays together exceed 32 KB (counted in 64
    // bits: 12 * n overflows int32 from n = 178956971 on).
    const int32_t distance = 12 * static_cast<int64_t>(n) > 32768 ? 256 : 0;
    mulAccKernel(a, b, srcDst, static_cast<size_t>(n), distance, distance, distance);
    return kKernelOk;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
