// One bad sample in a cadence (NaN, an infinity, or a value whose squares
// overflow): only the frames that hold it are left out of the two sums, and
// the result stays nearly that of the clean signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "engine/AnalysisCore.h"
#include "tests/engine/pipeline/SyntheticAudio.h"

namespace varnel {
namespace {

using testing::Analysis;
using testing::analyseSignal;

struct BadSample {
    const char* name;
    float value;
};

struct CoreRun {
    std::vector<float> pitchSum;
    std::vector<float> normalizedPitchSum;
    std::vector<float> chroma;
    float tuning = 0.0f;
};

// The core fed in blocks of 1024, as the interface feeds it a mono block.
CoreRun runCore(const std::vector<float>& mono, float sampleRate)
{
    AnalysisCore core(sampleRate, 16384);
    Vector<float> block(1024);
    for (size_t at = 0; at < mono.size(); at += 1024) {
        const int n = static_cast<int>(std::min<size_t>(1024, mono.size() - at));
        std::copy(mono.begin() + at, mono.begin() + at + n, block.data);
        core.process(Vector<float>::Section(block.data, n));
    }
    CoreRun r;
    const Vector<float>& raw = core.getPitchSum();
    const Vector<float>& normalized = core.getNormalizedPitchSum();
    r.pitchSum.assign(raw.data, raw.data + raw.count);
    r.normalizedPitchSum.assign(normalized.data, normalized.data + normalized.count);
    Vector<float> chroma(12);
    r.tuning = core.computeTuningAndChroma(chroma);
    r.chroma.assign(chroma.data, chroma.data + 12);
    return r;
}

bool allFinite(const std::vector<float>& v)
{
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

// Each analysed frame adds a vector of absolute sum 1 whose elements are not
// negative, so the elements of the normalised sum add up to the number of
// frames analysed.
double analysedFrames(const CoreRun& r)
{
    EXPECT_GE(*std::min_element(r.normalizedPitchSum.begin(), r.normalizedPitchSum.end()), 0.0f);
    return std::accumulate(r.normalizedPitchSum.begin(), r.normalizedPitchSum.end(), 0.0);
}

// G major I-IV-V-I in chords of two seconds; the second chord shorter by
// the given number of samples.
std::vector<float> cadence(int shorterSecondChord = 0)
{
    const std::vector<testing::Chord> chords = testing::cadence(7, 0);
    std::vector<float> mono;
    for (size_t c = 0; c < chords.size(); ++c) {
        testing::Signal s;
        const int samples = 88200 - (c == 1 ? shorterSecondChord : 0);
        s.chordSeconds = (samples + 0.5) / s.sampleRate;
        const std::vector<float> chord = testing::render({chords[c]}, s);
        mono.insert(mono.end(), chord.begin(), chord.end());
    }
    return mono;
}

constexpr size_t badAt = 130001; // in the middle of the second chord

std::vector<float> withBadSample(float value)
{
    std::vector<float> mono = cadence();
    mono[badAt] = value;
    return mono;
}

class OneBadSample : public ::testing::TestWithParam<BadSample> {};

TEST_P(OneBadSample, OnlyTheFramesHoldingItAreLeftOut)
{
    const CoreRun clean = runCore(cadence(), 44100.0f);
    const CoreRun bad = runCore(withBadSample(GetParam().value), 44100.0f);

    ASSERT_TRUE(allFinite(bad.pitchSum));
    ASSERT_TRUE(allFinite(bad.normalizedPitchSum));

    // A resampled sample lies in 4096 / 512 = 8 frames; the converter's
    // filter spreads the input sample over a dozen output samples, which can
    // reach into one frame more.
    const double missing = analysedFrames(clean) - analysedFrames(bad);
    const int frames = static_cast<int>(std::lround(missing));
    EXPECT_NEAR(missing, frames, 1e-3);
    EXPECT_GE(frames, 8);
    EXPECT_LE(frames, 9);

    // The frames of a held chord are alike: leaving out those that hold the
    // sample is leaving out as many hops (512 samples after the converter,
    // 2048 before) of the chord.
    const CoreRun shorter = runCore(cadence(frames * 2048), 44100.0f);
    EXPECT_NEAR(analysedFrames(shorter), analysedFrames(bad), 1e-3);
    EXPECT_NEAR(bad.tuning, shorter.tuning, 0.01f);
    for (int c = 0; c < 12; ++c)
        EXPECT_NEAR(bad.chroma[c], shorter.chroma[c], 3e-3f) << "pitch class " << c;
}

TEST_P(OneBadSample, KeysAndTuningAreThoseOfTheCleanSignal)
{
    // The bad sample in one of two channels, the other one clean.
    const Analysis clean = analyseSignal({cadence()}, 44100.0f);
    const Analysis bad = analyseSignal({cadence(), withBadSample(GetParam().value)}, 44100.0f);
    for (int set = 0; set < 2; ++set) {
        ASSERT_EQ(bad.keys[set].size(), 24u);
        EXPECT_EQ(bad.keys[set][0], "G:maj") << "set " << set;
        EXPECT_EQ(bad.keys[set][0], clean.keys[set][0]) << "set " << set;
        float total = 0.0f;
        for (int k = 0; k < 24; ++k) {
            EXPECT_GE(bad.scores[set][k], 0.0f);
            total += bad.scores[set][k];
        }
        EXPECT_NEAR(total, 1.0f, 1e-5f);
        EXPECT_NEAR(bad.scores[set][0], clean.scores[set][0], 0.05f) << "set " << set;
        EXPECT_NEAR(bad.tuning[set], clean.tuning[set], 0.1f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, OneBadSample,
    ::testing::Values(BadSample{"NaN", std::numeric_limits<float>::quiet_NaN()},
                      BadSample{"Infinity", std::numeric_limits<float>::infinity()},
                      BadSample{"MinusInfinity", -std::numeric_limits<float>::infinity()},
                      BadSample{"Huge", 1e30f}),
    [](const ::testing::TestParamInfo<BadSample>& info) { return info.param.name; });

} // namespace
} // namespace varnel
