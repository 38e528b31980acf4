/*
 * Checks the spectral whitening against hand-derived values and a double-precision model. In that
 * model, a Hamming window smooths the input into a local mean and smooths the squared residuals
 * into a deviation. Each bin's excess over the mean, less the deviation when asked, is zeroed
 * below the threshold and divided by the deviation. Mean and deviation are read through getters
 * after a process call, so every check of them must follow one. A refused init must leave the
 * earlier window and its sum in place.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "engine/features/SpectralWhitening.h"

namespace varnel {
namespace {

// Bins per test spectrum; every fixture vector here has this length.
constexpr int kBins = 256;

class WhiteningTest : public ::testing::Test {
protected:
    // Width 0.5 octaves at 3 bins per semitone is 0.5 * 12 * 3 = 18 bins, the window the fixture's
    // tests expect.
    void SetUp() override { ASSERT_TRUE(whitening.init(kBins, 0.5f, 3)); }
    SpectralWhitening whitening;
};

TEST_F(WhiteningTest, HalfOctaveWindowAtThreeBinsPerSemitone)
{
    const Vector<float>& w = whitening.getWindow();
    // Eighteen bins of width give nineteen taps, one centre bin and nine on each side.
    ASSERT_EQ(w.count, 19);
    // The ends are 0.54 - 0.46 = 0.08.
    EXPECT_NEAR(w.data[0], 0.08f, 1e-6f);
    EXPECT_NEAR(w.data[18], 0.08f, 1e-6f);
    EXPECT_FLOAT_EQ(w.data[9], 1.0f);
    for (int i = 0; i < 19; ++i) {
        // Hamming shape with period 18 bins, symmetric about bin 9.
        EXPECT_NEAR(w.data[i], 0.54 + 0.46 * std::cos(2 * M_PI * (i - 9) / 18.0), 1e-6) << i;
        EXPECT_FLOAT_EQ(w.data[i], w.data[18 - i]);
    }
    // Over offsets -9 to 9 the cosines of a full period cancel except the extra end, cos(pi) = -1,
    // so the sum is 19 * 0.54 - 0.46 = 9.8.
    EXPECT_NEAR(whitening.getWindowSum(), 9.8f, 1e-5f);
}

TEST_F(WhiteningTest, ZerosStayZeros)
{
    Vector<float> in(kBins), out(kBins);
    // An all-zero input must give zeros, not NaN, so the deviation is kept away from zero.
    whitening.process(out, in, 1e-4f, false);
    for (int i = 0; i < kBins; ++i)
        EXPECT_EQ(out.data[i], 0.0f);
}

TEST_F(WhiteningTest, LonePeakIsMeasuredAgainstItsNeighbourhood)
{
    const float x = 2.0f;
    Vector<float> in(kBins), out(kBins);
    in.data[128] = x;
    whitening.process(out, in, 1e-4f, false);
    const Vector<float>& mean = whitening.getMean();
    const Vector<float>& deviation = whitening.getDeviation();
    // Only the centre tap, 1.0, meets the peak, so the mean there is x times 1 over the window
    // sum.
    EXPECT_FLOAT_EQ(mean.data[128], x / 9.8f);
    EXPECT_FLOAT_EQ(out.data[128], (x - x / 9.8f) / deviation.data[128]);
    for (int i = 0; i < kBins; ++i) {
        // The mean spreads nine bins from the peak and the deviation smooths those residuals nine
        // bins further, so only beyond 18 bins are both untouched; a zero deviation is held at
        // FLT_MIN.
        if (std::abs(i - 128) > 18) {
            EXPECT_EQ(mean.data[i], 0.0f) << i;
            EXPECT_EQ(deviation.data[i], FLT_MIN) << i;
        }
        if (i != 128) {
            // Away from the peak the input is 0 and the mean is not negative, so 0 minus the mean
            // falls below the threshold.
            EXPECT_EQ(out.data[i], 0.0f) << i; // below mean + threshold
        }
    }
}

TEST_F(WhiteningTest, EdgesCarryTheFirstFullAndTheLastComputedBins)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    Vector<float> in(kBins), out(kBins);
    for (int i = 0; i < kBins; ++i)
        in.data[i] = u(rng);
    whitening.process(out, in, 1e-4f, false);
    const Vector<float>& mean = whitening.getMean();
    const Vector<float>& deviation = whitening.getDeviation();
    // Bins 0 to 8 copy bin 9, the first whose window lies wholly inside the spectrum.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(mean.data[i], mean.data[9]);
        EXPECT_EQ(deviation.data[i], deviation.data[9]);
    }
    // Bins 248 to 255 copy bin 247, which is n - 9.
    for (int i = 248; i < 256; ++i) {
        EXPECT_EQ(mean.data[i], mean.data[247]);
        EXPECT_EQ(deviation.data[i], deviation.data[247]);
    }
}

// The whitening written out in double precision.
std::vector<double> referenceWhitening(const std::vector<double>& in, double threshold,
                                       bool subtractDeviation)
{
    const int n = static_cast<int>(in.size());
    // Half the window's length.
    const int h = 9;
    double w[19], sum = 0.0;
    for (int i = 0; i < 19; ++i) {
        w[i] = 0.54 + 0.46 * std::cos(2 * M_PI * (i - h) / 18.0);
        sum += w[i];
    }
    const auto smooth = [&](const std::vector<double>& x) {
        std::vector<double> y(n);
        for (int i = 0; i < n; ++i) {
            double s = 0.0;
            for (int k = -h; k <= h; ++k)
                if (i + k >= 0 && i + k < n)
                    s += w[k + h] * x[i + k];
            // Every bin divides by the full window sum, even where the window runs off the ends;
            // those edge bins are overwritten below.
            y[i] = s / sum;
        }
        return y;
    };
    std::vector<double> mean = smooth(in), sq(n);
    for (int i = 0; i < n; ++i)
        sq[i] = (in[i] - mean[i]) * (in[i] - mean[i]);
    std::vector<double> dev = smooth(sq);
    for (double& d : dev)
        d = std::max(std::sqrt(d), static_cast<double>(FLT_MIN));
    // For i = 8 the last pair assigns bin 247 to itself, so 248 to 255 carry bin 247.
    for (int i = 0; i < h; ++i) {
        mean[i] = mean[h];
        dev[i] = dev[h];
        mean[n - 1 - i] = mean[n - h];
        dev[n - 1 - i] = dev[n - h];
    }
    std::vector<double> out(n);
    for (int i = 0; i < n; ++i) {
        // With subtractDeviation the deviation is also taken off before the threshold test.
        double v = in[i] - mean[i] - (subtractDeviation ? dev[i] : 0.0);
        if (v < threshold)
            v = 0.0;
        out[i] = v / dev[i];
    }
    return out;
}

class WhiteningAgainstReference : public WhiteningTest,
                                  public ::testing::WithParamInterface<bool> {};

TEST_P(WhiteningAgainstReference, InPlaceMatchesDoublePrecision)
{
    std::mt19937 rng(11);
    std::exponential_distribution<float> level(1.0f);
    Vector<float> data(kBins);
    std::vector<double> in(kBins);
    for (int i = 0; i < kBins; ++i) {
        data.data[i] = level(rng) * (1.0f + 0.5f * std::sin(i * 0.1f));
        in[i] = data.data[i];
    }
    // Passing data as both output and input tests processing in place against the untouched copy
    // in the reference.
    whitening.process(data, data, 1e-4f, GetParam());
    const std::vector<double> expect = referenceWhitening(in, 1e-4, GetParam());
    for (int i = 0; i < kBins; ++i)
        EXPECT_NEAR(data.data[i], expect[i], 1e-4 * (1.0 + std::fabs(expect[i]))) << i;
}

// Runs once with and once without subtracting the deviation.
INSTANTIATE_TEST_SUITE_P(Deviation, WhiteningAgainstReference, ::testing::Bool());

// Widths in bins (octaves times 12 times bins per semitone) that give no
// window: refused, and the window made before stays.
struct NoWindow {
    const char* name;
    float octaves;
    int32_t binsPerSemitone;
};

class WhiteningWithoutWindow : public WhiteningTest, public ::testing::WithParamInterface<NoWindow> {};

TEST_P(WhiteningWithoutWindow, IsRefusedAndChangesNothing)
{
    // Each case's width is octaves * 12 * binsPerSemitone: negative, zero, NaN, infinite, or 2^31
    // bins, beyond int32.
    EXPECT_FALSE(whitening.init(kBins, GetParam().octaves, GetParam().binsPerSemitone));
    EXPECT_EQ(whitening.getWindow().count, 19);
    EXPECT_NEAR(whitening.getWindowSum(), 9.8f, 1e-5f);
    Vector<float> in(kBins), out(kBins);
    in.data[128] = 2.0f;
    whitening.process(out, in, 1e-4f, false);
    // The peak still meets the old window's centre tap, so the mean matches the 19-tap sum.
    EXPECT_FLOAT_EQ(whitening.getMean().data[128], 2.0f / 9.8f);
    EXPECT_EQ(whitening.getMean().count, kBins);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, WhiteningWithoutWindow,
    ::testing::Values(NoWindow{"MinusHalfOctave", -0.5f, 3}, NoWindow{"MinusOneBin", -1.0f / 36.0f, 3},
                      NoWindow{"NegativeBinsPerSemitone", 0.5f, -3}, NoWindow{"Zero", 0.0f, 3},
                      NoWindow{"NaN", std::nanf(""), 3}, NoWindow{"MinusInfinity", -INFINITY, 3},
                      NoWindow{"Infinity", INFINITY, 3}, NoWindow{"TwoToThe31Bins", 2147483648.0f / 36.0f, 3}),
    [](const ::testing::TestParamInfo<NoWindow>& info) { return info.param.name; });

// The narrowest windows: one bin, then three.
TEST(Whitening, NarrowestWidthsGiveWindowsOfOneAndThreeBins)
{
    SpectralWhitening whitening;
    // Half a bin of width gives a single tap of weight 1; one bin gives three.
    ASSERT_TRUE(whitening.init(kBins, 0.5f / 36.0f, 3));
    ASSERT_EQ(whitening.getWindow().count, 1);
    EXPECT_EQ(whitening.getWindow().data[0], 1.0f);
    ASSERT_TRUE(whitening.init(kBins, 1.0f / 36.0f, 3));
    EXPECT_EQ(whitening.getWindow().count, 3);
}

} // namespace
} // namespace varnel
