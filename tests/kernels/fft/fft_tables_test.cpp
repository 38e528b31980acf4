// The FFT tables against values computed here in long double: the sine
// sources and the bit-reversal table; then, for every set, the zero fill's
// statuses, the radix twiddles stage by stage as the set's plan reads them
// and the real-split weights in the set's bin order, with the builders'
// return values and nothing written past them.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "tests/kernels/fft/fft_set_support.h"
#include "tests/kernels/fft/fft_test_support.h"

namespace {

using namespace ffttest;
using kerneltest::bits;

// The float nearest v; *beside is set when v lies so close to the midpoint
// of two floats that a value computed in double precision may round the
// other way.
float nearest(long double v, long double closeness, bool* beside) {
    const float f = static_cast<float>(v);
    const float other = nextafterf(f, v > f ? INFINITY : -INFINITY);
    const long double mid = ((long double)f + (long double)other) / 2.0L;
    if (fabsl(v - mid) <= closeness * fabsl(v)) {
        *beside = true;
    }
    return f;
}

// sin(2 pi t / n) in long double, from an angle of at most pi/4 (so that
// the zeros and ones come out exact).
long double sinOfTurn(int64_t t, int64_t n) {
    t = ((t % n) + n) % n;
    if (2 * t >= n)
        return -sinOfTurn(t - n / 2, n);
    if (4 * t > n)
        t = n / 2 - t;
    return 8 * t > n ? cosl(twoPi() * (long double)(n / 4 - t) / (long double)n)
                     : sinl(twoPi() * (long double)t / (long double)n);
}

// sin and cos of 2 pi t / n as the nearest floats.
struct Exact {
    float sine, cosine;
    bool beside = false;
};
Exact exactSinCos(int64_t t, int64_t n, long double closeness = 1e-17L) {
    Exact e{};
    e.sine = nearest(sinOfTurn(t, n), closeness, &e.beside);
    e.cosine = nearest(sinOfTurn(t + n / 4, n), closeness, &e.beside);
    return e;
}

// The run-time tables are computed in double: only within 2^-50 of a
// midpoint may the other neighbour stand.
constexpr long double kRunTimeCloseness = 0x1p-50L;

TEST(QuarterSineTable, HoldsTheNearestFloats)
{
    for (int k = 0; k <= 256; ++k) {
        bool beside = false;
        const float want = nearest(sinl(twoPi() * k / 1024.0L), 1e-17L, &beside);
        ASSERT_FALSE(beside) << k;
        ASSERT_EQ(bits(SimdKernels::QuarterSineTable[k]), bits(want)) << "k = " << k;
    }
    EXPECT_EQ(bits(SimdKernels::QuarterSineTable[0]), 0u);
    EXPECT_EQ(bits(SimdKernels::QuarterSineTable[128]), 0x3F3504F3u);
    EXPECT_EQ(SimdKernels::QuarterSineTable[256], 1.0f);
}

void checkRunTimeSineTable(int32_t order)
{
    const int64_t n = int64_t{1} << order;
    alignas(32) static float table[(1 << 19) / 4 + 64];
    table[n / 4 + 1] = -7.0f;
    float* end = SimdKernels::fftSineTable(order, table);
    EXPECT_EQ(end, table + ((n / 4 + 1 + 7) & ~int64_t{7}));
    EXPECT_EQ(table[n / 4 + 1], -7.0f);
    int beside = 0;
    for (int64_t i = 0; i <= n / 4; ++i) {
        const Exact e = exactSinCos(i, n, kRunTimeCloseness);
        if (e.beside) {
            ++beside;
            continue;
        }
        ASSERT_EQ(bits(table[i]), bits(e.sine)) << "i = " << i;
    }
    EXPECT_LT(beside, 4);
    EXPECT_EQ(table[n / 8], static_cast<float>(sinl(twoPi() / 8.0L)));
    EXPECT_EQ(table[n / 4], 1.0f);
}

TEST(RunTimeSineTable, MatchesTheLongDoubleValuesAndReturnsTheAlignedEnd)
{
    for (int32_t order : {11, 12, 13, 16, 19}) {
        SCOPED_TRACE("order " + std::to_string(order));
        checkRunTimeSineTable(order);
    }
}

TEST(BitReverseTable, TwiceTheReversedIndexThenAZero)
{
    std::vector<int32_t> table((1 << 16) + 64);
    for (int32_t h = 2; h <= 18; ++h) {
        std::fill(table.begin(), table.end(), -1);
        const int64_t count = int64_t{1} << (h - 2);
        int32_t* end = SimdKernels::fftBitReverseTable(h, table.data());
        for (int64_t i = 0; i < count; ++i) {
            ASSERT_EQ(table[static_cast<size_t>(i)], int32_t(2 * kerneltest::reverseBits(size_t(i), h - 2))) << "h " << h << " i " << i;
        }
        EXPECT_EQ(table[static_cast<size_t>(count)], 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(end),
                  (reinterpret_cast<uintptr_t>(table.data() + count + 1) + 31) & ~uintptr_t{31});
    }
    // Order 12 (h = 11): 512 entries 0, 512, 256, 768, 128, ...
    SimdKernels::fftBitReverseTable(11, table.data());
    EXPECT_EQ(std::vector<int32_t>(table.begin(), table.begin() + 5), (std::vector<int32_t>{0, 512, 256, 768, 128}));
    EXPECT_EQ(table[512], 0);
    // Nothing for h < 2.
    table[0] = -1;
    SimdKernels::fftBitReverseTable(1, table.data());
    EXPECT_EQ(table[0], -1);
}

// ---- the tables of each set ---------------------------------------------------

// The pass plans of the one-pass kernel by half-order h: the radix of each
// pass after the first (whose radix is 4 and which has no twiddles).
std::vector<int> planOf(int32_t h) {
    switch (h) {
    case 6: return {4, 4};
    case 7: return {4, 8};
    case 8: return {4, 4, 4};
    case 9: return {4, 8, 4};
    case 10: return {4, 8, 8};
    case 11: return {4, 8, 4, 4};
    default: {
        // From 4096 values: radix 8 right after the lane pass for odd h, else 4.
        std::vector<int> plan{4};
        int32_t p = 4;
        if (h % 2 == 1) {
            plan.push_back(8);
            p = 7;
        }
        for (; p < h; p += 2) {
            plan.push_back(4);
        }
        return plan;
    }
    }
}


TEST(RadixTwiddles, OrderTwelveStages)
{
    // Stages of the plan 4, 8, 4, 4 after the first pass: 96, 896, 3072 and
    // 12288 bytes.
    const int64_t m = 2048;
    int64_t length = 4, bytes = 0;
    std::vector<int64_t> stages;
    for (int radix : planOf(11)) {
        const int64_t width = std::min<int64_t>(8, length);
        stages.push_back((length / width) * (radix - 1) * 2 * width * 4);
        bytes += stages.back();
        length *= radix;
    }
    EXPECT_EQ(stages, (std::vector<int64_t>{96, 896, 3072, 12288}));
    EXPECT_EQ(bytes, 8 * (m - 4));
}

// The floats nearest x (two beside a midpoint the reference cannot settle).
std::vector<float> nearestCandidates(long double x) {
    const float r = static_cast<float>(x);
    std::vector<float> c = {r};
    for (float f : {std::nextafter(r, 2.0f), std::nextafter(r, -2.0f)}) {
        if (nearestFloat(f, x)) c.push_back(f);
    }
    return c;
}

long double closenessOf(int32_t order) { return order > 10 ? kRunTimeCloseness : 0.0L; }

class Tables : public ::testing::TestWithParam<FftSet> {
protected:
    void SetUp() override { FFTTEST_REQUIRE(GetParam()); }
};

TEST_P(Tables, ZeroFillStatusesAndExactRange) {
    const FftSet& set = GetParam();
    alignas(32) unsigned char buf[200];
    EXPECT_EQ(set.zeroFill(nullptr, 0), SimdKernels::kKernelNullPointer);
    EXPECT_EQ(set.zeroFill(nullptr, 136), SimdKernels::kKernelNullPointer);
    EXPECT_EQ(set.zeroFill(buf, 0), SimdKernels::kKernelBadLength);
    EXPECT_EQ(set.zeroFill(buf, -1), SimdKernels::kKernelBadLength);
    std::memset(buf, 0x5A, sizeof buf);
    EXPECT_EQ(set.zeroFill(buf + 32, 136), SimdKernels::kKernelOk);
    for (size_t i = 0; i < sizeof buf; ++i) {
        ASSERT_EQ(buf[i], i >= 32 && i < 168 ? 0 : 0x5A) << i;
    }
}

// Stage bytes of each set's plan, from the first twiddled pass on.
struct PlanCase {
    const char* set;
    int32_t order;
    std::vector<int32_t> stageBytes;
};
// The Avx rows from the plan rule, every order from 7 to 19.
std::vector<PlanCase> avxPlanCases() {
    std::vector<PlanCase> cases;
    for (int32_t h = 6; h <= 18; ++h) {
        PlanCase c{"Avx", h + 1, {}};
        int32_t length = 4;
        for (int radix : planOf(h)) {
            c.stageBytes.push_back(8 * length * (radix - 1));
            length *= radix;
        }
        cases.push_back(c);
    }
    return cases;
}

const std::vector<PlanCase>& planCases() {
    static const std::vector<PlanCase> cases = [] {
        std::vector<PlanCase> all = avxPlanCases();
        const std::vector<PlanCase> sse = {
            {"Sse41", 7, {96, 384}},
            {"Sse41", 8, {96, 896}},
            {"Sse41", 9, {224, 1792}},
            {"Sse41", 10, {96, 384, 3584}},
            {"Sse41", 11, {96, 896, 7168}},
            {"Sse41", 12, {224, 1792, 14336}},
            {"Sse41", 13, {96, 384, 3584, 28672}},
            {"Sse41", 14, {96, 896, 7168, 57344}},
            {"Sse41", 15, {224, 1792, 14336, 114688}},
            {"Sse41", 16, {96, 384, 3584, 28672, 229376}},
            {"Sse41", 17, {96, 896, 7168, 57344, 458752}},
            {"Sse41", 18, {224, 1792, 14336, 114688, 917504}},
            {"Sse3", 7, {96, 384}},
            {"Sse3", 8, {224, 768}},
            {"Sse3", 9, {96, 384, 1536}},
            {"Sse3", 10, {96, 896, 3072}},
            {"Sse3", 11, {224, 1792, 6144}},
            {"Sse3", 12, {224, 1792, 14336}},
            {"Sse3", 13, {96, 896, 7168, 24576}},
            {"Sse3", 14, {224, 1792, 14336, 49152}},
            {"Sse3", 15, {224, 1792, 14336, 114688}},
            {"Sse3", 16, {96, 896, 7168, 57344, 196608}},
            {"Sse3", 17, {96, 896, 7168, 57344, 458752}},
        };
        all.insert(all.end(), sse.begin(), sse.end());
        return all;
    }();
    return cases;
}

// Each stage holds, per group of min(lanes, s) columns k and multiple q =
// 1 .. r - 1, their cosines then their negated sines of 2 pi q k / (r s),
// the nearest floats; the stages fill 8n - 32 bytes, the builder returns
// dst + 8n and writes nothing past the stages.
TEST_P(Tables, RadixTwiddlesFollowThePlanStageByStage) {
    const FftSet& set = GetParam();
    for (const PlanCase& c : planCases()) {
        if (std::string(c.set) != set.name) continue;
        const int32_t m = c.order - 1;
        const int64_t n = int64_t{1} << m;
        SCOPED_TRACE("order " + std::to_string(c.order));
        Floats t(static_cast<size_t>(2 * n + 16));
        std::fill(t.data(), t.data() + 2 * n + 16, -7.0f);
        const SineSource sine(set, c.order);
        void* end = set.buildRadixTwiddles(m, sine.v(), sine.resolution(), t.data());
        EXPECT_EQ(static_cast<char*>(end) - reinterpret_cast<char*>(t.data()), 8 * n);
        const float* w = t.data();
        int64_t span = 4, total = 0;
        int beside = 0;
        for (int32_t bytes : c.stageBytes) {
            ASSERT_TRUE(bytes == 24 * span || bytes == 56 * span) << bytes;
            const int64_t radix = bytes == 24 * span ? 4 : 8;
            const int64_t width = std::min<int64_t>(set.lanes, span);
            for (int64_t g = 0; g < span / width; ++g) {
                for (int64_t q = 1; q < radix; ++q, w += 2 * width) {
                    for (int64_t l = 0; l < width; ++l) {
                        const int64_t k = width * g + l, turns = radix * span;
                        ASSERT_TRUE(nearestFloat(w[l], sinOfTurn(q * k + turns / 4, turns), closenessOf(c.order), &beside))
                            << "span " << span << " q " << q << " k " << k;
                        ASSERT_TRUE(nearestFloat(w[width + l], -sinOfTurn(q * k, turns), closenessOf(c.order), &beside))
                            << "span " << span << " q " << q << " k " << k;
                    }
                }
            }
            total += bytes;
            span *= radix;
        }
        EXPECT_EQ(span, n);
        EXPECT_EQ(total, 8 * n - 32);
        EXPECT_LT(beside, 4);
        EXPECT_EQ(t.data()[2 * n - 8], -7.0f) << "written past the stages";
    }
}

TEST_P(Tables, RadixTwiddlesOfEightPointsOrFewerAreEmpty) {
    const FftSet& set = GetParam();
    float t[4] = {-7.0f, -7.0f, -7.0f, -7.0f};
    for (int32_t m : {2, 3}) {
        EXPECT_EQ(set.buildRadixTwiddles(m, SimdKernels::QuarterSineTable, 10, t), static_cast<void*>(t));
    }
    EXPECT_EQ(t[0], -7.0f);
}

// Where bin k's weight sits: Avx and Sse41 pairs (2p + 2, 2p + 1) interleaved, Sse3
// quads (4g + 2, 4g + 1, 4g + 4, 4g + 3) as four real then four imaginary
// parts.
std::pair<float, float> entryOf(const FftSet& set, const float* table, int64_t k) {
    if (set.quadOrder) {
        const int64_t g = (k - 1) / 4, lane = ((k - 1) % 4) ^ 1;
        return {table[8 * g + lane], table[8 * g + 4 + lane]};
    }
    const int64_t p = (k - 1) / 2, at = k % 2 == 0 ? 4 * p : 4 * p + 2;
    return {table[at], table[at + 1]};
}

void expectForwardWeight(std::pair<float, float> e, int64_t k, int64_t n, int32_t order, int* beside) {
    ASSERT_TRUE(nearestFloat(2 * e.first, sinOfTurn(k + n / 4, n), closenessOf(order), beside)) << "bin " << k;
    bool match = false;
    for (float s : nearestCandidates(sinOfTurn(k, n))) {
        match = match || bits(e.second) == bits(static_cast<float>(0.5 - 0.5 * static_cast<double>(s)));
    }
    ASSERT_TRUE(match) << "bin " << k;
}
void expectWeight(std::pair<float, float> e, int64_t k, int64_t n, int32_t order, int* beside) {
    ASSERT_TRUE(nearestFloat(e.first, sinOfTurn(k + n / 4, n), closenessOf(order), beside)) << "bin " << k;
    ASSERT_TRUE(nearestFloat(e.second, -sinOfTurn(k, n), closenessOf(order), beside)) << "bin " << k;
}

// Below the set's two-level order: N/4 weights, forward (0.5 cos, 0.5 - 0.5
// sin) with the second member rounded from double, inverse (cos, -sin); the
// last bin N/4 holds (0, 0) and (0, -1).
TEST_P(Tables, SplitTablesOneLevel) {
    const FftSet& set = GetParam();
    for (int32_t order = 5; order < set.twoLevelOrder; ++order) {
        const int64_t n = int64_t{1} << order;
        SCOPED_TRACE("order " + std::to_string(order));
        const SplitTables t(set, order);
        int beside = 0;
        for (int64_t k = 1; k <= n / 4; ++k) {
            expectForwardWeight(entryOf(set, t.forward.data(), k), k, n, order, &beside);
            expectWeight(entryOf(set, t.inverse.data(), k), k, n, order, &beside);
        }
        EXPECT_LT(beside, 4);
        EXPECT_EQ(entryOf(set, t.forward.data(), n / 4), std::make_pair(0.0f, 0.0f));
        EXPECT_EQ(entryOf(set, t.inverse.data(), n / 4), std::make_pair(0.0f, -1.0f));
    }
}

// From the two-level order: 1024 fine weights of bins 1 .. 1024 in the set's
// order, then N/4096 coarse ones of bins 0, 1024, ... interleaved; alike in
// both directions; coarse entry 0 is (1, 0).
TEST_P(Tables, SplitTablesTwoLevel) {
    const FftSet& set = GetParam();
    for (int32_t order : {set.twoLevelOrder, set.twoLevelOrder + 1}) {
        const int64_t n = int64_t{1} << order;
        SCOPED_TRACE("order " + std::to_string(order));
        const SplitTables t(set, order);
        ASSERT_TRUE(sameBits(t.forward.data(), t.inverse.data(), SplitTables::bytesOf(set, order) / 4));
        int beside = 0;
        for (int64_t j = 1; j <= 1024; ++j) {
            expectWeight(entryOf(set, t.inverse.data(), j), j, n, order, &beside);
        }
        const float* coarse = t.inverse.data() + 2048;
        for (int64_t c = 0; c < n / 4096; ++c) {
            expectWeight({coarse[2 * c], coarse[2 * c + 1]}, 1024 * c, n, order, &beside);
        }
        EXPECT_LT(beside, 4);
        EXPECT_EQ(coarse[0], 1.0f);
        EXPECT_EQ(coarse[1], 0.0f);
    }
}

// Each split builder returns the first 32-byte boundary after its table:
// al(2N) bytes, or 8192 + 8 N/4096 from the two-level order; nothing past it
// is written.
TEST_P(Tables, SplitBuildersReturnTheEndOfTheirTable) {
    const FftSet& set = GetParam();
    for (int32_t order : {5, 6, 7, 10, 11, 12, set.twoLevelOrder - 1, set.twoLevelOrder}) {
        const int64_t n = int64_t{1} << order;
        const int64_t bytes = order < set.twoLevelOrder ? (2 * n + 31) / 32 * 32 : 8192 + 8 * (n / 4096);
        const SineSource sine(set, order);
        for (auto build : {set.buildSplitForward, set.buildSplitInverse}) {
            Floats t(static_cast<size_t>(bytes / 4 + 8));
            std::fill(t.data(), t.data() + bytes / 4 + 8, -7.0f);
            void* end = build(order, sine.v(), sine.resolution(), t.data());
            EXPECT_EQ(static_cast<char*>(end) - reinterpret_cast<char*>(t.data()), bytes) << "order " << order;
            EXPECT_EQ(t.data()[bytes / 4], -7.0f) << "order " << order;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, Tables, ::testing::ValuesIn(fftSets()), fftSetName);

} // namespace
