#pragma once

// A processor for the probe and the cache query to look at: cpuid answers
// from a table of leaves, xgetbv from a value, and counters of both.

#include <array>
#include <cstdint>
#include <map>
#include <utility>

#include "kernels/vector/cpu_query_hooks.h"

namespace kerneltest {

struct FakeCpu {
    std::map<std::pair<uint32_t, uint32_t>, std::array<uint32_t, 4>> leaves;
    uint64_t xcr0 = 0x7;
    bool cpuidAvailable = true;
    int cpuidCalls = 0;
    int xgetbvCalls = 0;
    std::map<uint32_t, int> callsPerLeaf;

    static FakeCpu*& current() {
        static FakeCpu* cpu = nullptr;
        return cpu;
    }
    void set(uint32_t leaf, uint32_t sub, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        leaves[{leaf, sub}] = {a, b, c, d};
    }
    // Vendor registers EBX, EDX, ECX of leaf 0 and the highest leaf.
    void vendor(const uint32_t v[3], uint32_t maxLeaf) { set(0, 0, maxLeaf, v[0], v[2], v[1]); }
};

inline void fakeCpuid(uint32_t regs[4], uint32_t leaf, uint32_t subleaf) {
    FakeCpu* cpu = FakeCpu::current();
    ++cpu->cpuidCalls;
    ++cpu->callsPerLeaf[leaf];
    auto it = cpu->leaves.find({leaf, subleaf});
    for (int k = 0; k < 4; ++k) regs[k] = it == cpu->leaves.end() ? 0 : it->second[k];
}
inline uint64_t fakeXgetbv(uint32_t) {
    ++FakeCpu::current()->xgetbvCalls;
    return FakeCpu::current()->xcr0;
}
inline int32_t fakeAvailable() { return FakeCpu::current()->cpuidAvailable ? 1 : 0; }

// Installs the fake for one scope and forgets every cached probe result on
// entry and exit.
class FakeCpuScope {
public:
    explicit FakeCpuScope(FakeCpu& cpu) {
        FakeCpu::current() = &cpu;
        SimdKernels::resetCpuQueryCaches();
        previous_ = SimdKernels::setCpuQueryHooks({fakeCpuid, fakeXgetbv, fakeAvailable});
    }
    ~FakeCpuScope() {
        SimdKernels::setCpuQueryHooks(previous_);
        SimdKernels::resetCpuQueryCaches();
        FakeCpu::current() = nullptr;
    }
    FakeCpuScope(const FakeCpuScope&) = delete;
    FakeCpuScope& operator=(const FakeCpuScope&) = delete;

private:
    SimdKernels::CpuQueryHooks previous_{};
};

} // namespace kerneltest
