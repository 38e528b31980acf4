/*
 * Finds the size of the processor's largest data or unified cache from cpuid and caches the result
 * and its status in two file-level variables. getMaxCacheSize checks cpuid and the vendor, then
 * walks leaf 4's cache list when the highest leaf is at least 4, and otherwise matches leaf-2
 * descriptor bytes against a table ordered largest first. The same rows, generated from two macro
 * lists, also fill a two-byte packed table, which lookupPackedCacheDescriptors searches without
 * touching the cache. resetCacheSizeState returns the state to "not computed", so the next
 * getMaxCacheSize queries again.
 */
#include "kernels/vector/cache_size.h"

#include "kernels/vector/cpu_features.h"
#include "kernels/vector/cpu_query_state.h"

namespace SimdKernels {

namespace {

// Leaf-2 descriptors by cache size, largest first; within a size in table
// order. The rows of 512 KB and more are also kept packed.
#define VELORN_LARGE_CACHE_ROWS(X)                                                            \
    X(0xEC, 25165824) X(0xEB, 18874368) X(0x4D, 16777216) X(0xEA, 12582912) X(0x4C, 12582912) \
    X(0xE4, 8388608) X(0xDE, 8388608) X(0x4B, 8388608) X(0x47, 8388608) X(0x4E, 6291456)      \
    X(0x4A, 6291456) X(0xE3, 4194304) X(0xDD, 4194304) X(0xD8, 4194304) X(0x49, 4194304)      \
    X(0x29, 4194304) X(0x46, 4194304) X(0x48, 3145728) X(0xE2, 2097152) X(0xDC, 2097152)      \
    X(0xD7, 2097152) X(0xD2, 2097152) X(0x25, 2097152) X(0x7D, 2097152) X(0x85, 2097152)      \
    X(0x45, 2097152) X(0xD6, 1048576) X(0xD1, 1048576) X(0x23, 1048576) X(0x87, 1048576)      \
    X(0x7C, 1048576) X(0x78, 1048576) X(0x84, 1048576) X(0x44, 1048576) X(0xD0, 524288)       \
    X(0x22, 524288) X(0x7B, 524288) X(0x80, 524288) X(0x86, 524288) X(0x3E, 524288)           \
    X(0x7F, 524288) X(0x83, 524288) X(0x43, 524288)
#define VELORN_SMALL_CACHE_ROWS(X)                                                           \
    X(0x3D, 393216) X(0x21, 262144) X(0x7A, 262144) X(0x82, 262144) X(0x3C, 262144)          \
    X(0x3F, 262144) X(0x42, 262144) X(0x3A, 196608) X(0x79, 131072) X(0x39, 131072)          \
    X(0x3B, 131072) X(0x41, 131072)

// size = (b >> 4) << ((b & 15) + 18), with the smallest multiplier.
constexpr uint8_t packSize(uint32_t bytes) {
    // Trying shifts from high to low finds the smallest multiplier: 25165824 is 3 << 23, so it
    // packs as (3 << 4) | 5 = 0x35.
    for (int shift = 31; shift >= 18; --shift) {
        const uint32_t unit = 1u << shift;
        if (bytes % unit == 0 && bytes / unit < 16) {
            return static_cast<uint8_t>(((bytes / unit) << 4) | static_cast<uint32_t>(shift - 18));
        }
    }
    // Sizes below 256 KB or not a multiple of 256 KB give 0, e.g. 393216 is 1.5 << 18; that is why
    // only rows of 512 KB and more are packed.
    return 0;
}

constexpr uint32_t unpackSize(uint8_t b) { return static_cast<uint32_t>(b >> 4) << ((b & 15) + 18); }

#define VELORN_FULL_ROW(d, b) {d, b},
#define VELORN_PACKED_ROW(d, b) d, packSize(b),
// Each large row must round-trip, or the packed table would report another size than the full one.
#define VELORN_PACKS_EXACTLY(d, b) static_assert(unpackSize(packSize(b)) == (b), "cache size packs");
VELORN_LARGE_CACHE_ROWS(VELORN_PACKS_EXACTLY)

// Size is stored before status, so a caller that sees a computed status sees
// its size. Plain stores: x86 keeps their order; the barrier keeps the
// compiler's.
int32_t cachedStatus = 1; // 1: not computed yet
int32_t cachedSize = 0;

// Descriptor bytes of leaf 2 (at most 15): registers with bit 31 set do not
// count; EAX's low byte is the iteration count. -1 when leaf 2 reports more
// than one iteration.
int readLeaf2Descriptors(uint8_t out[15]) {
    uint32_t regs[4];
    cpuidQuery(regs, 2, 0);
    if ((regs[0] & 0xFF) != 1) {
        return -1;
    }
    int count = 0;
    for (int r = 0; r < 4; ++r) {
        if (regs[r] & 0x80000000u) {
            continue;
        }
        // In EAX, bytes 1 to 3 are descriptors; byte 0 is the iteration count already checked.
        for (int b = (r == 0 ? 1 : 0); b < 4; ++b) {
            out[count++] = static_cast<uint8_t>(regs[r] >> (8 * b));
        }
    }
    return count;
}

bool contains(const uint8_t* bytes, int count, uint8_t value) {
    for (int i = 0; i < count; ++i) {
        if (bytes[i] == value) {
            return true;
        }
    }
    return false;
}

uint32_t leaf4Largest() {
    uint32_t largest = 0;
    // Subleaf type 0 ends the list; at most 32 subleafs are read.
    for (int sub = 0; sub < 32; ++sub) {
        uint32_t regs[4];
        cpuidQuery(regs, 4, sub);
        const uint32_t type = regs[0] & 31;
        if (type == 0) {
            break;
        }
        if (type == 2) {
            continue; // instruction cache
        }
        // Each field holds its value minus one, hence the +1s: 8 ways, 1 partition, 64-byte lines
        // and 8192 sets give 4194304.
        const uint32_t ways = regs[1] >> 22, partitions = (regs[1] >> 12) & 0x3FF;
        const uint32_t line = regs[1] & 0xFFF, sets = regs[2];
        const uint32_t size = (ways + 1) * (partitions + 1) * (line + 1) * (sets + 1); // wraps like 32-bit
        if (size > largest) {
            largest = size;
        }
    }
    return largest;
}

} // namespace

// The {0, 0} row ends the search loop in lookupCacheDescriptors.
const CacheDescriptorRow CacheDescriptorTable[56] = {
    VELORN_LARGE_CACHE_ROWS(VELORN_FULL_ROW) VELORN_SMALL_CACHE_ROWS(VELORN_FULL_ROW){0, 0}};

const uint8_t PackedCacheDescriptorTable[87] = {VELORN_LARGE_CACHE_ROWS(VELORN_PACKED_ROW) 0};

void resetCacheSizeState() {
    // Size is reset before status, the same order getMaxCacheSize writes them in.
    cachedSize = 0;
    cachedStatus = 1;
}

bool isDescriptorVendor() {
    uint32_t regs[4];
    cpuidQuery(regs, 0, 0);
    return regs[1] == kDescriptorVendor[0] && regs[3] == kDescriptorVendor[1] &&
           regs[2] == kDescriptorVendor[2];
}

int32_t lookupCacheDescriptors(const CacheDescriptorRow* rows) {
    uint8_t bytes[15];
    const int count = readLeaf2Descriptors(bytes);
    if (count <= 0) {
        return -1;
    }
    // Rows are largest first, so the first descriptor that matches names the largest listed cache.
    for (; rows->descriptor != 0; ++rows) {
        if (contains(bytes, count, static_cast<uint8_t>(rows->descriptor))) {
            return static_cast<int32_t>(rows->bytes);
        }
    }
    return -1;
}

int32_t lookupPackedCacheDescriptors() {
    if (!isDescriptorVendor()) {
        return -1;
    }
    uint8_t bytes[15];
    const int count = readLeaf2Descriptors(bytes);
    // A count of -1 or 0 skips the loop and gives -1; row[0] == 0 is the terminating byte.
    for (const uint8_t* row = PackedCacheDescriptorTable; count > 0 && row[0] != 0; row += 2) {
        if (contains(bytes, count, row[0])) {
            return static_cast<int32_t>(unpackSize(row[1]));
        }
    }
    return -1;
}

KernelStatus getMaxCacheSize(int32_t* bytes) {
    if (bytes == nullptr) {
        return kKernelNullPointer;
    }
    // Any status other than 1, failures included, comes from an earlier call and is returned with
    // its stored size.
    if (cachedStatus != 1) {
        *bytes = cachedSize;
        return cachedStatus;
    }
    int32_t status = kKernelOk;
    int32_t size = 0;
    const uint32_t maxLeaf = isCpuidAvailable() ? getMaxCpuidLeaf() : 0;
    // Without cpuid, getMaxCpuidLeaf is not called and maxLeaf is 0.
    if (maxLeaf < 2 || !isDescriptorVendor()) {
        status = kKernelCpuUnsupported;
    } else if (maxLeaf < 4) {
        const int32_t found = lookupCacheDescriptors(CacheDescriptorTable);
        if (found >= 0) {
            size = found;
        } else {
            status = kKernelCacheSizeUnknown;
        }
    } else {
        // Leaf 4 is used whenever present, without consulting leaf 2.
        size = static_cast<int32_t>(leaf4Largest());
        if (size == 0) {
            status = kKernelCacheSizeUnknown;
        }
    }
    cachedSize = size;
    __asm__ volatile("" ::: "memory");
    cachedStatus = status;
    *bytes = size;
    return status;
}

} // namespace SimdKernels
