// The split-complex forward FFT of every set over its sizes from 64 values
// against the single-precision library's split transform (FFTW_MEASURE, out
// of place) and the set's own complex kernel of the real FFT (interleaved)
// at the same size; the Sse41 eight-column transform (two four-column calls
// and a combine) against its one-call kernel, N = 2^12 .. 2^17. A summary
// prints each time as a ratio to its reference, measured in the same run.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/kernels/ratio_reporter.h"
#include "kernels/fft/fft_kernels.h"
#include "kernels/fft/fft_split_complex.h"
#include "kernels/fft/fft_sse.h"

namespace {

using TwiddleBuilder = void* (*)(int32_t, const float*, int32_t, void*);
using SplitFn = void (*)(const float*, const float*, float*, float*, int32_t, const float*, const int32_t*, float*);
using RadixFn = void (*)(const float*, float*, int64_t, const float*, const int32_t*, float*);

// 32-byte aligned floats.
struct Floats {
    std::vector<float> storage;
    float* p;
    // Keeps 8 extra floats so that rounding the start up to 32 bytes, which skips at most 7
    // floats, still leaves count usable floats.
    explicit Floats(size_t count) : storage(count + 8), p(align(storage.data())) {}
    static float* align(float* q) {
        // Adds 31 and clears the low five bits: an address ending in 0x04 moves 28 bytes to the
        // next multiple of 32.
        return reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(q) + 31) & ~uintptr_t{31});
    }
};

// The tables of 2^h values as the setup of order h + 1 builds them.
struct Tables {
    Floats twiddles;
    std::vector<int32_t> bitReverse;
    // twiddles gets 2 * 2^h floats and bitReverse 2^h / 4 + 16 entries.
    Tables(int32_t h, TwiddleBuilder build) : twiddles(size_t{2} << h), bitReverse((size_t{1} << h) / 4 + 16) {
        const int32_t order = h + 1;
        std::vector<float> sine;
        const float* source = SimdKernels::QuarterSineTable;
        int32_t sourceOrder = 10;
        // Up to order 10 the fixed QuarterSineTable is used; beyond that, a table of the order is
        // built in an aligned local vector, e.g. h = 12 gives order 13 and 2^13 / 4 + 16 = 2064
        // floats. That vector is gone when the constructor returns, so only what build wrote to
        // twiddles is kept.
        if (order > 10) {
            sine.resize((size_t{1} << order) / 4 + 16);
            source = Floats::align(sine.data());
            SimdKernels::fftSineTable(order, const_cast<float*>(source));
            sourceOrder = order;
        }
        build(h, source, sourceOrder, twiddles.p);
        SimdKernels::fftBitReverseTable(h, bitReverse.data());
    }
};

// last is the largest h the set is benchmarked at; runs says whether this CPU can execute the set.
struct SplitSet {
    const char* name;
    bool (*runs)();
    int32_t last;
    TwiddleBuilder twiddles;
    SplitFn split;
    RadixFn radix;
};

bool haveAvx() { return __builtin_cpu_supports("avx"); }
bool haveSse41() { return __builtin_cpu_supports("sse4.1"); }
bool always() { return true; }

const SplitSet kSets[] = {
    {"Avx", haveAvx, 18, SimdKernels::Avx::fftRadixTwiddles, SimdKernels::Avx::fftSplitForward,
     SimdKernels::Avx::fftRadixForward},
    {"Sse41", haveSse41, 17, SimdKernels::Sse41::fftBuildRadixTwiddles, SimdKernels::Sse41::fftSplitForward,
     SimdKernels::Sse41::fftRadixForward},
    {"Sse3", always, 17, SimdKernels::Sse3::fftBuildRadixTwiddles, SimdKernels::Sse3::fftSplitForward,
     SimdKernels::Sse3::fftRadixForward},
};

void fill(float* p, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Values (i * 37 mod 23 - 11) / 8, in -11/8 .. 11/8, the same on every run.
        p[i] = static_cast<float>(static_cast<int>((i * 37) % 23) - 11) / 8.0f;
    }
}

void benchSplit(benchmark::State& state, const SplitSet& s, int32_t h) {
    const size_t n = size_t{1} << h;
    // Tables and buffers are set up before the timed loop, so only the transform is measured; work
    // is 2n floats of scratch.
    const Tables t(h, s.twiddles);
    Floats re(n), im(n), dstRe(n), dstIm(n), work(2 * n);
    fill(re.p, n);
    fill(im.p, n);
    for (auto _ : state) {
        s.split(re.p, im.p, dstRe.p, dstIm.p, int32_t(n), t.twiddles.p, t.bitReverse.data(), work.p);
        benchmark::ClobberMemory();
    }
}

void benchComplex(benchmark::State& state, const SplitSet& s, int32_t h) {
    const size_t n = size_t{1} << h;
    const Tables t(h, s.twiddles);
    // The same n values interleaved, 2n floats.
    Floats src(2 * n), dst(2 * n), work(2 * n);
    fill(src.p, 2 * n);
    for (auto _ : state) {
        s.radix(src.p, dst.p, int64_t(n), t.twiddles.p, t.bitReverse.data(), work.p);
        benchmark::ClobberMemory();
    }
}

void benchLibrary(benchmark::State& state, int32_t h) {
    const int n = 1 << h;
    float* buffers = fftwf_alloc_real(4 * static_cast<size_t>(n));
    float *re = buffers, *im = buffers + n, *outRe = buffers + 2 * n, *outIm = buffers + 3 * n;
    fftwf_iodim dim{n, 1, 1};
    // One rank-1 split transform of n values with unit strides and no batch dimension; the input
    // is filled only after planning, since FFTW_MEASURE overwrites the arrays while it plans.
    fftwf_plan plan = fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, re, im, outRe, outIm, FFTW_MEASURE);
    fill(re, size_t(n));
    fill(im, size_t(n));
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(buffers);
}

// Two four-column calls and one split combine over all m columns.
void benchEightColumns(benchmark::State& state, int32_t h) {
    // With h = 12: n = 4096, m = 512, and a column table of order 9.
    const size_t n = size_t{1} << h, m = n / 8;
    const Tables t(h, SimdKernels::Sse41::fftBuildRadixTwiddles);
    std::vector<int32_t> columnBits(m / 4 + 16);
    SimdKernels::fftBitReverseTable(h - 3, columnBits.data());
    Floats re(n), im(n), dstRe(n), dstIm(n), blocks(2 * n);
    fill(re.p, n);
    fill(im.p, n);
    const float* tw = t.twiddles.p;
    for (auto _ : state) {
        // The two calls start 4 floats apart in re and im and write the two halves of blocks, 8m
        // floats each of its 16m.
        SimdKernels::Sse41::fftSplitColumnsForward(re.p, im.p, blocks.p, int64_t(m), tw, columnBits.data());
        SimdKernels::Sse41::fftSplitColumnsForward(re.p + 4, im.p + 4, blocks.p + 8 * m, int64_t(m), tw,
                                                   columnBits.data());
        // The combine reads twiddles from offset 2 * (m - 4), which is 2016 for m = 512.
        SimdKernels::Sse41::fftSplitCombine8Forward(blocks.p, dstRe.p, dstIm.p, int64_t(m), int32_t(m),
                                                    tw + 2 * (m - 4));
        benchmark::ClobberMemory();
    }
}

// Pairs (benchmark, its reference) of the summary.
velornbench::RatioReporter::Pairs& references() {
    // A function-local static, built on first use; main fills it before the reporter is
    // constructed from it.
    static velornbench::RatioReporter::Pairs r;
    return r;
}

void add(const std::string& name, std::function<void(benchmark::State&)> fn) {
    // Each benchmark runs for at least 0.05 s.
    benchmark::RegisterBenchmark(name.c_str(), [fn](benchmark::State& state) { fn(state); })->MinTime(0.05);
}

// h = 12 gives "4096".
std::string sizeName(int32_t h) { return std::to_string(int64_t{1} << h); }

} // namespace

int main(int argc, char** argv) {
    for (int32_t h = 6; h <= 18; ++h) {
        // The library reference is registered for every h from 6 to 18, even where no set runs.
        const std::string library = "split/" + sizeName(h) + "/library";
        add(library, [h](benchmark::State& s) { benchLibrary(s, h); });
        for (const SplitSet& set : kSets) {
            // Skips sets the CPU lacks and sizes above a set's last, so Avx reaches 2^18 and the
            // others 2^17.
            if (!set.runs() || h > set.last) {
                continue;
            }
            const std::string split = "split/" + sizeName(h) + "/" + set.name;
            const std::string interleaved = split + "-interleaved";
            // &set refers into kSets, which has static storage, so the reference outlives this
            // loop.
            add(split, [&set, h](benchmark::State& s) { benchSplit(s, set, h); });
            add(interleaved, [&set, h](benchmark::State& s) { benchComplex(s, set, h); });
            // Each split time is reported against both the library and the set's own interleaved
            // kernel.
            references().push_back({split, library});
            references().push_back({split, interleaved});
        }
    }
    // The eight-column comparison exists only for Sse41, so it is registered only where the CPU
    // has it.
    if (haveSse41()) {
        const SplitSet& sse41 = kSets[1];
        for (int32_t h = 12; h <= 17; ++h) {
            const std::string one = "eight/" + sizeName(h) + "/one-call";
            const std::string columns = "eight/" + sizeName(h) + "/columns";
            add(one, [&sse41, h](benchmark::State& s) { benchSplit(s, sse41, h); });
            add(columns, [h](benchmark::State& s) { benchEightColumns(s, h); });
            references().push_back({columns, one});
        }
    }
    benchmark::Initialize(&argc, argv);
    velornbench::RatioReporter reporter(references());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
