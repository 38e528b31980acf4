#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "engine/features/IterativeHSS.h"
#include "tests/engine/features/EngineAxis.h"
#include "tests/engine/features/SalienceDefinition.h"
#include "tests/engine/vectorops/AllocationRecorder.h"

namespace varnel {
namespace {

using testing::axisMinFrequency;
using testing::kAxisBins;
using testing::kAxisBinsPerSemitone;
using testing::salienceDefinition;

IterativeHSS::Params engineParams()
{
    IterativeHSS::Params p(axisMinFrequency(), kAxisBinsPerSemitone, kAxisBins);
    p.maxIterations = 30;
    p.harmonicWeight = inverseSquareHarmonicWeight;
    p.harmonicAttenuation = inverseSquareHarmonicAttenuation;
    return p;
}

std::vector<float> resultOf(IterativeHSS& hss, bool residual)
{
    Vector<float> out;
    if (residual)
        hss.getResidual(out);
    else
        hss.getResult(out);
    return std::vector<float>(out.data, out.data + out.count);
}

TEST(IterativeHSS, EngineRecordMakesEveryBinACandidate)
{
    IterativeHSS hss;
    ASSERT_EQ(hss.init(engineParams()), 0);
    EXPECT_EQ(hss.getMinCandidateBin(), 0);
    EXPECT_EQ(hss.getMaxCandidateBin(), 255);
    EXPECT_EQ(hss.getHarmonicLimitBin(), 255);
    const int offsets[20] = {0,   36,  57,  72,  84,  93,  101, 108, 114, 120,
                             125, 129, 133, 137, 141, 144, 147, 150, 153, 156};
    ASSERT_EQ(hss.getOffsets().count, 20);
    for (int h = 0; h < 20; ++h)
        EXPECT_EQ(hss.getOffsets().data[h], offsets[h]) << h;
    EXPECT_EQ(hss.getHarmonicsPerBin().data[0], 20);
    EXPECT_EQ(hss.getHarmonicsPerBin().data[240], 1);
}

// 4.5 million bins, where the single-precision power 2^(d / B) counts
// candidate 3116 one harmonic past the last bin (its 661st would lie at bin
// 4,500,000).
IterativeHSS::Params harmonicLimitMillionsOfBinsAway()
{
    IterativeHSS::Params p(1.0f, 40000, 4500000);
    p.minPitch = p.binFrequency(3100);
    p.maxPitch = p.binFrequency(3130);
    p.harmonicCount = 1000;
    return p;
}

// The engine's axis, one of 83 octaves, where the harmonic limit lies so far
// above the low candidates that 2^(d / B) - 1 leaves the int range, and one
// whose harmonic limit lies millions of bins above the candidates.
class HarmonicsThatFit : public ::testing::TestWithParam<IterativeHSS::Params> {};

TEST_P(HarmonicsThatFit, CandidatesUseExactlyThem)
{
    const IterativeHSS::Params& p = GetParam();
    IterativeHSS hss;
    ASSERT_EQ(hss.init(p), 0);
    const int last = p.binCount - 1;
    ASSERT_LE(hss.getMinCandidateBin(), hss.getMaxCandidateBin());
    ASSERT_EQ(hss.getMaxCandidateBin() == last, p.maxPitch == FLT_MAX);
    ASSERT_EQ(hss.getHarmonicLimitBin(), last);
    const int* offsets = hss.getOffsets().data;
    for (int j = 0; j < hss.getMinCandidateBin(); ++j)
        ASSERT_EQ(hss.getHarmonicsPerBin().data[j], 0) << j;
    for (int j = hss.getMinCandidateBin(); j <= hss.getMaxCandidateBin(); ++j) {
        const int n = hss.getHarmonicsPerBin().data[j];
        ASSERT_GE(n, 1) << j;
        ASSERT_LE(n, p.harmonicCount) << j;
        EXPECT_LE(j + offsets[n - 1], last) << j;
        if (n < p.harmonicCount) {
            EXPECT_GT(j + offsets[n], last) << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Axes, HarmonicsThatFit,
                         ::testing::Values(engineParams(), IterativeHSS::Params(1e-20f, 1, 1000),
                                           harmonicLimitMillionsOfBinsAway()));

// The inverse-square callbacks up to the largest harmonic number: the square
// of h + 1 passes int32 from h = 46340 on. Each square rounded to a float by
// hand: 46340^2 = 2147395600 to 2147395584, 46341^2 = 2147488281 to
// 2147488256 = 2^31 + 4608, (2^31 - 1)^2 to 2^62.
TEST(IterativeHSS, InverseSquareCallbacksAtEveryHarmonicNumber)
{
    struct Case {
        int32_t h;
        float square;
    };
    const Case cases[] = {{0, 1.0f},
                          {1, 4.0f},
                          {19, 400.0f},
                          {46339, 2147395584.0f},
                          {46340, 2147488256.0f},
                          {INT32_MAX - 1, 0x1p62f}};
    for (const Case& c : cases) {
        EXPECT_EQ(inverseSquareHarmonicWeight(c.h), 1.0f / c.square) << c.h;
        EXPECT_EQ(inverseSquareHarmonicAttenuation(c.h), 1.0f - 1.0f / c.square) << c.h;
    }
}

TEST(IterativeHSS, LonePeakIsCreditedWhole)
{
    IterativeHSS hss;
    ASSERT_EQ(hss.init(engineParams()), 0);
    for (int k : {0, 100, 147, 255}) {
        Vector<float> in(kAxisBins);
        in.data[k] = 3.0f;
        hss.process(in);
        const std::vector<float> pitch = resultOf(hss, false);
        const std::vector<float> residual = resultOf(hss, true);
        for (int i = 0; i < kAxisBins; ++i) {
            EXPECT_EQ(pitch[i], i == k ? 3.0f : 0.0f) << k << " " << i;
            EXPECT_EQ(residual[i], 0.0f) << k << " " << i;
        }
    }
}

TEST(IterativeHSS, DefaultCallbacksHalveTheLonePeakUntilOnePercentRemains)
{
    IterativeHSS hss;
    ASSERT_EQ(hss.init(IterativeHSS::Params(axisMinFrequency(), 3, kAxisBins)), 0);
    Vector<float> in(kAxisBins);
    in.data[60] = 1.0f;
    hss.process(in);
    // Seven iterations: 1/128 is the first power of a half at or below 1 %.
    EXPECT_EQ(resultOf(hss, false)[60], 1.0f - 1.0f / 128.0f);
    EXPECT_EQ(resultOf(hss, true)[60], 1.0f / 128.0f);
}

TEST(IterativeHSS, ZeroInputGivesZeros)
{
    IterativeHSS hss;
    ASSERT_EQ(hss.init(engineParams()), 0);
    Vector<float> in(kAxisBins);
    in.data[10] = 1.0f;
    hss.process(in);
    Vector<float> zeros(kAxisBins);
    hss.process(zeros);
    for (float v : resultOf(hss, false))
        EXPECT_EQ(v, 0.0f);
    for (float v : resultOf(hss, true))
        EXPECT_EQ(v, 0.0f);
}

TEST(IterativeHSS, HarmonicSeriesIsCreditedToItsFundamental)
{
    IterativeHSS hss;
    ASSERT_EQ(hss.init(engineParams()), 0);
    Vector<float> in(kAxisBins);
    const int f0 = 60;
    for (int h = 0; h < 8; ++h)
        in.data[f0 + hss.getOffsets().data[h]] = 1.0f / (h + 1);
    hss.process(in);
    const std::vector<float> pitch = resultOf(hss, false);
    int best = 0;
    for (int i = 1; i < kAxisBins; ++i)
        if (pitch[i] > pitch[best])
            best = i;
    EXPECT_EQ(best, f0);
}

class SalienceAgainstDefinition : public ::testing::TestWithParam<unsigned> {};

TEST_P(SalienceAgainstDefinition, SameBitsAsTheCandidateByCandidateSum)
{
    const IterativeHSS::Params p = engineParams();
    IterativeHSS hss;
    ASSERT_EQ(hss.init(p), 0);
    std::mt19937 rng(GetParam());
    std::exponential_distribution<float> level(4.0f);
    std::vector<float> in(kAxisBins);
    for (float& v : in)
        v = level(rng);
    Vector<float> input(kAxisBins);
    std::memcpy(input.data, in.data(), sizeof(float) * kAxisBins);
    hss.process(input);

    std::vector<float> pitch, residual;
    salienceDefinition(hss, p, in, pitch, residual);
    EXPECT_EQ(resultOf(hss, false), pitch);
    EXPECT_EQ(resultOf(hss, true), residual);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SalienceAgainstDefinition, ::testing::Range(1u, 9u));

// Records the checks refuse, and those whose values pass them. The
// comparisons pass a NaN and take infinities as numbers; a field that then
// reaches a bin index as NaN or beyond int32 is refused like any other
// invalid value. The others are served: an infinite pitch or harmonic limit
// stops at the last bin, and a NaN, infinite or huge stop ratio sets a stop
// level that no energy lies above, so that no iteration runs.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

enum class Outcome { refused, engineSalience, noIteration };

struct RecordCase {
    const char* name;
    void (*set)(IterativeHSS::Params&);
    Outcome outcome;
};

// The engine record's bins, and a random input's result: the definition's,
// or with noIteration the input passed through.
void expectEngineSetUp(IterativeHSS& hss, bool noIteration = false)
{
    EXPECT_EQ(hss.getMinCandidateBin(), 0);
    EXPECT_EQ(hss.getMaxCandidateBin(), 255);
    EXPECT_EQ(hss.getHarmonicLimitBin(), 255);
    EXPECT_EQ(hss.getOffsets().count, 20);
    std::mt19937 rng(11);
    std::exponential_distribution<float> level(4.0f);
    std::vector<float> in(kAxisBins);
    for (float& v : in)
        v = level(rng);
    Vector<float> input(kAxisBins);
    std::memcpy(input.data, in.data(), sizeof(float) * kAxisBins);
    hss.process(input);
    if (noIteration) {
        EXPECT_EQ(resultOf(hss, false), std::vector<float>(kAxisBins, 0.0f));
        EXPECT_EQ(resultOf(hss, true), in);
        return;
    }
    std::vector<float> pitch, residual;
    salienceDefinition(hss, engineParams(), in, pitch, residual);
    EXPECT_EQ(resultOf(hss, false), pitch);
    EXPECT_EQ(resultOf(hss, true), residual);
}

class RecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordTest, IsRefusedOrServed)
{
    const RecordCase& c = GetParam();
    IterativeHSS hss;
    ASSERT_EQ(hss.init(engineParams()), 0);
    IterativeHSS::Params p = engineParams();
    c.set(p);
    EXPECT_EQ(hss.init(p), c.outcome == Outcome::refused ? 3 : 0);
    // Refused: still the engine record's set-up. Served: the same bins.
    expectEngineSetUp(hss, c.outcome == Outcome::noIteration);
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordTest,
    ::testing::Values(
        // The checks.
        RecordCase{"minFrequencyZero",
                   [](IterativeHSS::Params& p) { p.minFrequency = 0; }, Outcome::refused},
        RecordCase{"noBinsPerSemitone",
                   [](IterativeHSS::Params& p) { p.binsPerSemitone = 0; }, Outcome::refused},
        RecordCase{"noBins", [](IterativeHSS::Params& p) { p.binCount = 0; }, Outcome::refused},
        RecordCase{"negativeMinPitch",
                   [](IterativeHSS::Params& p) { p.minPitch = -1; }, Outcome::refused},
        RecordCase{"minAboveMax",
                   [](IterativeHSS::Params& p) {
                       p.minPitch = 200;
                       p.maxPitch = 100;
                   },
                   Outcome::refused},
        RecordCase{"maxAboveHarmonicLimit",
                   [](IterativeHSS::Params& p) {
                       p.maxPitch = 1000;
                       p.maxHarmonicFrequency = 500;
                   },
                   Outcome::refused},
        RecordCase{"noHarmonics",
                   [](IterativeHSS::Params& p) { p.harmonicCount = 0; }, Outcome::refused},
        RecordCase{"stopRatioZero",
                   [](IterativeHSS::Params& p) { p.stopRatio = 0; }, Outcome::refused},
        RecordCase{"noIterations",
                   [](IterativeHSS::Params& p) { p.maxIterations = 0; }, Outcome::refused},
        // No int holds 12 * binsPerSemitone.
        RecordCase{"binsPerOctavePastInt32",
                   [](IterativeHSS::Params& p) { p.binsPerSemitone = INT32_MAX / 12 + 1; },
                   Outcome::refused},
        // A NaN bin of every bin index, and a ratio of +inf to +inf.
        RecordCase{"minFrequencyNaN",
                   [](IterativeHSS::Params& p) { p.minFrequency = kNaN; }, Outcome::refused},
        RecordCase{"minFrequencyPlusInfinity",
                   [](IterativeHSS::Params& p) { p.minFrequency = kInf; }, Outcome::refused},
        RecordCase{"minFrequencyMinusInfinity",
                   [](IterativeHSS::Params& p) { p.minFrequency = -kInf; }, Outcome::refused},
        RecordCase{"minPitchNaN",
                   [](IterativeHSS::Params& p) { p.minPitch = kNaN; }, Outcome::refused},
        // Above maxPitch, or below 0.
        RecordCase{"minPitchPlusInfinity",
                   [](IterativeHSS::Params& p) { p.minPitch = kInf; }, Outcome::refused},
        RecordCase{"minPitchMinusInfinity",
                   [](IterativeHSS::Params& p) { p.minPitch = -kInf; }, Outcome::refused},
        RecordCase{"maxPitchNaN",
                   [](IterativeHSS::Params& p) { p.maxPitch = kNaN; }, Outcome::refused},
        // Above the harmonic limit's FLT_MAX, unless that is infinite too.
        RecordCase{"maxPitchPlusInfinity",
                   [](IterativeHSS::Params& p) { p.maxPitch = kInf; }, Outcome::refused},
        RecordCase{"maxPitchAndHarmonicLimitPlusInfinity",
                   [](IterativeHSS::Params& p) {
                       p.maxPitch = kInf;
                       p.maxHarmonicFrequency = kInf;
                   },
                   Outcome::engineSalience},
        RecordCase{"maxPitchMinusInfinity",
                   [](IterativeHSS::Params& p) { p.maxPitch = -kInf; }, Outcome::refused},
        RecordCase{"harmonicLimitNaN",
                   [](IterativeHSS::Params& p) { p.maxHarmonicFrequency = kNaN; },
                   Outcome::refused},
        RecordCase{"harmonicLimitPlusInfinity",
                   [](IterativeHSS::Params& p) { p.maxHarmonicFrequency = kInf; },
                   Outcome::engineSalience},
        RecordCase{"harmonicLimitMinusInfinity",
                   [](IterativeHSS::Params& p) { p.maxHarmonicFrequency = -kInf; },
                   Outcome::refused},
        RecordCase{"stopRatioNaN",
                   [](IterativeHSS::Params& p) { p.stopRatio = kNaN; }, Outcome::noIteration},
        RecordCase{"stopRatioPlusInfinity",
                   [](IterativeHSS::Params& p) { p.stopRatio = kInf; }, Outcome::noIteration},
        RecordCase{"stopRatioMinusInfinity",
                   [](IterativeHSS::Params& p) { p.stopRatio = -kInf; }, Outcome::refused},
        // Finite, and so far above 1 that the stop level lies above the
        // input's whole energy.
        RecordCase{"stopRatioHuge",
                   [](IterativeHSS::Params& p) { p.stopRatio = 1e30f; }, Outcome::noIteration}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

// Frequency ratios past the float range put a bin index at an infinite
// position: no int holds it, so the record is refused. Ratios that only move
// the candidates off the axis leave none, and so does a maxPitch of 0, below
// every bin: the input passes through as the residual.
struct FarRecord {
    const char* name;
    float minFrequency;
    float minPitch;
    float maxPitch;
    float maxHarmonicFrequency;
    int32_t binsPerSemitone = 3;
    bool refused = false;
};

class FarRecordTest : public ::testing::TestWithParam<FarRecord> {};

TEST_P(FarRecordTest, IsRefusedOrHasNoCandidate)
{
    const FarRecord& r = GetParam();
    IterativeHSS::Params p = engineParams();
    p.minFrequency = r.minFrequency;
    p.minPitch = r.minPitch;
    p.maxPitch = r.maxPitch;
    p.maxHarmonicFrequency = r.maxHarmonicFrequency;
    p.binsPerSemitone = r.binsPerSemitone;
    IterativeHSS hss;
    if (r.refused) {
        ASSERT_EQ(hss.init(engineParams()), 0);
        EXPECT_EQ(hss.init(p), 3);
        EXPECT_EQ(hss.getMaxCandidateBin(), 255);
        return;
    }
    ASSERT_EQ(hss.init(p), 0);
    EXPECT_LT(hss.getMaxCandidateBin(), hss.getMinCandidateBin());
    std::mt19937 rng(5);
    std::exponential_distribution<float> level(4.0f);
    Vector<float> in(kAxisBins);
    for (int i = 0; i < kAxisBins; ++i)
        in.data[i] = level(rng);
    hss.process(in);
    EXPECT_EQ(resultOf(hss, false), std::vector<float>(kAxisBins, 0.0f));
    EXPECT_EQ(resultOf(hss, true), std::vector<float>(in.data, in.data + kAxisBins));
}

INSTANTIATE_TEST_SUITE_P(
    Records, FarRecordTest,
    ::testing::Values(
        FarRecord{"CandidatesAboveTheFloatRange", 1e-40f, 1000.0f, 2000.0f, FLT_MAX, 3, true},
        FarRecord{"EverythingBelowTheFloatRange", 3e38f, 0.0f, 1e-10f, 1e-9f, 3, true},
        FarRecord{"MaxPitchZero", 25.0f, 0.0f, 0.0f, 1000.0f},
        FarRecord{"MaxPitchMinusZero", 25.0f, 0.0f, -0.0f, 1000.0f},
        FarRecord{"MaxPitchZeroAndTheHarmonicLimitAboveTheFloatRange", 1e-40f, 0.0f, 0.0f,
                  FLT_MAX},
        // 144 million bins per octave: 16 octaves up lie beyond int32, 3
        // octaves up (430 million bins) far above the axis.
        FarRecord{"CandidatesPastInt32", 25.0f, 1638400.0f, 3276800.0f, 3276800.0f, 12000000,
                  true},
        FarRecord{"CandidatesFarAboveTheAxis", 25.0f, 200.0f, 400.0f, 400.0f, 12000000},
        FarRecord{"CandidatesAboveTheAxis", 25.0f, 1e5f, 2e5f, FLT_MAX},
        FarRecord{"CandidatesBelowTheAxis", 25.0f, 0.0f, 1e-30f, 1e-30f}),
    [](const ::testing::TestParamInfo<FarRecord>& info) { return info.param.name; });

// Set-ups whose buffers cannot be had end in std::bad_alloc with every
// buffer given back, and the instance then takes a record as a new one: the
// bit tables of 800,000 candidates (2.5 billion words each, more than a
// vector holds), and each allocation of the engine record's set-up failing
// in turn.
TEST(IterativeHSSSetUp, BitTablesPastInt32CannotBeHad)
{
    testing::AllocationRecorder recorder;
    {
        IterativeHSS hss;
        ASSERT_EQ(hss.init(engineParams()), 0);
        EXPECT_THROW(hss.init(IterativeHSS::Params(25.9565f, 600, 800000)), std::bad_alloc);
        EXPECT_EQ(recorder.liveBlocks(), 0u);
        EXPECT_EQ(hss.getMaxCandidateBin(), -1);
        ASSERT_EQ(hss.init(engineParams()), 0);
        expectEngineSetUp(hss);
        EXPECT_THROW(hss.init(IterativeHSS::Params(25.9565f, 600, 800000)), std::bad_alloc);
    }
    EXPECT_EQ(recorder.liveBlocks(), 0u);
}

TEST(IterativeHSSSetUp, EachFailedAllocationLeavesNothing)
{
    int allocations = 0;
    {
        testing::AllocationRecorder counting;
        IterativeHSS hss;
        ASSERT_EQ(hss.init(engineParams()), 0);
        allocations = counting.allocations();
    }
    ASSERT_GT(allocations, 10);
    for (int k = 1; k <= allocations; ++k) {
        testing::AllocationRecorder failing(k);
        {
            IterativeHSS hss;
            EXPECT_THROW(hss.init(engineParams()), std::bad_alloc) << k;
            EXPECT_EQ(failing.liveBlocks(), 0u) << k;
            ASSERT_EQ(hss.init(engineParams()), 0) << k;
            expectEngineSetUp(hss);
        }
        EXPECT_EQ(failing.liveBlocks(), 0u) << k;
    }
}

TEST(IterativeHSS, PitchLimitsNarrowTheCandidates)
{
    IterativeHSS::Params p = engineParams();
    // Just above A1 (bin 39), A5 (bin 183) and A6 (bin 219).
    p.minPitch = 54.5f;
    p.maxPitch = 890.0f;
    p.maxHarmonicFrequency = 1780.0f;
    IterativeHSS hss;
    ASSERT_EQ(hss.init(p), 0);
    EXPECT_EQ(hss.getMinCandidateBin(), 39);
    EXPECT_EQ(hss.getMaxCandidateBin(), 183);
    EXPECT_EQ(hss.getHarmonicLimitBin(), 219);
    EXPECT_EQ(hss.getHarmonicsPerBin().data[38], 0);
    EXPECT_EQ(hss.getHarmonicsPerBin().data[184], 0);
    EXPECT_EQ(hss.getHarmonicsPerBin().data[183], 2); // 880 and 1760 Hz
}

} // namespace
} // namespace varnel
