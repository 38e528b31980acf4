// Processor feature probe, cache size query and kernel memory: against the
// real processor (/proc/cpuinfo, sysfs) and with injected registers.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "kernels/kernel_sets.h"
#include "kernels/vector/cpu_query_hooks.h"
#include "tests/kernels/fake_cpu.h"

namespace kerneltest {
namespace {

using namespace SimdKernels;

// Returns the words after the colon on the first line of /proc/cpuinfo that starts with "flags".
// That line belongs to the first processor listed. If there is no such line or the file cannot be
// read, the set is empty, and the caller's ASSERT_FALSE then stops the test.
std::set<std::string> cpuinfoFlags() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("flags", 0) == 0) {
            std::istringstream words(line.substr(line.find(':') + 1));
            std::set<std::string> flags;
            std::string w;
            while (words >> w) flags.insert(w);
            return flags;
        }
    }
    return {};
}

TEST(Probe, MaskMatchesTheProcessor) {
    // Clears the cached mask so this call probes the real processor and not an answer left by an
    // earlier fake.
    resetCpuQueryCaches();
    const std::set<std::string> flags = cpuinfoFlags();
    ASSERT_FALSE(flags.empty());
    uint64_t mask = 0;
    ASSERT_EQ(getCpuFeatures(&mask, nullptr), kKernelOk);
    // The cpuinfo flag for each mask bit. The avx flag appears twice because it must match both
    // the AVX bit and the bit for the state being enabled.
    const std::pair<const char*, uint64_t> expected[] = {
        {"mmx", kCpuMmx},     {"sse", kCpuSse},       {"sse2", kCpuSse2},        {"pni", kCpuSse3},
        {"ssse3", kCpuSsse3}, {"movbe", kCpuMovbe},   {"sse4_1", kCpuSse41},     {"sse4_2", kCpuSse42},
        {"avx", kCpuAvx},     {"aes", kCpuAes},       {"pclmulqdq", kCpuPclmulqdq}, {"rdrand", kCpuRdrand},
        {"f16c", kCpuF16c},
        // Linux lists avx only when it saves the AVX state.
        {"avx", kCpuAvxEnabled}};
    for (const auto& [flag, bit] : expected) {
        EXPECT_EQ((mask & bit) != 0, flags.count(flag) != 0) << flag;
    }
    // Only bits 0 to 14 are defined, so the real probe never sets anything from bit 15 up.
    EXPECT_EQ(mask >> 15, 0u);
    uint32_t regs[4] = {};
    uint64_t again = 0;
    // This call takes its mask from the cache. Passing regs fills them with the leaf 1 registers,
    // where regs[2] is ECX and its bit 28 is the AVX bit.
    ASSERT_EQ(getCpuFeatures(&again, regs), kKernelOk);
    EXPECT_EQ(again, mask);
    EXPECT_EQ((regs[2] >> 28) & 1, (mask & kCpuAvx) ? 1u : 0u); // leaf 1 ECX
}

// Leaf 1 of a processor with every feature of the mask.
void allFeatures(FakeCpu& cpu, uint32_t eax = 0x000906A0) {
    // These are the leaf 1 ECX and EDX bits for SSE3, PCLMULQDQ, SSSE3, SSE4.1, SSE4.2, MOVBE,
    // AES, OSXSAVE, AVX, F16C, RDRAND, MMX, SSE and SSE2, following the CPUID layout.
    const uint32_t ecx = 1u | (1u << 1) | (1u << 9) | (1u << 19) | (1u << 20) | (1u << 22) | (1u << 25) |
                         (1u << 27) | (1u << 28) | (1u << 29) | (1u << 30);
    const uint32_t edx = (1u << 23) | (1u << 25) | (1u << 26);
    cpu.set(1, 0, eax, 0, ecx, edx);
}

TEST(Probe, InjectedRegistersGiveEveryBit) {
    FakeCpu cpu;
    allFeatures(cpu);
    FakeCpuScope scope(cpu);
    uint64_t mask = 0;
    ASSERT_EQ(getCpuFeatures(&mask, nullptr), kKernelOk);
    // 0x7FFF covers bits 0 to 14. The family-B extension bit is cleared from the expected value
    // because it needs leaf 0x20000001, which is not set here, and family 6 from 0x906A0.
    EXPECT_EQ(mask, 0x7FFFu & ~kCpuFamilyBExtension);
}

struct AvxStateCase {
    const char* note;
    uint32_t ecxBits;      // OSXSAVE (27) and AVX (28) as given
    uint64_t xcr0;
    bool avx, enabled;
    int xgetbvCalls;
};
void PrintTo(const AvxStateCase& c, std::ostream* os) { *os << c.note; }

// In XCR0, bit 1 is the SSE state and bit 2 the AVX state. So 0x3 leaves AVX unusable and 0x7
// allows it. Without OSXSAVE the probe never calls xgetbv, so the AVX-enabled bit stays clear.
const AvxStateCase kAvxCases[] = {
    {"AVX without OS support", (1u << 27) | (1u << 28), 0x3, true, false, 1},
    {"AVX with OS support", (1u << 27) | (1u << 28), 0x7, true, true, 1},
    {"AVX without OSXSAVE: no xgetbv", 1u << 28, 0x7, true, false, 0},
    {"no AVX", 1u << 27, 0x7, false, false, 0},
};

class ProbeAvxState : public ::testing::TestWithParam<AvxStateCase> {};

TEST_P(ProbeAvxState, BitNineNeedsTheOperatingSystem) {
    FakeCpu cpu;
    cpu.set(1, 0, 0x000906A0, 0, GetParam().ecxBits, 1u << 26);
    cpu.xcr0 = GetParam().xcr0;
    FakeCpuScope scope(cpu);
    uint64_t mask = 0;
    ASSERT_EQ(getCpuFeatures(&mask, nullptr), kKernelOk);
    EXPECT_EQ((mask & kCpuAvx) != 0, GetParam().avx);
    EXPECT_EQ((mask & kCpuAvxEnabled) != 0, GetParam().enabled);
    EXPECT_EQ(cpu.xgetbvCalls, GetParam().xgetbvCalls);
    // isAvxStateEnabled reports the same state as mask bit 9 and returns it as 0 or 1.
    EXPECT_EQ(isAvxStateEnabled(), GetParam().enabled ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Kernels, ProbeAvxState, ::testing::ValuesIn(kAvxCases));

TEST(Probe, FamilyBExtension) {
    FakeCpu cpu;
    // EAX 0xB00 gives family 0xB, and EDX bit 1 of leaf 0x20000001 sets the extension bit. Every
    // other feature register is zero, so that bit is the whole mask.
    cpu.set(1, 0, 0x00000B00, 0, 0, 0);
    cpu.set(0x20000001, 0, 0, 0, 0, 0x2);
    FakeCpuScope scope(cpu);
    uint64_t mask = 0;
    ASSERT_EQ(getCpuFeatures(&mask, nullptr), kKernelOk);
    EXPECT_EQ(mask, kCpuFamilyBExtension);
}

TEST(Probe, SecondCallUsesTheCachedMask) {
    FakeCpu cpu;
    allFeatures(cpu);
    FakeCpuScope scope(cpu);
    uint64_t mask = 0;
    ASSERT_EQ(getCpuFeatures(&mask, nullptr), kKernelOk);
    const int calls = cpu.cpuidCalls;
    // The probe runs once per process and ignores changes to the registers after that. It only
    // runs again after resetCpuQueryCaches.
    cpu.set(1, 0, 0, 0, 0, 0); // a changed answer is not looked at
    uint64_t again = 0;
    ASSERT_EQ(getCpuFeatures(&again, nullptr), kKernelOk);
    EXPECT_EQ(again, mask);
    EXPECT_EQ(cpu.cpuidCalls, calls);
}

TEST(Probe, RegistersAndTheQueryWord) {
    FakeCpu cpu;
    allFeatures(cpu);
    cpu.set(7, 0, 0x11, 0x22, 0x33, 0x44);
    cpu.set(0x80000008, 3, 0x55, 0x66, 0x77, 0x88); // above the highest leaf
    FakeCpuScope scope(cpu);
    uint64_t mask = 0;
    // Without the query word, regs is output only. The values passed in are overwritten with the
    // leaf 1 registers.
    uint32_t regs[4] = {7, 99, 0, 98};
    ASSERT_EQ(getCpuFeatures(&mask, regs), kKernelOk);
    const uint32_t leaf1Ecx = cpu.leaves[std::make_pair(1u, 0u)][2];
    EXPECT_EQ(regs[2], leaf1Ecx) << "without the query word: leaf 1";
    // With kCpuidQueryWord in the mask, regs[0] is the leaf and regs[2] the subleaf. The raw
    // registers come back in place, and the mask is replaced by the real feature mask.
    mask = kCpuidQueryWord;
    uint32_t raw[4] = {7, 99, 0, 98};
    ASSERT_EQ(getCpuFeatures(&mask, raw), kKernelOk);
    EXPECT_EQ(raw[0], 0x11u);
    EXPECT_EQ(raw[3], 0x44u);
    EXPECT_NE(mask, kCpuidQueryWord);
    mask = kCpuidQueryWord;
    // The raw query reads this leaf and subleaf even though it lies past the highest leaf, and
    // returns its EBX.
    uint32_t high[4] = {0x80000008, 0, 3, 0};
    ASSERT_EQ(getCpuFeatures(&mask, high), kKernelOk);
    EXPECT_EQ(high[1], 0x66u);
}

TEST(Probe, WithoutCpuidTheProbeComesFirst) {
    FakeCpu cpu;
    cpu.cpuidAvailable = false;
    FakeCpuScope scope(cpu);
    // Missing CPUID is reported before the null-pointer check. The mask is left untouched, but
    // getMaxCacheSize still writes 0 to bytes.
    EXPECT_EQ(getCpuFeatures(nullptr, nullptr), kKernelCpuUnsupported);
    uint64_t mask = 123;
    EXPECT_EQ(getCpuFeatures(&mask, nullptr), kKernelCpuUnsupported);
    EXPECT_EQ(mask, 123u);
    EXPECT_EQ(probeCpuFeatures(&mask), 0);
    EXPECT_EQ(mask, 123u);
    int32_t bytes = -1;
    EXPECT_EQ(getMaxCacheSize(&bytes), kKernelCpuUnsupported);
    EXPECT_EQ(bytes, 0);
}

TEST(Probe, NullMaskWithCpuid) {
    FakeCpu cpu;
    allFeatures(cpu);
    FakeCpuScope scope(cpu);
    // When CPUID is present, a null mask gives kKernelNullPointer.
    EXPECT_EQ(getCpuFeatures(nullptr, nullptr), kKernelNullPointer);
    EXPECT_EQ(isCpuidAvailable(), 1);
}

// --- cache size ---

const uint32_t kCacheOtherVendor[3] = {0x68747541u, 0x69746E65u, 0x444D4163u};

struct CacheCase {
    const char* note;
    const uint32_t* vendor;
    uint32_t maxLeaf;
    // These are the raw leaf 2 registers, EAX to EDX. The low byte of EAX is the iteration count
    // and must be 1.
    std::array<uint32_t, 4> leaf2;
    std::vector<std::array<uint32_t, 4>> leaf4;
    KernelStatus status;
    int32_t bytes;
};
void PrintTo(const CacheCase& c, std::ostream* os) { *os << c.note; }

// Leaf-4 register values: type (1 data, 2 instruction, 3 unified) and level
// in EAX; ways, partitions, line size (each minus 1) in EBX; sets - 1 in ECX.
std::array<uint32_t, 4> leaf4(uint32_t type, uint32_t level, uint32_t ways, uint32_t parts, uint32_t line, uint32_t sets) {
    // Cache size is ways * partitions * line * sets. For example, leaf4(3, 3, 16, 1, 64, 8192)
    // gives 16 * 1 * 64 * 8192 = 8388608.
    return {type | (level << 5), ((ways - 1) << 22) | ((parts - 1) << 12) | (line - 1), sets - 1, 0};
}

// The expected byte counts put 0x7D at 2 MiB and 0x49 at 4 MiB. The larger of the two wins, and a
// 0xFF byte or an iteration count of 2 leaves the size unknown.
const CacheCase kCacheCases[] = {
    {"leaf-4 walk: the level-3 cache; a larger instruction cache is ignored", kDescriptorVendor, 0x16, {},
     {leaf4(1, 1, 8, 1, 64, 64), leaf4(2, 1, 16, 1, 64, 65536), leaf4(3, 2, 8, 1, 64, 512), leaf4(3, 3, 16, 1, 64, 8192)},
     kKernelOk, 8388608},
    {"leaf-4 walk with no cache", kDescriptorVendor, 4, {}, {}, kKernelCacheSizeUnknown, 0},
    {"leaf-4 walk with only an instruction cache", kDescriptorVendor, 4, {}, {leaf4(2, 1, 8, 1, 64, 64)},
     kKernelCacheSizeUnknown, 0},
    {"descriptors 0x2C and 0x7D", kDescriptorVendor, 3, {0x00002C01u, 0, 0, 0x7Du}, {}, kKernelOk, 2097152},
    {"descriptors 0x7D and 0x49: the larger", kDescriptorVendor, 3, {0x00497D01u, 0, 0, 0}, {}, kKernelOk, 4194304},
    {"a register with bit 31 is ignored", kDescriptorVendor, 2, {0x00000001u, 0x800000ECu, 0x00000022u, 0}, {},
     kKernelOk, 524288},
    {"small caches only", kDescriptorVendor, 2, {0x00000001u, 0x0000003Au, 0, 0}, {}, kKernelOk, 196608},
    {"no descriptor in the table", kDescriptorVendor, 3, {0x00FF2C01u, 0, 0, 0}, {}, kKernelCacheSizeUnknown, 0},
    {"leaf 2 with two iterations", kDescriptorVendor, 3, {0x00007D02u, 0, 0, 0}, {}, kKernelCacheSizeUnknown, 0},
    {"highest leaf below 2", kDescriptorVendor, 1, {0x00007D01u, 0, 0, 0}, {}, kKernelCpuUnsupported, 0},
    {"another vendor", kCacheOtherVendor, 0x16, {0x00007D01u, 0, 0, 0}, {leaf4(3, 3, 16, 1, 64, 8192)},
     kKernelCpuUnsupported, 0},
};

class CacheSize : public ::testing::TestWithParam<CacheCase> {};

TEST_P(CacheSize, InjectedDescriptors) {
    const CacheCase& tc = GetParam();
    FakeCpu cpu;
    cpu.vendor(tc.vendor, tc.maxLeaf);
    const auto& l2 = tc.leaf2;
    cpu.set(2, 0, l2[0], l2[1], l2[2], l2[3]);
    for (size_t k = 0; k < tc.leaf4.size(); ++k) {
        const auto& r = tc.leaf4[k];
        cpu.set(4, static_cast<uint32_t>(k), r[0], r[1], r[2], r[3]);
    }
    FakeCpuScope scope(cpu);
    // The null check comes before any CPUID call. After that, the status and byte count are
    // cached, failures included.
    EXPECT_EQ(getMaxCacheSize(nullptr), kKernelNullPointer);
    EXPECT_EQ(cpu.cpuidCalls, 0) << "a null pointer computes nothing";
    int32_t bytes = -1;
    EXPECT_EQ(getMaxCacheSize(&bytes), tc.status);
    EXPECT_EQ(bytes, tc.bytes);
    const int calls = cpu.cpuidCalls;
    bytes = -1;
    EXPECT_EQ(getMaxCacheSize(&bytes), tc.status) << "cached";
    EXPECT_EQ(bytes, tc.bytes);
    EXPECT_EQ(cpu.cpuidCalls, calls) << "the processor is asked once";
}

INSTANTIATE_TEST_SUITE_P(Kernels, CacheSize, ::testing::ValuesIn(kCacheCases));

TEST(CacheSizeTables, PackedRowsAreTheLargeRows) {
    int rows = 0;
    // The table ends with a zero descriptor. Sizes must not increase from one row to the next.
    for (; CacheDescriptorTable[rows].descriptor != 0; ++rows) {
        if (rows > 0) {
            EXPECT_LE(CacheDescriptorTable[rows].bytes, CacheDescriptorTable[rows - 1].bytes) << "largest first";
        }
    }
    EXPECT_EQ(rows, 55);
    int packed = 0;
    // Each packed pair is a descriptor and then a size byte, where bytes = (high nibble) << (low
    // nibble + 18). For example, 0x13 gives 1 << 21 = 2097152. The packed rows copy the first 43
    // rows, which are exactly those of at least 512 KiB.
    for (const uint8_t* p = PackedCacheDescriptorTable; p[0] != 0; p += 2, ++packed) {
        EXPECT_EQ(p[0], CacheDescriptorTable[packed].descriptor);
        EXPECT_EQ(static_cast<uint32_t>(p[1] >> 4) << ((p[1] & 15) + 18), CacheDescriptorTable[packed].bytes);
    }
    EXPECT_EQ(packed, 43);
    EXPECT_GE(CacheDescriptorTable[42].bytes, 524288u);
    EXPECT_LT(CacheDescriptorTable[43].bytes, 524288u);
}

// sysfs reports the same leaf-4 caches the walk reads.
int32_t largestSysfsCache() {
    int32_t largest = 0;
    // Reads cpu0's cache indexes in order until one is missing. Instruction caches are skipped.
    // stoi reads the leading digits of a size such as "8192K", which are then taken as KiB.
    for (int index = 0; index < 16; ++index) {
        const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
        std::ifstream type(dir + "type"), size(dir + "size");
        std::string t, s;
        if (!(type >> t) || !(size >> s)) break;
        if (t == "Instruction") continue;
        const int32_t kb = std::stoi(s);
        largest = std::max(largest, kb * 1024);
    }
    return largest;
}

TEST(CacheSizeReal, ThisProcessor) {
    resetCpuQueryCaches();
    uint32_t regs[4];
    cpuidQuery(regs, 0, 0);
    // Leaf 0 holds the vendor string in EBX, EDX, ECX order. The table stores it in that order
    // too.
    const bool vendor = regs[1] == kDescriptorVendor[0] && regs[3] == kDescriptorVendor[1] && regs[2] == kDescriptorVendor[2];
    EXPECT_EQ(isDescriptorVendor(), vendor);
    int32_t bytes = -1;
    const KernelStatus status = getMaxCacheSize(&bytes);
    if (!vendor) {
        EXPECT_EQ(status, kKernelCpuUnsupported);
        EXPECT_EQ(bytes, 0);
        // Cached like a success: the processor is not asked again.
        FakeCpu cpu;
        FakeCpu::current() = &cpu;
        // setCpuQueryHooks returns the hooks it replaces, so they are restored right after. A zero
        // count from the fake then shows the failed result came from the cache.
        const CpuQueryHooks previous = setCpuQueryHooks({fakeCpuid, fakeXgetbv, fakeAvailable});
        EXPECT_EQ(getMaxCacheSize(&bytes), kKernelCpuUnsupported);
        setCpuQueryHooks(previous);
        EXPECT_EQ(cpu.cpuidCalls, 0);
    } else {
        const int32_t sysfs = largestSysfsCache();
        // Compared only when sysfs lists a cache and leaf 4 exists, since otherwise the kernel
        // falls back to leaf 2 descriptors, which sysfs need not match.
        if (sysfs > 0 && getMaxCpuidLeaf() >= 4) {
            EXPECT_EQ(status, kKernelOk);
            EXPECT_EQ(bytes, sysfs);
        }
    }
    // Clears the real processor's answers so later tests probe afresh.
    resetCpuQueryCaches();
}

// --- kernel memory ---

TEST(KernelMemory, AlignedBlocksAndNulls) {
    // A size of zero or below gives null, and freeing null is accepted.
    EXPECT_EQ(kernelAlloc(0), nullptr);
    EXPECT_EQ(kernelAlloc(-5), nullptr);
    kernelFree(nullptr);
    for (int32_t bytes : {1, 2, 31, 32, 33, 4096, 100000}) {
        void* p = kernelAlloc(bytes);
        ASSERT_NE(p, nullptr);
        // Every block starts on a 32-byte boundary, and the memset writes its full requested
        // length.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
        std::memset(p, 0x5A, static_cast<size_t>(bytes));
        kernelFree(p);
    }
    // The default allocator table is the C library's malloc and free.
    EXPECT_EQ(kernelAllocatorTable.malloc, &std::malloc);
    EXPECT_EQ(kernelAllocatorTable.free, &std::free);
}

} // namespace
} // namespace kerneltest
