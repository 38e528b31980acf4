// The byte copy of the Sse41 set: small ranges by the binary digits of the
// count, then a 16-byte aligned destination; from an aligned source in
// 64-byte blocks whose direction follows the page offsets of source and
// destination, from a source 4, 8 or 12 bytes off alignment by aligned
// loads realigned with byte shifts; large ranges that reach half the cache
// named by the leaf-2 descriptors with non-temporal stores.

#include "kernels/kernel_sets.h"
#include "kernels/vector/copy_sse.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr size_t kStreamingFrom = 1048576;

// Below 64 bytes: 32, 16, 8 and 4 bytes forward as the count's bits ask,
// then the last one to three bytes from the end.
void copySmall(const char* s, char* d, size_t n) {
    size_t at = 0;
    if (n & 32) {
        const __m128i a = load16(s), b = load16(s + 16);
        store16(d, a);
        store16(d + 16, b);
        at = 32;
    }
    if (n & 16) { store16(d + at, load16(s + at)); at += 16; }
    if (n & 8) { moveBytes<uint64_t>(s + at, d + at); at += 8; }
    if (n & 4) { moveBytes<uint32_t>(s + at, d + at); at += 4; }
    for (size_t k = n; k > at; --k) {
        d[k - 1] = s[k - 1];
    }
}

// Aligned source and destination. Backward: the pieces of 1, 2, 4, 8, 16
// and 32 bytes that the count's low bits ask for, from the end, then 64-byte
// blocks from the end down.
void copyBackward(const char* s, char* d, size_t n) {
    size_t end = n;
    if (n & 1) { end -= 1; d[end] = s[end]; }
    if (n & 2) { end -= 2; moveBytes<uint16_t>(s + end, d + end); }
    if (n & 4) { end -= 4; moveBytes<uint32_t>(s + end, d + end); }
    if (n & 8) { end -= 8; moveBytes<uint64_t>(s + end, d + end); }
    if (n & 16) { end -= 16; store16a(d + end, load16a(s + end)); }
    if (n & 32) {
        end -= 32;
        const __m128i a = load16a(s + end), b = load16a(s + end + 16);
        store16a(d + end, a);
        store16a(d + end + 16, b);
    }
    while (end != 0) {
        end -= 64;
        const __m128i a = load16a(s + end), b = load16a(s + end + 16);
        const __m128i c = load16a(s + end + 32), e = load16a(s + end + 48);
        store16a(d + end, a);
        store16a(d + end + 16, b);
        store16a(d + end + 32, c);
        store16a(d + end + 48, e);
    }
}

// Forward in 64-byte blocks, then 32, 16, 8, 4, 2 and 1-byte pieces.
void copyForward(const char* s, char* d, size_t n) {
    for (; n >= 64; s += 64, d += 64, n -= 64) {
        const __m128i a = load16a(s), b = load16a(s + 16), c = load16a(s + 32), e = load16a(s + 48);
        store16a(d, a);
        store16a(d + 16, b);
        store16a(d + 32, c);
        store16a(d + 48, e);
    }
    if (n & 32) {
        const __m128i a = load16a(s), b = load16a(s + 16);
        store16a(d, a);
        store16a(d + 16, b);
        s += 32;
        d += 32;
    }
    if (n & 16) { store16a(d, load16a(s)); s += 16; d += 16; }
    if (n & 8) { moveBytes<uint64_t>(s, d); s += 8; d += 8; }
    if (n & 4) { moveBytes<uint32_t>(s, d); s += 4; d += 4; }
    if (n & 2) { moveBytes<uint16_t>(s, d); s += 2; d += 2; }
    if (n & 1) { *d = *s; }
}

// Whether page offsets this far apart (source minus destination) call for
// the backward order.
bool backwardByPageOffsets(const char* s, const char* d) {
    const int64_t delta = static_cast<int64_t>(addr(s) & 4095) - static_cast<int64_t>(addr(d) & 4095);
    return delta == 0 || delta > 160 || (delta >= -3936 && delta < 0);
}

// A source kShift bytes past a 16-byte boundary (4, 8 or 12) into an
// aligned destination: the first 16 bytes unaligned, then each aligned
// output from the two aligned source blocks it straddles. Every load stays
// inside the source range; the rest (below 80 bytes) goes back to the
// caller.
template <int kShift>
size_t copyRealigned(const char*& s, char*& d, size_t n) {
    store16(d, load16(s));
    const char* base = s - kShift; // aligned
    size_t at = 16;
    __m128i previous = load16a(base + 16);
    for (; at + 80 - kShift <= n; at += 64) {
        const __m128i a = load16a(base + at + 16), b = load16a(base + at + 32);
        const __m128i c = load16a(base + at + 48), e = load16a(base + at + 64);
        store16a(d + at, _mm_alignr_epi8(a, previous, kShift));
        store16a(d + at + 16, _mm_alignr_epi8(b, a, kShift));
        store16a(d + at + 32, _mm_alignr_epi8(c, b, kShift));
        store16a(d + at + 48, _mm_alignr_epi8(e, c, kShift));
        previous = e;
    }
    s += at;
    d += at;
    return n - at;
}

// Unaligned loads into aligned stores, 64 bytes a step; returns the rest.
size_t copyUnalignedSource(const char*& s, char*& d, size_t n) {
    for (; n >= 64; s += 64, d += 64, n -= 64) {
        const __m128i a = load16(s), b = load16(s + 16), c = load16(s + 32), e = load16(s + 48);
        store16a(d, a);
        store16a(d + 16, b);
        store16a(d + 32, c);
        store16a(d + 48, e);
    }
    return n;
}

} // namespace

void* copyBytes(const void* src, void* dst, int32_t bytes) {
    const char* s = static_cast<const char*>(src);
    char* d = static_cast<char*>(dst);
    size_t n = static_cast<size_t>(bytes);
    bool dstAligned = false;
    if (copyHead(s, d, n, dstAligned, copySmall)) {
        return dst;
    }
    const bool srcAligned = (addr(s) & 15) == 0;
    if (n >= kStreamingFrom && (dstAligned || !srcAligned)) {
        const int32_t cache = lookupPackedCacheDescriptors();
        if (cache > 0 && n >= static_cast<size_t>(cache) / 2) {
            n = copyStreaming(s, d, n, 64);
            copySmall(s, d, n);
            return dst;
        }
    }
    if (srcAligned) {
        if (backwardByPageOffsets(s, d)) {
            copyBackward(s, d, n);
        } else {
            copyForward(s, d, n);
        }
        return dst;
    }
    switch (addr(s) & 15) {
    case 4: n = copyRealigned<4>(s, d, n); break;
    case 8: n = copyRealigned<8>(s, d, n); break;
    case 12: n = copyRealigned<12>(s, d, n); break;
    default: break;
    }
    n = copyUnalignedSource(s, d, n);
    copySmall(s, d, n);
    return dst;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
