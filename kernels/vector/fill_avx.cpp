// Fills and copies of the Avx set: 32-byte stores, back-to-front large
// tiers (the end, written first, does not evict the start), non-temporal
// stores above 2 MB and the largest cache, string moves for large copies.

#include "kernels/kernel_sets.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr size_t kLargeFill = 32768;
constexpr size_t kLargeCopy = 16384;
constexpr int32_t kStreamingAbove = 2097152;

inline __m256 ld32(const char* p) { return _mm256_loadu_ps(reinterpret_cast<const float*>(p)); }
inline void st32(char* p, __m256 v) { _mm256_storeu_ps(reinterpret_cast<float*>(p), v); }
inline void st32a(char* p, __m256 v) { _mm256_store_ps(reinterpret_cast<float*>(p), v); }
inline __m128 ld16(const char* p) { return _mm_loadu_ps(reinterpret_cast<const float*>(p)); }
inline __m128 ld16a(const char* p) { return _mm_load_ps(reinterpret_cast<const float*>(p)); }
inline void st16(char* p, __m128 v) { _mm_storeu_ps(reinterpret_cast<float*>(p), v); }
inline void st16a(char* p, __m128 v) { _mm_store_ps(reinterpret_cast<float*>(p), v); }

template <class T>
inline void move(const char* s, char* d) {
    T v;
    std::memcpy(&v, s, sizeof v);
    std::memcpy(d, &v, sizeof v);
}
template <class T>
inline void putZero(char* p) {
    const T zero = 0;
    std::memcpy(p, &zero, sizeof zero);
}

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

inline void copySmall(const char* s, char* d, size_t n) {
    if (n & 128) {
        const __m256 a = ld32(s), b = ld32(s + 32), c = ld32(s + 64), e = ld32(s + 96);
        st32(d, a); st32(d + 32, b); st32(d + 64, c); st32(d + 96, e);
        s += 128; d += 128;
    }
    if (n & 64) { const __m256 a = ld32(s), b = ld32(s + 32); st32(d, a); st32(d + 32, b); s += 64; d += 64; }
    if (n & 32) { st32(d, ld32(s)); s += 32; d += 32; }
    if (n & 16) { st16(d, ld16(s)); s += 16; d += 16; }
    if (n & 8) { move<uint64_t>(s, d); s += 8; d += 8; }
    if (n & 4) { move<uint32_t>(s, d); s += 4; d += 4; }
    if (n & 2) { move<uint16_t>(s, d); s += 2; d += 2; }
    if (n & 1) { *d = *s; }
}

// From 16 KB: the last (n mod 64) bytes by two moves ending at the end, then
// 64-byte steps of 16-byte moves from the end towards the start.
template <bool kAlignedSource>
inline void copyBackwards(const char* s, char* d, size_t n) {
    if (n % 64 != 0) {
        const __m256 a = ld32(s + n - 64), b = ld32(s + n - 32);
        st32(d + n - 64, a);
        st32(d + n - 32, b);
        n &= ~size_t{63};
    }
    for (size_t i = n; i != 0;) {
        i -= 64;
        const __m128 a = kAlignedSource ? ld16a(s + i) : ld16(s + i);
        const __m128 b = kAlignedSource ? ld16a(s + i + 16) : ld16(s + i + 16);
        const __m128 c = kAlignedSource ? ld16a(s + i + 32) : ld16(s + i + 32);
        const __m128 e = kAlignedSource ? ld16a(s + i + 48) : ld16(s + i + 48);
        st16a(d + i, a); st16a(d + i + 16, b); st16a(d + i + 32, c); st16a(d + i + 48, e);
    }
}

} // namespace

void* zeroFill(void* dst, int32_t bytes) {
    const UpperHalvesCleared clean;
    char* p = static_cast<char*>(dst);
    size_t n = static_cast<size_t>(bytes);
    const __m256 z = _mm256_setzero_ps();
    if (n < 256) {
        fillSmall(p, n);
        return dst;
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
        return dst;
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
    return dst;
}

void* zeroFillStreaming(void* dst, int32_t bytes) {
    const UpperHalvesCleared clean;
    int32_t cache = 0;
    if (bytes <= kStreamingAbove || getMaxCacheSize(&cache) != kKernelOk || cache <= 0 || bytes <= cache) {
        return zeroFill(dst, bytes);
    }
    char* p = static_cast<char*>(dst);
    size_t n = static_cast<size_t>(bytes);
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
    return dst;
}

void* copyBytes(const void* src, void* dst, int32_t bytes) {
    const UpperHalvesCleared clean;
    const char* s = static_cast<const char*>(src);
    char* d = static_cast<char*>(dst);
    size_t n = static_cast<size_t>(bytes);
    if (n < 256) {
        copySmall(s, d, n);
        return dst;
    }
    if ((addr(d) & 31) != 0) {
        st32(d, ld32(s));
        const size_t step = 32 - (addr(d) & 31);
        s += step;
        d += step;
        n -= step;
    }
    const bool sourceAligned32 = (addr(s) & 31) == 0;
    if (n >= kLargeCopy) {
        if (sourceAligned32) {
            copyBackwards<true>(s, d, n);
        } else {
            copyBackwards<false>(s, d, n);
        }
        return dst;
    }
    if (sourceAligned32 || (addr(s) & 15) == 0) {
        for (; n >= 256; s += 256, d += 256, n -= 256) {
            for (int k = 0; k < 8; ++k) {
                st32a(d + 32 * k, sourceAligned32 ? _mm256_load_ps(reinterpret_cast<const float*>(s + 32 * k))
                                                  : ld32(s + 32 * k));
            }
        }
    } else {
        for (; n >= 64; s += 64, d += 64, n -= 64) {
            const __m128 a = ld16(s), b = ld16(s + 16), c = ld16(s + 32), e = ld16(s + 48);
            st16a(d, a); st16a(d + 16, b); st16a(d + 32, c); st16a(d + 48, e);
        }
    }
    copySmall(s, d, n);
    return dst;
}

void copyBytesLarge(const void* src, void* dst, int32_t bytes) {
    const char* s = static_cast<const char*>(src);
    char* d = static_cast<char*>(dst);
    size_t n = static_cast<size_t>(bytes);
    // Widest element at which both addresses share their alignment.
    const uintptr_t diff = addr(s) ^ addr(d);
    const size_t width = (diff & 7) == 0 ? 8 : (diff & 3) == 0 ? 4 : (diff & 1) == 0 ? 2 : 1;
    if (width >= 2 && (addr(d) & 1) && n >= 1) { *d++ = *s++; --n; }
    if (width >= 4 && (addr(d) & 2) && n >= 2) { move<uint16_t>(s, d); s += 2; d += 2; n -= 2; }
    if (width >= 8 && (addr(d) & 4) && n >= 4) { move<uint32_t>(s, d); s += 4; d += 4; n -= 4; }
    size_t count = n / width;
    n -= count * width;
    // Front to back whatever the caller's direction flag; the flags are
    // saved below the red zone, which the compiler may be using.
    switch (width) {
    case 8:
        __asm__ volatile("add $-128, %%rsp\n\tpushfq\n\tcld\n\trep movsq\n\tpopfq\n\tsub $-128, %%rsp"
                         : "+D"(d), "+S"(s), "+c"(count) : : "memory", "cc");
        break;
    case 4:
        __asm__ volatile("add $-128, %%rsp\n\tpushfq\n\tcld\n\trep movsl\n\tpopfq\n\tsub $-128, %%rsp"
                         : "+D"(d), "+S"(s), "+c"(count) : : "memory", "cc");
        break;
    case 2:
        __asm__ volatile("add $-128, %%rsp\n\tpushfq\n\tcld\n\trep movsw\n\tpopfq\n\tsub $-128, %%rsp"
                         : "+D"(d), "+S"(s), "+c"(count) : : "memory", "cc");
        break;
    default:
        __asm__ volatile("add $-128, %%rsp\n\tpushfq\n\tcld\n\trep movsb\n\tpopfq\n\tsub $-128, %%rsp"
                         : "+D"(d), "+S"(s), "+c"(count) : : "memory", "cc");
        break;
    }
    if (n & 4) { move<uint32_t>(s, d); s += 4; d += 4; }
    if (n & 2) { move<uint16_t>(s, d); s += 2; d += 2; }
    if (n & 1) { *d = *s; }
}

KernelStatus setZero(float* dst, int32_t n) {
    if (dst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    // n * 4 in 32-bit arithmetic: callers keep n below 2^29.
    const int32_t bytes = static_cast<int32_t>(static_cast<uint32_t>(n) * 4u);
    if (bytes > kStreamingAbove) {
        zeroFillStreaming(dst, bytes);
    } else {
        zeroFill(dst, bytes);
    }
    return kKernelOk;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
