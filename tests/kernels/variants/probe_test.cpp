// Processor probe routines: every decision with injected registers, and on
// this processor against the library's raw cpuid query and /proc/cpuinfo.

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "kernels/variants/probe.h"
#include "kernels/vector/cpu_features.h"
#include "tests/kernels/fake_cpu.h"

namespace kerneltest {
namespace {

using namespace SimdKernels;

// These index the four-register arrays that rawLeaf returns and that the reg fields below name, in
// EAX, EBX, ECX, EDX order.
enum { kEax, kEbx, kEcx, kEdx };

// --- /proc/cpuinfo of the first processor ---

struct CpuinfoEntry {
    // The words of the "flags" line, one set entry per word.
    std::set<std::string> flags;
    // Each "key: value" line of the first block, with trailing spaces and tabs trimmed from the
    // key; a repeated key keeps its last value.
    std::map<std::string, std::string> fields;
};

// Reads only up to the first blank line, which ends the first processor's block; if the file
// cannot be opened, the loop never runs and the entry is empty.
CpuinfoEntry firstCpuinfoEntry() {
    std::ifstream in("/proc/cpuinfo");
    CpuinfoEntry entry;
    std::string line;
    while (std::getline(in, line) && !line.empty()) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        // For an all-blank key, find_last_not_of gives npos, and npos + 1 wraps to 0, so erase
        // empties the key.
        key.erase(key.find_last_not_of(" \t") + 1);
        // The value starts two characters past the colon, skipping ": "; for example "processor\t:
        // 0" gives "0". A line that ends at the colon gives "".
        const std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
        entry.fields[key] = value;
        if (key == "flags") {
            std::istringstream words(value);
            std::string w;
            while (words >> w) entry.flags.insert(w);
        }
    }
    return entry;
}

// A leaf through the existing probe's raw query.
std::array<uint32_t, 4> rawLeaf(uint32_t leaf, uint32_t subleaf = 0) {
    // The leaf goes in the EAX slot and the subleaf in the ECX slot, and the same array comes back
    // holding the four registers.
    uint64_t mask = kCpuidQueryWord;
    uint32_t regs[4] = {leaf, 0, subleaf, 0};
    EXPECT_EQ(getCpuFeatures(&mask, regs), kKernelOk);
    return {regs[0], regs[1], regs[2], regs[3]};
}

// Returns 0 or 1; for example bitOf(0x10, 4) is 1.
uint32_t bitOf(uint32_t word, int n) { return (word >> n) & 1u; }

// --- single-bit probes ---

struct BitProbe {
    const char* name;
    int32_t (*probe)();
    int reg; // kEcx or kEdx of leaf 1
    int bit;
    // The name Linux gives the bit in /proc/cpuinfo, which can differ from the probe's name, as
    // with "pni" for Sse3.
    const char* linuxFlag;
};
// gtest prints a parameter with this in failure messages.
void PrintTo(const BitProbe& p, std::ostream* os) { *os << p.name; }

const BitProbe kBitProbes[] = {
    {"Tsc", cpuHasTsc, kEdx, 4, "tsc"},          {"Mmx", cpuHasMmx, kEdx, 23, "mmx"},
    {"Sse", cpuHasSse, kEdx, 25, "sse"},         {"Sse2", cpuHasSse2, kEdx, 26, "sse2"},
    {"Sse3", cpuHasSse3, kEcx, 0, "pni"},        {"Ssse3", cpuHasSsse3, kEcx, 9, "ssse3"},
    {"Sse41", cpuHasSse41, kEcx, 19, "sse4_1"},  {"Sse42", cpuHasSse42, kEcx, 20, "sse4_2"},
    {"Movbe", cpuHasMovbe, kEcx, 22, "movbe"},
};

class ProbeBit : public ::testing::TestWithParam<BitProbe> {};

// Sets only the probe's bit, then every bit but it, then all bits, so only a probe that reads
// exactly its own bit passes all three steps.
TEST_P(ProbeBit, ReadsOnlyItsBitAndAsksEveryTime) {
    const BitProbe& p = GetParam();
    FakeCpu cpu;
    FakeCpuScope scope(cpu);
    // EAX and EBX are always all ones, so a probe that read either of them would return 1 in the
    // middle step.
    auto leaf1 = [&](uint32_t ecx, uint32_t edx) { cpu.set(1, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, ecx, edx); };
    const uint32_t only = 1u << p.bit;
    // For example, Sse2 (EDX bit 26) gives ECX 0 and EDX 0x04000000.
    leaf1(p.reg == kEcx ? only : 0, p.reg == kEdx ? only : 0);
    EXPECT_EQ(p.probe(), 1);
    leaf1(p.reg == kEcx ? ~only : 0xFFFFFFFFu, p.reg == kEdx ? ~only : 0xFFFFFFFFu);
    EXPECT_EQ(p.probe(), 0) << "the answer changed and is asked again";
    leaf1(0xFFFFFFFFu, 0xFFFFFFFFu);
    EXPECT_EQ(p.probe(), 1);
    // Three probe calls make three leaf-1 queries, so the answer is not cached; the total of three
    // shows that no other leaf was asked.
    EXPECT_EQ(cpu.callsPerLeaf[1], 3);
    EXPECT_EQ(cpu.cpuidCalls, 3) << "leaf 1 only";
}

TEST_P(ProbeBit, ThisProcessor) {
    const BitProbe& p = GetParam();
    const auto leaf1 = rawLeaf(1);
    // The probe's int32_t is cast to compare with bitOf's 0 or 1.
    EXPECT_EQ(static_cast<uint32_t>(p.probe()), bitOf(leaf1[p.reg], p.bit));
    // The Linux check runs one way only: a listed flag must be seen, but an unlisted one proves
    // nothing.
    if (firstCpuinfoEntry().flags.count(p.linuxFlag)) {
        EXPECT_EQ(p.probe(), 1) << p.linuxFlag << " is listed by Linux";
    }
}

// The generator names each test after its probe, as in ThisProcessor/Sse2.
INSTANTIATE_TEST_SUITE_P(Variants, ProbeBit, ::testing::ValuesIn(kBitProbes),
                         [](const ::testing::TestParamInfo<BitProbe>& info) { return std::string(info.param.name); });

// --- logical processors, long mode, cores: the decisions of each ---

struct LogicalCase {
    const char* note;
    uint32_t ebx, edx;
    int32_t expected;
};
void PrintTo(const LogicalCase& c, std::ostream* os) { *os << c.note; }

// Expected 1 only when the count in EBX bits 16-23 is above 1 and EDX bit 28 is set. In 0xFF01FFFF
// that byte is 0x01, so the answer is 0 despite the ones around it.
const LogicalCase kLogicalCases[] = {
    {"count 1 with bit 28", 0x00010000u, 1u << 28, 0},
    {"count 2 with bit 28", 0x00020000u, 1u << 28, 1},
    {"count 2 without bit 28", 0x00020000u, ~(1u << 28), 0},
    {"count 255 without bit 28", 0x00FF0000u, 0, 0},
    {"count 255 with bit 28", 0x00FF0000u, 1u << 28, 1},
    {"count 0 with bit 28", 0x00000000u, 1u << 28, 0},
    {"count 1, the other EBX bytes all ones", 0xFF01FFFFu, 0xFFFFFFFFu, 0},
    {"count 2, the other EBX bytes zero", 0x00020000u, 0xFFFFFFFFu, 1},
};

class ProbeLogical : public ::testing::TestWithParam<LogicalCase> {};

TEST_P(ProbeLogical, CountAndBit28) {
    FakeCpu cpu;
    // Arguments in use here are leaf, subleaf, then EAX, EBX, ECX, EDX.
    cpu.set(1, 0, 0, GetParam().ebx, 0, GetParam().edx);
    FakeCpuScope scope(cpu);
    EXPECT_EQ(cpuHasMultipleLogicalProcessors(), GetParam().expected);
    CpuInfoRecord info{};
    cpuGetInfo(&info);
    // The record must reach the same decision as the standalone probe.
    EXPECT_EQ(info.multipleLogicalProcessors, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Variants, ProbeLogical, ::testing::ValuesIn(kLogicalCases));

// A probe that looks at the highest leaf before it asks the leaf it reads.
struct HighestLeafCase {
    const char* note;
    uint32_t highest; // EAX of leaf 0x80000000 or 0
    uint32_t answer;  // the register the probe reads of the leaf it asks
    int32_t expected;
    int leafAsked; // calls of that leaf per probe
};
void PrintTo(const HighestLeafCase& c, std::ostream* os) { *os << c.note; }

// Expected 1 only when the highest extended leaf is at least 0x80000001 and EDX bit 29 is set.
// 0x80000000, 0 and 0x0D all fall short, so leaf 0x80000001 is never asked for them.
const HighestLeafCase kLongModeCases[] = {
    {"highest extended leaf 0x80000000", 0x80000000u, 1u << 29, 0, 0},
    {"no extended leaves (0)", 0, 1u << 29, 0, 0},
    {"a basic-leaf value in place of the highest extended leaf", 0x0000000Du, 1u << 29, 0, 0},
    {"0x80000001 with bit 29", 0x80000001u, 1u << 29, 1, 1},
    {"0x80000021 without bit 29", 0x80000021u, ~(1u << 29), 0, 1},
    {"0xFFFFFFFF with bit 29 only", 0xFFFFFFFFu, 1u << 29, 1, 1},
};

class ProbeLongMode : public ::testing::TestWithParam<HighestLeafCase> {};

TEST_P(ProbeLongMode, AskedOnlyWhenReported) {
    const HighestLeafCase& tc = GetParam();
    FakeCpu cpu;
    cpu.set(0x80000000u, 0, tc.highest, 0, 0, 0);
    cpu.set(0x80000001u, 0, 0, 0, 0, tc.answer);
    FakeCpuScope scope(cpu);
    EXPECT_EQ(cpuHasLongMode(), tc.expected);
    // This is counted before cpuGetInfo runs, so it covers the single probe call alone.
    EXPECT_EQ(cpu.callsPerLeaf[0x80000001u], tc.leafAsked);
    CpuInfoRecord info{};
    cpuGetInfo(&info);
    EXPECT_EQ(info.longMode, tc.expected);
}

INSTANTIATE_TEST_SUITE_P(Variants, ProbeLongMode, ::testing::ValuesIn(kLongModeCases));

// Cores are EAX bits 26-31 of leaf 4 plus 1, used only when the highest basic leaf, read as
// signed, is at least 4; otherwise 1. For example 7u << 26 gives 8, 0xFFFFFFFF gives 63 + 1 = 64,
// and 0x80000004 is negative, so leaf 4 is not asked.
const HighestLeafCase kCoresCases[] = {
    {"highest basic leaf 3", 3, 0xFC000000u, 1, 0},
    {"highest basic leaf 4, field 7", 4, 7u << 26, 8, 1},
    {"field 63, the low bits set too", 0x16, 0xFFFFFFFFu, 64, 1},
    {"field 0 (leaf 4 reserved, all zero)", 0x0D, 0, 1, 1},
    {"a highest leaf with bit 31 counts as negative", 0x80000004u, 7u << 26, 1, 0},
};

class ProbeCores : public ::testing::TestWithParam<HighestLeafCase> {};

TEST_P(ProbeCores, LeafFourRule) {
    const HighestLeafCase& tc = GetParam();
    FakeCpu cpu;
    cpu.set(0, 0, tc.highest, 0, 0, 0);
    // EBX to EDX are all ones, so only the EAX field may count.
    cpu.set(4, 0, tc.answer, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // Subleaf 1 holds field 63; a probe that read it would report 64.
    cpu.set(4, 1, 0x3Fu << 26, 0, 0, 0); // subleaf 1 is not the one asked
    FakeCpuScope scope(cpu);
    EXPECT_EQ(cpuCoresPerPackage(), tc.expected);
    EXPECT_EQ(cpu.callsPerLeaf[4], tc.leafAsked);
    CpuInfoRecord info{};
    cpuGetInfo(&info);
    EXPECT_EQ(info.coresPerPackage, tc.expected);
}

INSTANTIATE_TEST_SUITE_P(Variants, ProbeCores, ::testing::ValuesIn(kCoresCases));

// --- the information record ---

struct SignatureCase {
    const char* note;
    uint32_t eax;
    int32_t family, model, stepping, type, extendedFamily, extendedModel;
};
void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.note; }

// Stepping is bits 0-3, model 4-7, family 8-11, type 12-13, extended model 16-19 and extended
// family 20-27. For example 0x000906EA gives stepping 10, model 14, family 6 and extended model 9.
const SignatureCase kSignatureCases[] = {
    {"bit 12 only: type 1", 0x00001000u, 0, 0, 0, 1, 0, 0},
    {"bit 20 only: extended family 1", 0x00100000u, 0, 0, 0, 0, 1, 0},
    {"bits 8-11 only", 0x00000F00u, 15, 0, 0, 0, 0, 0},
    {"family 6, extended model 9", 0x000906EAu, 6, 14, 10, 0, 0, 9},
    {"family 15, extended family 0x0B", 0x00B00F21u, 15, 2, 1, 0, 11, 0},
    {"every bit: reserved bits 14-15 and 28-31 dropped", 0xFFFFFFFFu, 15, 15, 15, 3, 255, 15},
};

class ProbeSignature : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(ProbeSignature, LeafOneEax) {
    const SignatureCase& tc = GetParam();
    FakeCpu cpu;
    cpu.set(1, 0, tc.eax, 0, 0, 0);
    FakeCpuScope scope(cpu);
    CpuInfoRecord info{};
    cpuGetInfo(&info);
    EXPECT_EQ(info.family, tc.family);
    EXPECT_EQ(info.model, tc.model);
    EXPECT_EQ(info.stepping, tc.stepping);
    EXPECT_EQ(info.processorType, tc.type);
    EXPECT_EQ(info.extendedFamily, tc.extendedFamily);
    EXPECT_EQ(info.extendedModel, tc.extendedModel);
}

INSTANTIATE_TEST_SUITE_P(Variants, ProbeSignature, ::testing::ValuesIn(kSignatureCases));

// Ties a record field, through a member pointer, to its register and bit of leaf 1.
struct FlagField {
    const char* name;
    int32_t CpuInfoRecord::*field;
    int reg;
    int bit;
};

// avx (ECX 28) and osxsave (ECX 27) are here too, though they have no single-bit probe above.
const FlagField kFlagFields[] = {
    {"mmx", &CpuInfoRecord::mmx, kEdx, 23},     {"sse", &CpuInfoRecord::sse, kEdx, 25},
    {"sse2", &CpuInfoRecord::sse2, kEdx, 26},   {"sse3", &CpuInfoRecord::sse3, kEcx, 0},
    {"ssse3", &CpuInfoRecord::ssse3, kEcx, 9},  {"sse41", &CpuInfoRecord::sse41, kEcx, 19},
    {"sse42", &CpuInfoRecord::sse42, kEcx, 20}, {"movbe", &CpuInfoRecord::movbe, kEcx, 22},
    {"avx", &CpuInfoRecord::avx, kEcx, 28},     {"osxsave", &CpuInfoRecord::osxsave, kEcx, 27},
};

// For each flag, only its bit is set: its field must be 1 and every other field 0. featureWord is
// the whole of EDX, so it is the bit itself for EDX flags and 0 for ECX ones.
TEST(ProbeRecord, EachFlagFieldFromItsBit) {
    for (const FlagField& f : kFlagFields) {
        FakeCpu cpu;
        const uint32_t only = 1u << f.bit;
        cpu.set(1, 0, 0, 0, f.reg == kEcx ? only : 0, f.reg == kEdx ? only : 0);
        FakeCpuScope scope(cpu);
        CpuInfoRecord info{};
        cpuGetInfo(&info);
        for (const FlagField& g : kFlagFields) {
            // Comparing addresses picks out the same row of kFlagFields.
            EXPECT_EQ(info.*g.field, &g == &f ? 1 : 0) << "bit of " << f.name << ", field " << g.name;
        }
        EXPECT_EQ(static_cast<uint32_t>(info.featureWord), f.reg == kEdx ? only : 0u) << f.name;
    }
}

// Each field's expected value follows from the leaves set below.
TEST(ProbeRecord, WholeWordsAndTheUntouchedField) {
    FakeCpu cpu;
    cpu.set(0, 0, 4, 0, 0, 0);
    // EBX has count 2 and EDX has bit 28, so there are multiple logical processors. EDX bit 31
    // makes featureWord negative as int32_t.
    cpu.set(1, 0, 0x00B00F21u, 0x00020800u, 0xFED83203u, 0x978BFBFFu);
    cpu.set(2, 0, 0x665B5001u, 0x000000F0u, 0x00000000u, 0x007A7000u);
    // The highest basic leaf is 4 and field 3, so there are 3 + 1 = 4 cores.
    cpu.set(4, 0, 3u << 26, 0, 0, 0);
    cpu.set(0x80000000u, 0, 0x80000008u, 0, 0, 0);
    cpu.set(0x80000001u, 0, 0, 0, 0, 1u << 29);
    FakeCpuScope scope(cpu);
    CpuInfoRecord info;
    // The 0xA5 fill shows which fields cpuGetInfo writes: reserved must still hold it afterwards.
    std::memset(&info, 0xA5, sizeof info);
    cpuGetInfo(&info);
    EXPECT_EQ(info.reserved, static_cast<int32_t>(0xA5A5A5A5u));
    EXPECT_EQ(info.featureWord, static_cast<int32_t>(0x978BFBFFu)) << "bit 31 kept";
    EXPECT_EQ(info.cacheDescriptorsEax, 0x665B5001);
    EXPECT_EQ(info.cacheDescriptorsEdx, 0x007A7000);
    EXPECT_EQ(info.multipleLogicalProcessors, 1);
    EXPECT_EQ(info.longMode, 1);
    EXPECT_EQ(info.coresPerPackage, 4);
    for (const FlagField& f : kFlagFields) {
        EXPECT_EQ(info.*f.field, 1) << f.name;
    }
    // Nothing is cached: a changed processor gives a changed record.
    cpu.set(2, 0, 0, 0, 0, 0);
    cpu.set(0x80000000u, 0, 0x80000000u, 0, 0, 0);
    cpuGetInfo(&info);
    EXPECT_EQ(info.cacheDescriptorsEax, 0);
    EXPECT_EQ(info.longMode, 0);
}

// --- this processor ---

TEST(ProbeReal, RecordMatchesTheRawRegisters) {
    resetCpuQueryCaches();
    const auto leaf0 = rawLeaf(0), leaf1 = rawLeaf(1), leaf2 = rawLeaf(2);
    const auto ext0 = rawLeaf(0x80000000u), ext1 = rawLeaf(0x80000001u);
    CpuInfoRecord info{};
    // A marker value shows that reserved is left untouched on the real processor too.
    info.reserved = 12345;
    cpuGetInfo(&info);
    EXPECT_EQ(info.reserved, 12345);
    const uint32_t eax = leaf1[kEax];
    EXPECT_EQ(static_cast<uint32_t>(info.stepping), eax & 0xF);
    EXPECT_EQ(static_cast<uint32_t>(info.model), (eax >> 4) & 0xF);
    EXPECT_EQ(static_cast<uint32_t>(info.family), (eax >> 8) & 0xF);
    EXPECT_EQ(static_cast<uint32_t>(info.processorType), (eax >> 12) & 0x3);
    EXPECT_EQ(static_cast<uint32_t>(info.extendedModel), (eax >> 16) & 0xF);
    EXPECT_EQ(static_cast<uint32_t>(info.extendedFamily), (eax >> 20) & 0xFF);
    EXPECT_EQ(static_cast<uint32_t>(info.featureWord), leaf1[kEdx]);
    EXPECT_EQ(static_cast<uint32_t>(info.cacheDescriptorsEax), leaf2[kEax]);
    EXPECT_EQ(static_cast<uint32_t>(info.cacheDescriptorsEdx), leaf2[kEdx]);
    for (const FlagField& f : kFlagFields) {
        EXPECT_EQ(static_cast<uint32_t>(info.*f.field), bitOf(leaf1[f.reg], f.bit)) << f.name;
    }
    // These are the same rules the injected cases check, now applied to the real registers.
    const bool several = bitOf(leaf1[kEdx], 28) && ((leaf1[kEbx] >> 16) & 0xFF) > 1;
    EXPECT_EQ(info.multipleLogicalProcessors, several ? 1 : 0);
    EXPECT_EQ(cpuHasMultipleLogicalProcessors(), info.multipleLogicalProcessors);
    const bool longMode = ext0[kEax] >= 0x80000001u && bitOf(ext1[kEdx], 29);
    EXPECT_EQ(info.longMode, longMode ? 1 : 0);
    EXPECT_EQ(cpuHasLongMode(), info.longMode);
    // The signed comparison matches the bit-31 case above, and leaf 4 is read only when it is
    // reported.
    const int32_t cores = static_cast<int32_t>(leaf0[kEax]) >= 4 ? static_cast<int32_t>(rawLeaf(4)[kEax] >> 26) + 1 : 1;
    EXPECT_EQ(info.coresPerPackage, cores);
    EXPECT_EQ(cpuCoresPerPackage(), cores);
}

// Linux lists a flag only when the processor reports its bit (it may hide
// one, never invent one), and combines the signature as below.
TEST(ProbeReal, AgreesWithLinux) {
    const CpuinfoEntry entry = firstCpuinfoEntry();
    // Stops the test when no flags were read, so an unreadable file cannot pass every check below
    // vacuously.
    ASSERT_FALSE(entry.flags.empty());
    CpuInfoRecord info{};
    cpuGetInfo(&info);
    if (entry.flags.count("ht")) {
        EXPECT_EQ(bitOf(static_cast<uint32_t>(info.featureWord), 28), 1u) << "ht";
    }
    if (entry.flags.count("lm")) {
        EXPECT_EQ(cpuHasLongMode(), 1) << "lm";
        EXPECT_EQ(info.longMode, 1) << "lm";
    }
    const std::pair<const char*, int32_t> flags[] = {{"mmx", info.mmx},     {"sse", info.sse},
                                                     {"sse2", info.sse2},   {"pni", info.sse3},
                                                     {"ssse3", info.ssse3}, {"sse4_1", info.sse41},
                                                     {"sse4_2", info.sse42}, {"movbe", info.movbe}};
    for (const auto& [flag, field] : flags) {
        if (entry.flags.count(flag)) {
            EXPECT_EQ(field, 1) << flag;
        }
    }
    // Family 15 adds the extended family, and a family of 6 or more adds extendedModel << 4 to the
    // model. For example 0x000906EA gives family 6 and model 14 + 144 = 158, and 0x00B00F21 gives
    // family 26 and model 2.
    int32_t family = info.family;
    if (family == 0xF) family += info.extendedFamily;
    int32_t model = info.model;
    if (family >= 6) model += info.extendedModel << 4;
    EXPECT_EQ(std::to_string(family), entry.fields.at("cpu family"));
    EXPECT_EQ(std::to_string(model), entry.fields.at("model"));
    // The stepping line may be missing or say "unknown", so it is compared only when it holds a
    // value.
    if (entry.fields.count("stepping") && entry.fields.at("stepping") != "unknown") {
        EXPECT_EQ(std::to_string(info.stepping), entry.fields.at("stepping"));
    }
}

// Every read is pinned to one processor, so all values come from a single counter: none of 100000
// reads may be lower than the one before, and the last must exceed the first.
TEST(ProbeReal, CounterIsMonotonicOnOneProcessor) {
    ASSERT_EQ(cpuHasTsc(), 1);
    bool pinned = false;
    uint64_t backwards = 0, first = 0, last = 0;
    // A thread of its own, so the test process keeps its affinity.
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        // Pins the thread to whichever processor it runs on now.
        CPU_SET(sched_getcpu(), &one);
        pinned = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
        first = last = readTimeStampCounter();
        for (int k = 0; k < 100000; ++k) {
            const uint64_t now = readTimeStampCounter();
            if (now < last) ++backwards;
            last = now;
        }
    }).join();
    // Checked after join, once the thread has finished writing these values.
    ASSERT_TRUE(pinned);
    EXPECT_EQ(backwards, 0u);
    EXPECT_GT(last, first);
}

} // namespace
} // namespace kerneltest
