#pragma once

// Shared pieces of the tests of the routines below the FFT entry points:
// each set's routines in one table (under their role names where the sets
// name them apart), tables built the way the set-up builds them,
// independent oracles (a long-double direct DFT, the double-precision
// library transform, a plain bit-reversal loop) and the accuracy bound.

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "kernels/fft/fft_rules.h"
#include "kernels/fft/fft_sse.h"
#include "tests/kernels/fft/fft_test_support.h"
#include "tests/kernels/kernel_test_support.h"

namespace ffttest {

using kerneltest::bits;
using kerneltest::GuardedRegion;
using kerneltest::Placement;
using kerneltest::PlacedArray;

struct FftSet {
    const char* name;
    bool quadOrder; // split tables in quads of bins (else pairs)
    int32_t twoLevelOrder;
    int32_t maxNaturalOrder;     // largest order whose complex transform gathers
    int32_t maxBitReversedOrder; // largest order whose complex transform takes bit-reversed input
    int32_t minBitReversedHalfOrder; // the smallest transform (2^m points) the bit-reversed members take
    int32_t lanes;                   // values per unit of the planar layout
    SimdKernels::KernelStatus (*zeroFill)(void*, int32_t);
    void* (*buildRadixTwiddles)(int32_t, const float*, int32_t, void*);
    void* (*buildSplitForward)(int32_t, const float*, int32_t, void*);
    void* (*buildSplitInverse)(int32_t, const float*, int32_t, void*);
    void (*radixForward)(const float*, float*, int64_t, const float*, const int32_t*, float*);
    void (*radixInverse)(const float*, float*, int64_t, const float*, const int32_t*, float*);
    void (*forwardBitReversed)(float*, int64_t, const float*, float*, int32_t);
    void (*inverseBitReversed)(float*, int64_t, const float*, float*, int32_t);
    void (*splitForward)(float*, int32_t, const void*);
    void (*splitInverse)(const float*, float*, int32_t, const void*);
    bool (*supported)();
};

inline void PrintTo(const FftSet& s, std::ostream* os) { *os << s.name; }
inline std::string fftSetName(const ::testing::TestParamInfo<FftSet>& i) { return i.param.name; }

#define FFTTEST_SSE_SET(NS, QUADS, MAXNATURAL, MAXBITREVERSED, SUPPORTED)                                     \
    FftSet {                                                                                                   \
        #NS, QUADS, SimdKernels::NS::kFftSplitTwoLevelOrder, MAXNATURAL, MAXBITREVERSED, 6, 4,                 \
            SimdKernels::NS::fftZeroFill, SimdKernels::NS::fftBuildRadixTwiddles,                               \
            SimdKernels::NS::fftBuildSplitForward, SimdKernels::NS::fftBuildSplitInverse,                       \
            SimdKernels::NS::fftRadixForward,                            \
            SimdKernels::NS::fftRadixInverse, SimdKernels::NS::fftRadixForwardBitReversed,                      \
            SimdKernels::NS::fftRadixInverseBitReversed, SimdKernels::NS::fftRealSplitForward,                  \
            SimdKernels::NS::fftRealSplitInverse, SUPPORTED                                                     \
    }

// Orders of the real transform whose complex half each member serves:
// Avx gathers and takes bit-reversed input (from 4096 points) to 19; Sse41
// gathers and takes bit-reversed input to 18; Sse3 gathers to 16 and takes
// bit-reversed input to 17.
inline const FftSet& avx() {
    namespace Avx = SimdKernels::Avx;
    static const FftSet s{"Avx",
                          false,
                          SimdKernels::fftSetRules(SimdKernels::KernelSet::Avx).twoLevelSplitOrder,
                          19,
                          19,
                          12,
                          8,
                          Avx::fftZeroFill,
                          Avx::fftRadixTwiddles,
                          Avx::fftSplitTableForward,
                          Avx::fftSplitTableInverse,
                          Avx::fftRadixForward,
                          Avx::fftRadixInverse,
                          Avx::fftRadixForwardPrepermuted,
                          Avx::fftRadixInversePrepermuted,
                          [](float* data, int32_t count, const void* table) {
                              Avx::fftRealSplitForward(data, count, static_cast<const float*>(table));
                          },
                          [](const float* src, float* dst, int32_t count, const void* table) {
                              Avx::fftRealSplitInverse(src, dst, count, static_cast<const float*>(table));
                          },
                          haveAvx};
    return s;
}
inline const FftSet& sse41() {
    static const FftSet s = FFTTEST_SSE_SET(Sse41, false, 18, 18, haveSse41);
    return s;
}
inline const FftSet& sse3() {
    static const FftSet s = FFTTEST_SSE_SET(Sse3, true, 16, 17, haveSse2);
    return s;
}
inline std::vector<FftSet> fftSets() { return {avx(), sse41(), sse3()}; }

// The Avx objects may use AVX instructions anywhere, the Sse41 ones SSE4.1.
#define FFTTEST_REQUIRE(set)                                                   \
    do {                                                                       \
        if (!(set).supported()) GTEST_SKIP() << (set).name << " not supported"; \
    } while (0)

// 64-byte aligned zeroed floats.
class Floats {
public:
    explicit Floats(size_t n) : p_(static_cast<float*>(std::aligned_alloc(64, (n * 4 + 63) / 64 * 64 + 64))), n_(n) {
        std::memset(p_, 0, (n * 4 + 63) / 64 * 64 + 64);
    }
    ~Floats() { std::free(p_); }
    Floats(const Floats&) = delete;
    Floats& operator=(const Floats&) = delete;
    float* data() const { return p_; }
    size_t size() const { return n_; }

private:
    float* p_;
    size_t n_;
};

// One buffer for arrays of n floats placed 0 to 60 bytes past a 64-byte
// boundary, canary bytes around them; reused across placements so large
// arrays cost no fresh pages.
class OffsetArray {
public:
    explicit OffsetArray(size_t n) : n_(n), store_(n + 48) {}
    // Fills the buffer with canaries and places `contents` (n floats).
    float* place(size_t offsetBytes, const std::vector<float>& contents) {
        std::memset(store_.data(), kerneltest::kCanary, (n_ + 48) * 4);
        p_ = store_.data() + 16 + offsetBytes / 4;
        std::memcpy(p_, contents.data(), n_ * 4);
        return p_;
    }
    std::vector<float> read() const { return std::vector<float>(p_, p_ + n_); }
    bool canariesIntact() const {
        const unsigned char* c = reinterpret_cast<const unsigned char*>(store_.data());
        const size_t begin = static_cast<size_t>(reinterpret_cast<const unsigned char*>(p_) - c);
        for (size_t i = 0; i < begin; ++i) {
            if (c[i] != kerneltest::kCanary) return false;
        }
        for (size_t i = begin + n_ * 4; i < (n_ + 48) * 4; ++i) {
            if (c[i] != kerneltest::kCanary) return false;
        }
        return true;
    }

private:
    size_t n_;
    Floats store_;
    float* p_ = nullptr;
};

// e[i] = 2 bitrev_{m-2}(i) for i < n/4, then a 0, by plain bit reversal.
inline std::vector<int32_t> bitReverseTable(int32_t m) {
    const int32_t b = m - 2;
    std::vector<int32_t> e(static_cast<size_t>(1) << b);
    for (size_t i = 0; i < e.size(); ++i) {
        uint32_t r = 0;
        for (int32_t k = 0; k < b; ++k) {
            r |= ((static_cast<uint32_t>(i) >> k) & 1u) << (b - 1 - k);
        }
        e[i] = static_cast<int32_t>(2 * r);
    }
    e.push_back(0);
    return e;
}

using kerneltest::reverseBits;

// The sine source fftInit takes for a real order: the quarter-wave table up
// to order 10, else the run-time table of the order.
class SineSource {
public:
    SineSource(const FftSet&, int32_t order) {
        if (order <= 10) {
            v_ = SimdKernels::QuarterSineTable;
            resolution_ = 10;
        } else {
            own_ = std::make_unique<Floats>((size_t{1} << order) / 4 + 8);
            SimdKernels::fftSineTable(order, own_->data());
            v_ = own_->data();
            resolution_ = order;
        }
    }
    const float* v() const { return v_; }
    int32_t resolution() const { return resolution_; }

private:
    std::unique_ptr<Floats> own_;
    const float* v_ = nullptr;
    int32_t resolution_ = 0;
};

// The radix tables of a complex transform of 2^m points (real order m + 1).
struct RadixTables {
    RadixTables(const FftSet& set, int32_t m) : twiddles(size_t{2} << m), bitReverse(bitReverseTable(m)) {
        const SineSource sine(set, m + 1);
        set.buildRadixTwiddles(m, sine.v(), sine.resolution(), twiddles.data());
    }
    Floats twiddles;
    std::vector<int32_t> bitReverse;
};

// The split tables of a real order.
struct SplitTables {
    SplitTables(const FftSet& set, int32_t order) : forward(bytesOf(set, order) / 4), inverse(bytesOf(set, order) / 4) {
        const SineSource sine(set, order);
        set.buildSplitForward(order, sine.v(), sine.resolution(), forward.data());
        set.buildSplitInverse(order, sine.v(), sine.resolution(), inverse.data());
    }
    static size_t bytesOf(const FftSet& set, int32_t order) {
        const size_t n = size_t{1} << order;
        return order < set.twoLevelOrder ? 2 * n : 8192 + 8 * (n / 4096);
    }
    Floats forward, inverse;
};

// Deterministic values in [-1, 1).
inline std::vector<float> randomFloats(size_t n, uint32_t seed) {
    std::vector<float> v(n);
    uint32_t s = seed * 2654435761u + 1u;
    for (float& x : v) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        x = static_cast<float>(static_cast<int32_t>(s >> 8) - (1 << 23)) / static_cast<float>(1 << 23);
    }
    return v;
}

using Spectrum = std::vector<std::complex<double>>;

// DFT of n interleaved complex floats: sum x[j] e^{-/+ 2 pi i jk/n}, in long
// double by direct summation up to 4096 points, else by the library's
// double transform.
inline Spectrum referenceDft(const float* x, size_t n, bool inverse) {
    Spectrum out(n);
    if (n <= 4096) {
        const long double pi = 3.141592653589793238462643383279502884L;
        std::vector<long double> c(n), s(n);
        for (size_t k = 0; k < n; ++k) {
            c[k] = cosl(2 * pi * static_cast<long double>(k) / static_cast<long double>(n));
            s[k] = sinl(2 * pi * static_cast<long double>(k) / static_cast<long double>(n));
        }
        const long double sign = inverse ? 1.0L : -1.0L;
        for (size_t k = 0; k < n; ++k) {
            long double re = 0, im = 0;
            size_t idx = 0;
            for (size_t j = 0; j < n; ++j, idx = (idx + k) & (n - 1)) {
                const long double xr = x[2 * j], xi = x[2 * j + 1];
                re += xr * c[idx] - sign * xi * s[idx];
                im += xi * c[idx] + sign * xr * s[idx];
            }
            out[k] = {static_cast<double>(re), static_cast<double>(im)};
        }
        return out;
    }
    fftw_complex* in = fftw_alloc_complex(n);
    fftw_complex* res = fftw_alloc_complex(n);
    for (size_t j = 0; j < n; ++j) {
        in[j][0] = x[2 * j];
        in[j][1] = x[2 * j + 1];
    }
    fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(n), in, res, inverse ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_execute(plan);
    for (size_t k = 0; k < n; ++k) {
        out[k] = {res[k][0], res[k][1]};
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(res);
    return out;
}

// ||y - ref||_2 <= 3 (log2 N + 2) 2^-24 ||ref||_2, y interleaved.
struct ErrorNorm {
    double error, bound;
};
inline ErrorNorm errorNorm(const float* y, const Spectrum& ref, size_t log2n) {
    double e = 0, r = 0;
    for (size_t k = 0; k < ref.size(); ++k) {
        const std::complex<double> d = std::complex<double>(y[2 * k], y[2 * k + 1]) - ref[k];
        e += std::norm(d);
        r += std::norm(ref[k]);
    }
    return {std::sqrt(e), 3.0 * static_cast<double>(log2n + 2) * std::ldexp(1.0, -24) * std::sqrt(r)};
}

inline bool sameBits(const float* a, const float* b, size_t n) { return std::memcmp(a, b, n * 4) == 0; }

// First float index where a and b differ, or n.
inline size_t firstDifference(const float* a, const float* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (bits(a[i]) != bits(b[i])) {
            return i;
        }
    }
    return n;
}

// Whether f is a float nearest to the exact value x: either exactly the
// rounding, or a neighbour of it with x within `closeness` (relative) of
// their midpoint, where a value computed in double precision may round
// either way; each such neighbour is counted in *beside.
inline bool nearestFloat(float f, long double x, long double closeness = 0x1p-50L, int* beside = nullptr) {
    const float r = static_cast<float>(x);
    if (bits(f) == bits(r) || (f == 0 && r == 0)) {
        return true;
    }
    const long double mid = (static_cast<long double>(f) + static_cast<long double>(r)) / 2;
    if (std::nextafter(f, r) == r && fabsl(x - mid) <= fabsl(x) * closeness) {
        if (beside != nullptr) {
            ++*beside;
        }
        return true;
    }
    return false;
}

} // namespace ffttest
