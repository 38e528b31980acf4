/*
 * Exercises Vector<T>: construction, resize and release against an AllocationRecorder that counts
 * every request and free made while it is in scope, the float sum and its sign flags, L1
 * normalisation, and the Section view over another vector's elements. A count of zero or below
 * gives the empty state without touching the allocator. A positive resize frees the old block and
 * allocates a fresh zeroed one. normalizeL1 adds absolute values in double and scales through
 * vectorOps.mulConst, so one test swaps that slot and puts it back. The lane kernels are checked
 * at every width laneWidths reports, against scalar loops used as oracles.
 */
#include "engine/Vector.h"
#include "engine/vectorops/VectorLanes.h"
#include "engine/vectorops/VectorOps.h"
#include "tests/engine/vectorops/AllocationRecorder.h"
#include "tests/engine/vectorops/NamedCases.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace varnel {
namespace {

using testing::AllocationRecorder;

// The empty state is count 0, null data and no ownership, expected after a non-positive count,
// release, resize(0) and a failed allocation.
template <typename T>
void expectEmpty(const Vector<T>& v)
{
    EXPECT_EQ(v.count, 0);
    EXPECT_EQ(v.data, nullptr);
    EXPECT_FALSE(v.ownsData);
}

class EmptyCounts : public ::testing::TestWithParam<int32_t> {};

TEST_P(EmptyCounts, AllocateNothing)
{
    // Nothing may reach the allocator while the recorder lives: neither construction nor resize
    // with a count of 0 or below allocates, so nothing is freed at scope end either.
    AllocationRecorder recorder;
    {
        Vector<float> f(GetParam());
        Vector<int> i(GetParam());
        expectEmpty(f);
        expectEmpty(i);
        f.resize(GetParam());
        expectEmpty(f);
    }
    EXPECT_EQ(recorder.allocations(), 0);
    EXPECT_EQ(recorder.frees(), 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, EmptyCounts, ::testing::Values(0, -3, -1));

TEST(FloatVector, DefaultIsEmpty)
{
    Vector<float> v;
    expectEmpty(v);
    EXPECT_EQ(v.sum(), 0.0f);
}

TEST(FloatVector, CountGivesZeroedOwnedElementsFromTheTable)
{
    AllocationRecorder recorder;
    {
        Vector<float> v(4);
        ASSERT_EQ(v.count, 4);
        ASSERT_NE(v.data, nullptr);
        EXPECT_TRUE(v.ownsData);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(v.data[i], 0.0f);
        EXPECT_EQ(v.sum(), 0.0f);
        ASSERT_EQ(recorder.allocations(), 1);
        // 4 floats of 4 bytes each make one request of 16 bytes.
        EXPECT_EQ(recorder.requests()[0].bytes, 16u);
        EXPECT_EQ(recorder.requests()[0].alignment, 8);  // the portable level's alignment
        EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data) % 8, 0u);
    }
    // The destructor returns the one block, leaving nothing live.
    EXPECT_EQ(recorder.frees(), 1);
    EXPECT_EQ(recorder.liveBlocks(), 0u);
}

TEST(FloatVector, ReleaseIsSafeToRepeat)
{
    AllocationRecorder recorder;
    Vector<float> v(3);
    v.release();
    expectEmpty(v);
    // A second release on an already empty vector frees nothing more, so the free count stays at
    // one.
    v.release();
    expectEmpty(v);
    EXPECT_EQ(recorder.frees(), 1);
}

TEST(FloatVector, ResizeDiscardsTheContents)
{
    Vector<float> v(4);
    for (int i = 0; i < 4; ++i)
        v.data[i] = float(i + 1);
    // Resizing to the same count still hands back zeros, so no old value survives a resize.
    v.resize(4);
    ASSERT_EQ(v.count, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v.data[i], 0.0f);
    v.resize(9);
    EXPECT_EQ(v.count, 9);
    v.resize(0);
    expectEmpty(v);
}

TEST(FloatVector, FailedAllocationLeavesAnEmptyVector)
{
    // A recorder built with 1 makes this allocation fail, and the constructor lets std::bad_alloc
    // escape.
    EXPECT_THROW(
        {
            AllocationRecorder failing(1);
            Vector<float> v(8);
        },
        std::bad_alloc);
    Vector<float> v(8);
    {
        AllocationRecorder failing(1);
        // The old block is freed before the new request fails, and the vector is left empty rather
        // than holding the freed pointer.
        EXPECT_THROW(v.resize(16), std::bad_alloc);
        expectEmpty(v);
        EXPECT_EQ(failing.frees(), 1);  // the old block went back
    }
}

// sumSigns against the signs of the plain running sum: values in range take
// the shortcut, everything else the sum; every length to 11 at each
// position of the odd value, so the vector loop and its tail both see it.
TEST(FloatVector, SumSignsAreThoseOfTheRunningSum)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The fillers cover both zeros, an ordinary value and 1e-45f, which rounds to the smallest
    // subnormal float.
    const float fillers[] = {0.0f, -0.0f, 1.0f, 1e-45f};
    // Values near FLT_MAX, both infinities and NaN make the finite, positive and nonZero flags
    // each come out false as well as true.
    const float odd[] = {0.0f, -0.0f, 1e-45f, -1e-45f, 2.5f, -2.5f, 3.4e38f, 1.7e38f, 1e37f, inf, -inf, nan};
    // Past 11: the four chains of the lanes' loop, at four and eight lanes.
    const int lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 32, 33, 40, 65};
    for (float filler : fillers)
        for (float v : odd)
            for (int n : lengths)
                for (int at = 0; at < n; ++at) {
                    SCOPED_TRACE(::testing::Message() << "filler " << filler << ", value " << v << " at " << at
                                                    << " of " << n);
                    Vector<float> x(n);
                    for (int i = 0; i < n; ++i)
                        x.data[i] = i == at ? v : filler;
                    // Two large values overflow together where one alone would not.
                    if (v > 1e37f && n > 1)
                        x.data[(at + 1) % n] = v;
                    // This is the oracle, a single-precision running sum in index order: 3.4e38f +
                    // 3.4e38f gives infinity, so finite is false while positive and nonZero stay
                    // true.
                    float s = 0.0f;
                    for (int i = 0; i < n; ++i)
                        s = s + x.data[i];
                    const Vector<float>::SumSigns signs = x.sumSigns();
                    ASSERT_EQ(signs.finite, std::isfinite(s));
                    ASSERT_EQ(signs.positive, s > 0.0f);
                    // For a NaN sum, positive is false and nonZero is true, because every ordered
                    // comparison with NaN is false and != is true.
                    ASSERT_EQ(signs.nonZero, s != 0.0f);
                }
    // An empty vector's sum is 0, so it is finite and zero.
    const Vector<float> empty;
    EXPECT_TRUE(empty.sumSigns().finite);
    EXPECT_FALSE(empty.sumSigns().nonZero);
}

// The lane loops of each width this processor runs, whatever the level.
struct LaneWidth {
    const char* name;
    // The range kernel at this width, compared below with a scalar scan of n elements against a
    // limit.
    RangeSigns (*rangeSigns)(const float*, int32_t, float);
    // The absolute-sum kernel at this width. Its parts feed absSumIsExact, and its sum is compared
    // with the index-order double sum.
    AbsSumParts (*absSumParts)(const float*, int32_t);
};

std::vector<LaneWidth> laneWidths()
{
    // The four-lane kernels are always listed. The eight-lane pair is listed only when the current
    // level is at least kVectorOpsAvx.
    std::vector<LaneWidth> widths{{"four lanes", rangeSignsSse2, absSumPartsSse2}};
    // The process starts on the best level.
    if (currentVectorOpsLevel() >= kVectorOpsAvx)
        widths.push_back({"eight lanes", rangeSignsAvx, absSumPartsAvx});
    return widths;
}

// The range flags against a scalar scan, with the odd value in the unrolled
// loop, the single-vector loop and the scalar tail.
TEST(FloatVectorLanes, RangeSignsAreThoseOfAScalarScan)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float fillers[] = {0.0f, -0.0f, 1.0f};
    const float odd[] = {-0.0f, 1e-45f, -1e-45f, -2.5f, 1e37f, inf, -inf, nan};
    const int lengths[] = {3, 8, 13, 31, 32, 45, 256};
    for (const LaneWidth& width : laneWidths())
        for (float filler : fillers)
            for (float v : odd)
                for (int n : lengths)
                    for (int at = 0; at < n; ++at) {
                        SCOPED_TRACE(::testing::Message() << width.name << ", filler " << filler << ", value "
                                                        << v << " at " << at << " of " << n);
                        std::vector<float> x(static_cast<size_t>(n), filler);
                        x[static_cast<size_t>(at)] = v;
                        // The limit shrinks with n. For n = 3 it is FLT_MAX / 6, about 5.7e37, so
                        // 1e37 is in range. For n = 256 it is FLT_MAX / 512, about 6.6e35, so 1e37
                        // is not.
                        const float limit = FLT_MAX / (2.0f * static_cast<float>(n));
                        bool inRange = true, positive = false;
                        for (float e : x) {
                            // -0.0f passes e >= 0.0f. NaN fails both comparisons, and any negative
                            // value, even -1e-45f, fails the first.
                            inRange = inRange && e >= 0.0f && e <= limit;
                            positive = positive || e > 0.0f;
                        }
                        const RangeSigns r = width.rangeSigns(x.data(), n, limit);
                        ASSERT_EQ(r.inRange, inRange);
                        // The positive flag is compared only when every element is in range; for
                        // other inputs this test does not fix it.
                        if (inRange) {
                            ASSERT_EQ(r.positive, positive);
                        }
                    }
}

// The L1 sum's shortcut: rows at and just past the exponent spread below
// which every partial double sum of n magnitudes is exact (fields at most
// 29 - c apart, with n <= 2^c), against the index-order double loop bit for
// bit. Values: small at every third index, big elsewhere, every odd one
// negative, and zeros where asked.
struct ExactSumCase {
    const char* name;
    int32_t n;
    float small;
    float big;
    int32_t zeroEvery;  // 0: no zeros
    bool exact;         // the bound's verdict
    bool lanesRound;    // the lanes' own order gives another double here
};

// 16777215 is 2^24 - 1, every bit of a float significand. Scaled by 2^(exponent - 23) it is the
// largest float with that exponent: exponent 21 gives 4194303.75.
float fullMantissa(int exponent)
{
    return std::ldexp(16777215.0f, exponent - 23);
}

// This is 1 + 2^-23, whose lowest significand bit is set, so the value needs its full precision.
const float kOddOne = 1.0f + FLT_EPSILON;
const float kSumNaN = std::numeric_limits<float>::quiet_NaN();
const float kSumInf = std::numeric_limits<float>::infinity();

// Rows pair the bound with its neighbour. n = 256 = 2^8 allows fields 29 - 8 = 21 apart. n = 257
// needs c = 9 and allows 20. n = 100 fits 2^7 and allows 22. n = 3 fits 2^2 and allows 27. The
// subnormal rows pair field 1 with fields 22 and 23, which are exponents -105 and -104 biased by
// 127.
const ExactSumCase kExactSumCases[] = {
    {"fields21apartOf256", 256, kOddOne, fullMantissa(21), 0, true, false},
    {"fields22apartOf256", 256, kOddOne, fullMantissa(22), 0, false, true},
    {"fields20apartOf257", 257, kOddOne, fullMantissa(20), 0, true, false},
    {"fields21apartOf257", 257, kOddOne, fullMantissa(21), 0, false, false},
    {"fields22apartOf100", 100, kOddOne, fullMantissa(22), 0, true, false},
    {"fields23apartOf100", 100, kOddOne, fullMantissa(23), 0, false, false},
    {"fields27apartOf3", 3, kOddOne, fullMantissa(27), 0, true, false},
    {"fields28apartOf3", 3, kOddOne, fullMantissa(28), 0, false, false},
    // A subnormal has the smallest normal's spacing: its field counts as 1.
    {"subnormalAndField22", 256, std::ldexp(8388607.0f, -149), fullMantissa(-105), 0, true, false},
    {"subnormalAndField23", 256, std::ldexp(8388607.0f, -149), fullMantissa(-104), 0, false, true},
    {"highFields21apart", 256, std::ldexp(kOddOne, 100), fullMantissa(121), 0, true, false},
    {"highFields22apart", 256, std::ldexp(kOddOne, 100), fullMantissa(122), 0, false, true},
    {"zerosAreNotTheSmallest", 256, kOddOne, fullMantissa(21), 5, true, false},
    {"allZeros", 64, 0.0f, 0.0f, 0, true, false},
    {"infinity", 64, kOddOne, kSumInf, 0, false, false},
    {"nan", 64, kSumNaN, 1.0f, 0, false, false},
};

using testing::operator<<;

class ExactAbsSum : public ::testing::TestWithParam<ExactSumCase> {};

TEST_P(ExactAbsSum, LanesGiveTheIndexOrderSumWhereTheBoundHolds)
{
    const ExactSumCase& c = GetParam();
    std::vector<float> x(static_cast<size_t>(c.n));
    for (int32_t i = 0; i < c.n; ++i) {
        // Index 0 and every third index get small and the rest get big, so both magnitudes are
        // spread across every lane.
        float v = i % 3 == 0 ? c.small : c.big;
        // With zeroEvery 5, indices 1, 6, 11 and so on become zero; that row keeps its exact
        // verdict, so zeros do not count as the smallest field.
        if (c.zeroEvery != 0 && i % c.zeroEvery == 1)
            v = 0.0f;
        // Odd indices are negated, so the kernels must take magnitudes; the signs leave the
        // compared sums unchanged.
        x[static_cast<size_t>(i)] = i % 2 == 1 ? -v : v;
    }
    // This is the oracle: magnitudes added in double in index order.
    double serial = 0.0;
    for (float v : x)
        serial += std::fabs(static_cast<double>(v));

    for (const LaneWidth& width : laneWidths()) {
        SCOPED_TRACE(width.name);
        const AbsSumParts parts = width.absSumParts(x.data(), c.n);
        EXPECT_EQ(absSumIsExact(parts, c.n), c.exact);
        if (c.exact) {
            // memcmp compares the doubles bit for bit, so the lanes' order must give exactly the
            // index-order result wherever the bound says exact.
            EXPECT_EQ(std::memcmp(&parts.sum, &serial, sizeof serial), 0) << parts.sum << " against " << serial;
        }
        // Where lanesRound is set, the lanes' sum must differ from the serial one, which shows
        // that the row just past the bound really rounds.
        if (c.lanesRound) {
            EXPECT_NE(parts.sum, serial) << "the row no longer tells the bound from its neighbour";
        }
    }

    // The oracle: the index-order sum, its factor, the level's multiply.
    std::vector<float> expected = x;
    // The expected result scales the input by the float reciprocal of the serial sum through the
    // table's mulConst, so normalizeL1 must match it bit for bit however it summed.
    vectorOps.mulConst(expected.data(), 1.0f / static_cast<float>(serial), c.n);
    Vector<float> v(c.n);
    std::memcpy(v.data, x.data(), sizeof(float) * x.size());
    v.normalizeL1();
    EXPECT_EQ(std::memcmp(v.data, expected.data(), sizeof(float) * expected.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, ExactAbsSum, ::testing::ValuesIn(kExactSumCases), testing::CaseName());

// Running single-precision sum in index order.
TEST(FloatVector, SumIsSinglePrecisionInIndexOrder)
{
    Vector<float> v(3);
    v.data[0] = 16777216.0f;
    v.data[1] = 1.0f;
    v.data[2] = 1.0f;
    // 2^24 + 1 rounds back to 2^24 under ties-to-even, and so does the next + 1.
    EXPECT_EQ(v.sum(), 16777216.0f);
    v.data[0] = 1.0f;
    v.data[2] = 16777216.0f;
    // In this order 1 + 1 = 2 comes first, and 2^24 + 2 = 16777218 is exact in float.
    EXPECT_EQ(v.sum(), 16777218.0f);
}

struct NormalizeCase {
    std::vector<float> in;
    std::vector<float> expected;
};

// Prints only the input, for the parameter shown in test messages.
std::ostream& operator<<(std::ostream& os, const NormalizeCase& c)
{
    os << "{";
    for (float x : c.in)
        os << " " << x;
    return os << " }";
}

class NormalizeL1 : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeL1, ScalesToAbsoluteSumOne)
{
    const NormalizeCase& c = GetParam();
    Vector<float> v(static_cast<int32_t>(c.in.size()));
    for (size_t i = 0; i < c.in.size(); ++i)
        v.data[i] = c.in[i];
    v.normalizeL1();
    for (size_t i = 0; i < c.in.size(); ++i)
        EXPECT_EQ(v.data[i], c.expected[i]) << i;
}

// Take {1, -3}: the absolute sum is 4, so the results are 1/4 and -3/4 with their signs kept.
INSTANTIATE_TEST_SUITE_P(Cases, NormalizeL1,
                         ::testing::Values(NormalizeCase{{1, -3}, {0.25f, -0.75f}},
                                           NormalizeCase{{2, 2, 4}, {0.25f, 0.25f, 0.5f}},
                                           NormalizeCase{{-5}, {-1.0f}}));

// The absolute values are added in double: 2^24 + 1 + 1 = 16777218 exactly,
// where a float sum would stop at 2^24.
TEST(FloatVector, NormalizeL1SumsInDouble)
{
    Vector<float> v(3);
    v.data[0] = 16777216.0f;
    v.data[1] = -1.0f;
    v.data[2] = 1.0f;
    v.normalizeL1();
    // The factor is the float reciprocal of the exact double sum, and each element is multiplied
    // by it.
    const float factor = 1.0f / 16777218.0f;
    EXPECT_EQ(v.data[0], factor * 16777216.0f);
    EXPECT_EQ(v.data[1], -factor);
    EXPECT_NE(v.data[0], 1.0f);
}

TEST(FloatVector, NormalizeL1OfZerosGivesNaN)
{
    Vector<float> v(3);
    // Zeroed elements give an absolute sum of 0; the factor 1/0 is infinity, and 0 times infinity
    // is NaN.
    v.normalizeL1();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::isnan(v.data[i]));
}

TEST(FloatVector, NormalizeL1RunsThroughTheTable)
{
    // The counter is static so that the captureless lambda, which converts to the slot's function
    // pointer, can still count calls.
    static int calls = 0;
    // The original slot goes back before the checks, so a failed expectation never leaves the
    // swapped slot for later tests.
    auto saved = vectorOps.mulConst;
    vectorOps.mulConst = [](float* a, float c, int32_t n) {
        ++calls;
        for (int32_t i = 0; i < n; ++i)
            a[i] = c * a[i];
        return 0;
    };
    Vector<float> v(2);
    v.data[0] = 1.0f;
    v.normalizeL1();
    vectorOps.mulConst = saved;
    EXPECT_EQ(calls, 1);
    // With [1, 0] the absolute sum and the factor are both 1, so the value is unchanged and
    // exactly one mulConst call did the scaling.
    EXPECT_EQ(v.data[0], 1.0f);
}

TEST(Section, WritesThroughToTheVectorAndFreesNothing)
{
    AllocationRecorder recorder;
    Vector<float> v(12);
    {
        // A non-owning view of elements 8 to 11 of v.
        Vector<float>::Section s(v.data + 8, 4);
        EXPECT_EQ(s.data, v.data + 8);
        EXPECT_EQ(s.count, 4);
        EXPECT_FALSE(s.ownsData);
        vectorOps.addConst(s.data, 2.5f, s.count);
        const Vector<float>& asVector = s;
        // Bound as a const Vector<float>&, the view sums its own 4 elements: 4 × 2.5 = 10.
        EXPECT_EQ(asVector.sum(), 10.0f);
    }
    // Destroying the view freed nothing, and v's block stays live.
    EXPECT_EQ(recorder.frees(), 0);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(v.data[i], i >= 8 ? 2.5f : 0.0f) << i;
    EXPECT_EQ(v.count, 12);
    EXPECT_TRUE(v.ownsData);
}

TEST(Section, ReleaseEmptiesOnlyTheView)
{
    Vector<float> v(4);
    Vector<float>::Section s(v.data, 4);
    // Releasing the view empties only the view; v keeps its block.
    s.release();
    expectEmpty(s);
    EXPECT_EQ(v.count, 4);
    v.data[3] = 1.0f;  // still owned and writable
}

TEST(IntVector, ZeroFilledFromEngineMemory)
{
    AllocationRecorder recorder;
    {
        Vector<int> v(5);
        ASSERT_EQ(v.count, 5);
        EXPECT_TRUE(v.ownsData);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(v.data[i], 0);
        ASSERT_EQ(recorder.allocations(), 1);
        // 5 ints of 4 bytes each make 20 bytes, at the same alignment of 8 as floats.
        EXPECT_EQ(recorder.requests()[0].bytes, 20u);
        EXPECT_EQ(recorder.requests()[0].alignment, 8);
        v.data[2] = 7;
        // The same-count resize clears the 7 written at index 2.
        v.resize(5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(v.data[i], 0);
    }
    EXPECT_EQ(recorder.liveBlocks(), 0u);
    // There are two frees: the resize freed the first block and the destructor the second.
    EXPECT_EQ(recorder.frees(), 2);
}

} // namespace
} // namespace varnel
