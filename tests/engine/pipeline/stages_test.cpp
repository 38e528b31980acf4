#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/AnalysisCore.h"
#include "engine/Downmix.h"
#include "engine/PitchExtraction.h"
#include "engine/Resample.h"
#include "engine/resample/CResample.h"
#include "engine/vELORnIf.h"
#include "tests/engine/features/EngineAxis.h"
#include "tests/engine/resample/ResampleTestSupport.h"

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

// The output block: the nominal size, largest block * 11025 / rate
// truncated plus 256 (4096 + 256 at 44.1 kHz), or the converter's bound
// where that is larger: the outputs of 16385 frames, a full block and the
// one frame the converter can hold over, 16385 * 11025 / rate rounded up
// (4201038.4 at 43 Hz), but for the count's own rounding in single precision
// where it is large (180,644,625 at 1 Hz is counted as 180,644,619). The
// bound passes the nominal size below about 43.214 Hz: it does at 43.2140503
// Hz (0x1.59b66p+5) by one frame, and at no float rate above it.
struct OutputFrames {
    float rate;
    int64_t nominal;
    int frames;
};

class ResampleOutput : public ::testing::TestWithParam<OutputFrames> {};

TEST_P(ResampleOutput, NominalSizeOrTheConvertersBoundWhereLarger)
{
    const auto [rate, nominal, frames] = GetParam();
    EXPECT_EQ(Resample::nominalOutputFrames(16384, 11025.0f, rate), nominal);
    const Resample r(rate, 11025.0f, 16384);
    EXPECT_EQ(r.getMaxOutputFrames(), frames);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ResampleOutput,
    ::testing::Values(OutputFrames{44100.0f, 4352, 4352}, OutputFrames{48000.0f, 4019, 4019},
                      OutputFrames{8000.0f, 22835, 22835}, OutputFrames{11025.0f, 16640, 16640},
                      OutputFrames{vELORnIf::kMaxInputSampleRate, 288, 288},
                      OutputFrames{1000.0f, 180889, 180889},
                      OutputFrames{100.0f, 1806592, 1806592},
                      // Around the crossover: the nominal size one frame above
                      // the bound, equal to it, one frame short.
                      OutputFrames{0x1.59b696p+5f, 4180220, 4180220},
                      OutputFrames{0x1.59b662p+5f, 4180229, 4180229},
                      OutputFrames{0x1.59b66p+5f, 4180229, 4180230},
                      OutputFrames{43.0f, 4201037, 4201039},
                      OutputFrames{1.0f, 180633856, 180644619},
                      OutputFrames{vELORnIf::kMinInputSampleRate, 2147352704, 2147483485}),
    [](const auto& info) {
        return std::to_string(std::llround(static_cast<double>(info.param.rate) * 1e6)) + "uHz";
    });

// The nominal size holds the converter's bound at every float rate above
// the crossover: every one up to 44 Hz, where the two are within a few
// frames, and every 4096th above.
TEST(Resample, NominalSizeHoldsTheBoundAboveTheCrossover)
{
    const test::Converter converter;
    const float crossover = 0x1.59b66p+5f;
    int64_t checked = 0;
    for (float rate = std::nextafter(crossover, 100.0f); rate <= vELORnIf::kMaxInputSampleRate;) {
        const int64_t nominal = Resample::nominalOutputFrames(16384, 11025.0f, rate);
        ASSERT_GE(nominal, converter.get()->maxOutputFrames(rate, 11025.0f)) << rate;
        ++checked;
        uint32_t bits;
        std::memcpy(&bits, &rate, sizeof bits);
        bits += rate < 44.0f ? 1 : 4096;
        std::memcpy(&rate, &bits, sizeof bits);
    }
    EXPECT_GT(checked, 200000);
}

// The nominal size is -1 where the float product or the 256 frames added
// take it past int32, or where it is no number.
TEST(Resample, NominalSizeOutsideInt32)
{
    const struct {
        int32_t maxFrames;
        float outputRate;
        float inputRate;
        int64_t nominal;
    } rows[] = {
        {2147483264, 1.0f, 1.0f, 2147483520}, // 2^31 - 384, plus 256
        {2147483392, 1.0f, 1.0f, -1},         // 2^31 - 256, plus 256
        {INT32_MAX, 1.0f, 1.0f, -1},          // the float is 2^31
        {16384, 11025.0f, 0x1.588804p-4f, 2147483520},
        {16384, 11025.0f, 0x1.588802p-4f, -1}, // 2^31 - 128, plus 256
        {16384, 11025.0f, 0.0f, -1},
        {16384, 11025.0f, std::numeric_limits<float>::quiet_NaN(), -1},
        {16384, 11025.0f, -44100.0f, -1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Resample::nominalOutputFrames(row.maxFrames, row.outputRate, row.inputRate),
                  row.nominal)
            << row.maxFrames << " at " << row.inputRate;
}

// The lowest rate create takes is the lowest whose block size fits an
// int32; the float below it gives a size past INT32_MAX.
TEST(Resample, LowestRateIsWhereTheBlockSizeFitsAnInt32)
{
    const float lowest = vELORnIf::kMinInputSampleRate;
    const float below = std::nextafter(lowest, 0.0f);
    const test::Converter converter;
    EXPECT_EQ(converter.get()->maxOutputFrames(lowest, 11025.0f), 2147483485);
    EXPECT_EQ(converter.get()->maxOutputFrames(below, 11025.0f), -1);
    EXPECT_EQ(converter.get()->maxOutputFrames(1e-30f, 11025.0f), -1);
    EXPECT_EQ(converter.get()->maxOutputFrames(0.0f, 11025.0f), -1);
    EXPECT_EQ(invalidArgumentOf([below] { Resample r(below, 11025.0f, 16384); }),
              "fInputSampleRate");
    EXPECT_EQ(invalidArgumentOf([] { Resample r(1e-3f, 11025.0f, 16384); }), "fInputSampleRate");
}

// Blocks that leave a converter holding one frame over (pending at +1). A
// block's count is the first whose time comes within 1/100 of a frame of
// its end: at 10971 Hz (a ratio of 1.0049) a block of one frame has one
// output and ends 0.0049 of a frame short, and after about 200 of them the
// read time has fallen a whole frame behind. Blocks of 2322 frames at
// 100000 Hz do the same with a filter of 64 frames. A later block at a rate
// whose filter is no wider keeps the frame; a wider one takes it back.
struct LeadIn {
    float rate;
    int32_t frames;
};

constexpr LeadIn kNarrowLeadIn{10971.0f, 1};   // rates up to 20475 Hz
constexpr LeadIn kWideLeadIn{100000.0f, 2322}; // up to 100800 Hz

// Whether the next block's filter advances over a frame besides its own: a
// block of no frames then has an output.
bool holdsAFrameOver(CResampleBase* converter, float rate)
{
    return converter->calcOutputFrames(0, rate, 11025.0f) > 0;
}

void leadIn(CResampleBase* converter, const LeadIn& lead)
{
    const std::vector<float> x = test::noise(static_cast<size_t>(lead.frames), 17);
    std::vector<float> none(4096);
    for (int32_t b = 0; b < 1000 && !holdsAFrameOver(converter, lead.rate); ++b) {
        ASSERT_LE(converter->calcOutputFrames(lead.frames, lead.rate, 11025.0f), 4096);
        resampleProcess(converter, x.data(), none.data(), lead.rate, 11025.0f, 1, lead.frames);
    }
    ASSERT_TRUE(holdsAFrameOver(converter, lead.rate)) << "no frame held over";
}

// The converter never writes more than the block holds: with a frame held
// over, a full block at any served rate gives maxOutputFrames frames, the
// outputs of 16385 frames (within a frame and the count's single-precision
// rounding of 16385 times the ratio). Every float rate of the lowest 2^22
// (the lowest rates, where one frame gives the most outputs) and every 256th
// one above, up to the highest rate.
TEST(Resample, FullBlocksFitTheOutputBlockAtEveryRate)
{
    test::Converter made;
    CResampleBase* converter = made.get();
    ASSERT_NO_FATAL_FAILURE(leadIn(converter, kNarrowLeadIn));
    int64_t checked = 0;
    for (float rate = vELORnIf::kMinInputSampleRate; rate <= vELORnIf::kMaxInputSampleRate;) {
        const int64_t room = converter->maxOutputFrames(rate, 11025.0f);
        const int64_t count = converter->calcOutputFrames(16384, rate, 11025.0f);
        ASSERT_GE(room, 0) << rate;
        ASSERT_EQ(count, room) << rate;
        const double outputs = 16385.0 * static_cast<double>(11025.0f / rate);
        ASSERT_LE(std::fabs(static_cast<double>(count) - outputs), 1.0 + outputs * 0x1p-22) << rate;
        ++checked;
        uint32_t bits;
        std::memcpy(&bits, &rate, sizeof bits);
        bits += checked < (1 << 22) ? 1 : 256;
        std::memcpy(&rate, &bits, sizeof bits);
    }
    EXPECT_GT(checked, 4000000);
}

// Every block's count stays within the block Resample sizes for blocks of up
// to maxFrames (the engine's 16384, or fewer where a full block at a low rate
// would make millions of outputs), with a frame held over where blocks can
// bring the converter there at a filter as wide as the rate's: full blocks,
// short ones, empty ones and a mix, at rates well below, near and above
// 43 Hz (below it a frame's outputs can pass the nominal size's 256 frames
// to spare), the lowest and the highest rate, and ordinary ones.
enum class Blocks { Full, Short, Empty, Mixed };

std::string blocksName(Blocks kind)
{
    switch (kind) {
    case Blocks::Full: return "Full";
    case Blocks::Short: return "Short";
    case Blocks::Empty: return "Empty";
    case Blocks::Mixed: return "Mixed";
    }
    return "";
}

struct BoundRate {
    float rate;
    int32_t maxFrames;
};

class ResampleBlockBound : public ::testing::TestWithParam<std::tuple<BoundRate, Blocks>> {};

TEST_P(ResampleBlockBound, EveryBlockFitsTheResampledBlock)
{
    const auto [bound, kind] = GetParam();
    const float rate = bound.rate;
    const int32_t m = bound.maxFrames;
    const int room = Resample(rate, 11025.0f, m).getMaxOutputFrames();
    test::Converter made(kResampleFloat, m);
    CResampleBase* converter = made.get();
    if (rate <= 20475.0f) {
        ASSERT_NO_FATAL_FAILURE(leadIn(converter, kNarrowLeadIn));
    } else if (rate <= 100000.0f) {
        ASSERT_GE(m, kWideLeadIn.frames);
        ASSERT_NO_FATAL_FAILURE(leadIn(converter, kWideLeadIn));
    }
    if (rate <= 100000.0f) {
        ASSERT_TRUE(holdsAFrameOver(converter, rate));
    }

    std::vector<int32_t> sizes;
    switch (kind) {
    case Blocks::Full: sizes = {m, m, m}; break;
    case Blocks::Short: sizes = {1, 2, 3, 1, 7}; break;
    case Blocks::Empty: sizes = {0, 0, 0}; break;
    case Blocks::Mixed: sizes = {m, 0, 1, m - 1, 0, 2, m}; break;
    }
    const std::vector<float> x = test::noise(static_cast<size_t>(m), 19);
    const float sentinel = 12345.0f;
    std::vector<float> out(static_cast<size_t>(room) + 1);
    for (size_t b = 0; b < sizes.size(); ++b) {
        const int32_t n = std::min(sizes[b], m);
        // The largest block that could come next fits, and so does this one.
        ASSERT_LE(converter->calcOutputFrames(m, rate, 11025.0f), room) << "before block " << b;
        const int32_t expected = converter->calcOutputFrames(n, rate, 11025.0f);
        ASSERT_LE(expected, room) << "block " << b;
        out[static_cast<size_t>(room)] = sentinel;
        EXPECT_EQ(resampleProcess(converter, x.data(), out.data(), rate, 11025.0f, 1, n), expected)
            << "block " << b;
        ASSERT_EQ(out[static_cast<size_t>(room)], sentinel) << "block " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ResampleBlockBound,
    ::testing::Combine(::testing::Values(BoundRate{vELORnIf::kMinInputSampleRate, 1},
                                         BoundRate{1.0f, 4}, BoundRate{10.0f, 32},
                                         BoundRate{39.3546677f, 128}, BoundRate{43.0f, 128},
                                         BoundRate{43.5f, 128}, BoundRate{100.0f, 256},
                                         BoundRate{1000.0f, 4096}, BoundRate{8000.0f, 16384},
                                         BoundRate{11000.0f, 16384}, BoundRate{11025.0f, 16384},
                                         BoundRate{16000.0f, 16384}, BoundRate{44100.0f, 16384},
                                         BoundRate{48000.0f, 16384}, BoundRate{96000.0f, 16384},
                                         BoundRate{vELORnIf::kMaxInputSampleRate, 16384}),
                       ::testing::Values(Blocks::Full, Blocks::Short, Blocks::Empty, Blocks::Mixed)),
    [](const auto& info) {
        return std::to_string(std::llround(std::get<0>(info.param).rate * 1000.0)) + "mHz_" +
               blocksName(std::get<1>(info.param));
    });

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
