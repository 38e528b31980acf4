#pragma once

#include <cstdint>

#include "kernels/vector/kernel_status.h"

namespace SimdKernels {

// A leaf-2 cache descriptor and the size of the cache it names.
struct CacheDescriptorRow {
    uint32_t descriptor; // only the low byte is compared
    uint32_t bytes;
};

// 55 rows ordered by size, largest first, then a row of zeros, so the first
// row that matches names the largest listed cache.
extern const CacheDescriptorRow CacheDescriptorTable[56];
// The rows of at least 512 KB, two bytes each (descriptor, packed size:
// (b >> 4) << ((b & 15) + 18)), then a zero byte.
extern const uint8_t PackedCacheDescriptorTable[87];
// The rows the SSE sets' byte copies search for their streaming test: the
// same table.
inline const uint8_t (&CopyCacheDescriptorTable)[87] = PackedCacheDescriptorTable;

// Vendor whose processors describe their caches by leaf-2 descriptors and
// the leaf-4 walk: leaf 0's EBX, EDX, ECX.
constexpr uint32_t kDescriptorVendor[3] = {0x756E6547u, 0x49656E69u, 0x6C65746Eu};

// Whether cpuid leaf 0 gives kDescriptorVendor.
bool isDescriptorVendor();
// Size of the first row of the table that matches a leaf-2 descriptor byte,
// or -1 (leaf 2 not a single iteration, no valid register, no match).
int32_t lookupCacheDescriptors(const CacheDescriptorRow* rows);
// The same over PackedCacheDescriptorTable: size, or -1. Uncached.
int32_t lookupPackedCacheDescriptors();
// Size of the largest data or unified cache, computed once per process:
// -8 for null (nothing computed); else *bytes = size and 0, or 36 (no cpuid,
// highest leaf below 2, another vendor) or 37 (no usable cache), with
// *bytes = 0. A failure is cached like a success.
KernelStatus getMaxCacheSize(int32_t* bytes);

} // namespace SimdKernels
