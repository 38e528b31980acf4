// Statistics families of every set: the documented summation orders (scalar
// lane models), the first-occurrence rule of the extremum searches, and the
// worked examples.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/kernels/kernel_test_support.h"
#include "tests/kernels/stats_model.h"

namespace kerneltest {
namespace {

std::vector<int32_t> statLengths() {
    std::vector<int32_t> n = tableLengths();
    for (int32_t extra : {1023, 1024, 1025, 2047, 2048, 2049, 2056, 4100, 8191, 8192, 8193, 8230, 16385,
                          32767, 32768, 32769, 40000}) {
        n.push_back(extra);
    }
    return n;
}

// Placements for the reductions: the offsets and the guard, fewer of them
// for the long arrays.
std::vector<Placement> statPlacements(int32_t n) {
    if (n <= 4100) {
        return placements();
    }
    return {{0, false}, {4, false}, {12, false}, {28, false}, {2, false}, {0, true}, {1, true}};
}

bool isAvx(const SetFns& s) { return std::string(s.name) == "Avx"; }
bool elementAligned(const float* p) { return (reinterpret_cast<uintptr_t>(p) & 3) == 0; }

double sequential(const float* s, size_t n, bool squares) {
    double t = 0;
    for (size_t i = 0; i < n; ++i) t += squares ? static_cast<double>(at(s, i)) * at(s, i) : at(s, i);
    return t;
}

float modelMean(const SetFns& set, const float* s, size_t n, int32_t hint) {
    if (hint != 1) return meanOf(sequential(s, n, false), n);
    if (isAvx(set)) {
        return elementAligned(s) ? meanOf(avxBlockedSum(s, n, identityTerm), n) : meanOf(sequential(s, n, false), n);
    }
    return meanOf(sseBlockedSum(s, n), n);
}

float modelDeviation(const SetFns& set, const float* s, size_t n, int32_t hint) {
    double sx = sequential(s, n, false), sxx = sequential(s, n, true);
    if (hint == 1 && elementAligned(s)) {
        if (isAvx(set)) {
            sx = avxBlockedSum(s, n, identityTerm);
            sxx = avxBlockedSum(s, n, squareTerm);
        } else {
            sseBlockedSums(s, n, &sx, &sxx);
        }
    }
    return deviationOf(sx, sxx, n);
}

class Statistics : public ::testing::TestWithParam<SetFns> {};

TEST_P(Statistics, SummationOrdersGiveTheValuesTheyImply) {
    const SetFns& set = GetParam();
    for (int32_t n : statLengths()) {
        for (const Placement& where : statPlacements(n)) {
            SCOPED_TRACE("n=" + std::to_string(n) + " " + where.describe());
            Values gen(static_cast<uint32_t>(n + 7 * where.offsetBytes));
            std::vector<float> v(n);
            for (auto& x : v) x = gen.ordinary() + 3.0f; // a mean away from 0
            PlacedArray a(n, where);
            a.load(v);
            const float* s = a.data();
            for (int32_t hint : {0, 1}) {
                SCOPED_TRACE("hint " + std::to_string(hint));
                float out = -1;
                ASSERT_EQ(set.mean(s, n, &out, hint), 0);
                EXPECT_EQ(bits(out), bits(modelMean(set, s, n, hint))) << out;
                if (n >= 2) {
                    ASSERT_EQ(set.stdDev(s, n, &out, hint), 0);
                    EXPECT_EQ(bits(out), bits(modelDeviation(set, s, n, hint))) << out;
                }
            }
            float norm = -1;
            ASSERT_EQ(set.normL2(s, n, &norm), 0);
            EXPECT_EQ(bits(norm), bits(std::sqrt(normSquares(s, n)))) << norm;
            ASSERT_EQ(a.read(), v);
            ASSERT_TRUE(a.canariesIntact());
        }
    }
}

// Sequential scan: x replaces the extremum exactly when it beats it.
void firstExtremum(const std::vector<float>& v, bool max, float* value, int32_t* index) {
    *value = v[0];
    *index = 0;
    for (size_t i = 1; i < v.size(); ++i) {
        if (max ? v[i] > *value : v[i] < *value) {
            *value = v[i];
            *index = static_cast<int32_t>(i);
        }
    }
}

TEST_P(Statistics, ExtremaReportTheFirstOccurrence) {
    const SetFns& set = GetParam();
    const float specials[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              FLT_MAX, -FLT_MAX, 1e-40f, -1e-40f, 0.0f};
    for (int32_t n : statLengths()) {
        if (n > 8230) continue;
        for (const Placement& where : statPlacements(n)) {
            for (int pattern = 0; pattern < 3; ++pattern) {
                SCOPED_TRACE("n=" + std::to_string(n) + " " + where.describe() + " pattern " + std::to_string(pattern));
                Values gen(static_cast<uint32_t>(n * 3 + pattern + where.offsetBytes));
                std::vector<float> v(n);
                for (int32_t i = 0; i < n; ++i) {
                    const uint32_t r = gen.next();
                    // pattern 0: many ties; 1: ordinary; 2: specials mixed in
                    v[i] = pattern == 0 ? static_cast<float>(static_cast<int>(r % 7) - 3)
                         : pattern == 1 || r % 4 != 0 ? gen.ordinary()
                                                       : specials[r % 7];
                }
                PlacedArray a(n, where);
                a.load(v);
                for (bool max : {true, false}) {
                    float want;
                    int32_t wantAt;
                    firstExtremum(v, max, &want, &wantAt);
                    float got = 0, only = 0;
                    int32_t at = -1;
                    auto fn = max ? set.maxIndex : set.minIndex;
                    ASSERT_EQ(fn(a.data(), n, &got, &at), 0);
                    EXPECT_EQ(bits(got), bits(want));
                    EXPECT_EQ(at, wantAt) << (max ? "max" : "min");
                    ASSERT_EQ(fn(a.data(), n, &only, nullptr), 0);
                    EXPECT_EQ(only, want); // value-only search: equal value (signed zeros may differ)
                }
                ASSERT_TRUE(a.canariesIntact());
            }
        }
    }
}

TEST_P(Statistics, WorkedExamples) {
    const SetFns& set = GetParam();
    const float four[] = {1, 2, 3, 4};
    float out = 0;
    for (int32_t hint : {0, 1}) {
        ASSERT_EQ(set.mean(four, 4, &out, hint), 0);
        EXPECT_EQ(out, 2.5f);
    }
    const float eight[] = {2, 4, 4, 4, 5, 5, 7, 9};
    ASSERT_EQ(set.stdDev(eight, 8, &out, 1), 0);
    EXPECT_EQ(out, static_cast<float>(std::sqrt(256.0 / 56.0)));
    EXPECT_EQ(out, 2.1380899f);
    const float same[] = {5, 5, 5, 5};
    ASSERT_EQ(set.stdDev(same, 4, &out, 1), 0);
    EXPECT_EQ(bits(out), 0u);
    const float withInf[] = {1, std::numeric_limits<float>::infinity(), 2, 3};
    ASSERT_EQ(set.stdDev(withInf, 4, &out, 0), 0);
    EXPECT_EQ(bits(out), 0u);
    const float two[] = {1, 3};
    ASSERT_EQ(set.stdDev(two, 2, &out, 0), 0);
    EXPECT_EQ(out, static_cast<float>(std::sqrt(2.0)));

    float m = 0;
    int32_t at = -1;
    const float peaks[] = {3, 7, 7, 1};
    ASSERT_EQ(set.maxIndex(peaks, 4, &m, &at), 0);
    EXPECT_EQ(m, 7.0f);
    EXPECT_EQ(at, 1);
    std::vector<float> forty(40, 1.0f);
    forty[5] = forty[37] = 9.0f;
    ASSERT_EQ(set.maxIndex(forty.data(), 40, &m, &at), 0);
    EXPECT_EQ(at, 5);
    const float one[] = {-4.5f};
    ASSERT_EQ(set.maxIndex(one, 1, &m, &at), 0);
    EXPECT_EQ(m, -4.5f);
    EXPECT_EQ(at, 0);
    const float zeros[] = {0.0f, -0.0f};
    ASSERT_EQ(set.minIndex(zeros, 2, &m, &at), 0);
    EXPECT_EQ(bits(m), 0u);
    EXPECT_EQ(at, 0);
    const float pythagoras[] = {3, 4};
    ASSERT_EQ(set.normL2(pythagoras, 2, &out), 0);
    EXPECT_EQ(out, 5.0f);
}

// Sparse arrays whose blocked mean depends on where the groups of 4, 2 and
// 1 join inside a block: into the first accumulator before the four are
// added (in Avx into the first 8-lane accumulator the same way), so a 1
// that lands on 2^24 in that accumulator ties away before -2^24 or +1 can
// meet it. sum is the exact sum of that order; the mean is its float
// divided by n. The arrays start 32-byte aligned (so that no set takes a
// head) or, for the SSE sets, 16 bytes past that.
struct BlockedMeanRow {
    const char* what;
    int32_t n;
    std::vector<std::pair<int32_t, float>> values; // position, value; the rest 0
    double sum;
};

const float kTwo24 = 16777216.0f;
const BlockedMeanRow kBlockedMeanRows[] = {
    {"2^24, -2^24 a step apart, 1 in the group of four", 20, {{0, kTwo24}, {8, -kTwo24}, {16, 1}}, 0.0},
    {"the same with a pair left", 18, {{0, kTwo24}, {8, -kTwo24}, {16, 1}}, 0.0},
    {"the same with one left", 17, {{0, kTwo24}, {8, -kTwo24}, {16, 1}}, 0.0},
    {"a group of four after two steps", 36, {{0, kTwo24}, {8, -kTwo24}, {32, 1}}, 0.0},
    {"1 + 1 before 2^24", 20, {{0, 1}, {8, kTwo24}, {16, 1}}, 16777218.0},
};

class BlockedMean : public ::testing::TestWithParam<BlockedMeanRow> {};

TEST_P(BlockedMean, GroupsJoinTheFirstAccumulatorBeforeTheFour) {
    const BlockedMeanRow& row = GetParam();
    std::vector<float> v(static_cast<size_t>(row.n), 0.0f);
    for (const auto& [i, x] : row.values) v[static_cast<size_t>(i)] = x;
    const float want = meanOf(row.sum, static_cast<size_t>(row.n));
    for (const SetFns& set : allSets()) {
        for (size_t offset : {size_t{0}, size_t{16}}) {
            if (offset != 0 && isAvx(set)) continue;
            SCOPED_TRACE(std::string(set.name) + " offset " + std::to_string(offset));
            PlacedArray a(row.n, {offset, false});
            a.load(v);
            float out = -1;
            ASSERT_EQ(set.mean(a.data(), row.n, &out, 1), 0);
            EXPECT_EQ(bits(out), bits(want)) << out;
            EXPECT_EQ(bits(out), bits(modelMean(set, a.data(), static_cast<size_t>(row.n), 1))) << out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, BlockedMean, ::testing::ValuesIn(kBlockedMeanRows),
                         [](const ::testing::TestParamInfo<BlockedMeanRow>& info) {
                             return "row" + std::to_string(info.index);
                         });

// 10000 x 0.1f in a 32-byte aligned array: the double sum gives 0.1f back;
// the blocked Avx order (32 lanes of 256 single-precision additions, the
// rest of 1808 in the same lanes) gives 0x3DCCCCE5.
TEST(StatisticsAvx, MeanOfTenThousandTenths) {
    std::vector<float, std::allocator<float>> storage(10000 + 8);
    float* p = storage.data();
    while (reinterpret_cast<uintptr_t>(p) & 31) ++p;
    std::fill(p, p + 10000, 0.1f);
    float out = 0;
    ASSERT_EQ(SimdKernels::Avx::mean(p, 10000, &out, 0), 0);
    EXPECT_EQ(out, 0.1f);
    ASSERT_EQ(SimdKernels::Avx::mean(p, 10000, &out, 1), 0);
    EXPECT_EQ(bits(out), 0x3DCCCCE5u);
    EXPECT_EQ(bits(out), bits(meanOf(avxBlockedSum(p, 10000, identityTerm), 10000)));
}

// Positions above 2^24 are not exact as float lanes; the search stays exact.
TEST(StatisticsAvx, PositionsBeyondTwoToTheTwentyFour) {
    const int32_t n = (1 << 24) + 64;
    std::vector<float> v(n, 1.0f);
    v[(1 << 24) + 17] = 2.0f;
    v[(1 << 24) + 40] = 2.0f;
    v[(1 << 24) + 1] = -1.0f;
    float m = 0;
    int32_t at = -1;
    ASSERT_EQ(SimdKernels::Avx::maxIndex(v.data(), n, &m, &at), 0);
    EXPECT_EQ(m, 2.0f);
    EXPECT_EQ(at, (1 << 24) + 17);
    ASSERT_EQ(SimdKernels::Avx::minIndex(v.data(), n, &m, &at), 0);
    EXPECT_EQ(at, (1 << 24) + 1);
}

INSTANTIATE_TEST_SUITE_P(Kernels, Statistics, ::testing::ValuesIn(allSets()),
                         [](const ::testing::TestParamInfo<SetFns>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kerneltest
