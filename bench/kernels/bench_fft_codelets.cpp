// The forward codelets the entry points look up (real 4 to 16 samples,
// complex 16, 32 and, in Avx, 64 points) of every set against the
// single-precision library transform of the same size (FFTW_MEASURE, out of
// place), in the same run; a summary prints each time as a ratio to the
// library's.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "kernels/fft/fft_codelets.h"

namespace {

// One benchmark to register, named size + "/" + set, such as "complex32/Avx"; the summary finds
// its reference by putting "library" in place of the set.
struct Case {
    std::string size; // "real16", "complex32", ...
    std::string set;
    bool real;
    int points;
    SimdKernels::FftPlainCodelet codelet; // null: the library transform
};

// Appends the real codelets of orders 2 to 4 (4, 8 and 16 samples) and the complex ones of orders
// 4 to K - 1; with K = 7 that gives complex 16, 32 and 64, with K = 6 only 16 and 32.
template <int K>
void addSet(std::vector<Case>& v, const char* set, const SimdKernels::FftCodeletTable<K>& table) {
    for (int order = 2; order <= 4; ++order) {
        v.push_back({"real" + std::to_string(1 << order), set, true, 1 << order, table.forward.real[order]});
    }
    for (int order = 4; order < K; ++order) {
        v.push_back({"complex" + std::to_string(1 << order), set, false, 1 << order, table.forward.complex[order]});
    }
}

std::vector<Case> cases() {
    std::vector<Case> v;
    addSet(v, "Avx", SimdKernels::Avx::fftCodelets);
    addSet(v, "Sse41", SimdKernels::Sse41::fftCodelets);
    addSet(v, "Sse3", SimdKernels::Sse3::fftCodelets);
    // The library cases cover every size a set can have, so each codelet has a reference of its
    // own size.
    for (int n : {4, 8, 16}) {
        v.push_back({"real" + std::to_string(n), "library", true, n, nullptr});
    }
    for (int p : {16, 32, 64}) {
        v.push_back({"complex" + std::to_string(p), "library", false, p, nullptr});
    }
    return v;
}

void runCodelet(benchmark::State& state, const Case& c) {
    // A real case reads points floats, a complex one twice as many as interleaved re/im pairs; 128
    // floats hold the largest, complex 64.
    const int floats = c.real ? c.points : 2 * c.points;
    alignas(32) float src[128], dst[128];
    for (int i = 0; i < floats; ++i) {
        // Integer pattern in -5..5, written once before timing, so every iteration transforms the
        // same input.
        src[i] = static_cast<float>((i * 37) % 11) - 5.0f;
    }
    for (auto _ : state) {
        c.codelet(src, dst);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
}

void runLibrary(benchmark::State& state, const Case& c) {
    float* in = fftwf_alloc_real(2 * static_cast<size_t>(c.points));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(c.points));
    // The plan is made before the input is written because FFTW_MEASURE runs trial transforms that
    // overwrite the arrays while planning. The complex plan reads in as points interleaved complex
    // values, hence the 2 * points floats.
    fftwf_plan plan = c.real ? fftwf_plan_dft_r2c_1d(c.points, in, out, FFTW_MEASURE)
                             : fftwf_plan_dft_1d(c.points, reinterpret_cast<fftwf_complex*>(in), out, FFTW_FORWARD,
                                                 FFTW_MEASURE);
    for (int i = 0; i < 2 * c.points; ++i) {
        in[i] = static_cast<float>((i * 37) % 11) - 5.0f;
    }
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
}

// Prints every codelet's time as a ratio to the library's of its size.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            times_[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nTime per transform as a ratio to the library's (<1: faster)\n");
        for (const auto& [name, t] : times_) {
            // "complex32/Avx" gives size "complex32" and reference "complex32/library"; the
            // library rows themselves, and sizes whose library run is missing, are skipped. Both
            // times are in the default unit, as no benchmark here sets one.
            const std::string size = name.substr(0, name.find('/'));
            auto ref = times_.find(size + "/library");
            if (ref == times_.end() || ref->first == name) {
                continue;
            }
            // Rows come out in map order, sorted by name.
            std::printf("  %-20s x%5.2f\n", name.c_str(), t / ref->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    for (const Case& c : cases()) {
        // c is captured by value because the vector returned by cases() is a temporary that is
        // gone before the benchmarks run.
        benchmark::RegisterBenchmark((c.size + "/" + c.set).c_str(), [c](benchmark::State& state) {
            if (c.codelet != nullptr) {
                runCodelet(state, c);
            } else {
                runLibrary(state, c);
            }
        })->MinTime(0.05);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
