// Reductions of the variant kernels against plain loops: elements per ns of
// every member of every statistics, sum and dot-product family, and of a
// plain loop computing the same quantity, at n = 4096 and 2^20 (names
// <family>/<set>/<n>, the reference <family>/loop/<n>).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/kernels/variants/reduction_loops.h"
#include "kernels/variants/variants.h"

namespace variantbench {
namespace {

// The largest n registered; the arrays hold 2 * kMaxN elements, room for n complex pairs at that
// n.
constexpr size_t kMaxN = size_t{1} << 20;

// Rounds the byte size up to a multiple of 64, as aligned_alloc requires, and fills each index
// with value(i).
template <class T>
T* filled(size_t count, T (*value)(size_t)) {
    T* p = static_cast<T*>(std::aligned_alloc(64, (count * sizeof(T) + 63) / 64 * 64));
    for (size_t i = 0; i < count; ++i) {
        p[i] = value(i);
    }
    return p;
}

// Every array holds 2 kMaxN elements (complex data), 16-byte aligned.
struct Data {
    // The a arrays cycle through -5.00..4.99 in steps of 0.01. The b arrays stay positive, between
    // 1.0 and about 3.99.
    double* f64a = filled<double>(2 * kMaxN, [](size_t i) { return static_cast<double>(i % 1000) * 0.01 - 5.0; });
    double* f64b = filled<double>(2 * kMaxN, [](size_t i) { return static_cast<double>(i % 997) * 0.003 + 1.0; });
    float* f32a = filled<float>(2 * kMaxN, [](size_t i) { return static_cast<float>(i % 1000) * 0.01f - 5.0f; });
    float* f32b = filled<float>(2 * kMaxN, [](size_t i) { return static_cast<float>(i % 997) * 0.003f + 1.0f; });
    // The int16 values come from a product reduced modulo 65536 and then narrowed, so they take
    // both signs.
    int16_t* i16a = filled<int16_t>(2 * kMaxN, [](size_t i) { return static_cast<int16_t>((i * 7919) % 65536); });
    int16_t* i16b = filled<int16_t>(2 * kMaxN, [](size_t i) { return static_cast<int16_t>((i * 104729) % 65536); });
    // The products wrap in 32-bit unsigned arithmetic before the conversion.
    int32_t* i32a = filled<int32_t>(2 * kMaxN, [](size_t i) { return static_cast<int32_t>(i * 2654435761u); });
    int32_t* i32b = filled<int32_t>(2 * kMaxN, [](size_t i) { return static_cast<int32_t>(i * 40503u); });
    ~Data() {
        for (void* p : {static_cast<void*>(f64a), static_cast<void*>(f64b), static_cast<void*>(f32a),
                        static_cast<void*>(f32b), static_cast<void*>(i16a), static_cast<void*>(i16b),
                        static_cast<void*>(i32a), static_cast<void*>(i32b)}) {
            std::free(p);
        }
    }
};

// Built on first use, which happens in runReduction before the timed loop, so the fills are never
// timed; every benchmark shares this one instance.
Data& data() {
    static Data d;
    return d;
}

using Body = void (*)(Data&, int64_t n);

// Keeps the result observable so the reduction is not removed.
template <class T>
void sink(const T& v) {
    benchmark::DoNotOptimize(v);
}

// Passed by address to the scaled int32 dot members.
const double kScale = 1e-9;

// Sets which sets a family is measured in: all three, the two SSE ones, or Sse3 alone.
#define VB_ALL_SETS(B) {{"Avx", B(Avx)}, {"Sse41", B(Sse41)}, {"Sse3", B(Sse3)}}
#define VB_SSE_SETS(B) {{"Sse41", B(Sse41)}, {"Sse3", B(Sse3)}}
#define VB_SSE3(B) {{"Sse3", B(Sse3)}}

// A member's call: NS is the set, the rest the call's arguments.
#define VB_RESULT(NS, CALL, T)                 \
    [](Data& d, int64_t n) {                   \
        T out[2];                              \
        using namespace SimdKernels::NS;       \
        CALL;                                  \
        (void)d;                               \
        sink(out[0]);                          \
    }

// Each member body writes into a two-slot out so a complex result fits, and only out[0] is kept.
// The using-directive in VB_RESULT lets the call name the function unqualified in set NS. Members
// taking int32_t get n cast down, which is exact since n ≤ 2^20.
#define B_MAX_D(NS) VB_RESULT(NS, maxDouble(d.f64a, n, out), double)
#define B_MAX_I16(NS) VB_RESULT(NS, maxInt16(d.i16a, n, out), int16_t)
#define B_DEV_D(NS) VB_RESULT(NS, stdDevDouble(d.f64a, static_cast<int32_t>(n), out), double)
#define B_DEV_I16(NS) VB_RESULT(NS, stdDevInt16Scaled(d.i16a, static_cast<int32_t>(n), out, -4), int32_t)
#define B_SUM_D(NS) VB_RESULT(NS, sumDouble(d.f64a, static_cast<int32_t>(n), out), double)
#define B_SUM_I16(NS) VB_RESULT(NS, sumInt16(d.i16a, out, static_cast<int32_t>(n)), double)
#define B_SUM_CI16(NS) VB_RESULT(NS, sumComplexInt16(d.i16a, out, n), double)
#define B_SUM_CF(NS) VB_RESULT(NS, sumComplexFloat(d.f32a, n, out), double)
#define B_SUM_CFB(NS) VB_RESULT(NS, sumComplexFloatBlocked(d.f32a, static_cast<int32_t>(n), out), double)
#define B_SUM_CD(NS) VB_RESULT(NS, sumComplexDouble(d.f64a, static_cast<int32_t>(n), out), double)
#define B_DOT_FD(NS) VB_RESULT(NS, dotFloatToDouble(d.f32a, d.f32b, n, out), double)
#define B_DOT_RCFD(NS) VB_RESULT(NS, dotRealComplexFloatToDouble(d.f32a, d.f32b, n, out), double)
#define B_DOT_CFD(NS) VB_RESULT(NS, dotComplexFloatToDouble(d.f32a, d.f32b, n, out), double)
#define B_DOT_RCF(NS) VB_RESULT(NS, dotRealComplexFloat(d.f32a, d.f32b, n, out), float)
#define B_DOT_CF(NS) VB_RESULT(NS, dotComplexFloat(d.f32a, d.f32b, n, out), float)
#define B_DOT_D(NS) VB_RESULT(NS, dotDouble(d.f64a, d.f64b, n, out), double)
#define B_DOT_RCD(NS) VB_RESULT(NS, dotRealComplexDouble(d.f64a, d.f64b, n, out), double)
#define B_DOT_CD(NS) VB_RESULT(NS, dotComplexDouble(d.f64a, d.f64b, n, out), double)
#define B_DOT_I32(NS) VB_RESULT(NS, dotInt32Scaled(d.i32a, d.i32b, n, out, &kScale), int32_t)
#define B_DOT_RCI32(NS) VB_RESULT(NS, dotRealComplexInt32Scaled(d.i32a, d.i32b, n, out, &kScale), int32_t)
#define B_DOT_CI32(NS) VB_RESULT(NS, dotComplexInt32Scaled(d.i32a, d.i32b, n, out, &kScale), int32_t)
#define B_DOT_I16I32(NS) VB_RESULT(NS, dotInt16Int32Scaled(d.i16a, d.i32b, n, out, &kScale), int32_t)
#define B_DOT_I16(NS) VB_RESULT(NS, dotInt16ToInt64(d.i16a, d.i16b, n, out), int64_t)
#define B_DOT_I16U(NS) VB_RESULT(NS, dotInt16ToInt64Unaligned(d.i16a, d.i16b, n, out), int64_t)
#define B_DOT_RCI16(NS) VB_RESULT(NS, dotRealComplexInt16ToInt64(d.i16a, d.i16b, n, out), int64_t)
#define B_DOT_CI16(NS) VB_RESULT(NS, dotComplexInt16ToInt64(d.i16a, d.i16b, n, out), int64_t)

// members are the set bodies; loop computes the same quantity and is registered last under the
// name loop, as the reference.
struct Family {
    const char* name;
    std::vector<std::pair<const char*, Body>> members;
    Body loop;
};

// LOOP sinks a returned value; LOOP2 serves loops that write into out and sinks its first slot.
#define LOOP(EXPR) [](Data& d, int64_t n) { sink(EXPR); }
#define LOOP2(T, CALL)  \
    [](Data& d, int64_t n) { \
        T out[2];            \
        CALL;                \
        sink(out[0]);        \
    }

// sumComplexFloatBlocked shares sumComplexFloat's loop, and dotInt16ToInt64Unaligned shares
// dotInt16ToInt64's, so each pair is compared with the same reference.
const Family kFamilies[] = {
    {"maxDouble", VB_ALL_SETS(B_MAX_D), LOOP(loopMaxDouble(d.f64a, n))},
    {"maxInt16", VB_ALL_SETS(B_MAX_I16), LOOP(loopMaxInt16(d.i16a, n))},
    {"stdDevDouble", VB_SSE_SETS(B_DEV_D), LOOP(loopStdDevDouble(d.f64a, n))},
    {"stdDevInt16Scaled", VB_SSE_SETS(B_DEV_I16), LOOP(loopStdDevInt16(d.i16a, n))},
    {"sumDouble", VB_SSE_SETS(B_SUM_D), LOOP(loopSumDouble(d.f64a, n))},
    {"sumInt16", VB_SSE_SETS(B_SUM_I16), LOOP(loopSumInt16(d.i16a, n))},
    {"sumComplexInt16", VB_SSE_SETS(B_SUM_CI16), LOOP2(double, loopSumComplexInt16(d.i16a, n, out))},
    {"sumComplexFloat", VB_SSE_SETS(B_SUM_CF), LOOP2(double, loopSumComplexFloat(d.f32a, n, out))},
    {"sumComplexFloatBlocked", VB_SSE_SETS(B_SUM_CFB), LOOP2(double, loopSumComplexFloat(d.f32a, n, out))},
    {"sumComplexDouble", VB_SSE_SETS(B_SUM_CD), LOOP2(double, loopSumComplexDouble(d.f64a, n, out))},
    {"dotFloatToDouble", VB_SSE3(B_DOT_FD), LOOP(loopDotFloatToDouble(d.f32a, d.f32b, n))},
    {"dotRealComplexFloatToDouble", VB_SSE3(B_DOT_RCFD),
     LOOP2(double, loopDotRealComplexFloatToDouble(d.f32a, d.f32b, n, out))},
    {"dotComplexFloatToDouble", VB_SSE3(B_DOT_CFD), LOOP2(double, loopDotComplexFloatToDouble(d.f32a, d.f32b, n, out))},
    {"dotRealComplexFloat", VB_SSE3(B_DOT_RCF), LOOP2(float, loopDotRealComplexFloat(d.f32a, d.f32b, n, out))},
    {"dotComplexFloat", VB_SSE3(B_DOT_CF), LOOP2(float, loopDotComplexFloat(d.f32a, d.f32b, n, out))},
    {"dotDouble", VB_SSE3(B_DOT_D), LOOP(loopDotDouble(d.f64a, d.f64b, n))},
    {"dotRealComplexDouble", VB_SSE3(B_DOT_RCD), LOOP2(double, loopDotRealComplexDouble(d.f64a, d.f64b, n, out))},
    {"dotComplexDouble", VB_SSE3(B_DOT_CD), LOOP2(double, loopDotComplexDouble(d.f64a, d.f64b, n, out))},
    {"dotInt32Scaled", VB_SSE3(B_DOT_I32), LOOP(loopDotInt32(d.i32a, d.i32b, n))},
    {"dotRealComplexInt32Scaled", VB_SSE3(B_DOT_RCI32),
     LOOP2(double, loopDotRealComplexInt32(d.i32a, d.i32b, n, out))},
    {"dotComplexInt32Scaled", VB_SSE3(B_DOT_CI32), LOOP2(double, loopDotComplexInt32(d.i32a, d.i32b, n, out))},
    {"dotInt16Int32Scaled", VB_SSE3(B_DOT_I16I32), LOOP(loopDotInt16Int32(d.i16a, d.i32b, n))},
    {"dotInt16ToInt64", VB_SSE3(B_DOT_I16), LOOP(loopDotInt16(d.i16a, d.i16b, n))},
    {"dotInt16ToInt64Unaligned", VB_SSE3(B_DOT_I16U), LOOP(loopDotInt16(d.i16a, d.i16b, n))},
    {"dotRealComplexInt16ToInt64", VB_SSE3(B_DOT_RCI16),
     LOOP2(int64_t, loopDotRealComplexInt16(d.i16a, d.i16b, n, out))},
    {"dotComplexInt16ToInt64", VB_SSE3(B_DOT_CI16), LOOP2(int64_t, loopDotComplexInt16(d.i16a, d.i16b, n, out))},
};

// Times one call per iteration over the shared data. The rate counter is n elements per iteration,
// over 1e9 and then per second, so 1e5 iterations of n = 4096 in 1 s give about 0.41 per ns.
void runReduction(benchmark::State& state, Body body) {
    const int64_t n = state.range(0);
    Data& d = data();
    for (auto _ : state) {
        body(d, n);
    }
    state.counters["rate"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(n) / 1e9,
                           benchmark::Counter::kIsRate);
}

} // namespace

// The member list is copied so the loop can be appended without changing kFamilies. Names are
// <family>/<set>, and the two Args add /4096 and /1048576.
void registerReductions() {
    for (const Family& f : kFamilies) {
        std::vector<std::pair<const char*, Body>> all = f.members;
        all.push_back({"loop", f.loop});
        for (const auto& [set, body] : all) {
            benchmark::RegisterBenchmark((std::string(f.name) + "/" + set).c_str(),
                                         [body = body](benchmark::State& s) { runReduction(s, body); })
                ->Arg(4096)
                ->Arg(int64_t{1} << 20)
                ->MinTime(0.05);
        }
    }
}

} // namespace variantbench
