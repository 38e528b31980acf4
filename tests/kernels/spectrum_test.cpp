// magnitude, phase, mulPackedSpectrum and dot of every set against double
// references: error bounds for the estimate paths, the special-value
// tables, the flags phase clears, and the dot product's summation orders.

#include <gtest/gtest.h>

#include "tests/kernels/math_test_support.h"

namespace kerneltest {
namespace {


class Spectrum : public ::testing::TestWithParam<MathFns> {};

std::vector<float> pairsOf(size_t n, uint32_t seed) {
    Values gen(seed);
    std::vector<float> v(2 * n);
    for (float& e : v) {
        e = gen.ordinary();
    }
    return v;
}

// Every length and placement, estimate and exact paths: within 3 units of
// the correctly rounded modulus (one refined reciprocal-square-root step).
TEST_P(Spectrum, MagnitudeWithinThreeUlpsOfDoubleHypot) {
    const MathFns& set = GetParam();
    for (int32_t n : tableLengths()) {
        for (const Placement& where : placements()) {
            SCOPED_TRACE("n=" + std::to_string(n) + " " + where.describe());
            std::vector<float> v = pairsOf(static_cast<size_t>(n), static_cast<uint32_t>(n + where.offsetBytes));
            if (n > 9) {
                v[2 * 9] = 0.0f; // one exact group
                v[2 * 9 + 1] = 0.0f;
            }
            PlacedArray src(v.size(), where), dst(static_cast<size_t>(n), where);
            src.load(v);
            ASSERT_EQ(set.magnitude(src.data(), dst.data(), n), 0);
            ASSERT_TRUE(dst.canariesIntact());
            const std::vector<float> m = dst.read();
            for (int32_t i = 0; i < n; ++i) {
                const double want = std::hypot(static_cast<double>(v[2 * i]), static_cast<double>(v[2 * i + 1]));
                EXPECT_LE(ulps(m[static_cast<size_t>(i)], static_cast<float>(want)), 3) << i;
            }
        }
    }
}

// The sets take the same estimate lane by lane, whatever their vector
// width, so their magnitudes agree to the bit: groups on the estimate, the
// exact groups of a zero pair or a subnormal square, every placement.
TEST(SpectrumSets, MagnitudeBitsAgreeAcrossSets) {
    const std::vector<MathFns>& sets = mathSets();
    for (int32_t n : tableLengths()) {
        for (const Placement& where : placements()) {
            SCOPED_TRACE("n=" + std::to_string(n) + " " + where.describe());
            std::vector<float> v = pairsOf(static_cast<size_t>(n), static_cast<uint32_t>(3 * n + where.offsetBytes));
            if (n > 20) {
                v[2 * 9] = 0.0f;
                v[2 * 9 + 1] = 0.0f;
                v[2 * 20] = 1e-25f;
            }
            // Squares at the edges of the estimate's range: the smallest
            // normal (exact), one step above it, near the largest float, +inf.
            const float edges[] = {0x1p-63f, 0x1.000002p-63f, 1.8e19f, 2e19f};
            for (size_t k = 0; k < 4 && 2 * (8 * k + 27) < v.size(); ++k) {
                v[2 * (8 * k + 27)] = edges[k];
                v[2 * (8 * k + 27) + 1] = 0.0f;
            }
            std::vector<std::vector<float>> out;
            for (const MathFns& set : sets) {
                PlacedArray src(v.size(), where), dst(static_cast<size_t>(n), where);
                src.load(v);
                ASSERT_EQ(set.magnitude(src.data(), dst.data(), n), 0) << set.name;
                out.push_back(dst.read());
            }
            for (size_t k = 1; k < sets.size(); ++k) {
                for (int32_t i = 0; i < n; ++i) {
                    ASSERT_EQ(bits(out[k][static_cast<size_t>(i)]), bits(out[0][static_cast<size_t>(i)]))
                        << sets[k].name << " against " << sets[0].name << " at " << i;
                }
            }
        }
    }
}

TEST_P(Spectrum, MagnitudeSpecialValues) {
    const MathFns& set = GetParam();
    // (0, 0) in a group of large values: exact 0, the others still right.
    alignas(16) float src[16];
    for (int i = 0; i < 16; ++i) {
        src[i] = 3.0e10f;
    }
    src[6] = 0.0f;
    src[7] = -0.0f;
    alignas(16) float out[8];
    ASSERT_EQ(set.magnitude(src, out, 8), 0);
    EXPECT_EQ(bits(out[3]), 0u);
    EXPECT_LE(ulps(out[0], static_cast<float>(std::hypot(3.0e10, 3.0e10))), 1);
    struct Case {
        float re, im, want;
    } cases[] = {
        {3.0f, 4.0f, 5.0f},      {0.0f, -7.0f, 7.0f},  {-0.0f, 2.5f, 2.5f}, {kNaN, 1.0f, kNaN},
        {1.0f, kNaN, kNaN},      {kInf, 1.0f, kInf},   {-kInf, kNaN, kNaN},
        // Squares that overflow or underflow in single precision: the pair is
        // redone in double, so the true magnitude.
        {3e19f, 3e19f, 4.2426407e19f}, {-3e19f, 4e19f, 5e19f}, {3e38f, 3e38f, kInf}, {1e-25f, 0.0f, 1e-25f},
        {0.0f, -1e-25f, 1e-25f},  {-0.0f, 1e-30f, 1e-30f}, {FLT_MIN, 0.0f, FLT_MIN}, {3e-20f, 4e-20f, 5e-20f},
        {1e-45f, 0.0f, 1e-45f},
    };
    for (const Case& c : cases) {
        for (int32_t n : {1, 8, 9}) {
            std::vector<float> s(2 * static_cast<size_t>(n), 1.0f), d(static_cast<size_t>(n));
            s[0] = c.re;
            s[1] = c.im;
            ASSERT_EQ(set.magnitude(s.data(), d.data(), n), 0);
            if (std::isnan(c.want)) {
                EXPECT_TRUE(std::isnan(d[0])) << c.re << "," << c.im;
            } else {
                EXPECT_LE(ulps(d[0], c.want), 3) << c.re << "," << c.im << " n=" << n << " got " << d[0];
            }
        }
    }
    // In place, as the engine calls it.
    alignas(16) float inPlace[20];
    for (int i = 0; i < 20; ++i) {
        inPlace[i] = static_cast<float>(i % 5) - 2.0f;
    }
    std::vector<float> copy(inPlace, inPlace + 20);
    ASSERT_EQ(set.magnitude(inPlace, inPlace, 10), 0);
    for (int i = 0; i < 10; ++i) {
        EXPECT_LE(ulps(inPlace[i], static_cast<float>(std::hypot(copy[2 * i], copy[2 * i + 1]))), 3) << i;
    }
}

// The scaled form is magnitude followed by a plain multiply, to the bit:
// every length and placement, in place and not, with exact groups (a zero
// pair, an overflowing and an infinite square, a NaN) among the estimates.
TEST_P(Spectrum, MagnitudeScaledIsTheModulusTimesC) {
    const MathFns& set = GetParam();
    for (int32_t n : tableLengths()) {
        for (const Placement& where : placements()) {
            std::vector<float> v = pairsOf(static_cast<size_t>(n), static_cast<uint32_t>(5 * n + where.offsetBytes));
            const float special[] = {0.0f, -0.0f, 3e19f, kInf, kNaN, 1e-25f};
            for (size_t k = 0; k < 6 && 2 * (7 * k + 3) < v.size(); ++k) {
                v[2 * (7 * k + 3)] = special[k];
            }
            for (float c : {1.0f / 8192.0f, 3.25f, -2.0f, 1.0f, 0.0f, kNaN}) {
                SCOPED_TRACE("n=" + std::to_string(n) + " " + where.describe() + " c=" + std::to_string(c));
                // The groups depend on where dst lies: the same placement for both.
                PlacedArray src(v.size(), where), dst(static_cast<size_t>(n), where), plain(static_cast<size_t>(n), where),
                    inPlace(v.size(), where), inPlacePlain(v.size(), where);
                src.load(v);
                inPlace.load(v);
                inPlacePlain.load(v);
                ASSERT_EQ(set.magnitude(src.data(), plain.data(), n), 0);
                ASSERT_EQ(set.magnitude(inPlacePlain.data(), inPlacePlain.data(), n), 0);
                ASSERT_EQ(set.magnitudeScaled(src.data(), dst.data(), n, c), 0);
                ASSERT_EQ(set.magnitudeScaled(inPlace.data(), inPlace.data(), n, c), 0);
                ASSERT_TRUE(dst.canariesIntact());
                ASSERT_TRUE(inPlace.canariesIntact());
                const std::vector<float> got = dst.read(), want = plain.read(), gotInPlace = inPlace.read(),
                                         wantInPlace = inPlacePlain.read();
                for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
                    ASSERT_EQ(bits(got[i]), bits(want[i] * c)) << i;
                    ASSERT_EQ(bits(gotInPlace[i]), bits(wantInPlace[i] * c)) << "in place " << i;
                }
            }
        }
    }
    float v[2] = {1.0f, 1.0f};
    EXPECT_EQ(set.magnitudeScaled(nullptr, v, 1, 2.0f), SimdKernels::kKernelNullPointer);
    EXPECT_EQ(set.magnitudeScaled(v, nullptr, 1, 2.0f), SimdKernels::kKernelNullPointer);
    EXPECT_EQ(set.magnitudeScaled(v, v, 0, 2.0f), SimdKernels::kKernelBadLength);
}

// Within 2e-7 radians plus 2 units of atan2 in double (the rational
// approximation is within 3.1e-9 of atan on [0, 1]).
TEST_P(Spectrum, PhaseNearDoubleAtan2) {
    const MathFns& set = GetParam();
    for (int32_t n : tableLengths()) {
        std::vector<float> v = pairsOf(static_cast<size_t>(n), static_cast<uint32_t>(3 * n));
        for (size_t k = 0; k + 1 < v.size(); k += 6) {
            v[k] = v[k + 1] * 0.999f; // ratios near 1 on both sides
        }
        if (n > 5) {
            v[8] = 2e36f; // a group on the division path
        }
        std::vector<float> p(static_cast<size_t>(n));
        ASSERT_EQ(set.phase(v.data(), p.data(), n), 0);
        for (int32_t i = 0; i < n; ++i) {
            const double want = std::atan2(static_cast<double>(v[2 * i + 1]), static_cast<double>(v[2 * i]));
            EXPECT_LE(std::fabs(p[static_cast<size_t>(i)] - want), 2.4e-7 + 2 * std::fabs(want) * FLT_EPSILON)
                << "n=" << n << " i=" << i;
            EXPECT_EQ(std::signbit(p[static_cast<size_t>(i)]), std::signbit(v[2 * i + 1]));
        }
    }
}

struct PhaseCase {
    float re, im;
    uint32_t want; // bits; 0xFFFFFFFF: a NaN with a clear sign bit
};

TEST_P(Spectrum, PhaseSpecialValueTable) {
    const MathFns& set = GetParam();
    const uint32_t anyNaN = 0xFFFFFFFFu;
    const PhaseCase cases[] = {
        {0.0f, 0.0f, 0x00000000u},         {-0.0f, -0.0f, 0x00000000u},      {0.0f, -0.0f, 0x00000000u},
        {0.0f, fromBits(0xFFC00005u), 0x7FC00005u},                        {-0.0f, 5.0f, 0x3FC90FDBu},
        {0.0f, -5.0f, 0xBFC90FDBu},        {fromBits(0xFFC00007u), 1.0f, 0x7FC00007u},
        {-kInf, 2.0f, 0x40490FDBu},        {-kInf, -2.0f, 0xC0490FDBu},       {-kInf, kInf, 0x4016CBE4u},
        {-kInf, -kInf, 0xC016CBE4u},       {-kInf, kNaN, anyNaN},             {kInf, -1.0f, 0x00000000u},
        {kInf, kInf, 0x3F490FDBu},         {kInf, -kInf, 0xBF490FDBu},        {kInf, kNaN, anyNaN},
        {2.0f, kNaN, anyNaN},              {2.0f, -kInf, 0xBFC90FDBu},        {-1.0f, 0.0f, 0x40490FDBu},
        {-1.0f, -0.0f, 0xC0490FDBu},       {1.0f, -0.0f, 0x80000000u},
        // Finite parts whose ratio is not finite: the limit, +-pi/2.
        {1e-40f, 1e30f, 0x3FC90FDBu},      {-1e-40f, -1e30f, 0xBFC90FDBu},    {1e-40f, 0.0f, 0x00000000u},
        {-1e-40f, 0.0f, 0x40490FDBu},      {1e-38f, 3e38f, 0x3FC90FDBu},
    };
    for (const PhaseCase& c : cases) {
        for (int32_t n : {1, 4, 5}) {
            std::vector<float> s(2 * static_cast<size_t>(n), 2.0f), d(static_cast<size_t>(n));
            s[0] = c.re;
            s[1] = c.im;
            ASSERT_EQ(set.phase(s.data(), d.data(), n), 0);
            SCOPED_TRACE(std::to_string(c.re) + ", " + std::to_string(c.im) + " n=" + std::to_string(n));
            if (c.want == anyNaN) {
                EXPECT_TRUE(std::isnan(d[0]) && !std::signbit(d[0])) << d[0];
            } else {
                EXPECT_EQ(bits(d[0]), c.want) << d[0];
            }
            for (int32_t i = 1; i < n; ++i) {
                EXPECT_LE(std::fabs(d[static_cast<size_t>(i)] - 0.785398185f), 3e-7f);
            }
        }
    }
    float one[2] = {1.0f, 1.0f}, angle[1];
    set.phase(one, angle, 1);
    EXPECT_LE(ulps(angle[0], 0.785398185f), 2);
}

// Invalid and underflow raised by the call are cleared on return; the
// caller's flags and the control bits stay.
TEST_P(Spectrum, PhaseClearsTheInvalidAndUnderflowItRaised) {
    const MathFns& set = GetParam();
    float s[] = {1e-40f, 1e30f, 0.0f, kNaN, 1e-30f, 1e-20f, 3.0f, 4.0f};
    float d[4];
    uint32_t after, kept;
    {
        CsrScope scope(kMasks | kRounding | kDivide);
        ASSERT_EQ(set.phase(s, d, 4), 0);
        after = _mm_getcsr();
    }
    {
        CsrScope scope(kMasks | kInvalid | kUnderflow);
        ASSERT_EQ(set.phase(s, d, 4), 0);
        kept = _mm_getcsr();
    }
    EXPECT_EQ(after & (kInvalid | kUnderflow), 0u);
    EXPECT_EQ(after & kDivide, kDivide);
    EXPECT_EQ(after & ~kFlags, kMasks | kRounding);
    EXPECT_EQ(kept & (kInvalid | kUnderflow), kInvalid | kUnderflow) << "the caller's flags";
    // A tiny real part: the exact quotient, +-pi/2 where it overflows.
    EXPECT_EQ(d[0], 1.57079637f) << "(1e-40, 1e30)";
    float tiny[] = {1e-40f, 1e-40f, 1e-30f, -1e10f, -1e-40f, 1e-40f};
    ASSERT_EQ(set.phase(tiny, d, 3), 0);
    EXPECT_LE(std::fabs(d[0] - 0.785398185f), 3e-7f);
    EXPECT_EQ(d[1], -1.57079637f);
    EXPECT_LE(std::fabs(d[2] - 2.3561945f), 3e-7f);
}

// Floats 0 and (for even n) 1 as reals, then complex pairs; against a
// double model, exactly the rounded double products and sums.
TEST_P(Spectrum, PackedSpectrumProduct) {
    const MathFns& set = GetParam();
    for (int32_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 64, 255, 256}) {
        Values gen(static_cast<uint32_t>(n));
        std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            a[static_cast<size_t>(i)] = gen.ordinary();
            b[static_cast<size_t>(i)] = gen.ordinary();
        }
        std::vector<float> out = b;
        ASSERT_EQ(set.mulPackedSpectrum(a.data(), out.data(), n), 0);
        std::vector<float> want = b;
        want[0] = a[0] * b[0];
        int32_t from = 1;
        if (n % 2 == 0) {
            want[1] = a[1] * b[1];
            from = 2;
        }
        for (int32_t k = from; k + 1 < n; k += 2) {
            const float ar = a[static_cast<size_t>(k)], ai = a[static_cast<size_t>(k + 1)];
            const float br = b[static_cast<size_t>(k)], bi = b[static_cast<size_t>(k + 1)];
            // Each product and sum rounded once, as in float.
            want[static_cast<size_t>(k)] = static_cast<float>(static_cast<double>(ar * br) - static_cast<double>(ai * bi));
            want[static_cast<size_t>(k + 1)] = static_cast<float>(static_cast<double>(ai * br) + static_cast<double>(ar * bi));
        }
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(bits(out[static_cast<size_t>(i)]), bits(want[static_cast<size_t>(i)])) << "n=" << n << " i=" << i;
        }
    }
}

// Within the bound of a single-precision sum of n products in any order:
// n * eps * sum |a b|, against the double sum.
TEST_P(Spectrum, DotWithinTheReorderingBound) {
    const MathFns& set = GetParam();
    for (int32_t n : tableLengths()) {
        for (const Placement& pa : placements()) {
            for (size_t bOffset : {size_t(0), size_t(4), size_t(8), size_t(12), size_t(2)}) {
                Values gen(static_cast<uint32_t>(n * 31 + pa.offsetBytes));
                std::vector<float> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
                for (int32_t i = 0; i < n; ++i) {
                    a[static_cast<size_t>(i)] = gen.ordinary();
                    b[static_cast<size_t>(i)] = gen.ordinary();
                }
                PlacedArray xa(a.size(), pa), xb(b.size(), Placement{bOffset, false});
                xa.load(a);
                xb.load(b);
                float out = -1;
                ASSERT_EQ(set.dot(xa.data(), xb.data(), n, &out), 0);
                double sum = 0, magnitude = 0;
                for (int32_t i = 0; i < n; ++i) {
                    const double p = static_cast<double>(a[static_cast<size_t>(i)]) * b[static_cast<size_t>(i)];
                    sum += p;
                    magnitude += std::fabs(p);
                }
                EXPECT_LE(std::fabs(out - sum), (n + 1) * FLT_EPSILON * magnitude)
                    << "n=" << n << " a " << pa.describe() << " b offset " << bOffset;
            }
        }
    }
}

// The short scheme exactly (n <= 15): even and odd running sums, odd last
// product to the odd sum; and the aligned 16-lane scheme with its
// reduction (n >= 16).
TEST_P(Spectrum, DotSummationOrders) {
    const MathFns& set = GetParam();
    for (int32_t n = 1; n <= 40; ++n) {
        Values gen(static_cast<uint32_t>(n + 100));
        alignas(16) float a[40], b[40];
        for (int32_t i = 0; i < n; ++i) {
            a[i] = gen.ordinary();
            b[i] = gen.ordinary();
        }
        float want;
        if (n <= 15) {
            float s0 = 0, s1 = 0;
            int32_t i = 0;
            for (; i + 2 <= n; i += 2) {
                s0 = s0 + a[i] * b[i];
                s1 = s1 + a[i + 1] * b[i + 1];
            }
            if (i < n) {
                s1 = s1 + a[i] * b[i];
            }
            want = n == 1 ? a[0] * b[0] : s1 + s0;
        } else {
            float acc[4][4] = {};
            int32_t i = 0;
            for (; i + 16 <= n; i += 16) {
                for (int j = 0; j < 4; ++j) {
                    for (int l = 0; l < 4; ++l) {
                        acc[j][l] = acc[j][l] + a[i + 4 * j + l] * b[i + 4 * j + l];
                    }
                }
            }
            for (; i + 2 <= n; i += 2) {
                acc[0][0] = acc[0][0] + a[i] * b[i];
                acc[0][1] = acc[0][1] + a[i + 1] * b[i + 1];
            }
            if (i < n) {
                acc[0][0] = acc[0][0] + a[i] * b[i];
            }
            float lane[4];
            for (int l = 0; l < 4; ++l) {
                lane[l] = (acc[0][l] + acc[1][l]) + (acc[2][l] + acc[3][l]);
            }
            want = (lane[1] + lane[3]) + (lane[0] + lane[2]);
        }
        float out;
        ASSERT_EQ(set.dot(a, b, n, &out), 0);
        EXPECT_EQ(bits(out), bits(want)) << "n=" << n;
    }
}

TEST_P(Spectrum, Checks) {
    const MathFns& set = GetParam();
    float v[4] = {1, 2, 3, 4}, out = 7.0f;
    EXPECT_EQ(set.magnitude(nullptr, v, 0), SimdKernels::kKernelNullPointer);
    EXPECT_EQ(set.magnitude(v, v, 0), SimdKernels::kKernelBadLength);
    EXPECT_EQ(set.phase(v, nullptr, 1), SimdKernels::kKernelNullPointer);
    EXPECT_EQ(set.phase(v, v, -1), SimdKernels::kKernelBadLength);
    EXPECT_EQ(set.mulPackedSpectrum(nullptr, v, 1), SimdKernels::kKernelNullPointer);
    EXPECT_EQ(set.mulPackedSpectrum(v, v, 0), SimdKernels::kKernelBadLength);
    EXPECT_EQ(set.dot(v, v, 4, nullptr), SimdKernels::kKernelNullPointer);
    EXPECT_EQ(set.dot(v, v, 0, &out), SimdKernels::kKernelBadLength);
    EXPECT_EQ(out, 7.0f);
    EXPECT_EQ(v[0], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Sets, Spectrum, ::testing::ValuesIn(mathSets()), setName);

} // namespace
} // namespace kerneltest
