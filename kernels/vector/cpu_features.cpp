/*
 * Sends every cpuid and xgetbv through a replaceable hook table that starts on the real
 * instructions, and builds the processor feature mask from leaf 1 on top of it. probeCpuFeatures
 * computes the mask once and keeps it in two file-level variables. getCpuFeatures wraps that probe
 * with status codes and an optional register query. The cache does not record which hooks produced
 * it, so after setCpuQueryHooks a test must call resetCpuQueryCaches before the new processor is
 * seen.
 */
#include "kernels/vector/cpu_features.h"

#include <cpuid.h>

#include "kernels/vector/cpu_query_hooks.h"
#include "kernels/vector/cpu_query_state.h"

namespace SimdKernels {

namespace {

void hardwareCpuid(uint32_t regs[4], uint32_t leaf, uint32_t subleaf) {
    // __cpuid_count, not __get_cpuid_count: raw queries may ask leaves above
    // the highest one reported.
    __cpuid_count(leaf, subleaf, regs[0], regs[1], regs[2], regs[3]);
}

uint64_t hardwareXgetbv(uint32_t index) {
    uint32_t lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(index));
    // EDX holds the upper and EAX the lower half of the register; e.g. hi = 0, lo = 7 gives 7.
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

int32_t hardwareCpuidAvailable() { return 1; }

// Each query reads these pointers at call time, so a change made by setCpuQueryHooks applies from
// the next call on.
CpuQueryHooks activeHooks = {hardwareCpuid, hardwareXgetbv, hardwareCpuidAvailable};

// Written once by the first successful probe; no lock (the first call runs
// during static initialisation, and racing first calls store equal values).
int32_t maskCached = 0;
uint64_t cachedMask = 0;

// Returns flag when bit `bit` of reg is set, else 0; e.g. reg = 0x4 and bit 2 give flag.
uint64_t bitIf(uint32_t reg, int bit, uint64_t flag) { return ((reg >> bit) & 1u) ? flag : 0; }

constexpr uint32_t kOsxsaveAndAvx = (1u << 27) | (1u << 28);

} // namespace

CpuQueryHooks setCpuQueryHooks(CpuQueryHooks hooks) {
    CpuQueryHooks previous = activeHooks;
    // Null members fall back one by one, so a test may replace only cpuid and keep the real
    // xgetbv; passing the returned copy back restores the earlier table.
    activeHooks.cpuid = hooks.cpuid ? hooks.cpuid : hardwareCpuid;
    activeHooks.xgetbv = hooks.xgetbv ? hooks.xgetbv : hardwareXgetbv;
    activeHooks.cpuidAvailable = hooks.cpuidAvailable ? hooks.cpuidAvailable : hardwareCpuidAvailable;
    return previous;
}

// The hooks stay as they are; only the cached results are forgotten.
void resetCpuQueryCaches() {
    maskCached = 0;
    cachedMask = 0;
    resetCacheSizeState();
}

void cpuidQuery(uint32_t regs[4], int32_t leaf, int32_t subleaf) {
    activeHooks.cpuid(regs, static_cast<uint32_t>(leaf), static_cast<uint32_t>(subleaf));
}

uint64_t xgetbvQuery(uint32_t index) { return activeHooks.xgetbv(index); }

int32_t isCpuidAvailable() { return activeHooks.cpuidAvailable(); }

uint32_t getMaxCpuidLeaf() {
    uint32_t regs[4];
    cpuidQuery(regs, 0, 0);
    return regs[0];
}

int32_t isAvxStateEnabled() {
    uint32_t regs[4];
    cpuidQuery(regs, 1, 0);
    // ECX bits 27 and 28 must both be set; either one alone returns 0.
    if ((regs[2] & kOsxsaveAndAvx) != kOsxsaveAndAvx) {
        return 0; // xgetbv would fault without OSXSAVE
    }
    const uint64_t xcr0 = xgetbvQuery(0);
    // XCR0 bits 1 and 2 must both be set; e.g. xcr0 = 7 gives 1, xcr0 = 3 gives 0.
    return (xcr0 & 6) == 6 ? 1 : 0;
}

int32_t probeCpuFeatures(uint64_t* mask) {
    // Once cached, no cpuid runs at all, so hooks installed later go unseen until the cache is
    // reset.
    if (maskCached) {
        *mask = cachedMask;
        return 1;
    }
    // A failed probe leaves the cache unset, so the next call tries again.
    if (!isCpuidAvailable()) {
        return 0;
    }
    uint32_t regs[4];
    cpuidQuery(regs, 1, 0);
    const uint32_t eax = regs[0], ecx = regs[2], edx = regs[3];
    uint64_t m = bitIf(edx, 23, kCpuMmx) | bitIf(edx, 25, kCpuSse) | bitIf(edx, 26, kCpuSse2) |
                 bitIf(ecx, 0, kCpuSse3) | bitIf(ecx, 9, kCpuSsse3) | bitIf(ecx, 22, kCpuMovbe) |
                 bitIf(ecx, 19, kCpuSse41) | bitIf(ecx, 20, kCpuSse42) | bitIf(ecx, 28, kCpuAvx) |
                 bitIf(ecx, 25, kCpuAes) | bitIf(ecx, 1, kCpuPclmulqdq) | bitIf(ecx, 30, kCpuRdrand) |
                 bitIf(ecx, 29, kCpuF16c);
    // kCpuAvx needs only ECX bit 28, while kCpuAvxEnabled also needs the OS state bits;
    // isAvxStateEnabled queries leaf 1 again.
    if ((ecx & kOsxsaveAndAvx) == kOsxsaveAndAvx && isAvxStateEnabled()) {
        m |= kCpuAvxEnabled;
    }
    // The extra query runs only when the family field, bits 8 to 11 of EAX, equals 0xB.
    if ((eax & 0xF00) == 0xB00) {
        uint32_t ext[4];
        cpuidQuery(ext, 0x20000001, 0);
        m |= bitIf(ext[3], 1, kCpuFamilyBExtension);
    }
    cachedMask = m;
    maskCached = 1;
    *mask = m;
    return 1;
}

KernelStatus getCpuFeatures(uint64_t* mask, uint32_t regs[4]) {
    uint64_t probed;
    if (!probeCpuFeatures(&probed)) {
        return kKernelCpuUnsupported;
    }
    if (mask == nullptr) {
        return kKernelNullPointer;
    }
    // The entry value is read before being overwritten because it selects the register query
    // below.
    const uint64_t onEntry = *mask;
    *mask = probed;
    if (regs == nullptr) {
        return kKernelOk;
    }
    // On a match, regs[0] and regs[2] are read as leaf and subleaf and then overwritten by the
    // result; any other entry value yields leaf 1.
    if (onEntry == kCpuidQueryWord) {
        cpuidQuery(regs, static_cast<int32_t>(regs[0]), static_cast<int32_t>(regs[2]));
    } else {
        cpuidQuery(regs, 1, 0);
    }
    return kKernelOk;
}

} // namespace SimdKernels
