// Hand-checked examples of the magnitude, phase, extremum, norm and
// logarithm variants; the control register around them; the double
// logarithm's table; the scaled int16 magnitudes over every scale factor
// from -17 to 18 on and beside the rule's boundaries; long integer norms.

#include <gtest/gtest.h>
#include <quadmath.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kernels/variants/variants.h"
#include "tests/kernels/math_test_support.h"
#include "tests/kernels/variants/elementwise.h"
#include "tests/kernels/variants/harness.h"
#include "tests/kernels/variants/registry.h"
#include "tests/kernels/variants/scaled_rule.h"
#include "tests/kernels/variants/values.h"

namespace varianttest {
namespace {

using SimdKernels::ComplexI16;
using SimdKernels::ComplexI32;
using SimdKernels::LnKernelWork;

// Evaluated at start-up like the rows; the five families named are the ones this file exercises by
// hand below.
const bool measureTestCovered = coverFamilies({"minElementwise", "minBlockI16", "maxBlockI16", "findFirstI16",
                                    "scaleFactorMultiplier"});

// Each member of the given families, as its qualified name and a function pointer of the caller's
// chosen type Fn. The type must match the family's signature, since the conversion is m.as<Fn>()
// and nothing here checks it.
template <class Fn> std::vector<std::pair<std::string, Fn>> membersAs(std::initializer_list<const char*> families) {
    std::vector<std::pair<std::string, Fn>> out;
    for (const Member& m : membersOf(families)) {
        out.emplace_back(m.qualifiedName(), m.as<Fn>());
    }
    return out;
}
// One-family shorthand.
template <class Fn> std::vector<std::pair<std::string, Fn>> membersAs(const char* family) {
    return membersAs<Fn>({family});
}

// MXCSR set to a value for the scope.
using Csr = kerneltest::CsrScope;

// ---- minimum and phase --------------------------------------------------------------

TEST(MinElementwise, EveryLengthAndPlacement) {
    using Fn = void (*)(const float*, float*, uint32_t);
    // Every length from sweepLengths, six source offsets and sixteen destination offsets in placed
    // buffers, then fixed NaN and signed-zero examples.
    const std::vector<float> pool = floatPool(1.0f);
    PlacedArray ps(300 * 4), pd(300 * 4);
    FaultCatcher catcher;
    for (const auto& [name, fn] : membersAs<Fn>("minElementwise")) {
        SCOPED_TRACE(name);
        for (size_t n : sweepLengths(32)) {
            for (size_t so = 0; so < 16; so += 3) {
                for (size_t dO = 0; dO < 16; ++dO) {
                    std::vector<float> a(n), b(n);
                    for (size_t i = 0; i < n; ++i) {
                        // Strides 7 and 11 and the offset terms vary which pool values meet, so
                        // NaNs, zeros and infinities pair with each other across lengths and
                        // placements.
                        a[i] = pool[(i * 7 + so + n) % pool.size()];
                        b[i] = pool[(i * 11 + dO) % pool.size()];
                    }
                    float* s = reinterpret_cast<float*>(ps.place(4 * n, Spot{so}));
                    float* d = reinterpret_cast<float*>(pd.place(4 * n, Spot{dO}));
                    std::memcpy(s, a.data(), 4 * n);
                    std::memcpy(d, b.data(), 4 * n);
                    // The kernel writes into d in place: the result at i is the minimum of s[i]
                    // and the old d[i].
                    ASSERT_TRUE(catcher.run([&] { fn(s, d, static_cast<uint32_t>(n)); }));
                    for (size_t i = 0; i < n; ++i) {
                        float got;
                        std::memcpy(&got, reinterpret_cast<char*>(d) + 4 * i, 4);
                        // The oracle is a < b ? a : b, so on a NaN in either input, or an equal
                        // pair, it keeps the destination value; the fixed examples below pin that
                        // down.
                        const float e = a[i] < b[i] ? a[i] : b[i];
                        ASSERT_TRUE(sameBits(got, e)) << "n=" << n << " i=" << i << " " << a[i] << " " << b[i];
                    }
                    // Checked after every call, so a write outside either placed range fails at
                    // the length and offsets that caused it.
                    ASSERT_TRUE(pd.canariesIntact() && ps.canariesIntact());
                }
            }
        }
        // With s = {1, NaN, 3} and d = {2, 5, NaN}: 1 < 2 gives 1, a NaN source keeps 5, and a NaN
        // destination stays NaN.
        float s[3] = {1, kNaNf, 3}, d[3] = {2, 5, kNaNf};
        fn(s, d, 3);
        EXPECT_EQ(d[0], 1.0f);
        EXPECT_EQ(d[1], 5.0f);
        EXPECT_TRUE(std::isnan(d[2]));
        // -0 < +0 is false, so the destination +0 stays, with its sign bit clear.
        float z = -0.0f, pz = 0.0f;
        fn(&z, &pz, 1);
        EXPECT_FALSE(std::signbit(pz));
    }
}

TEST(PhaseSplit, ExamplesAndTheInterleavedKernel) {
    using Fn = void (*)(const float*, const float*, float*, int64_t);
    using Interleaved = SimdKernels::KernelStatus (*)(const float*, float*, int32_t);
    const float pi = floatBits(0x40490FDBu), halfPi = floatBits(0x3FC90FDBu);
    for (const auto& [name, fn] : membersAs<Fn>("phaseSplit")) {
        SCOPED_TRACE(name);
        // Each pair exercises one rule of the phase: the axes, signed zeros, the infinities, a
        // quotient that overflows float, subnormal parts and a negative infinite imaginary part.
        const std::vector<float> re = {1, -1, -1, 0, 0, kInff, -kInff, 0, kInff, 1e-30f, 1e-40f, -1e-45f, 5};
        const std::vector<float> im = {1, 0, -0.0f, 0, -3, -1, kInff, 5, 2, 1e30f, 1e-40f, 3, -kInff};
        // One slot more than the count, filled with 42, shows that nothing is written past n. The
        // zero and negative counts later must leave it unchanged too.
        std::vector<float> out(re.size() + 1, 42.0f);
        fn(re.data(), im.data(), out.data(), static_cast<int64_t>(re.size()));
        EXPECT_NEAR(out[0], 0.78539816f, 5e-7);
        EXPECT_EQ(bits(out[1]), bits(pi));
        EXPECT_EQ(bits(out[2]), bits(-pi));
        EXPECT_EQ(bits(out[3]), 0u);
        EXPECT_EQ(bits(out[4]), bits(-halfPi));
        EXPECT_EQ(bits(out[5]), 0u);
        EXPECT_EQ(bits(out[6]), 0x4016CBE4u);
        EXPECT_EQ(bits(out[7]), bits(halfPi)); // (0, 5) beside (+inf, 2) in one group
        EXPECT_EQ(bits(out[8]), 0u);
        EXPECT_EQ(out[9], halfPi); // the quotient overflows
        EXPECT_NEAR(out[10], 0.78539816f, 5e-7); // subnormal real part: exact quotient
        // (-1e-45, 3): the tiny negative real part puts the angle just past pi/2.
        EXPECT_NEAR(out[11], pi - halfPi, 5e-7);
        EXPECT_EQ(bits(out[12]), bits(-halfPi));
        EXPECT_EQ(out[13], 42.0f);
        fn(re.data(), im.data(), out.data(), 0);
        fn(re.data(), im.data(), out.data(), -5);
        EXPECT_EQ(out[13], 42.0f);
    }
    // The same method as the interleaved kernel of the set: equal bits.
    // Specials (zeros, infinities, NaNs, subnormals) among them.
    Noise noise(5);
    // 203 pairs mix pseudo-random values with entries of the special pool: real parts at every i
    // with i mod 7 = 3, imaginary parts at every i with i mod 5 = 1. Real parts at every multiple
    // of 17 are drawn with the wider 1e37 range.
    const std::vector<float> specials = floatPool(1.0f);
    std::vector<float> re, im, pairs;
    for (int i = 0; i < 203; ++i) {
        re.push_back(i % 7 == 3 ? specials[static_cast<size_t>(i) % specials.size()]
                                : static_cast<float>(noise.ordinary(i % 17 == 0 ? 1e37 : 1.0)));
        im.push_back(i % 5 == 1 ? specials[static_cast<size_t>(i * 3) % specials.size()]
                                : static_cast<float>(noise.ordinary()));
        // The same values as re, im pairs for the interleaved kernel.
        pairs.push_back(re.back());
        pairs.push_back(im.back());
    }
    // Each split member is paired by its qualified name with the interleaved phase kernel of the
    // same set; members with no entry here are not compared.
    const std::pair<const char*, Interleaved> sets[] = {
        {"SimdKernels::Avx::phaseSplit", &SimdKernels::Avx::phase},
        {"SimdKernels::Sse41::phaseSplit", &SimdKernels::Sse41::phase},
        {"SimdKernels::Sse3::phaseSplit", &SimdKernels::Sse3::phase},
        {"SimdKernels::Sse3Lea::phaseSplit", &SimdKernels::Sse3Lea::phase}};
    for (const auto& [name, fn] : membersAs<Fn>("phaseSplit")) {
        for (const auto& [setName, interleaved] : sets) {
            if (name != setName) {
                continue;
            }
            std::vector<float> a(re.size()), b(re.size());
            fn(re.data(), im.data(), a.data(), static_cast<int64_t>(re.size()));
            // The interleaved kernel returns a status, expected 0 for this input.
            ASSERT_EQ(interleaved(pairs.data(), b.data(), static_cast<int32_t>(re.size())), 0);
            // memcmp compares raw bytes, so NaN payloads and zero signs must agree too.
            EXPECT_EQ(std::memcmp(a.data(), b.data(), 4 * a.size()), 0) << name;
        }
    }
}

// Flags raised by the call go, flags the caller had stay.
TEST(PhaseSplit, ClearsOnlyTheFlagsItRaised) {
    using Fn = void (*)(const float*, const float*, float*, int64_t);
    // NaNs and parts near the smallest normal float, in both positions.
    const float re[4] = {kNaNf, 1e-38f, 1, 2}, im[4] = {1, 1e-38f, kNaNf, 3};
    float out[4];
    for (const auto& [name, fn] : membersAs<Fn>("phaseSplit")) {
        SCOPED_TRACE(name);
        {
            // 0x1F80 masks every exception, with all flags clear and round-to-nearest; 0x11 is the
            // invalid-operation and underflow flags of MXCSR.
            const Csr csr(0x1F80);
            fn(re, im, out, 4);
            EXPECT_EQ(_mm_getcsr() & 0x11u, 0u);
        }
        {
            // Flags the caller had set must survive the call.
            const Csr csr(0x1F80 | 0x11);
            fn(re, im, out, 4);
            EXPECT_EQ(_mm_getcsr() & 0x11u, 0x11u);
        }
        {
            const Csr csr(0x1F80 | 0x6000); // rounding bits are left alone
            fn(re, im, out, 4);
            EXPECT_EQ(_mm_getcsr() & 0x6000u, 0x6000u);
        }
    }
}

// ---- magnitudes -------------------------------------------------------------------------

TEST(Magnitudes, Examples) {
    // Direct calls to the Sse41 members with hand-worked values.
    float f[2];
    {
        const float re[2] = {3, 1e-20f}, im[2] = {4, 0};
        SimdKernels::Sse41::magnitudeSplit(re, im, f, 2);
        EXPECT_NEAR(f[0], 5.0f, 2e-6f);
        // 1e-20 squared is 1e-40, subnormal in float, so the result follows the exact path and
        // equals the real part.
        EXPECT_EQ(f[1], 1e-20f);
        const float zre[2] = {0, 1e-25f}, zim[2] = {0, 0}; // m = 0 from non-zero parts: mended
        SimdKernels::Sse41::magnitudeSplit(zre, zim, f, 2);
        EXPECT_EQ(bits(f[0]), 0u);
        EXPECT_EQ(f[1], 1e-25f);
        const float bre[2] = {3e19f, kInff}, bim[2] = {-4e19f, 1}; // m = +inf: mended
        SimdKernels::Sse41::magnitudeSplit(bre, bim, f, 2);
        EXPECT_EQ(f[0], 5e19f);
        EXPECT_EQ(f[1], kInff);
    }
    {
        const ComplexI16 z[2] = {{-32768, -32768}, {0, 0}};
        SimdKernels::Sse41::magnitudeComplexI16ToF32(z, f, 2);
        // The tolerance 0.021 is the 4.4e-7 relative bound times about 46341.
        EXPECT_NEAR(f[0], 46340.95f, 0.021f); // within 4.4e-7 relative, any estimate
        EXPECT_EQ(bits(f[1]), 0u);
    }
    {
        const ComplexI32 z[2] = {{3, 4}, {2147483647, 2147483647}};
        int32_t r[2];
        SimdKernels::Sse41::magnitudeComplexI32Scaled(z, r, 2, 0);
        EXPECT_EQ(r[0], 5);
        EXPECT_EQ(r[1], 2147483647);
        // With a count of 1, only (3, 4) is converted.
        SimdKernels::Sse41::magnitudeComplexI32Scaled(z, r, 1, 1);
        EXPECT_EQ(r[0], 2); // 2.5 to even
        SimdKernels::Sse41::magnitudeComplexI32Scaled(z, r, 1, -1);
        // sf -1 doubles the magnitude: 5 times 2 is 10.
        EXPECT_EQ(r[0], 10);
    }
    {
        const int16_t a[4] = {-32768, -5, 0, 7};
        int16_t r[4];
        SimdKernels::Sse41::absI16(a, r, 4);
        // -32768 saturates to 32767; likewise INT32_MIN to INT32_MAX below.
        EXPECT_EQ(r[0], 32767);
        EXPECT_EQ(r[1], 5);
        const int32_t b[2] = {INT32_MIN, -1};
        int32_t s[2];
        SimdKernels::Sse41::absI32(b, s, 2);
        EXPECT_EQ(s[0], INT32_MAX);
        EXPECT_EQ(s[1], 1);
    }
}

// Nearest results in every rounding mode; the caller's mode comes back,
// raised flags stay.
TEST(Magnitudes, I32ScaledRoundsToNearestInEveryMode) {
    // With sf 1 the three magnitudes are 1.5, 2.5 and 2.5, all ties, and nearest even gives 2 for
    // each. A conversion in the downward mode would give 1 for the first, so 2 in every mode shows
    // the caller's mode does not change the result.
    const ComplexI32 z[3] = {{3, 0}, {5, 0}, {3, 4}};
    // The four MXCSR rounding-control values: nearest, down, up and toward zero.
    for (uint32_t mode : {0x0000u, 0x2000u, 0x4000u, 0x6000u}) {
        const Csr csr(0x1F80 | mode);
        int32_t r[3];
        SimdKernels::Sse41::magnitudeComplexI32Scaled(z, r, 3, 1);
        EXPECT_EQ(r[0], 2) << mode;
        EXPECT_EQ(r[1], 2) << mode;
        EXPECT_EQ(r[2], 2) << mode;
        EXPECT_EQ(_mm_getcsr() & 0x6000u, mode);
        // 0x20 is the precision (inexact) flag.
        EXPECT_NE(_mm_getcsr() & 0x20u, 0u) << "the inexact flag raised by the call stays";
    }
}

// Every scale factor from -17 to 18, on and beside the rule's boundaries,
// along the axes and diagonals and on a random sample: both kernels.
TEST(ScaledMagnitudes, EveryScaleFactorAgainstTheExactRule) {
    using Interleaved = void (*)(const int16_t*, int16_t*, int32_t, int32_t);
    using Split = void (*)(const int16_t*, const int16_t*, int16_t*, int32_t, int32_t);
    std::vector<ComplexI16> pairs;
    // Every third real part from -32768 lands exactly on 32767 after 21845 steps. Each is paired
    // with 0, 1, itself and itself plus one, covering the axes and the diagonal with their
    // neighbours. At the end, re + 1 = 32768 is out of range and dropped.
    for (int32_t re = -32768; re <= 32767; re += 3) {
        for (int32_t d : {0, 1, re, re + 1}) {
            if (d >= -32768 && d <= 32767) {
                pairs.push_back({static_cast<int16_t>(re), static_cast<int16_t>(d)});
            }
        }
    }
    Noise noise(77);
    for (int k = 0; k < 20000; ++k) {
        const uint64_t r = noise.next();
        // 20000 pseudo-random pairs from the low 32 bits of each draw.
        pairs.push_back({static_cast<int16_t>(r), static_cast<int16_t>(r >> 16)});
    }
    const auto interleaved = membersAs<Interleaved>("magnitudeComplexI16Scaled");
    const auto split = membersAs<Split>("magnitudeSplitI16Scaled");
    // All 36 scale factors, each with its own 600 boundary pairs added to a fresh copy of the
    // shared pairs.
    for (int32_t sf = -17; sf <= 18; ++sf) {
        std::vector<ComplexI16> v = pairs;
        for (const ComplexI16& c : nearBoundaryPairs(sf, 600)) {
            v.push_back(c);
        }
        std::vector<int16_t> want(v.size()), got(v.size()), re(v.size()), im(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            want[i] = scaledMagnitudeRule(v[i].re, v[i].im, sf);
            re[i] = v[i].re;
            im[i] = v[i].im;
        }
        // Reports only the first mismatch per kernel and scale factor, so a wrong kernel yields
        // one failure line rather than thousands.
        const auto compare = [&](const std::string& name) {
            for (size_t i = 0; i < v.size(); ++i) {
                if (got[i] != want[i]) {
                    ADD_FAILURE() << name << " sf " << sf << ": (" << v[i].re << ", " << v[i].im << ") gave " << got[i]
                                  << ", the rule " << want[i];
                    return;
                }
            }
        };
        for (const auto& [name, fn] : interleaved) {
            fn(reinterpret_cast<const int16_t*>(v.data()), got.data(), static_cast<int32_t>(v.size()), sf);
            compare(name);
        }
        for (const auto& [name, fn] : split) {
            fn(re.data(), im.data(), got.data(), static_cast<int32_t>(v.size()), sf);
            compare(name);
            // The magnitude is symmetric in its parts, so the same want must come back with the
            // arrays exchanged.
            fn(im.data(), re.data(), got.data(), static_cast<int32_t>(v.size()), sf);
            compare(name + " (parts exchanged)");
        }
    }
    // The Part's examples.
    const Interleaved fn = &SimdKernels::Sse3::magnitudeComplexI16Scaled;
    const auto one = [&](int16_t re, int16_t im, int32_t sf) {
        const int16_t z[2] = {re, im};
        int16_t r;
        fn(z, &r, 1, sf);
        return r;
    };
    // (-32768, 0) with sf 1 is exactly 16384. (3, 0), (5, 0) and (7, 0) with sf 1 are the ties
    // 1.5, 2.5 and 3.5, going to 2, 2 and 4 by nearest even. (1, 0) with sf -15 would be 32768 and
    // saturates to 32767.
    EXPECT_EQ(one(3, 4, 0), 5);
    EXPECT_EQ(one(-32768, -32768, 0), 32767);
    EXPECT_EQ(one(-32768, 0, 1), 16384);
    EXPECT_EQ(one(3, 0, 1), 2);
    EXPECT_EQ(one(5, 0, 1), 2);
    EXPECT_EQ(one(7, 0, 1), 4);
    EXPECT_EQ(one(0, 1, -14), 16384);
    EXPECT_EQ(one(1, 0, -15), 32767);
    // At sf 16, 32768 times 2^-16 is the tie 0.5 and goes to 0, while the diagonal gives about
    // 0.707 and rounds to 1.
    EXPECT_EQ(one(-32768, 0, 16), 0);
    EXPECT_EQ(one(-32768, -32768, 16), 1);
    EXPECT_EQ(one(100, 100, 16), 0);
    EXPECT_EQ(one(1, 0, -16), 32767);
    EXPECT_EQ(one(0, 0, -16), 0);
}

// ---- extrema ---------------------------------------------------------------------------

TEST(Extrema, BlocksAndSearch) {
    // Values cycle from 7 to 11, with the int16 extremes planted at 37 and 50, so the counts of
    // 16, 48 and 64 decide which of them is seen.
    alignas(16) int16_t block[64];
    for (int i = 0; i < 64; ++i) {
        block[i] = static_cast<int16_t>(7 + (i % 5));
    }
    block[37] = -32768;
    block[50] = 32767;
    EXPECT_EQ(SimdKernels::Sse41::minBlockI16(block, 16), 7);
    EXPECT_EQ(SimdKernels::Sse41::minBlockI16(block, 64), -32768);
    EXPECT_EQ(SimdKernels::Sse41::maxBlockI16(block, 48), 11);
    EXPECT_EQ(SimdKernels::Sse41::maxBlockI16(block, 64), 32767);
    for (int i = 0; i < 64; ++i) {
        block[i] = -1;
    }
    EXPECT_EQ(SimdKernels::Sse41::maxBlockI16(block, 32), -1);
    block[9] = 5;
    block[3] = 5;
    // Two matches, at 3 and 9: the first index is returned.
    EXPECT_EQ(SimdKernels::Sse41::findFirstI16(block, 5), 3);
    block[3] = block[9] = -1;
    block[17] = 5;
    EXPECT_EQ(SimdKernels::Sse41::findFirstI16(block, 5), 17);
    // Only the low 16 bits of the value count.
    EXPECT_EQ(SimdKernels::Sse41::findFirstI16(block, int64_t{0x7FFF00000005}), 17);
    block[63] = -2;
    // A match in the final slot, index 63, is still found.
    EXPECT_EQ(SimdKernels::Sse41::findFirstI16(block, -2), 63);

    double out;
    int32_t index;
    const double a[4] = {3, 1, 2, 1};
    // Ties resolve to the first index: the minimum 1 appears at 1 and 3 and index 1 is expected;
    // the maximum 7, at 1, 2 and 4, gives 1.
    SimdKernels::Sse41::minIndexF64(a, 4, &out, &index);
    EXPECT_EQ(out, 1.0);
    EXPECT_EQ(index, 1);
    const double b[5] = {-1, 7, 7, 2, 7};
    SimdKernels::Sse41::maxIndexF64(b, 5, &out, &index);
    EXPECT_EQ(out, 7.0);
    EXPECT_EQ(index, 1);
}

// ---- norms ----------------------------------------------------------------------------

TEST(Norms, ExamplesAndNaNPositions) {
    // A NaN in the last slot makes the result NaN, while a NaN in the first slot is passed over
    // and the maximum of the rest is returned. The float form below is checked the same way, with
    // NaNs at 6 and at 0.
    for (const auto& [name, fn] : membersAs<void (*)(const double*, uint32_t, double*)>("normInfF64")) {
        SCOPED_TRACE(name);
        alignas(16) double x[4] = {1, 2, 3, kNaN};
        double out;
        fn(x, 4, &out);
        EXPECT_TRUE(std::isnan(out));
        x[0] = kNaN;
        x[3] = 4;
        fn(x, 4, &out);
        EXPECT_EQ(out, 4.0);
        alignas(16) double y[3] = {kNaN, 1, 5};
        fn(y, 3, &out);
        EXPECT_EQ(out, 5.0);
    }
    for (const auto& [name, fn] : membersAs<void (*)(const float*, uint32_t, float*)>("normInf")) {
        SCOPED_TRACE(name);
        alignas(16) float x[8] = {1, 2, 3, 4, 5, 6, kNaNf, 8};
        float out;
        fn(x, 8, &out);
        EXPECT_TRUE(std::isnan(out));
        x[6] = 7;
        x[0] = kNaNf;
        fn(x, 8, &out);
        EXPECT_EQ(out, 8.0f);
    }
    for (const auto& [name, fn] : membersAs<void (*)(const int16_t*, const int16_t*, uint32_t, int64_t*)>(
             "normDiffL1I16")) {
        SCOPED_TRACE(name);
        // Full scale at the sizes where 32-bit lane sums would wrap; a
        // aligned and not.
        for (size_t n : {(size_t{1} << 18) + 8, size_t{1} << 20}) {
            std::vector<int16_t> a(n + 8, 32767), b(n + 8, -32768);
            // Advances to the next 16-byte boundary: (16 - address mod 16) mod 16 bytes, halved to
            // elements. For example, an address ending in 6 skips 10 bytes, which is 5 elements.
            // The 8 spare elements keep every offset in bounds.
            int16_t* pa = a.data() + ((16 - (reinterpret_cast<uintptr_t>(a.data()) & 15)) & 15) / 2;
            int64_t out;
            fn(pa, b.data(), static_cast<uint32_t>(n), &out);
            EXPECT_EQ(out, static_cast<int64_t>(n) * 65535);
            // The same sum, with a misaligned by one element and b by three.
            fn(pa + 1, b.data() + 3, static_cast<uint32_t>(n), &out);
            EXPECT_EQ(out, static_cast<int64_t>(n) * 65535);
        }
    }
    // The result may be written into a source.
    for (const auto& [name, fn] : membersAs<void (*)(const float*, const float*, uint32_t, float*)>("normDiffL1")) {
        // The sum of |a - 0| over 1 to 9 is 45. a[0] is both an input and the output, and 45 is
        // only right if its input value 1 was counted.
        float a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, b[9] = {};
        fn(a, b, 9, &a[0]);
        EXPECT_EQ(a[0], 45.0f) << name;
    }
}

// ---- logarithms ------------------------------------------------------------------------

// Every set's copy of the table: r_j, and T_hi + T_lo within 6e-16 of
// -ln r_j; the stated rows bit for bit (row 64 is the split ln 2).
TEST(Logarithms, TableRowsAgainstQuadPrecision) {
    // The same table is checked in each of the three sets.
    const std::pair<const char*, const SimdKernels::LnReciprocalRow*> tables[] = {
        {"Avx", SimdKernels::Avx::LnReciprocalTable},
        {"Sse41", SimdKernels::Sse41::LnReciprocalTable},
        {"Sse3", SimdKernels::Sse3::LnReciprocalTable}};
    for (const auto& [set, t] : tables) {
        SCOPED_TRACE(set);
        for (int j = 0; j < SimdKernels::kLnReciprocalRows; ++j) {
            // r_j = round(2^18 / (64 + j)) 2^-12, close to 64/(64+j). Row 0 gives 2^18/64 = 4096
            // and r = 1, whose logarithm is zero, hence the all-zero bits of row 0 below.
            const double r = std::round(262144.0 / (64 + j)) / 4096.0;
            EXPECT_EQ(t[j].r, r) << j;
            EXPECT_EQ(t[j].rAgain, r) << j;
            // T_hi + T_lo + ln r is computed in quad precision, so the rounding of the check
            // itself stays far below the 6e-16 bound.
            const __float128 err = (static_cast<__float128>(t[j].tHi) + t[j].tLo) + logq(static_cast<__float128>(r));
            EXPECT_LE(fabsq(err), static_cast<__float128>(6e-16)) << j;
        }
        EXPECT_EQ(bits(t[0].tHi), 0u);
        EXPECT_EQ(bits(t[0].tLo), 0u);
        EXPECT_EQ(bits(t[1].tHi), 0x3F8FBEA8B13C0017ull);
        EXPECT_EQ(bits(t[1].tLo), 0x3CDEC927B17E4E08ull);
        EXPECT_EQ(bits(t[64].tHi), 0x3FE62E42FEFA37FDull);
        EXPECT_EQ(bits(t[64].tLo), 0x3D2EF35793C7672Eull);
    }
}

TEST(Logarithms, Examples) {
    for (const auto& [name, fn] : membersAs<int64_t (*)(const double*, double*, int64_t)>({"lnF64", "lnDouble"})) {
        SCOPED_TRACE(name);
        // A zero gives -inf, -0 and -1 give NaN, and +inf gives +inf.
        const double x[8] = {1.0, 2.0, 0.0, -0.0, -1.0, kInf, doubleBits(0x000000007FFFFFFFull), 0.5};
        double y[8];
        // In these examples the return follows the first special input. Here the zero at index 2
        // precedes -1 and 2 is expected, while in neg the -1 comes first and 4 is expected. The
        // later calls keep to the same pattern.
        EXPECT_EQ(fn(x, y, 8), 2);
        EXPECT_EQ(bits(y[0]), 0u);
        EXPECT_EQ(bits(y[1]), 0x3FE62E42FEFA39ECull); // kLn2Low + kLn2High, rounded
        EXPECT_EQ(y[2], -kInf);
        EXPECT_EQ(bits(y[3]), 0xFFF8000000000000ull);
        EXPECT_EQ(bits(y[4]), 0xFFF8000000000000ull);
        EXPECT_EQ(y[5], kInf);
        EXPECT_EQ(y[6], -kInf);
        EXPECT_EQ(bits(y[7]), 0xBFE62E42FEFA39ECull);
        const double neg[2] = {-1, 0};
        EXPECT_EQ(fn(neg, y, 2), 4);
        // In place, an odd count: the same results, and exactly n written.
        double v[6] = {2.0, 0.5, 1.0, 4.0, 0.0, 1234.5};
        EXPECT_EQ(fn(v, v, 5), 2);
        EXPECT_EQ(bits(v[0]), 0x3FE62E42FEFA39ECull);
        EXPECT_EQ(bits(v[1]), 0xBFE62E42FEFA39ECull);
        EXPECT_EQ(bits(v[2]), 0u);
        EXPECT_EQ(bits(v[3]), 0x3FF62E42FEFA39ECull); // twice the split ln 2, rounded
        EXPECT_EQ(v[4], -kInf);
        EXPECT_EQ(v[5], 1234.5);
    }
    for (const auto& [name, fn] :
         membersAs<int64_t (*)(const double*, float*, int64_t)>({"lnF64ToF32", "lnDoubleToFloat"})) {
        SCOPED_TRACE(name);
        const double a[4] = {0.0, 1.0, 2.0, 0.0}, b[4] = {1.0, -1.0, 0.0, 4.0};
        float y[4];
        EXPECT_EQ(fn(a, y, 4), 2);
        EXPECT_EQ(y[0], -kInff);
        EXPECT_EQ(bits(y[1]), 0u);
        EXPECT_EQ(y[2], 0.6931472f);
        EXPECT_EQ(y[3], -kInff);
        EXPECT_EQ(fn(b, y, 4), 4);
        EXPECT_EQ(bits(y[0]), 0u);
        EXPECT_EQ(bits(y[1]), 0xFFC00000u);
        EXPECT_EQ(y[2], -kInff);
        EXPECT_EQ(y[3], 1.3862944f);
    }
    for (const auto& [name, fn] : membersAs<void (*)(int32_t, float*)>("scaleFactorMultiplier")) {
        SCOPED_TRACE(name);
        float m;
        // Over sf -127 to 126 the result is exactly 2^-sf. Beyond that range, 2^-127 is below the
        // normal floats and comes back +0, and 2^128 overflows to infinity.
        for (int32_t sf = -127; sf <= 126; ++sf) {
            fn(sf, &m);
            EXPECT_EQ(m, std::ldexp(1.0f, -sf)) << sf;
        }
        fn(127, &m);
        EXPECT_EQ(bits(m), 0u);
        fn(-128, &m);
        EXPECT_EQ(m, kInff);
    }
    // One raw, 16-aligned byte area, reused as the work area of every fixed-point call below.
    alignas(16) uint8_t work[32 + 8 * 64];
    auto* w = reinterpret_cast<LnKernelWork*>(work);
    {
        const int32_t x[5] = {1000, 1, 0, -5, 2147483647};
        int32_t y[5];
        const float m1024 = 1024.0f, m30 = std::ldexp(1.0f, 30);
        // Count 4: ln 1000 times 1024 is about 7073.54 and rounds to 7074, ln 1 is 0, and 0 and -5
        // give INT32_MIN. The zero comes first, so the return is 2.
        EXPECT_EQ(SimdKernels::Sse3::lnI32Scaled(x, y, 4, &m1024, w), 2);
        EXPECT_EQ(y[0], 7074);
        EXPECT_EQ(y[1], 0);
        EXPECT_EQ(y[2], INT32_MIN);
        EXPECT_EQ(y[3], INT32_MIN);
        EXPECT_EQ(SimdKernels::Sse3::lnI32Scaled(x + 4, y + 4, 1, &m30, w), 0);
        EXPECT_EQ(y[4], 2147483520);
        // The multiplier passed in is left in the work area, read back here at lane 3.
        EXPECT_EQ(w->multiplier[3], m30);
    }
    {
        const int16_t x[3] = {32767, 3, -1};
        int16_t y[3];
        // ln 32767 times 2^12 is far past the int16 range and saturates to 32767.
        EXPECT_EQ(SimdKernels::Avx::lnI16Scaled(x, y, 1, -12, w), 0);
        EXPECT_EQ(y[0], 32767);
        // At sf 0, ln 3 (about 1.0986) rounds to 1 and -1 gives -32768; the call returns 4.
        EXPECT_EQ(SimdKernels::Avx::lnI16Scaled(x + 1, y + 1, 2, 0, w), 4);
        EXPECT_EQ(y[1], 1);
        EXPECT_EQ(y[2], -32768);
    }
    {
        // A zero at position 37 of 64 in the main part.
        alignas(16) int32_t x[64];
        for (int i = 0; i < 64; ++i) {
            x[i] = 1000 + i;
        }
        // ln 1036 and ln 1038 are about 6.94 and 6.945, so the neighbours of the zero still round
        // to 7. The zero precedes the -3, giving a return of 2.
        x[37] = 0;
        x[50] = -3;
        const float one = 1.0f;
        EXPECT_EQ(SimdKernels::Sse41::lnI32ScaledInPlace(x, 64, &one, w), 2);
        EXPECT_EQ(x[37], INT32_MIN);
        EXPECT_EQ(x[50], INT32_MIN);
        EXPECT_EQ(x[36], 7);
        EXPECT_EQ(x[38], 7);
    }
    for (const auto& [name, fn] : membersAs<int32_t (*)(const float*, float*, int64_t, int32_t*)>("lnF32Kernel")) {
        alignas(16) int32_t scratch[64];
        // The quiet NaN with a payload must pass through unchanged, and y[2] must be the exact
        // negation of y[1], since ln 0.5 = -ln 2.
        const float x[7] = {1.0f, 2.0f, 0.5f, kInff, floatBits(0x7FC01234u), 0.0f, -1.0f};
        float y[7];
        EXPECT_EQ(fn(x, y, 7, scratch), 2) << name;
        EXPECT_EQ(y[0], 0.0f);
        EXPECT_EQ(bits(y[1]), 0x3F317218u);
        EXPECT_EQ(y[2], -y[1]);
        EXPECT_EQ(bits(y[3]), 0x42B17218u);
        EXPECT_EQ(bits(y[4]), 0x7FC01234u);
        EXPECT_EQ(y[5], -kInff);
        EXPECT_EQ(bits(y[6]), 0xFFC00000u);
        const float neg[2] = {-0.0f, 0.0f};
        // With -0 ahead of +0 the call returns 4, as for a negative first input. Counts of zero
        // and below return 0.
        EXPECT_EQ(fn(neg, y, 2, scratch), 4);
        EXPECT_EQ(fn(neg, y, 0, scratch), 0);
        EXPECT_EQ(fn(neg, y, -5, scratch), 0);
    }
}

// The fixed-point kernels and the float results of the double kernel
// convert in the caller's rounding mode.
TEST(Logarithms, ConvertInTheCurrentRoundingMode) {
    alignas(16) uint8_t work[32 + 8 * 40];
    auto* w = reinterpret_cast<LnKernelWork*>(work);
    const float m = 1024.0f;
    // 7073.54 lies between 7073 and 7074: nearest and up give 7074, while down and toward zero
    // give 7073.
    std::vector<int32_t> x(40, 1000); // ln 1000 * 1024 = 7073.54: both paths
    std::vector<int32_t> y(40);
    std::vector<float> rounded;
    for (const auto& [mode, want] : {std::pair<uint32_t, int32_t>{0x0000u, 7074}, {0x2000u, 7073}, {0x4000u, 7074},
                                    {0x6000u, 7073}}) {
        const Csr csr(0x1F80 | mode);
        // Counts of 3 and 40 take both paths.
        for (size_t n : {size_t{3}, size_t{40}}) {
            SimdKernels::Sse41::lnI32Scaled(x.data(), y.data(), static_cast<int64_t>(n), &m, w);
            for (size_t i = 0; i < n; ++i) {
                ASSERT_EQ(y[i], want) << "mode " << mode << " n " << n;
            }
        }
        // The double logarithm of this value, converted to float, falls between two floats, so
        // downward and upward rounding differ, as the last check confirms.
        const double x3 = 1.3956124250860895;
        double d;
        SimdKernels::Avx::lnF64(&x3, &d, 1);
        // The volatile read stops the compiler folding the conversion at build time, so it runs in
        // the mode set by csr.
        volatile double dv = d;
        const float expected = static_cast<float>(dv); // converted in this mode
        float f;
        SimdKernels::Avx::lnF64ToF32(&x3, &f, 1);
        EXPECT_EQ(bits(f), bits(expected)) << "mode " << mode;
        rounded.push_back(f);
        // The caller's rounding mode is back after the calls.
        EXPECT_EQ(_mm_getcsr() & 0x6000u, mode);
    }
    EXPECT_NE(rounded[1], rounded[2]); // down and up differ for this value
}

} // namespace
} // namespace varianttest
