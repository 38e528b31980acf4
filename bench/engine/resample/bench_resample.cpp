// Throughput of the converter from 44.1 kHz to 11025 Hz, the engine's most
// common case, and from 48 kHz, beside a plain decimating FIR of the same
// taps per output (the converter's 24 left and 23 right taps at a ratio of
// 1/4), with fixed coefficients and no table interpolation. Both count input samples. And
// the downmix of 60 s of stereo in blocks of 1024 frames beside a copy of the
// same blocks (the reading of the input, which the downmix cannot avoid).
//
//   bench_resample [--level=N] [benchmark flags]
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/Downmix.h"
#include "engine/resample/CResample.h"
#include "engine/vectorops/VectorOps.h"

namespace {

constexpr float kOutRate = 11025.0f;
constexpr int32_t kBlock = 1024;
constexpr int32_t kBlocks = 64;
constexpr int32_t kTaps = 47;
constexpr int32_t kStep = 4;

std::vector<float> noise(size_t n)
{
    std::mt19937 random(1);
    std::normal_distribution<float> dist(0.0f, 0.3f);
    std::vector<float> x(n);
    for (float& v : x)
        v = dist(random);
    return x;
}

// The input rate is the argument: 44100 (whole steps of four frames) or
// 48000 (every output at its own table position).
void BM_Converter(benchmark::State& state)
{
    const float inRate = static_cast<float>(state.range(0));
    const std::vector<float> x = noise(static_cast<size_t>(kBlock) * kBlocks);
    std::vector<float> out(kBlock);
    varnel::CResampleBase* converter = nullptr;
    varnel::resampleCreate(&converter, 6, 16384, 1, varnel::kResampleFloat, 1);
    for (auto _ : state) {
        for (int32_t b = 0; b < kBlocks; ++b) {
            const int32_t n = varnel::resampleProcess(converter, x.data() + b * kBlock, out.data(),
                                                      inRate, kOutRate, 1, kBlock);
            benchmark::DoNotOptimize(n);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock * kBlocks);
    varnel::resampleDestroy(&converter);
}

// The same work without the converter's bookkeeping and interpolation: one
// output every kStep inputs, kTaps multiply-adds each.
void BM_ReferenceFir(benchmark::State& state)
{
    const std::vector<float> x = noise(static_cast<size_t>(kBlock) * kBlocks + kTaps);
    std::vector<float> h(kTaps);
    for (int32_t i = 0; i < kTaps; ++i)
        h[i] = 0.25f * std::cos(0.1f * static_cast<float>(i - kTaps / 2));
    std::vector<float> out(static_cast<size_t>(kBlock) * kBlocks / kStep);
    for (auto _ : state) {
        const float* in = x.data();
        for (size_t k = 0; k < out.size(); ++k) {
            float s = 0.0f;
            for (int32_t i = 0; i < kTaps; ++i)
                s += h[i] * in[k * kStep + i];
            out[k] = s;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock * kBlocks);
}

// 60 s of stereo at 44.1 kHz, read once per iteration as the engine does.
constexpr int32_t kStreamFrames = 44100 * 60;

void BM_Downmix(benchmark::State& state)
{
    const std::vector<float> left = noise(kStreamFrames);
    const std::vector<float> right = noise(kStreamFrames);
    std::vector<float> out(kBlock);
    const varnel::Downmix downmix(2);
    for (auto _ : state) {
        for (int32_t at = 0; at + kBlock <= kStreamFrames; at += kBlock) {
            const float* channels[2] = {left.data() + at, right.data() + at};
            downmix.process(channels, kBlock, out.data());
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (kStreamFrames / kBlock) * kBlock);
}

void BM_CopyBlocks(benchmark::State& state)
{
    const std::vector<float> left = noise(kStreamFrames);
    const std::vector<float> right = noise(kStreamFrames);
    std::vector<float> out(2 * kBlock);
    for (auto _ : state) {
        for (int32_t at = 0; at + kBlock <= kStreamFrames; at += kBlock) {
            std::memcpy(out.data(), left.data() + at, sizeof(float) * kBlock);
            std::memcpy(out.data() + kBlock, right.data() + at, sizeof(float) * kBlock);
            benchmark::DoNotOptimize(out.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (kStreamFrames / kBlock) * kBlock);
}

BENCHMARK(BM_Converter)->Arg(44100)->Arg(48000);
BENCHMARK(BM_ReferenceFir);
BENCHMARK(BM_Downmix);
BENCHMARK(BM_CopyBlocks);

// Keeps each run's rate so that main can print the ratio.
class RateReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (it != run.counters.end())
                rates[run.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // --level=N caps the vector operations level before anything binds it.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--level=", 8) == 0) {
            varnel::initVectorOps(std::atoi(argv[i] + 8));
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("vector operations level: %d\n", varnel::currentVectorOpsLevel());
    const auto reference = reporter.rates.find("BM_ReferenceFir");
    for (const char* rate : {"44100", "48000"}) {
        const auto converter = reporter.rates.find(std::string("BM_Converter/") + rate);
        if (converter != reporter.rates.end() && reference != reporter.rates.end() &&
            reference->second > 0.0) {
            std::printf("converter %s -> 11025 Hz: %.1f Msamples/s, reference FIR %.1f "
                        "Msamples/s, ratio %.3f\n",
                        rate, converter->second / 1e6, reference->second / 1e6,
                        converter->second / reference->second);
        }
    }
    const auto downmix = reporter.rates.find("BM_Downmix");
    const auto copy = reporter.rates.find("BM_CopyBlocks");
    if (downmix != reporter.rates.end() && copy != reporter.rates.end() && copy->second > 0.0) {
        std::printf("downmix of two channels: %.1f Mframes/s, copy of the blocks %.1f Mframes/s, "
                    "ratio %.3f\n",
                    downmix->second / 1e6, copy->second / 1e6, downmix->second / copy->second);
    }
    benchmark::Shutdown();
    return 0;
}
