// Exhaustive sweeps of two variant families, not part of the test suite
// (minutes on a few threads):
//   - the scaled int16 magnitudes (interleaved and split, every set) for
//     every sum of squares P = re^2 + im^2 that int16 parts can form (all
//     0 <= |im| <= |re| <= 32768) and every scale factor from -17 to 18,
//     against the exact rule in 128-bit integers;
//   - the out-of-place float logarithm over every positive float, NaNs and
//     +inf included, on both of its paths (the two-pass stretch and the
//     four-wide groups), against glibc's log in double rounded to float (the
//     tests use logl; over 2^31 inputs double is as good and far cheaper):
//     the largest error in units in the last place (bound 5, as ln), special
//     values bit for bit.
// Exit status 1 on any mismatch or a bound exceeded.
//   sweep_variants [threads]

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/scaled_rule.h"

namespace {

uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
float fromBits(uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

int64_t ulps(float a, float b) {
    const auto key = [](float f) {
        const int32_t i = static_cast<int32_t>(bits(f));
        return i < 0 ? static_cast<int64_t>(INT32_MIN) - i : static_cast<int64_t>(i);
    };
    const int64_t d = key(a) - key(b);
    return d < 0 ? -d : d;
}

template <class Work> void runThreads(unsigned threads, Work work) {
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back(work, t);
    }
    for (std::thread& th : pool) {
        th.join();
    }
}

// ---- scaled int16 magnitudes -------------------------------------------------------

using Interleaved = void (*)(const int16_t*, int16_t*, int32_t, int32_t);
using Split = void (*)(const int16_t*, const int16_t*, int16_t*, int32_t, int32_t);

const std::pair<const char*, Interleaved> kInterleaved[] = {
    {"Avx", SimdKernels::Avx::magnitudeComplexI16Scaled},
    {"Sse41", SimdKernels::Sse41::magnitudeComplexI16Scaled},
    {"Sse3", SimdKernels::Sse3::magnitudeComplexI16Scaled}};
const std::pair<const char*, Split> kSplit[] = {{"Avx", SimdKernels::Avx::magnitudeSplitI16Scaled},
                                                {"Sse41", SimdKernels::Sse41::magnitudeSplitI16Scaled},
                                                {"Sse3", SimdKernels::Sse3::magnitudeSplitI16Scaled}};

// Whether r is the rule's result for P and sf, by exact comparisons (no
// root): with X = 4P and s = 4^sf, r - 1/2 <= v <= r + 1/2 reads
// (2r - 1)^2 s <= X <= (2r + 1)^2 s, a bound met with equality only for an
// even r, the lower bound dropped at r = 0 and the upper one at 32767.
bool ruleHolds(int32_t re, int32_t im, int32_t sf, int32_t r) {
    using u128 = unsigned __int128;
    if (r < 0 || r > 32767) {
        return false;
    }
    u128 x = 4 * static_cast<u128>(int64_t{re} * re + int64_t{im} * im);
    u128 scale = 1;
    if (sf >= 0) {
        scale <<= 2 * sf;
    } else {
        x <<= -2 * sf;
    }
    const u128 lower = static_cast<u128>(2 * int64_t{r} - 1) * static_cast<u128>(2 * int64_t{r} - 1) * scale;
    const u128 upper = static_cast<u128>(2 * int64_t{r} + 1) * static_cast<u128>(2 * int64_t{r} + 1) * scale;
    const bool even = (r & 1) == 0;
    const bool aboveLower = r == 0 || x > lower || (x == lower && even);
    const bool belowUpper = r == 32767 || x < upper || (x == upper && even);
    return aboveLower && belowUpper;
}

// Rows a = |re| from 0 to 32768 (re = -a), im = -b for b = 0..a; rows are
// dealt round-robin to the threads. Each result is checked by ruleHolds; a
// mismatch is reported with the rule's own value (scaled_rule.h).
bool sweepScaledMagnitudes(unsigned threads) {
    // The check against the rule itself first: it accepts the rule's value
    // and neither neighbour.
    uint64_t state = 12345;
    for (int k = 0; k < 2000000; ++k) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const auto re = static_cast<int16_t>(state >> 48), im = static_cast<int16_t>(state >> 32);
        const int32_t sf = static_cast<int32_t>((state >> 8) % 36) - 17;
        const int32_t r = varianttest::scaledMagnitudeRule(re, im, sf);
        if (!ruleHolds(re, im, sf, r) || (r > 0 && ruleHolds(re, im, sf, r - 1)) ||
            (r < 32767 && ruleHolds(re, im, sf, r + 1))) {
            std::printf("the check disagrees with the rule at (%d, %d) sf %d\n", re, im, sf);
            return false;
        }
    }
    std::atomic<uint64_t> mismatches{0};
    runThreads(threads, [&](unsigned t) {
        std::vector<int16_t> pairs, re, im, got, reference;
        for (int32_t a = static_cast<int32_t>(t); a <= 32768; a += static_cast<int32_t>(threads)) {
            const size_t n = static_cast<size_t>(a) + 1;
            pairs.resize(2 * n);
            re.assign(n, static_cast<int16_t>(-a));
            im.resize(n);
            got.resize(n);
            for (size_t b = 0; b < n; ++b) {
                im[b] = static_cast<int16_t>(-static_cast<int32_t>(b));
                pairs[2 * b] = re[b];
                pairs[2 * b + 1] = im[b];
            }
            for (int32_t sf = -17; sf <= 18; ++sf) {
                // The first member's results against the rule, every other
                // member's against the first's.
                bool first = true;
                const auto compare = [&](const char* kernel, const char* set) {
                    for (size_t b = 0; b < n; ++b) {
                        if (first ? !ruleHolds(re[b], im[b], sf, got[b]) : got[b] != reference[b]) {
                            if (mismatches.fetch_add(1) < 20) {
                                std::printf("%s %s sf %d: (%d, %d) gave %d, the rule %d\n", kernel, set, sf, -a,
                                            -static_cast<int32_t>(b), got[b],
                                            varianttest::scaledMagnitudeRule(re[b], im[b], sf));
                            }
                        }
                    }
                    if (first) {
                        reference = got;
                        first = false;
                    }
                };
                for (const auto& [set, fn] : kInterleaved) {
                    fn(pairs.data(), got.data(), static_cast<int32_t>(n), sf);
                    compare("magnitudeComplexI16Scaled", set);
                }
                for (const auto& [set, fn] : kSplit) {
                    fn(re.data(), im.data(), got.data(), static_cast<int32_t>(n), sf);
                    compare("magnitudeSplitI16Scaled", set);
                }
            }
        }
    });
    std::printf("scaled int16 magnitudes, every P and sf -17..18: %llu mismatches\n",
                static_cast<unsigned long long>(mismatches.load()));
    return mismatches.load() == 0;
}

// ---- out-of-place float logarithm ----------------------------------------------------

struct LnWorst {
    int64_t ulps = 0;
    uint32_t at = 0;
    uint64_t specialMismatches = 0;
    void merge(const LnWorst& o) {
        if (o.ulps > ulps) {
            ulps = o.ulps;
            at = o.at;
        }
        specialMismatches += o.specialMismatches;
    }
};

// The expected result of a special element, or false for an ordinary one.
bool lnSpecial(uint32_t b, float* want) {
    if (b == 0x7F800000u) {
        *want = fromBits(0x42B17218u); // the series' 128 ln 2
        return true;
    }
    if (b > 0x7F800000u) {
        *want = fromBits(b | 0x00400000u); // NaNs stay, signalling ones quieted
        return true;
    }
    return false;
}

constexpr uint32_t kChunk = 1u << 16;

// Every positive bit pattern from 1 to 0x7FFFFFFF, in chunks; `offset`
// floats between the chunk's start and dst's 16-byte boundary: 0 takes the
// two-pass stretch, 1 (src aligned, dst not at the same offset) the
// four-wide groups throughout.
bool sweepLnFloat(unsigned threads) {
    bool ok = true;
    for (size_t offset : {size_t{0}, size_t{1}}) {
        std::vector<LnWorst> worst(threads);
        runThreads(threads, [&](unsigned t) {
            std::vector<float> src(kChunk + 4), dst(kChunk + 4);
            std::vector<int32_t> work(kChunk + 4);
            float* s = src.data() + ((16 - (reinterpret_cast<uintptr_t>(src.data()) & 15)) & 15) / 4;
            float* d = dst.data() + ((16 - (reinterpret_cast<uintptr_t>(dst.data()) & 15)) & 15) / 4 + offset;
            int32_t* w = work.data() + ((16 - (reinterpret_cast<uintptr_t>(work.data()) & 15)) & 15) / 4;
            for (uint64_t start = uint64_t{t} * kChunk; start < 0x80000000ull; start += uint64_t{threads} * kChunk) {
                for (uint32_t i = 0; i < kChunk; ++i) {
                    s[i] = fromBits(static_cast<uint32_t>(start + i));
                }
                const uint32_t first = start == 0 ? 1 : 0; // +0 is not positive
                SimdKernels::Sse41::lnF32Kernel(s + first, d + first, kChunk - first, w);
                for (uint32_t i = first; i < kChunk; ++i) {
                    const uint32_t b = static_cast<uint32_t>(start + i);
                    float want;
                    if (lnSpecial(b, &want)) {
                        if (bits(d[i]) != bits(want)) {
                            ++worst[t].specialMismatches;
                        }
                        continue;
                    }
                    const float ref = static_cast<float>(std::log(static_cast<double>(s[i])));
                    const int64_t u = ulps(d[i], ref);
                    if (u > worst[t].ulps) {
                        worst[t].ulps = u;
                        worst[t].at = b;
                    }
                }
            }
        });
        LnWorst all;
        for (const LnWorst& w : worst) {
            all.merge(w);
        }
        std::printf("lnF32Kernel (Sse41), %s: at most %lld ulps (at 0x%08X, %.9g), %llu special mismatches\n",
                    offset == 0 ? "two-pass stretch" : "four-wide groups", static_cast<long long>(all.ulps), all.at,
                    static_cast<double>(fromBits(all.at)), static_cast<unsigned long long>(all.specialMismatches));
        ok = ok && all.ulps <= 5 && all.specialMismatches == 0;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    const unsigned threads = argc > 1 ? static_cast<unsigned>(std::max(1, std::atoi(argv[1])))
                                      : std::max(1u, std::thread::hardware_concurrency());
    const bool magnitudes = sweepScaledMagnitudes(threads);
    const bool ln = sweepLnFloat(threads);
    return magnitudes && ln ? 0 : 1;
}
