// The level dispatch: the three-operand add and subtract entries (rows of
// the two-source harness, statuses, the streaming path of the SSE loop),
// Sse3Lea against its Sse3 twin, the entry tables' contents, and
// the stubs at every index, refused ones included, on fake processors and
// from a static initialiser that runs before the slot mask is filled.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kernels/variants/variants.h"
#include "kernels/vector/cpu_features.h"
#include "tests/kernels/fake_cpu.h"
#include "tests/kernels/variants/binary.h"
#include "tests/kernels/variants/values.h"

namespace varianttest {
namespace {

using SimdKernels::ComplexBinaryEntry;
using SimdKernels::ComplexF32;
using SimdKernels::ComplexUnaryEntry;
using SimdKernels::KernelStatus;

using ThreeOperandFn = KernelStatus (*)(const float*, const float*, float*, int32_t);
using UncheckedFn = void (*)(const float*, const float*, float*, int32_t);
using UnaryEntryFn = KernelStatus (*)(const float*, float*, int32_t);

// Tests the level-dispatched complex kernels and the three-operand float kernels. Two-source
// harness rows check add3, sub3, their unchecked forms and the complex add and subtract bit for
// bit against a single rounding. Parameterised suites fix each entry's status order, and direct
// tests compare Sse3Lea against Sse3 and drive the SSE loop across its streaming switch. The entry
// tables are checked slot by slot. The ByLevel stubs are compared with the table entry they
// forward to at every index, on fake processors and from an early static initialiser. The
// constants are the statuses expected: -6 for a bad count, -8 for a null pointer, 36 for a refused
// slot.
constexpr KernelStatus kBadLength = -6, kNullPointer = -8, kRefused = 36;

// dst = a + b, or dst = b - a, one rounding each.
template <bool kSubtract> float combine(float a, float b) { return kSubtract ? b - a : a + b; }

// Two NaN operands give one of them, quieted: IEEE leaves open which, and
// an addition's operands may come in either order.
bool eitherNaN(float a, float b, float got) {
    // This is the quiet bit of a binary32 NaN. A quieted operand keeps its other bits, so the
    // result must equal one operand's bits ORed with it.
    const uint32_t quiet = 0x00400000u;
    return std::isnan(a) && std::isnan(b) && (bits(got) == (bits(a) | quiet) || bits(got) == (bits(b) | quiet));
}

// The pool adds the largest finite magnitudes of both signs, so pairs such as max + max round to
// infinity and max + -max give zero.
std::vector<float> operandPool(float scale) {
    std::vector<float> p = floatPool(scale);
    p.push_back(std::numeric_limits<float>::max());
    p.push_back(-std::numeric_limits<float>::max());
    return p;
}

// Float rows: `checked` entries return 0 for every valid call.
template <bool kSubtract, bool kChecked> Row floatRow(const char* family) {
    return binaryRow<float>(family, {8, {11, 10, 12}}, [](const Member& m) {
        BinaryCase<float> c;
        c.label = kSubtract ? "b - a" : "a + b";
        if constexpr (kChecked) {
            const auto fn = m.as<ThreeOperandFn>();
            // The status is widened to int64_t for the harness, and c.result below requires it to
            // be 0.
            c.call = [fn](const float* a, const float* b, float* d, int32_t n) -> int64_t { return fn(a, b, d, n); };
            c.result = [](const std::vector<float>&, const std::vector<float>&) -> int64_t { return 0; };
        } else {
            const auto fn = m.as<UncheckedFn>();
            // Unchecked entries return nothing, so the wrapper reports 0 and the case sets no
            // result.
            c.call = [fn](const float* a, const float* b, float* d, int32_t n) -> int64_t {
                fn(a, b, d, n);
                return 0;
            };
        }
        c.check = [](const float& a, const float& b, const float& got, std::string* why) {
            const float e = combine<kSubtract>(a, b);
            // Exact bits are required; the only allowance is the two-NaN rule, under which either
            // operand's quieted NaN is accepted.
            if (sameBits(e, got) || eitherNaN(a, b, got)) {
                return true;
            }
            *why = "expected " + describe(e);
            return false;
        };
        c.poolA = operandPool(1.0f);
        c.poolB = operandPool(3.0f);
        return std::vector<BinaryCase<float>>{c};
    });
}

// Complex rows: n counts complex values, two floats each.
template <bool kSubtract> Row complexRow(const char* family) {
    return binaryRow<ComplexF32>(family, {4, {5, 6}}, [](const Member& m) {
        const auto fn = m.as<ThreeOperandFn>();
        BinaryCase<ComplexF32> c;
        c.label = kSubtract ? "b - a" : "a + b";
        c.call = [fn](const ComplexF32* a, const ComplexF32* b, ComplexF32* d, int32_t n) -> int64_t {
            // The entry's n counts complex values; ComplexF32 arrays are handed over as
            // interleaved re, im floats.
            return fn(reinterpret_cast<const float*>(a), reinterpret_cast<const float*>(b), reinterpret_cast<float*>(d),
                      n);
        };
        c.result = [](const std::vector<ComplexF32>&, const std::vector<ComplexF32>&) -> int64_t { return 0; };
        c.check = [](const ComplexF32& a, const ComplexF32& b, const ComplexF32& got, std::string* why) {
            // Real and imaginary parts combine independently, each with the same NaN allowance.
            const ComplexF32 e{combine<kSubtract>(a.re, b.re), combine<kSubtract>(a.im, b.im)};
            if ((sameBits(e.re, got.re) || eitherNaN(a.re, b.re, got.re)) &&
                (sameBits(e.im, got.im) || eitherNaN(a.im, b.im, got.im))) {
                return true;
            }
            *why = "expected " + describe(e);
            return false;
        };
        c.poolA = complexF32Pool(1.0f);
        c.poolB = complexF32Pool(2.0f);
        return std::vector<BinaryCase<ComplexF32>>{c};
    });
}

const bool levelEntryTestRegistered = addRows({
    floatRow<false, true>("add3"),
    floatRow<true, true>("sub3"),
    floatRow<false, false>("add3Unchecked"),
    floatRow<true, false>("sub3Unchecked"),
    complexRow<false>("addComplex3"),
    complexRow<true>("subComplex3"),
});

const bool levelEntryTestCovered = coverFamilies(
    {"addComplexF32ByLevel", "subComplexF32ByLevel", "magnitudeByLevel", "phaseByLevel", "magnitude", "phase"});

// ---- statuses --------------------------------------------------------------------

// A buffer of floats that shows whether anything was written.
struct Probe {
    // dst starts filled with -7, which differs from any sum or difference of 1.5 and 2.0, so any
    // write shows.
    std::vector<float> a = std::vector<float>(16, 1.5f), b = std::vector<float>(16, 2.0f),
                       d = std::vector<float>(16, -7.0f);
    bool dstUntouched() const {
        for (float x : d) {
            if (x != -7.0f) {
                return false;
            }
        }
        return true;
    }
};

class ThreeOperandStatus : public ::testing::TestWithParam<Member> {};

// The float entries test a, b, dst (-8), then the count (-6).
TEST_P(ThreeOperandStatus, PointersBeforeCount) {
    const auto fn = GetParam().as<ThreeOperandFn>();
    Probe p;
    // Each null pointer alone gives -8 even with a valid count.
    EXPECT_EQ(fn(nullptr, p.b.data(), p.d.data(), 4), kNullPointer);
    EXPECT_EQ(fn(p.a.data(), nullptr, p.d.data(), 4), kNullPointer);
    EXPECT_EQ(fn(p.a.data(), p.b.data(), nullptr, 4), kNullPointer);
    // With every pointer null and n = 0, the pointer check still wins: pointers are tested before
    // the count.
    EXPECT_EQ(fn(nullptr, nullptr, nullptr, 0), kNullPointer);
    EXPECT_EQ(fn(p.a.data(), p.b.data(), p.d.data(), 0), kBadLength);
    EXPECT_EQ(fn(p.a.data(), p.b.data(), p.d.data(), -5), kBadLength);
    EXPECT_EQ(fn(p.a.data(), p.b.data(), p.d.data(), INT32_MIN), kBadLength);
    // None of the rejected calls may have touched dst.
    EXPECT_TRUE(p.dstUntouched());
}

std::vector<Member> floatEntries() {
    std::vector<Member> out;
    // The parameters are every member of both float families, and each test is named by its
    // member's label.
    for (const char* f : {"add3", "sub3"}) {
        const std::vector<Member> m = membersOf(f);
        out.insert(out.end(), m.begin(), m.end());
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Entries, ThreeOperandStatus, ::testing::ValuesIn(floatEntries()),
                         [](const ::testing::TestParamInfo<Member>& info) { return info.param.label(); });

class ComplexStatus : public ::testing::TestWithParam<Member> {};

// The complex entries test the count first, then hand 2n floats on, which
// wraps to a refused count from 2^30 complex values.
TEST_P(ComplexStatus, CountFirstThenDoubledCount) {
    const auto fn = GetParam().as<ThreeOperandFn>();
    Probe p;
    // Here the order is reversed: with every pointer null, n = 0 gives -6, not -8.
    EXPECT_EQ(fn(nullptr, nullptr, nullptr, 0), kBadLength);
    EXPECT_EQ(fn(p.a.data(), p.b.data(), p.d.data(), -1), kBadLength);
    EXPECT_EQ(fn(p.a.data(), nullptr, p.d.data(), 1), kNullPointer);
    EXPECT_EQ(fn(p.a.data(), p.b.data(), nullptr, 1), kNullPointer);
    // A positive count passes the first check, so the null pointers are found before the doubled
    // count is tested.
    EXPECT_EQ(fn(nullptr, nullptr, nullptr, 1 << 30), kNullPointer);
    // Doubling wraps: 2^30 becomes INT32_MIN, 2^30 + 1 becomes INT32_MIN + 2, and INT32_MAX
    // becomes -2. All three are negative, hence -6.
    for (int32_t n : {1 << 30, (1 << 30) + 1, INT32_MAX}) {
        EXPECT_EQ(fn(p.a.data(), p.b.data(), p.d.data(), n), kBadLength) << n;
    }
    EXPECT_TRUE(p.dstUntouched());
    // Two complex values built from 1.5 and 2.0: add gives 3.5 in all four floats, and b - a gives
    // 0.5.
    EXPECT_EQ(fn(p.a.data(), p.b.data(), p.d.data(), 2), 0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(p.d[k], GetParam().family == "addComplex3" ? 3.5f : 0.5f);
    }
    EXPECT_EQ(p.d[4], -7.0f) << "two complex values are four floats";
}

std::vector<Member> complexEntries() {
    std::vector<Member> out;
    for (const char* f : {"addComplex3", "subComplex3"}) {
        const std::vector<Member> m = membersOf(f);
        out.insert(out.end(), m.begin(), m.end());
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Entries, ComplexStatus, ::testing::ValuesIn(complexEntries()),
                         [](const ::testing::TestParamInfo<Member>& info) { return info.param.label(); });

TEST(ThreeOperand, DocumentedResults) {
    // subComplex3 computes b - a, so (5 - 1, 5 - 2) = (4, 3).
    for (const Member& m : membersOf("subComplex3")) {
        const float a[2] = {1, 2}, b[2] = {5, 5};
        float d[2] = {0, 0};
        EXPECT_EQ(m.as<ThreeOperandFn>()(a, b, d, 1), 0);
        EXPECT_EQ(d[0], 4.0f) << m.qualifiedName();
        EXPECT_EQ(d[1], 3.0f) << m.qualifiedName();
    }
}

// Above 10922 blocks of eight after the head, the SSE loop streams its
// stores; both sides of the switch, every head length, both sources'
// alignments, give the exact sums.
TEST(ThreeOperand, StreamingSwitchOfTheSseLoop) {
    const size_t blocks = 10922;
    FaultCatcher catcher;
    using Loop = std::function<void(const float*, const float*, float*, int32_t)>;
    // Two loops are called raw and two through checked entries whose status must be 0.
    // Sse3Lea::sub3 is run on the same long path as the Sse3 loops.
    const std::vector<std::pair<Loop, bool>> loops = {
        {SimdKernels::Sse3::add3Unchecked, false},
        {SimdKernels::Sse3::sub3Unchecked, true},
        {[](const float* a, const float* b, float* d, int32_t n) { ASSERT_EQ(SimdKernels::Sse3::add3(a, b, d, n), 0); },
         false},
        {[](const float* a, const float* b, float* d, int32_t n) {
             ASSERT_EQ(SimdKernels::Sse3Lea::sub3(a, b, d, n), 0);
         },
         true},
    };
    for (const auto& [fn, subtract] : loops) {
        for (size_t extra : {size_t{0}, size_t{7}, size_t{8}, size_t{9}}) {
            for (size_t dO : {size_t{0}, size_t{4}, size_t{12}, size_t{2}}) {
                // head counts the floats before dst reaches a 16-byte boundary. Offset 4 gives 12
                // / 4 = 3, offset 12 gives 1 and offset 0 gives 0. Offset 2 never aligns a float,
                // so no head is counted.
                const size_t head = dO % 4 != 0 ? 0 : (16 - dO) % 16 / 4;
                // With extra 0 or 7 the loop sees exactly 10922 blocks (7 floats are left as a
                // tail). With 8 or 9 it sees 10923, which is past the switch.
                const size_t n = head + 8 * blocks + extra;
                PlacedArray a(n * 4), b(n * 4), d(n * 4);
                // a sits four bytes away from b and dst, so the two sources never share an
                // alignment.
                float* pa = reinterpret_cast<float*>(a.place(n * 4, Spot{(dO + 4) % 16}));
                float* pb = reinterpret_cast<float*>(b.place(n * 4, Spot{dO}));
                float* pd = reinterpret_cast<float*>(d.place(n * 4, Spot{dO}));
                Noise noise(n);
                std::vector<float> va(n), vb(n);
                // The values come from one Noise seeded with n, so each length gets its own data.
                for (size_t i = 0; i < n; ++i) {
                    va[i] = static_cast<float>(noise.ordinary());
                    vb[i] = static_cast<float>(noise.ordinary());
                }
                std::memcpy(pa, va.data(), n * 4);
                std::memcpy(pb, vb.data(), n * 4);
                ASSERT_TRUE(catcher.run([&] { fn(pa, pb, pd, static_cast<int32_t>(n)); }));
                for (size_t i = 0; i < n; ++i) {
                    // The expected value is one float rounding of the operands as stored.
                    const float e = subtract ? vb[i] - va[i] : va[i] + vb[i];
                    float got;
                    std::memcpy(&got, pd + i, 4);
                    ASSERT_TRUE(sameBits(e, got)) << "n=" << n << " dst offset " << dO << " element " << i;
                }
                ASSERT_TRUE(d.canariesIntact());
            }
        }
    }
}

// ---- Sse3Lea ----------------------------------------------------------------------

// Pairs with every special case of the magnitude and phase kernels.
std::vector<float> complexInputs(size_t pairs, uint64_t seed) {
    const std::vector<float> specials = floatPool(1.0f);
    Noise noise(seed);
    // Two floats per pair, so pairs complex values are produced.
    std::vector<float> v(2 * pairs);
    for (size_t i = 0; i < v.size(); ++i) {
        const uint64_t r = noise.next();
        // About one draw in three takes a special value from the pool, indexed by the same draw;
        // the rest are ordinary values from the noise.
        v[i] = r % 3 == 0 ? specials[r % specials.size()] : static_cast<float>(noise.ordinary());
    }
    return v;
}

// Same outputs bit for bit, same status, same MXCSR afterwards.
void expectTwins(UnaryEntryFn twin, UnaryEntryFn original, const char* what) {
    // 0x1F80 is the MXCSR default, with all exceptions masked and no flag set. 0x1FBF also sets
    // all six sticky flags, so the twins must leave identical flags from either start.
    for (uint32_t preset : {0x1F80u, 0x1FBFu}) {
        for (size_t n :
             {size_t{1}, size_t{3}, size_t{4}, size_t{7}, size_t{8}, size_t{9}, size_t{17}, size_t{40}, size_t{257}}) {
            for (size_t offset : {size_t{0}, size_t{4}, size_t{8}, size_t{2}}) {
                // The seed differs per length and offset (n = 9 with offset 4 gives 283), and both
                // twins read the same input.
                const std::vector<float> in = complexInputs(n, n * 31 + offset);
                std::vector<float> out[2];
                uint32_t csr[2];
                KernelStatus status[2];
                for (int k = 0; k < 2; ++k) {
                    // n outputs need n floats; the eight spare floats cover offsets of up to 8
                    // bytes. Offset 2 leaves dst misaligned for floats.
                    std::vector<char> buffer((n + 8) * 4);
                    float* d = reinterpret_cast<float*>(buffer.data() + offset);
                    const uint32_t saved = _mm_getcsr();
                    _mm_setcsr(preset);
                    status[k] = (k == 0 ? twin : original)(in.data(), d, static_cast<int32_t>(n));
                    csr[k] = _mm_getcsr();
                    _mm_setcsr(saved);
                    out[k].resize(n);
                    std::memcpy(out[k].data(), d, n * 4);
                }
                ASSERT_EQ(status[0], status[1]) << what;
                ASSERT_EQ(csr[0], csr[1]) << what << " n=" << n;
                ASSERT_EQ(std::memcmp(out[0].data(), out[1].data(), n * 4), 0) << what << " n=" << n;
            }
        }
    }
    float d[4] = {};
    const float in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Null pointers, zero counts and negative counts: only the statuses are compared here.
    EXPECT_EQ(twin(nullptr, d, 0), original(nullptr, d, 0)) << what;
    EXPECT_EQ(twin(in, nullptr, 2), original(in, nullptr, 2)) << what;
    EXPECT_EQ(twin(in, d, 0), original(in, d, 0)) << what;
    EXPECT_EQ(twin(in, d, -3), original(in, d, -3)) << what;
}

TEST(FourthCopy, MagnitudeAndPhaseAreTheirSse3Twins) {
    expectTwins(SimdKernels::Sse3Lea::magnitude, SimdKernels::Sse3::magnitude, "magnitude");
    expectTwins(SimdKernels::Sse3Lea::phase, SimdKernels::Sse3::phase, "phase");
}

TEST(FourthCopy, SubtractEntriesAreTheirSse3Twins) {
    namespace Sse3 = SimdKernels::Sse3;
    namespace Sse3Lea = SimdKernels::Sse3Lea;
    // The Lea entry must be a function of its own, not the Sse3 address.
    EXPECT_NE(erase(Sse3Lea::sub3), erase(Sse3::sub3)) << "an entry of its own";
    EXPECT_NE(erase(Sse3Lea::subComplex3), erase(Sse3::subComplex3));
    // The third pair overflows: b - a = -3e38 - 3e38 rounds to -infinity in both entries.
    const float a[6] = {1, -2, 3e38f, 0.5f, -0.0f, 7}, b[6] = {4, 5, -3e38f, 0.25f, 0.0f, 7};
    // n / 2 feeds the complex entry: -1, 0 and 1 become 0, 3 becomes 1, and 6 becomes 3 (all six
    // floats). d0 and d1 are reused, so each comparison also covers what the previous call left.
    for (int32_t n : {-1, 0, 1, 3, 6}) {
        float d0[6] = {}, d1[6] = {};
        EXPECT_EQ(Sse3Lea::sub3(a, b, d0, n), Sse3::sub3(a, b, d1, n));
        EXPECT_EQ(std::memcmp(d0, d1, sizeof d0), 0);
        EXPECT_EQ(Sse3Lea::subComplex3(a, b, d0, n / 2), Sse3::subComplex3(a, b, d1, n / 2));
        EXPECT_EQ(std::memcmp(d0, d1, sizeof d0), 0);
    }
    float d[2] = {};
    EXPECT_EQ(Sse3Lea::sub3(a, nullptr, d, 1), Sse3::sub3(a, nullptr, d, 1));
    EXPECT_EQ(Sse3Lea::subComplex3(nullptr, nullptr, nullptr, 0), Sse3::subComplex3(nullptr, nullptr, nullptr, 0));
}

// ---- tables and stubs ------------------------------------------------------------------

TEST(LevelTables, HoldTheEntriesOfEachSlot) {
    using namespace SimdKernels;
    // Slots 2 and 3 hold Sse3Lea for subtract, magnitude and phase. Slot 4 holds Sse41 for
    // magnitude and phase but Sse3 for subtract. Slot 5 is Avx throughout. addComplex3 is Sse3 in
    // slots 0 to 4.
    const ComplexBinaryEntry add[6] = {Sse3::addComplex3, Sse3::addComplex3, Sse3::addComplex3,
                                       Sse3::addComplex3, Sse3::addComplex3, Avx::addComplex3};
    const ComplexBinaryEntry sub[6] = {Sse3::subComplex3,    Sse3::subComplex3, Sse3Lea::subComplex3,
                                       Sse3Lea::subComplex3, Sse3::subComplex3, Avx::subComplex3};
    const ComplexUnaryEntry magnitude[6] = {Sse3::magnitude,    Sse3::magnitude,  Sse3Lea::magnitude,
                                            Sse3Lea::magnitude, Sse41::magnitude, Avx::magnitude};
    const ComplexUnaryEntry phase[6] = {Sse3::phase,    Sse3::phase,  Sse3Lea::phase,
                                        Sse3Lea::phase, Sse41::phase, Avx::phase};
    for (int slot = 0; slot < kLevelSlots; ++slot) {
        EXPECT_EQ(addComplex3Entries[slot], add[slot]) << slot;
        EXPECT_EQ(subComplex3Entries[slot], sub[slot]) << slot;
        EXPECT_EQ(magnitudeEntries[slot], magnitude[slot]) << slot;
        EXPECT_EQ(phaseEntries[slot], phase[slot]) << slot;
    }
    // The two names must be one object, so writing kernelLevelIndex moves every stub.
    EXPECT_EQ(kernelLevelIndex, 0) << "nothing sets the level";
    EXPECT_EQ(&dispatchLevel, &kernelLevelIndex) << "one level under both names";
}

// Sets the stubs' index for a scope, 0 again afterwards.
struct LevelScope {
    // The destructor writes 0 rather than the previous value, so a scope assumes the index was 0
    // when it began.
    explicit LevelScope(int32_t level) { SimdKernels::kernelLevelIndex = level; }
    ~LevelScope() { SimdKernels::kernelLevelIndex = 0; }
};

struct BinaryCall {
    const char* what;
    bool nullA, nullB, nullDst;
    int32_t n;
};
// n = 2^30 doubles to a negative count and is refused with nothing written, despite the small
// buffers. n = 13 reads 26 of the 52 input floats and writes 26 of the 64 destination floats.
const BinaryCall kBinaryCalls[] = {
    {"n = 0, null pointers", true, true, true, 0},
    {"n = 1, null dst", false, false, true, 1},
    {"n = 1, null b", false, true, false, 1},
    {"n = 2", false, false, false, 2},
    {"n = 5", false, false, false, 5},
    {"n = 13", false, false, false, 13},
    {"n = 2^30", false, false, false, 1 << 30},
    {"n = -4", false, false, false, -4},
};
struct UnaryCall {
    const char* what;
    bool nullSrc, nullDst;
    int32_t n;
};
// n = 26 reads all 52 input floats and writes 26 of the 32 destination floats.
const UnaryCall kUnaryCalls[] = {
    {"null source, n = 0", true, false, 0},
    {"null dst", false, true, 3},
    {"n = 0", false, false, 0},
    {"n = 1", false, false, 1},
    {"n = 9", false, false, 9},
    {"n = 26", false, false, 26},
};

// Whether this processor runs the set of a slot, read by the compiler's own
// probe.
bool slotRunnable(int32_t level) {
    // Indexes outside the tables never count as runnable, so the out-of-range parameters expect a
    // refusal. Slot 5 needs AVX and SSE4.1, slot 4 needs SSE3, SSSE3 and SSE4.1, and every other
    // slot needs only SSE3.
    if (level < 0 || level >= SimdKernels::kLevelSlots) {
        return false;
    }
    if (level == 5) {
        return __builtin_cpu_supports("avx") && __builtin_cpu_supports("sse4.1");
    }
    if (level == 4) {
        return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("sse3");
    }
    return __builtin_cpu_supports("sse3");
}

// The stub's results and status against its slot's entry, or the refusal
// with nothing written.
void checkBinaryStub(ComplexBinaryEntry stub, const ComplexBinaryEntry* table, int32_t level) {
    const std::vector<float> a = complexInputs(26, 5), b = complexInputs(26, 6);
    for (const BinaryCall& c : kBinaryCalls) {
        // Both buffers start at -7. On a refusal, direct is never passed to a kernel, so equality
        // shows the stub wrote nothing.
        std::vector<float> viaStub(64, -7.0f), direct(64, -7.0f);
        auto args = [&](std::vector<float>& d, auto f) {
            return f(c.nullA ? nullptr : a.data(), c.nullB ? nullptr : b.data(), c.nullDst ? nullptr : d.data(), c.n);
        };
        const KernelStatus s = args(viaStub, stub);
        if (!slotRunnable(level)) {
            EXPECT_EQ(s, kRefused) << c.what;
            EXPECT_EQ(viaStub, direct) << c.what;
            continue;
        }
        // For a runnable slot, the stub must give the same status and the same bytes as calling
        // table[level] directly.
        EXPECT_EQ(s, args(direct, table[level])) << c.what;
        EXPECT_EQ(std::memcmp(viaStub.data(), direct.data(), 64 * 4), 0) << c.what;
    }
}

void checkUnaryStub(ComplexUnaryEntry stub, const ComplexUnaryEntry* table, int32_t level) {
    const std::vector<float> src = complexInputs(26, 7);
    for (const UnaryCall& c : kUnaryCalls) {
        std::vector<float> viaStub(32, -7.0f), direct(32, -7.0f);
        const uint32_t saved = _mm_getcsr();
        // The calls start with every flag set. A refusal must leave MXCSR exactly as it was, and a
        // forwarded call must end with the MXCSR the entry itself ends with.
        _mm_setcsr(0x1FBFu);
        const KernelStatus s = stub(c.nullSrc ? nullptr : src.data(), c.nullDst ? nullptr : viaStub.data(), c.n);
        const uint32_t csrStub = _mm_getcsr();
        if (!slotRunnable(level)) {
            // MXCSR is restored before the expectations, so a failure cannot leak the preset into
            // later tests.
            _mm_setcsr(saved);
            EXPECT_EQ(s, kRefused) << c.what;
            EXPECT_EQ(csrStub, 0x1FBFu) << c.what;
            EXPECT_EQ(viaStub, direct) << c.what;
            continue;
        }
        _mm_setcsr(0x1FBFu);
        const KernelStatus d = table[level](c.nullSrc ? nullptr : src.data(), c.nullDst ? nullptr : direct.data(), c.n);
        const uint32_t csrDirect = _mm_getcsr();
        _mm_setcsr(saved);
        EXPECT_EQ(s, d) << c.what;
        EXPECT_EQ(csrStub, csrDirect) << c.what;
        EXPECT_EQ(std::memcmp(viaStub.data(), direct.data(), 32 * 4), 0) << c.what;
    }
}

class LevelStub : public ::testing::TestWithParam<int32_t> {};

TEST_P(LevelStub, ForwardsToItsSlotOrRefuses) {
    using namespace SimdKernels;
    const LevelScope scope(GetParam());
    checkBinaryStub(addComplexF32ByLevel, addComplex3Entries, GetParam());
    checkBinaryStub(subComplexF32ByLevel, subComplex3Entries, GetParam());
    checkUnaryStub(magnitudeByLevel, magnitudeEntries, GetParam());
    checkUnaryStub(phaseByLevel, phaseEntries, GetParam());
}

// -1, 6, INT32_MIN and INT32_MAX lie outside the tables and must be refused.
INSTANTIATE_TEST_SUITE_P(Levels, LevelStub, ::testing::Values(0, 1, 2, 3, 4, 5, -1, 6, INT32_MIN, INT32_MAX),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             // The negation goes through int64_t because negating INT32_MIN
                             // overflows int32_t. Test names cannot contain '-', hence "minus".
                             return info.param < 0 ? "minus" + std::to_string(-static_cast<int64_t>(info.param))
                                                   : std::to_string(info.param);
                         });

// Puts back the mask of the real processor, whatever a test stored.
struct SlotMaskScope {
    // The mask is saved at construction, so the scope must be declared before anything stores the
    // mask.
    const uint32_t saved = SimdKernels::kernelLevelSlotsRunnable;
    ~SlotMaskScope() { SimdKernels::kernelLevelSlotsRunnable = saved; }
};

// Filled before main from the real processor, with the compiler's own probe
// as the witness.
TEST(LevelStub, SlotMaskIsFilledBeforeMain) {
    using namespace SimdKernels;
    // kLevelSlotsProbed is set alongside the slot bits. For example, a machine with SSE4.1 but no
    // AVX expects kLevelSlotsProbed | 0x1F.
    uint32_t want = kLevelSlotsProbed;
    for (int32_t level = 0; level < kLevelSlots; ++level) {
        want |= slotRunnable(level) ? 1u << level : 0u;
    }
    EXPECT_EQ(kernelLevelSlotsRunnable, want);
}

// Processors without a slot's set: the stubs refuse that slot with 36 and
// nothing written, and serve the others. With the mask filled by the probe
// they only read it (no cpuid on a call); with the mask still 0, as before
// static initialisation, each call reads the processor itself, and stores
// neither the mask nor the cached feature mask.
TEST(LevelStub, RefusesSlotsTheProcessorCannotRun) {
    using namespace SimdKernels;
    struct Processor {
        const char* what;
        bool cpuid;
        uint32_t ecx; // leaf 1
        uint64_t xcr0;
        uint32_t runnable; // slots
    };
    const uint32_t sse3 = 1u << 0, ssse3 = 1u << 9, sse41 = 1u << 19, osxsave = 1u << 27, avx = 1u << 28;
    // runnable holds slot bits: 0x0F is slots 0 to 3, 0x1F adds slot 4 and 0x3F adds slot 5.
    // Without SSSE3, SSE4.1 stays at 0x0F. Slot 5 also needs OSXSAVE and XCR0 bit 2, so an XCR0 of
    // 0x3 or a missing OSXSAVE stays at 0x1F. Without cpuid nothing runs.
    const Processor processors[] = {
        {"no cpuid", false, sse3 | ssse3 | sse41 | osxsave | avx, 0x7, 0x00},
        {"SSE2 only", true, 0, 0x7, 0x00},
        {"SSE3", true, sse3, 0x7, 0x0F},
        {"SSE3 and SSE4.1 without SSSE3", true, sse3 | sse41, 0x7, 0x0F},
        {"SSE4.1", true, sse3 | ssse3 | sse41, 0x7, 0x1F},
        {"AVX, state not saved by the system", true, sse3 | ssse3 | sse41 | osxsave | avx, 0x3, 0x1F},
        {"AVX without OSXSAVE", true, sse3 | ssse3 | sse41 | avx, 0x7, 0x1F},
        {"AVX", true, sse3 | ssse3 | sse41 | osxsave | avx, 0x7, 0x3F},
    };
    const SlotMaskScope restore;
    const float src[8] = {3, 4, 1, 0, -1, 0, 0, 2};
    for (const Processor& p : processors) {
        for (const bool filled : {true, false}) {
            SCOPED_TRACE(std::string(p.what) + (filled ? ", mask filled" : ", mask still 0"));
            kerneltest::FakeCpu cpu;
            cpu.cpuidAvailable = p.cpuid;
            cpu.set(0, 0, 1, 0, 0, 0);
            // In leaf 1, EDX bits 23, 25 and 26 report MMX, SSE and SSE2, the same on every fake.
            cpu.set(1, 0, 0x000306A9, 0, p.ecx, (1u << 23) | (1u << 25) | (1u << 26));
            cpu.xcr0 = p.xcr0;
            kerneltest::FakeCpuScope fake(cpu);
            // Filled: the probe runs against the fake. Still 0: the state before static
            // initialisation fills the mask.
            kernelLevelSlotsRunnable = filled ? probeLevelSlotsRunnable() : 0;
            const uint32_t mask = kernelLevelSlotsRunnable;
            if (filled) {
                EXPECT_EQ(mask, kLevelSlotsProbed | p.runnable);
                // The probe reads leaf 1 only when cpuid exists.
                EXPECT_EQ(cpu.callsPerLeaf[1] > 0, p.cpuid);
            }
            for (int32_t level = 0; level < kLevelSlots; ++level) {
                const bool runs = ((p.runnable >> level) & 1) != 0;
                // A slot the fake grants but this machine lacks is skipped, because the forwarded
                // entry would execute instructions the real processor does not have.
                if (runs && !slotRunnable(level)) {
                    continue; // the entry itself would not run here
                }
                const LevelScope scope(level);
                // One stub call: its status, what it wrote, the cpuid it issued.
                const auto expectCall = [&](const char* stub, size_t floats, auto call) {
                    std::vector<float> d(8, -7.0f);
                    const int before = cpu.cpuidCalls;
                    const KernelStatus s = call(d.data());
                    // A granted slot returns 0 and writes exactly its outputs: four magnitudes or
                    // phases, or eight floats for four complex results. A refused slot writes
                    // nothing.
                    EXPECT_EQ(s, runs ? 0 : kRefused) << stub << " at " << level;
                    for (size_t k = 0; k < d.size(); ++k) {
                        EXPECT_EQ(d[k] != -7.0f, runs && k < floats) << stub << " at " << level << ", float " << k;
                    }
                    // A call issues cpuid only when the mask is 0 and the fake offers cpuid.
                    EXPECT_EQ(cpu.cpuidCalls > before, !filled && p.cpuid) << stub << " at " << level;
                };
                expectCall("magnitudeByLevel", 4, [&](float* d) { return magnitudeByLevel(src, d, 4); });
                expectCall("phaseByLevel", 4, [&](float* d) { return phaseByLevel(src, d, 4); });
                expectCall("addComplexF32ByLevel", 8, [&](float* d) { return addComplexF32ByLevel(src, src, d, 4); });
                expectCall("subComplexF32ByLevel", 8, [&](float* d) { return subComplexF32ByLevel(src, src, d, 4); });
            }
            EXPECT_EQ(kernelLevelSlotsRunnable, mask) << "the stubs store no mask";
            if (!filled && p.cpuid) {
                // Nor the feature mask: the next probe still asks the processor.
                uint64_t f = 0;
                const int before = cpu.cpuidCalls;
                EXPECT_EQ(probeCpuFeatures(&f), 1);
                EXPECT_GT(cpu.cpuidCalls, before);
            }
        }
    }
}

// ---- calls before the mask is filled ----------------------------------------------

// Nine complex values (one past two vectors) and a second operand.
constexpr float kEarlyA[18] = {3, 4, 1, 0, -1, 0, 0, 2, 1e-30f, 1e30f, -2.5f, 7, 0.125f, -0.0f, 6, -8, 1e20f, 3e-20f};
constexpr float kEarlyB[18] = {1, -2, 0.5f, 9, 4, 4, -3, 0, 2e-30f, -1e30f, 1, 1, 0.875f, 0.0f, -6, 8, 5, -5};
constexpr int32_t kEarlyN = 9;

// What each stub gives at index 0 for kEarlyA and kEarlyB. The magnitude's
// path (estimate or exact root) follows the destination's alignment, so
// every destination is 16-byte aligned.
struct StubResults {
    KernelStatus magnitude = -1, phase = -1, add = -1, sub = -1;
    alignas(16) float magnitudeOut[kEarlyN] = {};
    alignas(16) float phaseOut[kEarlyN] = {};
    alignas(16) float addOut[2 * kEarlyN] = {};
    alignas(16) float subOut[2 * kEarlyN] = {};
    uint32_t csr = 0; // MXCSR after the four calls, started from the default

    template <class Magnitude, class Phase, class Add, class Sub>
    StubResults(Magnitude magnitudeFn, Phase phaseFn, Add addFn, Sub subFn) {
        const uint32_t saved = _mm_getcsr();
        // Each run starts from the MXCSR default, so the flags left by the four calls can be
        // compared.
        _mm_setcsr(0x1F80u);
        magnitude = magnitudeFn(kEarlyA, magnitudeOut, kEarlyN);
        phase = phaseFn(kEarlyA, phaseOut, kEarlyN);
        add = addFn(kEarlyA, kEarlyB, addOut, kEarlyN);
        sub = subFn(kEarlyA, kEarlyB, subOut, kEarlyN);
        csr = _mm_getcsr();
        _mm_setcsr(saved);
    }
};

// The calls a static initialiser makes before the library's: priority 101
// runs ahead of every initialiser without one, the slot mask's included.
struct EarlyCalls {
    // These are read before results is constructed, so they record the mask and the index as the
    // four early calls found them.
    uint32_t maskSeen = SimdKernels::kernelLevelSlotsRunnable;
    int32_t levelSeen = SimdKernels::kernelLevelIndex;
    StubResults results{SimdKernels::magnitudeByLevel, SimdKernels::phaseByLevel, SimdKernels::addComplexF32ByLevel,
                        SimdKernels::subComplexF32ByLevel};
};
__attribute__((init_priority(101))) const EarlyCalls earlyCalls;

// Before the mask is filled the stubs read the processor for the call, so
// index 0 reaches the Sse3 members, statuses, results and flags as called
// directly.
TEST(LevelStub, ServeCallsMadeBeforeTheMaskIsFilled) {
    using namespace SimdKernels;
    // If the mask was already filled, the early calls say nothing about the unfilled path.
    ASSERT_EQ(earlyCalls.maskSeen, 0u) << "the early calls ran after the mask was filled";
    ASSERT_EQ(earlyCalls.levelSeen, 0);
    const StubResults& early = earlyCalls.results;
    // Without SSE3, index 0 is refused even before the mask is filled, with 36 from all four
    // stubs.
    if (!slotRunnable(0)) {
        for (KernelStatus s : {early.magnitude, early.phase, early.add, early.sub}) {
            EXPECT_EQ(s, kRefused);
        }
        return;
    }
    // The reference is slot 0's entries called directly, from the same MXCSR start and into
    // equally aligned buffers.
    const StubResults direct(Sse3::magnitude, Sse3::phase, addComplex3Entries[0], subComplex3Entries[0]);
    EXPECT_EQ(early.magnitude, 0);
    EXPECT_EQ(early.magnitude, direct.magnitude);
    EXPECT_EQ(early.phase, direct.phase);
    EXPECT_EQ(early.add, direct.add);
    EXPECT_EQ(early.sub, direct.sub);
    EXPECT_EQ(early.csr, direct.csr);
    EXPECT_EQ(std::memcmp(early.magnitudeOut, direct.magnitudeOut, sizeof direct.magnitudeOut), 0);
    EXPECT_EQ(std::memcmp(early.phaseOut, direct.phaseOut, sizeof direct.phaseOut), 0);
    EXPECT_EQ(std::memcmp(early.addOut, direct.addOut, sizeof direct.addOut), 0);
    EXPECT_EQ(std::memcmp(early.subOut, direct.subOut, sizeof direct.subOut), 0);
    // Worked: add gives 3 + 1 = 4, sub is b - a so 1 - 3 = -2, and the magnitude of 3 + 4i is 5.
    EXPECT_EQ(early.addOut[0], 4.0f);
    EXPECT_EQ(early.subOut[0], -2.0f);
    EXPECT_EQ(early.magnitudeOut[0], 5.0f);
}

TEST(LevelStub, DocumentedCallsAtTheInitialLevel) {
    using namespace SimdKernels;
    ASSERT_EQ(kernelLevelIndex, 0);
    float d[4] = {9, 9, 9, 9};
    const float a[4] = {1, 2, 3, 4}, b[4] = {5, 7, 0.5f, -1};
    // With everything null, n = 0 gives -6: the complex add checks its count before its pointers.
    EXPECT_EQ(addComplexF32ByLevel(nullptr, nullptr, nullptr, 0), kBadLength);
    EXPECT_EQ(addComplexF32ByLevel(a, b, nullptr, 1), kNullPointer);
    // Two complex values: d[0] = 1 + 5 = 6 and d[3] = 4 + (-1) = 3.
    EXPECT_EQ(addComplexF32ByLevel(a, b, d, 2), 0);
    EXPECT_EQ(d[0], 6.0f);
    EXPECT_EQ(d[3], 3.0f);
    // One complex b - a: (5 - 1, 7 - 2) = (4, 5).
    EXPECT_EQ(subComplexF32ByLevel(a, b, d, 1), 0);
    EXPECT_EQ(d[0], 4.0f);
    EXPECT_EQ(d[1], 5.0f);
    // The magnitude stub checks its pointers first: a null source gives -8 even with n = 0.
    EXPECT_EQ(magnitudeByLevel(nullptr, d, 0), kNullPointer);
}

} // namespace
} // namespace varianttest
