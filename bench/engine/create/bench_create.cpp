// The cost of vELORnIf::create at the common input rates: repeated creates
// in one process (each instance builds its own FFT set-up, window, weights
// and converter filter; the memory comes back from the allocator's free
// lists), each beside a copy of as many bytes as an instance holds, made in
// turn with the creates; and the first create of fresh processes of this
// program, beside the first touch of as many fresh bytes in each (on a
// fresh process both are mostly the operating system's page faults).
//
//   bench_create [--level=N] [--creates=N] [--processes=N]
//     --level: the highest vector operations level (default: the best the
//              processor has); --creates: creates per rate (default 101);
//     --processes: fresh processes per rate (default 7)
//
// Medians throughout. Also printed: what building the front end's
// spectrum grid costs, which the process does once during its start-up.

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/engine/BenchAudio.h"
#include "engine/PitchExtraction.h"
#include "engine/vELORnIf.h"
#include "engine/vectorops/EngineMemory.h"
#include "engine/vectorops/VectorOps.h"

extern char** environ;

namespace {

using namespace varnel;
using Clock = std::chrono::steady_clock;

const float kRates[] = {11025.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f};

double milliseconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The engine memory one instance holds once created.
AllocationHooks platformHooks;
long long liveBytes = 0;

void* countedAllocate(size_t bytes, int32_t alignment)
{
    void* block = platformHooks.allocate(bytes, alignment);
    if (block != nullptr)
        liveBytes += static_cast<long long>(malloc_usable_size(block));
    return block;
}

void countedFree(void* block)
{
    if (block != nullptr)
        liveBytes -= static_cast<long long>(malloc_usable_size(block));
    platformHooks.free(block);
}

size_t instanceBytes(float rate)
{
    platformHooks = allocationHooks;
    allocationHooks.allocate = countedAllocate;
    allocationHooks.free = countedFree;
    liveBytes = 0;
    vELORnIf* engine = nullptr;
    vELORnIf::create(&engine, rate, 2);
    const size_t bytes = static_cast<size_t>(liveBytes);
    allocationHooks = platformHooks;
    vELORnIf::destroy(&engine);
    return bytes;
}

double timedCreate(float rate)
{
    vELORnIf* engine = nullptr;
    const Clock::time_point t0 = Clock::now();
    const vELORnIf::Error status = vELORnIf::create(&engine, rate, 2);
    const Clock::time_point t1 = Clock::now();
    if (status != vELORnIf::kNoError) {
        std::fprintf(stderr, "create failed at %.0f Hz\n", rate);
        std::exit(1);
    }
    vELORnIf::destroy(&engine);
    return milliseconds(t0, t1);
}

// The child's part: this process's first create, then the first touch of
// as many fresh bytes; "create touch" in milliseconds on one line.
int firstCreate(float rate)
{
    const double create = timedCreate(rate);
    const size_t bytes = instanceBytes(rate);
    const Clock::time_point t0 = Clock::now();
    char* fresh = static_cast<char*>(std::malloc(bytes));
    std::memset(fresh, 1, bytes);
    const Clock::time_point t1 = Clock::now();
    std::printf("%.4f %.4f %d\n", create, milliseconds(t0, t1), fresh[bytes / 2]);
    std::free(fresh);
    return 0;
}

// Runs this program as a fresh process for one first create.
bool freshProcess(float rate, const std::string& level, double* create, double* touch)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string first = "--first=" + std::to_string(static_cast<int>(rate));
    std::vector<char*> args = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(first.c_str())};
    if (!level.empty())
        args.push_back(const_cast<char*>(level.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char line[128] = {};
    size_t got = 0;
    for (ssize_t r; got + 1 < sizeof line && (r = read(out[0], line + got, sizeof line - 1 - got)) > 0;)
        got += static_cast<size_t>(r);
    close(out[0]);
    if (spawned != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    int sink = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(line, "%lf %lf %d", create, touch, &sink) == 3;
}

} // namespace

int main(int argc, char** argv)
{
    int creates = 101;
    int processes = 7;
    std::string level;
    float firstRate = 0.0f;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--level=", 8) == 0) {
            level = argv[i];
            initVectorOps(std::atoi(argv[i] + 8));
        } else if (std::strncmp(argv[i], "--creates=", 10) == 0 && std::atoi(argv[i] + 10) > 0) {
            creates = std::atoi(argv[i] + 10);
        } else if (std::strncmp(argv[i], "--processes=", 12) == 0 && std::atoi(argv[i] + 12) > 0) {
            processes = std::atoi(argv[i] + 12);
        } else if (std::strncmp(argv[i], "--first=", 8) == 0) {
            firstRate = static_cast<float>(std::atof(argv[i] + 8));
        } else {
            std::fprintf(stderr, "usage: %s [--level=N] [--creates=N] [--processes=N]\n", argv[0]);
            return 2;
        }
    }
    if (firstRate > 0.0f)
        return firstCreate(firstRate);

    std::printf("vector operations level: %d\n", currentVectorOpsLevel());
    {
        std::vector<double> grid;
        for (int i = 0; i < 5; ++i) {
            const Clock::time_point t0 = Clock::now();
            const LogFreqSpectrum::FineGrid g(PitchExtraction::spectrumParams());
            grid.push_back(milliseconds(t0, Clock::now()));
        }
        std::printf("start-up: the front end's spectrum grid %.3f ms (once per process)\n",
                    bench::median(grid));
    }
    std::printf("%9s %9s %10s %10s %9s %16s %12s %9s\n", "rate Hz", "instance", "create ms", "copy ms",
                "/ copy", "first create ms", "first touch", "/ touch");
    for (const float rate : kRates) {
        const size_t bytes = instanceBytes(rate);
        std::vector<char> from(bytes, 1), to(bytes, 2);
        std::vector<double> made, copied;
        for (int i = 0; i < creates; ++i) {
            made.push_back(timedCreate(rate));
            const Clock::time_point t0 = Clock::now();
            std::memcpy(to.data(), from.data(), bytes);
            asm volatile("" : : "r"(to.data()) : "memory");
            copied.push_back(milliseconds(t0, Clock::now()));
        }
        std::vector<double> firsts, touches;
        for (int p = 0; p < processes; ++p) {
            double create = 0.0, touch = 0.0;
            if (freshProcess(rate, level, &create, &touch)) {
                firsts.push_back(create);
                touches.push_back(touch);
            }
        }
        const double create = bench::median(made), copy = bench::median(copied);
        std::printf("%9.0f %6.0f KiB %10.3f %10.4f %9.1f", rate, bytes / 1024.0, create, copy, create / copy);
        if (firsts.empty()) {
            std::printf(" %16s %12s %9s\n", "-", "-", "-");
        } else {
            const double first = bench::median(firsts), touch = bench::median(touches);
            std::printf(" %16.3f %9.3f ms %9.1f\n", first, touch, first / touch);
        }
    }
    return 0;
}
