// Variant kernels against their references in the same process: the Avx
// integer fills against memset from 64 bytes to 64 MiB (bytes per ns); per
// set a clamp, a threshold, an in-place call that changes nothing, the
// scaled int16 magnitude, the int16 sum of squares and the complex product
// against plain loops compiled with -O3 -mavx, and the double logarithm (and
// the Sse41 float kernel) against glibc's log (elements per ns), at n = 4096
// and 2^20. The summary after the runs prints each rate as a ratio to its
// reference.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/kernels/variants/division_benchmarks.h"
#include "bench/kernels/variants/variant_loops.h"
#include "kernels/variants/variants.h"

namespace variantbench {

// The statistics, sum and dot-product families (bench_reductions.cpp).
void registerReductions();

namespace {

template <class T> T* allocate(size_t n) {
    return static_cast<T*>(std::aligned_alloc(64, (n * sizeof(T) + 63) / 64 * 64));
}

// ---- fills ---------------------------------------------------------------------

using FillBody = void (*)(char* dst, int32_t bytes);

const std::pair<const char*, FillBody> kFills[] = {
    {"memset", [](char* d, int32_t b) { std::memset(d, 0x5A, static_cast<size_t>(b)); }},
    {"fillU8", [](char* d, int32_t b) { SimdKernels::Avx::fillU8(0x5A, reinterpret_cast<uint8_t*>(d), b); }},
    {"fillI16", [](char* d, int32_t b) { SimdKernels::Avx::fillI16(0x5A5A, reinterpret_cast<int16_t*>(d), b / 2); }},
    {"fillI32",
     [](char* d, int32_t b) { SimdKernels::Avx::fillI32(0x5A5A5A5A, reinterpret_cast<int32_t*>(d), b / 4); }},
};

void runFill(benchmark::State& state, FillBody body) {
    const int32_t bytes = static_cast<int32_t>(state.range(0));
    char* dst = allocate<char>(static_cast<size_t>(bytes));
    std::memset(dst, 0, static_cast<size_t>(bytes)); // pages mapped before the timing
    for (auto _ : state) {
        body(dst, bytes);
        benchmark::ClobberMemory();
    }
    state.counters["rate"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * bytes / 1e9, benchmark::Counter::kIsRate);
    std::free(dst);
}

// ---- element-wise kernels ------------------------------------------------------------

struct Arrays {
    explicit Arrays(size_t n)
        : n(n), i16(allocate<int16_t>(n)), i16Out(allocate<int16_t>(n)), f64(allocate<double>(n)),
          f64Out(allocate<double>(n)), i32(allocate<int32_t>(n)), pairs(allocate<int16_t>(2 * n)),
          c0(allocate<float>(2 * n)), c1(allocate<float>(2 * n)), cOut(allocate<float>(2 * n)),
          positive(allocate<double>(n)), positiveF(allocate<float>(n)), fOut(allocate<float>(n)),
          work(allocate<int32_t>(n)) {
        for (size_t i = 0; i < n; ++i) {
            i16[i] = static_cast<int16_t>((i * 7919) % 2000 - 1000);
            f64[i] = static_cast<double>((i * 104729) % 1000) * 0.01 - 5.0;
            i32[i] = static_cast<int32_t>(i % 1000) + 100; // all above the level: nothing changes
            pairs[2 * i] = static_cast<int16_t>((i * 7919) % 60000 - 30000);
            pairs[2 * i + 1] = static_cast<int16_t>((i * 104729) % 60000 - 30000);
            c0[2 * i] = static_cast<float>(f64[i]);
            c0[2 * i + 1] = static_cast<float>(i16[i]) * 0.01f;
            c1[2 * i] = c0[2 * i + 1] + 0.5f;
            c1[2 * i + 1] = c0[2 * i] - 0.25f;
            positive[i] = std::ldexp(1.0 + static_cast<double>((i * 104729) % 1000) * 0.001,
                                     static_cast<int>(i % 41) - 20);
            positiveF[i] = static_cast<float>(positive[i]);
        }
        std::memset(i16Out, 0, n * sizeof(int16_t));
        std::memset(f64Out, 0, n * sizeof(double));
        std::memset(cOut, 0, 2 * n * sizeof(float));
        std::memset(fOut, 0, n * sizeof(float));
        std::memset(work, 0, n * sizeof(int32_t));
    }
    ~Arrays() {
        for (void* p : {static_cast<void*>(i16), static_cast<void*>(i16Out), static_cast<void*>(f64),
                        static_cast<void*>(f64Out), static_cast<void*>(i32), static_cast<void*>(pairs),
                        static_cast<void*>(c0), static_cast<void*>(c1), static_cast<void*>(cOut),
                        static_cast<void*>(positive), static_cast<void*>(positiveF), static_cast<void*>(fOut),
                        static_cast<void*>(work)}) {
            std::free(p);
        }
    }
    Arrays(const Arrays&) = delete;
    Arrays& operator=(const Arrays&) = delete;
    size_t n;
    int16_t *i16, *i16Out;
    double *f64, *f64Out;
    int32_t* i32;
    int16_t* pairs;           // n interleaved ComplexI16
    float *c0, *c1, *cOut;    // n interleaved ComplexF32 each
    double* positive;         // logarithm inputs
    float *positiveF, *fOut;
    int32_t* work;
};

// Keeps a reduction's result alive.
int64_t gSink;

using KernelBody = void (*)(Arrays&, int32_t n);

struct SetKernels {
    const char* set;
    KernelBody clamp, threshold, noChange, magnitudeScaled, sumOfSquares, mulComplex, lnF64;
};

#define VARIANT_BENCH_SET(NS)                                                                                          \
    SetKernels {                                                                                                       \
#NS, [](Arrays& a, int32_t n) { SimdKernels::NS::clampI16(250, a.i16, a.i16Out, n, 1); },               \
            [](Arrays& a, int32_t n) {                                                                         \
                const double level = 0.5, value = -1.0;                                                        \
                SimdKernels::NS::thresholdBelowF64(a.f64, a.f64Out, n, &level, &value);                       \
            },                                                                                                 \
            [](Arrays& a, int32_t n) { SimdKernels::NS::clampBelowI32InPlace(a.i32, n, 50); },             \
            [](Arrays& a, int32_t n) { SimdKernels::NS::magnitudeComplexI16Scaled(a.pairs, a.i16Out, n, 2); }, \
            [](Arrays& a, int32_t n) {                                                                         \
                int64_t s;                                                                                     \
                SimdKernels::NS::normL2SquaredI16(a.i16, static_cast<uint32_t>(n), &s);                        \
                gSink += s;                                                                                    \
            },                                                                                                 \
            [](Arrays& a, int32_t n) { SimdKernels::NS::mulComplexF32(a.c0, a.c1, a.cOut, static_cast<uint32_t>(n)); }, \
            [](Arrays& a, int32_t n) { SimdKernels::NS::lnF64(a.positive, a.f64Out, n); }                     \
    }

const SetKernels kSets[] = {
    VARIANT_BENCH_SET(Avx),
    VARIANT_BENCH_SET(Sse41),
    VARIANT_BENCH_SET(Sse3),
    {"loop", [](Arrays& a, int32_t n) { loopClampI16Upper(250, a.i16, a.i16Out, n); },
     [](Arrays& a, int32_t n) { loopThresholdBelowF64(a.f64, a.f64Out, n, 0.5, -1.0); },
     [](Arrays& a, int32_t n) { loopClampBelowI32InPlace(a.i32, n, 50); },
     [](Arrays& a, int32_t n) { loopMagnitudeI16Scaled(a.pairs, a.i16Out, n, 2); },
     [](Arrays& a, int32_t n) { gSink += loopNormL2SquaredI16(a.i16, n); },
     [](Arrays& a, int32_t n) { loopMulComplexF32(a.c0, a.c1, a.cOut, n); }, nullptr},
};

// The logarithms' reference: glibc's log.
const std::pair<const char*, KernelBody> kLogReferences[] = {
    {"lnF64/glibc", [](Arrays& a, int32_t n) { loopLogF64(a.positive, a.f64Out, n); }},
    {"lnF32Kernel/glibc", [](Arrays& a, int32_t n) { loopLogF32(a.positiveF, a.fOut, n); }},
    {"lnF32Kernel/Sse41",
     [](Arrays& a, int32_t n) { SimdKernels::Sse41::lnF32Kernel(a.positiveF, a.fOut, n, a.work); }},
};

void runKernel(benchmark::State& state, KernelBody body) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    Arrays a(static_cast<size_t>(n));
    for (auto _ : state) {
        body(a, n);
        benchmark::ClobberMemory();
    }
    state.counters["rate"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n / 1e9, benchmark::Counter::kIsRate);
}

// Names are <group>/<variant>/<size>; the reference of a group is memset
// (fills) or loop.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const auto it = r.counters.find("rate");
            if (it != r.counters.end()) {
                std::string name = r.benchmark_name();
                const size_t extra = name.find("/min_time:");
                rates_[extra == std::string::npos ? name : name.substr(0, extra)] = it->second.value;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatio to the reference of the same process (>1: faster than the reference)\n");
        for (const auto& [name, rate] : rates_) {
            const size_t first = name.find('/'), last = name.rfind('/');
            const std::string group = name.substr(0, first);
            const char* base = group == "fill" ? "/memset" : group.rfind("ln", 0) == 0 ? "/glibc" : "/loop";
            const std::string reference = group + base + name.substr(last);
            const auto ref = rates_.find(reference);
            if (ref == rates_.end() || reference == name || ref->second <= 0) {
                continue;
            }
            std::printf("  %-36s %9.3f/ns  x%5.2f vs %s\n", name.c_str(), rate, rate / ref->second, reference.c_str());
        }
    }

  private:
    std::map<std::string, double> rates_;
};

void registerAll() {
    registerDivisionBenchmarks();
    for (const auto& [name, body] : kFills) {
        auto* b = benchmark::RegisterBenchmark((std::string("fill/") + name).c_str(),
                                               [body = body](benchmark::State& s) { runFill(s, body); });
        for (int64_t bytes = 64; bytes <= (int64_t{64} << 20); bytes *= 4) {
            b->Arg(bytes);
        }
        b->MinTime(0.05);
    }
    for (const SetKernels& s : kSets) {
        const std::pair<const char*, KernelBody> kernels[] = {{"clampI16", s.clamp},
                                                              {"thresholdBelowF64", s.threshold},
                                                              {"clampBelowI32InPlaceNoChange", s.noChange},
                                                              {"magnitudeComplexI16Scaled", s.magnitudeScaled},
                                                              {"normL2SquaredI16", s.sumOfSquares},
                                                              {"mulComplexF32", s.mulComplex},
                                                              {"lnF64", s.lnF64}};
        for (const auto& [family, body] : kernels) {
            if (body == nullptr) {
                continue;
            }
            benchmark::RegisterBenchmark((std::string(family) + "/" + s.set).c_str(),
                                         [body = body](benchmark::State& st) { runKernel(st, body); })
                ->Arg(4096)
                ->Arg(1 << 20)
                ->MinTime(0.05);
        }
    }
    registerReductions();
    for (const auto& [name, body] : kLogReferences) {
        benchmark::RegisterBenchmark(name, [body = body](benchmark::State& st) { runKernel(st, body); })
            ->Arg(4096)
            ->Arg(1 << 20)
            ->MinTime(0.05);
    }
}

} // namespace
} // namespace variantbench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    variantbench::registerAll();
    variantbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
