#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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
// At 500 Hz the upper bands lie past the spectrum's FFT bins.
TEST(LogFreqSpectrum, WeightsFromAGridAreThoseOfItsOwnDesign)
{
    LogFreqSpectrum::Params defaults;
    defaults.sampleRate = kRate;
    defaults.fftSize = kFrame;
    LogFreqSpectrum::Params lowRate = defaults;
    lowRate.sampleRate = 500.0f;
    for (const LogFreqSpectrum::Params& p : {engineParams(), defaults, lowRate}) {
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
            if (a.fftBinCount > 0) {
                ASSERT_EQ(std::memcmp(a.weights.data, b.weights.data, sizeof(float) * size_t(a.fftBinCount)), 0)
                    << i;
            }
        }
        Vector<float> frame(kFrame), x(own.getBinCount()), y(own.getBinCount());
        for (int i = 0; i < kFrame; ++i)
            frame.data[i] = static_cast<float>(0.2 * std::sin(0.37 * i) + 0.1 * std::sin(0.011 * i * i));
        own.process(x, frame);
        fromGrid.process(y, frame);
        EXPECT_EQ(std::memcmp(x.data, y.data, sizeof(float) * size_t(x.count)), 0);
    }
}

// init from the grid with the portable dot in the table.
bool initWithPortableDot(LogFreqSpectrum& spectrum, const LogFreqSpectrum::FineGrid& grid)
{
    const auto saved = vectorOps.dot;
    vectorOps.dot = generic::dot;
    const bool made = spectrum.init(grid);
    vectorOps.dot = saved;
    return made;
}

// The portable dot of the kernel with the fine values from first to last
// (fine[0] at first) over the span of FFT bin k.
float portableWeight(const float* kernel, const float* fine, int32_t first, int32_t last, int32_t k, int32_t os)
{
    const int32_t kernelStart = (k - 1) * os + 1;
    const int32_t lo = std::max(first, kernelStart);
    const int32_t hi = std::min(last + 1, (k + 1) * os);
    float weight = 0.0f;
    generic::dot(kernel + (lo - kernelStart), fine + (lo - first), &weight, hi - lo);
    return weight;
}

// With the portable dot in the table the design sums eight FFT bins side by
// side; every weight is the portable dot over its kernel span.
TEST(LogFreqSpectrum, PortableWeightsAreEachSpansPortableDot)
{
    const LogFreqSpectrum::Params p = engineParams();
    const LogFreqSpectrum::FineGrid grid(p);
    LogFreqSpectrum spectrum;
    ASSERT_TRUE(initWithPortableDot(spectrum, grid));
    const int32_t os = p.oversampling;
    for (int n = 0; n < grid.binCount; ++n) {
        const LogFreqSpectrum::FineGrid::Bin& from = grid.bins()[n];
        const LogFreqSpectrum::BinWeights bin = spectrum.getBin(n);
        ASSERT_EQ(bin.fftBinCount, from.fftBinCount);
        for (int t = 0; t < bin.fftBinCount; ++t)
            ASSERT_EQ(bin.weights.data[t],
                      portableWeight(grid.kernel(), from.fine, from.first, from.last, from.firstFftBin + t, os))
                << n << " " << t;
    }
}

class RefusedFftSize : public ::testing::TestWithParam<int> {};

// After a failed init, process leaves out as it is; a successful init makes
// the spectrum usable again.
void expectUnusableThenUsable(LogFreqSpectrum& spectrum)
{
    Vector<float> frame(kFrame), out(testing::kAxisBins);
    for (int i = 0; i < kFrame; ++i)
        frame.data[i] = static_cast<float>(std::sin(0.1 * i));
    for (int i = 0; i < out.count; ++i)
        out.data[i] = -1.0f;
    spectrum.process(out, frame);
    for (int i = 0; i < out.count; ++i)
        ASSERT_EQ(out.data[i], -1.0f) << i;
    ASSERT_TRUE(spectrum.init(engineParams()));
    spectrum.process(out, frame);
    EXPECT_GT(out.data[100], 0.0f);
}

TEST_P(RefusedFftSize, InitReportsTheMissingFft)
{
    LogFreqSpectrum::Params p = engineParams();
    p.fftSize = GetParam();
    LogFreqSpectrum spectrum;
    EXPECT_FALSE(spectrum.init(p));
    expectUnusableThenUsable(spectrum);
    // The same after a successful init, and from a grid.
    EXPECT_FALSE(spectrum.init(p));
    expectUnusableThenUsable(spectrum);
    const LogFreqSpectrum::FineGrid grid(p);
    EXPECT_FALSE(spectrum.init(grid));
    expectUnusableThenUsable(spectrum);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RefusedFftSize, ::testing::Values(0, 2, 12, 4095, -4096));

// Records whose bin count, bins per octave, fine grid or fine indices leave
// int32 are refused.
struct OverflowingRecord {
    const char* name;
    void (*spoil)(LogFreqSpectrum::Params&);
};

class OverflowingRecordTest : public ::testing::TestWithParam<OverflowingRecord> {};

TEST_P(OverflowingRecordTest, IsRefused)
{
    LogFreqSpectrum::Params p = engineParams();
    GetParam().spoil(p);
    LogFreqSpectrum spectrum;
    EXPECT_FALSE(spectrum.init(p));
    expectUnusableThenUsable(spectrum);
    // A grid of the record holds nothing, and init from it fails as well.
    const LogFreqSpectrum::FineGrid grid(p);
    EXPECT_FALSE(grid.usable());
    EXPECT_FALSE(spectrum.init(grid));
    expectUnusableThenUsable(spectrum);
}

INSTANTIATE_TEST_SUITE_P(
    Records, OverflowingRecordTest,
    ::testing::Values(
        OverflowingRecord{"RateNearZero", [](LogFreqSpectrum::Params& p) { p.sampleRate = 1e-30f; }},
        OverflowingRecord{"RateZero", [](LogFreqSpectrum::Params& p) { p.sampleRate = 0.0f; }},
        OverflowingRecord{"RateNaN", [](LogFreqSpectrum::Params& p) { p.sampleRate = std::nanf(""); }},
        OverflowingRecord{"MinFrequencyHuge", [](LogFreqSpectrum::Params& p) { p.minFrequency = 1e30f; }},
        OverflowingRecord{"MinFrequencyNaN", [](LogFreqSpectrum::Params& p) { p.minFrequency = std::nanf(""); }},
        OverflowingRecord{"OversamplingTimesSize",
                          [](LogFreqSpectrum::Params& p) { p.oversampling = 1 << 20; }},
        OverflowingRecord{"BinCountPastInt32", [](LogFreqSpectrum::Params& p) { p.octaves = 1e9f; }},
        OverflowingRecord{"OctavesNaN", [](LogFreqSpectrum::Params& p) { p.octaves = std::nanf(""); }},
        OverflowingRecord{"BinsPerOctavePastInt32",
                          [](LogFreqSpectrum::Params& p) {
                              p.binsPerSemitone = 1 << 28;
                              p.octaves = 1e-9f;
                          }}),
    [](const ::testing::TestParamInfo<OverflowingRecord>& info) { return info.param.name; });

// At low rates the upper bands lie past the spectrum's FFT bins (0 to
// fftSize / 2 - 1): each keeps the FFT bins it has there, and a band wholly
// past them has none and gives 0.
class LowRate : public ::testing::TestWithParam<float> {};

TEST_P(LowRate, BandsStayInsideTheSpectrum)
{
    LogFreqSpectrum::Params p; // 110 to 880 Hz, FFT of 16384
    p.sampleRate = GetParam();
    LogFreqSpectrum spectrum;
    ASSERT_TRUE(spectrum.init(p));
    const int n = spectrum.getBinCount();
    ASSERT_EQ(n, 108);
    const double nyquist = p.sampleRate / 2.0;
    int empty = 0;
    for (int i = 0; i < n; ++i) {
        const LogFreqSpectrum::BinWeights& bin = spectrum.getBin(i);
        EXPECT_GE(bin.firstFftBin, 0) << i;
        EXPECT_LE(bin.firstFftBin + bin.fftBinCount, p.fftSize / 2) << i;
        const double lowerEdge = 110.0 * std::pow(2.0, (i - 1) / 36.0);
        if (lowerEdge > nyquist * 1.001) {
            EXPECT_EQ(bin.fftBinCount, 0) << i;
            ++empty;
        } else if (lowerEdge < nyquist * 0.99) {
            EXPECT_GT(bin.fftBinCount, 0) << i;
        }
    }
    EXPECT_GT(empty, 0);
    // A sine inside the axis and below the Nyquist frequency still peaks at
    // its bin; the empty bands give 0.
    const int target = 12;
    const double hz = 110.0 * std::pow(2.0, target / 36.0);
    ASSERT_LT(hz, nyquist);
    Vector<float> frame(p.fftSize), out(n);
    for (int i = 0; i < p.fftSize; ++i)
        frame.data[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * hz * i / p.sampleRate));
    spectrum.process(out, frame);
    int best = 0;
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(std::isfinite(out.data[i])) << i;
        if (spectrum.getBin(i).fftBinCount == 0) {
            EXPECT_EQ(out.data[i], 0.0f) << i;
        }
        if (out.data[i] > out.data[best])
            best = i;
    }
    EXPECT_EQ(best, target);
}

// The FFT bins a band keeps have the weights of the whole band's design
// (every fine point of it, computed here as the design defines them) though
// the grid holds only the points their kernels reach; a band with no FFT bin
// has no point either.
TEST_P(LowRate, KeptWeightsAreThoseOfTheWholeBand)
{
    LogFreqSpectrum::Params p;
    p.sampleRate = GetParam();
    const LogFreqSpectrum::FineGrid grid(p);
    ASSERT_TRUE(grid.usable());
    LogFreqSpectrum spectrum;
    ASSERT_TRUE(initWithPortableDot(spectrum, grid));
    const float b = static_cast<float>(12 * p.binsPerSemitone);
    const float g = static_cast<float>(p.oversampling * p.fftSize);
    const float sr = p.sampleRate;
    const int32_t os = p.oversampling;
    const float s = std::log(2.0f) / b;
    int clipped = 0;
    for (int n = 0; n < grid.binCount; ++n) {
        const LogFreqSpectrum::FineGrid::Bin& from = grid.bins()[n];
        const LogFreqSpectrum::BinWeights bin = spectrum.getBin(n);
        if (bin.fftBinCount == 0) {
            EXPECT_LT(from.last, from.first) << n;
            continue;
        }
        EXPECT_GE(from.first, (bin.firstFftBin - 1) * os + 1) << n;
        EXPECT_LE(from.last, (bin.firstFftBin + bin.fftBinCount) * os - 1) << n;
        const float centre = std::pow(2.0f, static_cast<float>(n) / b) * p.minFrequency;
        const int32_t first = static_cast<int32_t>(std::ceil((g * (std::pow(2.0f, -1.0f / b) * centre)) / sr));
        const int32_t last = static_cast<int32_t>(std::floor((g * (std::pow(2.0f, 1.0f / b) * centre)) / sr));
        clipped += last > from.last;
        const float hc = std::log(centre) / 0.6931472f;
        std::vector<float> fine;
        for (int32_t j = first; j <= last; ++j) {
            const float f = (static_cast<float>(j) * sr) / g;
            const float v = std::cos(((std::log(f) / 0.6931472f - hc) * b) * 6.2831855f * 0.5f) * 0.5f + 0.5f;
            fine.push_back(v / (f * s));
        }
        for (int t = 0; t < bin.fftBinCount; ++t)
            ASSERT_EQ(bin.weights.data[t],
                      portableWeight(grid.kernel(), fine.data(), first, last, bin.firstFftBin + t, os))
                << n << " " << t;
    }
    EXPECT_GT(clipped, 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, LowRate, ::testing::Values(500.0f, 300.0f, 1000.0f, 1500.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return std::to_string(static_cast<int>(info.param)) + "Hz";
                         });

} // namespace
} // namespace varnel
