// exp, ln and sinCos of every set against glibc's scalar single-precision
// functions (a loop of expf, logf, sinf and cosf) and the portable VectorOps
// operation, at 4096 elements, in elements per nanosecond; sinCos also with
// arguments above 10000 (the sets' large-argument paths). A summary prints
// each result as a ratio to glibc's loop.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/vectorops/GenericOps.h"
#include "kernels/kernel_sets.h"

namespace {

// Elements per run of every variant; main's elem/ns counter multiplies the iteration count by it.
constexpr int32_t kN = 4096;

// Inputs of each family; the in-place kernels start from a copy each time.
struct Data {
    // source holds the inputs and no body writes it; work is the in-place kernels' target,
    // refreshed from source on each call; sinOut and cosOut receive the sinCos results.
    std::vector<float> source, work, sinOut, cosOut;
    Data(float from, float to) : source(kN), work(kN), sinOut(kN), cosOut(kN)
    {
        // Values step evenly by (to - from) / kN, e.g. 20 / 4096 ≈ 0.0049 for exp, in a scrambled
        // order. The product wraps in 32 bits, but since the multiplier is odd and kN divides
        // 2^32, (i * multiplier) % kN takes each value 0..4095 exactly once.
        for (int32_t i = 0; i < kN; ++i)
            source[i] = from + (to - from) * static_cast<float>((i * 2654435761u) % kN) / kN;
    }
};

using Body = void (*)(Data&);

// family prefixes the benchmark name and picks the glibc reference in RatioReporter; from and to
// set the input range given to Data.
struct Variant {
    std::string family, name;
    float from, to;
    Body body;
};

// The copy from source runs inside the timed call. So every in-place variant of a family pays the
// same 16 KiB copy, and none sees its own previous output as input.
#define IN_PLACE(OP, CALL)                                                            \
    [](Data& d) {                                                                     \
        std::memcpy(d.work.data(), d.source.data(), sizeof(float) * kN);              \
        CALL;                                                                         \
        benchmark::DoNotOptimize(d.work.data());                                      \
    }

// Builds five variants per family, 20 in all; sinCosLarge takes the else branch, so it reuses the
// sinCos bodies over its own range.
std::vector<Variant> variants()
{
    std::vector<Variant> v;
    const struct {
        const char* family;
        float from, to;
    } ranges[] = {{"exp", -10.0f, 10.0f}, {"ln", 1e-3f, 1e3f}, {"sinCos", -100.0f, 100.0f}, {"sinCosLarge", 1e4f, 1e7f}};
    for (const auto& r : ranges) {
        const std::string f = r.family;
        // Captures f and r by reference, which is valid because add is only called within this
        // iteration; push_back copies f into the Variant.
        auto add = [&](const char* name, Body body) { v.push_back({f, name, r.from, r.to, body}); };
        if (f == "exp") {
            add("Avx", IN_PLACE(exp, SimdKernels::Avx::exp(d.work.data(), kN)));
            add("Sse41", IN_PLACE(exp, SimdKernels::Sse41::exp(d.work.data(), kN)));
            add("Sse3", IN_PLACE(exp, SimdKernels::Sse3::exp(d.work.data(), kN)));
            add("portable", IN_PLACE(exp, varnel::generic::exp(d.work.data(), kN)));
            add("glibc", IN_PLACE(exp, for (float& x : d.work) x = expf(x)));
        } else if (f == "ln") {
            add("Avx", IN_PLACE(ln, SimdKernels::Avx::ln(d.work.data(), kN)));
            add("Sse41", IN_PLACE(ln, SimdKernels::Sse41::ln(d.work.data(), kN)));
            add("Sse3", IN_PLACE(ln, SimdKernels::Sse3::ln(d.work.data(), kN)));
            add("portable", IN_PLACE(ln, varnel::generic::lnThresholded(d.work.data(), 0.0f, 0.0f, kN)));
            add("glibc", IN_PLACE(ln, for (float& x : d.work) x = logf(x)));
        } else {
            // The sinCos bodies read source directly and write separate outputs, so no copy is
            // needed. The set kernels take the input first, the portable one takes the outputs
            // first.
            add("Avx", [](Data& d) { SimdKernels::Avx::sinCos(d.source.data(), d.sinOut.data(), d.cosOut.data(), kN); });
            add("Sse41", [](Data& d) { SimdKernels::Sse41::sinCos(d.source.data(), d.sinOut.data(), d.cosOut.data(), kN); });
            add("Sse3", [](Data& d) { SimdKernels::Sse3::sinCos(d.source.data(), d.sinOut.data(), d.cosOut.data(), kN); });
            add("portable", [](Data& d) { varnel::generic::sinCos(d.sinOut.data(), d.cosOut.data(), d.source.data(), kN); });
            add("glibc", [](Data& d) {
                for (int32_t i = 0; i < kN; ++i) {
                    d.sinOut[i] = sinf(d.source[i]);
                    d.cosOut[i] = cosf(d.source[i]);
                }
            });
        }
    }
    return v;
}

// Prints every result as a ratio to glibc's loop of the same family.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keys by function_name, the registered family/name; a later run of the same name overwrites
    // the earlier rate.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("elem/ns");
            if (it != r.counters.end())
                rates_[r.run_name.function_name] = it->second.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nElements per ns and ratio to glibc's scalar loop (>1: faster)\n");
        // The map is ordered, so lines come grouped by family; family is the text before the first
        // '/'. For example, exp/Avx at 2.0/ns against exp/glibc at 0.5/ns prints x4.00. The glibc
        // entry itself is skipped, and so are families without one.
        for (const auto& [name, rate] : rates_) {
            const std::string family = name.substr(0, name.find('/'));
            auto ref = rates_.find(family + "/glibc");
            if (ref == rates_.end() || ref->first == name)
                continue;
            std::printf("  %-24s %7.3f/ns  x%6.2f\n", name.c_str(), rate, rate / ref->second);
        }
    }

private:
    std::map<std::string, double> rates_;
};

} // namespace

int main(int argc, char** argv)
{
    for (const Variant& v : variants()) {
        // v is captured by copy because the vector returned by variants() is a temporary; Data is
        // built on each call of the lambda, outside the timed loop.
        benchmark::RegisterBenchmark((v.family + "/" + v.name).c_str(), [v](benchmark::State& state) {
            Data d(v.from, v.to);
            for (auto _ : state) {
                v.body(d);
                benchmark::ClobberMemory();
            }
            // kIsRate divides by seconds, so iterations * kN / 1e9 per second is elements per ns:
            // 1e6 iterations in 1 s give 4.096.
            state.counters["elem/ns"] =
                benchmark::Counter(static_cast<double>(state.iterations()) * kN / 1e9, benchmark::Counter::kIsRate);
        })->MinTime(0.1);
    }
    benchmark::Initialize(&argc, argv);
    // Passing the reporter replaces the default console output with this one, which still prints
    // the usual table before its summary.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
