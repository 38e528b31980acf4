/*
 * End-to-end tests that render synthetic cadences with the SyntheticAudio helpers and pass them
 * through analyseSignal. For both profile sets they check the key ranked first and the tuning
 * across tonics, modes, waveforms, a 432 Hz tuning and two input rates. expectSame requires exact
 * equality when comparing two equal channels with mono, varied block sizes with a fixed size, and
 * all-NaN input with no input. Bad samples scattered in one channel must still give 24 distinct
 * keys, a finite tuning and no negative score.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/pipeline/SyntheticAudio.h"

namespace varnel {
namespace {

using testing::Analysis;
using testing::analyseSignal;
using testing::cadence;
using testing::keyText;
using testing::render;
using testing::Signal;
using testing::Waveform;

// One case: a tonic from 0 to 11, a mode (0 is major, 1 is minor, as caseName reads it) and the
// waveform to render with.
struct CadenceCase {
    int tonic;
    int mode;
    Waveform waveform;
};

// Joins the tonic's name, "Major" or "Minor" and "Sine" or "Sawtooth" into the test name.
std::string caseName(const ::testing::TestParamInfo<CadenceCase>& info)
{
    return std::string(testing::tonicName(info.param.tonic)) +
           (info.param.mode == 0 ? "Major" : "Minor") +
           (info.param.waveform == Waveform::Sine ? "Sine" : "Sawtooth");
}

class CadenceKey : public ::testing::TestWithParam<CadenceCase> {};

// For each of the two profile sets, all 24 keys must be ranked, the cadence's own key must come
// first and the tuning found must lie within 1 Hz of 440.
TEST_P(CadenceKey, RanksItsKeyFirstWithBothProfileSets)
{
    const CadenceCase& c = GetParam();
    Signal s;
    s.waveform = c.waveform;
    const std::vector<float> mono = render(cadence(c.tonic, c.mode), s);
    const Analysis a = analyseSignal({mono}, s.sampleRate);
    for (int set = 0; set < 2; ++set) {
        ASSERT_EQ(a.keys[set].size(), 24u);
        EXPECT_EQ(a.keys[set][0], keyText(c.tonic, c.mode)) << "set " << set;
        EXPECT_NEAR(a.tuning[set], 440.0f, 1.0f);
    }
}

// Twelve tonics in each mode with sine tones, plus sawtooth cases for tonic 0 major and tonic 9
// minor: 26 cases in all.
std::vector<CadenceCase> everyTonic()
{
    std::vector<CadenceCase> cases;
    for (int mode = 0; mode < 2; ++mode)
        for (int tonic = 0; tonic < 12; ++tonic)
            cases.push_back({tonic, mode, Waveform::Sine});
    cases.push_back({0, 0, Waveform::Sawtooth});
    cases.push_back({9, 1, Waveform::Sawtooth});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Transposed, CadenceKey, ::testing::ValuesIn(everyTonic()), caseName);

class DetunedCadence : public ::testing::TestWithParam<CadenceCase> {};

// The signal is rendered at 432 Hz. The tuning must follow to within 1 Hz while the first key
// stays the cadence's own.
TEST_P(DetunedCadence, TuningNear432AndTheSameKey)
{
    const CadenceCase& c = GetParam();
    Signal s;
    s.tuning = 432.0f;
    s.waveform = c.waveform;
    const Analysis a = analyseSignal({render(cadence(c.tonic, c.mode), s)}, s.sampleRate);
    for (int set = 0; set < 2; ++set) {
        EXPECT_NEAR(a.tuning[set], 432.0f, 1.0f) << "set " << set;
        ASSERT_FALSE(a.keys[set].empty());
        EXPECT_EQ(a.keys[set][0], keyText(c.tonic, c.mode)) << "set " << set;
    }
}

INSTANTIATE_TEST_SUITE_P(A432, DetunedCadence,
                         ::testing::Values(CadenceCase{0, 0, Waveform::Sine},
                                           CadenceCase{9, 1, Waveform::Sine},
                                           CadenceCase{0, 0, Waveform::Sawtooth}),
                         caseName);

// The same chords analysed at 44100 and 48000 Hz must give tunings within 0.25 Hz, the same three
// top keys, and scores within 0.03 of each other.
TEST(EndToEnd, InputRatesAgree)
{
    Signal s44, s48;
    s44.sampleRate = 44100.0f;
    s48.sampleRate = 48000.0f;
    const auto chords = cadence(0, 0);
    const Analysis a = analyseSignal({render(chords, s44)}, s44.sampleRate);
    const Analysis b = analyseSignal({render(chords, s48)}, s48.sampleRate);
    for (int set = 0; set < 2; ++set) {
        ASSERT_EQ(a.keys[set].size(), 24u);
        ASSERT_EQ(b.keys[set].size(), 24u);
        EXPECT_NEAR(a.tuning[set], b.tuning[set], 0.25f);
        for (int rank = 0; rank < 3; ++rank) {
            EXPECT_EQ(a.keys[set][rank], b.keys[set][rank]) << "set " << set << " rank " << rank;
            EXPECT_NEAR(a.scores[set][rank], b.scores[set][rank], 0.03f);
        }
    }
}

// Exact comparison with no tolerance: tuning, key order and scores of both sets must be equal.
void expectSame(const Analysis& a, const Analysis& b)
{
    for (int set = 0; set < 2; ++set) {
        EXPECT_EQ(a.tuning[set], b.tuning[set]);
        EXPECT_EQ(a.keys[set], b.keys[set]);
        EXPECT_EQ(a.scores[set], b.scores[set]);
    }
}

TEST(EndToEnd, TwoIdenticalChannelsEqualMono)
{
    Signal s;
    const std::vector<float> mono = render(cadence(9, 1), s);
    expectSame(analyseSignal({mono, mono}, s.sampleRate), analyseSignal({mono}, s.sampleRate));
}

// Three ways of feeding the same signal must give bit-equal results: fixed blocks of 1024, 200
// random sizes from 64 to 16384 drawn with a fixed seed so every run repeats, and a few odd small
// sizes. The right channel is the left one at half level, so the two channels differ.
TEST(EndToEnd, RandomBlockSizesGiveTheFixedBlockResult)
{
    Signal s;
    s.waveform = Waveform::Sawtooth;
    const std::vector<float> left = render(cadence(2, 0), s);
    std::vector<float> right = left;
    for (float& v : right)
        v *= 0.5f;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> size(64, 16384);
    std::vector<int> sizes(200);
    for (int& n : sizes)
        n = size(rng);
    const Analysis fixed = analyseSignal({left, right}, s.sampleRate, {1024});
    const Analysis random = analyseSignal({left, right}, s.sampleRate, sizes);
    const Analysis small = analyseSignal({left, right}, s.sampleRate, {64, 65, 100, 63 + 64});
    // The converter's output times do not depend on where blocks end.
    ASSERT_EQ(fixed.keys[0].size(), 24u);
    expectSame(fixed, random);
    expectSame(fixed, small);
}

struct Poison {
    const char* name;
    float value;
};

class PoisonedInput : public ::testing::TestWithParam<Poison> {};

// The bad value is written into the right channel every 7919 samples from sample 5000 on; the left
// channel stays clean.
TEST_P(PoisonedInput, AnalysisCompletesWithEveryKeyOnce)
{
    Signal s;
    std::vector<float> left = render(cadence(0, 0), s);
    std::vector<float> right = left;
    for (size_t i = 5000; i < left.size(); i += 7919)
        right[i] = GetParam().value;
    const Analysis a = analyseSignal({left, right}, s.sampleRate);
    for (int set = 0; set < 2; ++set) {
        ASSERT_EQ(a.keys[set].size(), 24u);
        std::vector<std::string> sorted = a.keys[set];
        std::sort(sorted.begin(), sorted.end());
        // After sorting, std::unique returns end() only if no two neighbours are equal, so any key
        // listed twice fails here.
        EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
        // Frames holding a bad sample are left out, so nothing turns NaN.
        EXPECT_TRUE(std::isfinite(a.tuning[set]));
        for (float score : a.scores[set])
            EXPECT_GE(score, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, PoisonedInput,
    ::testing::Values(Poison{"NaN", std::numeric_limits<float>::quiet_NaN()},
                      Poison{"Infinity", std::numeric_limits<float>::infinity()},
                      Poison{"MinusInfinity", -std::numeric_limits<float>::infinity()},
                      Poison{"Huge", 3e38f}, Poison{"Large", 1e20f}),
    [](const ::testing::TestParamInfo<Poison>& info) { return info.param.name; });

// One second of NaN must give exactly the result of an empty input; set 1's tuning must also be
// 440 Hz.
TEST(EndToEnd, AllNaNInputGivesTheResultOfNoInput)
{
    std::vector<float> nan(44100, std::numeric_limits<float>::quiet_NaN());
    const Analysis a = analyseSignal({nan}, 44100.0f);
    const Analysis none = analyseSignal({std::vector<float>()}, 44100.0f);
    for (int set = 0; set < 2; ++set)
        ASSERT_EQ(a.keys[set].size(), 24u);
    expectSame(a, none);
    EXPECT_NEAR(a.tuning[1], 440.0f, 0.001f);
}

} // namespace
} // namespace varnel
