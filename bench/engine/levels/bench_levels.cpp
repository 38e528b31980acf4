// The whole engine's speed at every vector operations level, side by side in
// one run: 60 s of stereo 44.1 kHz synthetic audio fed in blocks of 1024
// frames (create, process, the two results), in multiples of real time on
// one core, the best of twelve runs per level (the machine may be shared). The levels run from AVX down (initVectorOps only lowers the
// level), each on the FFT it binds (the portable one for now).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "engine/vELORnIf.h"
#include "engine/vectorops/VectorOps.h"
#include "tests/engine/pipeline/SyntheticAudio.h"

namespace {

using namespace varnel;

constexpr float kRate = 44100.0f;
constexpr double kSeconds = 60.0;
constexpr int kBlock = 1024;

struct Audio {
    std::vector<float> left, right;
};

// Cadences through several keys with sawtooth voices; a little noise in
// the right channel so the channels differ.
const Audio& audio()
{
    static const Audio a = [] {
        testing::Signal s;
        s.sampleRate = kRate;
        s.waveform = testing::Waveform::Sawtooth;
        s.chordSeconds = 1.0;
        std::vector<testing::Chord> chords;
        for (int k = 0; static_cast<double>(chords.size()) < kSeconds; ++k)
            for (const testing::Chord& c : testing::cadence((k * 7) % 12, k % 2))
                chords.push_back(c);
        chords.resize(static_cast<size_t>(kSeconds));
        Audio out;
        out.left = testing::render(chords, s);
        out.right = out.left;
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
        for (float& v : out.right)
            v = 0.8f * v + noise(rng);
        return out;
    }();
    return a;
}

std::map<int, double> realtime; // level -> best multiple of real time

void analyse(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    initVectorOps(level);
    if (currentVectorOpsLevel() != level) {
        state.SkipWithError("level not available on this processor");
        return;
    }
    const Audio& a = audio();
    const int frames = static_cast<int>(a.left.size());
    for (auto _ : state) {
        vELORnIf* engine = nullptr;
        if (vELORnIf::create(&engine, kRate, 2) != vELORnIf::kNoError) {
            state.SkipWithError("create failed");
            return;
        }
        for (int at = 0; at < frames; at += kBlock) {
            const float* channels[2] = {a.left.data() + at, a.right.data() + at};
            engine->process(channels, std::min(kBlock, frames - at));
        }
        const vELORnResultIf general = engine->getResult(kAllTones);
        const vELORnResultIf electronic = engine->getResult(kScaleTones);
        benchmark::DoNotOptimize(general.getTuningFrequency());
        benchmark::DoNotOptimize(electronic.getTuningFrequency());
        vELORnIf::destroy(&engine);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

class LevelReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("x_realtime");
            if (it == r.counters.end() || r.run_type != Run::RT_Iteration)
                continue;
            double& best = realtime[static_cast<int>(std::stoi(r.run_name.args))];
            best = std::max(best, it->second.value);
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nlevel        ");
        for (auto it = realtime.rbegin(); it != realtime.rend(); ++it)
            std::printf("%8d", it->first);
        std::printf("\nx realtime   ");
        for (auto it = realtime.rbegin(); it != realtime.rend(); ++it)
            std::printf("%8.0f", it->second);
        std::printf("\n(best of the repetitions; 60 s stereo 44.1 kHz, blocks of %d, create + process + two\n"
                    "results, one core)\n", kBlock);
    }
};

} // namespace

int main(int argc, char** argv)
{
    audio();
    benchmark::RegisterBenchmark("engine/level", analyse)
        ->Arg(kVectorOpsAvx)
        ->Arg(kVectorOpsSse4)
        ->Arg(kVectorOpsSse3)
        ->Arg(kVectorOpsSse2)
        ->Arg(kVectorOpsGeneric)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(12);
    benchmark::Initialize(&argc, argv);
    LevelReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
