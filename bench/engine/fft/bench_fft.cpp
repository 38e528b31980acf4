// The portable 4096-point real forward FFT against the single-precision
// library transform of the same size, in the same run; prints the ratio of
// their times per transform.
#include "engine/ComponentStatus.h"
#include "engine/fft/CvrlfFFTGen.h"
#include "engine/fft/CvrlfFFT_If.h"
#include "engine/vectorops/VectorOps.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 4096;

std::vector<float> randomBlock()
{
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(kSize);
    for (float& x : v)
        x = dist(rng);
    return v;
}

void BM_PortableForward4096(benchmark::State& state)
{
    varnel::CvrlfFFT_If* fft = nullptr;
    if (varnel::CvrlfFFTGen::create(&fft, kSize, 1, varnel::kWindowRectangular) != varnel::kStatusOk) {
        state.SkipWithError("create failed");
        return;
    }
    const std::vector<float> block = randomBlock();
    std::vector<float> spectrum(kSize);
    for (auto _ : state) {
        fft->forward(spectrum.data(), block.data());
        benchmark::DoNotOptimize(spectrum.data());
        benchmark::ClobberMemory();
    }
    varnel::CvrlfFFTGen::destroy(&fft);
}
BENCHMARK(BM_PortableForward4096);

void BM_LibraryForward4096(benchmark::State& state)
{
    std::vector<float> block = randomBlock();
    float* in = fftwf_alloc_real(kSize);
    fftwf_complex* out = fftwf_alloc_complex(kSize / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(kSize, in, out, FFTW_MEASURE);
    std::copy(block.begin(), block.end(), in);
    for (auto _ : state) {
        // The portable transform copies its block in too.
        std::copy(block.begin(), block.end(), in);
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}
BENCHMARK(BM_LibraryForward4096);

// Keeps the console output and notes the time per iteration of each
// benchmark: the median when repetitions are asked for, else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                median[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                single[name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double perIteration(const std::string& name) const
    {
        const auto m = median.find(name);
        if (m != median.end())
            return m->second;
        const auto s = single.find(name);
        return s != single.end() ? s->second : 0.0;
    }

private:
    std::map<std::string, double> median;
    std::map<std::string, double> single;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double portable = reporter.perIteration("BM_PortableForward4096");
    const double library = reporter.perIteration("BM_LibraryForward4096");
    if (portable > 0.0 && library > 0.0)
        std::printf("portable / library real FFT 4096 forward: %.2f\n", portable / library);
    return 0;
}
