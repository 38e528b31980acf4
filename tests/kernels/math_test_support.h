#pragma once

// The math and spectrum families of each set in one table, a stratified
// sample of floats over every binade, and the control and status register.

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/kernels/kernel_test_support.h"

namespace kerneltest {

struct MathFns {
    const char* name;
    KernelStatus (*exp)(float*, int32_t);
    KernelStatus (*ln)(float*, int32_t);
    int32_t (*lnBlock)(float*, int32_t, SimdKernels::LnScratch*);
    KernelStatus (*magnitude)(const float*, float*, int32_t);
    KernelStatus (*phase)(const float*, float*, int32_t);
    KernelStatus (*mulPackedSpectrum)(const float*, float*, int32_t);
    KernelStatus (*dot)(const float*, const float*, int32_t, float*);
    KernelStatus (*sinCos)(const float*, float*, float*, int32_t);
    void (*raiseFpException)(int32_t, int32_t, const float*, const float*, float*, float*, const char*);
    KernelStatus (*magnitudeScaled)(const float*, float*, int32_t, float);
};

#define KERNELTEST_MATH_SET(NS)                                                                         \
    MathFns {                                                                                           \
        #NS, SimdKernels::NS::exp, SimdKernels::NS::ln, SimdKernels::NS::lnBlock, SimdKernels::NS::magnitude, \
            SimdKernels::NS::phase, SimdKernels::NS::mulPackedSpectrum, SimdKernels::NS::dot,           \
            SimdKernels::NS::sinCos, SimdKernels::NS::raiseFpException, SimdKernels::NS::magnitudeScaled \
    }

inline void PrintTo(const MathFns& s, std::ostream* os) { *os << s.name; }

inline const std::vector<MathFns>& mathSets() {
    static const std::vector<MathFns> sets = {KERNELTEST_MATH_SET(Avx), KERNELTEST_MATH_SET(Sse41),
                                              KERNELTEST_MATH_SET(Sse3)};
    return sets;
}

inline std::string setName(const ::testing::TestParamInfo<MathFns>& info) { return info.param.name; }

// MXCSR fields.
constexpr uint32_t kInvalid = 0x01, kDenormal = 0x02, kDivide = 0x04, kOverflow = 0x08, kUnderflow = 0x10,
                   kInexact = 0x20, kFlags = 0x3F, kMasks = 0x1F80, kDaz = 0x40, kFtz = 0x8000,
                   kRounding = 0x6000;

// Sets MXCSR for a scope and restores it afterwards.
class CsrScope {
public:
    explicit CsrScope(uint32_t value) : saved_(_mm_getcsr()) { _mm_setcsr(value); }
    ~CsrScope() { _mm_setcsr(saved_); }
    CsrScope(const CsrScope&) = delete;
    CsrScope& operator=(const CsrScope&) = delete;

private:
    uint32_t saved_;
};

// Every binade of one sign: its first and last float, its middle, and
// `perBinade` more with pseudo-random fractions; subnormals as one binade
// per leading bit. Only floats that keep(x) accepts.
inline std::vector<float> stratified(int perBinade, const std::function<bool(float)>& keep, uint32_t seed = 1) {
    std::vector<float> out;
    Values gen(seed);
    auto put = [&](uint32_t b) {
        for (uint32_t sign : {0u, 0x80000000u}) {
            const float x = fromBits(b | sign);
            if (keep(x)) {
                out.push_back(x);
            }
        }
    };
    for (uint32_t e = 1; e < 255; ++e) {
        put(e << 23);
        put((e << 23) | 0x7FFFFFu);
        put((e << 23) | 0x400000u);
        for (int k = 0; k < perBinade; ++k) {
            put((e << 23) | (gen.next() & 0x7FFFFFu));
        }
    }
    for (int top = 0; top < 23; ++top) {
        const uint32_t lead = 1u << top;
        put(lead);
        put(lead | (lead - 1));
        for (int k = 0; k < perBinade / 8 + 1; ++k) {
            put(lead | (gen.next() & (lead - 1)));
        }
    }
    return out;
}

// x and its neighbours, k floats to either side.
inline void around(std::vector<float>& v, float x, int k) {
    const uint32_t b = bits(x);
    for (int d = -k; d <= k; ++d) {
        v.push_back(fromBits(b + static_cast<uint32_t>(d)));
    }
}

// Distance in units in the last place of float from a double reference:
// |got - want| over the spacing of floats at want (subnormal spacing below).
inline double ulpError(float got, double want) {
    if (std::isnan(want) || std::isinf(want)) {
        return (std::isnan(want) ? std::isnan(got) : got == want) ? 0.0 : 1e30;
    }
    const double a = std::fabs(want);
    int e;
    std::frexp(a, &e);                           // a = m * 2^e, m in [0.5, 1)
    const double spacing = std::ldexp(1.0, (e - 1 < -126 ? -126 : e - 1) - 23);
    return std::fabs(static_cast<double>(got) - want) / spacing;
}

} // namespace kerneltest
