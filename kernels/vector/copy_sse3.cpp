// The byte copy of the Sse3 set, SSE2 moves only (plain unaligned loads
// where an unaligned source needs them): small ranges by 8-byte words, then
// a 16-byte aligned destination and 64-byte blocks forward; large ranges
// that reach half of one core's share of the cache named by the leaf-2
// descriptors with non-temporal stores.

#include "kernels/kernel_sets.h"
#include "kernels/vector/copy_sse.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr size_t kStreamingFrom = 524288;

// Below 64 bytes: single bytes from the end below 8; else the last 8 bytes,
// the 8-byte words downward from the last 8-byte boundary of dst, and the
// first 8 bytes.
void copySmall(const char* s, char* d, size_t n) {
    if (n < 8) {
        for (size_t k = n; k > 0; --k) {
            d[k - 1] = s[k - 1];
        }
        return;
    }
    moveBytes<uint64_t>(s + n - 8, d + n - 8);
    for (size_t at = ((addr(d) + n) & ~uintptr_t{7}) - addr(d); at > 8; at -= 8) {
        moveBytes<uint64_t>(s + at - 8, d + at - 8);
    }
    moveBytes<uint64_t>(s, d);
}

// Cores that share the cache: leaf 4's bits 26 to 31 plus one, where the
// processor has leaf 4.
uint32_t coresSharingTheCache() {
    if (getMaxCpuidLeaf() < 4) {
        return 1;
    }
    uint32_t regs[4];
    cpuidQuery(regs, 4, 0);
    return (regs[0] >> 26) + 1;
}

template <bool kAlignedSource>
size_t copyBlocks(const char*& s, char*& d, size_t n) {
    for (; n >= 64; s += 64, d += 64, n -= 64) {
        const __m128i a = kAlignedSource ? load16a(s) : load16(s);
        const __m128i b = kAlignedSource ? load16a(s + 16) : load16(s + 16);
        const __m128i c = kAlignedSource ? load16a(s + 32) : load16(s + 32);
        const __m128i e = kAlignedSource ? load16a(s + 48) : load16(s + 48);
        store16a(d, a);
        store16a(d + 16, b);
        store16a(d + 32, c);
        store16a(d + 48, e);
    }
    for (; n >= 16; s += 16, d += 16, n -= 16) {
        store16a(d, kAlignedSource ? load16a(s) : load16(s));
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
    if (n >= kStreamingFrom && (dstAligned || !srcAligned) && isDescriptorVendor()) {
        const uint32_t cores = coresSharingTheCache();
        const int32_t cache = lookupPackedCacheDescriptors();
        if (cache > 0 && n >= static_cast<size_t>(cache) / cores / 2) {
            n = copyStreaming(s, d, n, 128);
            copySmall(s, d, n);
            return dst;
        }
    }
    n = srcAligned ? copyBlocks<true>(s, d, n) : copyBlocks<false>(s, d, n);
    copySmall(s, d, n);
    return dst;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
