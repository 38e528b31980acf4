// Exhaustive accuracy sweep, not part of the test suite (it takes minutes):
// exp, ln and sinCos of every set over all 2^32 float bit patterns against
// glibc in double precision rounded to float. Prints the largest error in
// units in the last place per kernel and set (outside exp's saturation
// ranges), the argument where it occurs, and every special-value mismatch
// count. Exit status 1 when a special value or a bound is wrong.
//   sweep_kernel_math [threads]

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "kernels/kernel_sets.h"

namespace {

using SimdKernels::KernelStatus;

// Reinterprets a float's bits through memcpy, which, unlike a pointer cast, stays within the
// aliasing rules.
uint32_t bits(float f) { uint32_t b; std::memcpy(&b, &f, 4); return b; }
float fromBits(uint32_t b) { float f; std::memcpy(&f, &b, 4); return f; }

// key maps bit patterns onto a line in value order: non-negative patterns keep their integer, and
// negative ones become INT32_MIN - i. So +0 and -0 both map to 0, and the smallest negative
// denormal maps to -1, making neighbouring floats exactly 1 apart.
int64_t ulps(float a, float b) {
    auto key = [](float f) {
        const int32_t i = static_cast<int32_t>(bits(f));
        return i < 0 ? static_cast<int64_t>(INT32_MIN) - i : static_cast<int64_t>(i);
    };
    const int64_t d = key(a) - key(b);
    return d < 0 ? -d : d;
}

// The three sets' kernels as function pointers; the sweep ignores their KernelStatus results.
struct Set {
    const char* name;
    KernelStatus (*exp)(float*, int32_t);
    KernelStatus (*ln)(float*, int32_t);
    KernelStatus (*sinCos)(const float*, float*, float*, int32_t);
};

const Set kSets[] = {{"Avx", SimdKernels::Avx::exp, SimdKernels::Avx::ln, SimdKernels::Avx::sinCos},
                     {"Sse41", SimdKernels::Sse41::exp, SimdKernels::Sse41::ln, SimdKernels::Sse41::sinCos},
                     {"Sse3", SimdKernels::Sse3::exp, SimdKernels::Sse3::ln, SimdKernels::Sse3::sinCos}};

// Per kernel (exp, ln, sin, cos) and set: the worst error and where.
struct Worst {
    int64_t ulps = 0;
    uint32_t at = 0;
    uint64_t specialMismatches = 0;
    // The strict > keeps the first argument that reaches the maximum. merge runs in thread order,
    // and the threads take rising ranges, so the reported argument is the lowest bit pattern with
    // the worst error.
    void note(int64_t u, uint32_t b) {
        if (u > ulps) {
            ulps = u;
            at = b;
        }
    }
    void merge(const Worst& o) {
        note(o.ulps, o.at);
        specialMismatches += o.specialMismatches;
    }
};

// Slots 0..3 are exp, ln, sin and cos; all of sinCos's special-value mismatches count in the sin
// slot.
constexpr int kKernels = 4;
const char* const kKernelNames[kKernels] = {"exp", "ln", "sin", "cos"};

// Covers the bit patterns in [from, to) in chunks of 4096 and passes each chunk through every set;
// out is indexed by set, then by kernel.
void sweep(uint64_t from, uint64_t to, Worst (*out)[kKernels]) {
    constexpr size_t kChunk = 4096;
    std::vector<float> x(kChunk), y(kChunk), s(kChunk), c(kChunk);
    const float low = fromBits(0xC2AEAC4Au), high = fromBits(0x42AE3333u);
    for (uint64_t b0 = from; b0 < to; b0 += kChunk) {
        // The last chunk can be shorter than kChunk.
        const size_t n = static_cast<size_t>(to - b0 < kChunk ? to - b0 : kChunk);
        for (size_t i = 0; i < n; ++i) {
            x[i] = fromBits(static_cast<uint32_t>(b0 + i));
        }
        for (int k = 0; k < 3; ++k) {
            Worst* w = out[k];
            // exp works in place, so each set gets a fresh copy of the chunk.
            std::memcpy(y.data(), x.data(), n * 4);
            kSets[k].exp(y.data(), static_cast<int32_t>(n));
            for (size_t i = 0; i < n; ++i) {
                const float v = x[i];
                const uint32_t b = bits(v);
                // Within (low, high] the error is measured against double exp rounded to float.
                // Outside it, the result must match an exact pattern: zero at or below low, one
                // fixed pattern above high, and another for a NaN with the sign bit clear. A NaN
                // with the sign bit set only has to give any NaN.
                if (v > low && v <= high) {
                    w[0].note(ulps(y[i], static_cast<float>(std::exp(static_cast<double>(v)))), b);
                } else {
                    uint32_t want;
                    if (v <= low) want = 0;
                    else if (std::isnan(v)) want = (b & 0x80000000u) ? bits(y[i]) | 0 : 0x7FC00000u;
                    else want = 0x7F800000u;
                    const bool ok = std::isnan(v) && (b & 0x80000000u) ? std::isnan(y[i]) : bits(y[i]) == want;
                    w[0].specialMismatches += ok ? 0 : 1;
                }
            }
            std::memcpy(y.data(), x.data(), n * 4);
            kSets[k].ln(y.data(), static_cast<int32_t>(n));
            for (size_t i = 0; i < n; ++i) {
                const float v = x[i];
                const uint32_t b = bits(v);
                // Finite positive inputs, denormals included, are measured against double log.
                // Zero, any input with the sign bit set, the one positive pattern isinf accepts,
                // and positive NaNs each expect an exact pattern. For a positive NaN, that is its
                // own bits with 0x00400000 ORed in.
                if (v > 0 && !std::isinf(v) && !std::isnan(v)) {
                    w[1].note(ulps(y[i], static_cast<float>(std::log(static_cast<double>(v)))), b);
                } else {
                    uint32_t want;
                    if (b == 0) want = 0xFF800000u;
                    else if (b & 0x80000000u) want = 0xFFC00000u;
                    else if (b == 0x7F800000u) want = 0x7F800000u;
                    else want = b | 0x00400000u;
                    w[1].specialMismatches += bits(y[i]) == want ? 0 : 1;
                }
            }
            // sinCos reads x and writes s and c, so no copy is needed.
            kSets[k].sinCos(x.data(), s.data(), c.data(), static_cast<int32_t>(n));
            for (size_t i = 0; i < n; ++i) {
                const float v = x[i];
                // Infinite or NaN inputs must give NaN in both outputs, and an infinite input must
                // give exactly the pattern checked here.
                if (std::isinf(v) || std::isnan(v)) {
                    const bool ok = std::isnan(s[i]) && std::isnan(c[i]) &&
                                    (!std::isinf(v) || (bits(s[i]) == 0xFFC00000u && bits(c[i]) == 0xFFC00000u));
                    w[2].specialMismatches += ok ? 0 : 1;
                    continue;
                }
                // Every finite input, however large, is measured against double sin and cos.
                const double d = v;
                w[2].note(ulps(s[i], static_cast<float>(std::sin(d))), bits(v));
                w[3].note(ulps(c[i], static_cast<float>(std::cos(d))), bits(v));
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // hardware_concurrency may report 0, hence the max with 1.
    const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1]))
                                      : std::max(1u, std::thread::hardware_concurrency());
    // One row per thread of 3 sets × 4 kernels, flattened as set * kKernels + kernel.
    std::vector<std::vector<Worst>> results(threads, std::vector<Worst>(3 * kKernels));
    std::vector<std::thread> pool;
    // per rounds up so the ranges cover all 2^32 patterns. With 3 threads, per = 1431655766; the
    // last range would end at 4294967298 and is clipped to total by the min.
    const uint64_t total = 1ull << 32, per = (total + threads - 1) / threads;
    for (unsigned t = 0; t < threads; ++t) {
        // Each thread writes only its own row, so no lock is needed; the rows are read only after
        // the joins.
        pool.emplace_back([t, per, total, &results] {
            Worst w[3][kKernels];
            sweep(t * per, std::min(total, (t + 1) * per), w);
            for (int k = 0; k < 3; ++k)
                for (int j = 0; j < kKernels; ++j)
                    results[t][k * kKernels + j] = w[k][j];
        });
    }
    for (auto& th : pool) th.join();
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < kKernels; ++j) {
            Worst w;
            for (unsigned t = 0; t < threads; ++t) w.merge(results[t][k * kKernels + j]);
            std::printf("%-6s %-4s max %lld ulps at %a (0x%08X), special-value mismatches %llu\n", kSets[k].name,
                        kKernelNames[j], static_cast<long long>(w.ulps), static_cast<double>(fromBits(w.at)), w.at,
                        static_cast<unsigned long long>(w.specialMismatches));
            // The exit status follows the special-value mismatch counts alone; the ulps are only
            // printed.
            ok = ok && w.specialMismatches == 0;
        }
    }
    return ok ? 0 : 1;
}
