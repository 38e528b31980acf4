// Analysis speed of one engine instance over 60 s of stereo 44.1 kHz audio
// (create, blocks of 1024 frames, the two results), and the peak memory of
// one instance including its set-up.
//
//   bench_pipeline [--level=N] [--runs=N]
//     --level: the highest vector operations level (default: the best the
//              processor has); --runs: timed runs, the best is shown (default
//              10; more for a profile, where making the audio is then a small
//              part)

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/vELORnIf.h"
#include "engine/vectorops/EngineMemory.h"
#include "engine/vectorops/VectorOps.h"
#include "bench/engine/BenchAudio.h"

namespace {

// Live bytes of engine memory and of global new, while measuring.
bool measuring = false;
size_t liveBytes = 0;
size_t peakBytes = 0;

void note(long long delta)
{
    if (!measuring)
        return;
    liveBytes += static_cast<size_t>(delta);
    peakBytes = std::max(peakBytes, liveBytes);
}

varnel::AllocationHooks platformHooks;

void* countedAllocate(size_t bytes, int32_t alignment)
{
    void* block = platformHooks.allocate(bytes, alignment);
    if (block != nullptr)
        note(static_cast<long long>(malloc_usable_size(block)));
    return block;
}

void countedFree(void* block)
{
    if (block != nullptr)
        note(-static_cast<long long>(malloc_usable_size(block)));
    platformHooks.free(block);
}

} // namespace

void* operator new(size_t bytes)
{
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (p == nullptr)
        throw std::bad_alloc();
    note(static_cast<long long>(malloc_usable_size(p)));
    return p;
}

void operator delete(void* p) noexcept
{
    if (p != nullptr)
        note(-static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    operator delete(p);
}

int main(int argc, char** argv)
{
    using namespace varnel;
    int runs = 10;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--level=", 8) == 0) {
            initVectorOps(std::atoi(argv[i] + 8));
        } else if (std::strncmp(argv[i], "--runs=", 7) == 0 && std::atoi(argv[i] + 7) > 0) {
            runs = std::atoi(argv[i] + 7);
        } else {
            std::fprintf(stderr, "usage: %s [--level=N] [--runs=N]\n", argv[0]);
            return 2;
        }
    }
    constexpr float kRate = 44100.0f;
    constexpr double kSeconds = 60.0;
    constexpr int kBlock = 1024;

    const bench::StereoAudio audio = bench::makeCadenceAudio(kRate, kSeconds);

    double best = 1e30, bestCreate = 0, bestProcess = 0, bestResults = 0;
    for (int run = 0; run < runs; ++run) {
        const bench::TimedRun r = bench::timedRun(audio, kRate, kBlock);
        if (run == 0)
            std::printf("result: %s / %s, A4 @ %.1f Hz\n", r.general.c_str(), r.electronic.c_str(),
                        r.tuning);
        if (r.total < best) {
            best = r.total;
            bestCreate = r.create;
            bestProcess = r.process;
            bestResults = r.results;
        }
    }

    // Memory of one instance, set-up included.
    platformHooks = allocationHooks;
    allocationHooks.allocate = countedAllocate;
    allocationHooks.free = countedFree;
    measuring = true;
    {
        vELORnIf* engine = nullptr;
        vELORnIf::create(&engine, kRate, 2);
        bench::feed(*engine, audio, kBlock);
        const vELORnResultIf general = engine->getResult(kAllTones);
        const vELORnResultIf electronic = engine->getResult(kScaleTones);
        vELORnIf::destroy(&engine);
    }
    measuring = false;
    allocationHooks = platformHooks;

    std::printf("vector operations level: %d\n", currentVectorOpsLevel());
    std::printf("audio: %.0f s stereo at %.0f Hz, blocks of %d frames, best of %d runs\n",
                kSeconds, kRate, kBlock, runs);
    std::printf("create %.2f ms, process %.1f ms, two results %.3f ms, total %.1f ms\n",
                bestCreate * 1e3, bestProcess * 1e3, bestResults * 1e3, best * 1e3);
    std::printf("speed: %.0f x realtime (engine only), %.0f x realtime (process only)\n",
                kSeconds / best, kSeconds / bestProcess);
    std::printf("peak memory of one instance: %.1f KiB\n", peakBytes / 1024.0);
    return 0;
}
