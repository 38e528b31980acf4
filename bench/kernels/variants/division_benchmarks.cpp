// The division and square-root variants per set against plain loops of
// the same arithmetic, in elements per ns. Inputs are ordinary values:
// non-zero divisors and non-negative roots, so every kernel runs its main
// path.

#include "bench/kernels/variants/division_benchmarks.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/kernels/variants/division_loops.h"
#include "kernels/variants/variants.h"

namespace variantbench {

namespace {

// Owns one 64-byte-aligned block, rounded up to a multiple of 64 bytes, and frees it on
// destruction. Copying is deleted, so no two Buffers free the same pointer.
template <class T>
struct Buffer {
    explicit Buffer(size_t n) : p(static_cast<T*>(std::aligned_alloc(64, (n * sizeof(T) + 63) / 64 * 64))) {}
    ~Buffer() { std::free(p); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    T* p;
};

// Every input is built once, outside the timed loop, with non-zero divisors. i16 is 1..3000, u16
// is 1..65535, u8 is 1..255 and i32 is 1..100000. The real parts of cf32, cf64 and ci16 are at
// least 1.
struct Inputs {
    explicit Inputs(size_t n)
        : f32(n), f64(n), cf32(n), cf64(n), i16(n), i16b(n), u16(n), u8(n), u8b(n), i32(n), i32b(n), i64(n), ci16(n),
          ci16b(n), out(16 * n) {
        for (size_t i = 0; i < n; ++i) {
            // v runs from 1.0 to 28.0, since the remainder is at most 999 and 999 / 37 = 27. For
            // example, i = 1 gives 1 + 919 / 37, about 25.84.
            const double v = 1.0 + static_cast<double>((i * 7919) % 1000) / 37.0;
            f32.p[i] = static_cast<float>(v);
            // Scaled to 1000..28000: positive for sqrtDouble and non-zero as a divisor for
            // divDouble.
            f64.p[i] = v * 1e3;
            cf32.p[i] = {static_cast<float>(v), static_cast<float>(2 - v)};
            cf64.p[i] = {v, 3 - v};
            i16.p[i] = static_cast<int16_t>((i * 31) % 3000 + 1);
            // i16b covers 0..29999. It serves as a numerator, as the input of the scaled int16
            // root, and as the dividend for the constant 7.
            i16b.p[i] = static_cast<int16_t>((i * 7919) % 30000);
            // The lowest value is 1, so the d[i] == 0 branch of loopDivConstByVectorUint16 is
            // never taken here.
            u16.p[i] = static_cast<uint16_t>((i * 7919) % 65535 + 1);
            u8.p[i] = static_cast<uint8_t>(i % 255 + 1);
            // Truncation to 8 bits wraps these through the byte values. Since 13 is odd, any 256
            // consecutive i give every value, which also indexes the whole table.
            u8b.p[i] = static_cast<uint8_t>(i * 13);
            i32.p[i] = static_cast<int32_t>((i * 104729) % 100000 + 1);
            // Numerators for divInt32Scaled and divInt32ByInt16Scaled, and the input of
            // sqrtInt32ToInt16Scaled.
            i32b.p[i] = static_cast<int32_t>(i * 2654435761u >> 2);
            // The largest product, at n = 2^20, is 1048575 × 987654321987, about 1.04e18. That is
            // below the int64_t limit of about 9.22e18.
            i64.p[i] = static_cast<int64_t>(i) * 987654321987ll;
            // A real part of 1..200 keeps |d|² non-zero for the complex integer division.
            ci16.p[i] = {static_cast<int16_t>(i % 200 + 1), static_cast<int16_t>(i % 77)};
            ci16b.p[i] = {static_cast<int16_t>(i * 7), static_cast<int16_t>(i * 13)};
        }
        // Every uint8_t value has an entry, so any byte of u8b is a valid index.
        for (int k = 0; k < 256; ++k) {
            table[k] = static_cast<uint8_t>(k * 167 + 13);
        }
    }
    Buffer<float> f32;
    Buffer<double> f64;
    Buffer<ComplexF32> cf32;
    Buffer<ComplexF64> cf64;
    Buffer<int16_t> i16, i16b;
    Buffer<uint16_t> u16;
    Buffer<uint8_t> u8, u8b;
    Buffer<int32_t> i32, i32b;
    Buffer<int64_t> i64;
    Buffer<ComplexI16> ci16, ci16b;
    // Holds 16 bytes per element, so one block takes n results of any output type no larger than
    // 16 bytes.
    Buffer<char> out;
    uint8_t table[256];

    // Every kernel writes through this view of the one shared block. Nothing reads the results, so
    // one block serves every output type.
    template <class T>
    T* dst() {
        return reinterpret_cast<T*>(out.p);
    }
};

using Body = void (*)(Inputs&, int32_t n);

// family and set form the registered name <family>/<set>, to which each Arg adds /<n>.
struct Kernel {
    const char* family;
    const char* set;
    Body body;
};

// Numerator for divConstByVector. The set kernels get it through a pointer and the loop gets it by
// value.
constexpr float kTwo = 2.5f;

// #NS becomes the set part of each name. divInt16ScaledDouble calls the same divInt16Scaled as the
// divInt16Scaled entry and changes only the scale argument, from 2 to -8. The entries are
// comma-separated initializers, so the macro expands directly inside the kKernels list.
#define VARIANT_DIVISION_BENCH_SET(NS)                                                                                   \
    {"divConstByVector", #NS, [](Inputs& a, int32_t n) { SimdKernels::NS::divConstByVector(a.f32.p, &kTwo, a.dst<float>(), n); }}, \
    {"divDouble", #NS, [](Inputs& a, int32_t n) { SimdKernels::NS::divDouble(a.f64.p, a.f64.p, a.dst<double>(), n); }},       \
    {"divComplex", #NS, [](Inputs& a, int32_t n) { SimdKernels::NS::divComplex(a.cf32.p, a.cf32.p, a.dst<ComplexF32>(), n); }}, \
    {"divComplexDouble", #NS,                                                                                           \
     [](Inputs& a, int32_t n) { SimdKernels::NS::divComplexDouble(a.cf64.p, a.cf64.p, a.dst<ComplexF64>(), n); }},        \
    {"divInt16Scaled", #NS, [](Inputs& a, int32_t n) { SimdKernels::NS::divInt16Scaled(a.i16.p, a.i16b.p, a.dst<int16_t>(), n, 2); }}, \
    {"divInt16ScaledDouble", #NS,                                                                                       \
     [](Inputs& a, int32_t n) { SimdKernels::NS::divInt16Scaled(a.i16.p, a.i16b.p, a.dst<int16_t>(), n, -8); }},          \
    {"divInt32Scaled", #NS, [](Inputs& a, int32_t n) { SimdKernels::NS::divInt32Scaled(a.i32.p, a.i32b.p, a.dst<int32_t>(), n, 3); }}, \
    {"divUint8Scaled", #NS, [](Inputs& a, int32_t n) { SimdKernels::NS::divUint8Scaled(a.u8.p, a.u8b.p, a.dst<uint8_t>(), n, -1); }}, \
    {"divInt32ByInt16Scaled", #NS,                                                                                      \
     [](Inputs& a, int32_t n) { SimdKernels::NS::divInt32ByInt16Scaled(a.i16.p, a.i32b.p, a.dst<int16_t>(), n, 8); }},    \
    {"divComplexInt16Scaled", #NS,                                                                                      \
     [](Inputs& a, int32_t n) { SimdKernels::NS::divComplexInt16Scaled(a.ci16.p, a.ci16b.p, a.dst<ComplexI16>(), n, -4); }}, \
    {"divByConstComplexInt16Scaled", #NS,                                                                               \
     [](Inputs& a, int32_t n) { SimdKernels::NS::divByConstComplexInt16Scaled(a.ci16b.p, 0x00050003u, a.dst<ComplexI16>(), n, 0); }}, \
    {"divByConstInt16Scaled", #NS,                                                                                      \
     [](Inputs& a, int32_t n) { SimdKernels::NS::divByConstInt16Scaled(a.i16b.p, 7, a.dst<int16_t>(), n, -2); }},         \
    {"divByConstUint8Scaled", #NS,                                                                                      \
     [](Inputs& a, int32_t n) { SimdKernels::NS::divByConstUint8Scaled(a.u8b.p, 3, a.dst<uint8_t>(), n, 0); }},           \
    {"divConstByVectorUint16", #NS,                                                                                     \
     [](Inputs& a, int32_t n) { SimdKernels::NS::divConstByVectorUint16(a.u16.p, 60000, a.dst<uint16_t>(), n); }},        \
    {"sqrtDouble", #NS, [](Inputs& a, int32_t n) { SimdKernels::NS::sqrtDouble(a.f64.p, a.dst<double>(), n); }},          \
    {"sqrtComplex", #NS, [](Inputs& a, int32_t n) { SimdKernels::NS::sqrtComplex(a.cf32.p, a.dst<ComplexF32>(), n); }},   \
    {"sqrtComplexDouble", #NS,                                                                                          \
     [](Inputs& a, int32_t n) { SimdKernels::NS::sqrtComplexDouble(a.cf64.p, a.dst<ComplexF64>(), n); }},                 \
    {"sqrtInt16Scaled", #NS, [](Inputs& a, int32_t n) { SimdKernels::NS::sqrtInt16Scaled(a.i16b.p, a.dst<int16_t>(), n, -4); }}, \
    {"sqrtUint16Scaled", #NS, [](Inputs& a, int32_t n) { SimdKernels::NS::sqrtUint16Scaled(a.u16.p, a.dst<uint16_t>(), n, 1); }}, \
    {"tableLookupUint8", #NS, [](Inputs& a, int32_t n) { SimdKernels::NS::tableLookupUint8(a.u8b.p, a.dst<uint8_t>(), n, a.table); }}, \
    {"sqrtInt32ToInt16Scaled", #NS,                                                                                     \
     [](Inputs& a, int32_t n) { SimdKernels::NS::sqrtInt32ToInt16Scaled(a.i32b.p, a.dst<int16_t>(), n, 2); }},            \
    {"sqrtInt64ToInt16Scaled", #NS,                                                                                     \
     [](Inputs& a, int32_t n) { SimdKernels::NS::sqrtInt64ToInt16Scaled(a.i64.p, a.dst<int16_t>(), n, 12); }},            \
    {"sqrtComplexInt16", #NS, [](Inputs& a, int32_t n) { SimdKernels::NS::sqrtComplexInt16(a.ci16b.p, a.dst<ComplexI16>(), n); }}, \
    {"sqrtComplexInt16Scaled", #NS,                                                                                     \
     [](Inputs& a, int32_t n) { SimdKernels::NS::sqrtComplexInt16Scaled(a.ci16b.p, a.dst<ComplexI16>(), n, -2); }},       \
    {"sqrtComplexInt16ScaledQuotient", #NS,                                                                             \
     [](Inputs& a, int32_t n) { SimdKernels::NS::sqrtComplexInt16ScaledQuotient(a.ci16b.p, a.dst<ComplexI16>(), n, -2); }}

// Rows for Sse41, Sse3 and the loop references. Each loop row reads the same input arrays as the
// set rows of its family and, where the set kernel takes one, the same scale argument.
// sqrtComplexInt16, sqrtComplexInt16Scaled and sqrtComplexInt16ScaledQuotient all run
// loopSqrtComplexInt16Scaled, with sf 0, -2 and -2.
const Kernel kKernels[] = {
    VARIANT_DIVISION_BENCH_SET(Sse41),
    VARIANT_DIVISION_BENCH_SET(Sse3),
    {"divConstByVector", "loop", [](Inputs& a, int32_t n) { loopDivConstByVector(a.f32.p, kTwo, a.dst<float>(), n); }},
    {"divDouble", "loop", [](Inputs& a, int32_t n) { loopDivDouble(a.f64.p, a.f64.p, a.dst<double>(), n); }},
    {"divComplex", "loop", [](Inputs& a, int32_t n) { loopDivComplex(a.cf32.p, a.cf32.p, a.dst<ComplexF32>(), n); }},
    {"divComplexDouble", "loop",
     [](Inputs& a, int32_t n) { loopDivComplexDouble(a.cf64.p, a.cf64.p, a.dst<ComplexF64>(), n); }},
    {"divInt16Scaled", "loop", [](Inputs& a, int32_t n) { loopDivInt16Scaled(a.i16.p, a.i16b.p, a.dst<int16_t>(), n, 2); }},
    {"divInt16ScaledDouble", "loop",
     [](Inputs& a, int32_t n) { loopDivInt16Scaled(a.i16.p, a.i16b.p, a.dst<int16_t>(), n, -8); }},
    {"divInt32Scaled", "loop", [](Inputs& a, int32_t n) { loopDivInt32Scaled(a.i32.p, a.i32b.p, a.dst<int32_t>(), n, 3); }},
    {"divUint8Scaled", "loop", [](Inputs& a, int32_t n) { loopDivUint8Scaled(a.u8.p, a.u8b.p, a.dst<uint8_t>(), n, -1); }},
    {"divInt32ByInt16Scaled", "loop",
     [](Inputs& a, int32_t n) { loopDivInt32ByInt16Scaled(a.i16.p, a.i32b.p, a.dst<int16_t>(), n, 8); }},
    {"divComplexInt16Scaled", "loop",
     [](Inputs& a, int32_t n) { loopDivComplexInt16Scaled(a.ci16.p, a.ci16b.p, a.dst<ComplexI16>(), n, -4); }},
    {"divByConstComplexInt16Scaled", "loop",
     [](Inputs& a, int32_t n) { loopDivByConstComplexInt16Scaled(a.ci16b.p, {3, 5}, a.dst<ComplexI16>(), n, 0); }},
    {"divByConstInt16Scaled", "loop", [](Inputs& a, int32_t n) { loopDivByConstInt16Scaled(a.i16b.p, 7, a.dst<int16_t>(), n, -2); }},
    {"divByConstUint8Scaled", "loop", [](Inputs& a, int32_t n) { loopDivByConstUint8Scaled(a.u8b.p, 3, a.dst<uint8_t>(), n, 0); }},
    {"divConstByVectorUint16", "loop",
     [](Inputs& a, int32_t n) { loopDivConstByVectorUint16(a.u16.p, 60000, a.dst<uint16_t>(), n); }},
    {"sqrtDouble", "loop", [](Inputs& a, int32_t n) { loopSqrtDouble(a.f64.p, a.dst<double>(), n); }},
    {"sqrtComplex", "loop", [](Inputs& a, int32_t n) { loopSqrtComplex(a.cf32.p, a.dst<ComplexF32>(), n); }},
    {"sqrtComplexDouble", "loop", [](Inputs& a, int32_t n) { loopSqrtComplexDouble(a.cf64.p, a.dst<ComplexF64>(), n); }},
    {"sqrtInt16Scaled", "loop", [](Inputs& a, int32_t n) { loopSqrtInt16Scaled(a.i16b.p, a.dst<int16_t>(), n, -4); }},
    {"sqrtUint16Scaled", "loop", [](Inputs& a, int32_t n) { loopSqrtUint16Scaled(a.u16.p, a.dst<uint16_t>(), n, 1); }},
    {"tableLookupUint8", "loop", [](Inputs& a, int32_t n) { loopTableLookup(a.u8b.p, a.dst<uint8_t>(), n, a.table); }},
    {"sqrtInt32ToInt16Scaled", "loop",
     [](Inputs& a, int32_t n) { loopSqrtInt32ToInt16Scaled(a.i32b.p, a.dst<int16_t>(), n, 2); }},
    {"sqrtInt64ToInt16Scaled", "loop",
     [](Inputs& a, int32_t n) { loopSqrtInt64ToInt16Scaled(a.i64.p, a.dst<int16_t>(), n, 12); }},
    {"sqrtComplexInt16", "loop",
     [](Inputs& a, int32_t n) { loopSqrtComplexInt16Scaled(a.ci16b.p, a.dst<ComplexI16>(), n, 0); }},
    {"sqrtComplexInt16Scaled", "loop",
     [](Inputs& a, int32_t n) { loopSqrtComplexInt16Scaled(a.ci16b.p, a.dst<ComplexI16>(), n, -2); }},
    {"sqrtComplexInt16ScaledQuotient", "loop",
     [](Inputs& a, int32_t n) { loopSqrtComplexInt16Scaled(a.ci16b.p, a.dst<ComplexI16>(), n, -2); }},
};

// Rate is elements per nanosecond: iterations × n / 1e9, divided by the elapsed seconds through
// kIsRate. Inputs are built before the loop, so their construction is not timed.
void run(benchmark::State& state, Body body) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    Inputs inputs(static_cast<size_t>(n));
    // The Inputs constructor never writes out, so zeroing all 16 × n bytes maps those pages before
    // the timing.
    std::memset(inputs.out.p, 0, 16 * static_cast<size_t>(n));
    for (auto _ : state) {
        // Keeps the compiler from discarding stores that nothing reads.
        body(inputs, n);
        benchmark::ClobberMemory();
    }
    state.counters["rate"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n / 1e9, benchmark::Counter::kIsRate);
}

} // namespace

// Registers every row at n = 4096 and 2^20 with a 0.05 s minimum time. Names are <family>/<set or
// loop>/<n>, the shape RatioReporter reads, with loop as the reference.
void registerDivisionBenchmarks() {
    for (const Kernel& k : kKernels) {
        benchmark::RegisterBenchmark((std::string(k.family) + "/" + k.set).c_str(),
                                     [body = k.body](benchmark::State& s) { run(s, body); })
            ->Arg(4096)
            ->Arg(1 << 20)
            ->MinTime(0.05);
    }
}

} // namespace variantbench
