// Copies of the Avx set: below 16 KB 32-byte moves (16-byte loads from a
// source off 16-byte alignment), back-to-front 16-byte
// moves above (the end, written first, does not evict the start), string
// moves for the large copies of the blocked FFT path.

#include "kernels/kernel_sets.h"
#include "kernels/vector/byte_moves_avx.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr size_t kLargeCopy = 16384;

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

} // namespace KERNEL_SET
} // namespace SimdKernels
