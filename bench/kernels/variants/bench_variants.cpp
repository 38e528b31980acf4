// Variant kernels against their references in the same process: the Avx
// integer fills against memset from 64 bytes to 64 MiB (bytes per ns), and
// per set a clamp, a threshold and an in-place call that changes nothing
// against plain loops compiled with -O3 -mavx (elements per ns), at n = 4096
// and 2^20. The summary after the runs prints each rate as a ratio to its
// reference.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/kernels/variants/variant_loops.h"
#include "kernels/variants/variants.h"

namespace variantbench {
namespace {

// Rounds the byte count up to a multiple of 64, as aligned_alloc needs for a 64-byte alignment: 2
// bytes get 64 and 65 bytes get 128. Blocks from here are released with std::free.
template <class T> T* allocate(size_t n) {
    return static_cast<T*>(std::aligned_alloc(64, (n * sizeof(T) + 63) / 64 * 64));
}

// ---- fills ---------------------------------------------------------------------

using FillBody = void (*)(char* dst, int32_t bytes);

// Each entry writes the same number of bytes. The 16- and 32-bit fills take element counts, so a
// 4096-byte run passes 2048 and 1024. These counts are exact because every registered size is a
// multiple of 4. The entry named memset is the reference that the ratio summary divides by.
const std::pair<const char*, FillBody> kFills[] = {
    {"memset", [](char* d, int32_t b) { std::memset(d, 0x5A, static_cast<size_t>(b)); }},
    {"fillU8", [](char* d, int32_t b) { SimdKernels::Avx::fillU8(0x5A, reinterpret_cast<uint8_t*>(d), b); }},
    {"fillI16", [](char* d, int32_t b) { SimdKernels::Avx::fillI16(0x5A5A, reinterpret_cast<int16_t*>(d), b / 2); }},
    {"fillI32",
     [](char* d, int32_t b) { SimdKernels::Avx::fillI32(0x5A5A5A5A, reinterpret_cast<int32_t*>(d), b / 4); }},
};

// Rate is bytes per nanosecond. The counter holds iterations times bytes over 1e9, and kIsRate
// divides it by the elapsed seconds. So 1,000,000 runs of 4096 bytes in one second report 4.096.
void runFill(benchmark::State& state, FillBody body) {
    const int32_t bytes = static_cast<int32_t>(state.range(0));
    char* dst = allocate<char>(static_cast<size_t>(bytes));
    std::memset(dst, 0, static_cast<size_t>(bytes)); // pages mapped before the timing
    for (auto _ : state) {
        body(dst, bytes);
        // Makes the filled memory count as observed, so the compiler cannot drop or merge the
        // repeated fills.
        benchmark::ClobberMemory();
    }
    state.counters["rate"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * bytes / 1e9, benchmark::Counter::kIsRate);
    std::free(dst);
}

// ---- element-wise kernels ------------------------------------------------------------

struct Arrays {
    // The arrays are built once per benchmark, outside the timed loop. i16 spans -1000 to 999 (i =
    // 1 gives 7919 % 2000 - 1000 = 919), so the clamp at 250 changes only part of it. f64 spans
    // -5.0 to 4.99, around the threshold level 0.5.
    explicit Arrays(size_t n)
        : n(n), i16(allocate<int16_t>(n)), i16Out(allocate<int16_t>(n)), f64(allocate<double>(n)),
          f64Out(allocate<double>(n)), i32(allocate<int32_t>(n)) {
        for (size_t i = 0; i < n; ++i) {
            i16[i] = static_cast<int16_t>((i * 7919) % 2000 - 1000);
            f64[i] = static_cast<double>((i * 104729) % 1000) * 0.01 - 5.0;
            // i32 runs from 100 to 1099, so every timed iteration of the in-place call sees the
            // same input as the first.
            i32[i] = static_cast<int32_t>(i % 1000) + 100; // all above the level: nothing changes
        }
        // Zeroing the outputs maps their pages before the timing, as runFill does.
        std::memset(i16Out, 0, n * sizeof(int16_t));
        std::memset(f64Out, 0, n * sizeof(double));
    }
    ~Arrays() {
        std::free(i16);
        std::free(i16Out);
        std::free(f64);
        std::free(f64Out);
        std::free(i32);
    }
    size_t n;
    int16_t *i16, *i16Out;
    double *f64, *f64Out;
    int32_t* i32;
};

using KernelBody = void (*)(Arrays&, int32_t n);

// One row per instruction set. set becomes the second part of each benchmark name.
struct SetKernels {
    const char* set;
    KernelBody clamp, threshold, noChange;
};

// #NS turns the namespace into the set name. thresholdBelowF64 gets level and value through
// pointers, while the loop row passes the same 0.5 and -1.0 by value.
#define VARIANT_BENCH_SET(NS)                                                                                          \
    SetKernels {                                                                                                       \
#NS, [](Arrays& a, int32_t n) { SimdKernels::NS::clampI16(250, a.i16, a.i16Out, n, 1); },               \
            [](Arrays& a, int32_t n) {                                                                         \
                const double level = 0.5, value = -1.0;                                                        \
                SimdKernels::NS::thresholdBelowF64(a.f64, a.f64Out, n, &level, &value);                       \
            },                                                                                                 \
            [](Arrays& a, int32_t n) { SimdKernels::NS::clampBelowI32InPlace(a.i32, n, 50); }              \
    }

// The loop row is the reference for each family. Its bound 250, threshold 0.5 with value -1.0, and
// in-place level 50 match the set rows, so each ratio compares equal work.
const SetKernels kSets[] = {
    VARIANT_BENCH_SET(Avx),
    VARIANT_BENCH_SET(Sse41),
    VARIANT_BENCH_SET(Sse3),
    {"loop", [](Arrays& a, int32_t n) { loopClampI16Upper(250, a.i16, a.i16Out, n); },
     [](Arrays& a, int32_t n) { loopThresholdBelowF64(a.f64, a.f64Out, n, 0.5, -1.0); },
     [](Arrays& a, int32_t n) { loopClampBelowI32InPlace(a.i32, n, 50); }},
};

// Rate is elements per nanosecond, derived as in runFill. At n = 1 << 20, each iteration adds
// 1,048,576 elements to the count.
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
    // Prints as the console reporter does, then stores each run's rate under its name. Any
    // /min_time: suffix is cut off, so the key is <group>/<variant>/<size> and matches the names
    // Finalize builds. A later run with the same key replaces the earlier value.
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
    // Builds each reference by keeping the first and last parts of the name and putting memset or
    // loop between them. So clampI16/Avx/4096 pairs with clampI16/loop/4096, and
    // fill/fillI32/65536 pairs with fill/memset/65536. Three kinds of entry are skipped: those
    // whose reference did not run, the references themselves, and those whose reference rate is
    // not positive, which keeps the division away from zero.
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatio to the reference of the same process (>1: faster than the reference)\n");
        for (const auto& [name, rate] : rates_) {
            const size_t first = name.find('/'), last = name.rfind('/');
            const std::string group = name.substr(0, first);
            const std::string reference = group + (group == "fill" ? "/memset" : "/loop") + name.substr(last);
            const auto ref = rates_.find(reference);
            if (ref == rates_.end() || reference == name || ref->second <= 0) {
                continue;
            }
            std::printf("  %-36s %9.3f/ns  x%5.2f vs %s\n", name.c_str(), rate, rate / ref->second, reference.c_str());
        }
    }

  private:
    // std::map keeps the summary in name order.
    std::map<std::string, double> rates_;
};

// Fill sizes run 64, 256, and so on up to 64 MiB: eleven sizes from 2^6 to 2^26. The init-capture
// copies the function pointer into the lambda.
void registerAll() {
    for (const auto& [name, body] : kFills) {
        auto* b = benchmark::RegisterBenchmark((std::string("fill/") + name).c_str(),
                                               [body = body](benchmark::State& s) { runFill(s, body); });
        for (int64_t bytes = 64; bytes <= (int64_t{64} << 20); bytes *= 4) {
            b->Arg(bytes);
        }
        b->MinTime(0.05);
    }
    for (const SetKernels& s : kSets) {
        const std::pair<const char*, KernelBody> kernels[] = {
            {"clampI16", s.clamp}, {"thresholdBelowF64", s.threshold}, {"clampBelowI32InPlaceNoChange", s.noChange}};
        // Names are <family>/<set>, and each Arg adds /<n>. So the family is the group Finalize
        // reads, and its reference is <family>/loop/<n>.
        for (const auto& [family, body] : kernels) {
            benchmark::RegisterBenchmark((std::string(family) + "/" + s.set).c_str(),
                                         [body = body](benchmark::State& st) { runKernel(st, body); })
                ->Arg(4096)
                ->Arg(1 << 20)
                ->MinTime(0.05);
        }
    }
}

} // namespace
} // namespace variantbench

int main(int argc, char** argv) {
    // Initialize takes the library's flags out of argv. Registration has to come before
    // RunSpecifiedBenchmarks, which reports through RatioReporter so that the ratio summary
    // follows the usual table.
    benchmark::Initialize(&argc, argv);
    variantbench::registerAll();
    variantbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
