/*
 * Checks every slot of the global vectorOps table against double-precision references, on the
 * portable level that the test environment selects. randomFloats builds inputs from fixed seeds,
 * guarded appends sentinel floats that expectGuardsIntact later requires to be untouched, and
 * expectNear compares results with a mixed relative and absolute bound. Each parameterized suite
 * pairs a lambda that calls one table slot with a reference lambda, and testing::CaseName names
 * each instance after its case. The table is shared process state: two tests replace the add slot
 * or switch levels, and each puts back the add slot or the portable level before later tests run.
 */
#include "engine/vectorops/GenericOps.h"
#include "engine/vectorops/SimdLevels.h"
#include "engine/vectorops/VectorOps.h"

#include "tests/engine/vectorops/NamedCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace varnel {
namespace {

using varnel::testing::operator<<;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Sentinel placed past the last element. The test ranges never produce it, so any write beyond the
// count shows up as a changed value.
constexpr float kGuard = -12345.5f;
// Eight guard floats catch a stray write of up to eight floats past n.
constexpr int kGuardCount = 8;
// Equals 2^-23. Every tolerance below is a multiple of it.
constexpr double kEps = 1.1920928955078125e-07;  // float epsilon

// Counts -1 and 0 must write nothing, because their guards start at index 0. The others cover
// lengths below, at and beyond small group sizes, plus a long run that leaves a remainder.
const int32_t kCounts[] = {-1, 0, 1, 3, 4, 7, 64, 1001};

std::vector<float> randomFloats(int n, float lo, float hi, unsigned seed)
{
    // A fixed seed gives every run the same data, so a failure can be reproduced.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(lo, hi);
    // n must not be negative; guarded clamps it before calling.
    std::vector<float> v(static_cast<size_t>(n));
    for (float& x : v)
        x = dist(rng);
    return v;
}

// n random values followed by guard values that no operation may touch.
std::vector<float> guarded(int32_t n, float lo, float hi, unsigned seed)
{
    // For n <= 0 no random values are made, so element 0 is already a guard. Any write for count
    // -1 or 0 is then caught.
    std::vector<float> v = randomFloats(n > 0 ? n : 0, lo, hi, seed);
    v.insert(v.end(), kGuardCount, kGuard);
    return v;
}

// ASSERT_EQ inside this void helper only leaves the helper. The calling test records the failure
// and keeps running.
void expectGuardsIntact(const std::vector<float>& v, int32_t n)
{
    // Clamps n the same way guarded does, so for n = -1 every element is checked as a guard.
    for (size_t i = static_cast<size_t>(n > 0 ? n : 0); i < v.size(); ++i)
        ASSERT_EQ(v[i], kGuard) << "element " << i << " written";
}

void expectNear(double got, double ref, double relTol, double absTol, const std::string& where)
{
    // NaN never compares equal, so only NaN-ness is checked. A NaN result against a finite
    // reference fails the EXPECT_LE below, because any comparison with NaN is false.
    if (std::isnan(ref)) {
        EXPECT_TRUE(std::isnan(got)) << where;
        return;
    }
    // The bound is absTol + relTol*|ref|. For exp at x = 20, ref is about 4.85e8 and relTol is
    // 2.5*kEps, about 2.98e-7, which allows an error of about 145.
    EXPECT_LE(std::fabs(got - ref), absTol + relTol * std::fabs(ref))
        << where << ": got " << got << ", reference " << ref;
}

// memcpy copies the representation without a pointer cast. The bit pattern tells -0 from +0 and
// shows the sign bit of a NaN.
uint32_t bitsOf(float x)
{
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// ---- element-wise operations on one array --------------------------------

struct UnaryCase {
    // Used by CaseName to name the instance and by the printer to print it.
    const char* name;
    // Calls one table slot in place on the first n floats and returns its status.
    std::function<int32_t(float*, int32_t)> run;
    std::function<double(double)> reference;
    // Inputs are drawn uniformly from [lo, hi].
    float lo, hi;
    double relTol;  // 0: the reference rounded to float must match exactly
};

class UnaryOps : public ::testing::TestWithParam<UnaryCase> {};

// For each count the operation runs in place on guarded data. It must return 0, leave the guards
// alone and match the reference at every element.
TEST_P(UnaryOps, MatchesDoubleReferenceAndStaysInBounds)
{
    const UnaryCase& c = GetParam();
    for (int32_t n : kCounts) {
        // Seed 7 + (n + 1) gives each count its own data. For n = -1 the seed is 7.
        std::vector<float> a = guarded(n, c.lo, c.hi, 7u + static_cast<unsigned>(n + 1));
        // Copy of the input, since the operation overwrites a.
        const std::vector<float> in = a;
        EXPECT_EQ(c.run(a.data(), n), 0);
        expectGuardsIntact(a, n);
        for (int32_t i = 0; i < n; ++i) {
            const double ref = c.reference(in[static_cast<size_t>(i)]);
            const std::string where = std::string(c.name) + " n=" + std::to_string(n) +
                                      " i=" + std::to_string(i) +
                                      " x=" + std::to_string(in[static_cast<size_t>(i)]);
            // For operations that need only one rounding, the double result rounded to float is
            // the correctly rounded float result, so exact equality is required.
            if (c.relTol == 0.0)
                EXPECT_EQ(a[static_cast<size_t>(i)], static_cast<float>(ref)) << where;
            else
                expectNear(a[static_cast<size_t>(i)], ref, c.relTol, 0.0, where);
        }
    }
}

// Ranges keep results finite and defined: sqrt sees no negatives, and exp on [-20, 20] stays
// inside float range. lnThresholded replaces anything below 0.5 with 0.25 before the log, so the
// negatives in [-2, 50] all give log 0.25. The threshold references compare with double(0.2f)
// because the operation compares with the float 0.2f, not with the decimal 0.2.
INSTANTIATE_TEST_SUITE_P(
    Slots, UnaryOps,
    ::testing::Values(
        UnaryCase{"setZero", [](float* a, int32_t n) { return vectorOps.setZero(a, n); },
                  [](double) { return 0.0; }, -5.0f, 5.0f, 0.0},
        UnaryCase{"addConst", [](float* a, int32_t n) { return vectorOps.addConst(a, 0.75f, n); },
                  [](double x) { return x + 0.75; }, -5.0f, 5.0f, 0.0},
        UnaryCase{"mulConst", [](float* a, int32_t n) { return vectorOps.mulConst(a, -1.5f, n); },
                  [](double x) { return x * -1.5; }, -5.0f, 5.0f, 0.0},
        UnaryCase{"abs", [](float* a, int32_t n) { return vectorOps.abs(a, n); },
                  [](double x) { return std::fabs(x); }, -5.0f, 5.0f, 0.0},
        UnaryCase{"exp", [](float* a, int32_t n) { return vectorOps.exp(a, n); },
                  [](double x) { return std::exp(x); }, -20.0f, 20.0f, 2.5 * kEps},
        UnaryCase{"sqrt", [](float* a, int32_t n) { return vectorOps.sqrt(a, n); },
                  [](double x) { return std::sqrt(x); }, 0.0f, 1000.0f, 0.0},
        UnaryCase{"lnThresholded",
                  [](float* a, int32_t n) { return vectorOps.lnThresholded(a, 0.5f, 0.25f, n); },
                  [](double x) { return std::log(0.5 > x ? 0.25 : x); }, -2.0f, 50.0f,
                  2.5 * kEps},
        UnaryCase{"thresholdBelow",
                  [](float* a, int32_t n) { return vectorOps.thresholdBelow(a, 0.2f, -7.0f, n); },
                  [](double x) { return double(0.2f) > x ? -7.0 : x; }, -1.0f, 1.0f, 0.0},
        UnaryCase{"thresholdAbove",
                  [](float* a, int32_t n) { return vectorOps.thresholdAbove(a, 0.2f, 9.0f, n); },
                  [](double x) { return x > double(0.2f) ? 9.0 : x; }, -1.0f, 1.0f, 0.0}),
    testing::CaseName());

// ---- element-wise operations on two arrays -------------------------------

struct BinaryCase {
    const char* name;
    // a is both input and output; b is read only.
    std::function<int32_t(float*, const float*, int32_t)> run;
    std::function<double(double, double)> reference;
};

class BinaryOps : public ::testing::TestWithParam<BinaryCase> {};

// A single operation in double, rounded once, is the exact float result.
TEST_P(BinaryOps, MatchRoundedDoubleExactly)
{
    const BinaryCase& c = GetParam();
    for (int32_t n : kCounts) {
        // Seeds differ from b's so that a and b hold different data.
        std::vector<float> a = guarded(n, -10.0f, 10.0f, 11u + static_cast<unsigned>(n + 1));
        // b is drawn from [0.5, 10], so div never divides by zero or by a tiny value.
        const std::vector<float> b = guarded(n, 0.5f, 10.0f, 99u + static_cast<unsigned>(n + 1));
        const std::vector<float> in = a;
        EXPECT_EQ(c.run(a.data(), b.data(), n), 0);
        expectGuardsIntact(a, n);
        for (int32_t i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(i);
            // The product or quotient of two floats is computed in double and then rounded once.
            // That matches a single float operation exactly, as does max.
            EXPECT_EQ(a[k], static_cast<float>(c.reference(in[k], b[k])))
                << c.name << " n=" << n << " i=" << i;
        }
    }
}

// Passes the same pointer as destination and operand. Results must equal reference(x, x): for
// example 0 for sub and 1 for div.
TEST_P(BinaryOps, DestinationMayBeTheSource)
{
    const BinaryCase& c = GetParam();
    // 33 elements leave one element after full groups of 4 or 8. Values from [0.5, 10] keep div
    // well away from zero.
    std::vector<float> a = randomFloats(33, 0.5f, 10.0f, 5u);
    const std::vector<float> in = a;
    c.run(a.data(), a.data(), 33);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], static_cast<float>(c.reference(in[i], in[i]))) << c.name << " i=" << i;
}

// The max reference picks b when a is not greater. That covers ties and NaN in either operand, as
// ElementwiseEdges checks.
INSTANTIATE_TEST_SUITE_P(
    Slots, BinaryOps,
    ::testing::Values(
        BinaryCase{"maxElementwise",
                   [](float* a, const float* b, int32_t n) { return vectorOps.maxElementwise(a, b, n); },
                   [](double a, double b) { return a > b ? a : b; }},
        BinaryCase{"add", [](float* a, const float* b, int32_t n) { return vectorOps.add(a, b, n); },
                   [](double a, double b) { return a + b; }},
        BinaryCase{"sub", [](float* a, const float* b, int32_t n) { return vectorOps.sub(a, b, n); },
                   [](double a, double b) { return a - b; }},
        BinaryCase{"mul", [](float* a, const float* b, int32_t n) { return vectorOps.mul(a, b, n); },
                   [](double a, double b) { return a * b; }},
        BinaryCase{"div", [](float* a, const float* b, int32_t n) { return vectorOps.div(a, b, n); },
                   [](double a, double b) { return a / b; }}),
    testing::CaseName());

// Checks a += b*c against a double reference.
TEST(MulAcc, MatchesDoubleReference)
{
    for (int32_t n : kCounts) {
        // The seeds do not depend on n, so shorter counts see a prefix of the same data.
        std::vector<float> a = guarded(n, -10.0f, 10.0f, 21u);
        const std::vector<float> b = guarded(n, -10.0f, 10.0f, 22u);
        const std::vector<float> c = guarded(n, -10.0f, 10.0f, 23u);
        const std::vector<float> in = a;
        EXPECT_EQ(vectorOps.mulAcc(a.data(), b.data(), c.data(), n), 0);
        expectGuardsIntact(a, n);
        for (int32_t i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(i);
            // A product of two 24-bit significands fits in a double, so product is exact. The
            // bound allows half an ulp for rounding the product and twice that for the sum, and a
            // fused single rounding also passes. Example: b = c = 3 and a = 1 give 0.5*kEps*(9 +
            // 2*10), about 1.73e-6.
            const double product = double(b[k]) * c[k];
            // Two roundings: one of the product, one of the sum.
            EXPECT_LE(std::fabs(a[k] - (product + in[k])),
                      0.5 * kEps * (std::fabs(product) + 2.0 * std::fabs(product + in[k])))
                << "n=" << n << " i=" << i;
        }
    }
}

// ---- special values of the element-wise operations -----------------------

TEST(ElementwiseEdges, SpecialValues)
{
    float z[] = {-0.0f};
    vectorOps.addConst(z, 0.0f, 1);  // no shortcut for c = 0: -0 + 0 is +0
    // All-zero bits is +0.
    EXPECT_EQ(bitsOf(z[0]), 0u);

    // inf*0 is NaN, and -3*0 is -0, whose only set bit is the sign bit.
    float m[] = {kInf, -3.0f, 2.0f};
    vectorOps.mulConst(m, 0.0f, 3);
    EXPECT_TRUE(std::isnan(m[0]));
    EXPECT_EQ(bitsOf(m[1]), 0x80000000u);

    // abs must clear the sign bit even of -0 and of a negated NaN.
    float ab[] = {-0.0f, -kNaN, -kInf};
    vectorOps.abs(ab, 3);
    EXPECT_EQ(bitsOf(ab[0]), 0u);
    // Only the sign bit of the NaN is checked; its payload is left open.
    EXPECT_EQ(bitsOf(ab[1]) >> 31, 0u);
    EXPECT_EQ(ab[2], kInf);

    // IEEE division: 1/0 = +inf, -1/0 = -inf, 0/0 = NaN.
    float d[] = {1.0f, -1.0f, 0.0f};
    const float zeros[] = {0.0f, 0.0f, 0.0f};
    vectorOps.div(d, zeros, 3);
    EXPECT_EQ(d[0], kInf);
    EXPECT_EQ(d[1], -kInf);
    EXPECT_TRUE(std::isnan(d[2]));

    float s[] = {-1.0f, 4.0f};
    vectorOps.sqrt(s, 2);
    EXPECT_TRUE(std::isnan(s[0]));
    EXPECT_EQ(s[1], 2.0f);

    // A NaN in either operand gives b.
    float mx[] = {kNaN, 5.0f, 1.0f};
    const float mb[] = {2.0f, kNaN, 1.0f};
    vectorOps.maxElementwise(mx, mb, 3);
    // mx[0]: NaN against 2 gives 2. mx[1]: 5 against NaN gives NaN. mx[2]: a tie gives 1.
    EXPECT_EQ(mx[0], 2.0f);
    EXPECT_TRUE(std::isnan(mx[1]));
    EXPECT_EQ(mx[2], 1.0f);

    // The level -5 is below every finite input, and the comparison is false for NaN. So no element
    // is replaced: log 0 = -inf, log(-1) = NaN, NaN stays NaN, log 1 = 0.
    float ln[] = {0.0f, -1.0f, kNaN, 1.0f};
    vectorOps.lnThresholded(ln, -5.0f, 3.0f, 4);
    EXPECT_EQ(ln[0], -kInf);
    EXPECT_TRUE(std::isnan(ln[1]));
    EXPECT_TRUE(std::isnan(ln[2]));
    EXPECT_EQ(ln[3], 0.0f);

    // Strict comparisons: an element at the level stays, NaN stays.
    float tb[] = {0.5f, kNaN, 0.25f};
    // 0.5 is not below 0.5 and stays; 0.25 is replaced by 9.
    vectorOps.thresholdBelow(tb, 0.5f, 9.0f, 3);
    EXPECT_EQ(tb[0], 0.5f);
    EXPECT_TRUE(std::isnan(tb[1]));
    EXPECT_EQ(tb[2], 9.0f);
    float ta[] = {0.5f, kNaN, 0.75f};
    vectorOps.thresholdAbove(ta, 0.5f, -9.0f, 3);
    EXPECT_EQ(ta[0], 0.5f);
    EXPECT_TRUE(std::isnan(ta[1]));
    EXPECT_EQ(ta[2], -9.0f);
}

TEST(ElementwiseEdges, SetZeroWithZeroCountWritesNothing)
{
    // Count 0 must leave both elements alone.
    float a[] = {1.0f, 2.0f};
    vectorOps.setZero(a, 0);
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(a[1], 2.0f);
}

// ---- reductions ----------------------------------------------------------

struct ReductionCase {
    const char* name;
    // Calls a slot that writes one float through a pointer and returns that float.
    std::function<float(const float*, int32_t)> run;
    std::function<double(const std::vector<double>&)> reference;
    // Multiplied by the count in the test, because float rounding error grows with the number of
    // accumulations.
    double relTolPerElement;
};

// Double sum in index order, used as the reference.
double sumOf(const std::vector<double>& x)
{
    double s = 0.0;
    for (double v : x)
        s += v;
    return s;
}

class Reductions : public ::testing::TestWithParam<ReductionCase> {};

TEST_P(Reductions, MatchDoubleReference)
{
    const ReductionCase& c = GetParam();
    // Counts start at 2 because the stdDev reference divides by n - 1. Counts 0 and 1 are covered
    // in SingleCountsAndEmptyInputs.
    for (int32_t n : {2, 3, 7, 64, 1001, 4096}) {
        // Positive data keeps the reference well conditioned.
        const std::vector<float> a = randomFloats(n, 0.1f, 2.0f, 31u + static_cast<unsigned>(n));
        const std::vector<double> x(a.begin(), a.end());
        const double ref = c.reference(x);
        // The relative tolerance is relTolPerElement*n + 2*kEps. Example: mean at n = 1001 allows
        // 1003*kEps, about 1.2e-4 of the result; stdDev at n = 4096 allows about 1.95e-3.
        expectNear(c.run(a.data(), n), ref, c.relTolPerElement * n + 2 * kEps, 0.0,
                   std::string(c.name) + " n=" + std::to_string(n));
    }
}

// stdDev divides by n - 1, rms is the root of the mean square, and dotWithItself passes one
// pointer as both operands.
INSTANTIATE_TEST_SUITE_P(
    Slots, Reductions,
    ::testing::Values(
        ReductionCase{"mean",
                      [](const float* a, int32_t n) { float r; vectorOps.mean(a, &r, n); return r; },
                      [](const std::vector<double>& x) { return sumOf(x) / double(x.size()); },
                      kEps},
        ReductionCase{"stdDev",
                      [](const float* a, int32_t n) { float r; vectorOps.stdDev(a, &r, n); return r; },
                      [](const std::vector<double>& x) {
                          const double m = sumOf(x) / double(x.size());
                          double q = 0.0;
                          for (double v : x)
                              q += (v - m) * (v - m);
                          // Sample form: the squared deviations are divided by n - 1.
                          return std::sqrt(q / double(x.size() - 1));
                      },
                      4 * kEps},
        ReductionCase{"rms",
                      [](const float* a, int32_t n) { float r; vectorOps.rms(a, &r, n); return r; },
                      [](const std::vector<double>& x) {
                          double s = 0.0;
                          for (double v : x)
                              s += v * v;
                          return std::sqrt(s / double(x.size()));
                      },
                      kEps},
        ReductionCase{"dotWithItself",
                      [](const float* a, int32_t n) { float r; vectorOps.dot(a, a, &r, n); return r; },
                      [](const std::vector<double>& x) {
                          double s = 0.0;
                          for (double v : x)
                              s += v * v;
                          return s;
                      },
                      kEps}),
    testing::CaseName());

// Products of mixed sign can nearly cancel, so the reference may be close to zero. The bound
// therefore scales with the sum of |a[i]*b[i]| instead of |ref|: 777*kEps times that sum.
TEST(Reductions, DotOfTwoArrays)
{
    const std::vector<float> a = randomFloats(777, -1.0f, 1.0f, 41u);
    const std::vector<float> b = randomFloats(777, -1.0f, 1.0f, 42u);
    double ref = 0.0, magnitude = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        ref += double(a[i]) * b[i];
        magnitude += std::fabs(double(a[i]) * b[i]);
    }
    float out = 0.0f;
    vectorOps.dot(a.data(), b.data(), &out, 777);
    EXPECT_LE(std::fabs(out - ref), 777 * kEps * magnitude);
}

// Counts 0 and 1: mean and rms of nothing give NaN, stdDev gives 0 for count 0 but NaN for count
// 1, dot of nothing gives 0, and mean of one element is that element.
TEST(Reductions, SingleCountsAndEmptyInputs)
{
    const float one[] = {3.0f};
    float out = 0.0f;
    vectorOps.mean(one, &out, 0);
    EXPECT_TRUE(std::isnan(out));
    vectorOps.rms(one, &out, 0);
    EXPECT_TRUE(std::isnan(out));
    vectorOps.stdDev(one, &out, 0);
    EXPECT_EQ(out, 0.0f);
    vectorOps.stdDev(one, &out, 1);
    EXPECT_TRUE(std::isnan(out));
    // Set to 5 first, so the 0 that follows must be written by dot itself.
    out = 5.0f;
    vectorOps.dot(one, one, &out, 0);
    EXPECT_EQ(out, 0.0f);
    vectorOps.mean(one, &out, 1);
    EXPECT_EQ(out, 3.0f);
}

// 0.5 squared is 0.25. Summed 4096 times that is exactly 1024, whose mean is 0.25 and whose root
// is 0.5, so equality is exact. An all-zero block must give 0, not NaN.
TEST(Reductions, RmsOfConstantAndSilentBlocks)
{
    std::vector<float> a(4096, 0.5f);
    float out = 0.0f;
    vectorOps.rms(a.data(), &out, 4096);
    EXPECT_EQ(out, 0.5f);
    std::fill(a.begin(), a.end(), 0.0f);
    vectorOps.rms(a.data(), &out, 4096);
    EXPECT_EQ(out, 0.0f);
}

// Frames for the silence gate: many scales and lengths, special values and
// sums near overflow.
struct GateFrame {
    std::string name;
    // Samples handed to the gate; name labels the frame in traces.
    std::vector<float> values;
};

// Eight lengths times eight scales give 64 random frames. Then come zeros, a frame at the
// threshold, two large frames and four frames with one special value each, 72 in all.
std::vector<GateFrame> gateFrames()
{
    std::vector<GateFrame> frames;
    for (int32_t n : {1, 7, 8, 9, 64, 1001, 4095, 4096}) {
        // 0x1p-140f lies below the smallest normal float, so its squares underflow to zero.
        // 0x1p-15f equals the gate threshold used below. At 0x1p60f and 0x1p62f the squares are
        // near 2^120 and 2^124, so long sums pass FLT_MAX.
        for (float scale : {0x1p-140f, 0x1p-20f, 0x1p-15f, 0.3f, 1.0f, 1e4f, 0x1p60f, 0x1p62f}) {
            // The seed depends only on n, so every scale multiplies the same data.
            std::vector<float> v = randomFloats(n, -1.0f, 1.0f, 90u + unsigned(n));
            for (float& x : v)
                x *= scale;
            frames.push_back({"n=" + std::to_string(n) + " scale=" + std::to_string(scale), v});
        }
    }
    frames.push_back({"zeros", std::vector<float>(4096, 0.0f)});
    frames.push_back({"constant at the threshold", std::vector<float>(4096, 0x1p-15f)});
    // Squares near FLT_MAX / 4096 each: the chain's sum ends near overflow.
    frames.push_back({"near overflow", std::vector<float>(4096, 0x1.6a09e6p+57f)});
    // 1e18 squared is 1e36, and 4096 of them sum to about 4.1e39. That is above FLT_MAX, about
    // 3.4e38.
    frames.push_back({"overflowing sum", std::vector<float>(4096, 1e18f)});
    // Each special value is put at index 1234 among small values. 1e20 squared is 1e40, which
    // overflows float.
    for (float special : {kNaN, kInf, -kInf, 1e20f}) {
        std::vector<float> v = randomFloats(4096, -0.1f, 0.1f, 99u);
        v[1234] = special;
        frames.push_back({"special " + std::to_string(special), v});
    }
    return frames;
}

// The gate's answer without the rms's own sum must be the rms's: levels at,
// one step beside and far from each frame's rms (the first ones inside the
// bound's margin, so the rms decides there).
void expectGateOfRms(const std::function<bool(const float*, int32_t, float)>& gate)
{
    const float threshold = std::pow(2.0f, -15.0f);
    for (const GateFrame& f : gateFrames()) {
        const int32_t n = int32_t(f.values.size());
        float r = 0.0f;
        // The table's own rms gives r, so at the boundary levels the gate must agree with that
        // exact float value.
        vectorOps.rms(f.values.data(), &r, n);
        std::vector<float> levels = {threshold, 0.0f, 1.0f, r, 0.5f * r, 2.0f * r};
        // nextafter and scaling mean nothing near an infinite or NaN r. Such frames use only the
        // fixed levels and must give false.
        if (std::isfinite(r)) {
            levels.push_back(std::nextafter(r, kInf));
            levels.push_back(std::nextafter(r, 0.0f));
            levels.push_back(r * (1.0f + 1e-4f));
            levels.push_back(r * (1.0f - 1e-4f));
        }
        for (float level : levels) {
            SCOPED_TRACE(f.name + " rms " + std::to_string(r) + " level " + std::to_string(level));
            // If r is NaN or inf, isfinite makes the expected answer false whatever the level.
            EXPECT_EQ(gate(f.values.data(), n, level), !(level > r) && std::isfinite(r));
        }
    }
}

TEST(Reductions, RmsGateGivesTheChainsAnswer)
{
    // Makes sure the table holds generic::rms, so generic::rmsAtLeast is checked against the very
    // rms it must match.
    ASSERT_TRUE(vectorOps.rms == generic::rms);
    expectGateOfRms(generic::rmsAtLeast);
}

// The same at each SIMD level this processor has, against the kernel's rms
// (its sum in its own order, its own rounding of the root).
TEST(Reductions, RmsGateGivesEachKernelsAnswer)
{
    // Tries each SIMD level from the highest. currentVectorOpsLevel shows whether the request took
    // effect, and a level this processor lacks is skipped rather than failed.
    for (int32_t level : {kVectorOpsAvx, kVectorOpsSse4, kVectorOpsSse3, kVectorOpsSse2}) {
        initVectorOps(-2);
        initVectorOps(level);
        if (currentVectorOpsLevel() != level)
            continue;
        SCOPED_TRACE("level " + std::to_string(level));
        // Makes sure the table's rms is a kernel, so kernelRmsAtLeast is compared with that
        // kernel's own sum order and rounding.
        ASSERT_TRUE(isKernelRms(vectorOps.rms));
        expectGateOfRms(kernelRmsAtLeast);
    }
    // Puts back the portable level that the environment chose, so later tests in this process run
    // on the generic table.
    initVectorOps(kVectorOpsGeneric);
    EXPECT_FALSE(isKernelRms(vectorOps.rms));
}

// Sums in single precision in index order: 2^24 + 1 + 1 stays 2^24.
TEST(Reductions, AccumulateInSinglePrecisionInIndexOrder)
{
    // In float, 2^24 + 1 rounds back to 2^24, so an index-order single-precision sum stays 2^24. A
    // double sum would give 2^24 + 2.
    const float a[] = {16777216.0f, 1.0f, 1.0f};
    float out = 0.0f;
    vectorOps.mean(a, &out, 3);
    EXPECT_EQ(out, 16777216.0f / 3.0f);
    const float ones[] = {1.0f, 1.0f, 1.0f};
    vectorOps.dot(a, ones, &out, 3);
    EXPECT_EQ(out, 16777216.0f);
}

// ---- extrema -------------------------------------------------------------

struct ExtremumCase {
    // Labels the case.
    const char* name;
    std::vector<float> values;
    // The start value for max is -1e37 with index 0; for min it is 1e37 with index 0.
    float expectedMax;
    int32_t expectedMaxIndex;
    float expectedMin;
    int32_t expectedMinIndex;
};

class Extrema : public ::testing::TestWithParam<ExtremumCase> {};

TEST_P(Extrema, FirstOccurrenceAndStartValues)
{
    const ExtremumCase& c = GetParam();
    const int32_t n = static_cast<int32_t>(c.values.size());
    // value and index are preset so that the outputs must be written by the calls.
    float value = 0.0f;
    int32_t index = -1;
    vectorOps.maxIndex(c.values.data(), &value, &index, n);
    EXPECT_EQ(value, c.expectedMax);
    EXPECT_EQ(index, c.expectedMaxIndex);
    vectorOps.minIndex(c.values.data(), &value, &index, n);
    EXPECT_EQ(value, c.expectedMin);
    EXPECT_EQ(index, c.expectedMinIndex);
}

// NaN is skipped because comparisons with it are false. -1e38 never beats the max start value
// -1e37, so max keeps -1e37 at index 0. Likewise 1e38 never beats the min start value 1e37. An
// empty input returns the start values.
INSTANTIATE_TEST_SUITE_P(
    Cases, Extrema,
    ::testing::Values(
        ExtremumCase{"repeatedMaximum", {1, 3, 3, 2}, 3, 1, 1, 0},
        ExtremumCase{"repeatedMinimum", {4, -2, 5, -2}, 5, 2, -2, 1},
        ExtremumCase{"nanIsNeverTaken", {kNaN, 2}, 2, 1, 2, 1},
        ExtremumCase{"belowTheStartValue", {-1e38f, -1e38f, -1e38f}, -1e37f, 0, -1e38f, 0},
        ExtremumCase{"aboveTheStartValue", {1e38f, 1e38f}, 1e38f, 0, 1e37f, 0},
        ExtremumCase{"empty", {}, -1e37f, 0, 1e37f, 0}),
    testing::CaseName());

TEST(Extrema, MatchALinearSearch)
{
    std::vector<float> a = randomFloats(1000, -100.0f, 100.0f, 51u);
    // Repeated extremes beyond the random range [-100, 100]. The reference uses strict
    // comparisons, so it keeps the first of each: index 700 for the max and 10 for the min.
    a[700] = 150.0f;
    a[900] = 150.0f;
    a[10] = -150.0f;
    a[20] = -150.0f;
    size_t refMax = 0, refMin = 0;
    for (size_t i = 1; i < a.size(); ++i) {
        if (a[i] > a[refMax])
            refMax = i;
        if (a[i] < a[refMin])
            refMin = i;
    }
    float value = 0.0f;
    int32_t index = -1;
    vectorOps.maxIndex(a.data(), &value, &index, 1000);
    EXPECT_EQ(index, static_cast<int32_t>(refMax));
    EXPECT_EQ(value, a[refMax]);
    vectorOps.minIndex(a.data(), &value, &index, 1000);
    EXPECT_EQ(index, static_cast<int32_t>(refMin));
    EXPECT_EQ(value, a[refMin]);
}

// ---- packed spectra ------------------------------------------------------

using Cx = std::complex<double>;

// Bin k is floats 2k and 2k + 1. Floats 0 and 1 are two real numbers, so the loops over bins start
// at k = 1.
Cx binOf(const std::vector<float>& a, int k)
{
    return Cx(a[static_cast<size_t>(2 * k)], a[static_cast<size_t>(2 * k + 1)]);
}

struct ComplexCase {
    const char* name;
    // a is updated in place; the last pointer is read only by complexMulAcc.
    std::function<void(float* a, const float* b, const float* c, int32_t bins)> run;
    // floats 0 and 1 as real numbers, then bins as complex values
    std::function<double(double a, double b, double c)> realReference;
    std::function<Cx(Cx a, Cx b, Cx c)> binReference;
};

class ComplexOps : public ::testing::TestWithParam<ComplexCase> {};

TEST_P(ComplexOps, MatchDoubleReference)
{
    // Checks floats 0 and 1 as reals against realReference, and bins 1 to bins - 1 as complex
    // values against binReference.
    const ComplexCase& c = GetParam();
    for (int32_t bins : {1, 2, 5, 64, 2048}) {
        // n = 2*bins floats, and the guards follow them.
        const int32_t n = 2 * bins;
        std::vector<float> a = guarded(n, -3.0f, 3.0f, 61u + static_cast<unsigned>(bins));
        const std::vector<float> b = guarded(n, -3.0f, 3.0f, 62u + static_cast<unsigned>(bins));
        const std::vector<float> cc = guarded(n, -3.0f, 3.0f, 63u + static_cast<unsigned>(bins));
        const std::vector<float> in = a;
        c.run(a.data(), b.data(), cc.data(), bins);
        expectGuardsIntact(a, n);
        // Floats 0 and 1 get the real reference, with an absolute floor of 20*kEps for results
        // near zero.
        for (int j = 0; j < 2; ++j)
            expectNear(a[static_cast<size_t>(j)], c.realReference(in[j], b[j], cc[j]), 2 * kEps,
                       20 * kEps, std::string(c.name) + " real " + std::to_string(j));
        for (int k = 1; k < bins; ++k) {
            const Cx ref = c.binReference(binOf(in, k), binOf(b, k), binOf(cc, k));
            const Cx got = binOf(a, k);
            // An absolute bound on the complex error, suited to inputs drawn from [-3, 3].
            EXPECT_LE(std::abs(got - ref), 64 * kEps)
                << c.name << " bins=" << bins << " k=" << k << " got " << got << " ref " << ref;
        }
    }
}

// complexAdd only adds floats, but floats 0 and 1 of complexMul are multiplied as reals, not as
// one complex value.
INSTANTIATE_TEST_SUITE_P(
    Slots, ComplexOps,
    ::testing::Values(
        ComplexCase{"complexAdd",
                    [](float* a, const float* b, const float*, int32_t bins) { vectorOps.complexAdd(a, b, bins); },
                    [](double a, double b, double) { return a + b; },
                    [](Cx a, Cx b, Cx) { return a + b; }},
        ComplexCase{"complexMul",
                    [](float* a, const float* b, const float*, int32_t bins) { vectorOps.complexMul(a, b, bins); },
                    [](double a, double b, double) { return a * b; },
                    [](Cx a, Cx b, Cx) { return a * b; }},
        ComplexCase{"complexMulAcc",
                    [](float* a, const float* b, const float* c, int32_t bins) { vectorOps.complexMulAcc(a, b, c, bins); },
                    [](double a, double b, double c) { return a + b * c; },
                    [](Cx a, Cx b, Cx c) { return a + b * c; }}),
    testing::CaseName());

// With zero bins, floats 0 and 1 still change: 2*5 = 10 and 3*(-1) = -3, while a[2] is untouched.
// Then complexMulAcc gives 10 + 5*5 = 35 and -3 + (-1)*(-1) = -2.
TEST(ComplexOps, FloatsZeroAndOneAreStillProcessedWithoutBins)
{
    float a[] = {2.0f, 3.0f, 7.0f};
    const float b[] = {5.0f, -1.0f, 7.0f};
    vectorOps.complexMul(a, b, 0);
    EXPECT_EQ(a[0], 10.0f);
    EXPECT_EQ(a[1], -3.0f);
    EXPECT_EQ(a[2], 7.0f);
    vectorOps.complexMulAcc(a, b, b, 0);
    EXPECT_EQ(a[0], 35.0f);
    EXPECT_EQ(a[1], -2.0f);
    EXPECT_EQ(a[2], 7.0f);
}

// -1 shows that no call has been recorded.
int32_t recordedAddCount = -1;
int32_t recordingAdd(float*, const float*, int32_t n)
{
    recordedAddCount = n;
    return 0;
}

// complexAdd must go through the table's add with 2*bins floats: 3 bins give 6.
TEST(ComplexOps, ComplexAddRunsOnTheTablesAdd)
{
    auto saved = vectorOps.add;
    vectorOps.add = recordingAdd;
    float a[6] = {}, b[6] = {};
    vectorOps.complexAdd(a, b, 3);
    // The real add is put back before the check, so no later test runs on the stub.
    vectorOps.add = saved;
    EXPECT_EQ(recordedAddCount, 6);
}

TEST(ComplexMagnitude, MatchesDoubleHypot)
{
    const int32_t bins = 1024;
    std::vector<float> src = randomFloats(2 * bins, -5.0f, 5.0f, 71u);
    // Bin 0's output is |src[0]|, so a negative float 0 must come out as 4.5.
    src[0] = -4.5f;
    const std::vector<float> in = src;
    std::vector<float> dst = guarded(bins, 0.0f, 1.0f, 1u);
    vectorOps.complexMagnitude(dst.data(), src.data(), bins);
    expectGuardsIntact(dst, bins);
    // The source must not be changed.
    EXPECT_EQ(src, in);
    EXPECT_EQ(dst[0], 4.5f);
    for (int k = 1; k < bins; ++k)
        expectNear(dst[static_cast<size_t>(k)], std::abs(binOf(in, k)), 2 * kEps, 0.0,
                   "k=" + std::to_string(k));
}

TEST(ComplexMagnitude, PackedExampleAndInPlace)
{
    // dst[0] = |-3| = 3, and dst[1] = |3 + 4i| = 5. Float 1 (7) is not used for any output.
    float src[] = {-3.0f, 7.0f, 3.0f, 4.0f};
    float dst[2] = {};
    vectorOps.complexMagnitude(dst, src, 2);
    EXPECT_EQ(dst[0], 3.0f);
    EXPECT_EQ(dst[1], 5.0f);
    EXPECT_EQ(src[1], 7.0f);
    // In place is possible because output k sits at or before bin k's floats 2k and 2k + 1.
    vectorOps.complexMagnitude(src, src, 2);
    EXPECT_EQ(src[0], 3.0f);
    EXPECT_EQ(src[1], 5.0f);
}

// Four bins at a time in place: each group is read before its results land.
TEST(ComplexMagnitude, InPlaceGivesTheSameBits)
{
    // 1027 bins are 256 groups of four plus three. memcmp compares bits, so results must be
    // identical, not just close.
    const int32_t bins = 1027;
    std::vector<float> src = randomFloats(2 * bins, -5.0f, 5.0f, 72u);
    std::vector<float> dst(static_cast<size_t>(bins));
    vectorOps.complexMagnitude(dst.data(), src.data(), bins);
    vectorOps.complexMagnitude(src.data(), src.data(), bins);
    EXPECT_EQ(0, std::memcmp(src.data(), dst.data(), sizeof(float) * size_t(bins)));
}

TEST(ComplexPhase, MatchesDoubleAtan2)
{
    const int32_t bins = 1024;
    const std::vector<float> src = randomFloats(2 * bins, -5.0f, 5.0f, 72u);
    std::vector<float> dst = guarded(bins, 0.0f, 1.0f, 2u);
    // complexPhase takes a non-const source, so a copy is passed and then compared with src to
    // show it was not changed.
    std::vector<float> writable = src;
    vectorOps.complexPhase(dst.data(), writable.data(), bins);
    expectGuardsIntact(dst, bins);
    EXPECT_EQ(writable, src);
    // Float 0 is random here, yet dst[0] must be float pi, as it is in the edge cases with float 0
    // = 11.
    EXPECT_EQ(dst[0], 3.14159274f);
    for (int k = 1; k < bins; ++k)
        expectNear(dst[static_cast<size_t>(k)], std::arg(binOf(src, k)), 2 * kEps, 2 * kEps,
                   "k=" + std::to_string(k));
}

struct PhaseCase {
    // re and im form bin 1; expected is its phase, or NaN.
    const char* name;
    float re, im, expected;
};

class ComplexPhaseEdges : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(ComplexPhaseEdges, GivesTheExpectedBin)
{
    const PhaseCase& c = GetParam();
    // Bin 0 is set from floats 11 and 12, and bin 1 holds the case.
    float src[] = {11.0f, 12.0f, c.re, c.im};
    float dst[2] = {};
    vectorOps.complexPhase(dst, src, 2);
    EXPECT_EQ(dst[0], 3.14159274f);
    // A NaN expectation is checked with isnan, since NaN never compares equal.
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(dst[1]));
    else
        EXPECT_EQ(dst[1], c.expected);
}

// A zero real part with a non-zero (or NaN) imaginary part gives +pi/2,
// whatever the sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComplexPhaseEdges,
    ::testing::Values(PhaseCase{"zeroRealNegativeImag", 0.0f, -2.0f, 1.57079637f},
                      PhaseCase{"zeroRealPositiveImag", 0.0f, 2.0f, 1.57079637f},
                      PhaseCase{"minusZeroReal", -0.0f, -1.0f, 1.57079637f},
                      PhaseCase{"zeroRealNanImag", 0.0f, kNaN, 1.57079637f},
                      PhaseCase{"negativeReal", -1.0f, 0.0f, 3.14159274f},
                      PhaseCase{"origin", 0.0f, 0.0f, 0.0f},
                      PhaseCase{"nanReal", kNaN, 1.0f, kNaN}),
    testing::CaseName());

// The count is in floats. Floats 0 and 1 are kept, and each later bin's imaginary part is negated.
// With count 2 nothing changes.
TEST(ComplexConjugate, NegatesInnerImaginaryPartsOnly)
{
    float a[] = {1, 2, 3, 4, 5, 6, 7, 8};
    vectorOps.complexConjugate(a, 2);
    EXPECT_EQ(a[1], 2.0f);
    EXPECT_EQ(a[3], 4.0f);
    vectorOps.complexConjugate(a, 8);
    const float expected[] = {1, 2, 3, -4, 5, -6, 7, -8};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(a[i], expected[i]) << i;
    // Negating a zero imaginary part must give -0.
    float zero[] = {0, 0, 0, 0.0f};
    vectorOps.complexConjugate(zero, 4);
    EXPECT_EQ(bitsOf(zero[3]), 0x80000000u);
}

// Packed layout for n = 8 is re0, re4, re1, im0, re2, im1, re3, im2. re holds n/2 + 1 values and
// im n/2 - 1, with re[n/2] in float 1.
TEST(SplitPacked, EightFloatExampleAndBack)
{
    const float re[] = {10, 11, 12, 13, 14};
    const float im[] = {21, 22, 23};
    float packed[8] = {};
    vectorOps.splitToPacked(packed, re, im, 8);
    const float expected[] = {10, 14, 11, 21, 12, 22, 13, 23};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(packed[i], expected[i]) << i;
    float re2[5] = {}, im2[3] = {};
    vectorOps.packedToSplit(re2, im2, packed, 8);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(re2[i], re[i]) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(im2[i], im[i]) << i;
}

TEST(SplitPacked, LargeRoundTripAndSmallCounts)
{
    const int32_t n = 4096;
    const std::vector<float> packed = randomFloats(n, -1.0f, 1.0f, 81u);
    // Sizes follow the layout: n/2 + 1 real values and n/2 - 1 imaginary values.
    std::vector<float> re(n / 2 + 1), im(n / 2 - 1), back(n);
    vectorOps.packedToSplit(re.data(), im.data(), packed.data(), n);
    EXPECT_EQ(re[0], packed[0]);
    EXPECT_EQ(re[n / 2], packed[1]);
    vectorOps.splitToPacked(back.data(), re.data(), im.data(), n);
    EXPECT_EQ(back, packed);
    // n = 0: floats 0 and 1 are still written, both from re[0].
    const float r0[] = {5.0f};
    float p[2] = {};
    // With n = 0, n/2 is 0, so float 1 also comes from re[0], and im is passed as nullptr.
    vectorOps.splitToPacked(p, r0, nullptr, 0);
    EXPECT_EQ(p[0], 5.0f);
    EXPECT_EQ(p[1], 5.0f);
}

// ---- phase wrapping and sine/cosine --------------------------------------

TEST(WrapPhase, MatchesDoubleReferenceModuloTwoPi)
{
    // Each wrapped value must lie in (-pi, pi] and differ from its input by a whole number of
    // turns.
    const int32_t n = 4000;
    const std::vector<float> src = randomFloats(n, -40.0f, 40.0f, 91u);
    std::vector<float> dst = guarded(n, 0.0f, 1.0f, 3u);
    vectorOps.wrapPhase(dst.data(), src.data(), n);
    expectGuardsIntact(dst, n);
    for (int i = 0; i < n; ++i) {
        const double got = dst[static_cast<size_t>(i)];
        // Up to rounding: the exact result lies in (-pi, pi].
        EXPECT_GT(got, -double(3.14159274f) - 1e-5) << i;
        EXPECT_LE(got, double(3.14159274f) + 1e-5) << i;
        // The same angle: the difference is a multiple of 2 pi.
        const double turns = (src[static_cast<size_t>(i)] - got) / (2.0 * M_PI);
        EXPECT_NEAR(turns, std::round(turns), 4e-6) << "x=" << src[static_cast<size_t>(i)];
    }
}

TEST(WrapPhase, EdgeValuesAndInPlace)
{
    // 4 wraps to 4 - 2pi, about -2.283. Float pi stays, -pi maps to +pi because the range is open
    // at -pi, and 0 stays. All of this is done in place.
    float a[] = {4.0f, 3.14159274f, -3.14159274f, 0.0f};
    vectorOps.wrapPhase(a, a, 4);
    EXPECT_NEAR(a[0], 4.0 - 2.0 * M_PI, 1e-6);
    EXPECT_EQ(a[1], 3.14159274f);
    EXPECT_EQ(a[2], 3.14159274f);
    EXPECT_EQ(a[3], 0.0f);
}

TEST(SinCos, MatchDoubleReference)
{
    const int32_t n = 3000;
    // Inputs span [-100, 100], so reduction over many periods is covered. The tolerance is an
    // absolute 2*kEps.
    const std::vector<float> src = randomFloats(n, -100.0f, 100.0f, 92u);
    std::vector<float> s = guarded(n, 0.0f, 1.0f, 4u), c = guarded(n, 0.0f, 1.0f, 5u);
    vectorOps.sinCos(s.data(), c.data(), src.data(), n);
    expectGuardsIntact(s, n);
    expectGuardsIntact(c, n);
    for (int i = 0; i < n; ++i) {
        const double x = src[static_cast<size_t>(i)];
        EXPECT_NEAR(s[static_cast<size_t>(i)], std::sin(x), 2 * kEps) << x;
        EXPECT_NEAR(c[static_cast<size_t>(i)], std::cos(x), 2 * kEps) << x;
    }
}

// noOp takes no arguments and must return 0.
TEST(NoOp, DoesNothing)
{
    EXPECT_EQ(vectorOps.noOp(), 0);
}

} // namespace
} // namespace varnel
