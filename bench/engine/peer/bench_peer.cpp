// The engine against the open key detector users would pick instead (the
// GetKeyMode detector of Debian's libqm-dsp-dev), on the same audio and the
// same core: 60 s of stereo 44.1 kHz, a cadence and a noisy chord texture.
//
// Engine run: create, blocks of 1024 stereo frames, the two results, destroy.
// Peer run: construction (sample rate, 440 Hz, averaging lengths 10 and 10),
// then process() on getBlockSize() samples every getHopSize() over the mono
// downmix in double precision (made before timing; the engine's downmix is in
// its time). The runs alternate, engine then peer, so a load on the shared
// machine hits both; each pair gives a ratio, and the median ratio is printed
// with each side's median multiple of real time.
//
//   bench_peer [--pairs=N] [--level=N]    (default 7 pairs, every level)
//
// Every vector operations level the processor has is measured, from the best
// down (initVectorOps only lowers the level); --level=N measures that one.

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dsp/keydetection/GetKeyMode.h>

#include "bench/engine/BenchAudio.h"
#include "engine/vELORnIf.h"
#include "engine/vectorops/VectorOps.h"
#include "tests/engine/pipeline/SyntheticAudio.h"

namespace {

using namespace varnel;
using Clock = std::chrono::steady_clock;

constexpr float kRate = 44100.0f;
constexpr double kSeconds = 60.0;
constexpr int kBlock = 1024;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

struct Input {
    const char* name;
    bench::StereoAudio stereo;
    std::vector<double> mono;
};

Input makeInput(const char* name, bench::StereoAudio stereo)
{
    Input in{name, std::move(stereo), {}};
    in.mono.resize(in.stereo.left.size());
    for (size_t i = 0; i < in.mono.size(); ++i)
        in.mono[i] = 0.5 * (static_cast<double>(in.stereo.left[i]) + in.stereo.right[i]);
    return in;
}

struct PeerRun {
    double total = 0;
    int key = 0;
};

// process() takes a writable pointer; when it leaves its input alone (checked
// once on a copy), the blocks are read in place, else copied first.
PeerRun runPeer(std::vector<double>& mono, bool copyBlocks)
{
    PeerRun r;
    const Clock::time_point t0 = Clock::now();
    {
        GetKeyMode detector(static_cast<int>(kRate), 440.0f, 10.0, 10.0);
        const size_t block = detector.getBlockSize();
        const size_t hop = detector.getHopSize();
        std::vector<double> buffer(copyBlocks ? block : 0);
        for (size_t at = 0; at + block <= mono.size(); at += hop) {
            double* data = mono.data() + at;
            if (copyBlocks)
                data = static_cast<double*>(std::memcpy(buffer.data(), data, block * sizeof(double)));
            r.key = detector.process(data);
        }
    }
    r.total = seconds(t0, Clock::now());
    return r;
}

bool peerWritesItsInput(const std::vector<double>& mono)
{
    std::vector<double> copy = mono;
    runPeer(copy, false);
    return copy != mono;
}

// The detector's key number: 1 to 12 major from C, 13 to 24 minor.
std::string peerKeyText(int key)
{
    if (key < 1 || key > 24)
        return "none";
    return testing::keyText((key - 1) % 12, key > 12 ? 1 : 0);
}

void pinToCurrentCore()
{
    const int cpu = sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu < 0 ? 0 : cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) == 0)
        std::printf("pinned to core %d\n", cpu < 0 ? 0 : cpu);
}

} // namespace

int main(int argc, char** argv)
{
    int pairs = 7;
    int onlyLevel = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pairs=", 8) == 0)
            pairs = std::max(1, std::atoi(argv[i] + 8));
        else if (std::strncmp(argv[i], "--level=", 8) == 0)
            onlyLevel = std::atoi(argv[i] + 8);
    }
    pinToCurrentCore();

    std::vector<Input> inputs;
    inputs.push_back(makeInput("cadence", bench::makeCadenceAudio(kRate, kSeconds)));
    inputs.push_back(makeInput("texture", bench::makeTextureAudio(kRate, kSeconds)));
    const bool copyBlocks = peerWritesItsInput(inputs[0].mono);

    std::printf("60 s stereo 44.1 kHz; engine: create + blocks of %d + two results; peer: "
                "construction + process on its mono downmix%s; %d alternating pairs, medians\n\n",
                kBlock, copyBlocks ? " (each block copied first)" : "", pairs);
    std::printf("level  audio     engine x-rt  peer x-rt  ratio  (min-max)   create ms  "
                "results ms  keys (engine/peer)\n");
    for (int level : {kVectorOpsAvx, kVectorOpsSse4, kVectorOpsSse3, kVectorOpsSse2,
                      kVectorOpsGeneric}) {
        if (onlyLevel >= 0 && level != onlyLevel)
            continue;
        initVectorOps(level);
        if (currentVectorOpsLevel() != level) {
            std::printf("%5d  not available on this processor\n", level);
            continue;
        }
        for (Input& in : inputs) {
            std::vector<double> engine, peer, ratio, create, results;
            bench::TimedRun e;
            PeerRun p;
            for (int k = 0; k < pairs; ++k) {
                e = bench::timedRun(in.stereo, kRate, kBlock);
                p = runPeer(in.mono, copyBlocks);
                engine.push_back(kSeconds / e.total);
                peer.push_back(kSeconds / p.total);
                ratio.push_back(p.total / e.total);
                create.push_back(e.create * 1e3);
                results.push_back(e.results * 1e3);
            }
            std::printf("%5d  %-8s  %11.0f  %9.0f  %5.2f  (%.2f-%.2f)  %9.2f  %10.3f  %s / %s\n",
                        level, in.name, bench::median(engine), bench::median(peer),
                        bench::median(ratio),
                        *std::min_element(ratio.begin(), ratio.end()),
                        *std::max_element(ratio.begin(), ratio.end()), bench::median(create),
                        bench::median(results), e.general.c_str(),
                        peerKeyText(p.key).c_str());
        }
    }
    return 0;
}
