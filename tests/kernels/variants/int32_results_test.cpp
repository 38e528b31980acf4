// Results converted to int32: the scaled conversions at ties, saturation,
// NaN and the scale factors at the ends of the exponent range (INT32_MIN
// included), in every rounding mode; the int16 deviation's conversion in
// every mode; and the scaled dot products, which round to nearest whatever
// the caller's mode and then restore the caller's MXCSR as stated.

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/elementwise.h"
#include "tests/kernels/variants/int32_oracle.h"
#include "tests/kernels/variants/registry.h"

namespace varianttest {
namespace {

const bool int32ResultsTestCovered = coverFamilies({"scaleToInt32", "scaleComplexToInt32"});

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

constexpr uint32_t kDefaultMxcsr = 0x1F80u;
constexpr uint32_t kFlags = 0x3Fu;
constexpr uint32_t kInexact = 0x20u;

// MXCSR as a test sets it, restored at the end of the scope.
class CallerMxcsr {
public:
    explicit CallerMxcsr(uint32_t value) : saved_(_mm_getcsr()) { _mm_setcsr(value); }
    ~CallerMxcsr() { _mm_setcsr(saved_); }
    CallerMxcsr(const CallerMxcsr&) = delete;
    CallerMxcsr& operator=(const CallerMxcsr&) = delete;
    static uint32_t now() { return _mm_getcsr(); }

private:
    uint32_t saved_;
};

using ScaleFn = int32_t (*)(const double*, int32_t);
using ScaleComplexFn = void (*)(const double*, int32_t*, int32_t);

const std::vector<double> kValues = {2.5,           3.5,           -2.5,          -3.5,         0.5,
                                     -0.5,          1.25,          -1.75,         5.0,          0.0,
                                     -0.0,          2147483646.5,  2147483647.4,  2147483647.6, -2147483647.5,
                                     -2147483648.4, -2147483648.6, 1e10,          -1e10,        kNaN,
                                     kInf,          -kInf,         5e-324,        -5e-324,      1e308};
const std::vector<int32_t> kScaleFactors = {0,    1,     -1,   2,     -31,       31,       1022, 1023,
                                            1024, -1023, -1024, -1025, 5000, -5000, INT32_MIN, INT32_MAX};

// The product with 2^-sf is exact in long double; the kernel rounds it to
// double in the mode, which moves no result across an integer or a limit.
int32_t scaledOracle(double x, int32_t sf, Rounding r) {
    return saturatedIn(static_cast<long double>(x) * factorOf(sf), r);
}

class ScaledConversion : public ::testing::TestWithParam<Rounding> {};

TEST_P(ScaledConversion, EveryValueAndScaleFactor) {
    const Rounding mode = GetParam();
    for (const Member& m : membersOf("scaleToInt32")) {
        for (int32_t sf : kScaleFactors) {
            for (double x : kValues) {
                const CallerMxcsr caller(kDefaultMxcsr | mxcsrBits(mode));
                const int32_t got = m.as<ScaleFn>()(&x, sf);
                EXPECT_EQ(CallerMxcsr::now() & ~kFlags, kDefaultMxcsr | mxcsrBits(mode)) << "control bits changed";
                EXPECT_EQ(got, scaledOracle(x, sf, mode))
                    << m.qualifiedName() << ": " << describe(x) << ", scale factor " << sf << ", " << nameOf(mode);
            }
        }
    }
    for (const Member& m : membersOf("scaleComplexToInt32")) {
        for (int32_t sf : kScaleFactors) {
            for (size_t k = 0; k < kValues.size(); ++k) {
                const double x[2] = {kValues[k], kValues[(k * 7 + 3) % kValues.size()]};
                int32_t out[4] = {11, 22, 33, 44};
                const CallerMxcsr caller(kDefaultMxcsr | mxcsrBits(mode));
                m.as<ScaleComplexFn>()(x, out + 1, sf);
                EXPECT_EQ(CallerMxcsr::now() & ~kFlags, kDefaultMxcsr | mxcsrBits(mode));
                EXPECT_EQ(out[1], scaledOracle(x[0], sf, mode)) << m.qualifiedName() << " re " << describe(x[0]);
                EXPECT_EQ(out[2], scaledOracle(x[1], sf, mode)) << m.qualifiedName() << " im " << describe(x[1]);
                EXPECT_TRUE(out[0] == 11 && out[3] == 44) << "wrote beside dst";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ScaledConversion, ::testing::ValuesIn(kEveryRounding),
                         [](const ::testing::TestParamInfo<Rounding>& i) {
                             std::string s = nameOf(i.param);
                             for (char& c : s) {
                                 c = c == ' ' ? '_' : c;
                             }
                             return s;
                         });

// The worked results, by hand, in round to nearest.
TEST(ScaledConversionExamples, ByHand) {
    struct Case {
        double x;
        int32_t sf, expected;
    };
    const Case cases[] = {
        {2.5, 0, 2},          {3.5, 0, 4},           {-2.5, 0, -2},          {5.0, 1, 2},
        {5.0, -1, 10},        {1e10, 0, INT32_MAX},  {-1e10, 0, INT32_MIN},  {kNaN, 0, INT32_MIN},
        {1e300, 1023, 0},     {-7.0, 4000, 0},       {1.0, -1024, INT32_MAX}, {-1.0, -1024, INT32_MIN},
        {0.0, -1024, INT32_MIN}, {0.0, INT32_MIN, INT32_MIN}, {3.0, INT32_MIN, INT32_MAX},
        {1.0, -30, 1073741824}, {1.0, -31, INT32_MAX}, {-1.0, -31, INT32_MIN},
    };
    const CallerMxcsr caller(kDefaultMxcsr);
    for (const Member& m : membersOf("scaleToInt32")) {
        for (const Case& c : cases) {
            EXPECT_EQ(m.as<ScaleFn>()(&c.x, c.sf), c.expected) << m.qualifiedName() << " " << c.x << " " << c.sf;
        }
    }
    for (const Member& m : membersOf("scaleComplexToInt32")) {
        const double x[2] = {2.5, -7.0};
        int32_t out[2];
        m.as<ScaleComplexFn>()(x, out, 1);
        EXPECT_EQ(out[0], 1) << "1.25 rounds to 1";
        EXPECT_EQ(out[1], -4) << "-3.5 rounds to the even -4";
    }
}

// The int16 deviation converts in the caller's mode; its arithmetic is
// exact for these inputs or far from an integer.
TEST(DeviationConversion, FollowsTheCallersMode) {
    using Fn = void (*)(const int16_t*, int32_t, int32_t*, int32_t);
    struct Case {
        std::vector<int16_t> x;
        int32_t sf;
        int32_t nearest, down, up, towardZero;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, -1, 3, 2, 3, 2}, // 2.58
        {{0, 0, 0, 5}, 0, 2, 2, 3, 2},  // 2.5 exactly
        {{0, 0, 0, 3}, 0, 2, 1, 2, 1},  // 1.5 exactly
        {{0, 0, 0, 1}, 0, 0, 0, 1, 0},  // 0.5 exactly
        {{1, 3}, -3, 11, 11, 12, 11},   // 8 sqrt 2 = 11.31
        {{0, 5}, 1, 2, 1, 2, 1},        // 1.77
    };
    for (const Member& m : membersOf("stdDevInt16Scaled")) {
        for (const Case& c : cases) {
            for (Rounding mode : kEveryRounding) {
                const int32_t expected = mode == Rounding::kNearest ? c.nearest
                                         : mode == Rounding::kDown  ? c.down
                                         : mode == Rounding::kUp    ? c.up
                                                                    : c.towardZero;
                int32_t out = -1;
                const CallerMxcsr caller(kDefaultMxcsr | mxcsrBits(mode));
                m.as<Fn>()(c.x.data(), static_cast<int32_t>(c.x.size()), &out, c.sf);
                EXPECT_EQ(CallerMxcsr::now() & ~kFlags, kDefaultMxcsr | mxcsrBits(mode));
                EXPECT_EQ(out, expected) << m.qualifiedName() << ", " << nameOf(mode) << ", n " << c.x.size();
            }
        }
    }
}

// ---- the scaled dot products -----------------------------------------------------------

struct ScaledDotCase {
    const char* family;
    std::vector<int32_t> a; // int16 values for dotInt16Int32Scaled
    std::vector<int32_t> b;
    int64_t n;
    double scale;
    std::vector<int32_t> expected;
};

void callScaled(const ScaledDotCase& c, const Member& m, int32_t* out) {
    if (std::string(c.family) == "dotInt16Int32Scaled") {
        std::vector<int16_t> a(c.a.begin(), c.a.end());
        m.as<void (*)(const int16_t*, const int32_t*, int64_t, int32_t*, const double*)>()(a.data(), c.b.data(), c.n,
                                                                                          out, &c.scale);
    } else {
        m.as<void (*)(const int32_t*, const int32_t*, int64_t, int32_t*, const double*)>()(c.a.data(), c.b.data(),
                                                                                          c.n, out, &c.scale);
    }
}

const ScaledDotCase kScaledDots[] = {
    {"dotInt32Scaled", {3, 4}, {5, 6}, 2, 0.5, {20}},                 // 19.5, ties to even
    {"dotInt32Scaled", {1}, {5}, 1, 0.5, {2}},                        // 2.5
    {"dotInt32Scaled", {1}, {7}, 1, 0.5, {4}},                        // 3.5
    {"dotInt32Scaled", {-1}, {5}, 1, 0.5, {-2}},                      // -2.5
    {"dotInt32Scaled", {1}, {-7}, 1, 0.5, {-4}},                      // -3.5
    {"dotInt32Scaled", {2147483647}, {2147483647}, 1, 1.0, {INT32_MAX}},
    {"dotInt32Scaled", {2147483647}, {2147483647}, 1, -1.0, {INT32_MIN}},
    {"dotInt32Scaled", {2147483647}, {2147483647}, 1, kNaN, {INT32_MIN}},
    {"dotInt32Scaled", {0}, {5}, 1, kInf, {INT32_MIN}}, // infinity times a zero sum
    {"dotInt32Scaled", {1}, {2147483647}, 1, 0.9999999999, {INT32_MAX}}, // 2147483646.79
    {"dotRealComplexInt32Scaled", {1}, {5, -7}, 1, 0.5, {2, -4}},
    {"dotComplexInt32Scaled", {1, 2}, {3, 4}, 1, 1.0, {-5, 10}},
    {"dotComplexInt32Scaled", {1, 2}, {3, 4}, 1, 0.5, {-2, 5}}, // -2.5
    {"dotInt16Int32Scaled", {-32768}, {65536}, 1, 1.0, {INT32_MIN}},
    {"dotInt16Int32Scaled", {3}, {5}, 1, 0.5, {8}}, // 7.5
};

TEST(ScaledDots, RoundToNearestInEveryCallersMode) {
    for (const ScaledDotCase& c : kScaledDots) {
        for (const Member& m : membersOf(c.family)) {
            for (Rounding mode : kEveryRounding) {
                // A flag set before the call, another the call raises.
                const uint32_t entry = kDefaultMxcsr | mxcsrBits(mode) | 0x04u;
                int32_t out[3] = {-9, -9, -9};
                uint32_t after = 0;
                {
                    const CallerMxcsr caller(entry);
                    callScaled(c, m, out);
                    after = CallerMxcsr::now();
                }
                for (size_t k = 0; k < c.expected.size(); ++k) {
                    EXPECT_EQ(out[k], c.expected[k]) << m.qualifiedName() << " part " << k << ", " << nameOf(mode);
                }
                EXPECT_EQ(out[c.expected.size()], -9) << "wrote beside out";
                if (mode == Rounding::kNearest) {
                    // Untouched by the kernel: control bits and the flags
                    // set before stay, the call's own flags are added.
                    EXPECT_EQ(after & ~kFlags, entry & ~kFlags) << m.qualifiedName();
                    EXPECT_EQ(after & entry, entry);
                } else {
                    // The whole register read on entry is loaded again.
                    EXPECT_EQ(after, entry) << m.qualifiedName() << ", " << nameOf(mode);
                }
            }
        }
    }
}

// A caller in round to nearest keeps the flags the call raised (2.5 is
// rounded: inexact); any other caller gets its entry register back, the
// call's inexact flag lost.
TEST(ScaledDots, FlagsOfTheCall) {
    using Fn = void (*)(const int32_t*, const int32_t*, int64_t, int32_t*, const double*);
    const int32_t a = 1, b = 5;
    const double half = 0.5;
    for (const Member& m : membersOf("dotInt32Scaled")) {
        for (Rounding mode : kEveryRounding) {
            const uint32_t entry = kDefaultMxcsr | mxcsrBits(mode);
            int32_t out = 0;
            uint32_t after = 0;
            {
                const CallerMxcsr caller(entry);
                m.as<Fn>()(&a, &b, 1, &out, &half);
                after = CallerMxcsr::now();
            }
            EXPECT_EQ(out, 2);
            EXPECT_EQ(after, mode == Rounding::kNearest ? entry | kInexact : entry) << nameOf(mode);
        }
    }
}

} // namespace
} // namespace varianttest
