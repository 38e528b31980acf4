// The codelet tables hold the routines their places name (the shared ones
// at the same address), the constants are the nearest floats, and the
// small orders follow their exact formulas: bit patterns of order 0, the
// butterflies of orders 1 to 3, impulses and constants.

#include <gtest/gtest.h>

#include <algorithm>

#include "kernels/fft/codelets_constants.h"
#include "tests/kernels/fft/codelet_cases.h"

namespace codelettest {
namespace {

namespace Avx = SimdKernels::Avx;
namespace Sse41 = SimdKernels::Sse41;
namespace Sse3 = SimdKernels::Sse3;

// Takes the table array by reference so that N is its real length; each slot is checked against
// the routine named at the same position, with the slot index in the failure message.
template <class T, size_t N>
void expectEntries(const T (&got)[N], std::initializer_list<T> want, const char* what) {
    // ASSERT_EQ returns from this helper on a length mismatch, so got[i] below is never read past
    // the end of the array.
    ASSERT_EQ(want.size(), N) << what;
    size_t i = 0;
    for (T w : want) {
        EXPECT_EQ(got[i], w) << what << " entry " << i;
        ++i;
    }
}

// Avx tables hold six real entries (orders 0 to 5) and seven complex ones (orders 0 to 6) per
// half. Orders 0 and 1 hold the same routine in both halves, because a one- or two-point transform
// does not depend on direction. Orders 2 and up hold a separate Forward or Inverse routine.
TEST(CodeletTables, AvxEntriesAreTheNamedRoutines) {
    // f and v are the forward and inverse halves, compared slot by slot below.
    const auto& f = Avx::fftCodelets.forward;
    const auto& v = Avx::fftCodelets.inverse;
    expectEntries(f.real, {Avx::fftReal1, Avx::fftReal2, Avx::fftReal4Forward, Avx::fftReal8Forward,
                           Avx::fftReal16Forward, Avx::fftReal32Forward},
                  "forward real");
    expectEntries(f.realScaled, {Avx::fftReal1Scaled, Avx::fftReal2Scaled, Avx::fftReal4ForwardScaled,
                                 Avx::fftReal8ForwardScaled, Avx::fftReal16ForwardScaled, Avx::fftReal32ForwardScaled},
                  "forward real scaled");
    expectEntries(f.complex, {Avx::fftComplex1, Avx::fftComplex2, Avx::fftComplex4Forward, Avx::fftComplex8Forward,
                              Avx::fftComplex16Forward, Avx::fftComplex32Forward, Avx::fftComplex64Forward},
                  "forward complex");
    expectEntries(f.complexScaled,
                  {Avx::fftComplex1Scaled, Avx::fftComplex2Scaled, Avx::fftComplex4ForwardScaled,
                   Avx::fftComplex8ForwardScaled, Avx::fftComplex16ForwardScaled, Avx::fftComplex32ForwardScaled,
                   Avx::fftComplex64ForwardScaled},
                  "forward complex scaled");
    expectEntries(v.real, {Avx::fftReal1, Avx::fftReal2, Avx::fftReal4Inverse, Avx::fftReal8Inverse,
                           Avx::fftReal16Inverse, Avx::fftReal32Inverse},
                  "inverse real");
    expectEntries(v.realScaled, {Avx::fftReal1Scaled, Avx::fftReal2Scaled, Avx::fftReal4InverseScaled,
                                 Avx::fftReal8InverseScaled, Avx::fftReal16InverseScaled, Avx::fftReal32InverseScaled},
                  "inverse real scaled");
    expectEntries(v.complex, {Avx::fftComplex1, Avx::fftComplex2, Avx::fftComplex4Inverse, Avx::fftComplex8Inverse,
                              Avx::fftComplex16Inverse, Avx::fftComplex32Inverse, Avx::fftComplex64Inverse},
                  "inverse complex");
    expectEntries(v.complexScaled,
                  {Avx::fftComplex1Scaled, Avx::fftComplex2Scaled, Avx::fftComplex4InverseScaled,
                   Avx::fftComplex8InverseScaled, Avx::fftComplex16InverseScaled, Avx::fftComplex32InverseScaled,
                   Avx::fftComplex64InverseScaled},
                  "inverse complex scaled");
}

// Sse41 tables have six complex entries, so complex order 6 exists only for Avx. The plain order-0
// slots point straight at the Avx routines, while the order-0 scaled slots are Sse41's own.
TEST(CodeletTables, Sse41EntriesAreTheNamedRoutines) {
    const auto& f = Sse41::fftCodelets.forward;
    const auto& v = Sse41::fftCodelets.inverse;
    // Position 0 is order 0, so the same address as the Avx table's order-0 plain entry is
    // expected here.
    expectEntries(f.real, {Avx::fftReal1, Sse41::fftRealOrder1, Sse41::fftRealForwardOrder2,
                           Sse41::fftRealForwardOrder3, Sse41::fftRealForwardOrder4, Sse41::fftRealForwardOrder5},
                  "forward real");
    expectEntries(f.realScaled,
                  {Sse41::fftRealOrder0Scaled, Sse41::fftRealOrder1Scaled, Sse41::fftRealForwardOrder2Scaled,
                   Sse41::fftRealForwardOrder3Scaled, Sse41::fftRealForwardOrder4Scaled,
                   Sse41::fftRealForwardOrder5Scaled},
                  "forward real scaled");
    expectEntries(f.complex, {Avx::fftComplex1, Sse41::fftComplexOrder1, Sse41::fftComplexForwardOrder2,
                              Sse41::fftComplexForwardOrder3, Sse41::fftComplexForwardOrder4,
                              Sse41::fftComplexForwardOrder5},
                  "forward complex");
    expectEntries(f.complexScaled,
                  {Sse41::fftComplexOrder0Scaled, Sse41::fftComplexOrder1Scaled, Sse41::fftComplexForwardOrder2Scaled,
                   Sse41::fftComplexForwardOrder3Scaled, Sse41::fftComplexForwardOrder4Scaled,
                   Sse41::fftComplexForwardOrder5Scaled},
                  "forward complex scaled");
    expectEntries(v.real, {Avx::fftReal1, Sse41::fftRealOrder1, Sse41::fftRealInverseOrder2,
                           Sse41::fftRealInverseOrder3, Sse41::fftRealInverseOrder4, Sse41::fftRealInverseOrder5},
                  "inverse real");
    expectEntries(v.realScaled,
                  {Sse41::fftRealOrder0Scaled, Sse41::fftRealOrder1Scaled, Sse41::fftRealInverseOrder2Scaled,
                   Sse41::fftRealInverseOrder3Scaled, Sse41::fftRealInverseOrder4Scaled,
                   Sse41::fftRealInverseOrder5Scaled},
                  "inverse real scaled");
    expectEntries(v.complex, {Avx::fftComplex1, Sse41::fftComplexOrder1, Sse41::fftComplexInverseOrder2,
                              Sse41::fftComplexInverseOrder3, Sse41::fftComplexInverseOrder4,
                              Sse41::fftComplexInverseOrder5},
                  "inverse complex");
    expectEntries(v.complexScaled,
                  {Sse41::fftComplexOrder0Scaled, Sse41::fftComplexOrder1Scaled, Sse41::fftComplexInverseOrder2Scaled,
                   Sse41::fftComplexInverseOrder3Scaled, Sse41::fftComplexInverseOrder4Scaled,
                   Sse41::fftComplexInverseOrder5Scaled},
                  "inverse complex scaled");
}

// Sse3 has its own routines only where the lists below name Sse3. Real orders 0 to 2 and complex
// orders 0 to 1 reuse the Sse41 routines, and the plain order-0 slots reuse Avx.
TEST(CodeletTables, Sse3EntriesAreTheNamedRoutines) {
    const auto& f = Sse3::fftCodelets.forward;
    const auto& v = Sse3::fftCodelets.inverse;
    // Real order 2 is Sse41's routine, so only real orders 3 to 5 are Sse3's own.
    expectEntries(f.real, {Avx::fftReal1, Sse41::fftRealOrder1, Sse41::fftRealForwardOrder2,
                           Sse3::fftRealForwardOrder3, Sse3::fftRealForwardOrder4, Sse3::fftRealForwardOrder5},
                  "forward real");
    expectEntries(f.realScaled,
                  {Sse41::fftRealOrder0Scaled, Sse41::fftRealOrder1Scaled, Sse41::fftRealForwardOrder2Scaled,
                   Sse3::fftRealForwardOrder3Scaled, Sse3::fftRealForwardOrder4Scaled, Sse3::fftRealForwardOrder5Scaled},
                  "forward real scaled");
    // Complex differs from real here: Sse3 has its own routines from order 2 on.
    expectEntries(f.complex, {Avx::fftComplex1, Sse41::fftComplexOrder1, Sse3::fftComplexForwardOrder2,
                              Sse3::fftComplexForwardOrder3, Sse3::fftComplexForwardOrder4,
                              Sse3::fftComplexForwardOrder5},
                  "forward complex");
    expectEntries(f.complexScaled,
                  {Sse41::fftComplexOrder0Scaled, Sse41::fftComplexOrder1Scaled, Sse3::fftComplexForwardOrder2Scaled,
                   Sse3::fftComplexForwardOrder3Scaled, Sse3::fftComplexForwardOrder4Scaled,
                   Sse3::fftComplexForwardOrder5Scaled},
                  "forward complex scaled");
    expectEntries(v.real, {Avx::fftReal1, Sse41::fftRealOrder1, Sse41::fftRealInverseOrder2,
                           Sse3::fftRealInverseOrder3, Sse3::fftRealInverseOrder4, Sse3::fftRealInverseOrder5},
                  "inverse real");
    expectEntries(v.realScaled,
                  {Sse41::fftRealOrder0Scaled, Sse41::fftRealOrder1Scaled, Sse41::fftRealInverseOrder2Scaled,
                   Sse3::fftRealInverseOrder3Scaled, Sse3::fftRealInverseOrder4Scaled, Sse3::fftRealInverseOrder5Scaled},
                  "inverse real scaled");
    expectEntries(v.complex, {Avx::fftComplex1, Sse41::fftComplexOrder1, Sse3::fftComplexInverseOrder2,
                              Sse3::fftComplexInverseOrder3, Sse3::fftComplexInverseOrder4,
                              Sse3::fftComplexInverseOrder5},
                  "inverse complex");
    expectEntries(v.complexScaled,
                  {Sse41::fftComplexOrder0Scaled, Sse41::fftComplexOrder1Scaled, Sse3::fftComplexInverseOrder2Scaled,
                   Sse3::fftComplexInverseOrder3Scaled, Sse3::fftComplexInverseOrder4Scaled,
                   Sse3::fftComplexInverseOrder5Scaled},
                  "inverse complex scaled");
}

// Apart from the places named above, no two entries share a routine: 44
// Avx, 38 further Sse41 and 28 Sse3 routines.
TEST(CodeletTables, NoOtherEntryIsShared) {
    // Every plain and scaled slot of all three tables is gathered, counted once per appearance, so
    // a routine shared between halves or sets appears several times before deduplication.
    std::vector<const void*> routines;
    for (const Codelet& c : allCodelets()) {
        routines.push_back(reinterpret_cast<const void*>(c.plain));
        routines.push_back(reinterpret_cast<const void*>(c.scaled));
    }
    std::sort(routines.begin(), routines.end());
    // std::unique after sort leaves one copy of each address, and the difference counts distinct
    // routines. Avx: 52 slots minus the 8 order-0/1 routines repeated across halves gives 44.
    // Sse41: 6 shared order-0/1 routines plus 4 orders times 4 slots times 2 halves gives 38.
    // Sse3: 3 real orders times 2 times 2 plus 4 complex orders times 2 times 2 gives 28.
    EXPECT_EQ(std::unique(routines.begin(), routines.end()) - routines.begin(), 44 + 38 + 28);
    EXPECT_EQ(std::count(routines.begin(), routines.end(), nullptr), 0);
}

// The nearest floats to the exact values; the ones the codelets are
// specified with by their bits.
TEST(CodeletConstants, AreTheNearestFloats) {
    namespace K = SimdKernels::FftCodeletConstants;
    // A float is the nearest one when neither neighbour is closer to the exact value; ties pass
    // because of the LE. The differences are taken in long double, since exact is long double.
    auto expectNearest = [](float f, long double exact, const std::string& what) {
        // Stepping toward -1 and toward 2 gives the neighbours below and above for every value
        // tested here, as all of them lie between 0 and the square root of 2.
        const float below = std::nextafter(f, -1.0f), above = std::nextafter(f, 2.0f);
        EXPECT_LE(fabsl(f - exact), fabsl(below - exact)) << what;
        EXPECT_LE(fabsl(f - exact), fabsl(above - exact)) << what;
    };
    // cosTurns(k, 64) is cos(k pi/32), so k from 0 to 16 covers the quarter turn from 1 down to 0.
    // Both ends are taken exactly through cosTurns's special cases.
    for (int k = 0; k <= 16; ++k) {
        expectNearest(K::kCosPi32[k], cosTurns(k, 64), "cos(" + std::to_string(k) + " pi/32)");
    }
    expectNearest(K::kSqrt2, sqrtl(2.0L), "sqrt 2");
    // Nearness alone would accept either float in a tie, so these entries are also pinned to one
    // exact bit pattern.
    EXPECT_EQ(bits(K::kCosPi32[8]), 0x3F3504F3u);
    EXPECT_EQ(bits(K::kCosPi32[4]), 0x3F6C835Eu);
    EXPECT_EQ(bits(K::kCosPi32[12]), 0x3EC3EF15u);
    EXPECT_EQ(bits(K::kCosPi32[2]), 0x3F7B14BEu);
    EXPECT_EQ(bits(K::kCosPi32[14]), 0x3E47C5C2u);
    EXPECT_EQ(bits(K::kCosPi32[6]), 0x3F54DB31u);
    EXPECT_EQ(bits(K::kCosPi32[10]), 0x3F0E39DAu);
    EXPECT_EQ(bits(K::kSqrt2), 0x3FB504F3u);
}

// Small-order facts, once per set.
class SmallOrders : public ::testing::TestWithParam<const char*> {
protected:
    // GetParam() is the set name; entryAt throws std::logic_error when that set has no entry of
    // this kind, direction and order.
    const Codelet& entry(Kind kind, bool inverse, int order) const { return entryAt(GetParam(), kind, inverse, order); }
};

// Order 0 copies the bit pattern (NaN payloads, signalling NaNs, -0,
// subnormals) in both halves; the scaled member multiplies.
TEST_P(SmallOrders, OrderZeroKeepsTheBits) {
    // Each pattern is built with fromBits, so the value is set bit for bit rather than by a float
    // literal, which could change a NaN's bits.
    const std::vector<uint32_t> patterns = {0x7FC01234u, 0xFFA00042u, 0x7F800001u, 0x80000000u, 0x00000001u,
                                            0xFF800000u, 0x3F800000u};
    for (bool inverse : {false, true}) {
        const Codelet& real = entry(Kind::Real, inverse, 0);
        const Codelet& complex = entry(Kind::Complex, inverse, 0);
        for (size_t i = 0; i < patterns.size(); ++i) {
            // q is the next pattern cyclically, so the imaginary part always differs from the real
            // part; at i = 6 it wraps to patterns[0].
            const uint32_t p = patterns[i], q = patterns[(i + 1) % patterns.size()];
            float x = fromBits(p), y = 0.0f;
            real.plain(&x, &y);
            EXPECT_EQ(bits(y), p);
            // The same pointer as source and destination checks that in-place use also copies the
            // bits unchanged.
            real.plain(&x, &x);
            EXPECT_EQ(bits(x), p);
            float z[2] = {fromBits(p), fromBits(q)}, w[2] = {0.0f, 0.0f};
            complex.plain(z, w);
            EXPECT_EQ(bits(w[0]), p);
            EXPECT_EQ(bits(w[1]), q);
            complex.plain(z, z);
            EXPECT_EQ(bits(z[0]), p);
            EXPECT_EQ(bits(z[1]), q);
        }
        // The scaled order-0 result must equal one float product rounded once, so the comparison
        // is exact rather than within a bound. It is run once per half, after the pattern loop.
        float x = -2.5f, y = 0.0f;
        real.scaled(&x, &y, 0.1f);
        EXPECT_EQ(y, -2.5f * 0.1f);
        float z[2] = {-2.5f, 7.0f}, w[2];
        complex.scaled(z, w, 0.1f);
        EXPECT_EQ(w[0], -2.5f * 0.1f);
        EXPECT_EQ(w[1], 7.0f * 0.1f);
    }
}

// Order 1 gives (s0 + s1, s0 - s1) in both directions; complex order 1 the
// same on complex values.
TEST_P(SmallOrders, OrderOneIsSumAndDifference) {
    // Four values: real order 1 uses the first two; complex order 1 reads all four as the
    // interleaved pair z0 = (x0, x1), z1 = (x2, x3).
    const std::vector<float> x = randomFloats(4, 3);
    for (bool inverse : {false, true}) {
        const std::vector<float> real = run(entry(Kind::Real, inverse, 1), {x[0], x[1]});
        EXPECT_EQ(bits(real[0]), bits(x[0] + x[1]));
        EXPECT_EQ(bits(real[1]), bits(x[0] - x[1]));
        const std::vector<float> complex = run(entry(Kind::Complex, inverse, 1), x);
        // z0 + z1 then z0 - z1, each component rounded once, in interleaved order.
        const std::vector<float> want = {x[0] + x[2], x[1] + x[3], x[0] - x[2], x[1] - x[3]};
        EXPECT_TRUE(sameBits(complex, want));
    }
}

// Order 2 forward: (x0 + x2) + (x1 + x3), (x0 + x2) - (x1 + x3), x0 - x2,
// x3 - x1; the inverse (X0 + X2) +- 2 R1, (X0 - X2) -+ 2 I1.
TEST_P(SmallOrders, OrderTwoFollowsItsFormulas) {
    // Forward output is packed as in realDft: X0, the Nyquist bin X2, then Re X1 = x0 - x2 and Im
    // X1 = x3 - x1.
    const std::vector<float> x = randomFloats(4, 9);
    const std::vector<float> fwd = run(entry(Kind::Real, false, 2), x);
    EXPECT_TRUE(sameBits(fwd, {(x[0] + x[2]) + (x[1] + x[3]), (x[0] + x[2]) - (x[1] + x[3]), x[0] - x[2], x[3] - x[1]}));
    const std::vector<float> inv = run(entry(Kind::Real, true, 2), x);
    // The inverse input is X0, X2, R1, I1. Doubling by x + x equals 2x exactly unless it
    // overflows, so each expected output carries the same roundings the formula states. At j = 1
    // the sum is X0 - X2 - 2 I1, which is t1 - i.
    const float t0 = x[0] + x[1], t1 = x[0] - x[1], r = x[2] + x[2], i = x[3] + x[3];
    EXPECT_TRUE(sameBits(inv, {t0 + r, t1 - i, t0 - r, t1 + i}));
    // Worked impulse at sample 0: every bin is 1, so X0, X2 and Re X1 are 1 and Im X1 is 0.
    EXPECT_EQ(run(entry(Kind::Real, false, 2), {1, 0, 0, 0}), (std::vector<float>{1, 1, 1, 0}));
    // An impulse at sample 1 gives X1 = -i and X2 = -1, hence {1, -1, 0, -1}.
    EXPECT_EQ(run(entry(Kind::Real, false, 2), {0, 1, 0, 0}), (std::vector<float>{1, -1, 0, -1}));
}

// Order 3, the stated butterflies with their two (forward) and two
// (inverse, sqrt 2) multiplications: the forward bit for bit, the sign of
// a zero output included (zeros of either sign in, and sums that cancel),
// the inverse up to the sign of zero.
TEST_P(SmallOrders, OrderThreeFollowsItsFormulas) {
    // r is kCosPi32[8], cos(8 pi/32), the float for cos(pi/4) that the forward order-3
    // multiplications use.
    const float r = SimdKernels::FftCodeletConstants::kCosPi32[8];
    const float sqrt2 = SimdKernels::FftCodeletConstants::kSqrt2;
    std::vector<std::vector<float>> inputs;
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        inputs.push_back(randomFloats(8, seed));
    }
    // The zero inputs give every sign mix of zeros, so the expected zero signs below come only
    // from IEEE addition order.
    inputs.push_back(std::vector<float>(8, 0.0f));
    inputs.push_back(std::vector<float>(8, -0.0f));
    inputs.push_back({0.0f, -0.0f, 0.0f, -0.0f, -0.0f, 0.0f, -0.0f, 0.0f});
    inputs.push_back({-0.0f, 0.0f, -0.0f, -0.0f, 0.0f, 0.0f, 0.0f, -0.0f});
    inputs.push_back({0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, 0.0f, -0.0f});
    // x[j] equals x[j + 4] here, so b, d, f and h cancel to exact zeros and the sign of those
    // zeros passes through the later steps.
    inputs.push_back({1.5f, 2.0f, -3.0f, 2.0f, 1.5f, 2.0f, -3.0f, 2.0f});
    for (const std::vector<float>& x : inputs) {
        // The first stage pairs samples four apart; a, c, e, g are the sums and b, d, f, h the
        // differences.
        const float a = x[0] + x[4], b = x[0] - x[4], c = x[2] + x[6], d = x[2] - x[6];
        const float e = x[1] + x[5], f = x[1] - x[5], g = x[3] + x[7], h = x[3] - x[7];
        const float u = (f - h) * r, v = (f + h) * r;
        const std::vector<float> got = run(entry(Kind::Real, false, 3), x);
        // Layout: DC, Nyquist, then the real and imaginary parts of bins 1 to 3. -(d + v) negates
        // the sum rather than subtracting, which yields a different zero sign when d + v is +0.
        const float want[8] = {(a + c) + (e + g), (a + c) - (e + g), b + u, -(d + v), a - c, g - e, b - u, d - v};
        for (size_t k = 0; k < 8; ++k) {
            // Comparing bits instead of floats is what makes +0 and -0 count as different here.
            EXPECT_EQ(bits(got[k]), bits(want[k])) << "output " << k << " of " << ::testing::PrintToString(x);
        }
        // The inverse input is packed: x0 = X0, x1 = X4, and bins 1, 2, 3 as (x2, x3), (x4, x5),
        // (x6, x7). s13/d13 and p13/m13 are sums and differences of the real and imaginary parts
        // of bins 1 and 3.
        const float t0 = x[0] + x[1], t1 = x[0] - x[1], R2 = x[4] + x[4], I2 = x[5] + x[5];
        const float s13 = x[2] + x[6], d13 = x[2] - x[6], p13 = x[3] + x[7], m13 = x[3] - x[7];
        const float w = sqrt2 * (d13 - p13), z = sqrt2 * (d13 + p13);
        // Vector == compares floats with ==, so +0 and -0 match and only the inverse's zero signs
        // go unchecked.
        EXPECT_EQ(run(entry(Kind::Real, true, 3), x),
                  (std::vector<float>{(t0 + R2) + (s13 + s13), (t1 - I2) + w, (t0 - R2) - (m13 + m13), (t1 + I2) - z,
                                      (t0 + R2) - (s13 + s13), (t1 - I2) - w, (t0 - R2) + (m13 + m13), (t1 + I2) + z}));
    }
}

// Complex orders 2 and 3, forward and inverse (i for -i), by their stated
// formulas.
struct Z {
    // A bare pair of floats, so every operation below rounds each component exactly as the stated
    // formulas do.
    float re, im;
};
Z operator+(Z a, Z b) { return {a.re + b.re, a.im + b.im}; }
Z operator-(Z a, Z b) { return {a.re - b.re, a.im - b.im}; }
// Swapping components and negating one is exact, so turn adds no rounding.
Z turn(Z a, bool inverse) { return inverse ? Z{-a.im, a.re} : Z{a.im, -a.re}; } // -i forward, +i inverse
// Rebuilds the interleaved re, im layout the codelets read and write.
std::vector<float> flat(const std::vector<Z>& v) {
    std::vector<float> f;
    for (Z z : v) {
        f.push_back(z.re);
        f.push_back(z.im);
    }
    return f;
}

TEST_P(SmallOrders, ComplexOrdersTwoAndThreeFollowTheirFormulas) {
    const float r = SimdKernels::FftCodeletConstants::kCosPi32[8];
    for (bool inv : {false, true}) {
        // Sixteen floats are eight complex values for order 3; order 2 takes the first eight
        // floats, four values.
        const std::vector<float> x = randomFloats(16, inv ? 5 : 6);
        std::vector<Z> z(8);
        for (int m = 0; m < 8; ++m) {
            z[m] = {x[2 * m], x[2 * m + 1]};
        }
        // Four-point radix-2 step: the outputs a + b, c + d, a - b, c - d are Y0 to Y3 in order.
        const Z a = z[0] + z[2], b = z[1] + z[3], c = z[0] - z[2], d = turn(z[1] - z[3], inv);
        EXPECT_EQ(run(entry(Kind::Complex, inv, 2), std::vector<float>(x.begin(), x.begin() + 8)),
                  flat({a + b, c + d, a - b, c - d}));
        // The first order-3 stage pairs m with m + 4: am feeds the even outputs and bm the odd
        // ones.
        Z am[4], bm[4];
        for (int m = 0; m < 4; ++m) {
            am[m] = z[m] + z[m + 4];
            bm[m] = z[m] - z[m + 4];
        }
        const Z e0 = am[0] + am[2], e1 = am[1] + am[3], f0 = am[0] - am[2], f1 = turn(am[1] - am[3], inv);
        const Z c0 = bm[0] + turn(bm[2], inv), c1 = bm[1] + turn(bm[3], inv);
        const Z c2 = bm[0] - turn(bm[2], inv), c3 = bm[1] - turn(bm[3], inv);
        // W_8 c = r (c - i c), W_8^3 c = r (-i c - c) forward; conjugates inverse.
        const Z s1 = c1 + turn(c1, inv), s3 = turn(c3, inv) - c3;
        // Each component is multiplied by r after the sum, so one rounding per component follows
        // the exact turn.
        const Z w1 = {s1.re * r, s1.im * r}, w3 = {s3.re * r, s3.im * r};
        // The expected list is Y0 to Y7; the odd ones combine c0, c2 with the twiddled w1, w3.
        EXPECT_EQ(run(entry(Kind::Complex, inv, 3), x),
                  flat({e0 + e1, c0 + w1, f0 + f1, c2 + w3, e0 - e1, c0 - w1, f0 - f1, c2 - w3}));
    }
}

// An impulse at sample 0 gives the packed spectrum (1, 1, 1, 0, 1, 0, ...)
// exactly, a constant 1 gives (N, 0, ...); complex: all ones.
TEST_P(SmallOrders, ImpulseAndConstantAreExact) {
    // GetParam() is converted to std::string because comparing a const char* with == would compare
    // addresses. Avx has complex orders up to 6; the SSE sets stop at 5.
    const int maxReal = 5, maxComplex = std::string(GetParam()) == "Avx" ? 6 : 5;
    for (int order = 0; order <= maxReal; ++order) {
        const int n = 1 << order;
        std::vector<float> impulse(static_cast<size_t>(n), 0.0f), ones(static_cast<size_t>(n), 1.0f);
        impulse[0] = 1.0f;
        std::vector<float> spectrum(static_cast<size_t>(n), 1.0f), dc(static_cast<size_t>(n), 0.0f);
        // An impulse has every bin equal to 1; packed, that means 1 at indices 0, 1 and each even
        // index and 0 at odd indices from 3. For n = 8 that is {1, 1, 1, 0, 1, 0, 1, 0}.
        for (int k = 3; k < n; k += 2) {
            spectrum[k] = 0.0f;
        }
        // A constant 1 puts everything in X0 = n; every other bin, Nyquist included, is 0.
        dc[0] = static_cast<float>(n);
        EXPECT_EQ(run(entry(Kind::Real, false, order), impulse), spectrum) << "order " << order;
        EXPECT_EQ(run(entry(Kind::Real, false, order), ones), dc) << "order " << order;
        // And back: the inverse of the impulse's spectrum is N at sample 0.
        std::vector<float> back(static_cast<size_t>(n), 0.0f);
        back[0] = static_cast<float>(n);
        // The inverse is unnormalised, so an all-ones spectrum returns n at sample 0 and exact
        // zeros elsewhere.
        EXPECT_EQ(run(entry(Kind::Real, true, order), spectrum), back) << "order " << order;
    }
    for (int order = 0; order <= maxComplex; ++order) {
        const int p = 1 << order;
        // ones holds 1 in every real part and 0 in every imaginary part, which an impulse at z0
        // gives in either direction.
        std::vector<float> impulse(static_cast<size_t>(2 * p), 0.0f), ones(static_cast<size_t>(2 * p), 0.0f);
        impulse[0] = 1.0f;
        for (int j = 0; j < p; ++j) {
            ones[2 * j] = 1.0f;
        }
        for (bool inv : {false, true}) {
            EXPECT_EQ(run(entry(Kind::Complex, inv, order), impulse), ones) << "order " << order;
        }
    }
}

// z_1 = 1 alone gives Y_j = e^{-+2 pi i j/P}; x_1 = 1 the bins
// X_k = e^{-2 pi i k/N}. Up to 16 points every output is one constant times
// 1 plus exact zeros: the nearest float of the root; above, a unit of 2^-24
// per stage.
void expectRoot(float re, float im, long double c, long double s, int order) {
    // Up to order 4 each output must equal the float nearest the root. Above that the bound is
    // order units of 2^-24, absolute: 6 times 2^-24 at order 6.
    if (order <= 4) {
        EXPECT_EQ(re, static_cast<float>(c)) << "order " << order;
        EXPECT_EQ(im, static_cast<float>(s)) << "order " << order;
    } else {
        EXPECT_NEAR(re, c, order * 0x1p-24) << "order " << order;
        EXPECT_NEAR(im, s, order * 0x1p-24) << "order " << order;
    }
}

TEST_P(SmallOrders, ShiftedImpulseGivesTheRoots) {
    // z[2] is the real part of z_1; the expected sign of sin follows the direction, minus forward
    // and plus inverse.
    const int maxComplex = std::string(GetParam()) == "Avx" ? 6 : 5;
    for (int order = 1; order <= maxComplex; ++order) {
        const int p = 1 << order;
        std::vector<float> z(static_cast<size_t>(2 * p), 0.0f);
        z[2] = 1.0f;
        for (bool inv : {false, true}) {
            const std::vector<float> y = run(entry(Kind::Complex, inv, order), z);
            for (int j = 0; j < p; ++j) {
                expectRoot(y[2 * j], y[2 * j + 1], cosTurns(j, p), (inv ? 1 : -1) * sinTurns(j, p), order);
            }
        }
    }
    // Starting at order 2 leaves at least one bin between DC and Nyquist: n = 4 gives k = 1.
    for (int order = 2; order <= 5; ++order) {
        const int n = 1 << order;
        std::vector<float> x(static_cast<size_t>(n), 0.0f);
        x[1] = 1.0f;
        const std::vector<float> X = run(entry(Kind::Real, false, order), x);
        // With x_1 = 1, X0 is 1 and the Nyquist bin e^{-i pi} is -1, both exact.
        EXPECT_EQ(X[0], 1.0f);
        EXPECT_EQ(X[1], -1.0f);
        for (int k = 1; k < n / 2; ++k) {
            expectRoot(X[2 * k], X[2 * k + 1], cosTurns(k, n), -sinTurns(k, n), order);
        }
    }
}

// One instance per set name; the lambda turns the parameter into the suffix, so a case is named
// SmallOrders.OrderZeroKeepsTheBits/Avx.
INSTANTIATE_TEST_SUITE_P(EachSet, SmallOrders, ::testing::Values("Avx", "Sse41", "Sse3"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace codelettest
