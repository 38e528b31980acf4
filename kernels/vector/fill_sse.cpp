// Zero fill of the Sse41 and Sse3 sets: 16-byte stores, and non-temporal
// stores for ranges above 512 KB that reach the largest cache named by the
// leaf-2 descriptors (looked up on every such call).

#include "kernels/kernel_sets.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr size_t kCacheTestAbove = 524288;

template <class T>
inline void putZero(char* p) {
    const T zero = 0;
    std::memcpy(p, &zero, sizeof zero);
}

// Below 16 bytes: overlapping pairs of 8- or 4-byte stores, or single bytes.
inline void fillSmall(char* p, size_t n) {
    if (n >= 8) {
        putZero<uint64_t>(p);
        putZero<uint64_t>(p + n - 8);
    } else if (n >= 4) {
        putZero<uint32_t>(p);
        putZero<uint32_t>(p + n - 4);
    } else {
        for (size_t i = 0; i < n; ++i) {
            p[i] = 0;
        }
    }
}

// Aligned 16-byte stores while 16 bytes remain, then the small tier.
inline void fillBelow64(char* p, size_t n) {
    const __m128 z = _mm_setzero_ps();
    for (; n >= 16; p += 16, n -= 16) {
        _mm_store_ps(reinterpret_cast<float*>(p), z);
    }
    fillSmall(p, n);
}

inline void fillBlocks64(char* p, size_t n) {
    const __m128 z = _mm_setzero_ps();
    for (; n >= 64; p += 64, n -= 64) {
        float* f = reinterpret_cast<float*>(p);
        _mm_store_ps(f, z);
        _mm_store_ps(f + 4, z);
        _mm_store_ps(f + 8, z);
        _mm_store_ps(f + 12, z);
    }
    fillBelow64(p, n);
}

inline void fillStreaming(char* p, size_t n) {
    const __m128 z = _mm_setzero_ps();
    for (; n >= 16; p += 16, n -= 16) {
        _mm_stream_ps(reinterpret_cast<float*>(p), z);
    }
    _mm_sfence();
    fillSmall(p, n);
}

// The byte count in 64 bits: setZero's n * 4 leaves the int32 range from
// n = 2^29 on.
void fillBytes(char* p, size_t n) {
    if (n < 16) {
        fillSmall(p, n);
        return;
    }
    // To a 16-byte boundary by the binary digits of the distance: 1, 2, 4, 8.
    const size_t distance = (16 - (addr(p) & 15)) & 15;
    if (distance & 1) { p[0] = 0; p += 1; }
    if (distance & 2) { putZero<uint16_t>(p); p += 2; }
    if (distance & 4) { putZero<uint32_t>(p); p += 4; }
    if (distance & 8) { putZero<uint64_t>(p); p += 8; }
    n -= distance;
    if (n < 64) {
        fillBelow64(p, n);
    } else if (n <= kCacheTestAbove) {
        fillBlocks64(p, n);
    } else {
        const int32_t cache = lookupPackedCacheDescriptors();
        if (cache > 0 && n >= static_cast<size_t>(cache)) {
            fillStreaming(p, n);
        } else {
            fillBlocks64(p, n);
        }
    }
}

} // namespace

void* zeroFill(void* dst, int32_t bytes) {
    fillBytes(static_cast<char*>(dst), static_cast<size_t>(bytes));
    return dst;
}

KernelStatus setZero(float* dst, int32_t n) {
    if (dst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    fillBytes(reinterpret_cast<char*>(dst), static_cast<size_t>(n) * sizeof(float));
    return kKernelOk;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
