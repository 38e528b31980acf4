#pragma once

// Shared pieces of the real-FFT kernel tests: the oracles (a long-double
// direct DFT up to 4096 points, the double-precision library transform
// above), the error measure, and a record built in memory of exactly the
// reported sizes.

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "kernels/fft/fft_kernels.h"
#include "kernels/fft/fft_rules.h"
#include "kernels/fft/fft_sse.h"
#include "kernels/vector/kernel_memory_hooks.h"
#include "tests/kernels/kernel_test_support.h"

namespace ffttest {

using SimdKernels::FftSpec;
using SimdKernels::KernelStatus;
using Packed = std::vector<long double>;

// The Avx entry points need the processor's AVX, the Sse41 ones its SSE4.1.
inline bool haveAvx() { return __builtin_cpu_supports("avx"); }
inline bool haveSse41() { return __builtin_cpu_supports("sse4.1"); }
inline bool haveSse2() { return true; }
#define FFTTEST_REQUIRE_AVX()                             \
    do {                                                  \
        if (!::ffttest::haveAvx())                        \
            GTEST_SKIP() << "this processor has no AVX"; \
    } while (0)

// Every set runs the orders 0 to 29.
constexpr int32_t kLastFftOrder = 29;

// The entry points of one kernel set and the last order of its one-pass
// path (the blocked path above it).
struct FftEntry {
    const char* name;
    SimdKernels::KernelSet set;
    int32_t lastOnePassOrder;
    KernelStatus (*getSizes)(int32_t, int32_t, int32_t, int32_t*, int32_t*, int32_t*);
    KernelStatus (*init)(FftSpec**, int32_t, int32_t, int32_t, uint8_t*, uint8_t*);
    KernelStatus (*forward)(const float*, float*, const FftSpec*, uint8_t*);
    KernelStatus (*inverse)(const float*, float*, const FftSpec*, uint8_t*);
    KernelStatus (*zeroFill)(void*, int32_t);
    bool (*supported)();
    KernelStatus (*forwardWindowed)(const float*, const float*, float*, const FftSpec*, uint8_t*);
    const SimdKernels::FftSetRules& rules() const { return SimdKernels::fftSetRules(set); }
};
inline void PrintTo(const FftEntry& e, std::ostream* os) { *os << e.name; }

#define FFTTEST_ENTRY(NS, LAST_ONE_PASS, SUPPORTED)                                                             \
    FftEntry {                                                                                                  \
        #NS, SimdKernels::KernelSet::NS, LAST_ONE_PASS, SimdKernels::NS::fftGetSizes,                           \
            SimdKernels::NS::fftInit, SimdKernels::NS::fftForward, SimdKernels::NS::fftInverse,                 \
            SimdKernels::NS::fftZeroFill, SUPPORTED, SimdKernels::NS::fftForwardWindowed                        \
    }

// The blocked path from order 20 (Avx), 19 (Sse41) and 18 (Sse3).
inline const FftEntry& avxEntry() {
    static const FftEntry e = FFTTEST_ENTRY(Avx, 19, haveAvx);
    return e;
}
inline const FftEntry& sse41Entry() {
    static const FftEntry e = FFTTEST_ENTRY(Sse41, 18, haveSse41);
    return e;
}
inline const FftEntry& sse3Entry() {
    static const FftEntry e = FFTTEST_ENTRY(Sse3, 17, haveSse2);
    return e;
}
inline std::vector<FftEntry> allEntries() { return {avxEntry(), sse41Entry(), sse3Entry()}; }

#define FFTTEST_REQUIRE_SET(entry)                                         \
    do {                                                                   \
        if (!(entry).supported())                                          \
            GTEST_SKIP() << "this processor cannot run " << (entry).name; \
    } while (0)

constexpr int32_t kDirectLimit = 4096;

inline long double twoPi() { return 6.283185307179586476925286766559L; }

// cos and sin of 2 pi m / n, m = 0 .. n - 1.
struct LongRoots {
    std::vector<long double> c, s;
    explicit LongRoots(int64_t n) : c(static_cast<size_t>(n)), s(static_cast<size_t>(n)) {
        for (int64_t m = 0; m < n; ++m) {
            c[static_cast<size_t>(m)] = cosl(twoPi() * (long double)m / (long double)n);
            s[static_cast<size_t>(m)] = sinl(twoPi() * (long double)m / (long double)n);
        }
    }
};

// The packed spectrum of x (N = x.size() a power of two).
inline Packed referenceForward(const std::vector<float>& x) {
    const int64_t n = int64_t(x.size());
    Packed out(static_cast<size_t>(n), 0.0L);
    if (n == 1) {
        out[0] = x[0];
        return out;
    }
    auto put = [&](int64_t k, long double re, long double im) {
        if (k == 0) {
            out[0] = re;
        } else if (k == n / 2) {
            out[1] = re;
        } else {
            out[static_cast<size_t>(2 * k)] = re;
            out[static_cast<size_t>(2 * k + 1)] = im;
        }
    };
    if (n <= kDirectLimit) {
        const LongRoots r(n);
        for (int64_t k = 0; k <= n / 2; ++k) {
            long double re = 0.0L, im = 0.0L;
            for (int64_t j = 0; j < n; ++j) {
                const size_t m = static_cast<size_t>((j * k) % n);
                re += x[static_cast<size_t>(j)] * r.c[m];
                im -= x[static_cast<size_t>(j)] * r.s[m];
            }
            put(k, re, im);
        }
        return out;
    }
    std::vector<double> in(x.begin(), x.end());
    std::vector<fftw_complex> spectrum(static_cast<size_t>(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(int(n), in.data(), spectrum.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    for (int64_t k = 0; k <= n / 2; ++k) {
        put(k, spectrum[static_cast<size_t>(k)][0], spectrum[static_cast<size_t>(k)][1]);
    }
    return out;
}

// The N samples whose packed spectrum X is: x[n] = sum_k X[k] e^{+2 pi i nk/N}.
inline Packed referenceInverse(const std::vector<float>& X) {
    const int64_t n = int64_t(X.size());
    Packed out(static_cast<size_t>(n), 0.0L);
    if (n == 1) {
        out[0] = X[0];
        return out;
    }
    if (n <= kDirectLimit) {
        const LongRoots r(n);
        for (int64_t t = 0; t < n; ++t) {
            long double v = (long double)X[0] + ((t & 1) ? -(long double)X[1] : (long double)X[1]);
            for (int64_t k = 1; k < n / 2; ++k) {
                const size_t m = static_cast<size_t>((t * k) % n);
                v += 2.0L * (X[static_cast<size_t>(2 * k)] * r.c[m] - X[static_cast<size_t>(2 * k + 1)] * r.s[m]);
            }
            out[static_cast<size_t>(t)] = v;
        }
        return out;
    }
    std::vector<fftw_complex> spectrum(static_cast<size_t>(n / 2 + 1));
    spectrum[0][0] = X[0];
    spectrum[0][1] = 0.0;
    spectrum[static_cast<size_t>(n / 2)][0] = X[1];
    spectrum[static_cast<size_t>(n / 2)][1] = 0.0;
    for (int64_t k = 1; k < n / 2; ++k) {
        spectrum[static_cast<size_t>(k)][0] = X[static_cast<size_t>(2 * k)];
        spectrum[static_cast<size_t>(k)][1] = X[static_cast<size_t>(2 * k + 1)];
    }
    std::vector<double> x(static_cast<size_t>(n));
    fftw_plan plan = fftw_plan_dft_c2r_1d(int(n), spectrum.data(), x.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    for (int64_t t = 0; t < n; ++t) {
        out[static_cast<size_t>(t)] = x[static_cast<size_t>(t)];
    }
    return out;
}

template <class T>
T* align32(T* p) {
    return reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t{31});
}

// Complex DFT of m interleaved values, e^(-+i).
inline Packed referenceComplex(const std::vector<float>& x, bool inverse) {
    const int64_t m = int64_t(x.size() / 2);
    Packed out(x.size());
    if (m <= kDirectLimit) {
        const LongRoots r(m);
        const long double sign = inverse ? 1.0L : -1.0L;
        for (int64_t k = 0; k < m; ++k) {
            long double re = 0.0L, im = 0.0L;
            for (int64_t j = 0; j < m; ++j) {
                const size_t t = static_cast<size_t>((j * k) % m);
                const long double c = r.c[t], s = sign * r.s[t];
                re += x[static_cast<size_t>(2 * j)] * c - x[static_cast<size_t>(2 * j + 1)] * s;
                im += x[static_cast<size_t>(2 * j)] * s + x[static_cast<size_t>(2 * j + 1)] * c;
            }
            out[static_cast<size_t>(2 * k)] = re;
            out[static_cast<size_t>(2 * k + 1)] = im;
        }
        return out;
    }
    std::vector<fftw_complex> in(static_cast<size_t>(m)), res(static_cast<size_t>(m));
    for (int64_t j = 0; j < m; ++j) {
        in[static_cast<size_t>(j)][0] = x[static_cast<size_t>(2 * j)];
        in[static_cast<size_t>(j)][1] = x[static_cast<size_t>(2 * j + 1)];
    }
    fftw_plan plan = fftw_plan_dft_1d(int(m), in.data(), res.data(), inverse ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    for (int64_t k = 0; k < m; ++k) {
        out[static_cast<size_t>(2 * k)] = res[static_cast<size_t>(k)][0];
        out[static_cast<size_t>(2 * k + 1)] = res[static_cast<size_t>(k)][1];
    }
    return out;
}

inline long double norm2(const Packed& v) {
    long double s = 0.0L;
    for (long double x : v) {
        s += x * x;
    }
    return sqrtl(s);
}

// ||got - scale * want||_2 against 3 (log2 N + 2) 2^-24 ||scale * want||_2,
// the reach of a single-precision transform of log2 N stages.
inline ::testing::AssertionResult closeTo(const std::vector<float>& got, const Packed& want, long double scale = 1.0L,
                                         long double slack = 1.0L) {
    long double err = 0.0L, ref = 0.0L;
    for (size_t i = 0; i < got.size(); ++i) {
        const long double w = scale * want[i];
        err += (got[i] - w) * (got[i] - w);
        ref += w * w;
    }
    err = sqrtl(err);
    ref = sqrtl(ref);
    const long double bound = slack * 3.0L * (std::log2((long double)got.size()) + 2.0L) * ldexpl(1.0L, -24) * ref;
    if (err <= bound) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "error " << (double)err << " above " << (double)bound
                                         << " (reference norm " << (double)ref << ")";
}

inline std::vector<float> randomSignal(int64_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(static_cast<size_t>(n));
    for (float& x : v) {
        x = dist(rng);
    }
    return v;
}

enum class Signal { Impulse0, Impulse1, Cosine, Random };

inline const char* name(Signal s) {
    switch (s) {
    case Signal::Impulse0: return "impulse at 0";
    case Signal::Impulse1: return "impulse at 1";
    case Signal::Cosine: return "cosine";
    default: return "random";
    }
}

inline std::vector<float> makeSignal(Signal s, int64_t n, uint32_t seed = 1) {
    if (s == Signal::Random) {
        return randomSignal(n, seed + uint32_t(n));
    }
    std::vector<float> v(static_cast<size_t>(n), 0.0f);
    if (s == Signal::Impulse0) {
        v[0] = 1.0f;
    } else if (s == Signal::Impulse1) {
        v[static_cast<size_t>(n > 1 ? 1 : 0)] = 1.0f;
    } else {
        // Bin 3 (bin 0 for the smallest sizes) and a DC part.
        const int64_t bin = n >= 8 ? 3 : 0;
        for (int64_t t = 0; t < n; ++t) {
            v[static_cast<size_t>(t)] = float(0.25L + cosl(twoPi() * (long double)(bin * t % n) / (long double)n));
        }
    }
    return v;
}

// Memory of exactly the reported sizes at a chosen offset, ending (up to
// the offset's slack of at most 31 bytes, filled with canaries) at a guard
// page, with canaries before it.
class Block {
public:
    Block(int32_t bytes, size_t offset)
        : bytes_(static_cast<size_t>(bytes)), region_(static_cast<size_t>(bytes) + 64) {
        std::memset(region_.base(), kerneltest::kCanary, region_.size());
        // start = guard - bytes - slack must be offset modulo 32.
        const size_t slack = (64 - static_cast<size_t>(bytes) % 32 - offset % 32) % 32;
        p_ = reinterpret_cast<uint8_t*>(region_.endingAtGuard(static_cast<size_t>(bytes), slack));
        slack_ = slack;
    }
    uint8_t* data() { return bytes_ == 0 ? nullptr : p_; }
    uint8_t* start() { return p_; }
    bool canariesIntact() const {
        const uint8_t* end = p_ + bytes_;
        for (size_t k = 0; k < slack_; ++k) {
            if (end[k] != kerneltest::kCanary) {
                return false;
            }
        }
        for (size_t k = 1; k <= 32; ++k) {
            if (p_[-ptrdiff_t(k)] != kerneltest::kCanary) {
                return false;
            }
        }
        return true;
    }

private:
    size_t bytes_;
    kerneltest::GuardedRegion region_;
    uint8_t* p_ = nullptr;
    size_t slack_ = 0;
};

// A record of a set built in memory of the reported sizes.
class Record {
public:
    explicit Record(const FftEntry& set, int32_t order, int32_t flag = SimdKernels::kFftScaleNone, size_t offset = 0)
        : set_(set), order_(order), sizes_(querySizes(set, order, flag)), spec_(sizes_[0], offset),
          init_(sizes_[1], offset), work_(sizes_[2], offset) {
        status_ = set.init(&record_, order, flag, 1, spec_.start(), init_.data());
    }
    KernelStatus status() const { return status_; }
    const FftSpec* spec() const { return record_; }
    uint8_t* work() { return work_.data(); }
    int32_t workBytes() const { return sizes_[2]; }
    int64_t n() const { return int64_t{1} << order_; }
    bool canariesIntact() const { return spec_.canariesIntact() && init_.canariesIntact() && work_.canariesIntact(); }
    std::vector<float> forward(const std::vector<float>& x) {
        std::vector<float> out(x.size());
        EXPECT_EQ(set_.forward(x.data(), out.data(), record_, work()), 0);
        return out;
    }
    std::vector<float> inverse(const std::vector<float>& x) {
        std::vector<float> out(x.size());
        EXPECT_EQ(set_.inverse(x.data(), out.data(), record_, work()), 0);
        return out;
    }

private:
    static std::vector<int32_t> querySizes(const FftEntry& set, int32_t order, int32_t flag) {
        int32_t s = -1, i = -1, w = -1;
        EXPECT_EQ(set.getSizes(order, flag, 1, &s, &i, &w), 0) << set.name << " order " << order;
        return {s, i, w};
    }
    const FftEntry& set_;
    int32_t order_;
    std::vector<int32_t> sizes_;
    Block spec_, init_, work_;
    FftSpec* record_ = nullptr;
    KernelStatus status_ = -1;
};

// The 4-byte words of [begin, end) that hold a negative zero (0x80000000).
// No table stores one: its zeros are +0, and its integers are small.
inline int64_t negativeZeros(const void* begin, const void* end) {
    int64_t count = 0;
    for (const uint8_t* p = static_cast<const uint8_t*>(begin); p + 4 <= end; p += 4) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        count += w == 0x80000000u ? 1 : 0;
    }
    return count;
}

// The negative zeros of a record built in zeroed memory: its tables behind
// the header (whose pointers are skipped) and its init buffer, where the
// sine table of the orders above 10 lies.
inline int64_t recordNegativeZeros(const FftSpec* record, const uint8_t* specEnd, const uint8_t* init,
                                   size_t initBytes) {
    const uint8_t* tables = reinterpret_cast<const uint8_t*>(record) + 136;
    return negativeZeros(tables, specEnd) + negativeZeros(init, init + initBytes);
}

inline bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * 4) == 0;
}

// Counts kernelAlloc's runtime allocations, and can refuse them.
class MallocCounter {
public:
    explicit MallocCounter(bool fail) {
        fail_ = fail;
        calls_ = 0;
        saved_ = SimdKernels::setKernelMallocHook(&MallocCounter::hook);
    }
    ~MallocCounter() { SimdKernels::setKernelMallocHook(saved_); }
    MallocCounter(const MallocCounter&) = delete;
    MallocCounter& operator=(const MallocCounter&) = delete;
    int calls() const { return calls_; }

private:
    static void* hook(size_t bytes) {
        ++calls_;
        return fail_ ? nullptr : std::malloc(bytes);
    }
    static inline bool fail_ = false;
    static inline int calls_ = 0;
    SimdKernels::KernelMallocHook saved_ = nullptr;
};

// The bits of sanitizer builds keep their sweeps small.
#if defined(__SANITIZE_ADDRESS__)
constexpr int32_t kLargestSweptOrder = 14;
#else
constexpr int32_t kLargestSweptOrder = 19;
#endif

// Orders in a few groups, one test process each (the orders of a group run
// in one test, each under its own trace).
struct OrderGroup {
    const char* name;
    std::vector<int32_t> orders;
};

inline void PrintTo(const OrderGroup& g, std::ostream* os) { *os << g.name; }

// The groups of `orders` (codelet orders, up to 4096 points, the blocked
// plans, the largest), leaving out those above `largest`.
inline std::vector<OrderGroup> groupOrders(const std::vector<int32_t>& orders, int32_t largest = 19) {
    std::vector<OrderGroup> groups = {{"CodeletOrders", {}}, {"UpTo4096", {}}, {"Blocked", {}}, {"Largest", {}}};
    for (int32_t order : orders) {
        if (order > largest)
            continue;
        groups[order <= 7 ? 0 : order <= 12 ? 1 : order <= 16 ? 2 : 3].orders.push_back(order);
    }
    std::vector<OrderGroup> kept;
    for (const OrderGroup& g : groups)
        if (!g.orders.empty())
            kept.push_back(g);
    return kept;
}

inline std::string groupName(const ::testing::TestParamInfo<OrderGroup>& info) { return info.param.name; }

// A set with one group of its orders: the parameter of the tests that run
// for every set.
struct SetOrders {
    FftEntry set;
    OrderGroup group;
};
inline void PrintTo(const SetOrders& s, std::ostream* os) { *os << s.set.name << "_" << s.group.name; }

// For every set, the groups of its orders among `orders` up to `largest`.
inline std::vector<SetOrders> setOrders(const std::vector<int32_t>& orders, int32_t largest = 19) {
    std::vector<SetOrders> out;
    for (const FftEntry& set : allEntries())
        for (const OrderGroup& g : groupOrders(orders, largest))
            out.push_back({set, g});
    return out;
}
// Every order a set runs.
inline std::vector<int32_t> ordersUpTo(int32_t last) {
    std::vector<int32_t> v;
    for (int32_t order = 0; order <= last; ++order)
        v.push_back(order);
    return v;
}

inline std::string setOrdersName(const ::testing::TestParamInfo<SetOrders>& info) {
    return std::string(info.param.set.name) + "_" + info.param.group.name;
}
inline std::string entryName(const ::testing::TestParamInfo<FftEntry>& info) { return info.param.name; }

} // namespace ffttest
