#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/features/IterativeHSS.h"
#include "tests/engine/features/EngineAxis.h"
#include "tests/engine/features/SalienceDefinition.h"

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

TEST(IterativeHSS, CandidatesUseExactlyTheHarmonicsThatFit)
{
    IterativeHSS hss;
    ASSERT_EQ(hss.init(engineParams()), 0);
    const int* offsets = hss.getOffsets().data;
    for (int j = 0; j < kAxisBins; ++j) {
        const int n = hss.getHarmonicsPerBin().data[j];
        ASSERT_GE(n, 1);
        EXPECT_LE(j + offsets[n - 1], 255) << j;
        if (n < 20) {
            EXPECT_GT(j + offsets[n], 255) << j;
        }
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

struct InvalidRecord {
    const char* name;
    void (*spoil)(IterativeHSS::Params&);
};

class InvalidRecordTest : public ::testing::TestWithParam<InvalidRecord> {};

TEST_P(InvalidRecordTest, IsRefusedAndChangesNothing)
{
    IterativeHSS hss;
    ASSERT_EQ(hss.init(engineParams()), 0);
    IterativeHSS::Params p = engineParams();
    GetParam().spoil(p);
    EXPECT_EQ(hss.init(p), 3);
    EXPECT_EQ(hss.getMaxCandidateBin(), 255);
    EXPECT_EQ(hss.getOffsets().count, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Records, InvalidRecordTest,
    ::testing::Values(
        InvalidRecord{"minFrequencyZero", [](IterativeHSS::Params& p) { p.minFrequency = 0; }},
        InvalidRecord{"noBinsPerSemitone", [](IterativeHSS::Params& p) { p.binsPerSemitone = 0; }},
        InvalidRecord{"noBins", [](IterativeHSS::Params& p) { p.binCount = 0; }},
        InvalidRecord{"negativeMinPitch", [](IterativeHSS::Params& p) { p.minPitch = -1; }},
        InvalidRecord{"minAboveMax",
                      [](IterativeHSS::Params& p) {
                          p.minPitch = 200;
                          p.maxPitch = 100;
                      }},
        InvalidRecord{"maxAboveHarmonicLimit",
                      [](IterativeHSS::Params& p) {
                          p.maxPitch = 1000;
                          p.maxHarmonicFrequency = 500;
                      }},
        InvalidRecord{"noHarmonics", [](IterativeHSS::Params& p) { p.harmonicCount = 0; }},
        InvalidRecord{"stopRatioZero", [](IterativeHSS::Params& p) { p.stopRatio = 0; }},
        InvalidRecord{"noIterations", [](IterativeHSS::Params& p) { p.maxIterations = 0; }}),
    [](const ::testing::TestParamInfo<InvalidRecord>& info) { return info.param.name; });

// A NaN or an infinity fails the record's checks like any other invalid value,
// whichever float field holds it.
struct FloatField {
    const char* name;
    float IterativeHSS::Params::*field;
};

class NonFiniteFieldTest
    : public ::testing::TestWithParam<std::tuple<FloatField, float>> {};

TEST_P(NonFiniteFieldTest, IsRefusedAndChangesNothing)
{
    const auto& [field, value] = GetParam();
    IterativeHSS hss;
    ASSERT_EQ(hss.init(engineParams()), 0);
    IterativeHSS::Params p = engineParams();
    p.*field.field = value;
    EXPECT_EQ(hss.init(p), 3);
    EXPECT_EQ(hss.getMinCandidateBin(), 0);
    EXPECT_EQ(hss.getMaxCandidateBin(), 255);
    EXPECT_EQ(hss.getHarmonicLimitBin(), 255);
    // Still the engine record's salience.
    Vector<float> in(kAxisBins);
    in.data[100] = 3.0f;
    hss.process(in);
    EXPECT_EQ(resultOf(hss, false)[100], 3.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, NonFiniteFieldTest,
    ::testing::Combine(
        ::testing::Values(FloatField{"minFrequency", &IterativeHSS::Params::minFrequency},
                          FloatField{"minPitch", &IterativeHSS::Params::minPitch},
                          FloatField{"maxPitch", &IterativeHSS::Params::maxPitch},
                          FloatField{"maxHarmonicFrequency",
                                     &IterativeHSS::Params::maxHarmonicFrequency},
                          FloatField{"stopRatio", &IterativeHSS::Params::stopRatio}),
        ::testing::Values(std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity())),
    [](const ::testing::TestParamInfo<std::tuple<FloatField, float>>& info) {
        const float v = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) +
               (v != v ? "NaN" : v > 0 ? "PlusInfinity" : "MinusInfinity");
    });

// Frequency ratios past the float range put the candidates, or the harmonic
// limit, at an infinite position: no candidate, and the input passes
// through as the residual.
struct FarRecord {
    const char* name;
    float minFrequency;
    float minPitch;
    float maxPitch;
    float maxHarmonicFrequency;
};

class FarRecordTest : public ::testing::TestWithParam<FarRecord> {};

TEST_P(FarRecordTest, HasNoCandidate)
{
    const FarRecord& r = GetParam();
    IterativeHSS::Params p = engineParams();
    p.minFrequency = r.minFrequency;
    p.minPitch = r.minPitch;
    p.maxPitch = r.maxPitch;
    p.maxHarmonicFrequency = r.maxHarmonicFrequency;
    IterativeHSS hss;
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
    ::testing::Values(FarRecord{"CandidatesAboveTheFloatRange", 1e-40f, 1000.0f, 2000.0f, FLT_MAX},
                      FarRecord{"EverythingBelowTheFloatRange", 3e38f, 0.0f, 1e-10f, 1e-9f}),
    [](const ::testing::TestParamInfo<FarRecord>& info) { return info.param.name; });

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
