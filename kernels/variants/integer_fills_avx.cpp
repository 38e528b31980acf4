// Integer fills of the Avx set. The work is counted in bytes; the tiers
// keep stores few and aligned: the binary digits of a count below 256
// bytes, 256-byte blocks of aligned 32-byte stores above it, and from 32 KB
// a fill from the end towards the start with aligned 16-byte stores. No
// store is non-temporal.

#include <cstring>

#include "kernels/variants/variants.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr uint64_t kBlockTier = 256;
constexpr uint64_t kBackwardTier = 32768;

inline void put32(char* p, __m256 v) { _mm256_storeu_ps(reinterpret_cast<float*>(p), v); }
inline void put32Aligned(char* p, __m256 v) { _mm256_store_ps(reinterpret_cast<float*>(p), v); }
inline void put16Aligned(char* p, __m128 v) { _mm_store_ps(reinterpret_cast<float*>(p), v); }

// Below 256 bytes, by the set bits of the count from the top.
inline void fillSmall(char* p, uint64_t bytes, __m256 v, uint64_t pattern) {
    if (bytes & 128) {
        put32(p, v);
        put32(p + 32, v);
        put32(p + 64, v);
        put32(p + 96, v);
        p += 128;
    }
    if (bytes & 64) {
        put32(p, v);
        put32(p + 32, v);
        p += 64;
    }
    if (bytes & 32) {
        put32(p, v);
        p += 32;
    }
    if (bytes & 16) {
        _mm_storeu_ps(reinterpret_cast<float*>(p), _mm256_castps256_ps128(v));
        p += 16;
    }
    if (bytes & 8) {
        std::memcpy(p, &pattern, 8);
        p += 8;
    }
    if (bytes & 4) {
        std::memcpy(p, &pattern, 4);
        p += 4;
    }
    if (bytes & 2) {
        std::memcpy(p, &pattern, 2);
        p += 2;
    }
    if (bytes & 1) {
        std::memcpy(p, &pattern, 1);
    }
}

// `pattern32` holds the element repeated over 32 bits.
template <class T> T* fill(T value, T* dst, int32_t n, uint32_t pattern32) {
    if (n <= 0) {
        return dst;
    }
    char* p = reinterpret_cast<char*>(dst);
    // Element path: a destination that is not a multiple of the element size.
    if (addr(p) % sizeof(T) != 0) {
        for (int32_t i = 0; i < n; ++i) {
            std::memcpy(p + static_cast<size_t>(i) * sizeof(T), &value, sizeof(T));
        }
        return dst;
    }
    uint64_t bytes = static_cast<uint64_t>(n) * sizeof(T);
    const uint64_t pattern = uint64_t{pattern32} << 32 | pattern32;
    const __m256 v = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int32_t>(pattern32)));
    if (bytes < kBlockTier) {
        fillSmall(p, bytes, v, pattern);
        return dst;
    }
    // One unaligned store reaches 32-byte alignment; the overlap rewrites
    // the same bytes.
    if ((addr(p) & 31) != 0) {
        put32(p, v);
        const uint64_t step = 32 - (addr(p) & 31);
        p += step;
        bytes -= step;
    }
    if (bytes >= kBackwardTier) {
        if (bytes % 64 != 0) {
            put32(p + bytes - 32, v);
            put32(p + bytes - 64, v);
            bytes &= ~uint64_t{63};
        }
        const __m128 h = _mm256_castps256_ps128(v);
        for (uint64_t i = bytes; i != 0;) {
            i -= 64;
            put16Aligned(p + i + 48, h);
            put16Aligned(p + i + 32, h);
            put16Aligned(p + i + 16, h);
            put16Aligned(p + i, h);
        }
        return dst;
    }
    for (; bytes >= kBlockTier; bytes -= kBlockTier, p += kBlockTier) {
        for (int k = 7; k >= 0; --k) {
            put32Aligned(p + 32 * k, v);
        }
    }
    fillSmall(p, bytes, v, pattern);
    return dst;
}

} // namespace

int32_t* fillI32(int32_t value, int32_t* dst, int32_t n) {
    const UpperHalvesCleared clean;
    return fill(value, dst, n, static_cast<uint32_t>(value));
}

int16_t* fillI16(int16_t value, int16_t* dst, int32_t n) {
    const UpperHalvesCleared clean;
    const uint32_t v = static_cast<uint16_t>(value);
    return fill(value, dst, n, v << 16 | v);
}

uint8_t* fillU8(uint8_t value, uint8_t* dst, int32_t n) {
    const UpperHalvesCleared clean;
    return fill(value, dst, n, uint32_t{value} * 0x01010101u);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
