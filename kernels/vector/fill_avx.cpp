// Fills of the Avx set: 32-byte stores, a back-to-front large tier (the
// end, written first, does not evict the start), non-temporal stores above
// 2 MB and the largest cache.

#include "kernels/kernel_sets.h"
#include "kernels/vector/byte_moves_avx.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr size_t kLargeFill = 32768;
constexpr size_t kStreamingAbove = 2097152;

// Below 256 bytes, front to back by the binary digits of the count.
inline void fillSmall(char* p, size_t n) {
    const __m256 z = _mm256_setzero_ps();
    if (n & 128) { st32(p, z); st32(p + 32, z); st32(p + 64, z); st32(p + 96, z); p += 128; }
    if (n & 64) { st32(p, z); st32(p + 32, z); p += 64; }
    if (n & 32) { st32(p, z); p += 32; }
    if (n & 16) { st16(p, _mm_setzero_ps()); p += 16; }
    if (n & 8) { putZero<uint64_t>(p); p += 8; }
    if (n & 4) { putZero<uint32_t>(p); p += 4; }
    if (n & 2) { putZero<uint16_t>(p); p += 2; }
    if (n & 1) { *p = 0; }
}

// The byte count in 64 bits: setZero's n * 4 leaves the int32 range from
// n = 2^29 on.
void fillBytes(char* p, size_t n) {
    const UpperHalvesCleared clean;
    const __m256 z = _mm256_setzero_ps();
    if (n < 256) {
        fillSmall(p, n);
        return;
    }
    if ((addr(p) & 31) != 0) {
        st32(p, z);
        const size_t step = 32 - (addr(p) & 31);
        p += step;
        n -= step;
    }
    if (n < kLargeFill) {
        for (; n >= 256; p += 256, n -= 256) {
            for (int k = 0; k < 8; ++k) {
                st32a(p + 32 * k, z);
            }
        }
        fillSmall(p, n);
        return;
    }
    if (n % 64 != 0) {
        st32(p + n - 64, z);
        st32(p + n - 32, z);
        n &= ~size_t{63};
    }
    const __m128 z16 = _mm_setzero_ps();
    for (size_t i = n; i != 0;) {
        i -= 64;
        st16a(p + i, z16); st16a(p + i + 16, z16); st16a(p + i + 32, z16); st16a(p + i + 48, z16);
    }
}

// Non-temporal stores above 2 MB and the largest cache, else fillBytes.
// Not inlined: setZero's path for small arrays stays a plain call.
__attribute__((noinline)) void fillBytesStreaming(char* p, size_t n) {
    const UpperHalvesCleared clean;
    int32_t cache = 0;
    if (n <= kStreamingAbove || getMaxCacheSize(&cache) != kKernelOk || cache <= 0 ||
        n <= static_cast<size_t>(cache)) {
        fillBytes(p, n);
        return;
    }
    const __m256 z = _mm256_setzero_ps();
    if ((addr(p) & 63) != 0) {
        st32(p, z);
        st32(p + 32, z);
        const size_t step = 64 - (addr(p) & 63);
        p += step;
        n -= step;
    }
    for (; n >= 64; p += 64, n -= 64) {
        _mm256_stream_ps(reinterpret_cast<float*>(p), z);
        _mm256_stream_ps(reinterpret_cast<float*>(p + 32), z);
    }
    if (n & 32) { _mm256_stream_ps(reinterpret_cast<float*>(p), z); p += 32; }
    if (n & 16) { _mm_stream_ps(reinterpret_cast<float*>(p), _mm_setzero_ps()); p += 16; }
    if (n & 8) { putZero<uint64_t>(p); p += 8; }
    if (n & 4) { putZero<uint32_t>(p); p += 4; }
    if (n & 2) { putZero<uint16_t>(p); p += 2; }
    if (n & 1) { *p = 0; }
    _mm_sfence();
}

} // namespace

void* zeroFill(void* dst, int32_t bytes) {
    fillBytes(static_cast<char*>(dst), static_cast<size_t>(bytes));
    return dst;
}

void* zeroFillStreaming(void* dst, int32_t bytes) {
    fillBytesStreaming(static_cast<char*>(dst), static_cast<size_t>(bytes));
    return dst;
}

KernelStatus setZero(float* dst, int32_t n) {
    if (dst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    const size_t bytes = static_cast<size_t>(n) * sizeof(float);
    if (bytes > kStreamingAbove) {
        fillBytesStreaming(reinterpret_cast<char*>(dst), bytes);
    } else {
        fillBytes(reinterpret_cast<char*>(dst), bytes);
    }
    return kKernelOk;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
