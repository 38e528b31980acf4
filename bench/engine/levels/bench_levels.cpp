// The whole engine's speed at every vector operations level, side by side in
// one run: 60 s of stereo 44.1 kHz synthetic audio fed in blocks of 1024
// frames (create, process, the two results), in multiples of real time on
// one core, the best of twelve runs per level (the machine may be shared).
// The levels run from AVX down (initVectorOps only lowers the
// level), each on the FFT it binds (the Avx kernel FFT at the AVX level,
// the portable one at the others).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "engine/vELORnIf.h"
#include "engine/vectorops/VectorOps.h"
#include "bench/engine/BenchAudio.h"

namespace {

using namespace varnel;

constexpr float kRate = 44100.0f;
constexpr double kSeconds = 60.0;
constexpr int kBlock = 1024;

const bench::StereoAudio& audio()
{
    static const bench::StereoAudio a = bench::makeCadenceAudio(kRate, kSeconds);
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
    const bench::StereoAudio& a = audio();
    for (auto _ : state) {
        vELORnIf* engine = nullptr;
        if (vELORnIf::create(&engine, kRate, 2) != vELORnIf::kNoError) {
            state.SkipWithError("create failed");
            return;
        }
        bench::feed(*engine, a, kBlock);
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
