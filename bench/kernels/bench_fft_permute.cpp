// The bit-reversal permutations of every set and width (along the swap
// list and by 4x4 tiles, in place and by copy) at n = 2^10, 2^16 and 2^20
// against a plain loop over a precomputed index table, and the split-complex
// block gather and scatter against a scalar loop, in the same run; a
// summary prints elements per ns and the ratio to the plain loop.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernels/fft/fft_blocked.h"
#include "kernels/fft/fft_kernels.h"
#include "kernels/fft/fft_permute.h"

namespace {

// Owns a 64-byte aligned block whose size is rounded up to a multiple of 64, as aligned_alloc
// requires: 100 bytes become 128. The memset gives every byte a defined value and touches each
// page before any benchmark runs.
struct Buffer {
    explicit Buffer(size_t bytes) : p(static_cast<char*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64))) {
        std::memset(p, 1, bytes);
    }
    ~Buffer() { std::free(p); }
    char* p;
};

// Reverses the low bits of i: with bits = 3, i = 1 (001) gives 4 (100) and i = 6 (110) gives 3
// (011).
size_t reverseBits(size_t i, int bits) {
    size_t r = 0;
    for (int k = 0; k < bits; ++k) r |= ((i >> k) & 1u) << (bits - 1 - k);
    return r;
}

// The arrays and tables of one size.
struct Setting {
    // n = 2^m elements of width bytes each; at m = 20 and width 16, src and dst are 16 MiB each.
    // list and tiles get n / 4 + 16 entries and are filled by the kernel library's builders, and
    // index holds the n reversed positions for the plain loops.
    explicit Setting(int m, int width)
        : n(int64_t{1} << m), bytes(static_cast<size_t>(n) * static_cast<size_t>(width)), src(bytes), dst(bytes),
          list(static_cast<size_t>(n / 4 + 16)), tiles(static_cast<size_t>(n / 4 + 16)), index(static_cast<size_t>(n)) {
        SimdKernels::fftSwapPairList(m, list.data());
        SimdKernels::fftBitReverseTable(m, tiles.data());
        // index[j] is j reversed in m bits, built once here so the reference loops do no bit work
        // while timed.
        for (size_t j = 0; j < index.size(); ++j) index[j] = static_cast<uint32_t>(reverseBits(j, m));
    }
    int64_t n;
    size_t bytes;
    Buffer src, dst;
    std::vector<int32_t> list, tiles;
    std::vector<uint32_t> index;
};

// The reference: dst[j] = src[index[j]], or in place the exchanges j <
// index[j], element by element.
template <int kWidth>
void plainCopy(const Setting& s) {
    // An element of exactly kWidth bytes, so each assignment moves one whole element: 4, 8 or 16
    // bytes for the 32-, 64- and 128-bit groups.
    struct E {
        char b[kWidth];
    };
    const E* in = reinterpret_cast<const E*>(s.src.p);
    E* out = reinterpret_cast<E*>(s.dst.p);
    // Reads src in reversed order and writes dst in order; src is never changed, so every
    // iteration does the same work.
    for (size_t j = 0; j < s.index.size(); ++j) out[j] = in[s.index[j]];
}
template <int kWidth>
void plainInPlace(const Setting& s) {
    struct E {
        char b[kWidth];
    };
    E* d = reinterpret_cast<E*>(s.dst.p);
    for (size_t j = 0; j < s.index.size(); ++j) {
        const size_t r = s.index[j];
        // Only j < r swaps, so each pair is exchanged once and fixed points such as 0 and n - 1
        // are left alone; with m = 3, j = 1 swaps with 4 and j = 4 is skipped. Bit reversal is its
        // own inverse, so successive iterations alternate dst between two orders.
        if (j < r) {
            const E t = d[j];
            d[j] = d[r];
            d[r] = t;
        }
    }
}

using InPlaceFn = void (*)(void*, int64_t, const int32_t*);
using CopyFn = void (*)(const void*, void*, int64_t, const int32_t*);

// One kernel per set, indexed as kSets (Avx, Sse41, Sse3); the macros fill exactly one of inPlace
// and copy and leave the other array null, which the benchmark lambda uses to tell the kind. tiles
// picks the tile table over the swap list.
struct Family {
    const char* name; // "list in place 32", ...
    int width;
    bool tiles;
    InPlaceFn inPlace[3];
    CopyFn copy[3];
};

const char* const kSets[3] = {"Avx", "Sse41", "Sse3"};

// Each macro expands to two brace initializers, one for each array field of a Family.
#define BENCH_IN_PLACE(FN) {SimdKernels::Avx::FN, SimdKernels::Sse41::FN, SimdKernels::Sse3::FN}, {}
#define BENCH_COPY(FN) {}, {SimdKernels::Avx::FN, SimdKernels::Sse41::FN, SimdKernels::Sse3::FN}

// Each name is the kind with its bit width, one space, then the method; kindOf and the method
// split in addPermutations both depend on that single space.
const std::vector<Family> kFamilies = {
    {"inplace32 list", 4, false, BENCH_IN_PLACE(bitReverseListInPlace32)},
    {"inplace32 listAlt", 4, false, BENCH_IN_PLACE(bitReverseListInPlace32Alt)},
    {"inplace32 tiles", 4, true, BENCH_IN_PLACE(bitReverseBlocksInPlace32)},
    {"inplace64 list", 8, false, BENCH_IN_PLACE(bitReverseListInPlace64)},
    {"inplace64 listAlt", 8, false, BENCH_IN_PLACE(bitReverseListInPlace64Alt)},
    {"inplace64 tiles", 8, true, BENCH_IN_PLACE(bitReverseBlocksInPlace64)},
    {"inplace128 list", 16, false, BENCH_IN_PLACE(bitReverseListInPlace128)},
    {"inplace128 tiles", 16, true, BENCH_IN_PLACE(bitReverseBlocksInPlace128)},
    {"copy32 list", 4, false, BENCH_COPY(bitReverseListCopy32)},
    {"copy32 tiles", 4, true, BENCH_COPY(bitReverseBlocksCopy32)},
    {"copy64 list", 8, false, BENCH_COPY(bitReverseListCopy64)},
    {"copy64 tiles", 8, true, BENCH_COPY(bitReverseBlocksCopy64)},
    {"copy128 tiles", 16, true, BENCH_COPY(bitReverseBlocksCopy128)},
};

// One benchmark: its group (kind, width and size: the plain loop of the
// group is the reference) and the elements it moves per iteration.
struct Entry {
    // group is such as "inplace32/n=2^10", who such as "plain loop" or "Avx tiles"; group + "/" +
    // who is the registered name the reporter looks up.
    std::string group, who;
    double elements;
};
// Filled during registration and read in the reporter's Finalize, so the summary follows
// registration order.
std::vector<Entry> entries;

// "inplace32 list" gives "inplace32".
std::string kindOf(const std::string& family) { return family.substr(0, family.find(' ')); }

void addPermutations() {
    for (int m : {10, 16, 20}) {
        for (int width : {4, 8, 16}) {
            // One Setting per size and width, shared by every benchmark of both kinds through the
            // shared_ptr the lambdas capture, which keeps it alive after this function returns;
            // all nine stay allocated for the whole run, 56 MiB of arrays at m = 20 alone.
            auto setting = std::make_shared<Setting>(m, width);
            const std::string size = "/n=2^" + std::to_string(m);
            for (const char* kind : {"inplace", "copy"}) {
                // For example "copy64/n=2^16".
                const std::string group = kind + std::to_string(8 * width) + size;
                const bool copy = std::string(kind) == "copy";
                std::function<void()> plain;
                // The width has to be a template argument, so each of the three instantiations is
                // wrapped in its own std::function.
                if (copy) {
                    plain = width == 4 ? std::function<void()>([setting] { plainCopy<4>(*setting); })
                          : width == 8 ? std::function<void()>([setting] { plainCopy<8>(*setting); })
                                       : std::function<void()>([setting] { plainCopy<16>(*setting); });
                } else {
                    plain = width == 4 ? std::function<void()>([setting] { plainInPlace<4>(*setting); })
                          : width == 8 ? std::function<void()>([setting] { plainInPlace<8>(*setting); })
                                       : std::function<void()>([setting] { plainInPlace<16>(*setting); });
                }
                // The plain loop is registered first in each group and serves as the group's
                // reference in the summary.
                entries.push_back({group, "plain loop", static_cast<double>(setting->n)});
                benchmark::RegisterBenchmark((group + "/plain loop").c_str(), [plain](benchmark::State& st) {
                    for (auto _ : st) {
                        plain();
                        benchmark::ClobberMemory();
                    }
                })->MinTime(0.05);
                for (const Family& f : kFamilies) {
                    // Keeps only families of this width whose kind prefix matches; for copy at
                    // width 16 that is just "copy128 tiles".
                    if (f.width != width || kindOf(f.name) != kind + std::to_string(8 * width)) continue;
                    const std::string method = std::string(f.name).substr(std::string(f.name).find(' ') + 1);
                    for (int s = 0; s < 3; ++s) {
                        // Avx and Sse41 kernels are registered only when the CPU reports the
                        // feature; Sse3 kernels always are.
                        if (s == 0 && !__builtin_cpu_supports("avx")) continue;
                        if (s == 1 && !__builtin_cpu_supports("sse4.1")) continue;
                        const std::string who = std::string(kSets[s]) + " " + method;
                        const int32_t* table = f.tiles ? setting->tiles.data() : setting->list.data();
                        const InPlaceFn in = f.inPlace[s];
                        const CopyFn cp = f.copy[s];
                        entries.push_back({group, who, static_cast<double>(setting->n)});
                        benchmark::RegisterBenchmark((group + "/" + who).c_str(),
                                                     [setting, table, in, cp](benchmark::State& st) {
                                                         for (auto _ : st) {
                                                             // Copy kernels read src and write dst; in-place
                                                             // kernels rewrite dst only, so src keeps its first
                                                             // contents.
                                                             if (cp != nullptr) {
                                                                 cp(setting->src.p, setting->dst.p, setting->n, table);
                                                             } else {
                                                                 in(setting->dst.p, setting->n, table);
                                                             }
                                                             benchmark::ClobberMemory();
                                                         }
                                                     })
                            ->MinTime(0.05);
                    }
                }
            }
        }
    }
}

// Split rows (stride a little over the width) into blocks and back.
struct SplitSetting {
    // 64 rows of 512 columns at a row stride of 520 floats, so the last 8 floats of each row are
    // never touched. re and im are 4 * 520 * 64 bytes, one float per stride slot; blocks is 8 * 64
    // * 512 bytes, room for re and im of all 32768 values.
    static constexpr int32_t kRows = 64, kCols = 512;
    static constexpr int64_t kStride = 520;
    SplitSetting() : re(4 * kStride * kRows), im(4 * kStride * kRows), blocks(8 * kRows * kCols) {}
    Buffer re, im, blocks;
};

void plainGather(SplitSetting& s) {
    const float* re = reinterpret_cast<const float*>(s.re.p);
    const float* im = reinterpret_cast<const float*>(s.im.p);
    float* b = reinterpret_cast<float*>(s.blocks.p);
    for (int32_t r = 0; r < SplitSetting::kRows; ++r, re += SplitSetting::kStride, im += SplitSetting::kStride) {
        // Every 8 columns become one 16-float block: re[c..c+3], im[c..c+3], re[c+4..c+7],
        // im[c+4..c+7]. Blocks run on from row to row, 64 blocks of 16 floats per row, 65536
        // floats in all.
        for (int32_t c = 0; c < SplitSetting::kCols; c += 8, b += 16) {
            for (int k = 0; k < 4; ++k) {
                b[k] = re[c + k];
                b[4 + k] = im[c + k];
                b[8 + k] = re[c + 4 + k];
                b[12 + k] = im[c + 4 + k];
            }
        }
    }
}

// The inverse of plainGather on the same layout, writing back into the strided rows.
void plainScatter(SplitSetting& s) {
    float* re = reinterpret_cast<float*>(s.re.p);
    float* im = reinterpret_cast<float*>(s.im.p);
    const float* b = reinterpret_cast<const float*>(s.blocks.p);
    for (int32_t r = 0; r < SplitSetting::kRows; ++r, re += SplitSetting::kStride, im += SplitSetting::kStride) {
        for (int32_t c = 0; c < SplitSetting::kCols; c += 8, b += 16) {
            for (int k = 0; k < 4; ++k) {
                re[c + k] = b[k];
                im[c + k] = b[4 + k];
                re[c + 4 + k] = b[8 + k];
                im[c + 4 + k] = b[12 + k];
            }
        }
    }
}

void addSplitBlocks() {
    auto s = std::make_shared<SplitSetting>();
    // 64 * 512 = 32768 complex values per iteration.
    const double elements = SplitSetting::kRows * SplitSetting::kCols;
    using Gather = void (*)(const float*, const float*, float*, int64_t, int32_t, int32_t);
    using Scatter = void (*)(float*, float*, const float*, int64_t, int32_t, int32_t);
    // Only Sse41 and Sse3 kernels are listed, matching kSets indexes 1 and 2, hence kSets[k + 1]
    // below.
    const Gather gathers[2] = {SimdKernels::Sse41::gatherSplitBlocks, SimdKernels::Sse3::gatherSplitBlocks};
    const Scatter scatters[2] = {SimdKernels::Sse41::scatterSplitBlocks, SimdKernels::Sse3::scatterSplitBlocks};
    entries.push_back({"gather/64x512", "plain loop", elements});
    benchmark::RegisterBenchmark("gather/64x512/plain loop", [s](benchmark::State& st) {
        for (auto _ : st) {
            plainGather(*s);
            benchmark::ClobberMemory();
        }
    })->MinTime(0.05);
    entries.push_back({"scatter/64x512", "plain loop", elements});
    benchmark::RegisterBenchmark("scatter/64x512/plain loop", [s](benchmark::State& st) {
        for (auto _ : st) {
            plainScatter(*s);
            benchmark::ClobberMemory();
        }
    })->MinTime(0.05);
    for (int k = 0; k < 2; ++k) {
        // Sse41 is registered only when the CPU has it; Sse3 always is.
        if (k == 0 && !__builtin_cpu_supports("sse4.1")) continue;
        const std::string set = kSets[k + 1];
        const Gather g = gathers[k];
        const Scatter sc = scatters[k];
        entries.push_back({"gather/64x512", set, elements});
        benchmark::RegisterBenchmark(("gather/64x512/" + set).c_str(), [s, g](benchmark::State& st) {
            for (auto _ : st) {
                g(reinterpret_cast<const float*>(s->re.p), reinterpret_cast<const float*>(s->im.p),
                  reinterpret_cast<float*>(s->blocks.p), SplitSetting::kStride, SplitSetting::kRows,
                  SplitSetting::kCols);
                benchmark::ClobberMemory();
            }
        })->MinTime(0.05);
        entries.push_back({"scatter/64x512", set, elements});
        benchmark::RegisterBenchmark(("scatter/64x512/" + set).c_str(), [s, sc](benchmark::State& st) {
            for (auto _ : st) {
                sc(reinterpret_cast<float*>(s->re.p), reinterpret_cast<float*>(s->im.p),
                   reinterpret_cast<const float*>(s->blocks.p), SplitSetting::kStride, SplitSetting::kRows,
                   SplitSetting::kCols);
                benchmark::ClobberMemory();
            }
        })->MinTime(0.05);
    }
}

// Prints elements per ns of every run and its ratio to the plain loop of
// its group (>1: faster than the loop).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // GetAdjustedRealTime is in the run's time unit and the multiplier is that unit per
            // second, so this converts to ns: 2 ms with multiplier 1e3 gives 2e6 ns.
            const double ns = r.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            times_[r.run_name.function_name] = ns;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nElements per ns, and the ratio to the plain loop of the same kind and size (>1: faster)\n");
        for (const Entry& e : entries) {
            // Entries whose run or reference did not run, such as under a filter, are skipped.
            // elements / ns gives elements per ns and ref / t the speed ratio, which is x1.00 for
            // the plain loop itself.
            auto t = times_.find(e.group + "/" + e.who);
            auto ref = times_.find(e.group + "/plain loop");
            if (t == times_.end() || ref == times_.end()) continue;
            std::printf("  %-22s %-18s %7.3f /ns  x%5.2f\n", e.group.c_str(), e.who.c_str(), e.elements / t->second,
                        ref->second / t->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    // Registration builds every Setting and its tables up front, before any option is parsed.
    addPermutations();
    addSplitBlocks();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
