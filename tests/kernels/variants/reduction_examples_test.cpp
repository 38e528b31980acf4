// Hand-checked facts of the reductions on every member: small inputs with
// results worked out by hand, the fixtures whose bits only the stated order
// gives, and the double extrema's NaN and signed-zero results, which depend
// on the alignment.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/elementwise.h"
#include "tests/kernels/variants/placed.h"
#include "tests/kernels/variants/values.h"

namespace varianttest {
namespace {

using SimdKernels::ComplexF32;
using SimdKernels::ComplexF64;
using SimdKernels::ComplexI16;

// Quiet NaN and positive infinity, used as inputs. Where a NaN result is expected, the tests check
// it with std::isnan, so neither its sign nor its payload is compared.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// ---- extrema -----------------------------------------------------------------------

using ExtremumD = void (*)(const double*, int64_t, double*);
using ExtremumI16 = void (*)(const int16_t*, int64_t, int16_t*);

// Runs fn on x placed at byte `offset`, with n = x.size(). out starts at +0.0, and the tests
// compare it with sameBits against -0.0, so a member that leaves out unwritten fails the {-0.0}
// case.
double extremumAt(ExtremumD fn, size_t offset, const std::vector<double>& x) {
    const At a(offset, x);
    double out = 0;
    fn(a.as<double>(), static_cast<int64_t>(x.size()), &out);
    return out;
}

// This is the int16 form of the same helper. out starts at 0, so a result of 0 never passes by
// accident: none of the int16 expectations below is 0.
int16_t extremumAt(ExtremumI16 fn, size_t offset, const std::vector<int16_t>& x) {
    const At a(offset, x);
    int16_t out = 0;
    fn(a.as<int16_t>(), static_cast<int64_t>(x.size()), &out);
    return out;
}

// A single element must come back unchanged at offsets 0, 8 and 3: -0.0 bit for bit, and a NaN as
// some NaN. The remaining checks pin the behaviour at the ends of each type's range.
TEST(ReductionExamples, ExtremaOfOneElementAndOfExtremes) {
    for (const char* f : {"maxDouble", "minDouble"}) {
        for (const auto& [name, fn] : named<ExtremumD>(f)) {
            for (size_t o : {0, 8, 3}) {
                EXPECT_TRUE(sameBits(extremumAt(fn, o, {-0.0}), -0.0)) << name;
                EXPECT_TRUE(std::isnan(extremumAt(fn, o, {kNaN}))) << name;
            }
        }
    }
    for (const auto& [name, fn] : named<ExtremumD>("maxDouble")) {
        for (size_t o : {0, 8}) {
            // If the maximum were seeded with 0, the result here would be 0. -1.0e308 is larger
            // than -inf, so it must win.
            EXPECT_EQ(extremumAt(fn, o, {-kInf, -1.0e308}), -1.0e308) << name;
            EXPECT_EQ(extremumAt(fn, o, {kInf, 1.0}), kInf) << name;
        }
    }
    // {-32768, -1} has a negative maximum, so a maximum seeded with 0 would give 0 instead of -1.
    for (const auto& [name, fn] : named<ExtremumI16>("maxInt16")) {
        EXPECT_EQ(extremumAt(fn, 0, {-7}), -7) << name;
        EXPECT_EQ(extremumAt(fn, 0, {-32768, -1}), -1) << name;
        // Seen by both overlapping loads, and by the last one only.
        EXPECT_EQ(extremumAt(fn, 2, {1, 2, 900, 4, 5}), 900) << name;
        EXPECT_EQ(extremumAt(fn, 2, {1, 2, 3, 4, 900}), 900) << name;
    }
    for (const auto& [name, fn] : named<ExtremumI16>("minInt16")) {
        // Offset 1 places the int16s off their 2-byte alignment. {32767} has the largest positive
        // value, so a minimum seeded with 0 would give 0.
        EXPECT_EQ(extremumAt(fn, 1, {32767, -32768, 5}), -32768) << name;
        EXPECT_EQ(extremumAt(fn, 0, {32767}), 32767) << name;
    }
}

// {1, 2, NaN} from a 16-byte boundary and from 8 bytes past one, and so on:
// the maxima and minima the lane layout gives (2.0 for the maximum where the
// minimum gives 1.0).
TEST(ReductionExamples, DoubleExtremaFollowTheLaneLayout) {
    // Each row holds one input and four expected results: the maximum and the minimum, each taken
    // at offset 0 and at offset 8.
    struct Case {
        std::vector<double> x;
        double aligned, past8; // maximum; NaN means a NaN
        double alignedMin, past8Min;
    };
    // The outcome for a NaN or a pair of zeros differs between the two placements. For {1, 2, NaN}
    // the NaN survives only at offset 0; for {1, NaN, 2} it survives only at offset 8. For {0.0,
    // -0.0}, both the maximum and the minimum give +0.0 at offset 0 and -0.0 at offset 8.
    const Case cases[] = {
        {{1.0, 2.0, kNaN}, kNaN, 2.0, kNaN, 1.0},
        {{1.0, kNaN, 2.0}, 2.0, kNaN, 1.0, kNaN},
        {{kNaN, 1.0, 2.0}, 2.0, 2.0, 1.0, 1.0},
        {{0.0, -0.0}, 0.0, -0.0, 0.0, -0.0},
    };
    // An expected NaN accepts any NaN. Any other expected value must match bit for bit, so the
    // sign of a zero counts.
    auto same = [](double got, double expected) {
        return std::isnan(expected) ? std::isnan(got) : sameBits(got, expected);
    };
    for (const Case& c : cases) {
        for (const auto& [name, fn] : named<ExtremumD>("maxDouble")) {
            EXPECT_TRUE(same(extremumAt(fn, 0, c.x), c.aligned)) << name << " aligned, " << describe(c.x[0]);
            EXPECT_TRUE(same(extremumAt(fn, 8, c.x), c.past8)) << name << " 8 past, " << describe(c.x[0]);
        }
        for (const auto& [name, fn] : named<ExtremumD>("minDouble")) {
            EXPECT_TRUE(same(extremumAt(fn, 0, c.x), c.alignedMin)) << name << " aligned, " << describe(c.x[0]);
            EXPECT_TRUE(same(extremumAt(fn, 8, c.x), c.past8Min)) << name << " 8 past, " << describe(c.x[0]);
        }
    }
}

// ---- deviations ----------------------------------------------------------------------

using DevD = void (*)(const double*, int32_t, double*);
using DevI16 = void (*)(const int16_t*, int32_t, int32_t*, int32_t);

// out starts at -1, so a member that never writes cannot pass the cases that expect 0. The length
// is narrowed to int32_t to match the kernel's signature.
double deviation(DevD fn, size_t offset, const std::vector<double>& x) {
    const At a(offset, x);
    double out = -1;
    fn(a.as<double>(), static_cast<int32_t>(x.size()), &out);
    return out;
}

// sf is passed through unchanged as the last argument. out starts at -1 for the same reason as in
// the double form.
int32_t deviation(DevI16 fn, size_t offset, const std::vector<int16_t>& x, int32_t sf) {
    const At a(offset, x);
    int32_t out = -1;
    fn(a.as<int16_t>(), static_cast<int32_t>(x.size()), &out, sf);
    return out;
}

TEST(ReductionExamples, Deviations) {
    for (const auto& [name, fn] : named<DevD>("stdDevDouble")) {
        for (size_t o : {0, 8, 5}) {
            // sqrt(20 / 12), whatever the order (every sum is exact).
            EXPECT_TRUE(sameBits(deviation(fn, o, {1, 2, 3, 4}), 1.2909944487358056)) << name;
            EXPECT_TRUE(sameBits(deviation(fn, o, {5, 5, 5}), 0.0)) << name;
            // Sx = 2.0999999999999996, Sxx = 0.63, Sxx n - Sx Sx = 2^-49 by
            // the stated order: sqrt(2^-49 / 42) = 6.5033999155757535e-9.
            const double s = deviation(fn, o, std::vector<double>(7, 0.3));
            EXPECT_TRUE(sameBits(s, 6.5033999155757535e-9)) << name << ": the rounding of Sxx n - Sx Sx stays, "
                                                             << describe(s);
            // With inf, Sx^2 and Sxx * n are both inf, so Sxx * n - Sx * Sx is NaN; a NaN input
            // makes it NaN as well. Either way v > 0 fails, v is clamped to 0, and the result is
            // +0.0 rather than NaN (see deviationDoubleModel).
            EXPECT_TRUE(sameBits(deviation(fn, o, {1, kInf, 3}), 0.0)) << name;
            EXPECT_TRUE(sameBits(deviation(fn, o, {1, 2, kNaN}), 0.0)) << name;
        }
    }
    for (const auto& [name, fn] : named<DevI16>("stdDevInt16Scaled")) {
        for (size_t o : {0, 2, 1, 14}) {
            // The deviation of {1, 2, 3, 4} is 1.2909944. It is multiplied by 2^-sf and rounded:
            // sf 0 gives 1, and sf -1 gives 2.58, which rounds to 3.
            EXPECT_EQ(deviation(fn, o, {1, 2, 3, 4}, 0), 1) << name;
            EXPECT_EQ(deviation(fn, o, {1, 2, 3, 4}, -1), 3) << name;
            EXPECT_EQ(deviation(fn, o, {1, 2, 3, 4}, 1), 1) << name << ": 0.645 rounds to 1";
            EXPECT_EQ(deviation(fn, o, {5, 5, 5}, 0), 0) << name;
            // The mean is -0.5 and both deviations are 32767.5, so the result is sqrt(2) * 32767.5
            // = 46340.24, which rounds to 46340. With sf -20 the value reaches about 4.9e10 and
            // saturates at INT32_MAX.
            EXPECT_EQ(deviation(fn, o, {-32768, 32767}, 0), 46340) << name;
            EXPECT_EQ(deviation(fn, o, {-32768, 32767}, -20), INT32_MAX) << name;
            // 2^-1023 is still a finite double, so 1.29 * 2^-1023 rounds to 0. An sf of INT32_MAX
            // likewise shrinks the result to 0.
            EXPECT_EQ(deviation(fn, o, {1, 2, 3, 4}, 1023), 0) << name;
            EXPECT_EQ(deviation(fn, o, {1, 2, 3, 4}, INT32_MAX), 0) << name;
            // From sf = -1024 on, 2^-sf is beyond the largest double and becomes infinity. Both
            // the infinite product and 0 times infinity (a NaN) must saturate to INT32_MAX.
            for (int32_t sf : {-1024, -5000, INT32_MIN}) {
                EXPECT_EQ(deviation(fn, o, {1, 2, 3, 4}, sf), INT32_MAX) << name << " " << sf;
                EXPECT_EQ(deviation(fn, o, {5, 5, 5}, sf), INT32_MAX) << name << ": 0 times infinity";
            }
        }
        // 200000 times -32768: pair sums of squares reach 2^31 and more than
        // 65536 values are summed, yet every sum stays exact.
        EXPECT_EQ(deviation(fn, 0, std::vector<int16_t>(200000, -32768), 0), 0) << name;
        // Offset 6 with sf -10: a zero deviation stays 0 under any finite scale.
        EXPECT_EQ(deviation(fn, 6, std::vector<int16_t>(200000, -32768), -10), 0) << name;
    }
}

// ---- sums ----------------------------------------------------------------------------

using SumD = void (*)(const double*, int32_t, double*);
using SumI16 = void (*)(const int16_t*, double*, int32_t);
using SumCI16 = void (*)(const int16_t*, double*, int64_t);
using SumCF = void (*)(const float*, int64_t, double*);
using SumCFBlocked = void (*)(const float*, int32_t, double*);
using SumCD = void (*)(const double*, int32_t, double*);

TEST(ReductionExamples, Sums) {
    for (const auto& [name, fn] : named<SumD>("sumDouble")) {
        for (size_t o : {0, 8, 1}) {
            const At one(o, std::vector<double>{-3.25});
            const At three(o, std::vector<double>{1.5, 2.5, 3.0});
            double out = 0;
            fn(one.as<double>(), 1, &out);
            EXPECT_EQ(out, -3.25) << name;
            // out still holds -3.25 from the previous call, so getting 7.0 shows that the sum
            // overwrites out rather than adding to it.
            fn(three.as<double>(), 3, &out);
            EXPECT_EQ(out, 7.0) << name;
        }
    }
    // sumInt16 takes its arguments as (src, out, n), not in the (src, n, out) order used by the
    // other sums.
    for (const auto& [name, fn] : named<SumI16>("sumInt16")) {
        for (size_t o : {0, 2, 1}) {
            const At big(o, std::vector<int16_t>(100000, 32767));
            const At low(o, std::vector<int16_t>(70000, -32768));
            double out = 0;
            fn(big.as<int16_t>(), &out, 100000);
            // 32767 * 100000 = 3276700000 is above 2^31 - 1, and -32768 * 70000 = -2293760000 is
            // below -2^31. A 32-bit running total would overflow on both, while both sums are
            // exact in double.
            EXPECT_EQ(out, 32767.0 * 100000) << name;
            fn(low.as<int16_t>(), &out, 70000);
            EXPECT_EQ(out, -32768.0 * 70000) << name;
        }
    }
    for (const auto& [name, fn] : named<SumCI16>("sumComplexInt16")) {
        // From a 16-byte boundary, 2 bytes past a 4-byte boundary, odd.
        for (size_t o : {0, 2, 6, 1, 3}) {
            const At x(o, std::vector<ComplexI16>{{1, -1}, {2, -2}, {3, -3}});
            double out[2] = {0, 0};
            // n counts complex elements, so 3 here covers six int16s. The real parts 1 + 2 + 3 and
            // the imaginary parts -1 - 2 - 3 give (6, -6).
            fn(x.as<int16_t>(), out, 3);
            EXPECT_EQ(out[0], 6.0) << name << " offset " << o;
            EXPECT_EQ(out[1], -6.0) << name << " offset " << o;
        }
    }
}

TEST(ReductionExamples, ComplexSums) {
    for (const auto& [name, fn] : named<SumCF>("sumComplexFloat")) {
        // Offset 4 places the complex floats 4 bytes past the 16-byte boundary that offset 0
        // gives. The sum is (1.5 + 2.5, -2 + 4) = (4, 2). out has no initial value, so both parts
        // must be written.
        const At x(4, std::vector<ComplexF32>{{1.5f, -2.0f}, {2.5f, 4.0f}});
        double out[2];
        fn(x.as<float>(), 2, out);
        EXPECT_EQ(out[0], 4.0) << name;
        EXPECT_EQ(out[1], 2.0) << name;
    }
    for (const auto& [name, fn] : named<SumCD>("sumComplexDouble")) {
        for (size_t o : {0, 8, 4}) {
            // (1 + 3 + 5, 2 + 4 + 6) = (9, 12). Offset 4 leaves the doubles off their 8-byte
            // alignment.
            const At x(o, std::vector<ComplexF64>{{1, 2}, {3, 4}, {5, 6}});
            double out[2];
            fn(x.as<double>(), 3, out);
            EXPECT_EQ(out[0], 9.0) << name << " offset " << o;
            EXPECT_EQ(out[1], 12.0) << name << " offset " << o;
        }
    }
    // 20000 values (1, -1): the blocked sum's first block holds 16384.
    const std::vector<ComplexF32> ones(20000, ComplexF32{1.0f, -1.0f});
    const std::vector<ComplexF64> onesD(20000, ComplexF64{1.0, -1.0});
    for (size_t o : {0, 4, 8}) {
        const At f(o, ones), d(o, onesD);
        double out[2];
        for (const auto& [name, fn] : named<SumCF>("sumComplexFloat")) {
            fn(f.as<float>(), 20000, out);
            // Every partial sum is an integer of at most 20000, far below 2^24, so any order of
            // addition gives exactly ±20000. An element dropped or counted twice, for example
            // around the 16384 block boundary, would show.
            EXPECT_TRUE(out[0] == 20000.0 && out[1] == -20000.0) << name;
        }
        for (const auto& [name, fn] : named<SumCFBlocked>("sumComplexFloatBlocked")) {
            fn(f.as<float>(), 20000, out);
            EXPECT_TRUE(out[0] == 20000.0 && out[1] == -20000.0) << name;
        }
        for (const auto& [name, fn] : named<SumCD>("sumComplexDouble")) {
            fn(d.as<double>(), 20000, out);
            EXPECT_TRUE(out[0] == 20000.0 && out[1] == -20000.0) << name;
        }
    }
}

// Float additions inside a block round where double ones do not.
TEST(ReductionExamples, BlockedSumRoundsInFloat) {
    const float big = 16777216.0f; // 2^24
    // Floats above 2^24 are 2 apart. So 2^24 + 1 rounds back to 2^24 in float, while double keeps
    // 2^24 + 2 = 16777218.
    const std::vector<ComplexF32> x = {{big, 0}, {1, 0}, {1, 0}};
    for (size_t o : {0, 8}) {
        const At a(o, x);
        double out[2];
        for (const auto& [name, fn] : named<SumCFBlocked>("sumComplexFloatBlocked")) {
            fn(a.as<float>(), 3, out);
            // Aligned: 2^24 + 1 + 1 in float; 8 past: 2^24 is added in double.
            EXPECT_TRUE(sameBits(out[0], o == 0 ? 16777216.0 : 16777218.0)) << name << " offset " << o;
            EXPECT_TRUE(sameBits(out[1], 0.0)) << name;
        }
        for (const auto& [name, fn] : named<SumCF>("sumComplexFloat")) {
            fn(a.as<float>(), 3, out);
            // sumComplexFloat gives 2^24 + 2 at both offsets, so neither of its paths loses the
            // ones.
            EXPECT_TRUE(sameBits(out[0], 16777218.0)) << name;
        }
    }
    // The block kernel adds what is left after the 16-float steps into its
    // first accumulator and only then combines the four as (a0 + a2) + (a1 +
    // a3). Real parts at floats 0, 4, 8, 12 (lane 0 of each accumulator):
    // 2^24, 1, 0, 1 give (2^24 + 0) + (1 + 1) = 2^24 + 2, where (a0 + a1) +
    // (a2 + a3) would give 2^24. With 2^24, 1, 1, 1 and a fifth 1 at float
    // 16: a0 = 2^24 + 1 ties to 2^24, then (2^24 + 1) + 2 = 2^24 + 2, where
    // adding that 1 after the combination would tie 2^24 + 3 to 2^24 + 4.
    struct Fixture {
        std::vector<std::pair<size_t, float>> reals; // complex index, value
        size_t n;
        double expected;
    };
    // Complex index k puts its real part at float 2k, so indices 2, 4, 6 and 8 are floats 4, 8, 12
    // and 16. n = 8 is exactly one 16-float step; n = 10 leaves four floats after it.
    const Fixture fixtures[] = {
        {{{0, big}, {2, 1}, {6, 1}}, 8, 16777218.0},
        {{{0, big}, {2, 1}, {4, 1}, {6, 1}, {8, 1}}, 10, 16777218.0},
    };
    for (const Fixture& f : fixtures) {
        std::vector<ComplexF32> v(f.n, ComplexF32{0, 0});
        for (const auto& [k, value] : f.reals) {
            v[k].re = value;
        }
        // Offset 0 only: the lane positions traced in the comment above assume the start is
        // aligned.
        const At c(0, v);
        for (const auto& [name, fn] : named<SumCFBlocked>("sumComplexFloatBlocked")) {
            double out[2];
            fn(c.as<float>(), static_cast<int32_t>(f.n), out);
            EXPECT_TRUE(sameBits(out[0], f.expected)) << name << " n " << f.n << ": " << describe(out[0]);
        }
    }
    // 4 bytes past a boundary: three floats in double, the last at an even
    // offset of its block is an imaginary part.
    const At b(4, std::vector<ComplexF32>{{1, 2}, {3, 4}});
    for (const auto& [name, fn] : named<SumCFBlocked>("sumComplexFloatBlocked")) {
        double out[2];
        fn(b.as<float>(), 2, out);
        // (1 + 3, 2 + 4) = (4, 6), whichever path each float takes.
        EXPECT_EQ(out[0], 4.0) << name;
        EXPECT_EQ(out[1], 6.0) << name;
    }
}

// ---- dot products ----------------------------------------------------------------------

TEST(ReductionExamples, FloatDots) {
    using CF = void (*)(const float*, const float*, int64_t, float*);
    using CD = void (*)(const double*, const double*, int64_t, double*);
    using FD = void (*)(const float*, const float*, int64_t, double*);
    // a at offset 0 and b at offset 8 give different alignments. (1 + 2i)(3 + 4i) = 3 + 4i + 6i +
    // 8i^2 = (-5, 10).
    const At a(0, std::vector<ComplexF32>{{1, 2}}), b(8, std::vector<ComplexF32>{{3, 4}});
    for (CF fn : fns<CF>("dotComplexFloat")) {
        float out[2];
        fn(a.as<float>(), b.as<float>(), 1, out);
        EXPECT_EQ(out[0], -5.0f);
        EXPECT_EQ(out[1], 10.0f) << "no conjugation (that would give (11, 2))";
    }
    const At ad(0, std::vector<ComplexF64>{{1, 2}}), bd(8, std::vector<ComplexF64>{{3, 4}});
    for (CD fn : fns<CD>("dotComplexDouble")) {
        double out[2];
        fn(ad.as<double>(), bd.as<double>(), 1, out);
        EXPECT_EQ(out[0], -5.0);
        EXPECT_EQ(out[1], 10.0);
    }
    for (FD fn : fns<FD>("dotComplexFloatToDouble")) {
        double out[2];
        fn(a.as<float>(), b.as<float>(), 1, out);
        EXPECT_EQ(out[0], -5.0);
        EXPECT_EQ(out[1], 10.0);
    }
    // Double additions keep the 1 that float additions would lose.
    for (FD fn : fns<FD>("dotFloatToDouble")) {
        for (size_t o : {0, 4, 8}) {
            // The offset pairs (0, 12), (4, 8) and (8, 4) move the alignment between x and y. 1e8
            // is exact in float, but floats near it are 8 apart, so 1e8 + 1 would round back to
            // 1e8 there.
            const At x(o, std::vector<float>{1.0e8f, 1.0f, -1.0e8f}), y(12 - o, std::vector<float>{1, 1, 1});
            double out = 0;
            fn(x.as<float>(), y.as<float>(), 3, &out);
            EXPECT_TRUE(sameBits(out, 1.0)) << o;
        }
    }
    for (CF fn : fns<CF>("dotRealComplexFloat")) {
        // 2 * (1 - i) = (2, -2).
        const At x(0, std::vector<float>{2}), y(0, std::vector<ComplexF32>{{1, -1}});
        float out[2];
        fn(x.as<float>(), y.as<float>(), 1, out);
        EXPECT_EQ(out[0], 2.0f);
        EXPECT_EQ(out[1], -2.0f);
    }
    for (CD fn : fns<CD>("dotRealComplexDouble")) {
        // 1 * (1 + i) + 2 * (1 - i) = (3, -1). x sits at offset 8.
        const At x(8, std::vector<double>{1, 2}), y(0, std::vector<ComplexF64>{{1, 1}, {1, -1}});
        double out[2];
        fn(x.as<double>(), y.as<double>(), 2, out);
        EXPECT_EQ(out[0], 3.0);
        EXPECT_EQ(out[1], -1.0);
    }
    for (CD fn : fns<CD>("dotDouble")) {
        // Every offset of x from 0 to 15 is tried against every third offset of y. 1*4 + 2*5 + 3*6
        // = 32 is exact in any order.
        for (size_t oa = 0; oa < 16; ++oa) {
            for (size_t ob = 0; ob < 16; ob += 3) {
                const At x(oa, std::vector<double>{1, 2, 3}), y(ob, std::vector<double>{4, 5, 6});
                double out = 0;
                fn(x.as<double>(), y.as<double>(), 3, &out);
                EXPECT_EQ(out, 32.0) << oa << " " << ob;
            }
        }
    }
}

// The exchange of the operands when only b is aligned changes no bit.
TEST(ReductionExamples, ComplexFloatDotIsSymmetric) {
    using CF = void (*)(const float*, const float*, int64_t, float*);
    // A fixed seed makes the drawn inputs the same on every run.
    Noise noise(41);
    for (size_t n : {1, 2, 5, 17, 40}) {
        std::vector<ComplexF32> x(n), y(n);
        for (size_t i = 0; i < n; ++i) {
            x[i] = {static_cast<float>(noise.ordinary(1e3)), static_cast<float>(noise.ordinary(1e-2))};
            y[i] = {static_cast<float>(noise.ordinary()), static_cast<float>(noise.ordinary(1e4))};
        }
        for (size_t ob : {4, 8, 12, 1}) {
            // a2 and b2 swap which array sits at offset ob, so the third call has only its second
            // operand at offset 0. All three calls must match bit for bit: a at 0 with b at ob,
            // the same pair with the arguments exchanged, and this one.
            const At a(0, x), b(ob, y), a2(ob, x), b2(0, y);
            for (CF fn : fns<CF>("dotComplexFloat")) {
                float ab[2], ba[2];
                fn(a.as<float>(), b.as<float>(), static_cast<int64_t>(n), ab);
                fn(b.as<float>(), a.as<float>(), static_cast<int64_t>(n), ba);
                EXPECT_TRUE(sameBits(ab[0], ba[0]) && sameBits(ab[1], ba[1])) << n << " " << ob;
                float ab2[2];
                fn(a2.as<float>(), b2.as<float>(), static_cast<int64_t>(n), ab2);
                EXPECT_TRUE(sameBits(ab2[0], ba[0]) && sameBits(ab2[1], ba[1])) << "only b aligned, " << n;
            }
        }
    }
}

TEST(ReductionExamples, IntegerDots) {
    using Exact = void (*)(const int16_t*, const int16_t*, int64_t, int64_t*);
    for (const char* f : {"dotInt16ToInt64", "dotInt16ToInt64Unaligned"}) {
        for (Exact fn : fns<Exact>(f)) {
            for (size_t o : {0, 2, 1}) {
                // Each square is 2^30, so a sum of two already exceeds INT32_MAX. The sixteen
                // squares total 16 * 2^30 = 2^34.
                const At m(o, std::vector<int16_t>(16, -32768));
                int64_t out = 0;
                fn(m.as<int16_t>(), m.as<int16_t>(), 16, &out);
                EXPECT_EQ(out, int64_t{16} << 30) << f << ": pair sums of 2^31";
            }
            // Every pair of byte offsets from 0 to 15, including odd ones: 1*4 + 2*5 + 3*6 = 32.
            for (size_t oa = 0; oa < 16; ++oa) {
                for (size_t ob = 0; ob < 16; ++ob) {
                    const At x(oa, std::vector<int16_t>{1, 2, 3}), y(ob, std::vector<int16_t>{4, 5, 6});
                    int64_t out = 0;
                    fn(x.as<int16_t>(), y.as<int16_t>(), 3, &out);
                    EXPECT_EQ(out, 32) << f << " " << oa << " " << ob;
                }
            }
        }
    }
    // out starts at -1, so the check requires n = 0 to write 0. The pointers point at a single
    // int16 value.
    for (Exact fn : fns<Exact>("dotInt16ToInt64Unaligned")) {
        int64_t out = -1;
        const int16_t one = 1;
        fn(&one, &one, 0, &out);
        EXPECT_EQ(out, 0) << "n = 0 writes 0";
    }
    for (Exact fn : fns<Exact>("dotComplexInt16ToInt64")) {
        // (1 + 2i)(3 + 4i) = (-5, 10), with b 4 bytes past a's placement.
        const At a(0, std::vector<ComplexI16>{{1, 2}}), b(4, std::vector<ComplexI16>{{3, 4}});
        int64_t out[2];
        fn(a.as<int16_t>(), b.as<int16_t>(), 1, out);
        EXPECT_EQ(out[0], -5);
        EXPECT_EQ(out[1], 10);
        // Each square of (-32768 - 32768i) is (2^30 - 2^30, 2 * 2^30) = (0, 2^31). Four of them
        // give (0, 2^33) = (0, 8 << 30).
        const At m(0, std::vector<ComplexI16>(4, ComplexI16{-32768, -32768}));
        fn(m.as<int16_t>(), m.as<int16_t>(), 4, out);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], int64_t{8} << 30);
    }
    for (Exact fn : fns<Exact>("dotRealComplexInt16ToInt64")) {
        // 2 * (1 + i) - 3 * (1 - i) = (2 - 3, 2 + 3) = (-1, 5), with a at offset 2.
        const At a(2, std::vector<int16_t>{2, -3}), b(0, std::vector<ComplexI16>{{1, 1}, {1, -1}});
        int64_t out[2];
        fn(a.as<int16_t>(), b.as<int16_t>(), 2, out);
        EXPECT_EQ(out[0], -1);
        EXPECT_EQ(out[1], 5);
    }
}

} // namespace
} // namespace varianttest
