#pragma once

// Shared pieces of the kernel tests: the entry points of each set in one
// table, arrays that end against a guard page, placements at every offset,
// and bit helpers.

#include <sys/mman.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "kernels/kernel_sets.h"

namespace kerneltest {

using SimdKernels::KernelStatus;

struct SetFns {
    const char* name;
    KernelStatus (*setZero)(float*, int32_t);
    void* (*zeroFill)(void*, int32_t);
    KernelStatus (*thresholdBelow)(float*, int32_t, float, float);
    KernelStatus (*thresholdAbove)(float*, int32_t, float, float);
    // The SSE3 level binds the Sse41 members of these five.
    KernelStatus (*addConst)(float, float*, int32_t);
    KernelStatus (*add)(const float*, float*, int32_t);
    KernelStatus (*sub)(const float*, float*, int32_t);
    KernelStatus (*mul)(const float*, float*, int32_t);
    KernelStatus (*mulAcc)(const float*, const float*, float*, int32_t);
    KernelStatus (*mulConst)(float, float*, int32_t);
    KernelStatus (*div)(const float*, float*, int32_t);
    KernelStatus (*sqrt)(float*, int32_t);
    KernelStatus (*abs)(float*, int32_t);
    KernelStatus (*maxElementwise)(const float*, float*, int32_t);
    KernelStatus (*mean)(const float*, int32_t, float*, int32_t);
    KernelStatus (*stdDev)(const float*, int32_t, float*, int32_t);
    KernelStatus (*maxIndex)(const float*, int32_t, float*, int32_t*);
    KernelStatus (*minIndex)(const float*, int32_t, float*, int32_t*);
    KernelStatus (*normL2)(const float*, int32_t, float*);
};

#define KERNELTEST_SET(NS, BASE)                                                              \
    SetFns {                                                                                  \
        #NS, SimdKernels::NS::setZero, SimdKernels::NS::zeroFill, SimdKernels::NS::thresholdBelow, \
            SimdKernels::NS::thresholdAbove, SimdKernels::BASE::addConst, SimdKernels::BASE::add,  \
            SimdKernels::BASE::sub, SimdKernels::BASE::mul, SimdKernels::BASE::mulAcc,             \
            SimdKernels::NS::mulConst, SimdKernels::NS::div, SimdKernels::NS::sqrt,               \
            SimdKernels::NS::abs, SimdKernels::NS::maxElementwise, SimdKernels::NS::mean,          \
            SimdKernels::NS::stdDev, SimdKernels::NS::maxIndex, SimdKernels::NS::minIndex,         \
            SimdKernels::NS::normL2                                                            \
    }

// Test parameters print as their names.
inline void PrintTo(const SetFns& s, std::ostream* os) { *os << s.name; }

inline const std::vector<SetFns>& allSets() {
    static const std::vector<SetFns> sets = {KERNELTEST_SET(Avx, Avx), KERNELTEST_SET(Sse41, Sse41),
                                             KERNELTEST_SET(Sse3, Sse41)};
    return sets;
}

inline uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
inline float fromBits(uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}
inline const float kInf = std::numeric_limits<float>::infinity();
inline const float kNaN = fromBits(0x7FC00000u);

inline uint64_t bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}
inline double fromBits64(uint64_t b) {
    double d;
    std::memcpy(&d, &b, 8);
    return d;
}

// log2 of a power of two.
inline int32_t log2Of(int64_t n) {
    int32_t m = 0;
    while ((int64_t{1} << m) < n) ++m;
    return m;
}

// i with its lowest b bits in reverse order.
inline size_t reverseBits(size_t i, int32_t b) {
    size_t r = 0;
    for (int32_t k = 0; k < b; ++k) {
        r |= ((i >> k) & 1u) << (b - 1 - k);
    }
    return r;
}

// Distance in units in the last place (same sign, finite).
inline int64_t ulps(float a, float b) {
    auto key = [](float f) {
        const int32_t i = static_cast<int32_t>(bits(f));
        return i < 0 ? static_cast<int64_t>(INT32_MIN) - i : static_cast<int64_t>(i);
    };
    const int64_t d = key(a) - key(b);
    return d < 0 ? -d : d;
}

// Lengths of the table, including every point where a path switches.
inline const std::vector<int32_t>& tableLengths() {
    static const std::vector<int32_t> n = {1,  2,  3,  4,  5,  7,  8,  9,  10, 11,  12,  15,  16,
                                           17, 24, 31, 32, 33, 34, 35, 48, 63, 64, 65,  255, 256,
                                           257, 4096};
    return n;
}

// Special values the element-wise tables mix in.
inline const std::vector<float>& specialValues() {
    static const std::vector<float> v = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(), fromBits(0x7FC01234u),
                                         fromBits(0xFFC00042u), 1e-40f, -3e-42f, fromBits(1u), FLT_MAX,
                                         -FLT_MAX, FLT_MIN, -FLT_MIN, 1.0f, -2.5f};
    return v;
}

// A small deterministic generator of ordinary floats.
class Values {
public:
    explicit Values(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Magnitude 2^-10 .. 2^10, random sign.
    float ordinary() {
        const uint32_t r = next();
        const uint32_t exponent = 117 + (r % 21);
        return fromBits(((r >> 31) << 31) | (exponent << 23) | ((r >> 5) & 0x7FFFFF));
    }
    float positive() { return std::fabs(ordinary()); }

private:
    uint32_t state_;
};

// Memory with a PROT_NONE page right after it: an array placed to end at
// the page faults on any read past its end.
class GuardedRegion {
public:
    explicit GuardedRegion(size_t bytes) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        usable_ = (bytes + 256 + page - 1) / page * page;
        base_ = static_cast<char*>(mmap(nullptr, usable_ + page, PROT_READ | PROT_WRITE,
                                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_ + usable_, page, PROT_NONE);
        total_ = usable_ + page;
    }
    ~GuardedRegion() { munmap(base_, total_); }
    GuardedRegion(const GuardedRegion&) = delete;
    GuardedRegion& operator=(const GuardedRegion&) = delete;
    // The last `bytes` bytes before the guard, `slack` bytes earlier.
    char* endingAtGuard(size_t bytes, size_t slack = 0) { return base_ + usable_ - bytes - slack; }
    // `offset` bytes after a 64-byte boundary, 64 bytes in.
    char* atOffset(size_t offset) { return base_ + 64 + offset; }
    char* base() { return base_; }
    size_t size() const { return usable_; }

private:
    char* base_ = nullptr;
    size_t usable_ = 0;
    size_t total_ = 0;
};

// Where an array goes: `offset` bytes past a 64-byte boundary with canary
// bytes around it, or ending at the guard page (byte offsets keep their
// misalignment with fewer than 4 bytes of slack).
struct Placement {
    size_t offsetBytes;
    bool atGuard;
    std::string describe() const {
        return (atGuard ? std::string("at guard, offset ") : std::string("offset ")) + std::to_string(offsetBytes);
    }
};

inline std::vector<Placement> placements() {
    std::vector<Placement> p;
    for (size_t f = 0; f < 8; ++f) {
        p.push_back({4 * f, false});
    }
    for (size_t b = 1; b < 4; ++b) {
        p.push_back({b, false});
        p.push_back({b, true});
    }
    p.push_back({0, true});
    return p;
}

constexpr unsigned char kCanary = 0xA5;

// One array of n floats in its own guarded region.
class PlacedArray {
public:
    PlacedArray(size_t n, Placement where) : region_(n * 4 + 128), n_(n) {
        std::memset(region_.base(), kCanary, region_.size());
        if (where.atGuard) {
            const size_t slack = where.offsetBytes % 4 == 0 ? 0 : 4 - where.offsetBytes % 4;
            p_ = reinterpret_cast<float*>(region_.endingAtGuard(n * 4, slack));
            after_ = slack;
        } else {
            p_ = reinterpret_cast<float*>(region_.atOffset(where.offsetBytes));
            after_ = 32;
        }
    }
    float* data() { return p_; }
    // Canary bytes just before and after the array still intact.
    bool canariesIntact() const {
        const unsigned char* c = reinterpret_cast<const unsigned char*>(p_);
        for (size_t k = 1; k <= 32; ++k) {
            if (c[-static_cast<ptrdiff_t>(k)] != kCanary) {
                return false;
            }
        }
        for (size_t k = 0; k < after_; ++k) {
            if (c[n_ * 4 + k] != kCanary) {
                return false;
            }
        }
        return true;
    }
    void load(const std::vector<float>& v) { std::memcpy(p_, v.data(), v.size() * 4); }
    std::vector<float> read() const {
        std::vector<float> v(n_);
        std::memcpy(v.data(), p_, n_ * 4);
        return v;
    }

private:
    GuardedRegion region_;
    size_t n_;
    float* p_ = nullptr;
    size_t after_ = 0;
};

} // namespace kerneltest
