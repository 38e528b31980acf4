#include <gtest/gtest.h>

#include <cmath>

#include "engine/features/TuningFrequencyEstimation.h"
#include "tests/engine/features/EngineAxis.h"

namespace varnel {
namespace {

using testing::axisMinFrequency;
using testing::kAxisBins;
using testing::kAxisBinsPerSemitone;

class TuningTest : public ::testing::Test {
protected:
    TuningFrequencyEstimation estimator{axisMinFrequency(), kAxisBinsPerSemitone, kAxisBins};
};

TEST_F(TuningTest, LnTwoIsReadyBeforeAnyEngineObject)
{
    EXPECT_EQ(lnTwo, 0.6931472f);
}

TEST_F(TuningTest, ReferencePhaseIsMinusPi)
{
    // 147 bins up to 440 Hz: a whole number of turns plus half a turn.
    EXPECT_NEAR(estimator.getReferencePhase(), -3.14159274f, 1e-5f);
}

struct SingleBin {
    int bin;
    double hz;
};

class SingleBinTuning : public TuningTest, public ::testing::WithParamInterface<SingleBin> {};

TEST_P(SingleBinTuning, GivesTheBinsOffsetFromTheGrid)
{
    Vector<float> spectrum(kAxisBins);
    spectrum.data[GetParam().bin] = 2.5f;
    EXPECT_NEAR(estimator.estimate(spectrum), GetParam().hz, 0.01);
}

// A bin a third of a semitone off the grid moves A4 by 2^(1/36); bins a
// whole semitone apart give the same tuning.
INSTANTIATE_TEST_SUITE_P(
    Bins, SingleBinTuning,
    ::testing::Values(SingleBin{146, 431.607}, SingleBin{147, 440.0}, SingleBin{148, 448.557},
                      SingleBin{0, 440.0}, SingleBin{3, 440.0}, SingleBin{255, 440.0},
                      SingleBin{37, 448.557}, SingleBin{254, 431.607}));

TEST_F(TuningTest, SilenceGives440)
{
    Vector<float> spectrum(kAxisBins);
    EXPECT_NEAR(estimator.estimate(spectrum), 440.0f, 0.001f);
}

TEST_F(TuningTest, StaysWithinHalfASemitone)
{
    // Energy split between two neighbouring bins moves the estimate between
    // their tunings; the result never leaves 440 * 2^(+-1/24).
    for (int step = 0; step <= 20; ++step) {
        Vector<float> spectrum(kAxisBins);
        spectrum.data[147] = 1.0f - step / 20.0f;
        spectrum.data[148] = step / 20.0f;
        const float hz = estimator.estimate(spectrum);
        EXPECT_GE(hz, 440.0 * std::pow(2.0, -1.0 / 24) - 0.01);
        EXPECT_LT(hz, 440.0 * std::pow(2.0, 1.0 / 24) + 0.01);
    }
}

TEST_F(TuningTest, UsesOnlyTheBinsBothHave)
{
    Vector<float> shorter(148);
    shorter.data[147] = 1.0f;
    EXPECT_NEAR(estimator.estimate(shorter), 440.0f, 0.01f);

    Vector<float> longer(300);
    longer.data[148] = 1.0f;
    longer.data[280] = 100.0f; // beyond the kernel
    EXPECT_NEAR(estimator.estimate(longer), 448.557f, 0.01f);
}

TEST(ComplexVector, ProjectsOntoItsEntries)
{
    ComplexVector v;
    v.resize(3);
    EXPECT_EQ(v.getCount(), 3);
    for (int i = 0; i < 3; ++i) {
        *v.realPart(i) = static_cast<float>(i + 1);
        *v.imagPart(i) = static_cast<float>(-i);
    }
    Vector<float> x(2);
    x.data[0] = 2.0f;
    x.data[1] = 3.0f;
    float re = 0.0f, im = 0.0f;
    v.project(x, &re, &im);
    EXPECT_EQ(re, 2.0f * 1.0f + 3.0f * 2.0f);
    EXPECT_EQ(im, -3.0f);
    EXPECT_THROW(v.resize(268435454u), std::bad_alloc);
    EXPECT_EQ(v.getCount(), 0);
}

} // namespace
} // namespace varnel
