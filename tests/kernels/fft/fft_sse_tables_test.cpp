// Set-up tables of the SSE sets: every stored cosine and sine is the float
// nearest the exact value (read from the quarter-wave table up to order 10,
// from the double-precision run-time table above), laid out stage by stage
// as each set's plan reads it, the split weights in each set's bin order,
// and the builders' return values. The zero fill's statuses.

#include <gtest/gtest.h>

#include "tests/kernels/fft/fft_sse_test_support.h"

namespace ffttest {
namespace {

const long double kPi = 3.141592653589793238462643383279502884L;

// cos and sin of 2 pi x / g in long double, exact at multiples of a quarter
// turn.
long double sinTurn(int64_t x, int64_t g) {
    x %= g;
    if ((4 * x) % g == 0) {
        const long double quarter[4] = {0.0L, 1.0L, 0.0L, -1.0L};
        return quarter[4 * x / g];
    }
    return sinl(2 * kPi * static_cast<long double>(x) / static_cast<long double>(g));
}
long double cosTurn(int64_t x, int64_t g) { return sinTurn(4 * x + g, 4 * g); }

// The floats nearest x (two beside a midpoint the reference cannot settle).
std::vector<float> nearestCandidates(long double x) {
    const float r = static_cast<float>(x);
    std::vector<float> c = {r};
    for (float f : {std::nextafter(r, 2.0f), std::nextafter(r, -2.0f)}) {
        if (nearestFloat(f, x)) c.push_back(f);
    }
    return c;
}

class Tables : public ::testing::TestWithParam<SseFft> {
protected:
    void SetUp() override { FFTTEST_REQUIRE(GetParam()); }
};

TEST_P(Tables, ZeroFillStatusesAndExactRange) {
    const SseFft& set = GetParam();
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
const std::vector<PlanCase>& planCases() {
    static const std::vector<PlanCase> cases = {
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
    return cases;
}

// Each stage holds, per column quad and multiple q = 1 .. r - 1, the four
// cosines then the four negated sines of 2 pi q k / (r s); the stages fill
// 8n - 32 bytes and the builder returns dst + 8n.
TEST_P(Tables, RadixTwiddlesFollowThePlanStageByStage) {
    const SseFft& set = GetParam();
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
        for (int32_t bytes : c.stageBytes) {
            ASSERT_TRUE(bytes == 24 * span || bytes == 56 * span) << bytes;
            const int64_t radix = bytes == 24 * span ? 4 : 8;
            for (int64_t quad = 0; quad < span / 4; ++quad) {
                for (int64_t q = 1; q < radix; ++q, w += 8) {
                    for (int64_t l = 0; l < 4; ++l) {
                        const int64_t k = 4 * quad + l;
                        ASSERT_TRUE(nearestFloat(w[l], cosTurn(q * k, radix * span))) << "span " << span << " q " << q << " k " << k;
                        ASSERT_TRUE(nearestFloat(w[4 + l], -sinTurn(q * k, radix * span))) << "span " << span << " q " << q << " k " << k;
                    }
                }
            }
            total += bytes;
            span *= radix;
        }
        EXPECT_EQ(span, n);
        EXPECT_EQ(total, 8 * n - 32);
        EXPECT_EQ(t.data()[2 * n - 8], -7.0f) << "written past the stages";
    }
}

TEST_P(Tables, RadixTwiddlesOfEightPointsOrFewerAreEmpty) {
    const SseFft& set = GetParam();
    float t[4] = {-7.0f, -7.0f, -7.0f, -7.0f};
    for (int32_t m : {2, 3}) {
        EXPECT_EQ(set.buildRadixTwiddles(m, SimdKernels::QuarterSineTable, 10, t), static_cast<void*>(t));
    }
    EXPECT_EQ(t[0], -7.0f);
}

// Where bin k's weight sits: Sse41 pairs (2p + 2, 2p + 1) interleaved, Sse3
// quads (4g + 2, 4g + 1, 4g + 4, 4g + 3) as four real then four imaginary
// parts.
std::pair<float, float> entryOf(const SseFft& set, const float* table, int64_t k) {
    if (set.quadOrder) {
        const int64_t g = (k - 1) / 4, lane = ((k - 1) % 4) ^ 1;
        return {table[8 * g + lane], table[8 * g + 4 + lane]};
    }
    const int64_t p = (k - 1) / 2, at = k % 2 == 0 ? 4 * p : 4 * p + 2;
    return {table[at], table[at + 1]};
}

void expectForwardWeight(std::pair<float, float> e, int64_t k, int64_t n) {
    ASSERT_TRUE(nearestFloat(2 * e.first, cosTurn(k, n))) << "bin " << k;
    bool match = false;
    for (float s : nearestCandidates(sinTurn(k, n))) {
        match = match || bits(e.second) == bits(static_cast<float>(0.5 - 0.5 * static_cast<double>(s)));
    }
    ASSERT_TRUE(match) << "bin " << k;
}
void expectWeight(std::pair<float, float> e, int64_t k, int64_t n) {
    ASSERT_TRUE(nearestFloat(e.first, cosTurn(k, n))) << "bin " << k;
    ASSERT_TRUE(nearestFloat(e.second, -sinTurn(k, n))) << "bin " << k;
}

// Below the set's two-level order: N/4 weights, forward (0.5 cos, 0.5 - 0.5
// sin) with the second member rounded from double, inverse (cos, -sin); the
// last bin N/4 holds (0, 0) and (0, -1).
TEST_P(Tables, SplitTablesOneLevel) {
    const SseFft& set = GetParam();
    for (int32_t order = 5; order < set.twoLevelOrder; ++order) {
        const int64_t n = int64_t{1} << order;
        SCOPED_TRACE("order " + std::to_string(order));
        const SplitTables t(set, order);
        for (int64_t k = 1; k <= n / 4; ++k) {
            expectForwardWeight(entryOf(set, t.forward.data(), k), k, n);
            expectWeight(entryOf(set, t.inverse.data(), k), k, n);
        }
        EXPECT_EQ(entryOf(set, t.forward.data(), n / 4), std::make_pair(0.0f, 0.0f));
        EXPECT_EQ(entryOf(set, t.inverse.data(), n / 4), std::make_pair(0.0f, -1.0f));
    }
}

// From the two-level order: 1024 fine weights of bins 1 .. 1024 in the set's
// order, then N/4096 coarse ones of bins 0, 1024, ... interleaved; alike in
// both directions; coarse entry 0 is (1, 0).
TEST_P(Tables, SplitTablesTwoLevel) {
    const SseFft& set = GetParam();
    for (int32_t order : {set.twoLevelOrder, set.twoLevelOrder + 1}) {
        const int64_t n = int64_t{1} << order;
        SCOPED_TRACE("order " + std::to_string(order));
        const SplitTables t(set, order);
        ASSERT_TRUE(sameBits(t.forward.data(), t.inverse.data(), SplitTables::bytesOf(set, order) / 4));
        for (int64_t j = 1; j <= 1024; ++j) {
            expectWeight(entryOf(set, t.inverse.data(), j), j, n);
        }
        const float* coarse = t.inverse.data() + 2048;
        for (int64_t c = 0; c < n / 4096; ++c) {
            expectWeight({coarse[2 * c], coarse[2 * c + 1]}, 1024 * c, n);
        }
        EXPECT_EQ(coarse[0], 1.0f);
        EXPECT_EQ(coarse[1], 0.0f);
    }
}

// Each split builder returns the first 32-byte boundary after its table:
// al(2N) bytes, or 8192 + 8 N/4096 from the two-level order; nothing past it
// is written.
TEST_P(Tables, SplitBuildersReturnTheEndOfTheirTable) {
    const SseFft& set = GetParam();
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

INSTANTIATE_TEST_SUITE_P(Sets, Tables, ::testing::ValuesIn(sseSets()),
                         [](const ::testing::TestParamInfo<SseFft>& i) { return std::string(i.param.name); });

} // namespace
} // namespace ffttest
