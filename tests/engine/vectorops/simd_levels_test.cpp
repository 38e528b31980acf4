// The SIMD level binding: the level choice from register values, the
// probe path with a presented processor, every slot of every level against
// the portable level, the documented differences, and the engine's
// analysis at every level; the model of each level's dot order.

#include <cpuid.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/fft/CvrlfFFTAVX.h"
#include "engine/fft/CvrlfFFTGen.h"
#include "engine/fft/CvrlfFFTSSE.h"
#include "engine/vectorops/DotOrder.h"
#include "engine/vectorops/GenericOps.h"
#include "engine/vectorops/SimdLevels.h"
#include "engine/vectorops/VectorOps.h"
#include "kernels/vector/cpu_features.h"
#include "kernels/kernel_sets.h"
#include "kernels/vector/cpu_query_hooks.h"
#include "tests/engine/pipeline/SyntheticAudio.h"
#include "tests/kernels/repeated_mapping.h"

namespace varnel {
namespace {

const float kInf = std::numeric_limits<float>::infinity();

// Copies the four bytes with memcpy, so the float's bit pattern comes back as an integer without
// reading the float through an integer pointer.
uint32_t bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// The inverse of bits; the tables build NaNs and other exact patterns with it.
float fromBits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// Distance in units in the last place: each float maps to an integer key that rises with the
// float's value, and the keys are subtracted. For example, 1.0f and the next float up are 1 apart,
// and +0 and -0 are 0 apart.
int64_t ulps(float a, float b)
{
    // Non-negative floats keep their bits as the key. A set sign bit makes the int32 negative, and
    // INT32_MIN - i mirrors it below zero: -0.0f (i = INT32_MIN) gives 0, and the smallest
    // negative denormal (INT32_MIN + 1) gives -1.
    auto key = [](float f) {
        const int32_t i = static_cast<int32_t>(bits(f));
        return i < 0 ? static_cast<int64_t>(INT32_MIN) - i : static_cast<int64_t>(i);
    };
    // Keys span about -2^31 to 2^31, so the difference is taken in int64, where it cannot
    // overflow.
    const int64_t d = key(a) - key(b);
    return d < 0 ? -d : d;
}

// The level the first static initialiser bound, and its FFT factory.
const int32_t levelAtStartup = currentVectorOpsLevel();
// Both values are copied during static initialisation, before any test body runs. The rebinds in
// ProbePath and levelTables therefore leave them as they were, and the tests compare the later
// state against them.
const auto fftCreateAtStartup = vectorOps.fftCreate;

// ---- the level choice --------------------------------------------------------

constexpr uint32_t kSse3 = 1u << 0, kSsse3 = 1u << 9, kSse41 = 1u << 19, kSse42 = 1u << 20,
                   kOsxsave = 1u << 27, kAvx = 1u << 28, kSse2 = 1u << 26;
// Leaf-1 ECX of a processor with SSE3, SSSE3, SSE4.1 and SSE4.2, AVX and OSXSAVE. kSse2 is the
// leaf-1 EDX bit.
constexpr uint32_t kAvxMachine = kSse3 | kSsse3 | kSse41 | kSse42 | kOsxsave | kAvx;

// One input to chooseSimdLevel and the level it must return. The registers go in the order the
// cases give: the ECX and EDX bits above, a SimdKernels feature mask, and a fourth word that is 7
// in every case that reaches the top level.
struct ChoiceCase {
    const char* name;
    ProcessorRegisters registers;
    int32_t cap;
    int32_t level;
};
// Lets gtest print a failing parameter by its name.
std::ostream& operator<<(std::ostream& os, const ChoiceCase& c)
{
    return os << c.name;
}

class LevelChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(LevelChoice, FollowsTheRegistersAndTheCap)
{
    EXPECT_EQ(chooseSimdLevel(GetParam().registers, GetParam().cap), GetParam().level);
}

// The feature mask with both AVX flags set.
const uint64_t kMaskAvx = SimdKernels::kCpuAvx | SimdKernels::kCpuAvxEnabled;

// Traced from the cases: a full AVX machine gives 6, and caps above 6 clamp to 6. Caps 5, 4 and 3
// pass through, but caps 2 and 0 give 0, so no case yields a level between 0 and 3. Clearing
// either bit of 6 in the fourth word (3 or 4 instead of 7), or clearing OSXSAVE or the mask's
// kCpuAvx bit, drops the result to 5. kCpuAvx alone, without kCpuAvxEnabled, still reaches 6 when
// the fourth word is 7. SSE4.1 without SSE4.2 gives 4, the same as SSE3 alone.
INSTANTIATE_TEST_SUITE_P(
    Registers, LevelChoice,
    ::testing::Values(
        ChoiceCase{"avxMachine", {kAvxMachine, kSse2, kMaskAvx, 7}, 6, 6},
        ChoiceCase{"avxMachineCapAbove", {kAvxMachine, kSse2, kMaskAvx, 7}, 100, 6},
        ChoiceCase{"avxMachineCap5", {kAvxMachine, kSse2, kMaskAvx, 7}, 5, 5},
        ChoiceCase{"avxMachineCap4", {kAvxMachine, kSse2, kMaskAvx, 7}, 4, 4},
        ChoiceCase{"avxMachineCap3", {kAvxMachine, kSse2, kMaskAvx, 7}, 3, 3},
        ChoiceCase{"avxMachineCap2", {kAvxMachine, kSse2, kMaskAvx, 7}, 2, 0},
        ChoiceCase{"avxMachineCap0", {kAvxMachine, kSse2, kMaskAvx, 7}, 0, 0},
        ChoiceCase{"osSavesNoAvxState", {kAvxMachine, kSse2, SimdKernels::kCpuAvx, 3}, 6, 5},
        ChoiceCase{"osSavesNoSseState", {kAvxMachine, kSse2, kMaskAvx, 4}, 6, 5},
        ChoiceCase{"noOsxsave", {kAvxMachine & ~kOsxsave, kSse2, SimdKernels::kCpuAvx, 0}, 6, 5},
        ChoiceCase{"maskWithoutAvx", {kAvxMachine, kSse2, 0, 7}, 6, 5},
        ChoiceCase{"maskAvxBitOnly", {kAvxMachine, kSse2, SimdKernels::kCpuAvx, 7}, 6, 6},
        ChoiceCase{"sse41WithoutSse42", {kSse3 | kSsse3 | kSse41, kSse2, 0, 0}, 6, 4},
        ChoiceCase{"sse3", {kSse3, kSse2, 0, 0}, 6, 4},
        ChoiceCase{"sse3Cap3", {kSse3, kSse2, 0, 0}, 3, 3},
        // The SSE2 level runs the Sse3 kernels: SSE2 alone stays portable.
        ChoiceCase{"sse2Only", {0, kSse2, 0, 0}, 6, 0},
        ChoiceCase{"sse2OnlyCap3", {0, kSse2, 0, 0}, 3, 0},
        ChoiceCase{"nothing", {0, 0, 0, 0}, 6, 0}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// The factories of the FFT class a level binds in slots 36 and 37.
struct FftFactories {
    // The tests only compare these addresses with the table's fftCreate and fftDestroy slots.
    int32_t (*create)(CvrlfFFT_If**, int32_t, int32_t, int32_t);
    int32_t (*destroy)(CvrlfFFT_If**);
};
// Any level other than the four SIMD levels named here, including the portable one and any unknown
// value, maps to the portable FFT class.
FftFactories fftOfLevel(int32_t level)
{
    switch (level) {
    case kVectorOpsAvx: return {&CvrlfFFTAVX::create, &CvrlfFFTAVX::destroy};
    case kVectorOpsSse4: return {&CvrlfFFTSSE4::create, &CvrlfFFTSSE4::destroy};
    case kVectorOpsSse3: return {&CvrlfFFTSSE3::create, &CvrlfFFTSSE3::destroy};
    case kVectorOpsSse2: return {&CvrlfFFTSSE2::create, &CvrlfFFTSSE2::destroy};
    default: return {&CvrlfFFTGen::create, &CvrlfFFTGen::destroy};
    }
}

// On this machine: the level the processor's own registers allow, and AVX
// when the processor and the operating system support it.
TEST(LevelChoice, StartupBindsThisProcessorsBestLevel)
{
    // The cap kVectorOpsAvx lets every level up to AVX through, so this is the level an uncapped
    // binding of the real registers gives.
    EXPECT_EQ(levelAtStartup, chooseSimdLevel(readProcessorRegisters(), kVectorOpsAvx));
    EXPECT_EQ(fftCreateAtStartup, fftOfLevel(levelAtStartup).create);
    // A second check that does not go through the library's probe: it reads CPUID leaf 1 directly.
    unsigned eax, ebx, ecx, edx;
    ASSERT_TRUE(__get_cpuid(1, &eax, &ebx, &ecx, &edx));
    bool avx = (ecx & kAvx) && (ecx & kOsxsave);
    if (avx) {
        uint32_t lo, hi;
        // XGETBV with ECX 0 reads XCR0. The instruction runs only after OSXSAVE is seen, because
        // without OSXSAVE it faults. Bits 1 and 2 (mask 6) must both be set for the operating
        // system to save SSE and AVX state.
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        avx = (lo & 6) == 6;
    }
    // Only the AVX case is pinned down. On other processors the first expectation alone covers the
    // result.
    if (avx) {
        EXPECT_EQ(levelAtStartup, kVectorOpsAvx);
    }
}

// ---- the probe path with a presented processor -----------------------------

uint32_t fakeEcx = 0, fakeEdx = 0;
// The state the fake hooks read. PresentedProcessor sets it before it installs them.
uint64_t fakeXcr0 = 0;
// Counts reads of the fake XCR0, so ProbePath can tell whether the probe got as far as XGETBV.
int xgetbvCalls = 0;

// Leaf 0 reports 0xD as the highest leaf in EAX, and every other leaf gets a fixed EAX. EBX is
// always 0, and only leaf 1 carries the presented ECX and EDX. The subleaf argument is ignored.
void fakeCpuid(uint32_t regs[4], uint32_t leaf, uint32_t)
{
    regs[0] = leaf == 0 ? 0xD : 0x000306A9;
    regs[1] = 0;
    regs[2] = leaf == 1 ? fakeEcx : 0;
    regs[3] = leaf == 1 ? fakeEdx : 0;
}

// Ignores which register is asked for and returns the presented XCR0 for any of them.
uint64_t fakeXgetbv(uint32_t)
{
    ++xgetbvCalls;
    return fakeXcr0;
}

// Reports CPUID as present, so the probe goes on to the fake leaves.
int32_t fakeCpuidAvailable()
{
    return 1;
}

// Presents a processor to the probe for a scope; afterwards the real one
// and its level come back.
class PresentedProcessor {
public:
    // The globals are set before the hooks go in, so no query can see stale values. The caches are
    // cleared afterwards, so the next probe asks the hooks again instead of reusing earlier
    // answers.
    PresentedProcessor(uint32_t ecx, uint32_t edx, uint64_t xcr0)
    {
        fakeEcx = ecx;
        fakeEdx = edx;
        fakeXcr0 = xcr0;
        xgetbvCalls = 0;
        previous_ = SimdKernels::setCpuQueryHooks({fakeCpuid, fakeXgetbv, fakeCpuidAvailable});
        SimdKernels::resetCpuQueryCaches();
    }
    // The real hooks must be back, and the caches cleared, before the rebuild; otherwise the
    // rebuild would probe the presented processor again. ProbePath checks afterwards that the
    // startup level has returned.
    ~PresentedProcessor()
    {
        SimdKernels::setCpuQueryHooks(previous_);
        SimdKernels::resetCpuQueryCaches();
        initVectorOps(-2); // any negative cap but -1 rebuilds, uncapped
    }

private:
    // The hooks in force before construction, handed back by setCpuQueryHooks.
    SimdKernels::CpuQueryHooks previous_;
};

// alignment is what alloc's pointer must be a multiple of at the resulting level. xgetbvRead says
// whether the probe must have read XCR0.
struct ProbeCase {
    const char* name;
    uint32_t ecx;
    uint64_t xcr0;
    int32_t cap;
    int32_t level;
    int32_t alignment;
    bool xgetbvRead;
};
std::ostream& operator<<(std::ostream& os, const ProbeCase& c)
{
    return os << c.name;
}

class ProbePath : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbePath, InitVectorOpsBindsThePresentedProcessorsLevel)
{
    const ProbeCase& c = GetParam();
    {
        // EDX always carries SSE2, so the cases differ only in ECX, XCR0 and the cap.
        PresentedProcessor cpu(c.ecx, kSse2, c.xcr0);
        initVectorOps(-2); // rebuilds whatever the level: then the cap lowers it
        // A cap of -2 leaves the rebuilt level as it is. Caps 5 and 3 lower it.
        initVectorOps(c.cap);
        EXPECT_EQ(currentVectorOpsLevel(), c.level);
        // XCR0 is read only when OSXSAVE is presented. The capped AVX cases still read it, so the
        // cap does not shorten the probe.
        EXPECT_EQ(xgetbvCalls > 0, c.xgetbvRead);
        // Allocating 3 floats is enough to see the alignment: 32 at level 6, 16 at levels 5, 4 and
        // 3, and 8 at level 0.
        float* p = vectorOps.alloc(3);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(c.alignment), 0u);
        vectorOps.free(&p);
        // Every level runs its kernel FFT class.
        EXPECT_EQ(vectorOps.fftCreate, fftOfLevel(c.level).create);
    }
    // Checked after the destructor has run.
    EXPECT_EQ(currentVectorOpsLevel(), levelAtStartup);
}

// avxWithoutOsSupport presents XCR0 3, with the AVX state bit clear, and falls to 5 even though
// XCR0 was read.
INSTANTIATE_TEST_SUITE_P(
    Processors, ProbePath,
    ::testing::Values(ProbeCase{"avx", kAvxMachine, 7, -2, 6, 32, true},
                      ProbeCase{"avxWithoutOsSupport", kAvxMachine, 3, -2, 5, 16, true},
                      ProbeCase{"avxWithoutOsxsave", kAvxMachine & ~kOsxsave, 7, -2, 5, 16, false},
                      ProbeCase{"avxCap5", kAvxMachine, 7, 5, 5, 16, true},
                      ProbeCase{"avxCap3", kAvxMachine, 7, 3, 3, 16, true},
                      ProbeCase{"sse41WithoutSse42", kSse3 | kSsse3 | kSse41, 0, -2, 4, 16, false},
                      ProbeCase{"sse2Only", 0, 0, -2, 0, 8, false}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

// ---- every slot of every level ---------------------------------------------

struct LevelTable {
    // The level this table was bound at.
    int32_t level;
    // A copy of the whole function table, so it outlives later rebinds of vectorOps.
    VectorOps table;
};

// The tables of the startup level and every level below it that this
// processor has, filled once by walking the cap down (initVectorOps only
// rebuilds for a cap below the current level).
const std::vector<LevelTable>& levelTables()
{
    // A function-local static, filled on the first call from whichever test needs it first and
    // kept for the rest of the run. Its construction rebinds the global table several times before
    // restoring it.
    static const std::vector<LevelTable> tables = [] {
        std::vector<LevelTable> t;
        const int32_t top = currentVectorOpsLevel();
        t.push_back({top, vectorOps});
        for (int32_t cap : {kVectorOpsSse4, kVectorOpsSse3, kVectorOpsSse2, kVectorOpsGeneric}) {
            // Caps are tried in descending order, so each rebuild lowers the level further. A cap
            // at or above the level already bound would not rebuild.
            if (cap < top) {
                initVectorOps(cap);
                // A cap the processor cannot meet exactly binds a lower level. That table is not
                // stored under this cap; it is stored only when its own cap is reached.
                if (currentVectorOpsLevel() == cap)
                    t.push_back({cap, vectorOps});
            }
        }
        // Restores the uncapped binding, so tests outside these tables see the startup level.
        initVectorOps(-2); // back to the uncapped level
        return t;
    }();
    return tables;
}

// Returns null when this processor lacks the level, and the tests then skip. The pointer refers
// into the static vector and stays valid.
const VectorOps* tableFor(int32_t level)
{
    for (const LevelTable& t : levelTables())
        if (t.level == level)
            return &t.table;
    return nullptr;
}

// Puts a level's table in force for a scope (the engine reads only the
// table); the previous one comes back afterwards.
class TableInForce {
public:
    // Copies the table in force, installs t, and puts the copy back on destruction. Nested scopes
    // restore in reverse order.
    explicit TableInForce(const VectorOps& t) : saved_(vectorOps) { vectorOps = t; }
    ~TableInForce() { vectorOps = saved_; }

private:
    VectorOps saved_;
};

// Ordinary finite inputs: a, b, c of both signs (magnitudes 2^-10 to 2^10),
// p positive, one packed spectrum of 2 * bins floats.
struct Inputs {
    // 1003 is odd and leaves a remainder of 3 after blocks of 4 or 8 floats, so the kernels' tail
    // code runs too.
    static constexpr int32_t n = 1003;
    std::vector<float> a, b, c, p;
    // A fixed seed gives every test the same inputs, and within a test the SIMD and portable runs
    // share one Inputs.
    Inputs() : a(n), b(n), c(n), p(n)
    {
        uint32_t s = 12345;
        // Xorshift with shifts 13, 17 and 5. The state starts non-zero, so it never sticks at
        // zero.
        auto next = [&s] {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            return s;
        };
        // The float is assembled from fields: the sign from the top bit of r, a biased exponent of
        // 117 + r % 21 (117 to 137), and a 23-bit mantissa. For example, r % 21 == 10 gives
        // exponent field 127, a value in [1, 2). The result is never zero, denormal, infinite or
        // NaN.
        auto ordinary = [&] {
            const uint32_t r = next();
            return fromBits(((r >> 31) << 31) | ((117 + r % 21) << 23) | ((r >> 5) & 0x7FFFFF));
        };
        for (int32_t i = 0; i < n; ++i) {
            a[i] = ordinary();
            b[i] = ordinary();
            c[i] = ordinary();
            // The absolute value, so mean, stdDev and sqrt see only positive values.
            p[i] = std::fabs(ordinary());
        }
    }
};

// One slot run on a table: what it wrote, in one vector.
using SlotRun = std::vector<float> (*)(const VectorOps&, const Inputs&);

// One slot exercised on fixed inputs. Whatever it writes or returns is flattened into one vector,
// so the comparison is the same for every slot.
struct SlotCase {
    const char* name;
    SlotRun run;
    int64_t ulps;    // allowed distance per value from the portable result
    double relative; // or this relative difference (reductions)
};

// The odd length used by the elementwise slots.
constexpr int32_t kN = Inputs::n;
// 501 bins read 1002 of the 1003 floats, so the last float of each input never enters a complex
// slot.
constexpr int32_t kBins = Inputs::n / 2;

const SlotCase kSlotCases[] = {
    {"setZero", [](const VectorOps& t, const Inputs& in) { auto v = in.a; t.setZero(v.data(), kN); return v; }, 0, 0},
    {"maxIndex",
     [](const VectorOps& t, const Inputs& in) {
         float m;
         int32_t i;
         t.maxIndex(in.a.data(), &m, &i, kN);
         // The index is converted to float, which is exact below 2^24. With 0 ulps allowed, both
         // the value and its position must match.
         return std::vector<float>{m, static_cast<float>(i)};
     },
     0, 0},
    {"minIndex",
     [](const VectorOps& t, const Inputs& in) {
         float m;
         int32_t i;
         t.minIndex(in.a.data(), &m, &i, kN);
         return std::vector<float>{m, static_cast<float>(i)};
     },
     0, 0},
    {"mean", [](const VectorOps& t, const Inputs& in) { float m; t.mean(in.p.data(), &m, kN); return std::vector<float>{m}; }, 0, 1e-4},
    {"stdDev", [](const VectorOps& t, const Inputs& in) { float m; t.stdDev(in.p.data(), &m, kN); return std::vector<float>{m}; }, 0, 1e-4},
    {"rms", [](const VectorOps& t, const Inputs& in) { float m; t.rms(in.a.data(), &m, kN); return std::vector<float>{m}; }, 0, 1e-4},
    {"maxElementwise", [](const VectorOps& t, const Inputs& in) { auto v = in.a; t.maxElementwise(v.data(), in.b.data(), kN); return v; }, 0, 0},
    {"add", [](const VectorOps& t, const Inputs& in) { auto v = in.a; t.add(v.data(), in.b.data(), kN); return v; }, 0, 0},
    {"addConst", [](const VectorOps& t, const Inputs& in) { auto v = in.a; t.addConst(v.data(), 0.375f, kN); return v; }, 0, 0},
    {"sub", [](const VectorOps& t, const Inputs& in) { auto v = in.a; t.sub(v.data(), in.b.data(), kN); return v; }, 0, 0},
    {"mul", [](const VectorOps& t, const Inputs& in) { auto v = in.a; t.mul(v.data(), in.b.data(), kN); return v; }, 0, 0},
    {"mulConst", [](const VectorOps& t, const Inputs& in) { auto v = in.a; t.mulConst(v.data(), -1.75f, kN); return v; }, 0, 0},
    {"div", [](const VectorOps& t, const Inputs& in) { auto v = in.a; t.div(v.data(), in.b.data(), kN); return v; }, 2, 0},
    {"mulAcc", [](const VectorOps& t, const Inputs& in) { auto v = in.a; t.mulAcc(v.data(), in.b.data(), in.c.data(), kN); return v; }, 0, 0},
    {"abs", [](const VectorOps& t, const Inputs& in) { auto v = in.a; t.abs(v.data(), kN); return v; }, 0, 0},
    {"exp",
     [](const VectorOps& t, const Inputs& in) {
         // Inputs stay below 2048 in magnitude, so after the division by 32 they are under 64,
         // inside the range where expAboveTheSaturationLimit shows the kernel saturating.
         auto v = in.a;
         for (float& e : v)
             e = e / 32; // below the saturation limits
         t.exp(v.data(), kN);
         return v;
     },
     6, 0},
    {"sqrt", [](const VectorOps& t, const Inputs& in) { auto v = in.p; t.sqrt(v.data(), kN); return v; }, 3, 0},
    {"lnThresholded", [](const VectorOps& t, const Inputs& in) { auto v = in.a; t.lnThresholded(v.data(), 0.01f, 0.5f, kN); return v; }, 5, 0},
    {"dot", [](const VectorOps& t, const Inputs& in) { float d; t.dot(in.p.data(), in.c.data(), &d, kN); return std::vector<float>{d}; }, 0, 2e-4},
    {"thresholdBelow", [](const VectorOps& t, const Inputs& in) { auto v = in.a; t.thresholdBelow(v.data(), 0.1f, -3.0f, kN); return v; }, 0, 0},
    {"thresholdAbove", [](const VectorOps& t, const Inputs& in) { auto v = in.a; t.thresholdAbove(v.data(), 0.1f, 3.0f, kN); return v; }, 0, 0},
    {"splitToPacked",
     [](const VectorOps& t, const Inputs& in) { std::vector<float> v(1000); t.splitToPacked(v.data(), in.a.data(), in.b.data(), 1000); return v; }, 0, 0},
    {"packedToSplit",
     [](const VectorOps& t, const Inputs& in) {
         // 1000 packed floats give 501 reals and 499 imaginaries. The two outputs are joined, so
         // one comparison covers both.
         std::vector<float> re(501), im(499);
         t.packedToSplit(re.data(), im.data(), in.a.data(), 1000);
         re.insert(re.end(), im.begin(), im.end());
         return re;
     },
     0, 0},
    {"complexAdd", [](const VectorOps& t, const Inputs& in) { auto v = in.a; TableInForce f(t); t.complexAdd(v.data(), in.b.data(), kBins); return v; }, 0, 0},
    {"complexMul", [](const VectorOps& t, const Inputs& in) { auto v = in.a; t.complexMul(v.data(), in.b.data(), kBins); return v; }, 0, 0},
    {"complexPhase",
     [](const VectorOps& t, const Inputs& in) {
         // A copy of the source, appended to the output, so the comparison also proves that the
         // source is unchanged.
         auto src = in.a;
         std::vector<float> v(kBins);
         t.complexPhase(v.data(), src.data(), kBins);
         v.insert(v.end(), src.begin(), src.end()); // src comes back whole
         return v;
     },
     3, 0},
    {"complexMulAcc", [](const VectorOps& t, const Inputs& in) { auto v = in.a; t.complexMulAcc(v.data(), in.b.data(), in.c.data(), kBins); return v; }, 0, 0},
    {"complexMagnitude",
     [](const VectorOps& t, const Inputs& in) {
         auto src = in.a;
         std::vector<float> v(kBins);
         t.complexMagnitude(v.data(), src.data(), kBins);
         v.insert(v.end(), src.begin(), src.end());
         return v;
     },
     3, 0},
    {"complexMagnitudeInPlace",
     [](const VectorOps& t, const Inputs& in) {
         // Destination and source are the same buffer. Only the first kBins floats are the result.
         auto v = in.a;
         t.complexMagnitude(v.data(), v.data(), kBins);
         v.resize(kBins);
         return v;
     },
     3, 0},
    {"complexConjugate", [](const VectorOps& t, const Inputs& in) { auto v = in.a; t.complexConjugate(v.data(), 1000); return v; }, 0, 0},
    {"wrapPhase",
     [](const VectorOps& t, const Inputs& in) {
         // Tripling spreads the phases to about ±6000, far past ±π, so wrapping runs many turns
         // per value, and the result must still be bit for bit.
         std::vector<float> v(kN), src(kN);
         for (int32_t i = 0; i < kN; ++i)
             src[i] = in.a[i] * 3.0f;
         t.wrapPhase(v.data(), src.data(), kN);
         return v;
     },
     0, 0},
    {"sinCos",
     [](const VectorOps& t, const Inputs& in) {
         // Sines and cosines are joined into one vector for the comparison.
         std::vector<float> s(kN), c(kN);
         t.sinCos(s.data(), c.data(), in.a.data(), kN);
         s.insert(s.end(), c.begin(), c.end());
         return s;
     },
     2, 0},
};

// One slot case paired with one SIMD level, as a test parameter.
struct SlotAtLevel {
    int32_t level;
    SlotCase slot;
};
std::ostream& operator<<(std::ostream& os, const SlotAtLevel& c)
{
    return os << c.slot.name << " at " << c.level;
}

// The four SIMD levels times every slot. The portable level is the reference, not a case. Levels
// missing on this processor skip when the test runs.
std::vector<SlotAtLevel> slotsAtLevels()
{
    std::vector<SlotAtLevel> v;
    for (int32_t level : {kVectorOpsAvx, kVectorOpsSse4, kVectorOpsSse3, kVectorOpsSse2})
        for (const SlotCase& s : kSlotCases)
            v.push_back({level, s});
    return v;
}

class SlotAgainstPortable : public ::testing::TestWithParam<SlotAtLevel> {};

TEST_P(SlotAgainstPortable, WithinTheBoundOfItsKernel)
{
    const SlotAtLevel& c = GetParam();
    const VectorOps* simd = tableFor(c.level);
    const VectorOps* portable = tableFor(kVectorOpsGeneric);
    // A level either side lacks means no comparison can be made.
    if (simd == nullptr || portable == nullptr)
        GTEST_SKIP() << "this processor has no level " << c.level;
    const Inputs in;
    // Both tables run the same slot on the same inputs.
    const std::vector<float> got = c.slot.run(*simd, in), want = c.slot.run(*portable, in);
    ASSERT_EQ(got.size(), want.size());
    // A positive relative bound replaces the ulp bound. For example, mean with 1e-4 allows 0.0001
    // around a portable 1.0.
    for (size_t i = 0; i < got.size(); ++i) {
        if (c.slot.relative > 0)
            EXPECT_LE(std::fabs(got[i] - want[i]), c.slot.relative * std::fabs(want[i])) << i << ": " << got[i] << " vs " << want[i];
        else
            EXPECT_LE(ulps(got[i], want[i]), c.slot.ulps) << i << ": " << got[i] << " vs " << want[i];
    }
}

// Names come out as, for example, addLevel6.
INSTANTIATE_TEST_SUITE_P(Levels, SlotAgainstPortable, ::testing::ValuesIn(slotsAtLevels()),
                         [](const ::testing::TestParamInfo<SlotAtLevel>& info) {
                             return std::string(info.param.slot.name) + "Level" + std::to_string(info.param.level);
                         });

class LevelSlots : public ::testing::TestWithParam<int32_t> {};

// The slots that stay portable, the FFT factories, the alignment, and the
// examples of the binding.
TEST_P(LevelSlots, BindingOfTheLevel)
{
    const int32_t level = GetParam();
    const VectorOps* t = tableFor(level);
    if (t == nullptr)
        GTEST_SKIP() << "this processor has no level " << level;
    // These slots stay the portable functions at every SIMD level. Function pointers are compared,
    // not results.
    EXPECT_EQ(t->free, &generic::free);
    EXPECT_EQ(t->splitToPacked, &generic::splitToPacked);
    EXPECT_EQ(t->packedToSplit, &generic::packedToSplit);
    EXPECT_EQ(t->complexAdd, &generic::complexAdd);
    EXPECT_EQ(t->noOp, &generic::noOp);
    EXPECT_EQ(t->complexConjugate, &generic::complexConjugate);
    EXPECT_EQ(t->doubleCount, &generic::doubleCount);
    EXPECT_EQ(t->doubleCountPlusOne, &generic::doubleCountPlusOne);
    EXPECT_EQ(t->fftCreate, fftOfLevel(level).create);
    EXPECT_EQ(t->fftDestroy, fftOfLevel(level).destroy);
    // At least this slot must be a kernel; the portable level is left out of the instantiation,
    // since this check would fail there.
    EXPECT_NE(t->add, &generic::add);
    float* p = t->alloc(5);
    // The AVX level aligns to 32 bytes, and every other SIMD level to 16.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (level == kVectorOpsAvx ? 32u : 16u), 0u);
    t->free(&p);
    // Traced: the magnitude of bin 0 is 3, from -3 alone, so the 7 in float 1 does not enter it.
    // Bin 1, from 3 and 4, gives 5.
    float spectrum[] = {-3, 7, 3, 4}, magnitudes[2];
    t->complexMagnitude(magnitudes, spectrum, 2);
    // {3, 5} up to the last bits of the root estimate.
    EXPECT_LE(ulps(magnitudes[0], 3.0f), 2);
    EXPECT_LE(ulps(magnitudes[1], 5.0f), 2);
    EXPECT_EQ(spectrum[1], 7.0f);
    // 4096 squares of 0.5 sum exactly to 1024, the mean is 0.25, and its root is 0.5. Every step
    // is exact, so equality is required.
    std::vector<float> half(4096, 0.5f);
    float rms = 0;
    t->rms(half.data(), &rms, 4096);
    EXPECT_EQ(rms, 0.5f);
    float kept = 9.0f;
    // A count of 0 must come back as a negative return.
    EXPECT_LT(t->rms(half.data(), &kept, 0), 0);
    EXPECT_EQ(kept, 9.0f); // a rejected count leaves the output alone
    float phases[2];
    // The same two-bin layout as above. Float 1 must be left as it was, and bin 0 must give float
    // π exactly at every level.
    float packed[] = {2, 5, 0, -2};
    t->complexPhase(phases, packed, 2);
    EXPECT_EQ(phases[0], 3.14159274f);
    EXPECT_EQ(packed[1], 5.0f);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelSlots, ::testing::Values(kVectorOpsAvx, kVectorOpsSse4, kVectorOpsSse3, kVectorOpsSse2));

// ---- the scaled magnitudes -------------------------------------------------

class LevelScaledMagnitude : public ::testing::TestWithParam<int32_t> {};

// The one pass gives the level's complexMagnitude then mulConst bit for bit,
// in place and not, for the constants mulConst treats apart (0 and 1) and
// others, over pairs with exact groups among them; a pair of two levels'
// slots has no fused form.
TEST_P(LevelScaledMagnitude, IsTheLevelsTwoCalls)
{
    // Unlike the other suites, this one includes the portable level.
    const int32_t level = GetParam();
    const VectorOps* t = tableFor(level);
    if (t == nullptr)
        GTEST_SKIP() << "this processor has no level " << level;
    // Asks for the fused form of this pair of slots, which must exist for a level's own pair.
    const ScaledMagnitudeOp scaled = scaledMagnitudeFor(t->complexMagnitude, t->mulConst);
    ASSERT_NE(scaled, nullptr);
    // The portable level is paired with the current level, and every other level with the portable
    // one. When both resolve to the same table, no mixed pair exists.
    const VectorOps* other = tableFor(level == kVectorOpsGeneric ? currentVectorOpsLevel() : kVectorOpsGeneric);
    if (other != nullptr && other != t) {
        EXPECT_EQ(scaledMagnitudeFor(t->complexMagnitude, other->mulConst), nullptr);
    }
    const Inputs in;
    std::vector<float> src(in.a);
    // Zero of both signs; 3e19, whose square (9e38) overflows float; infinity; NaN; and 1e-25,
    // whose square underflows to zero.
    const float special[] = {0.0f, -0.0f, 3e19f, std::numeric_limits<float>::infinity(), std::nanf(""), 1e-25f};
    for (int32_t k = 0; k < 6; ++k)
        src[static_cast<size_t>(2 * (11 * k + 5))] = special[k];
    // Counts of 1, 2, 5, 9 and 31 exercise short and tail paths. 497 stays within the 501 bins the
    // inputs hold.
    for (int32_t bins : {1, 2, 5, 9, 31, 64, 497}) {
        // 2/16384 is a power of two, so scaling by it is exact. 0 and 1 are the constants mulConst
        // handles apart, and -1.5 is an ordinary constant.
        for (float c : {2.0f / 16384.0f, 1.0f, 0.0f, -1.5f}) {
            SCOPED_TRACE("bins " + std::to_string(bins) + ", c " + std::to_string(c));
            // Each path gets its own copy of the source, so no call sees another's writes.
            std::vector<float> twoSrc(src), want(static_cast<size_t>(bins)), oneSrc(src),
                got(static_cast<size_t>(bins)), inPlaceTwo(src), inPlaceOne(src);
            t->complexMagnitude(want.data(), twoSrc.data(), bins);
            t->mulConst(want.data(), c, bins);
            scaled(got.data(), oneSrc.data(), c, bins);
            t->complexMagnitude(inPlaceTwo.data(), inPlaceTwo.data(), bins);
            t->mulConst(inPlaceTwo.data(), c, bins);
            scaled(inPlaceOne.data(), inPlaceOne.data(), c, bins);
            for (size_t i = 0; i < src.size(); ++i) {
                // The whole buffer is compared, not just the results: the fused pass must leave
                // the source, and the in-place buffer, exactly as the two calls do.
                ASSERT_EQ(bits(oneSrc[i]), bits(twoSrc[i])) << "source " << i;
                ASSERT_EQ(bits(inPlaceOne[i]), bits(inPlaceTwo[i])) << "in place " << i;
            }
            for (size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(bits(got[i]), bits(want[i])) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelScaledMagnitude,
                         ::testing::Values(kVectorOpsAvx, kVectorOpsSse4, kVectorOpsSse3,
                                           kVectorOpsSse2, kVectorOpsGeneric));

// ---- counts past the int32 byte count of a fill ------------------------------

// setZero, and mulConst by 0 and by 2, over more floats than an int32 byte
// count holds (2^29 + 1003), straight through the kernels at every level:
// the start and the end of the array are written, once, and nothing before
// it. The first touch of the pages is most of the time, so the levels share
// one range, at whose guard page the array ends, in one case (the cases of
// a binary are shared out among processes).
TEST(LevelLongFill, ReachesTheEndOfTheArrayAtEveryLevel)
{
    // 2^29 + 1003 floats are 2^31 + 4012 bytes, which is past INT32_MAX.
    constexpr int32_t kCount = (1 << 29) + 1003;
    const kerneltest::RepeatedMapping m(size_t{kCount} * sizeof(float));
    ASSERT_TRUE(m.made());
    // The last float of the array is the last one before the guard page.
    float* a = m.endingAtGuard<float>(kCount);
    // The first and the last window hold the array's start and end; the
    // middle ones show one shared window, whose floats the last write sets.
    const auto expectEnds = [&](float within, float before) {
        const float* first = reinterpret_cast<const float*>(m.window(0));
        // The array's offset into the first window, in floats.
        const size_t head = static_cast<size_t>(a - first);
        for (size_t i = 0; i < m.windowBytes(0) / sizeof(float); ++i)
            ASSERT_EQ(bits(first[i]), bits(i < head ? before : within)) << i << " of the first window";
        const float* last = reinterpret_cast<const float*>(m.window(m.windows() - 1));
        for (size_t i = 0; i < m.windowBytes(m.windows() - 1) / sizeof(float); ++i)
            ASSERT_EQ(bits(last[i]), bits(within)) << i << " of the last window";
    };
    for (const int32_t level :
         {kVectorOpsAvx, kVectorOpsSse4, kVectorOpsSse3, kVectorOpsSse2, kVectorOpsGeneric}) {
        const VectorOps* t = tableFor(level);
        if (t == nullptr)
            continue; // this processor has no such level
        SCOPED_TRACE("level " + std::to_string(level));
        // The fill is renewed before each call, so each check sees only that call's writes.
        m.fill(1.5f);
        t->setZero(a, kCount);
        expectEnds(0.0f, 1.5f);
        m.fill(2.5f);
        // 2.5 times 0 is 0, and 1.5 times 2 is 3, both exact. A second multiplication of any float
        // by 2 would show as 6, so the check also proves each float is written once.
        t->mulConst(a, 0.0f, kCount);
        expectEnds(0.0f, 2.5f);
        m.fill(1.5f);
        t->mulConst(a, 2.0f, kCount);
        expectEnds(3.0f, 1.5f);
    }
}

// ---- order of the dot product --------------------------------------------

class LevelDotOrder : public ::testing::TestWithParam<int32_t> {};

// The order dotOrderOf describes, and the short dot made in place of a call,
// give the level's dot bit for bit, for every length up to the model's limit
// and every placement of both arrays within 32 bytes. The values spread over many binades and both signs, so that another
// order of the additions would show in the last bits.
TEST_P(LevelDotOrder, GivesTheLevelsDotBitForBit)
{
    const int32_t level = GetParam();
    const VectorOps* t = tableFor(level);
    if (t == nullptr)
        GTEST_SKIP() << "this processor has no level " << level;
    // Lengths from 1 up to the model's limit are tested.
    constexpr int32_t kLength = DotOrder::kMaxLength;
    // Eight spare floats keep offsets of up to 7 floats (28 bytes) in bounds.
    float* a = t->alloc(kLength + 8);
    float* b = t->alloc(kLength + 8);
    uint32_t state = 12345;
    // A 32-bit linear congruential step, wrapping modulo 2^32. The fixed seed makes every run see
    // the same data.
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state;
    };
    // The mantissa is in [1, 2) from the top 23 bits. Exponents of -4 to 4 give magnitudes from
    // 2^-4 up to just under 2^5, with a random sign.
    const auto value = [&] {
        const float mantissa = 1.0f + static_cast<float>(next() >> 9) / 8388608.0f;
        const float v = std::ldexp(mantissa, static_cast<int>(next() % 9) - 4);
        return next() % 2 == 0 ? v : -v;
    };
    // Counts cases where a plain left-to-right sum differs from the level's dot. Without such
    // cases, a wrong order could pass unnoticed.
    int32_t orderMatters = 0;
    for (int32_t i = 0; i < kLength + 8; ++i) {
        a[i] = value();
        b[i] = value();
    }
    for (int32_t n = 1; n <= kLength; ++n) {
        for (int32_t ao = 0; ao < 8; ++ao) {
            for (int32_t bo = 0; bo < 8; ++bo) {
                DotOrder order;
                // The model must cover every length from 1 to kLength, at every offset.
                ASSERT_TRUE(dotOrderOf(level, a + ao, b + bo, n, order));
                float expected = 0.0f;
                t->dot(a + ao, b + bo, &expected, n);
                const float modelled = dotInOrder(order, a + ao, b + bo);
                ASSERT_EQ(bits(modelled), bits(expected))
                    << "n " << n << ", offsets " << ao << " and " << bo;
                // Up to kShortDot, both the direct short dot and the function chosen for n must
                // also match.
                if (n <= kShortDot) {
                    ASSERT_EQ(bits(shortDot(level, a + ao, b + bo, n)), bits(expected))
                        << "short, n " << n << ", offsets " << ao << " and " << bo;
                    ASSERT_EQ(bits(shortDotFor(level, n)(a + ao, b + bo)), bits(expected))
                        << "unrolled, n " << n << ", offsets " << ao << " and " << bo;
                }
                float plain = 0.0f;
                for (int32_t i = 0; i < n; ++i)
                    plain = plain + a[ao + i] * b[bo + i];
                // Compares the plain sum's bits, not its value.
                orderMatters += bits(plain) != bits(expected) ? 1 : 0;
            }
        }
    }
    DotOrder order;
    // A length of zero, or one past the limit, has no order to describe.
    EXPECT_FALSE(dotOrderOf(level, a, b, 0, order));
    EXPECT_FALSE(dotOrderOf(level, a, b, kLength + 1, order));
    // At the SIMD levels the data tell the orders apart.
    if (level != kVectorOpsGeneric) {
        EXPECT_GT(orderMatters, 0);
    }
    // Freed through the same table that allocated the arrays.
    t->free(&a);
    t->free(&b);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelDotOrder,
                         ::testing::Values(kVectorOpsAvx, kVectorOpsSse4, kVectorOpsSse3,
                                           kVectorOpsSse2, kVectorOpsGeneric));

// ---- documented differences -------------------------------------------------

// One call on a few floats; the kernel's result and the portable one.
struct DifferenceCase {
    const char* name;
    std::vector<float> (*run)(const VectorOps&);
    std::vector<uint32_t> simd, portable; // bits; 0xFFFFFFFF: any NaN
};

// A sentinel in the expected bits, never compared as a pattern: expectBits accepts any NaN in its
// place.
constexpr uint32_t kAnyNaN = 0xFFFFFFFFu;

// Traced from the cases. maxIndex on values all below the portable start value: the kernel finds
// -1e38 at index 0, while the portable code returns -1e37 with index 0. minIndex: the kernel finds
// 1e38 at index 1, while the portable code returns 1e37 with index 0. Dividing by -0 gives the two
// sides infinities of opposite sign. The exp kernel gives infinity for 88 and 0 for -87.5, where
// expf is finite.
const DifferenceCase kDifferences[] = {
    {"thresholdBelowReplacesNaN",
     [](const VectorOps& t) { std::vector<float> v{fromBits(0x7FC00000u), 5.0f}; t.thresholdBelow(v.data(), 1.0f, 2.0f, 2); return v; },
     {0x40000000u, 0x40A00000u}, {kAnyNaN, 0x40A00000u}},
    {"lnThresholdedOfNaN",
     [](const VectorOps& t) { std::vector<float> v{fromBits(0x7FC00000u)}; t.lnThresholded(v.data(), 1.0f, 1.0f, 1); return v; },
     {0x00000000u}, {kAnyNaN}},
    {"maxElementwiseNaNInA",
     [](const VectorOps& t) { std::vector<float> a{fromBits(0x7FC00000u)}, b{1.0f}; t.maxElementwise(a.data(), b.data(), 1); return a; },
     {kAnyNaN}, {0x3F800000u}},
    {"maxElementwiseNaNInB",
     [](const VectorOps& t) { std::vector<float> a{1.0f}, b{fromBits(0x7FC00000u)}; t.maxElementwise(a.data(), b.data(), 1); return a; },
     {0x3F800000u}, {kAnyNaN}},
    {"maxElementwiseZeroTie",
     [](const VectorOps& t) { std::vector<float> a{-0.0f}, b{0.0f}; t.maxElementwise(a.data(), b.data(), 1); return a; },
     {0x80000000u}, {0x00000000u}},
    {"maxIndexBelowTheStartValue",
     [](const VectorOps& t) {
         // Every element lies below -1e37, the value the portable result reports.
         std::vector<float> a{-1e38f, -2e38f, -1e38f};
         float m;
         int32_t i;
         t.maxIndex(a.data(), &m, &i, 3);
         return std::vector<float>{m, static_cast<float>(i)};
     },
     {bits(-1e38f), 0x00000000u}, {bits(-1e37f), 0x00000000u}},
    {"minIndexAboveTheStartValue",
     [](const VectorOps& t) {
         // Every element lies above 1e37, the value the portable result reports.
         std::vector<float> a{2e38f, 1e38f, 3e38f};
         float m;
         int32_t i;
         t.minIndex(a.data(), &m, &i, 3);
         return std::vector<float>{m, static_cast<float>(i)};
     },
     {bits(1e38f), bits(1.0f)}, {bits(1e37f), 0x00000000u}},
    {"divisionByMinusZero",
     [](const VectorOps& t) { std::vector<float> a{1.0f, -1.0f, 0.0f}, b{-0.0f, -0.0f, 0.0f}; t.div(a.data(), b.data(), 3); return a; },
     {0x7F800000u, 0xFF800000u, kAnyNaN}, {0xFF800000u, 0x7F800000u, kAnyNaN}},
    {"addConstZeroKeepsMinusZero",
     [](const VectorOps& t) { std::vector<float> a{-0.0f}; t.addConst(a.data(), 0.0f, 1); return a; },
     {0x80000000u}, {0x00000000u}},
    {"mulConstZeroOverInfinity",
     [](const VectorOps& t) { std::vector<float> a{kInf, -5.0f}; t.mulConst(a.data(), -0.0f, 2); return a; },
     {0x00000000u, 0x00000000u}, {kAnyNaN, 0x00000000u}},
    {"mulConstOneKeepsASignallingNaN",
     [](const VectorOps& t) { std::vector<float> a{fromBits(0x7F800001u)}; t.mulConst(a.data(), 1.0f, 1); return a; },
     {0x7F800001u}, {0x7FC00001u}},
    {"phaseOfZeroRealNegativeImaginary",
     [](const VectorOps& t) { std::vector<float> s{1, 1, 0, -2}, d(2); t.complexPhase(d.data(), s.data(), 2); return d; },
     {0x40490FDBu, 0xBFC90FDBu}, {0x40490FDBu, 0x3FC90FDBu}},
    {"expAboveTheSaturationLimit",
     [](const VectorOps& t) { std::vector<float> a{88.0f, -87.5f}; t.exp(a.data(), 2); return a; },
     {0x7F800000u, 0x00000000u}, {bits(expf(88.0f)), bits(expf(-87.5f))}},
};

// One difference case paired with one SIMD level, as a test parameter.
struct DifferenceAtLevel {
    int32_t level;
    DifferenceCase difference;
};
std::ostream& operator<<(std::ostream& os, const DifferenceAtLevel& c)
{
    return os << c.difference.name << " at " << c.level;
}

// Every difference is checked at each of the four SIMD levels.
std::vector<DifferenceAtLevel> differencesAtLevels()
{
    std::vector<DifferenceAtLevel> v;
    for (int32_t level : {kVectorOpsAvx, kVectorOpsSse4, kVectorOpsSse3, kVectorOpsSse2})
        for (const DifferenceCase& d : kDifferences)
            v.push_back({level, d});
    return v;
}

class DocumentedDifference : public ::testing::TestWithParam<DifferenceAtLevel> {};

// Compares bit patterns exactly, except where the sentinel asks only for a NaN.
void expectBits(const std::vector<float>& got, const std::vector<uint32_t>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        if (want[i] == kAnyNaN)
            EXPECT_TRUE(std::isnan(got[i])) << what << " " << i << ": " << got[i];
        else
            EXPECT_EQ(bits(got[i]), want[i]) << what << " " << i << ": " << got[i];
    }
}

TEST_P(DocumentedDifference, KernelAndPortableResults)
{
    const DifferenceAtLevel& c = GetParam();
    const VectorOps* simd = tableFor(c.level);
    const VectorOps* portable = tableFor(kVectorOpsGeneric);
    if (simd == nullptr || portable == nullptr)
        GTEST_SKIP() << "this processor has no level " << c.level;
    // Both sides are pinned, so a change to either the kernel or the portable code shows.
    expectBits(c.difference.run(*simd), c.difference.simd, "kernel");
    expectBits(c.difference.run(*portable), c.difference.portable, "portable");
}

INSTANTIATE_TEST_SUITE_P(Levels, DocumentedDifference, ::testing::ValuesIn(differencesAtLevels()),
                         [](const ::testing::TestParamInfo<DifferenceAtLevel>& info) {
                             return std::string(info.param.difference.name) + "Level" + std::to_string(info.param.level);
                         });

// ---- the engine at every level ----------------------------------------------

struct SignalCase {
    const char* name;
    // tonic and mode feed both the rendered cadence and the key text the top rank must match.
    int tonic, mode;
    float tuning;
    testing::Waveform waveform;
};
std::ostream& operator<<(std::ostream& os, const SignalCase& c)
{
    return os << c.name;
}

class EngineAtEveryLevel : public ::testing::TestWithParam<SignalCase> {};

// The same ranking of all 24 keys with both profile sets and a tuning
// within 0.01 Hz of the portable level's.
TEST_P(EngineAtEveryLevel, SameKeysAndTuning)
{
    const SignalCase& c = GetParam();
    testing::Signal s;
    s.tuning = c.tuning;
    s.waveform = c.waveform;
    // One mono rendering, shared by every level.
    const std::vector<float> mono = testing::render(testing::cadence(c.tonic, c.mode), s);
    const VectorOps* portableTable = tableFor(kVectorOpsGeneric);
    ASSERT_NE(portableTable, nullptr);
    testing::Analysis portable;
    {
        TableInForce f(*portableTable);
        // The portable analysis is the reference for every other level.
        portable = testing::analyseSignal({mono, mono}, s.sampleRate);
    }
    // The reference must itself put the rendered key first, so the levels are compared against a
    // correct answer.
    ASSERT_EQ(portable.keys[0][0], testing::keyText(c.tonic, c.mode));
    for (const LevelTable& t : levelTables()) {
        // The portable level is the reference, not a case.
        if (t.level == kVectorOpsGeneric)
            continue;
        TableInForce f(t.table);
        // The same channel goes in as both sides of a stereo input.
        const testing::Analysis a = testing::analyseSignal({mono, mono}, s.sampleRate);
        for (int set = 0; set < 2; ++set) {
            // The whole ranking must match exactly; only the tuning has a tolerance.
            EXPECT_EQ(a.keys[set], portable.keys[set]) << "level " << t.level << " set " << set;
            EXPECT_NEAR(a.tuning[set], portable.tuning[set], 0.01f) << "level " << t.level << " set " << set;
        }
    }
}

// Tunings of 432 and 446 Hz test the tuning estimate away from 440.
INSTANTIATE_TEST_SUITE_P(
    Signals, EngineAtEveryLevel,
    ::testing::Values(SignalCase{"CMajorSine", 0, 0, 440.0f, testing::Waveform::Sine},
                      SignalCase{"AMinorSawtooth", 9, 1, 440.0f, testing::Waveform::Sawtooth},
                      SignalCase{"FSharpMajorSawtooth", 6, 0, 440.0f, testing::Waveform::Sawtooth},
                      SignalCase{"EbMinorAt432", 3, 1, 432.0f, testing::Waveform::Sine},
                      SignalCase{"GMajorAt446", 7, 0, 446.0f, testing::Waveform::Sawtooth}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace varnel
