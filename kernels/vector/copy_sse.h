#pragma once

// Pieces shared by the byte copies of the Sse41 and Sse3 sets: moves of
// 1 to 8 bytes, the destination alignment step and the streaming copy for
// ranges that reach the cache size. SSE2 only; internal linkage.

#include <cstdint>
#include <cstring>

#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

template <class T>
inline void moveBytes(const char* s, char* d) {
    T v;
    std::memcpy(&v, s, sizeof v);
    std::memcpy(d, &v, sizeof v);
}

inline __m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i load16a(const char* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store16(char* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline void store16a(char* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }

// A range of at least 64 bytes whose destination is not 16-byte aligned:
// its first 16 bytes, after which src, dst and n start at dst's next 16-byte
// boundary.
inline void alignDestination(const char*& s, char*& d, size_t& n) {
    store16(d, load16(s));
    const size_t step = 16 - (addr(d) & 15);
    s += step;
    d += step;
    n -= step;
}

// The start both copies share: a range below 64 bytes moved whole by the
// set's small copy, else the destination brought to a 16-byte boundary
// (a rest below 64 bytes then moved whole). Returns whether the range is
// done; dstWasAligned tells whether the destination started aligned.
template <class SmallCopy>
inline bool copyHead(const char*& s, char*& d, size_t& n, bool& dstWasAligned, SmallCopy small) {
    dstWasAligned = (addr(d) & 15) == 0;
    if (n >= 64 && !dstWasAligned) {
        alignDestination(s, d, n);
    }
    if (n < 64) {
        small(s, d, n);
        return true;
    }
    return false;
}

constexpr size_t kStreamChunk = 262144;

// Reads one byte of every `touchStride` bytes of [p, p + n), so the lines
// are on their way in before the copy needs them.
inline void touch(const char* p, size_t n, size_t touchStride) {
    for (size_t k = 0; k < n; k += touchStride) {
        const char byte = *static_cast<const volatile char*>(p + k);
        __asm__ volatile("" : : "r"(byte));
    }
}

// The whole 16-byte units of n bytes (dst 16-byte aligned) with
// non-temporal stores, chunk by chunk after touching each chunk's lines,
// then a store fence. Returns the bytes left below 16.
inline size_t copyStreaming(const char*& s, char*& d, size_t n, size_t touchStride) {
    while (n >= 16) {
        const size_t chunk = n < kStreamChunk ? n : kStreamChunk;
        touch(s, chunk, touchStride);
        const size_t units = chunk / 16;
        for (size_t u = 0; u < units; ++u, s += 16, d += 16) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(d), load16(s));
        }
        n -= units * 16;
    }
    _mm_sfence();
    return n;
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
