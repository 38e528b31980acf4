#pragma once

// The audio the engine benchmarks analyse: cadences through several keys with
// sawtooth voices, and a little noise in the right channel so the channels
// differ.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <random>
#include <vector>

#include "engine/vELORnIf.h"
#include "tests/engine/pipeline/SyntheticAudio.h"

namespace varnel {
namespace bench {

// Median of a run's figures (the mean of the middle two for an even count).
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct StereoAudio {
    std::vector<float> left, right;
    int frames() const { return static_cast<int>(left.size()); }
};

inline StereoAudio makeCadenceAudio(float sampleRate, double seconds)
{
    testing::Signal s;
    s.sampleRate = sampleRate;
    s.waveform = testing::Waveform::Sawtooth;
    s.chordSeconds = 1.0;
    std::vector<testing::Chord> chords;
    for (int k = 0; static_cast<double>(chords.size()) < seconds; ++k)
        for (const testing::Chord& c : testing::cadence((k * 7) % 12, k % 2))
            chords.push_back(c);
    chords.resize(static_cast<size_t>(seconds));
    StereoAudio out;
    out.left = testing::render(chords, s);
    out.right = out.left;
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
    for (float& v : out.right)
        v = 0.8f * v + noise(rng);
    return out;
}

// A noisy chord texture in A minor, the channels with their own partial
// strengths and noise.
inline StereoAudio makeTextureAudio(float sampleRate, double seconds)
{
    StereoAudio out;
    out.left = testing::chordTexture(sampleRate, seconds, 440.0f, 11);
    out.right = testing::chordTexture(sampleRate, seconds, 440.0f, 12);
    return out;
}

// Feeds the whole of the audio in blocks of the given size.
inline void feed(vELORnIf& engine, const StereoAudio& audio, int block)
{
    const int frames = audio.frames();
    for (int at = 0; at < frames; at += block) {
        const float* channels[2] = {audio.left.data() + at, audio.right.data() + at};
        engine.process(channels, std::min(block, frames - at));
    }
}

// One timed analysis as a user runs it: create, the audio in blocks, the two
// results, destroy. Times in seconds; a failed create ends the program.
struct TimedRun {
    double create = 0, process = 0, results = 0, total = 0;
    std::string general, electronic; // the best key of each result
    float tuning = 0;
};

inline TimedRun timedRun(const StereoAudio& audio, float sampleRate, int block)
{
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    TimedRun r;
    const Clock::time_point t0 = Clock::now();
    vELORnIf* engine = nullptr;
    if (vELORnIf::create(&engine, sampleRate, 2) != vELORnIf::kNoError) {
        std::fprintf(stderr, "create failed\n");
        std::exit(1);
    }
    const Clock::time_point t1 = Clock::now();
    feed(*engine, audio, block);
    const Clock::time_point t2 = Clock::now();
    const vELORnResultIf general = engine->getResult(kAllTones);
    const vELORnResultIf electronic = engine->getResult(kScaleTones);
    const Clock::time_point t3 = Clock::now();
    vELORnIf::destroy(&engine);
    r.create = seconds(t0, t1);
    r.process = seconds(t1, t2);
    r.results = seconds(t2, t3);
    r.total = seconds(t0, t3);
    r.general = general.getKeyCandidates()[0].getKey().toString();
    r.electronic = electronic.getKeyCandidates()[0].getKey().toString();
    r.tuning = general.getTuningFrequency();
    return r;
}

} // namespace bench
} // namespace varnel
