// The real forward FFTs side by side in one run, each against the
// single-precision library transform of the same size (FFTW_MEASURE plans
// up to order 20, FFTW_ESTIMATE above):
// - the kernel sets' transforms (fftForward, out of place, caller's work
//   buffer; every set over orders 5 to 26, the blocked path from 18, 19
//   and 20; VELORN_BENCH_FFT_LAST_ORDER=29 runs to 29, memory permitting)
//   and the library, as throughput and as time ratios;
// - at 4096 points also the portable transform (through its class);
// - the engine's FFT objects at 4096 points: the AVX, SSE4, SSE3 and SSE2
//   classes against CvrlfFFTGen::forward (all copy the block in; no window);
// - the Hann-windowed frame at 4096 points: each set's windowed forward
//   against a windowed copy followed by its plain forward (the same bits),
//   and the engine's frame transform (the level's FFT object made by
//   vectorOps.fftCreate with a Hann window) at each vector level.
#include "engine/ComponentStatus.h"
#include "engine/fft/CvrlfFFTAVX.h"
#include "engine/fft/CvrlfFFTGen.h"
#include "engine/fft/CvrlfFFTSSE.h"
#include "engine/fft/CvrlfFFT_If.h"
#include "engine/vectorops/VectorOps.h"
#include "kernels/fft/fft_kernels.h"
#include "kernels/fft/fft_sse.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 4096;
constexpr int kFirstOrder = 5;
constexpr int kLastMeasuredOrder = 20;

// The last order run: 26, or VELORN_BENCH_FFT_LAST_ORDER (12 to 29).
int lastOrder()
{
    // Unset gives 26. A value that atoi reads as out of range is clamped: "40" gives 29, "8" gives
    // 12, and a non-number reads as 0 and becomes 12. So the last order is always at least 12 and
    // the 4096-point library run is always registered.
    const char* v = std::getenv("VELORN_BENCH_FFT_LAST_ORDER");
    return v == nullptr ? 26 : std::clamp(std::atoi(v), 12, 29);
}

std::vector<float> randomBlock(int n)
{
    // The fixed seed gives every benchmark of the same size identical input, so a kernel and the
    // library at one order transform the same samples.
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(static_cast<size_t>(n));
    for (float& x : v)
        x = dist(rng);
    return v;
}

bool haveAvx()
{
    // Both tests use a GCC/Clang builtin. The SSE3 and SSE2 paths use always, so they are never
    // skipped on a processor check.
    return __builtin_cpu_supports("avx");
}

bool haveSse41()
{
    return __builtin_cpu_supports("sse4.1");
}

bool always()
{
    return true;
}

// A kernel set's entry points and the orders it runs.
struct KernelSet {
    const char* name;
    int lastOrder;
    bool (*supported)();
    SimdKernels::KernelStatus (*getSizes)(int32_t, int32_t, int32_t, int32_t*, int32_t*, int32_t*);
    SimdKernels::KernelStatus (*init)(SimdKernels::FftSpec**, int32_t, int32_t, int32_t, uint8_t*, uint8_t*);
    SimdKernels::KernelStatus (*forward)(const float*, float*, const SimdKernels::FftSpec*, uint8_t*);
    SimdKernels::KernelStatus (*forwardWindowed)(const float*, const float*, float*, const SimdKernels::FftSpec*,
                                                 uint8_t*);
};

// The order of entries fixes the order of registration and of the columns in both printed tables.
const KernelSet kSets[] = {
    {"Avx", 29, haveAvx, SimdKernels::Avx::fftGetSizes, SimdKernels::Avx::fftInit, SimdKernels::Avx::fftForward,
     SimdKernels::Avx::fftForwardWindowed},
    {"Sse41", 29, haveSse41, SimdKernels::Sse41::fftGetSizes, SimdKernels::Sse41::fftInit,
     SimdKernels::Sse41::fftForward, SimdKernels::Sse41::fftForwardWindowed},
    {"Sse3", 29, always, SimdKernels::Sse3::fftGetSizes, SimdKernels::Sse3::fftInit, SimdKernels::Sse3::fftForward,
     SimdKernels::Sse3::fftForwardWindowed},
};

void BM_Library(benchmark::State& state)
{
    // range(0) is the order: order 12 gives n = 4096 and a half spectrum of 2049 complex bins.
    const int n = 1 << state.range(0);
    const std::vector<float> block = randomBlock(n);
    float* in = fftwf_alloc_real(static_cast<size_t>(n));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
    // FFTW_MEASURE planning overwrites in and out. That is why the block is copied into in only
    // after the plan is made.
    fftwf_plan plan =
        fftwf_plan_dft_r2c_1d(n, in, out, state.range(0) <= kLastMeasuredOrder ? FFTW_MEASURE : FFTW_ESTIMATE);
    std::copy(block.begin(), block.end(), in);
    for (auto _ : state) {
        fftwf_execute(plan);
        // DoNotOptimize and ClobberMemory keep the compiler from dropping or hoisting the
        // transform out of the loop.
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    // One item is one input sample, so items per second read as samples per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

// Record, init buffer and work buffer of the reported sizes.
struct KernelRecord {
    KernelRecord(const KernelSet& set, int order)
    {
        int32_t s = 0, i = 0, w = 0;
        // A status of 0 means success. If getSizes fails, the && below skips init and ok stays
        // false.
        ok = set.getSizes(order, SimdKernels::kFftScaleNone, 1, &s, &i, &w) == 0;
        spec.resize(size_t(s));
        // One extra byte each means data() points at storage even when a reported size is 0.
        init.resize(size_t(i) + 1);
        work.resize(size_t(w) + 1);
        ok = ok && set.init(&record, order, SimdKernels::kFftScaleNone, 1, spec.data(), init.data()) == 0;
    }
    bool ok = false;
    std::vector<uint8_t> spec, init, work;
    SimdKernels::FftSpec* record = nullptr;
};

// Times fftForward at one order, out of place, using the record's work buffer.
void kernelForward(benchmark::State& state, const KernelSet& set)
{
    if (!set.supported()) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    const int order = static_cast<int>(state.range(0));
    const int n = 1 << order;
    KernelRecord r(set, order);
    if (!r.ok) {
        state.SkipWithError("init failed");
        return;
    }
    const std::vector<float> block = randomBlock(n);
    float* out = fftwf_alloc_real(static_cast<size_t>(n)); // 32-byte aligned, like the library's
    // One untimed call checks the status first, so a size the kernel refuses is skipped rather
    // than timed. The loop below ignores the status.
    if (set.forward(block.data(), out, r.record, r.work.data()) != 0) {
        state.SkipWithError("transform refused");
        fftwf_free(out);
        return;
    }
    for (auto _ : state) {
        set.forward(block.data(), out, r.record, r.work.data());
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    fftwf_free(out);
}

// 4096 floats, 32-byte aligned, like the engine's frame buffers.
struct AlignedBlock {
    explicit AlignedBlock(const std::vector<float>& v) : p(fftwf_alloc_real(v.size()))
    {
        std::copy(v.begin(), v.end(), p);
    }
    ~AlignedBlock() { fftwf_free(p); }
    // The window is 4096 points, matching the order-12 record used by windowedFrame.
    AlignedBlock(const AlignedBlock&) = delete;
    AlignedBlock& operator=(const AlignedBlock&) = delete;
    float* p;
};

std::vector<float> hannWindow()
{
    std::vector<float> w(kSize);
    varnel::fillWindow(w.data(), kSize, varnel::kWindowHann);
    return w;
}

// A Hann-windowed frame of 4096 points: the windowed copy then the plain
// transform (copy true), or the windowed forward.
void windowedFrame(benchmark::State& state, const KernelSet& set, bool copy)
{
    if (!set.supported()) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    // Order 12 is 1 << 12 = kSize points.
    KernelRecord r(set, 12);
    // input and out start as zeroed blocks; block and window come from the helpers.
    const AlignedBlock block{randomBlock(kSize)}, window{hannWindow()}, input{std::vector<float>(kSize)},
        out{std::vector<float>(kSize)};
    for (auto _ : state) {
        if (copy) {
            // The multiply is inside the timed loop, so the copy path pays for windowing plus the
            // plain forward.
            for (int i = 0; i < kSize; ++i)
                input.p[i] = block.p[i] * window.p[i];
            // This barrier makes the windowed stores complete before forward reads input.
            benchmark::ClobberMemory();
            set.forward(input.p, out.p, r.record, r.work.data());
        } else {
            set.forwardWindowed(block.p, window.p, out.p, r.record, r.work.data());
        }
        benchmark::DoNotOptimize(out.p);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize);
}

// The engine's frame transform at a vector level (run from the best level
// down: initVectorOps only lowers it).
void BM_FrameTransform4096(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    // Levels run 6, 5, 4, 3, 0 so each request can only lower the level. A level the processor
    // lacks leaves currentVectorOpsLevel different, and the run is skipped.
    varnel::initVectorOps(level);
    if (varnel::currentVectorOpsLevel() != level) {
        state.SkipWithError("level not available on this processor");
        return;
    }
    varnel::CvrlfFFT_If* fft = nullptr;
    if (varnel::vectorOps.fftCreate(&fft, kSize, 1, varnel::kWindowHann) != varnel::kStatusOk) {
        state.SkipWithError("create failed");
        return;
    }
    const AlignedBlock block{randomBlock(kSize)}, out{std::vector<float>(kSize)};
    for (auto _ : state) {
        // The destination comes first: forward(out, in).
        fft->forward(out.p, block.p);
        benchmark::DoNotOptimize(out.p);
        benchmark::ClobberMemory();
    }
    // fftDestroy takes the pointer's address.
    varnel::vectorOps.fftDestroy(&fft);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize);
}

template <class Fft>
void forwardThroughClass(benchmark::State& state)
{
    varnel::CvrlfFFT_If* fft = nullptr;
    // A rectangular window makes this a plain transform, comparable with CvrlfFFTGen::forward.
    if (Fft::create(&fft, kSize, 1, varnel::kWindowRectangular) != varnel::kStatusOk) {
        state.SkipWithError("create failed");
        return;
    }
    const std::vector<float> block = randomBlock(kSize);
    std::vector<float> spectrum(kSize);
    for (auto _ : state) {
        fft->forward(spectrum.data(), block.data());
        benchmark::DoNotOptimize(spectrum.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize);
    Fft::destroy(&fft);
}

void BM_PortableClassForward4096(benchmark::State& state)
{
    forwardThroughClass<varnel::CvrlfFFTGen>(state);
}
// BENCHMARK registers at static initialisation, so the class benchmarks run before everything main
// registers. Google Benchmark runs in registration order.
BENCHMARK(BM_PortableClassForward4096);

template <class Fft>
void classForward(benchmark::State& state, bool (*supported)())
{
    // Skips with an error rather than executing instructions the processor lacks.
    if (!supported()) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    forwardThroughClass<Fft>(state);
}
void BM_AvxClassForward4096(benchmark::State& state)
{
    classForward<varnel::CvrlfFFTAVX>(state, haveAvx);
}
BENCHMARK(BM_AvxClassForward4096);

void BM_Sse4ClassForward4096(benchmark::State& state)
{
    classForward<varnel::CvrlfFFTSSE4>(state, haveSse41);
}
BENCHMARK(BM_Sse4ClassForward4096);

void BM_Sse3ClassForward4096(benchmark::State& state)
{
    classForward<varnel::CvrlfFFTSSE3>(state, always);
}
BENCHMARK(BM_Sse3ClassForward4096);

void BM_Sse2ClassForward4096(benchmark::State& state)
{
    classForward<varnel::CvrlfFFTSSE2>(state, always);
}
BENCHMARK(BM_Sse2ClassForward4096);

// Keeps the console output and notes the time per iteration of each
// benchmark: the median when repetitions are asked for, else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // run_name.str() includes the argument, e.g. "BM_Library/12". main builds its lookup names in
    // that same form.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            // With repetitions, only the median aggregate is kept. Other aggregates such as the
            // mean are ignored.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                median[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
                single[name] = run.GetAdjustedRealTime();
        }
        // Forwards the runs so the normal console table still prints.
        ConsoleReporter::ReportRuns(runs);
    }
    // Returns 0.0 for a name never recorded. Every caller tests for a positive time before
    // dividing.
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

// For example "BM_AvxKernel". Registration and the table lookups both use this, so the names
// always agree.
std::string kernelName(const KernelSet& set)
{
    return std::string("BM_") + set.name + "Kernel";
}

} // namespace

int main(int argc, char** argv)
{
    // Read once, so registration and the printed table cover the same orders.
    const int last = lastOrder();
    // DenseRange registers every order from 5 to last, one benchmark per order.
    benchmark::RegisterBenchmark("BM_Library", BM_Library)->DenseRange(kFirstOrder, last);
    for (const KernelSet& set : kSets)
        benchmark::RegisterBenchmark(kernelName(set).c_str(), kernelForward, set)
            ->DenseRange(kFirstOrder, std::min(last, set.lastOrder));
    for (const KernelSet& set : kSets) {
        benchmark::RegisterBenchmark((std::string("BM_") + set.name + "WindowCopyThenForward4096").c_str(),
                                     windowedFrame, set, true);
        benchmark::RegisterBenchmark((std::string("BM_") + set.name + "WindowedForward4096").c_str(), windowedFrame,
                                     set, false);
    }
    // Last: it lowers the vector level.
    benchmark::RegisterBenchmark("BM_FrameTransform4096", BM_FrameTransform4096)->Arg(6)->Arg(5)->Arg(4)->Arg(3)->Arg(0);
    // Parses --benchmark_* flags such as --benchmark_repetitions, which makes the median path in
    // RatioReporter apply.
    benchmark::Initialize(&argc, argv);
    // Any flag left unparsed ends the program with status 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nreal forward FFT, time / library time (lower is faster); Msamples/s\n");
    std::printf("order");
    for (const KernelSet& set : kSets)
        std::printf(" %9s", set.name);
    std::printf("   library");
    for (const KernelSet& set : kSets)
        std::printf(" %9s", set.name);
    std::printf("\n");
    for (int order = kFirstOrder; order <= last; ++order) {
        const std::string arg = "/" + std::to_string(order);
        // If the library time for an order is missing, for example filtered out, that row is not
        // printed.
        const double library = reporter.perIteration("BM_Library" + arg);
        if (library <= 0.0)
            continue;
        std::printf("%5d", order);
        for (const KernelSet& set : kSets) {
            const double kernel = reporter.perIteration(kernelName(set) + arg);
            // A kernel at 15000 ns against the library at 20000 ns prints 0.75.
            if (kernel > 0.0)
                std::printf(" %9.2f", kernel / library);
            else
                std::printf(" %9s", "-");
        }
        // Times are in nanoseconds, so samples / ns × 1e3 gives Msamples/s. For example, 4096
        // points in 20000 ns prints 205.
        std::printf(" %9.0f", double(1 << order) / library * 1e3);
        for (const KernelSet& set : kSets) {
            const double kernel = reporter.perIteration(kernelName(set) + arg);
            if (kernel > 0.0)
                std::printf(" %9.0f", double(1 << order) / kernel * 1e3);
            else
                std::printf(" %9s", "-");
        }
        std::printf("\n");
    }
    // Order 12 is the 4096-point size. This single library time is the reference for every ratio
    // below.
    const double library = reporter.perIteration("BM_Library/12");
    const double portable = reporter.perIteration("BM_PortableClassForward4096");
    if (portable > 0.0 && library > 0.0)
        std::printf("portable class / library, 4096 forward: %.2f\n", portable / library);
    // These names must match the four BM_*ClassForward4096 registrations.
    for (const char* cls : {"Avx", "Sse4", "Sse3", "Sse2"}) {
        const double t = reporter.perIteration(std::string("BM_") + cls + "ClassForward4096");
        if (t > 0.0 && library > 0.0 && portable > 0.0)
            std::printf("%s class, 4096 forward: / library %.2f, / portable class %.2f\n", cls, t / library,
                        t / portable);
    }
    std::printf("\nHann-windowed 4096 frame, ns: windowed copy + forward, windowed forward (ratio), / library\n");
    for (const KernelSet& set : kSets) {
        const double copy = reporter.perIteration(std::string("BM_") + set.name + "WindowCopyThenForward4096");
        const double fused = reporter.perIteration(std::string("BM_") + set.name + "WindowedForward4096");
        // A ratio in parentheses below 1 means the windowed forward beats a windowed copy plus a
        // plain forward.
        if (copy > 0.0 && fused > 0.0 && library > 0.0)
            std::printf("%6s %8.0f %8.0f (%.3f)  %.2f\n", set.name, copy, fused, fused / copy, fused / library);
    }
    // Same levels and order as the registration, so each lookup name matches
    // "BM_FrameTransform4096/<level>".
    for (int level : {6, 5, 4, 3, 0}) {
        const double t = reporter.perIteration("BM_FrameTransform4096/" + std::to_string(level));
        if (t > 0.0 && library > 0.0)
            std::printf("frame transform at level %d: %.0f ns, / library %.2f\n", level, t, t / library);
    }
    return 0;
}
