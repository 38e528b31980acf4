// Throughput of the converter from 44.1 kHz to 11025 Hz, the engine's most
// common case, beside a plain decimating FIR of the same taps per output
// (the converter's 24 left and 23 right taps at a ratio of 1/4), with fixed
// coefficients and no table interpolation. Both count input samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/resample/CResample.h"

namespace {

constexpr float kInRate = 44100.0f;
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

void BM_Converter(benchmark::State& state)
{
    const std::vector<float> x = noise(static_cast<size_t>(kBlock) * kBlocks);
    std::vector<float> out(kBlock);
    varnel::CResampleBase* converter = nullptr;
    varnel::resampleCreate(&converter, 6, 16384, 1, varnel::kResampleFloat, 1);
    for (auto _ : state) {
        for (int32_t b = 0; b < kBlocks; ++b) {
            const int32_t n = varnel::resampleProcess(converter, x.data() + b * kBlock, out.data(),
                                                      kInRate, kOutRate, 1, kBlock);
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

BENCHMARK(BM_Converter);
BENCHMARK(BM_ReferenceFir);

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
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto converter = reporter.rates.find("BM_Converter");
    const auto reference = reporter.rates.find("BM_ReferenceFir");
    if (converter != reporter.rates.end() && reference != reporter.rates.end() &&
        reference->second > 0.0) {
        std::printf("converter 44100 -> 11025 Hz: %.1f Msamples/s, reference FIR %.1f Msamples/s, "
                    "ratio %.3f\n",
                    converter->second / 1e6, reference->second / 1e6,
                    converter->second / reference->second);
    }
    benchmark::Shutdown();
    return 0;
}
