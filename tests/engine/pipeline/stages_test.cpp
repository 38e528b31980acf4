#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/AnalysisCore.h"
#include "engine/Downmix.h"
#include "engine/PitchExtraction.h"
#include "engine/Resample.h"
#include "engine/resample/CResample.h"
#include "engine/vELORnIf.h"
#include "tests/engine/features/EngineAxis.h"

namespace varnel {
namespace {

template <typename F>
std::string invalidArgumentOf(F make)
{
    try {
        make();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}

TEST(Downmix, AveragesTheChannels)
{
    const float a[2] = {1.0f, 1.0f}, b[2] = {0.0f, 2.0f};
    const float* two[2] = {a, b};
    float out[2] = {9.0f, 9.0f};
    Downmix(2).process(two, 2, out);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], 1.5f);

    const float* one[1] = {b};
    Downmix(1).process(one, 2, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 2.0f);
}

// The vector loops against the plain per-frame sums, over lengths that leave
// every tail and starts off the vector alignment, with values whose sums
// round, overflow, cancel to -0 or carry a NaN.
TEST(Downmix, OneAndTwoChannelsGiveThePlainSumsBitForBit)
{
    const float specials[] = {-0.0f, 0.0f, 1.0f, -1.0f, 1e-45f, -3e-39f, 3.4e38f, 3.4e38f,
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(), 0.1f, 1e7f, -1e-7f};
    constexpr int kSpecials = sizeof specials / sizeof specials[0];
    std::vector<float> a(64), b(64);
    for (int i = 0; i < 64; ++i) {
        a[i] = specials[(i * 5) % kSpecials];
        b[i] = specials[(i * 3) % kSpecials];
    }
    const auto bits = [](float x) {
        uint32_t u;
        std::memcpy(&u, &x, sizeof u);
        return u;
    };
    for (int offset = 0; offset < 3; ++offset)
        for (int n = 0; n <= 40; ++n) {
            SCOPED_TRACE("offset " + std::to_string(offset) + ", " + std::to_string(n) + " frames");
            const float* two[2] = {a.data() + offset, b.data() + offset};
            std::vector<float> out(n + 1, 9.0f);
            Downmix(2).process(two, n, out.data());
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(bits(out[i]), bits(((0.0f + two[0][i]) + two[1][i]) * 0.5f)) << i;
            EXPECT_EQ(out[n], 9.0f);
            Downmix(1).process(two, n, out.data());
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(bits(out[i]), bits(0.0f + two[0][i])) << i;
            EXPECT_EQ(out[n], 9.0f);
        }
}

TEST(Downmix, NeedsAChannel)
{
    EXPECT_EQ(invalidArgumentOf([] { Downmix d(0); }), "iNumberOfChannels");
    EXPECT_EQ(invalidArgumentOf([] { Downmix d(-2); }), "iNumberOfChannels");
}

struct OutputFrames {
    float rate;
    int frames;
};

class ResampleOutput : public ::testing::TestWithParam<OutputFrames> {};

TEST_P(ResampleOutput, LargestBlockPlusMargin)
{
    const Resample r(GetParam().rate, 11025.0f, 16384);
    EXPECT_EQ(r.getMaxOutputFrames(), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(Rates, ResampleOutput,
                         ::testing::Values(OutputFrames{44100.0f, 4352},
                                           OutputFrames{48000.0f, 4019},
                                           OutputFrames{8000.0f, 22835},
                                           OutputFrames{11025.0f, 16640},
                                           OutputFrames{1000.0f, 180889},
                                           OutputFrames{100.0f, 1806592},
                                           OutputFrames{1.0f, 180633856},
                                           // 2^31 - 384 + 256.
                                           OutputFrames{vELORnIf::kMinInputSampleRate,
                                                        2147483520}));

// The lowest rate create takes is the lowest whose block size fits an
// int32; the float below it gives a size past INT32_MAX.
TEST(Resample, LowestRateIsWhereTheBlockSizeFitsAnInt32)
{
    const float lowest = vELORnIf::kMinInputSampleRate;
    const float below = std::nextafter(lowest, 0.0f);
    EXPECT_EQ(Resample::maxOutputFramesFor(16384, 11025.0f, lowest), 2147483520);
    EXPECT_EQ(Resample::maxOutputFramesFor(16384, 11025.0f, below), -1);
    EXPECT_EQ(Resample::maxOutputFramesFor(16384, 11025.0f, 1e-30f), -1);
    EXPECT_EQ(Resample::maxOutputFramesFor(16384, 11025.0f, 0.0f), -1);
    EXPECT_EQ(invalidArgumentOf([below] { Resample r(below, 11025.0f, 16384); }),
              "fInputSampleRate");
    EXPECT_EQ(invalidArgumentOf([] { Resample r(1e-3f, 11025.0f, 16384); }), "fInputSampleRate");
}

// The converter never writes more than the block holds: after a first
// block, a full block at any served rate gives at most maxOutputFramesFor
// frames. Every float rate of the lowest 2^22 (where the margin is
// smallest: 174 frames of the 256) and every 256th one above, up to the
// highest rate.
TEST(Resample, FullBlocksFitTheOutputBlockAtEveryRate)
{
    CResampleBase* converter = nullptr;
    ASSERT_EQ(resampleCreate(&converter, 6, 16384, 1, kResampleFloat, 1), kStatusOk);
    // A first block as long as the history: no output, and none pending.
    const std::vector<float> history(14, 0.0f);
    std::vector<float> none(300);
    ASSERT_EQ(resampleProcess(converter, history.data(), none.data(), 1.0f, 11025.0f, 1, 14), 0);
    int64_t checked = 0;
    int64_t smallestMargin = 256;
    for (float rate = vELORnIf::kMinInputSampleRate; rate <= vELORnIf::kMaxInputSampleRate;) {
        const int64_t room = Resample::maxOutputFramesFor(16384, 11025.0f, rate);
        const int64_t count = converter->calcOutputFrames(16384, rate, 11025.0f);
        ASSERT_GE(room, 0) << rate;
        ASSERT_LE(count, room) << rate;
        smallestMargin = std::min(smallestMargin, room - count);
        ++checked;
        uint32_t bits;
        std::memcpy(&bits, &rate, sizeof bits);
        bits += checked < (1 << 22) ? 1 : 256;
        std::memcpy(&rate, &bits, sizeof bits);
    }
    EXPECT_GT(checked, 4000000);
    EXPECT_EQ(smallestMargin, 174);
    resampleDestroy(&converter);
}

TEST(Resample, NamesTheFirstBadArgument)
{
    EXPECT_EQ(invalidArgumentOf([] { Resample r(0.0f, 11025.0f, 16384); }), "fInputSampleRate");
    EXPECT_EQ(invalidArgumentOf([] {
                  Resample r(std::numeric_limits<float>::quiet_NaN(), 11025.0f, 16384);
              }),
              "fInputSampleRate");
    EXPECT_EQ(invalidArgumentOf([] {
                  Resample r(std::numeric_limits<float>::infinity(), 11025.0f, 16384);
              }),
              "fInputSampleRate");
    EXPECT_EQ(invalidArgumentOf([] { Resample r(44100.0f, 0.0f, 0); }), "fOutputSampleRate");
    EXPECT_EQ(invalidArgumentOf([] { Resample r(44100.0f, 11025.0f, 0); }),
              "iMaximumNumberOfInputFrames");
}

class PitchExtractionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { extraction = new PitchExtraction(); }
    static void TearDownTestSuite()
    {
        delete extraction;
        extraction = nullptr;
    }
    static PitchExtraction* extraction;
};

PitchExtraction* PitchExtractionTest::extraction = nullptr;

TEST_F(PitchExtractionTest, FramesOf4096At11025)
{
    EXPECT_EQ(extraction->getSampleRate(), 11025.0f);
    EXPECT_EQ(extraction->getFrameSize(), 4096);
    EXPECT_EQ(extraction->getNumBins(), 256);
    EXPECT_EQ(extraction->getBinsPerSemitone(), 3);
    EXPECT_NEAR(extraction->getMinFrequency(), 25.956544f, 1e-4f);
}

TEST_F(PitchExtractionTest, BinCentresLieOnTheSemitonesOf440Hz)
{
    Vector<float> f(256);
    extraction->getBinFrequencies(f);
    EXPECT_NEAR(f.data[147], 440.0f, 440.0f * 2e-6f);
    EXPECT_NEAR(f.data[255], 3520.0f, 3520.0f * 2e-6f);
    EXPECT_NEAR(f.data[3], 27.5f, 27.5f * 2e-6f);
    EXPECT_NEAR(f.data[36], 2.0f * f.data[0], f.data[0] * 2e-6f);
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(f.data[i], testing::axisFrequency(i), testing::axisFrequency(i) * 2e-6) << i;

    Vector<float> first(2);
    extraction->getBinFrequencies(first);
    EXPECT_EQ(first.data[0], f.data[0]);
    EXPECT_EQ(first.data[1], f.data[1]);
}

TEST_F(PitchExtractionTest, BinWindowFadesBothEnds)
{
    const Vector<float>& w = extraction->getBinWindow();
    ASSERT_EQ(w.count, 256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_NEAR(w.data[i], 0.5 * (1.0 - std::cos(2 * M_PI * (i + 1) / 257.0)), 1e-6) << i;
        EXPECT_NEAR(w.data[i], w.data[255 - i], 1e-6f);
    }
    EXPECT_NEAR(w.data[0], 1.494e-4f, 1e-6f);
    // Equal but for the rounding of the two cosines.
    EXPECT_NEAR(w.data[127], w.data[128], 1e-7f);
    EXPECT_LT(w.data[127], 1.0f);
}

TEST_F(PitchExtractionTest, ZeroFrameGivesZeros)
{
    Vector<float> frame(4096), out(256);
    out.data[5] = 1.0f;
    EXPECT_TRUE(extraction->process(frame, out));
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(out.data[i], 0.0f) << i;
}

TEST_F(PitchExtractionTest, ToneIsHeardAtItsBin)
{
    // A4 with a few harmonics: salience peaks at bin 147.
    Vector<float> frame(4096), out(256), shorter(10);
    for (int i = 0; i < 4096; ++i) {
        double v = 0.0;
        for (int h = 1; h <= 4; ++h)
            v += 0.2 / h * std::sin(2 * M_PI * 440.0 * h * i / 11025.0);
        frame.data[i] = static_cast<float>(v);
    }
    extraction->process(frame, out);
    int best = 0;
    for (int i = 1; i < 256; ++i)
        if (out.data[i] > out.data[best])
            best = i;
    EXPECT_EQ(best, 147);
    extraction->process(frame, shorter);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(shorter.data[i], out.data[i]);
}

class SilenceGate : public ::testing::TestWithParam<float> {};

TEST_P(SilenceGate, QuietFramesAddNothing)
{
    // A 440 Hz tone leaves the converter at 0.99 of its amplitude; frames
    // whose rms is below 2^-15 (an amplitude of about 4.36e-5) are skipped.
    AnalysisCore core(11025.0f, 16384);
    Vector<float> block(16384);
    for (int i = 0; i < block.count; ++i)
        block.data[i] = static_cast<float>(GetParam() * std::sin(2 * M_PI * 440.0 * i / 11025.0));
    const Vector<float>::Section section(block.data, block.count);
    core.process(section);
    const bool audible = GetParam() > 4.36e-5f;
    EXPECT_EQ(core.getPitchSum().sum() != 0.0f, audible) << GetParam();
    EXPECT_EQ(core.getNormalizedPitchSum().sum() != 0.0f, audible) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Levels, SilenceGate,
                         ::testing::Values(0.0f, 1e-6f, 2e-5f, 4.2e-5f, 4.6e-5f, 1e-3f, 0.3f));

TEST(AnalysisCore, NoFrameBeforeHalfAFrameHasArrived)
{
    AnalysisCore core(11025.0f, 16384);
    Vector<float> block(1500);
    for (int i = 0; i < block.count; ++i)
        block.data[i] = 0.3f * std::sin(0.2f * static_cast<float>(i));
    core.process(Vector<float>::Section(block.data, block.count));
    EXPECT_EQ(core.getPitchSum().sum(), 0.0f);
    core.process(Vector<float>::Section(block.data, block.count));
    EXPECT_GT(core.getPitchSum().sum(), 0.0f);
}

TEST(AnalysisCore, NaNFramesAreLeftOutLikeSilentOnes)
{
    // Their rms is NaN, which the threshold test alone would let through.
    AnalysisCore core(11025.0f, 16384);
    Vector<float> block(8192);
    for (int i = 0; i < block.count; ++i)
        block.data[i] = std::numeric_limits<float>::quiet_NaN();
    core.process(Vector<float>::Section(block.data, block.count));
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(core.getPitchSum().data[i], 0.0f) << i;
        EXPECT_EQ(core.getNormalizedPitchSum().data[i], 0.0f) << i;
    }
    Vector<float> chroma(12);
    EXPECT_NEAR(core.computeTuningAndChroma(chroma), 440.0f, 0.001f);
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(chroma.data[c], 0.0f) << c;
}

TEST(AnalysisCore, EmptySumsGiveAZeroChroma)
{
    const AnalysisCore core(44100.0f, 16384);
    Vector<float> chroma(12);
    EXPECT_NEAR(core.computeTuningAndChroma(chroma), 440.0f, 0.001f);
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(chroma.data[c], 0.0f);
}

std::vector<uint32_t> bitsOf(const Vector<float>& v)
{
    std::vector<uint32_t> bits(static_cast<size_t>(v.count));
    std::memcpy(bits.data(), v.data, sizeof(float) * bits.size());
    return bits;
}

// A chord whose notes change every 0.4 s, with a silent gap, at 11025 Hz.
std::vector<float> changingChord(int samples)
{
    std::vector<float> x(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const int part = i / 4410;
        double v = 0.0;
        if (part != 3)
            for (int n = 0; n < 3; ++n) {
                const double f = 220.0 * std::pow(2.0, (part * 2 + n * 4) / 12.0);
                v += 0.1 / (n + 1) * std::sin(2 * M_PI * f * i / 11025.0);
            }
        x[static_cast<size_t>(i)] = static_cast<float>(v);
    }
    return x;
}

TEST_F(PitchExtractionTest, FramesTakenTwoAtATimeGiveTheirOwnValues)
{
    // Frames of a changing chord, a silent one and a full-scale one, each
    // against the same frame alone; in pairs and, for the last, held alone.
    const std::vector<float> x = changingChord(6 * 4096);
    std::vector<std::vector<uint32_t>> alone;
    Vector<float> frame(4096), out(256);
    const auto frameAt = [&](int k) {
        for (int i = 0; i < 4096; ++i)
            frame.data[i] = k == 5 ? (i % 7 < 3 ? 1.0f : -1.0f) : x[static_cast<size_t>(k * 4096 + i)];
        if (k == 2)
            std::memset(frame.data, 0, sizeof(float) * 4096);
    };
    for (int k = 0; k < 6; ++k) {
        frameAt(k);
        extraction->process(frame, out);
        alone.push_back(bitsOf(out));
    }
    for (int k = 0; k + 1 < 6; ++k) {
        frameAt(k);
        extraction->hold(frame);
        frameAt(k + 1);
        extraction->processWithHeld(frame);
        extraction->getHeld(out);
        EXPECT_EQ(bitsOf(out), alone[static_cast<size_t>(k)]) << "first of pair " << k;
        extraction->getLatest(out);
        EXPECT_EQ(bitsOf(out), alone[static_cast<size_t>(k + 1)]) << "second of pair " << k;
    }
    frameAt(4);
    extraction->hold(frame);
    extraction->processHeld();
    extraction->getHeld(out);
    EXPECT_EQ(bitsOf(out), alone[4]);
}

TEST(AnalysisCore, ReadingTheSumsMidwayChangesNothing)
{
    // A frame held for its pair is added when a sum is read: sums read
    // after every block end as those of a core read once.
    const std::vector<float> x = changingChord(3 * 11025);
    AnalysisCore readOften(11025.0f, 16384), readOnce(11025.0f, 16384);
    for (size_t at = 0; at < x.size(); at += 700) {
        const int n = static_cast<int>(std::min<size_t>(700, x.size() - at));
        std::vector<float> block(x.begin() + static_cast<long>(at), x.begin() + static_cast<long>(at) + n);
        readOften.process(Vector<float>::Section(block.data(), n));
        readOften.getPitchSum();
        readOnce.process(Vector<float>::Section(block.data(), n));
    }
    EXPECT_EQ(bitsOf(readOften.getPitchSum()), bitsOf(readOnce.getPitchSum()));
    EXPECT_EQ(bitsOf(readOften.getNormalizedPitchSum()), bitsOf(readOnce.getNormalizedPitchSum()));
    Vector<float> a(12), b(12);
    EXPECT_EQ(readOften.computeTuningAndChroma(a), readOnce.computeTuningAndChroma(b));
    EXPECT_EQ(bitsOf(a), bitsOf(b));
    EXPECT_GT(readOnce.getPitchSum().sum(), 0.0f);
}

} // namespace
} // namespace varnel
