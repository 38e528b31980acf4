#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/resample/CResample.h"
#include "tests/MemoryAvailable.h"
#include "tests/engine/resample/ResampleReference.h"
#include "tests/engine/resample/ResampleTestSupport.h"

namespace varnel::test {
namespace {

// Opens the converter's state to the tests.
struct FloatProbe : CResampleFloat {
    using CResampleFloat::CResampleFloat;
    using CResampleBase::cutoff;
    using CResampleBase::first;
    using CResampleBase::halfWidth;
    using CResampleBase::offset;
    using CResampleBase::reserve;
    using CResampleBase::span;
    using CResampleBase::tableLength;
    using CResampleFloat::diffTable;
    using CResampleFloat::filterTable;
    using CResampleBase::kaiserWindow;
    using CResampleBase::sinc;
};

struct IntProbe : CResampleInt {
    using CResampleInt::CResampleInt;
    using CResampleBase::offset;
    using CResampleInt::diffTable;
    using CResampleInt::filterTable;
    using CResampleBase::kaiserWindow;
    using CResampleBase::sinc;
};

std::string rateName(float rate)
{
    return std::to_string(static_cast<int>(rate)) + "Hz";
}

// Input rates to kOutRate: a ratio just above 1 / 501 (1 / 500.99988), whose
// width at quality q still truncates to the largest offset the buffers hold,
// 501 * (q + 1) frames, and the float nearest 1 / 501, whose width truncates
// to one frame more.
constexpr float kAtTheLimit = 5523524.0f;
constexpr float kJustPastTheLimit = 5523525.0f;

// Largest deviation of the outputs from the reference filter, over those
// outputs whose taps all lie inside x; covered counts them.
double referenceError(const std::vector<float>& out, const std::vector<float>& x, float inRate,
                     size_t* covered = nullptr)
{
    const ResampleReference reference(inRate, kOutRate);
    double worst = 0.0;
    size_t n = 0;
    for (size_t k = 0; k < out.size(); ++k) {
        if (!reference.covered(static_cast<int64_t>(k), static_cast<int64_t>(x.size())))
            continue;
        worst = std::max(worst, std::fabs(out[k] - reference.output(x, static_cast<int64_t>(k))));
        ++n;
    }
    if (covered != nullptr)
        *covered = n;
    return worst;
}

// Largest difference over the outputs both streams have.
double streamDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double worst = 0.0;
    for (size_t k = 0; k < std::min(a.size(), b.size()); ++k)
        worst = std::max(worst, static_cast<double>(std::fabs(a[k] - b[k])));
    return worst;
}

// Interpolating the wing table and the 15-bit time register stay within this
// of the exact filter for noise of sigma 0.3; a wrong or missing sample costs
// about 1e-2 or more.
constexpr double kReferenceTolerance = 1.5e-4;
// Two splits of one stream reach the same read times through different sums
// of double steps; now and then the time register's last bit differs.
constexpr double kSplitTolerance = 1e-4;

// The stream in blocks of 1024 on a new converter.
std::vector<float> inBlocksOf1024(const std::vector<float>& x, float rate)
{
    Converter converter;
    return runStream(converter.get(), x, fixedBlocks(x.size(), 1024), rate);
}

// out, from another split of x, is whole up to the last output and the time
// register's rounding, and is the exact filter.
void expectSameStream(const std::vector<float>& out, const std::vector<float>& whole,
                      const std::vector<float>& x, float rate, const std::string& label)
{
    EXPECT_LE(std::abs(static_cast<long>(out.size()) - static_cast<long>(whole.size())), 1) << label;
    EXPECT_LT(streamDifference(out, whole), kSplitTolerance) << label;
    EXPECT_LT(referenceError(out, x, rate), kReferenceTolerance) << label;
}

// ---- factory -------------------------------------------------------------

TEST(ResampleCreate, QualityOutsideOneToHundredTwentyIsRejectedAndHandleKept)
{
    for (int32_t quality : {0, 121, -1, std::numeric_limits<int32_t>::max()}) {
        auto* sentinel = reinterpret_cast<CResampleBase*>(0x1234);
        CResampleBase* handle = sentinel;
        EXPECT_EQ(resampleCreate(&handle, quality, 1024, 1, kResampleFloat, 1),
                  kStatusInvalidArgument)
            << quality;
        EXPECT_EQ(handle, sentinel);
    }
}

TEST(ResampleCreate, UnknownSampleTypeIsRejectedWithNullHandle)
{
    for (int32_t type : {2, -1, 100}) {
        auto* handle = reinterpret_cast<CResampleBase*>(0x1234);
        EXPECT_EQ(resampleCreate(&handle, 6, 1024, 1, type, 1), kStatusInvalidArgument);
        EXPECT_EQ(handle, nullptr);
    }
}

TEST(ResampleCreate, BothSampleTypesAtTheQualityLimits)
{
    for (int32_t type : {kResampleFloat, kResampleInt16}) {
        for (int32_t quality : {1, 120}) {
            CResampleBase* handle = nullptr;
            ASSERT_EQ(resampleCreate(&handle, quality, 512, 2, type, 0), kStatusOk);
            ASSERT_NE(handle, nullptr);
            if (type == kResampleFloat)
                EXPECT_NE(dynamic_cast<CResampleFloat*>(handle), nullptr);
            else
                EXPECT_NE(dynamic_cast<CResampleInt*>(handle), nullptr);
            EXPECT_EQ(resampleDestroy(&handle), kStatusOk);
            EXPECT_EQ(handle, nullptr);
        }
    }
}

// Frames and channels whose buffer would hold more samples than int32 does
// (the span of 2^31 - 1 frames wraps, as do 2^30 frames of two channels and
// the sum of the widest filter's reserve and span for 9000 channels, though
// int32 holds each), or a negative count.
TEST(ResampleCreate, BuffersBeyondInt32AreRejectedWithNullHandle)
{
    struct Shape {
        int32_t quality, maxFrames, channels;
    };
    for (int32_t type : {kResampleFloat, kResampleInt16}) {
        for (const Shape& s : {Shape{6, std::numeric_limits<int32_t>::max(), 1}, Shape{6, 1 << 30, 2},
                               Shape{120, 0, 9000}, Shape{6, 16384, -1}, Shape{6, -100000, 1}}) {
            auto* handle = reinterpret_cast<CResampleBase*>(0x1234);
            EXPECT_EQ(resampleCreate(&handle, s.quality, s.maxFrames, s.channels, type, 1),
                      kStatusInvalidArgument)
                << s.quality << " " << s.maxFrames << " " << s.channels;
            EXPECT_EQ(handle, nullptr);
        }
    }
}

TEST(ResampleDestroy, NullHandleIsOk)
{
    CResampleBase* handle = nullptr;
    EXPECT_EQ(resampleDestroy(&handle), kStatusOk);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(resampleDestroy(nullptr), kStatusOk);
}

// Whichever allocation fails, the factory throws and leaves nothing behind
// (the sanitizer build checks for leaks).
class ResampleCreateOutOfMemory : public ::testing::TestWithParam<std::tuple<int32_t, int32_t>> {
};

TEST_P(ResampleCreateOutOfMemory, ThrowsAndFreesWhatWasMade)
{
    const auto [type, failAt] = GetParam();
    auto* sentinel = reinterpret_cast<CResampleBase*>(0x1234);
    CResampleBase* handle = sentinel;
    {
        FailingAllocation failing(failAt);
        EXPECT_THROW(resampleCreate(&handle, 6, 16384, 1, type, 1), std::bad_alloc);
    }
    EXPECT_EQ(handle, sentinel);
}

// The object, the sample buffer, the filter table, the difference table.
INSTANTIATE_TEST_SUITE_P(EveryAllocation, ResampleCreateOutOfMemory,
                         ::testing::Combine(::testing::Values(kResampleFloat, kResampleInt16),
                                            ::testing::Values(0, 1, 2, 3)));

// ---- state and filter design --------------------------------------------

TEST(CResampleState, QualitySixLayout)
{
    FloatProbe* probe = new FloatProbe(6, 16384, 1);
    EXPECT_EQ(probe->tableLength, 1536);
    EXPECT_EQ(probe->halfWidth, 7);
    EXPECT_EQ(probe->offset, 14);
    EXPECT_FLOAT_EQ(probe->cutoff, 0.9046875f);
    EXPECT_EQ(probe->reserve, 7001);
    EXPECT_EQ(probe->span, 16384 + 1002 * 6 + 1003);
    EXPECT_TRUE(probe->first);
    delete probe;
}

TEST(CResampleFilter, FloatTableIsTheWindowedSinc)
{
    FloatProbe* probe = new FloatProbe(6, 1024, 1);
    ASSERT_EQ(probe->init(), kStatusOk);
    const ResampleReference reference(11025.0f, kOutRate);
    const int32_t length = probe->tableLength;
    EXPECT_EQ(probe->filterTable[0], probe->cutoff);
    for (int32_t i = 0; i < length; ++i) {
        ASSERT_NEAR(probe->filterTable[i], reference.wing(i), 2e-6) << i;
        if (i + 1 < length) {
            ASSERT_EQ(probe->diffTable[i], probe->filterTable[i + 1] - probe->filterTable[i]) << i;
        }
    }
    EXPECT_EQ(probe->diffTable[length - 1], 0.0f);
    // The first zero crossing of the sinc at 1 / cutoff frames.
    EXPECT_NEAR(reference.wing(256.0 / reference.cutoff), 0.0, 1e-12);
    delete probe;
}

TEST(CResampleFilter, Q15TableIsTheRoundedDesign)
{
    IntProbe* probe = new IntProbe(6, 1024, 1);
    ASSERT_EQ(probe->init(), kStatusOk);
    const ResampleReference reference(11025.0f, kOutRate);
    EXPECT_EQ(probe->filterTable[0], 29643); // trunc(0.9046875 * 32767)
    for (int32_t i = 1; i < 1536; ++i) {
        ASSERT_NEAR(probe->filterTable[i], reference.wing(i) * 32767.0, 0.51) << i;
        ASSERT_EQ(probe->diffTable[i - 1],
                  static_cast<int16_t>(probe->filterTable[i] - probe->filterTable[i - 1]));
    }
    EXPECT_EQ(probe->diffTable[1535], 0);
    delete probe;
}

// The tables hold the design's formula at every entry, bit for bit, however
// the window's Bessel sums are evaluated (each of its terms stops on its own).
class FilterTables : public ::testing::TestWithParam<int32_t> {};

TEST_P(FilterTables, EveryEntryIsTheFormula)
{
    const int32_t quality = GetParam();
    FloatProbe* f = new FloatProbe(quality, 64, 1);
    IntProbe* q = new IntProbe(quality, 64, 1);
    ASSERT_EQ(f->init(), kStatusOk);
    ASSERT_EQ(q->init(), kStatusOk);
    const int32_t length = f->tableLength;
    for (int32_t i = 1; i < length; ++i) {
        const float window = f->kaiserWindow(i, length);
        const float s = f->sinc(static_cast<float>(i) / 256.0f);
        ASSERT_EQ(f->filterTable[i], window * s) << i;
        ASSERT_EQ(q->filterTable[i], static_cast<int16_t>(std::lrint(window * (s * 32767.0f)))) << i;
    }
    delete f;
    delete q;
}

INSTANTIATE_TEST_SUITE_P(Qualities, FilterTables, ::testing::Values(1, 2, 6, 33, 120));

// ---- output counts -------------------------------------------------------

struct CountCase {
    float inRate;
    int32_t offsetAfterFirst;
    std::vector<int32_t> counts; // per block of 1024 frames
};

class ResampleCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(ResampleCounts, FirstBlockWaitsForTheLookAhead)
{
    const CountCase& c = GetParam();
    FloatProbe* probe = new FloatProbe(6, 16384, 1);
    ASSERT_EQ(probe->init(), kStatusOk);
    const std::vector<float> x = noise(1024 * c.counts.size(), 3);
    std::vector<float> dst(2048);
    for (size_t b = 0; b < c.counts.size(); ++b) {
        EXPECT_EQ(probe->calcOutputFrames(1024, c.inRate, kOutRate), c.counts[b]) << b;
        EXPECT_EQ(probe->process(x.data() + 1024 * b, dst.data(), c.inRate, kOutRate, 1, 1024),
                  c.counts[b])
            << b;
        EXPECT_EQ(probe->offset, c.offsetAfterFirst);
    }
    delete probe;
}

// The count of a block below one, from its definition: the first count from
// 1 whose rounded time reaches the block's end.
int32_t countByWalk(int32_t frames, float factor)
{
    if (frames <= 0)
        return 0;
    const float dts = 1.0f / factor;
    int32_t count = 1;
    while (std::lrint(static_cast<float>(count) * dts * 100.0f) < static_cast<long>(frames) * 100)
        ++count;
    return count;
}

struct CountProbe : CResampleFloat {
    using CResampleBase::outputCount;
};

TEST(ResampleOutputCount, DownwardCountsAreTheFirstToReachTheEnd)
{
    // Rates the engine serves and awkward ratios; every block size up to a
    // few thousand frames, where rounding of the time decides ties.
    for (const float inRate : {11025.1f, 16000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f,
                               88200.0f, 96000.0f, 176400.0f, 192000.0f, 12345.6f, 352800.0f})
        for (int32_t frames = -1; frames <= 3000; ++frames)
            ASSERT_EQ(CountProbe::outputCount(frames, kOutRate / inRate),
                      countByWalk(frames, kOutRate / inRate))
                << inRate << " Hz, " << frames << " frames";
}

INSTANTIATE_TEST_SUITE_P(Blocks1024, ResampleCounts,
                         ::testing::Values(CountCase{11025.0f, 14, {1010, 1024, 1024, 1024}},
                                           CountCase{44100.0f, 29, {249, 256, 256, 256}}),
                         [](const auto& info) { return rateName(info.param.inRate); });

// ---- per-rate behaviour --------------------------------------------------

class ResampleRates : public ::testing::TestWithParam<float> {};

TEST_P(ResampleRates, EveryOutputIsTheFilterAtItsTime)
{
    const float rate = GetParam();
    const std::vector<float> x = noise(40000, 11);
    Converter converter;
    const std::vector<float> out = runStream(converter.get(), x, fixedBlocks(x.size(), 1024), rate);
    size_t covered = 0;
    EXPECT_LT(referenceError(out, x, rate, &covered), kReferenceTolerance);
    // All but the frames of the look-ahead come out.
    const double dt = static_cast<double>(1.0f / (kOutRate / rate));
    EXPECT_NEAR(static_cast<double>(out.size()), x.size() / dt, 40.0);
    EXPECT_EQ(covered, out.size());
}

TEST_P(ResampleRates, SplitIntoBlocksOfAtLeast64GivesTheSameOutput)
{
    const float rate = GetParam();
    const std::vector<float> x = noise(120000, 5);
    const std::vector<float> whole = inBlocksOf1024(x, rate);
    const std::vector<std::vector<int32_t>> splits = {
        fixedBlocks(x.size(), 64),           fixedBlocks(x.size(), 16384),
        randomBlocks(x.size(), 64, 200, 1),  randomBlocks(x.size(), 64, 5000, 2),
        randomBlocks(x.size(), 64, 16384, 3)};
    for (size_t s = 0; s < splits.size(); ++s) {
        Converter converter;
        expectSameStream(runStream(converter.get(), x, splits[s], rate), whole, x, rate,
                         "split " + std::to_string(s));
    }
}

TEST_P(ResampleRates, ResetStartsAgainAsNew)
{
    const float rate = GetParam();
    const std::vector<float> a = noise(30000, 21);
    const std::vector<float> b = noise(30000, 22);
    const std::vector<int32_t> blocks = randomBlocks(b.size(), 64, 3000, 9);

    Converter fresh;
    const std::vector<float> expected = runStream(fresh.get(), b, blocks, rate);

    Converter used;
    runStream(used.get(), a, randomBlocks(a.size(), 64, 3000, 8), rate);
    EXPECT_EQ(used.get()->reset(), 0);
    EXPECT_EQ(runStream(used.get(), b, blocks, rate), expected);
}

// The first blocks, shorter together than the filter's history (0 frames
// included), are kept until the look-ahead is complete: nothing later reads
// a sample that was never written.
TEST_P(ResampleRates, ShortFirstBlocksAreKeptAsHistory)
{
    const float rate = GetParam();
    const std::vector<float> x = noise(30000, 31);
    const std::vector<float> whole = inBlocksOf1024(x, rate);
    const int32_t offset =
        std::max(14, static_cast<int32_t>(std::max(1.0f, 1.0f / (kOutRate / rate)) * 7.0f + 1.0f));
    const std::vector<std::vector<int32_t>> heads = {
        {0}, {1}, {5}, {offset - 1}, {offset}, {0, 0, 3, 7}, {offset - 1, 0, 1}};
    for (const std::vector<int32_t>& head : heads) {
        Converter converter;
        std::vector<float> dst(4096);
        size_t at = 0;
        for (int32_t n : head) {
            EXPECT_EQ(converter.get()->calcOutputFrames(n, rate, kOutRate), 0);
            EXPECT_EQ(resampleProcess(converter.get(), x.data() + at, dst.data(), rate, kOutRate, 1, n),
                      0);
            at += static_cast<size_t>(n);
        }
        const std::vector<float> rest(x.begin() + static_cast<ptrdiff_t>(at), x.end());
        const std::vector<float> out =
            runStream(converter.get(), rest, fixedBlocks(rest.size(), 1024), rate);
        const std::string name = "head of " + std::to_string(head.size()) + " blocks, first " +
                                 std::to_string(head[0]);
        expectSameStream(out, whole, x, rate, name);
    }
}

INSTANTIATE_TEST_SUITE_P(EngineRates, ResampleRates,
                         ::testing::Values(8000.0f, 11025.0f, 22050.0f, 32000.0f, 44100.0f,
                                           48000.0f, 96000.0f),
                         [](const auto& info) { return rateName(info.param); });

// ---- frequency response --------------------------------------------------

struct GainCase {
    float inRate;
    double frequency;
    double minGain;
    double maxGain;
};

class ResampleGain : public ::testing::TestWithParam<GainCase> {};

// Peak of the steady-state output of a sine of amplitude 0.5.
TEST_P(ResampleGain, SineAmplitude)
{
    const GainCase& c = GetParam();
    const double pi = 3.14159265358979323846;
    std::vector<float> x(static_cast<size_t>(c.inRate) * 3);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.5 * std::sin(2.0 * pi * c.frequency * i / c.inRate));
    Converter converter;
    const std::vector<float> out = runStream(converter.get(), x, fixedBlocks(x.size(), 1024), c.inRate);
    ASSERT_GT(out.size(), 1000u);
    double peak = 0.0;
    for (size_t k = 200; k + 200 < out.size(); ++k)
        peak = std::max(peak, static_cast<double>(std::fabs(out[k])));
    const double gain = peak / 0.5;
    EXPECT_GE(gain, c.minGain);
    EXPECT_LE(gain, c.maxGain);
}

// The pass band keeps 0.99; the edge is at 0.9046875 of 5512.5 Hz (about
// 4987 Hz, -6 dB); from 8 kHz on the alias is 80 dB down or more.
INSTANTIATE_TEST_SUITE_P(
    PassAndStop, ResampleGain,
    ::testing::Values(GainCase{11025.0f, 1000.0, 0.985, 0.995}, GainCase{44100.0f, 100.0, 0.985, 0.995},
                      GainCase{44100.0f, 2000.0, 0.985, 0.995}, GainCase{48000.0f, 1000.0, 0.985, 0.995},
                      GainCase{96000.0f, 2000.0, 0.985, 0.995}, GainCase{32000.0f, 1500.0, 0.985, 0.995},
                      GainCase{44100.0f, 4987.0, 0.45, 0.55}, GainCase{48000.0f, 4987.0, 0.45, 0.55},
                      GainCase{44100.0f, 7000.0, 0.0, 0.01}, GainCase{44100.0f, 8000.0, 0.0, 1e-4},
                      GainCase{44100.0f, 12000.0, 0.0, 1e-4}, GainCase{48000.0f, 9000.0, 0.0, 1e-4},
                      GainCase{96000.0f, 12000.0, 0.0, 1e-4}, GainCase{96000.0f, 30000.0, 0.0, 1e-4},
                      GainCase{32000.0f, 10000.0, 0.0, 1e-4}, GainCase{22050.0f, 8000.0, 0.0, 1e-4}),
    [](const auto& info) {
        return rateName(info.param.inRate) + "_" +
               std::to_string(static_cast<int>(info.param.frequency)) + "Hz";
    });

// ---- blocks the converter was not made for -------------------------------

// A block of more frames or channels than the converter was made for, or at
// a ratio whose filter is wider than the history it holds.
struct RefusedCase {
    int32_t sampleType;
    int32_t frames;
    int32_t channels;
    float inRate = 44100.0f;
    float outRate = kOutRate;
    int32_t quality = 6;
};

// Runs x in blocks on a converter made for maxFrames frames of one channel
// and offers it the refused block before the first block and before block
// 5: each offer must give 0 and leave dst as it was.
template <typename Sample>
std::vector<Sample> runWithRefusals(CResampleBase* converter, const std::vector<Sample>& x,
                                    const std::vector<int32_t>& blocks, const RefusedCase& c)
{
    // Negative counts offer what a caller's arithmetic would: a pointer to
    // a few samples and a count that is no size.
    const size_t samples = static_cast<size_t>(std::max(c.frames, 1)) * std::max(c.channels, 1);
    const std::vector<Sample> big(samples, Sample(100));
    std::vector<Sample> dst(samples * 4 + 64, Sample(-7));
    const std::vector<Sample> dstBefore = dst;
    std::vector<Sample> out;
    size_t at = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        if (b == 0 || b == 5) {
            EXPECT_EQ(resampleProcess(converter, big.data(), dst.data(), c.inRate, c.outRate,
                                      c.channels, c.frames),
                      0);
            EXPECT_EQ(dst, dstBefore);
        }
        const std::vector<Sample> part(x.begin() + static_cast<ptrdiff_t>(at),
                                       x.begin() + static_cast<ptrdiff_t>(at + blocks[b]));
        const std::vector<Sample> more = runStream(converter, part, {blocks[b]}, 44100.0f);
        out.insert(out.end(), more.begin(), more.end());
        at += static_cast<size_t>(blocks[b]);
    }
    return out;
}

class ResampleRefusedBlock : public ::testing::TestWithParam<RefusedCase> {};

// Refused with 0 frames; dst and the converter's state stay as they were, so
// the stream around the offers comes out as from a converter never offered
// them.
TEST_P(ResampleRefusedBlock, IsRefusedAndTouchesNothing)
{
    const RefusedCase& c = GetParam();
    constexpr int32_t kMaxFrames = 300;
    const std::vector<float> x = noise(6000, 41);
    const std::vector<int32_t> blocks = randomBlocks(x.size(), 64, kMaxFrames, 4);
    Converter fresh(c.sampleType, kMaxFrames, 1, c.quality);
    Converter offered(c.sampleType, kMaxFrames, 1, c.quality);
    // The forecast has no channel count: it refuses the rest.
    if (c.channels == 1) {
        EXPECT_EQ(offered.get()->calcOutputFrames(c.frames, c.inRate, c.outRate), 0);
    }
    if (c.sampleType == kResampleFloat) {
        EXPECT_EQ(runWithRefusals(offered.get(), x, blocks, c),
                  runStream(fresh.get(), x, blocks, 44100.0f));
    } else {
        std::vector<int16_t> xi(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            xi[i] = static_cast<int16_t>(x[i] * 10000.0f);
        EXPECT_EQ(runWithRefusals(offered.get(), xi, blocks, c),
                  runStream(fresh.get(), xi, blocks, 44100.0f));
    }
}

INSTANTIATE_TEST_SUITE_P(FramesOrChannels, ResampleRefusedBlock,
                         ::testing::Values(RefusedCase{kResampleFloat, 301, 1},
                                           RefusedCase{kResampleFloat, 16384, 1},
                                           RefusedCase{kResampleFloat, -2, 1},
                                           RefusedCase{kResampleFloat, -2000, 1},
                                           RefusedCase{kResampleFloat, INT32_MIN, 1},
                                           RefusedCase{kResampleFloat, 300, 2},
                                           RefusedCase{kResampleFloat, 100, 8},
                                           RefusedCase{kResampleFloat, 100, 0},
                                           RefusedCase{kResampleFloat, 100, -1},
                                           RefusedCase{kResampleFloat, -100, -1},
                                           RefusedCase{kResampleInt16, 301, 1},
                                           RefusedCase{kResampleInt16, -4, 1},
                                           RefusedCase{kResampleInt16, 200, 2},
                                           RefusedCase{kResampleInt16, 100, 0}));

// The buffers hold offsets up to 501 * (quality + 1) frames: a width of
// (quality + 1) / ratio + 1 frames that truncates to more is refused, at
// 1 / 501 (5,523,525 Hz to 11025 Hz) for every quality, and so are 6 MHz
// (1 / 544), ratios too small for a finite width, none at all, below 0, and
// NaN.
INSTANTIATE_TEST_SUITE_P(
    Ratios, ResampleRefusedBlock,
    ::testing::Values(RefusedCase{kResampleFloat, 100, 1, kJustPastTheLimit},
                      RefusedCase{kResampleFloat, 100, 1, kJustPastTheLimit, kOutRate, 1},
                      RefusedCase{kResampleFloat, 100, 1, kJustPastTheLimit, kOutRate, 120},
                      RefusedCase{kResampleFloat, 100, 1, 6e6f},
                      RefusedCase{kResampleFloat, 100, 1, 6e9f},
                      RefusedCase{kResampleFloat, 100, 1, 1e38f, 1e-10f},
                      RefusedCase{kResampleFloat, 100, 1, 44100.0f, 0.0f},
                      RefusedCase{kResampleFloat, 100, 1, 44100.0f, -kOutRate},
                      RefusedCase{kResampleFloat, 100, 1, std::numeric_limits<float>::quiet_NaN()},
                      RefusedCase{kResampleInt16, 100, 1, kJustPastTheLimit},
                      RefusedCase{kResampleInt16, 100, 1, kJustPastTheLimit, kOutRate, 120},
                      RefusedCase{kResampleInt16, 0, 1, 6e6f}));

// Down to the limit the buffers hold the filter's history whatever the
// blocks: the outputs are the filter at their times, for the quality the
// engine uses (at its highest input rate, and at the limit) and for the
// narrowest and the widest filter.
struct LowRatioCase {
    int32_t sampleType;
    int32_t quality;
    float inRate;
    int32_t offset;     // the history it needs, in frames
    int32_t frames;     // input frames of the stream
    int32_t maxBlock;   // blocks of 0 to maxBlock frames
    // The stream starts with the look-ahead of a filter one frame narrower
    // than the limit's (no output), then 501 frames and an empty block at the
    // limit: the offset grows by one frame on the 501 frames, whose one output
    // leaves the read time just behind the offset, and the empty block then
    // moves the history from the buffer's first frame on.
    bool edge = false;
};

class ResampleLowRatio : public ::testing::TestWithParam<LowRatioCase> {};

TEST_P(ResampleLowRatio, OutputsAreTheFilterAtTheirTimes)
{
    const LowRatioCase& c = GetParam();
    const std::vector<float> shape = noise(static_cast<size_t>(c.frames), 91);
    const int32_t halfWidth = c.quality + 1;
    const int32_t leadIn = c.edge ? c.offset - 1 : 0;
    const float leadInRate = kOutRate * (501.0f - 1.5f / static_cast<float>(halfWidth));
    std::vector<int32_t> blocks;
    if (c.edge)
        blocks = {501, 0};
    // Empty blocks and a few frames among large ones.
    std::mt19937 random(92);
    std::uniform_int_distribution<int32_t> size(0, c.maxBlock);
    for (int32_t left = c.frames - leadIn - (c.edge ? 501 : 0); left > 0;) {
        const int32_t n = std::min(left, random() % 4 == 0 ? size(random) % 4 : size(random));
        blocks.push_back(n);
        left -= n;
    }
    const ResampleReference reference(c.inRate, kOutRate, c.quality);
    const auto expectFilter = [&](const auto& out, const std::vector<float>& x, double scale,
                                  double tolerance) {
        size_t compared = 0;
        // Every output at the engine's quality; a spread of them for the
        // widest filter, whose outputs each take 120,000 taps.
        const size_t every = c.quality > 60 ? 7 : 1;
        for (size_t k = 0; k < out.size(); k += every) {
            if (!reference.covered(static_cast<int64_t>(k), static_cast<int64_t>(x.size())))
                continue;
            ASSERT_NEAR(out[k], reference.output(x, static_cast<int64_t>(k)) * scale, tolerance)
                << k;
            ++compared;
        }
        EXPECT_GT(compared, 10u);
    };
    // The lead-in, then the blocks at the ratio.
    const auto stream = [&](auto* probe, const auto& x) {
        using Sample = typename std::decay_t<decltype(x)>::value_type;
        std::vector<Sample> none(8);
        for (int32_t at = 0; at < leadIn; at += c.maxBlock) {
            const int32_t n = std::min(c.maxBlock, leadIn - at);
            EXPECT_EQ(resampleProcess(probe, x.data() + at, none.data(), leadInRate, kOutRate, 1, n), 0);
        }
        EXPECT_EQ(probe->offset, leadIn > 0 ? leadIn : 2 * halfWidth);
        const std::vector<Sample> rest(x.begin() + leadIn, x.end());
        return runStream<Sample>(probe, rest, blocks, c.inRate);
    };
    if (c.sampleType == kResampleFloat) {
        FloatProbe* probe = new FloatProbe(c.quality, c.maxBlock, 1);
        ASSERT_EQ(probe->init(), kStatusOk);
        const std::vector<float> out = stream(probe, shape);
        EXPECT_EQ(probe->offset, c.offset);
        delete probe;
        expectFilter(out, shape, 1.0, 4e-6);
    } else {
        // Q15 within a few steps, as at the engine's rates.
        std::vector<int16_t> x(shape.size());
        std::vector<float> exact(shape.size());
        for (size_t i = 0; i < x.size(); ++i) {
            x[i] = static_cast<int16_t>(std::fmax(-32768.0f, std::fmin(32767.0f, std::round(shape[i] * 20000.0f))));
            exact[i] = x[i];
        }
        IntProbe* probe = new IntProbe(c.quality, c.maxBlock, 1);
        ASSERT_EQ(probe->init(), kStatusOk);
        const std::vector<int16_t> out = stream(probe, x);
        EXPECT_EQ(probe->offset, c.offset);
        delete probe;
        const double fixedGain =
            static_cast<int32_t>(static_cast<float>(reference.gain) * 32768.0f) / 32768.0;
        expectFilter(out, exact, fixedGain / reference.gain * (32767.0 / 32768.0), 4.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DownToTheLimit, ResampleLowRatio,
    ::testing::Values(LowRatioCase{kResampleFloat, 6, 5.5e6f, 3493, 200000, 16384},
                      LowRatioCase{kResampleFloat, 6, kAtTheLimit, 3507, 300000, 16384},
                      LowRatioCase{kResampleFloat, 6, kAtTheLimit, 3507, 100000, 4096, true},
                      LowRatioCase{kResampleFloat, 1, kAtTheLimit, 1002, 100000, 1024, true},
                      LowRatioCase{kResampleFloat, 120, kAtTheLimit, 60621, 300000, 16384},
                      LowRatioCase{kResampleFloat, 120, kAtTheLimit, 60621, 300000, 16384, true},
                      LowRatioCase{kResampleInt16, 6, 5.5e6f, 3493, 200000, 16384},
                      LowRatioCase{kResampleInt16, 6, kAtTheLimit, 3507, 100000, 4096, true},
                      LowRatioCase{kResampleInt16, 120, kAtTheLimit, 60621, 300000, 16384}),
    [](const auto& info) {
        return std::string(info.param.sampleType == kResampleFloat ? "Float" : "Q15") + "_q" +
               std::to_string(info.param.quality) + "_" + rateName(info.param.inRate) +
               (info.param.edge ? "_edge" : "");
    });

// ---- layout, variants and the less used operations ------------------------

TEST(CResampleFloat, InterleavedChannelsAreConvertedEachOnItsOwn)
{
    const std::vector<float> left = noise(20000, 51);
    const std::vector<float> right = noise(20000, 52);
    std::vector<float> both(2 * left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        both[2 * i] = left[i];
        both[2 * i + 1] = right[i];
    }
    const std::vector<int32_t> blocks = randomBlocks(left.size(), 64, 4000, 6);
    Converter stereo(kResampleFloat, 16384, 2);
    Converter monoLeft;
    Converter monoRight;
    const std::vector<float> out = runStream(stereo.get(), both, blocks, 48000.0f, 2);
    const std::vector<float> l = runStream(monoLeft.get(), left, blocks, 48000.0f);
    const std::vector<float> r = runStream(monoRight.get(), right, blocks, 48000.0f);
    ASSERT_EQ(out.size(), 2 * l.size());
    for (size_t k = 0; k < l.size(); ++k) {
        ASSERT_EQ(out[2 * k], l[k]) << k;
        ASSERT_EQ(out[2 * k + 1], r[k]) << k;
    }
}

// A float converter whose buffer holds 2^29 floats or more, whose fill's byte
// count passes the int32 range (one channel of 2^29 frames: about 2 GiB), is
// made and converts as one with a small buffer does. The optional command of
// the README; skipped when the machine lacks the memory.
TEST(CResampleFloat, DISABLED_BufferOfMoreThan2To29Floats)
{
    if (!testing_memory::memoryAvailable(int64_t{5} << 29))
        GTEST_SKIP() << "needs 2.5 GiB of free memory";
    const std::vector<float> x = noise(20000, 71);
    const std::vector<int32_t> blocks = randomBlocks(x.size(), 64, 4000, 7);
    Converter large(kResampleFloat, 1 << 29);
    ASSERT_NE(large.get(), nullptr);
    Converter small;
    EXPECT_EQ(runStream(large.get(), x, blocks, 48000.0f), runStream(small.get(), x, blocks, 48000.0f));
}

// Blocks of a few frames and empty ones at a ratio just above 1 let the read
// position fall back behind the history's start; the move of the history
// must still keep every frame.
TEST(CResampleFloat, HistoryMoveSurvivesAReadPositionBehindItsStart)
{
    const std::vector<float> x = noise(20000, 61);
    std::vector<int32_t> blocks = {1024};
    for (size_t at = 1024; at < x.size(); at += 3) {
        blocks.push_back(static_cast<int32_t>(std::min<size_t>(3, x.size() - at)));
        blocks.push_back(0);
        blocks.push_back(0);
    }
    Converter converter;
    const std::vector<float> out = runStream(converter.get(), x, blocks, 11000.0f);
    size_t covered = 0;
    EXPECT_LT(referenceError(out, x, 11000.0f, &covered), kReferenceTolerance);
    EXPECT_GT(covered, 19000u);
}

// With as many frames as the history holds, preloaded frames are what comes
// before the first block.
TEST(CResampleFloat, PreloadedFramesPrecedeTheFirstBlock)
{
    const std::vector<float> x = noise(10000, 71);
    const std::vector<float> history(x.begin(), x.begin() + 14);
    const std::vector<float> rest(x.begin() + 14, x.end());
    const std::vector<float> whole = inBlocksOf1024(x, 11025.0f);
    Converter preloaded;
    preloaded.get()->preload(history.data(), 1, 14);
    const std::vector<float> out =
        runStream(preloaded.get(), rest, fixedBlocks(rest.size(), 1024), 11025.0f);
    ASSERT_GT(out.size(), 9000u);
    for (size_t k = 0; k < out.size() && k + 14 < whole.size(); ++k)
        ASSERT_EQ(out[k], whole[k + 14]) << k;
}

// Preloading a negative count or another channel layout than the
// converter's does nothing: the stream comes out as from a fresh converter.
TEST(CResampleFloat, PreloadRefusesWhatProcessRefuses)
{
    const std::vector<float> x = noise(6000, 73);
    const std::vector<float> some(2 * 16385, 5.0f);
    const std::vector<int32_t> blocks = fixedBlocks(x.size(), 1024);
    Converter fresh;
    const std::vector<float> want = runStream(fresh.get(), x, blocks, 44100.0f);
    for (const auto& [channels, frames] : {std::pair{1, -1}, std::pair{1, -8000}, std::pair{0, 8},
                                           std::pair{2, 8}, std::pair{1, 16385}}) {
        SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(frames) + " frames");
        Converter offered;
        offered.get()->preload(some.data(), channels, frames);
        EXPECT_EQ(runStream(offered.get(), x, blocks, 44100.0f), want);
    }
}

// A preload fills the history before the read time, before the block that
// completes the filter's look-ahead: at most offset frames, 14 on a new
// converter of quality 6 (even where the first block will widen the filter,
// or after 13 frames kept at 11025 Hz), 29 once a first block at 44.1 kHz
// too short for an output has widened it. More is refused, as a block larger
// than the converter was made for is: the rest would be frames of the
// stream, the next block is written behind them, past the buffer after a
// full block, and a later block would pass them on top of its own. So is any
// preload once a block has completed the look-ahead, whose history is the
// stream's, even where that block gave no output (exactly 14 frames at
// 11025 Hz): it would drop the look-ahead, and a second one, even of no
// frames, would have the next block written before the buffer. Full blocks
// after a refused preload come out as if none had been offered; after the
// largest accepted one they stay within the buffers and within
// maxOutputFrames (runStream checks each count).
struct PreloadCase {
    float inRate;
    int32_t framesBefore; // one block of these frames at the rate first
    int32_t frames;
    int32_t times = 1;    // preloads, an empty block between two
    bool accepted = false;
};

class ResamplePreload : public ::testing::TestWithParam<PreloadCase> {};

TEST_P(ResamplePreload, FullBlocksFollowWithinTheBuffers)
{
    const PreloadCase& c = GetParam();
    const std::vector<float> before = noise(static_cast<size_t>(c.framesBefore), 74);
    const std::vector<float> history = noise(16384, 75);
    const std::vector<float> x = noise(4 * 16384, 76);
    const std::vector<int32_t> blocks = fixedBlocks(x.size(), 16384);
    Converter offered;
    Converter plain;
    if (c.framesBefore > 0) {
        runStream(offered.get(), before, {c.framesBefore}, c.inRate);
        runStream(plain.get(), before, {c.framesBefore}, c.inRate);
    }
    for (int32_t t = 0; t < c.times; ++t) {
        if (t > 0) {
            runStream(offered.get(), before, {0}, c.inRate);
            runStream(plain.get(), before, {0}, c.inRate);
        }
        offered.get()->preload(history.data(), 1, c.frames);
    }
    const std::vector<float> out = runStream(offered.get(), x, blocks, c.inRate);
    const std::vector<float> none = runStream(plain.get(), x, blocks, c.inRate);
    if (!c.accepted) {
        EXPECT_EQ(out, none);
        return;
    }
    EXPECT_NE(out, none);
    if (c.framesBefore > 0)
        return;
    // On a new converter at an unchanged rate the preloaded frames come
    // right before the first block, as the stream's first 14 frames would.
    std::vector<float> whole(history.begin(), history.begin() + c.frames);
    whole.insert(whole.end(), x.begin(), x.end());
    Converter fresh;
    const std::vector<float> expected =
        runStream(fresh.get(), whole, fixedBlocks(whole.size(), 16384), c.inRate);
    ASSERT_GT(out.size(), 60000u);
    for (size_t k = 0; k < out.size() && k + 14 < expected.size(); ++k)
        ASSERT_EQ(out[k], expected[k + 14]) << k;
}

INSTANTIATE_TEST_SUITE_P(
    HistoryOrMore, ResamplePreload,
    ::testing::Values(PreloadCase{11025.0f, 0, 14, 1, true}, PreloadCase{11025.0f, 0, 15},
                      PreloadCase{11025.0f, 0, 16384}, PreloadCase{11025.0f, 13, 14, 1, true},
                      PreloadCase{11025.0f, 14, 1}, PreloadCase{44100.0f, 0, 15},
                      PreloadCase{44100.0f, 20, 29, 1, true}, PreloadCase{44100.0f, 20, 30},
                      PreloadCase{44100.0f, 20, 16384}, PreloadCase{44100.0f, 16384, 14},
                      PreloadCase{44100.0f, 16384, 16384}, PreloadCase{5.5e6f, 16384, 0, 2}),
    [](const auto& info) {
        return rateName(info.param.inRate) + "_after" + std::to_string(info.param.framesBefore) +
               "_" + std::to_string(info.param.times) + "x" + std::to_string(info.param.frames) +
               "frames";
    });

class ResampleQ15 : public ::testing::TestWithParam<float> {};

// The Q15 path is the same filter up to its rounding: within a few steps of
// the exact result scaled by 32767/32768 (the table) and trunc(g * 32768).
TEST_P(ResampleQ15, FollowsTheFilterWithinAFewSteps)
{
    const float rate = GetParam();
    const std::vector<float> shape = noise(30000, 81, 6000.0f);
    std::vector<int16_t> x(shape.size());
    std::vector<float> exact(shape.size());
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<int16_t>(std::fmax(-32768.0f, std::fmin(32767.0f, std::round(shape[i]))));
        exact[i] = x[i];
    }
    Converter converter(kResampleInt16);
    const std::vector<int16_t> out =
        runStream(converter.get(), x, randomBlocks(x.size(), 64, 4000, 7), rate);
    const ResampleReference reference(rate, kOutRate);
    const double fixedGain = static_cast<int32_t>(static_cast<float>(reference.gain) * 32768.0f) / 32768.0;
    size_t compared = 0;
    for (size_t k = 0; k < out.size(); ++k) {
        if (!reference.covered(static_cast<int64_t>(k), static_cast<int64_t>(x.size())))
            continue;
        const double expected = reference.output(exact, static_cast<int64_t>(k)) / reference.gain *
                                fixedGain * (32767.0 / 32768.0);
        ASSERT_NEAR(out[k], expected, 8.0) << k;
        ++compared;
    }
    EXPECT_GT(compared, out.size() - 2);
}

INSTANTIATE_TEST_SUITE_P(EngineRates, ResampleQ15,
                         ::testing::Values(8000.0f, 11025.0f, 44100.0f, 48000.0f, 96000.0f),
                         [](const auto& info) { return rateName(info.param); });

// Overshoot past full scale wraps to the other end: no saturation.
TEST(CResampleInt, OutputOutsideSixteenBitsWraps)
{
    std::vector<int16_t> x(8192);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (i / 3) % 2 == 0 ? 32767 : -32768;
    std::vector<float> exact(x.begin(), x.end());
    Converter converter(kResampleInt16);
    const std::vector<int16_t> out = runStream(converter.get(), x, fixedBlocks(x.size(), 1024), 11025.0f);
    const ResampleReference reference(11025.0f, kOutRate);
    const double fixedGain = static_cast<int32_t>(0.99f * 32768.0f) / 32768.0;
    size_t wrapped = 0;
    for (size_t k = 0; k < out.size(); ++k) {
        if (!reference.covered(static_cast<int64_t>(k), static_cast<int64_t>(x.size())))
            continue;
        const double expected =
            reference.output(exact, static_cast<int64_t>(k)) / reference.gain * fixedGain * (32767.0 / 32768.0);
        const int16_t expectedWrapped =
            static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(std::lround(expected)) & 0xFFFF));
        ASSERT_LE(std::abs(static_cast<int16_t>(out[k] - expectedWrapped)), 8) << k;
        if (expected > 32767.5 || expected < -32768.5) {
            ++wrapped;
            EXPECT_TRUE(expected > 0 ? out[k] < 0 : out[k] > 0) << k;
        }
    }
    EXPECT_GT(wrapped, 100u);
}

} // namespace
} // namespace varnel::test
