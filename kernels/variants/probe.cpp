/*
 * Answers x86 feature questions by issuing CPUID and picking register bits. Each single-feature
 * query asks its leaf afresh, so the functions share no state and need no call order. cpuGetInfo
 * reads leaf 1 once for the version fields and feature bits, then adds long mode, cores per
 * package and the leaf 2 descriptor registers; readTimeStampCounter returns the time-stamp
 * counter.
 */
#include "kernels/variants/probe.h"

#include <x86intrin.h>

#include "kernels/vector/cpu_features.h"

namespace SimdKernels {

namespace {

enum Reg { kEax = 0, kEbx = 1, kEcx = 2, kEdx = 3 };

struct Regs {
    uint32_t r[4];
};

// Raw: any leaf is asked as it stands; only long mode and the core count
// look at the highest leaf first.
Regs query(uint32_t leaf, uint32_t subleaf = 0) {
    Regs out;
    cpuidQuery(out.r, static_cast<int32_t>(leaf), static_cast<int32_t>(subleaf));
    return out;
}

int32_t bit(uint32_t word, int n) { return static_cast<int32_t>((word >> n) & 1u); }

int32_t leaf1Bit(Reg reg, int n) { return bit(query(1).r[reg], n); }

int32_t multipleLogical(const Regs& leaf1) {
    // Set when leaf 1 reports edx bit 28 and a logical processor count above 1 in ebx bits 16..23;
    // a count of 1 gives 0 even with the bit set.
    return bit(leaf1.r[kEdx], 28) && ((leaf1.r[kEbx] >> 16) & 0xFFu) > 1 ? 1 : 0;
}

} // namespace

int32_t cpuHasTsc() { return leaf1Bit(kEdx, 4); }
int32_t cpuHasMmx() { return leaf1Bit(kEdx, 23); }
int32_t cpuHasSse() { return leaf1Bit(kEdx, 25); }
int32_t cpuHasSse2() { return leaf1Bit(kEdx, 26); }
int32_t cpuHasSse3() { return leaf1Bit(kEcx, 0); }
int32_t cpuHasSsse3() { return leaf1Bit(kEcx, 9); }
int32_t cpuHasSse41() { return leaf1Bit(kEcx, 19); }
int32_t cpuHasSse42() { return leaf1Bit(kEcx, 20); }
int32_t cpuHasMovbe() { return leaf1Bit(kEcx, 22); }

int32_t cpuHasMultipleLogicalProcessors() { return multipleLogical(query(1)); }

int32_t cpuHasLongMode() {
    // Leaf 0x80000001 is asked only when the highest extended leaf reaches it; otherwise long mode
    // reads as 0.
    if (query(0x80000000u).r[kEax] < 0x80000001u) {
        return 0;
    }
    return bit(query(0x80000001u).r[kEdx], 29);
}

int32_t cpuCoresPerPackage() {
    // Signed on purpose: a highest leaf with bit 31 set counts as below 4.
    if (static_cast<int32_t>(query(0).r[kEax]) < 4) {
        return 1;
    }
    // Leaf 4 subleaf 0 holds the count minus one in eax bits 26..31; e.g. a field of 3 gives 4.
    return static_cast<int32_t>(query(4, 0).r[kEax] >> 26) + 1;
}

void cpuGetInfo(CpuInfoRecord* info) {
    const Regs leaf1 = query(1);
    const uint32_t eax = leaf1.r[kEax], ecx = leaf1.r[kEcx], edx = leaf1.r[kEdx];
    // Fields are stored raw and uncombined: stepping bits 0..3, model 4..7, family 8..11, type
    // 12..13, extended model 16..19, extended family 20..27.
    info->family = static_cast<int32_t>((eax >> 8) & 0xFu);
    info->stepping = static_cast<int32_t>(eax & 0xFu);
    info->model = static_cast<int32_t>((eax >> 4) & 0xFu);
    info->processorType = static_cast<int32_t>((eax >> 12) & 0x3u);
    info->extendedFamily = static_cast<int32_t>((eax >> 20) & 0xFFu);
    info->extendedModel = static_cast<int32_t>((eax >> 16) & 0xFu);
    info->featureWord = static_cast<int32_t>(edx);
    info->sse3 = bit(ecx, 0);
    info->ssse3 = bit(ecx, 9);
    info->sse41 = bit(ecx, 19);
    info->sse42 = bit(ecx, 20);
    info->movbe = bit(ecx, 22);
    info->avx = bit(ecx, 28);
    info->osxsave = bit(ecx, 27);
    info->mmx = bit(edx, 23);
    info->sse = bit(edx, 25);
    info->sse2 = bit(edx, 26);
    info->multipleLogicalProcessors = multipleLogical(leaf1);
    // These two issue their own CPUID queries rather than reusing leaf1.
    info->longMode = cpuHasLongMode();
    info->coresPerPackage = cpuCoresPerPackage();
    const Regs leaf2 = query(2);
    info->cacheDescriptorsEax = static_cast<int32_t>(leaf2.r[kEax]);
    info->cacheDescriptorsEdx = static_cast<int32_t>(leaf2.r[kEdx]);
}

uint64_t readTimeStampCounter() { return __rdtsc(); }

} // namespace SimdKernels
