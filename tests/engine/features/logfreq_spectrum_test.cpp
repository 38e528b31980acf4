#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/features/LogFreqSpectrum.h"
#include "engine/vectorops/GenericOps.h"
#include "engine/vectorops/VectorOps.h"
#include "tests/engine/features/EngineAxis.h"
#include "tests/engine/vectorops/AllocationRecorder.h"

namespace varnel {
namespace {

constexpr int kFrame = 4096;
constexpr float kRate = 11025.0f;

LogFreqSpectrum::Params engineParams()
{
    LogFreqSpectrum::Params p;
    p.sampleRate = kRate;
    p.minFrequency = testing::axisMinFrequency();
    p.octaves = 64.0f / 9.0f;
    p.binsPerSemitone = 3;
    p.fftSize = kFrame;
    return p;
}

class LogFreqTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        spectrum = new LogFreqSpectrum();
        ASSERT_TRUE(spectrum->init(engineParams()));
    }
    static void TearDownTestSuite()
    {
        delete spectrum;
        spectrum = nullptr;
    }

    static int loudestBin(double hz)
    {
        Vector<float> frame(kFrame), out(testing::kAxisBins);
        for (int i = 0; i < kFrame; ++i)
            frame.data[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * hz * i / kRate));
        spectrum->process(out, frame);
        int best = 0;
        for (int i = 1; i < out.count; ++i)
            if (out.data[i] > out.data[best])
                best = i;
        return best;
    }

    static LogFreqSpectrum* spectrum;
};

LogFreqSpectrum* LogFreqTest::spectrum = nullptr;

TEST_F(LogFreqTest, EngineAxisHas256BinsOnShortRunsOfFftBins)
{
    ASSERT_EQ(spectrum->getBinCount(), 256);
    EXPECT_EQ(spectrum->getBin(0).firstFftBin, 9);
    EXPECT_EQ(spectrum->getBin(0).fftBinCount, 2);
    EXPECT_EQ(spectrum->getBin(255).firstFftBin, 1282);
    EXPECT_EQ(spectrum->getBin(255).fftBinCount, 53);
    for (int i = 0; i < 256; ++i) {
        const LogFreqSpectrum::BinWeights& bin = spectrum->getBin(i);
        EXPECT_GE(bin.fftBinCount, 2) << i;
        EXPECT_LT(bin.firstFftBin + bin.fftBinCount - 1, kFrame / 2) << i;
        EXPECT_EQ(bin.weights.count, bin.fftBinCount);
        for (int t = 0; t < bin.fftBinCount; ++t)
            EXPECT_GE(bin.weights.data[t], 0.0f);
    }
}

TEST_F(LogFreqTest, ZeroFrameGivesZeros)
{
    Vector<float> frame(kFrame), out(256);
    for (int i = 0; i < 256; ++i)
        out.data[i] = 1.0f;
    spectrum->process(out, frame);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(out.data[i], 0.0f) << i;
}

class LogFreqSine : public LogFreqTest, public ::testing::WithParamInterface<int> {};

TEST_P(LogFreqSine, SineAtABinCentrePeaksThere)
{
    const int bin = GetParam();
    EXPECT_EQ(loudestBin(testing::axisFrequency(bin)), bin);
}

// From about 200 Hz up the FFT resolves the thirds of a semitone.
INSTANTIATE_TEST_SUITE_P(Centres, LogFreqSine,
                         ::testing::Values(110, 120, 147, 150, 183, 200, 219, 240, 254, 255));

TEST(LogFreqSpectrum, DefaultRecordSpansThreeOctavesFrom110Hz)
{
    LogFreqSpectrum::Params p;
    p.sampleRate = kRate;
    EXPECT_EQ(p.binCount(), 108);
    EXPECT_EQ(engineParams().binCount(), 256);
}

TEST(LogFreqSpectrum, InitAgainKeepsOneSetOfEverything)
{
    testing::AllocationRecorder hooks;
    LogFreqSpectrum spectrum;
    ASSERT_TRUE(spectrum.init(engineParams()));
    const size_t afterFirst = hooks.liveBlocks();
    ASSERT_TRUE(spectrum.init(engineParams()));
    EXPECT_EQ(hooks.liveBlocks(), afterFirst);
    spectrum.releaseBins();
    EXPECT_LT(hooks.liveBlocks(), afterFirst);
}

// A grid made beforehand (as the front end's is, at start-up) gives the
// weights and the spectrum of init's own design, bit for bit, and the
// instance keeps nothing of it: its weights are in engine memory of its own.
TEST(LogFreqSpectrum, WeightsFromAGridAreThoseOfItsOwnDesign)
{
    LogFreqSpectrum::Params defaults;
    defaults.sampleRate = kRate;
    defaults.fftSize = kFrame;
    for (const LogFreqSpectrum::Params& p : {engineParams(), defaults}) {
        LogFreqSpectrum own;
        ASSERT_TRUE(own.init(p));
        testing::AllocationRecorder hooks;
        auto grid = std::make_unique<LogFreqSpectrum::FineGrid>(p);
        const size_t gridBlocks = hooks.liveBlocks();
        LogFreqSpectrum fromGrid;
        ASSERT_TRUE(fromGrid.init(*grid));
        grid.reset();
        EXPECT_GT(hooks.liveBlocks(), 0u);
        EXPECT_GT(gridBlocks, 0u);
        ASSERT_EQ(fromGrid.getBinCount(), own.getBinCount());
        for (int i = 0; i < own.getBinCount(); ++i) {
            const LogFreqSpectrum::BinWeights& a = own.getBin(i);
            const LogFreqSpectrum::BinWeights& b = fromGrid.getBin(i);
            ASSERT_EQ(a.firstFftBin, b.firstFftBin) << i;
            ASSERT_EQ(a.fftBinCount, b.fftBinCount) << i;
            ASSERT_EQ(std::memcmp(a.weights.data, b.weights.data, sizeof(float) * size_t(a.fftBinCount)), 0) << i;
        }
        Vector<float> frame(kFrame), x(own.getBinCount()), y(own.getBinCount());
        for (int i = 0; i < kFrame; ++i)
            frame.data[i] = static_cast<float>(0.2 * std::sin(0.37 * i) + 0.1 * std::sin(0.011 * i * i));
        own.process(x, frame);
        fromGrid.process(y, frame);
        EXPECT_EQ(std::memcmp(x.data, y.data, sizeof(float) * size_t(x.count)), 0);
    }
}

// With the portable dot in the table the design sums eight FFT bins side by
// side; every weight is still the portable dot over its kernel span.
TEST(LogFreqSpectrum, PortableWeightsAreEachSpansPortableDot)
{
    const LogFreqSpectrum::Params p = engineParams();
    const LogFreqSpectrum::FineGrid grid(p);
    LogFreqSpectrum spectrum;
    const auto saved = vectorOps.dot;
    vectorOps.dot = generic::dot;
    const bool made = spectrum.init(grid);
    vectorOps.dot = saved;
    ASSERT_TRUE(made);
    const int32_t os = p.oversampling;
    for (int n = 0; n < grid.binCount; ++n) {
        const LogFreqSpectrum::FineGrid::Bin& from = grid.bins()[n];
        const LogFreqSpectrum::BinWeights bin = spectrum.getBin(n);
        ASSERT_EQ(bin.fftBinCount, from.fftBinCount);
        for (int t = 0; t < bin.fftBinCount; ++t) {
            const int32_t k = from.firstFftBin + t;
            const int32_t kernelStart = (k - 1) * os + 1;
            const int32_t lo = std::max(from.first, kernelStart);
            const int32_t hi = std::min(from.last + 1, (k + 1) * os);
            float want = 0.0f;
            generic::dot(grid.kernel() + (lo - kernelStart), from.fine + (lo - from.first), &want, hi - lo);
            ASSERT_EQ(bin.weights.data[t], want) << n << " " << t;
        }
    }
}

class RefusedFftSize : public ::testing::TestWithParam<int> {};

TEST_P(RefusedFftSize, InitReportsTheMissingFft)
{
    LogFreqSpectrum::Params p = engineParams();
    p.fftSize = GetParam();
    LogFreqSpectrum spectrum;
    EXPECT_FALSE(spectrum.init(p));
    // The usable state can come back.
    EXPECT_TRUE(spectrum.init(engineParams()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RefusedFftSize, ::testing::Values(0, 2, 12, 4095, -4096));

} // namespace
} // namespace varnel
