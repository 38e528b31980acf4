#pragma once

// Processor probes that ask cpuid anew on every call (through the library's
// replaceable query, so tests can present another processor) and cache
// nothing, and a reader of the time-stamp counter. Independent of the
// feature mask that selects the kernel set.

#include <cstdint>

namespace SimdKernels {

// What cpuGetInfo reports; 23 signed 32-bit fields in this order. Flags are
// 0 or 1.
struct CpuInfoRecord {
    int32_t family;         // leaf 1 EAX bits 8-11
    int32_t stepping;       // EAX bits 0-3
    int32_t model;          // EAX bits 4-7
    int32_t processorType;  // EAX bits 12-13
    int32_t featureWord;    // leaf 1 EDX, whole
    int32_t cacheDescriptorsEax; // leaf 2 EAX, whole
    int32_t cacheDescriptorsEdx; // leaf 2 EDX, whole
    int32_t mmx;            // EDX bit 23
    int32_t reserved;       // cpuGetInfo leaves it as it was
    int32_t sse;            // EDX bit 25
    int32_t sse2;           // EDX bit 26
    int32_t multipleLogicalProcessors; // as cpuHasMultipleLogicalProcessors
    int32_t sse3;           // ECX bit 0
    int32_t longMode;       // as cpuHasLongMode
    int32_t ssse3;          // ECX bit 9
    int32_t coresPerPackage; // as cpuCoresPerPackage
    int32_t sse41;          // ECX bit 19
    int32_t sse42;          // ECX bit 20
    int32_t extendedFamily; // EAX bits 20-27
    int32_t extendedModel;  // EAX bits 16-19
    int32_t movbe;          // ECX bit 22
    int32_t avx;            // ECX bit 28
    int32_t osxsave;        // ECX bit 27
};
static_assert(sizeof(CpuInfoRecord) == 23 * sizeof(int32_t), "23 packed fields");

// Leaf 1 feature bits: 1 when set, else 0.
int32_t cpuHasTsc();   // EDX bit 4
int32_t cpuHasMmx();   // EDX bit 23
int32_t cpuHasSse();   // EDX bit 25
int32_t cpuHasSse2();  // EDX bit 26
int32_t cpuHasSse3();  // ECX bit 0
int32_t cpuHasSsse3(); // ECX bit 9
int32_t cpuHasSse41(); // ECX bit 19
int32_t cpuHasSse42(); // ECX bit 20
int32_t cpuHasMovbe(); // ECX bit 22

// Leaf 1: EDX bit 28 set and a logical processor count (EBX bits 16-23)
// above 1.
int32_t cpuHasMultipleLogicalProcessors();
// Leaf 0x80000001 EDX bit 29, asked only when leaf 0x80000000 reports it;
// else 0.
int32_t cpuHasLongMode();
// Leaf 4 (subleaf 0) EAX bits 26-31 plus 1 when the highest basic leaf, as a
// signed number, is at least 4; else 1.
int32_t cpuCoresPerPackage();
// Fills every field of *info but `reserved`; the pointer is not tested.
void cpuGetInfo(CpuInfoRecord* info);
// rdtsc, not serialising.
uint64_t readTimeStampCounter();

} // namespace SimdKernels
