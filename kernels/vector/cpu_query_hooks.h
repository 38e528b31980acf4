#pragma once

#include <cstdint>

namespace SimdKernels {

// Test seam for the processor probe and the cache query: every cpuid and
// xgetbv that the library executes goes through these pointers, so a test can
// present another processor. A null member means the real instruction.
struct CpuQueryHooks {
    void (*cpuid)(uint32_t regs[4], uint32_t leaf, uint32_t subleaf);
    uint64_t (*xgetbv)(uint32_t index);
    int32_t (*cpuidAvailable)();
};

// Installs hooks and returns the previous ones. Not thread-safe; tests only.
CpuQueryHooks setCpuQueryHooks(CpuQueryHooks hooks);
// Forgets the cached feature mask and cache size so that the next query
// probes again. Tests only.
void resetCpuQueryCaches();

} // namespace SimdKernels
