// Each kernel of every set against the portable VectorOps operation and the
// plain loop (compiled with -O3 -mavx) at n = 256, 4096 and 2^20, in elements
// per nanosecond; fills and copies against memset and memcpy from 64 bytes
// to 64 MiB, in bytes per nanosecond. After the runs a summary prints each
// result as a ratio to its reference from the same process.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/kernels/plain_loops.h"
#include "kernels/kernel_sets.h"
#ifdef VELORN_BENCH_GENERIC_OPS
#include "engine/vectorops/GenericOps.h"
#endif

namespace kernelbench {
namespace {

using SimdKernels::KernelStatus;

// 64-byte aligned buffers of positive values away from 0 (no special path).
struct Buffers {
    // Sizes are rounded up to a multiple of 64, which aligned_alloc requires of its size: n = 256
    // gives 1024 bytes, n = 1 gives 64.
    explicit Buffers(size_t n) : n(n) {
        for (auto** p : {&a, &b, &c}) {
            *p = static_cast<float*>(std::aligned_alloc(64, (n * 4 + 63) / 64 * 64));
        }
        refill();
    }
    ~Buffers() {
        std::free(a);
        std::free(b);
        std::free(c);
    }
    // a ranges over 1.00..1.96 and b over 1.50..2.38, with periods 97 and 89; c stays within 41e-6
    // of 1. All values are positive, so sqrt and the thresholds see ordinary inputs.
    void refill() {
        for (size_t i = 0; i < n; ++i) {
            a[i] = 1.0f + static_cast<float>(i % 97) * 0.01f;
            b[i] = 1.5f + static_cast<float>(i % 89) * 0.01f;
            // Near 1: repeated in-place division stays far from denormals.
            c[i] = 1.0f + static_cast<float>(static_cast<int>(i % 83) - 41) * 1e-6f;
        }
    }
    size_t n;
    // In the plain loops a is the buffer that gets updated; b and c are only read.
    float *a = nullptr, *b = nullptr, *c = nullptr;
};

// One kernel of one variant: runs it once over buffers of n elements.
using Body = void (*)(Buffers&, int32_t n);

// Entries are matched by position: registerAll takes entry k of every list as the same kernel, so
// each list must keep kLoop's order and size.
struct Variant {
    const char* name;
    Body body;
};

// Variants of each kernel; keep the results from being optimised away.
#define SET_BODIES(NS, BASE)                                                                                     \
    {"setZero", [](Buffers& m, int32_t n) { SimdKernels::NS::setZero(m.a, n); }},                               \
    {"thresholdBelow", [](Buffers& m, int32_t n) { SimdKernels::NS::thresholdBelow(m.a, n, 1.2f, 1.3f); }},     \
    {"thresholdAbove", [](Buffers& m, int32_t n) { SimdKernels::NS::thresholdAbove(m.a, n, 1.8f, 1.7f); }},     \
    {"addConst", [](Buffers& m, int32_t n) { SimdKernels::BASE::addConst(1e-7f, m.a, n); }},                    \
    {"mulConst", [](Buffers& m, int32_t n) { SimdKernels::NS::mulConst(1.0000001f, m.a, n); }},                 \
    {"add", [](Buffers& m, int32_t n) { SimdKernels::BASE::add(m.b, m.a, n); }},                                \
    {"sub", [](Buffers& m, int32_t n) { SimdKernels::BASE::sub(m.b, m.a, n); }},                                \
    {"mul", [](Buffers& m, int32_t n) { SimdKernels::BASE::mul(m.b, m.a, n); }},                                \
    {"mulAcc", [](Buffers& m, int32_t n) { SimdKernels::BASE::mulAcc(m.b, m.c, m.a, n); }},                     \
    {"div", [](Buffers& m, int32_t n) { SimdKernels::NS::div(m.c, m.a, n); }},                                  \
    {"sqrt", [](Buffers& m, int32_t n) { SimdKernels::NS::sqrt(m.a, n); }},                                     \
    {"abs", [](Buffers& m, int32_t n) { SimdKernels::NS::abs(m.a, n); }},                                       \
    {"maxElementwise", [](Buffers& m, int32_t n) { SimdKernels::NS::maxElementwise(m.b, m.a, n); }},            \
    {"mean", [](Buffers& m, int32_t n) { float r; SimdKernels::NS::mean(m.a, n, &r, 1); benchmark::DoNotOptimize(r); }}, \
    {"stdDev", [](Buffers& m, int32_t n) { float r; SimdKernels::NS::stdDev(m.a, n, &r, 1); benchmark::DoNotOptimize(r); }}, \
    {"maxIndex", [](Buffers& m, int32_t n) { float r; int32_t p; SimdKernels::NS::maxIndex(m.a, n, &r, &p); benchmark::DoNotOptimize(p); }}, \
    {"minIndex", [](Buffers& m, int32_t n) { float r; int32_t p; SimdKernels::NS::minIndex(m.a, n, &r, &p); benchmark::DoNotOptimize(p); }}, \
    {"normL2", [](Buffers& m, int32_t n) { float r; SimdKernels::NS::normL2(m.a, n, &r); benchmark::DoNotOptimize(r); }}

// BASE names the set used for addConst, add, sub, mul and mulAcc; NS names the set for the rest.
const std::vector<Variant> kAvx = {SET_BODIES(Avx, Avx)};
const std::vector<Variant> kSse41 = {SET_BODIES(Sse41, Sse41)};
// Sse3 passes Sse41 as BASE, so its addConst, add, sub, mul and mulAcc entries time the Sse41
// functions.
const std::vector<Variant> kSse3 = {SET_BODIES(Sse3, Sse41)};

// The scalar reference of each kernel, called with the same constants as the set bodies; its size
// bounds registerAll's kernel index.
const std::vector<Variant> kLoop = {
    {"setZero", [](Buffers& m, int32_t n) { loopSetZero(m.a, n); }},
    {"thresholdBelow", [](Buffers& m, int32_t n) { loopThresholdBelow(m.a, n, 1.2f, 1.3f); }},
    {"thresholdAbove", [](Buffers& m, int32_t n) { loopThresholdAbove(m.a, n, 1.8f, 1.7f); }},
    {"addConst", [](Buffers& m, int32_t n) { loopAddConst(1e-7f, m.a, n); }},
    {"mulConst", [](Buffers& m, int32_t n) { loopMulConst(1.0000001f, m.a, n); }},
    {"add", [](Buffers& m, int32_t n) { loopAdd(m.b, m.a, n); }},
    {"sub", [](Buffers& m, int32_t n) { loopSub(m.b, m.a, n); }},
    {"mul", [](Buffers& m, int32_t n) { loopMul(m.b, m.a, n); }},
    {"mulAcc", [](Buffers& m, int32_t n) { loopMulAcc(m.b, m.c, m.a, n); }},
    {"div", [](Buffers& m, int32_t n) { loopDiv(m.c, m.a, n); }},
    {"sqrt", [](Buffers& m, int32_t n) { loopSqrt(m.a, n); }},
    {"abs", [](Buffers& m, int32_t n) { loopAbs(m.a, n); }},
    {"maxElementwise", [](Buffers& m, int32_t n) { loopMaxElementwise(m.b, m.a, n); }},
    {"mean", [](Buffers& m, int32_t n) { benchmark::DoNotOptimize(loopMean(m.a, n)); }},
    {"stdDev", [](Buffers& m, int32_t n) { benchmark::DoNotOptimize(loopStdDev(m.a, n)); }},
    {"maxIndex", [](Buffers& m, int32_t n) { float r; benchmark::DoNotOptimize(loopMaxIndex(m.a, n, &r)); }},
    {"minIndex", [](Buffers& m, int32_t n) { float r; benchmark::DoNotOptimize(loopMinIndex(m.a, n, &r)); }},
    {"normL2", [](Buffers& m, int32_t n) { benchmark::DoNotOptimize(loopNormL2(m.a, n)); }},
};

#ifdef VELORN_BENCH_GENERIC_OPS
namespace g = varnel::generic;
// The same kernels and constants as kLoop, in the same order. The portable functions take the
// length last and, for the binary ones, the updated buffer first.
const std::vector<Variant> kGeneric = {
    {"setZero", [](Buffers& m, int32_t n) { g::setZero(m.a, n); }},
    {"thresholdBelow", [](Buffers& m, int32_t n) { g::thresholdBelow(m.a, 1.2f, 1.3f, n); }},
    {"thresholdAbove", [](Buffers& m, int32_t n) { g::thresholdAbove(m.a, 1.8f, 1.7f, n); }},
    {"addConst", [](Buffers& m, int32_t n) { g::addConst(m.a, 1e-7f, n); }},
    {"mulConst", [](Buffers& m, int32_t n) { g::mulConst(m.a, 1.0000001f, n); }},
    {"add", [](Buffers& m, int32_t n) { g::add(m.a, m.b, n); }},
    {"sub", [](Buffers& m, int32_t n) { g::sub(m.a, m.b, n); }},
    {"mul", [](Buffers& m, int32_t n) { g::mul(m.a, m.b, n); }},
    {"mulAcc", [](Buffers& m, int32_t n) { g::mulAcc(m.a, m.b, m.c, n); }},
    {"div", [](Buffers& m, int32_t n) { g::div(m.a, m.c, n); }},
    {"sqrt", [](Buffers& m, int32_t n) { g::sqrt(m.a, n); }},
    {"abs", [](Buffers& m, int32_t n) { g::abs(m.a, n); }},
    {"maxElementwise", [](Buffers& m, int32_t n) { g::maxElementwise(m.a, m.b, n); }},
    {"mean", [](Buffers& m, int32_t n) { float r; g::mean(m.a, &r, n); benchmark::DoNotOptimize(r); }},
    {"stdDev", [](Buffers& m, int32_t n) { float r; g::stdDev(m.a, &r, n); benchmark::DoNotOptimize(r); }},
    {"maxIndex", [](Buffers& m, int32_t n) { float r; int32_t p; g::maxIndex(m.a, &r, &p, n); benchmark::DoNotOptimize(p); }},
    {"minIndex", [](Buffers& m, int32_t n) { float r; int32_t p; g::minIndex(m.a, &r, &p, n); benchmark::DoNotOptimize(p); }},
    // The portable level has no plain norm; rms is the norm over sqrt(n).
    {"normL2", [](Buffers& m, int32_t n) { float r; g::rms(m.a, &r, n); benchmark::DoNotOptimize(r); }},
};
#else
// The portable VectorOps level is not built in this tree: compared with the
// plain loop only.
const std::vector<Variant> kGeneric;
#endif

// Buffers are allocated and filled before the timed loop. Every 4096 calls the data is refilled
// with timing paused, so repeated adds or multiplications cannot keep drifting the values. For
// example, mulConst alone scales a by 1.0000001^4096 ≈ 1.0004 between refills.
void runKernel(benchmark::State& state, Body body) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    Buffers m(static_cast<size_t>(n));
    int64_t rounds = 0;
    for (auto _ : state) {
        body(m, n);
        benchmark::ClobberMemory();
        // Keep the repeated in-place updates away from overflow and
        // denormals: refill outside the timing now and then.
        if (++rounds % 4096 == 0) {
            state.PauseTiming();
            m.refill();
            state.ResumeTiming();
        }
    }
    // Rate in elements per ns: iterations * n / 1e9, divided by seconds through kIsRate.
    state.counters["elem/ns"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n / 1e9, benchmark::Counter::kIsRate);
}

// Sizes come from registerAll as multiples of 64, which aligned_alloc needs. Both buffers are
// written once before timing so their pages exist. src and dst are distinct, so memcpy never
// overlaps. The counter counts destination bytes only.
void runBytes(benchmark::State& state, void (*body)(char* dst, const char* src, int32_t bytes)) {
    const int32_t bytes = static_cast<int32_t>(state.range(0));
    char* dst = static_cast<char*>(std::aligned_alloc(64, static_cast<size_t>(bytes)));
    char* src = static_cast<char*>(std::aligned_alloc(64, static_cast<size_t>(bytes)));
    std::memset(src, 1, static_cast<size_t>(bytes));
    std::memset(dst, 2, static_cast<size_t>(bytes));
    for (auto _ : state) {
        body(dst, src, bytes);
        benchmark::ClobberMemory();
    }
    state.counters["bytes/ns"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * bytes / 1e9, benchmark::Counter::kIsRate);
    std::free(dst);
    std::free(src);
}

struct ByteVariant {
    const char* name;
    void (*body)(char*, const char*, int32_t);
};

// Names start with fill/ or copy/, which Finalize uses to pick memset or memcpy as the reference.
// setZero gets b / 4 floats, which is exact because every size is a multiple of 4. copyBytes takes
// the source first.
const ByteVariant kByteVariants[] = {
    {"fill/memset", [](char* d, const char*, int32_t b) { std::memset(d, 0, static_cast<size_t>(b)); }},
    {"fill/Avx::setZero", [](char* d, const char*, int32_t b) { SimdKernels::Avx::setZero(reinterpret_cast<float*>(d), b / 4); }},
    {"fill/Sse41::setZero", [](char* d, const char*, int32_t b) { SimdKernels::Sse41::setZero(reinterpret_cast<float*>(d), b / 4); }},
    {"fill/Sse3::setZero", [](char* d, const char*, int32_t b) { SimdKernels::Sse3::setZero(reinterpret_cast<float*>(d), b / 4); }},
    {"copy/memcpy", [](char* d, const char* s, int32_t b) { std::memcpy(d, s, static_cast<size_t>(b)); }},
    {"copy/Avx::copyBytes", [](char* d, const char* s, int32_t b) { SimdKernels::Avx::copyBytes(s, d, b); }},
    {"copy/Avx::copyBytesLarge", [](char* d, const char* s, int32_t b) { SimdKernels::Avx::copyBytesLarge(s, d, b); }},
};

// Collects every result and prints the ratios after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Stores the rate under the benchmark name stripped of its /min_time: suffix, e.g.
    // kernel/add/Avx/4096, which is the form Finalize builds references in.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            for (const char* key : {"elem/ns", "bytes/ns"}) {
                auto it = r.counters.find(key);
                if (it == r.counters.end()) continue;
                std::string name = r.benchmark_name();
                const size_t extra = name.find("/min_time:");
                if (extra != std::string::npos) name.erase(extra);
                rates_[name] = it->second.value;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatio to the reference of the same process (>1: faster than the reference)\n");
        // Doubled because memcpy both reads and writes each byte. It is zero when that size did
        // not run, which turns the traffic column off.
        const double memcpyTraffic = 2.0 * lookup("copy/memcpy/4194304"); // bytes read + written per ns
        for (const auto& [name, rate] : rates_) {
            // kernel/<family>/<variant>/<n>, fill/<variant>/<bytes>, copy/<variant>/<bytes>
            const size_t last = name.rfind('/');
            // size keeps its leading '/', e.g. /4096.
            const std::string size = name.substr(last);
            std::string reference;
            if (name.rfind("kernel/", 0) == 0) {
                // Replaces the variant part: for kernel/add/Avx/4096, mid is the '/' before Avx
                // and the reference becomes kernel/add/loop/4096.
                const size_t mid = name.rfind('/', last - 1);
                reference = name.substr(0, mid) + "/loop" + size;
            } else {
                // The first five characters are fill/ or copy/, so copy/Avx::copyBytes/1024
                // becomes copy/memcpy/1024.
                reference = name.substr(0, 5) + (name[0] == 'f' ? "memset" : "memcpy") + size;
            }
            const double ref = lookup(reference);
            // Skips the reference itself and any name whose reference did not run.
            if (reference == name || ref <= 0) continue;
            std::printf("  %-42s %8.3f/ns  x%5.2f vs %s", name.c_str(), rate, rate / ref, reference.c_str());
            // Bytes moved per ns relative to memcpy's at 4 MiB. For example, add at 0.5 elem/ns
            // moves 0.5 * 4 * 3 = 6 bytes/ns; against memcpy's 10 read-plus-written bytes/ns it
            // prints x0.60.
            if (name.rfind("kernel/", 0) == 0 && size == "/1048576" && memcpyTraffic > 0) {
                // The kernel is the text between kernel/ (seven characters) and the next '/'.
                const std::string family = name.substr(7, name.find('/', 7) - 7);
                std::printf("   traffic x%.2f of memcpy 4 MiB", rate * 4.0 * traffic(family) / memcpyTraffic);
            }
            std::printf("\n");
        }
    }

private:
    // Zero stands for absent; the callers treat a non-positive rate as no reference.
    double lookup(const std::string& name) const {
        auto it = rates_.find(name);
        return it == rates_.end() ? 0.0 : it->second;
    }
    // Floats read plus floats written per element.
    static int traffic(const std::string& family) {
        static const std::map<std::string, int> floats = {
            {"setZero", 1}, {"thresholdBelow", 2}, {"thresholdAbove", 2}, {"addConst", 2}, {"mulConst", 2},
            {"add", 3}, {"sub", 3}, {"mul", 3}, {"mulAcc", 4}, {"div", 3}, {"sqrt", 2}, {"abs", 2},
            {"maxElementwise", 3}, {"mean", 1}, {"stdDev", 1}, {"maxIndex", 1}, {"minIndex", 1}, {"normL2", 1}};
        auto it = floats.find(family);
        // An unknown kernel counts as one float per element.
        return it == floats.end() ? 1 : it->second;
    }
    std::map<std::string, double> rates_;
};

// Kernels form the outer loop and sets the inner one, so the variants of one kernel register next
// to each other; an empty kGeneric is skipped. Names are kernel/<kernel>/<set>, to which Arg adds
// /<n>.
void registerAll() {
    const std::pair<const char*, const std::vector<Variant>*> variants[] = {
        {"Avx", &kAvx}, {"Sse41", &kSse41}, {"Sse3", &kSse3}, {"generic", &kGeneric}, {"loop", &kLoop}};
    for (size_t k = 0; k < kLoop.size(); ++k) {
        for (const auto& [label, list] : variants) {
            if (list->empty()) continue;
            const Variant& v = (*list)[k];
            benchmark::RegisterBenchmark((std::string("kernel/") + v.name + "/" + label).c_str(),
                                         [body = v.body](benchmark::State& s) { runKernel(s, body); })
                ->Arg(256)->Arg(4096)->Arg(1 << 20)->MinTime(0.05);
        }
    }
    for (const auto& v : kByteVariants) {
        auto* b = benchmark::RegisterBenchmark(v.name, [body = v.body](benchmark::State& s) { runBytes(s, body); });
        // Eleven sizes, 64, 256, and so on up to 64 MiB, growing by a factor of 4; they include
        // the 4 MiB copy that Finalize's traffic column uses.
        for (int64_t bytes = 64; bytes <= (int64_t{64} << 20); bytes *= 4) b->Arg(bytes);
        b->MinTime(0.05);
    }
}

} // namespace
} // namespace kernelbench

int main(int argc, char** argv) {
    // Flags are parsed here; the benchmarks registered after it are still run by
    // RunSpecifiedBenchmarks, which applies any filter.
    benchmark::Initialize(&argc, argv);
    kernelbench::registerAll();
    kernelbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
