/*
 * Tests of the public engine interface and the results it gives. They cover create and destroy
 * with accepted and refused arguments, process with blocks of legal and illegal frame counts,
 * reset, and getResult for both profile sets. Instance owns one engine for a test and destroys it
 * on scope exit; noise, triad and the SyntheticAudio helpers supply input. AllocationRecorder
 * counts, and can fail, the blocks the engine asks for through its hooks, while
 * GlobalAllocationCounter counts calls to the global operator new. Several tests compare against a
 * fresh instance, whose all-zero sums give a known result.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/vELORnIf.h"
#include "tests/engine/vectorops/AllocationRecorder.h"
#include "tests/engine/pipeline/GlobalAllocationCounter.h"
#include "tests/engine/pipeline/SyntheticAudio.h"

namespace varnel {
namespace {

using testing::Analysis;
using testing::analyse;
using testing::keyText;

// A non-null pointer value that is only compared, never dereferenced. A failing create must leave
// it in place, which tells an untouched out-pointer apart from one set to null.
vELORnIf* const kUntouched = reinterpret_cast<vELORnIf*>(0x1234);

// Owns one instance for a test.
struct Instance {
    // create's status is kept for the test to assert on. The destructor destroys whatever the
    // status, and engine starts null, which destroy accepts, as DestroyNullsThePointer shows.
    Instance(float rate, int channels) { status = vELORnIf::create(&engine, rate, channels); }
    ~Instance() { vELORnIf::destroy(&engine); }
    vELORnIf* engine = nullptr;
    vELORnIf::Error status;
};

// Uniform samples in [-0.3, 0.3), one vector per channel; the seed makes each run give the same
// noise.
std::vector<std::vector<float>> noise(int channels, int frames, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-0.3f, 0.3f);
    std::vector<std::vector<float>> out(static_cast<size_t>(channels));
    for (auto& ch : out) {
        ch.resize(static_cast<size_t>(frames));
        for (float& v : ch)
            v = u(rng);
    }
    return out;
}

// A newly created stereo instance must report 16384 as its largest block.
TEST(Interface, CreateGivesAnInstanceForBlocksOf16384)
{
    Instance i(44100.0f, 2);
    ASSERT_EQ(i.status, vELORnIf::kNoError);
    ASSERT_NE(i.engine, nullptr);
    EXPECT_EQ(i.engine->getMaxFramesPerBlock(), 16384);
}

TEST(Interface, Version)
{
    EXPECT_STREQ(vELORnIf::getVersion(), "3.1.6+9b9803a");
}

struct BadCreate {
    const char* name;
    float rate;
    int channels;
};

class RefusedCreate : public ::testing::TestWithParam<BadCreate> {};

// Every refused pair of arguments must return kInvalidArgument without writing the out-pointer.
// The cases are channel counts below 1, and rates that are zero, negative, NaN, infinite, tiny,
// just below kMinInputSampleRate, or above the highest rate served.
TEST_P(RefusedCreate, IsAnInvalidArgumentAndLeavesThePointer)
{
    vELORnIf* engine = kUntouched;
    EXPECT_EQ(vELORnIf::create(&engine, GetParam().rate, GetParam().channels),
              vELORnIf::kInvalidArgument);
    EXPECT_EQ(engine, kUntouched);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedCreate,
    ::testing::Values(BadCreate{"NoChannels", 44100.0f, 0},
                      BadCreate{"NegativeChannels", 44100.0f, -1},
                      BadCreate{"ZeroRate", 0.0f, 2}, BadCreate{"NegativeRate", -44100.0f, 2},
                      BadCreate{"NoChannelsAndZeroRate", 0.0f, 0},
                      BadCreate{"NaNRate", std::numeric_limits<float>::quiet_NaN(), 2},
                      BadCreate{"InfiniteRate", std::numeric_limits<float>::infinity(), 1},
                      BadCreate{"MinusInfiniteRate", -std::numeric_limits<float>::infinity(), 1},
                      BadCreate{"TinyRate", 1e-3f, 1},
                      BadCreate{"BelowLowest",
                                std::nextafter(vELORnIf::kMinInputSampleRate, 0.0f), 1},
                      BadCreate{"SmallestFloat", std::numeric_limits<float>::denorm_min(), 1},
                      BadCreate{"AboveHighest", 5500001.0f, 1},
                      BadCreate{"BeyondConverter", 5.6e6f, 1}, BadCreate{"Largest", FLT_MAX, 1}),
    [](const ::testing::TestParamInfo<BadCreate>& info) { return info.param.name; });

class ServedRate : public ::testing::TestWithParam<float> {};

// Each rate from 1000 Hz up to kMaxInputSampleRate must accept full 16384-frame blocks of stereo
// noise and give 24 keys. Rates above 100 kHz get six blocks instead of two.
TEST_P(ServedRate, FullBlocksRunAndGiveAResult)
{
    Instance i(GetParam(), 2);
    ASSERT_EQ(i.status, vELORnIf::kNoError);
    const auto channels = noise(2, 16384, 9);
    const float* pointers[2] = {channels[0].data(), channels[1].data()};
    // Enough blocks for the converter to settle at its widest filter.
    const int blocks = GetParam() > 100000.0f ? 6 : 2;
    for (int b = 0; b < blocks; ++b)
        ASSERT_EQ(i.engine->process(pointers, 16384), vELORnIf::kNoError);
    const Analysis a = analyse(*i.engine);
    EXPECT_EQ(a.keys[1].size(), 24u);
}

INSTANTIATE_TEST_SUITE_P(Rates, ServedRate,
                         ::testing::Values(1000.0f, 8000.0f, 11025.0f, 22050.0f, 44100.0f,
                                           48000.0f, 96000.0f, 192000.0f, 1.0e6f,
                                           vELORnIf::kMaxInputSampleRate));

// Rates far below the analysis rate, where an input frame becomes up to
// 11025 resampled ones: short blocks of three tones below the input's
// Nyquist frequency make frames, and the result is a full one.
class LowRate : public ::testing::TestWithParam<float> {};

// Three sines at 1/16, 5/64 and 3/32 of the rate (frequencies in the ratio 4:5:6), each of
// amplitude 0.2. All three lie below half the rate whatever the rate; at 1000 Hz they are 62.5,
// 78.125 and 93.75 Hz.
std::vector<float> triad(float rate, int frames)
{
    std::vector<float> x(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = i / static_cast<double>(rate);
        x[static_cast<size_t>(i)] = static_cast<float>(
            0.2 * (std::sin(2 * M_PI * 0.0625 * rate * t) + std::sin(2 * M_PI * 0.078125 * rate * t) +
                   std::sin(2 * M_PI * 0.09375 * rate * t)));
    }
    return x;
}

// The frame count scales 40000 resampled frames by rate/11025 and adds 16. At 500 Hz, ceil(40000 *
// 500 / 11025) = 1815, plus 16 gives 1831. Blocks of 3, 1, 500 and 0 frames test tiny and empty
// blocks. The scores must be non-negative, add up to 1 and differ from a fresh instance's.
TEST_P(LowRate, ShortBlocksGiveAFullResult)
{
    const float rate = GetParam();
    Instance i(rate, 2);
    ASSERT_EQ(i.status, vELORnIf::kNoError);
    // About 40000 resampled frames.
    const int frames = static_cast<int>(std::ceil(40000.0f * rate / 11025.0f)) + 16;
    const std::vector<float> x = triad(rate, frames);
    testing::feed(*i.engine, {x, x}, {3, 1, 500, 0});
    const Analysis a = analyse(*i.engine);
    // What no frame gives (at any rate).
    Instance fresh(44100.0f, 2);
    const Analysis none = analyse(*fresh.engine);
    for (int set = 0; set < 2; ++set) {
        ASSERT_EQ(a.keys[set].size(), 24u);
        float sum = 0.0f;
        for (float score : a.scores[set]) {
            EXPECT_GE(score, 0.0f);
            sum += score;
        }
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
        EXPECT_NE(a.scores[set], none.scores[set]) << "no frame was analysed";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, LowRate, ::testing::Values(1.0f, 50.0f, 200.0f, 500.0f, 999.9f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             // Names the rate in tenths of a hertz, so 999.9 becomes "9999dHz" and
                             // 1 becomes "10dHz".
                             return std::to_string(static_cast<int>(info.param * 10)) + "dHz";
                         });

// Where the buffers cannot be had, create fails as at any rate: here the
// resampled block, 689 MiB at 1 Hz and 8 GiB at the lowest rate.
TEST(Interface, LowRateWithoutTheMemoryIsAMemError)
{
    // At 1 Hz and at the lowest rate, every hooks allocation above 64 MiB (64 shifted left by 20)
    // fails. create must then report kMemError, keep the out-pointer and leave no live block.
    for (const float rate : {1.0f, vELORnIf::kMinInputSampleRate}) {
        testing::AllocationRecorder hooks;
        hooks.failAbove(size_t{64} << 20);
        vELORnIf* engine = kUntouched;
        EXPECT_EQ(vELORnIf::create(&engine, rate, 2), vELORnIf::kMemError) << rate;
        EXPECT_EQ(engine, kUntouched) << rate;
        EXPECT_EQ(hooks.liveBlocks(), 0u) << rate;
    }
}

TEST(Interface, FrameCountsOutsideTheBlockAreRefused)
{
    // The refused counts are one above the block size, -1 and INT_MIN. Afterwards the instance
    // must match a fresh one for set 1 and still accept 16384 frames and 0 frames.
    Instance i(44100.0f, 1);
    ASSERT_EQ(i.status, vELORnIf::kNoError);
    const auto channels = noise(1, 16385, 1);
    const float* pointers[1] = {channels[0].data()};
    EXPECT_EQ(i.engine->process(pointers, 16385), vELORnIf::kInvalidArgument);
    EXPECT_EQ(i.engine->process(pointers, -1), vELORnIf::kInvalidArgument);
    EXPECT_EQ(i.engine->process(pointers, std::numeric_limits<int>::min()),
              vELORnIf::kInvalidArgument);
    // Refused calls leave the instance as new.
    Instance fresh(44100.0f, 1);
    const Analysis a = analyse(*i.engine), b = analyse(*fresh.engine);
    EXPECT_EQ(a.keys[1], b.keys[1]);
    EXPECT_EQ(i.engine->process(pointers, 16384), vELORnIf::kNoError);
    EXPECT_EQ(i.engine->process(pointers, 0), vELORnIf::kNoError);
}

// Two getResult calls in a row on the same fed instance must give equal tuning, key order and
// scores, so taking a result does not change the sums.
TEST(Interface, RepeatedResultsAreEqual)
{
    Instance i(48000.0f, 2);
    ASSERT_EQ(i.status, vELORnIf::kNoError);
    testing::Signal s;
    s.sampleRate = 48000.0f;
    const std::vector<float> mono = testing::render(testing::cadence(7, 0), s);
    testing::feed(*i.engine, {mono, mono}, {1024});
    for (int set = 0; set < 2; ++set) {
        const vELORnResultIf first = i.engine->getResult(static_cast<KeyProfileSet>(set));
        const vELORnResultIf second = i.engine->getResult(static_cast<KeyProfileSet>(set));
        EXPECT_EQ(first.getTuningFrequency(), second.getTuningFrequency());
        const std::vector<KeyCandidate> a = first.getKeyCandidates();
        const std::vector<KeyCandidate> b = second.getKeyCandidates();
        ASSERT_EQ(a.size(), 24u);
        ASSERT_EQ(b.size(), 24u);
        for (size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].getKey().toString(), b[k].getKey().toString());
            EXPECT_EQ(a[k].getScore(), b[k].getScore());
        }
    }
}

// What the result of all-zero sums looks like: 440 Hz, the twelve minor keys
// at about 1/12, then the major keys at 0 in dictionary order.
void expectZeroSumsResult(const Analysis& a)
{
    // The first twelve labels must end in "min"; the last twelve must be the major keys in tonic
    // order 0 to 11, each with a score of exactly 0.
    for (int set = 0; set < 2; ++set) {
        EXPECT_NEAR(a.tuning[set], 440.0f, 0.001f);
        ASSERT_EQ(a.keys[set].size(), 24u);
        for (int k = 0; k < 12; ++k) {
            EXPECT_EQ(a.keys[set][k].substr(a.keys[set][k].size() - 3), "min");
            EXPECT_NEAR(a.scores[set][k], 1.0f / 12.0f, 1e-4f);
        }
        for (int k = 12; k < 24; ++k) {
            EXPECT_EQ(a.keys[set][k], keyText(k - 12, 0));
            EXPECT_EQ(a.scores[set][k], 0.0f);
        }
    }
}

// A fresh instance and one fed three seconds of stereo zeros must both give the zero-sums result,
// and exactly the same one.
TEST(Interface, FreshInstanceAndSilenceGiveTheZeroSumsResult)
{
    Instance fresh(44100.0f, 2);
    Instance silent(44100.0f, 2);
    ASSERT_EQ(fresh.status, vELORnIf::kNoError);
    ASSERT_EQ(silent.status, vELORnIf::kNoError);
    const std::vector<float> zeros(44100 * 3, 0.0f);
    testing::feed(*silent.engine, {zeros, zeros}, {1024});
    const Analysis a = analyse(*fresh.engine), b = analyse(*silent.engine);
    expectZeroSumsResult(a);
    expectZeroSumsResult(b);
    for (int set = 0; set < 2; ++set) {
        EXPECT_EQ(a.tuning[set], b.tuning[set]);
        EXPECT_EQ(a.keys[set], b.keys[set]);
        EXPECT_EQ(a.scores[set], b.scores[set]);
    }
}

// After an E major cadence has been fed in, reset must bring the result back to that of all-zero
// sums.
TEST(Interface, ResetClearsTheSums)
{
    Instance i(44100.0f, 1);
    ASSERT_EQ(i.status, vELORnIf::kNoError);
    testing::Signal s;
    testing::feed(*i.engine, {testing::render(testing::cadence(4, 0), s)}, {1024});
    EXPECT_EQ(analyse(*i.engine).keys[1][0], "E:maj");
    i.engine->reset();
    expectZeroSumsResult(analyse(*i.engine));
}

// destroy on a null pointer leaves it null; destroy on a live instance sets the caller's pointer
// to null.
TEST(Interface, DestroyNullsThePointer)
{
    vELORnIf* engine = nullptr;
    vELORnIf::destroy(&engine);
    EXPECT_EQ(engine, nullptr);
    ASSERT_EQ(vELORnIf::create(&engine, 22050.0f, 1), vELORnIf::kNoError);
    vELORnIf::destroy(&engine);
    EXPECT_EQ(engine, nullptr);
}

// A result taken before destroy must give the same tuning afterwards and a full 24-key list with A
// minor first, so it does not depend on the instance still existing.
TEST(Interface, ResultOutlivesItsInstance)
{
    vELORnIf* engine = nullptr;
    ASSERT_EQ(vELORnIf::create(&engine, 44100.0f, 1), vELORnIf::kNoError);
    testing::Signal s;
    testing::feed(*engine, {testing::render(testing::cadence(9, 1), s)}, {1024});
    const vELORnResultIf result = engine->getResult(kAllTones);
    const float tuning = result.getTuningFrequency();
    vELORnIf::destroy(&engine);
    EXPECT_EQ(result.getTuningFrequency(), tuning);
    const std::vector<KeyCandidate> list = result.getKeyCandidates();
    ASSERT_EQ(list.size(), 24u);
    EXPECT_EQ(list[0].getKey().toString(), "A:min");
}

// Set values other than 0 and 1 (-1, 2, 3 and 1 << 30) must throw std::invalid_argument with the
// text "iKeyProfileSet". The refused calls must leave both sets' scores as they were.
TEST(Interface, AnotherProfileSetIsRefusedByName)
{
    Instance i(44100.0f, 1);
    ASSERT_EQ(i.status, vELORnIf::kNoError);
    const Analysis before = analyse(*i.engine);
    for (int set : {-1, 2, 3, 1 << 30}) {
        try {
            i.engine->getResult(static_cast<KeyProfileSet>(set));
            ADD_FAILURE() << "set " << set << " accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "iKeyProfileSet");
        }
    }
    const Analysis after = analyse(*i.engine);
    for (int set = 0; set < 2; ++set)
        EXPECT_EQ(before.scores[set], after.scores[set]);
}

// The first block proves that the global counter sees a direct operator new, so a count of zero
// later has meaning. Then the whole cadence is fed to a created instance in blocks cycling through
// 1024, 64, 16384 and 3000 frames. This must call neither the global operator new nor the engine's
// hooks.
TEST(Interface, ProcessAllocatesNothing)
{
    {
        testing::GlobalAllocationCounter probe;
        // A direct call: a new-expression may be elided.
        ::operator delete(::operator new(sizeof(int)));
        ASSERT_EQ(probe.count(), 1) << "the counter does not see operator new";
    }
    testing::AllocationRecorder hooks;
    Instance i(44100.0f, 2);
    ASSERT_EQ(i.status, vELORnIf::kNoError);
    testing::Signal s;
    const std::vector<float> mono = testing::render(testing::cadence(0, 0), s);
    const int sizes[] = {1024, 64, 16384, 3000};
    const int engineBefore = hooks.allocations();
    testing::GlobalAllocationCounter global;
    const int frames = static_cast<int>(mono.size());
    for (int at = 0, b = 0; at < frames; ++b) {
        // b cycles through the four sizes; the last block is cut to the frames that are left.
        const int n = std::min(sizes[b % 4], frames - at);
        const float* pointers[2] = {mono.data() + at, mono.data() + at};
        i.engine->process(pointers, n);
        at += n;
    }
    EXPECT_EQ(global.count(), 0);
    EXPECT_EQ(hooks.allocations(), engineBefore);
}

// Each allocation a create makes through the engine's hooks, failed in turn:
// kMemError, the out-pointer as it was, no allocation after the failed one
// and every block the hooks gave out given back.
class FailedAllocationInCreate : public ::testing::TestWithParam<float> {};

// First counts the allocations a successful create makes at this rate, which must be more than 10.
// Then, for each k from 1 to that count, a recorder built with k fails an allocation. create must
// return kMemError, keep the out-pointer, stop after k allocations and leave no live block.
TEST_P(FailedAllocationInCreate, LeavesNothingWhicheverFails)
{
    const float rate = GetParam();
    int total = 0;
    {
        testing::AllocationRecorder hooks;
        Instance i(rate, 2);
        ASSERT_EQ(i.status, vELORnIf::kNoError);
        total = hooks.allocations();
    }
    ASSERT_GT(total, 10);
    for (int k = 1; k <= total; ++k) {
        testing::AllocationRecorder hooks(k);
        vELORnIf* engine = kUntouched;
        ASSERT_EQ(vELORnIf::create(&engine, rate, 2), vELORnIf::kMemError) << k;
        EXPECT_EQ(engine, kUntouched) << k;
        EXPECT_EQ(hooks.allocations(), k) << k;
        ASSERT_EQ(hooks.liveBlocks(), 0u) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, FailedAllocationInCreate, ::testing::Values(11025.0f, 44100.0f, 96000.0f));

} // namespace
} // namespace varnel
