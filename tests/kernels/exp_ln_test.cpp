// exp and ln of every set against glibc in double precision rounded to
// float, over a stratified sample of every binade, the saturation limits
// and the special values; statuses, block codes and the floating-point
// flags.

#include <gtest/gtest.h>

#include "tests/kernels/math_test_support.h"

namespace kerneltest {
namespace {

const float kExpLow = fromBits(0xC2AEAC4Au);  // -87.3365021
const float kExpHigh = fromBits(0x42AE3333u); // 87.0999985

class ExpLn : public ::testing::TestWithParam<MathFns> {};

// Largest error in units in the last place against glibc over `xs`, the
// kernel run on the whole array at once.
template <class Kernel, class Reference>
int64_t maxUlps(Kernel kernel, Reference reference, const std::vector<float>& xs, float* worst) {
    std::vector<float> y = xs;
    kernel(y.data(), static_cast<int32_t>(y.size()));
    int64_t most = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        const int64_t u = ulps(y[i], static_cast<float>(reference(static_cast<double>(xs[i]))));
        if (u > most) {
            most = u;
            *worst = xs[i];
        }
    }
    return most;
}

// exp outside its saturation ranges, with the path boundaries: the limits,
// 0, and the arguments where k changes (multiples of ln 2 / 2).
TEST_P(ExpLn, ExpWithinFiveUlpsOfGlibc) {
    const MathFns& set = GetParam();
    std::vector<float> xs = stratified(200, [](float x) { return x > kExpLow && x <= kExpHigh; });
    around(xs, kExpHigh, 0);
    around(xs, fromBits(0x429CA6B8u), 2); // the largest error over all floats
    for (int d = 1; d <= 8; ++d) {
        xs.push_back(fromBits(bits(kExpLow) - static_cast<uint32_t>(d)));
        xs.push_back(fromBits(bits(kExpHigh) - static_cast<uint32_t>(d)));
    }
    for (int k = -251; k <= 251; ++k) {
        around(xs, static_cast<float>(k * 0.34657359027997264), 2);
    }
    xs.erase(std::remove_if(xs.begin(), xs.end(), [](float x) { return !(x > kExpLow && x <= kExpHigh); }), xs.end());
    float worst = 0;
    const int64_t most = maxUlps(set.exp, [](double x) { return std::exp(x); }, xs, &worst);
    RecordProperty("max_ulps", static_cast<int>(most));
    // The reciprocal estimate refined once: up to 2.25 units of its own near
    // results just below 1, plus the rounding of the steps; 5 is also the
    // maximum over all floats on this processor.
    EXPECT_LE(most, 5) << "at " << worst;
}

struct ExpCase {
    const char* name;
    uint32_t x;
    uint32_t want; // exact bits, unless `nearGlibc`
    bool nearGlibc; // else: within 5 ulps of glibc
};

const ExpCase kExpCases[] = {
    {"zero", 0x00000000u, 0, true},
    {"lowLimit", 0xC2AEAC4Au, 0x00000000u, false},
    {"aboveLowLimit", 0xC2AEAC49u, 0, true},
    {"highLimit", 0x42AE3333u, 0, true},
    {"aboveHighLimit", 0x42AE3334u, 0x7F800000u, false},
    {"belowOverflow", 0x42B17217u, 0x7F800000u, false},
    {"minusInf", 0xFF800000u, 0x00000000u, false},
    {"plusInf", 0x7F800000u, 0x7F800000u, false},
    {"quietNaNPayload", 0x7FC01234u, 0x7FC00000u, false},
    {"signallingNaN", 0x7F800001u, 0x7FC00000u, false}, // a quiet NaN, not +inf
    {"minusMax", 0xFF7FFFFFu, 0x00000000u, false},
    {"denormal", 0x00000001u, 0, true},
};

TEST_P(ExpLn, ExpSpecialValuesAndSaturation) {
    const MathFns& set = GetParam();
    for (const ExpCase& c : kExpCases) {
        // Alone, and inside a group of ordinary values.
        for (int32_t n : {1, 4, 9}) {
            SCOPED_TRACE(std::string(c.name) + " n=" + std::to_string(n));
            std::vector<float> v(static_cast<size_t>(n), 0.5f);
            v[static_cast<size_t>(n / 2)] = fromBits(c.x);
            ASSERT_EQ(set.exp(v.data(), n), 0);
            const float y = v[static_cast<size_t>(n / 2)];
            if (c.nearGlibc) {
                EXPECT_LE(ulps(y, static_cast<float>(std::exp(static_cast<double>(fromBits(c.x))))), 5) << y;
                EXPECT_GE(std::fabs(y), FLT_MIN);
            } else {
                EXPECT_EQ(bits(y), c.want) << y;
            }
            for (int32_t i = 0; i < n; ++i) {
                if (i != n / 2) {
                    EXPECT_LE(ulps(v[static_cast<size_t>(i)], static_cast<float>(std::exp(0.5))), 5);
                }
            }
        }
    }
    float negativeNaN[] = {fromBits(0xFFC00001u)};
    set.exp(negativeNaN, 1);
    EXPECT_TRUE(std::isnan(negativeNaN[0]));
}

// Short groups are padded with their own elements; only n are written.
TEST_P(ExpLn, ShortArraysWriteExactlyTheirElements) {
    const MathFns& set = GetParam();
    for (int32_t n = 1; n <= 7; ++n) {
        for (const Placement& where : placements()) {
            PlacedArray a(static_cast<size_t>(n), where);
            std::vector<float> x(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                x[static_cast<size_t>(i)] = 0.25f * static_cast<float>(i + 1);
            }
            a.load(x);
            ASSERT_EQ(set.exp(a.data(), n), 0);
            EXPECT_TRUE(a.canariesIntact()) << n << " " << where.describe();
            const std::vector<float> y = a.read();
            for (int32_t i = 0; i < n; ++i) {
                EXPECT_LE(ulps(y[static_cast<size_t>(i)], static_cast<float>(std::exp(x[static_cast<size_t>(i)]))), 5);
            }
            a.load(x);
            ASSERT_EQ(set.ln(a.data(), n), 0);
            EXPECT_TRUE(a.canariesIntact()) << n << " " << where.describe();
        }
    }
}

// The five flags are cleared on return, also those set before the call;
// inexact and the control bits stay.
TEST_P(ExpLn, ExpClearsFiveFlags) {
    const MathFns& set = GetParam();
    for (uint32_t before : {kMasks | kInvalid | kDivide | kOverflow | kUnderflow | kDenormal | kInexact,
                            kMasks | kRounding | kInvalid, kMasks}) {
        float v[] = {100.0f, -100.0f, fromBits(0x7FC00000u), 1e-40f, 1.0f};
        uint32_t after;
        {
            CsrScope scope(before);
            ASSERT_EQ(set.exp(v, 5), 0);
            after = _mm_getcsr();
        }
        EXPECT_EQ(after & (kInvalid | kDenormal | kDivide | kOverflow | kUnderflow), 0u) << std::hex << before;
        EXPECT_EQ(after & ~kFlags, before & ~kFlags);
        EXPECT_EQ(after & kInexact, (after & kInexact) | (before & kInexact));
    }
}

// ln over every binade of positive floats, subnormals included (their
// exact logarithm).
TEST_P(ExpLn, LnWithinFiveUlpsOfGlibc) {
    const MathFns& set = GetParam();
    std::vector<float> xs = stratified(400, [](float x) { return x > 0 && x < kInf; });
    around(xs, 1.0f, 64);
    around(xs, fromBits(0x3F3504F2u), 4); // the mantissa split
    around(xs, fromBits(0x3FB504F2u), 4);
    around(xs, std::ldexp(1.0f, -62), 2); // the fast exponent window
    around(xs, std::ldexp(1.0f, 64), 2);
    around(xs, fromBits(0x3FA40BDDu), 2); // the largest error over all floats
    // Aligned: the two-pass path; shifted by one float: the four-wide path.
    for (size_t offset : {0, 1}) {
        std::vector<float> padded(offset, 1.0f);
        padded.insert(padded.end(), xs.begin(), xs.end());
        float worst = 0;
        const int64_t most = maxUlps(set.ln, [](double x) { return std::log(x); }, padded, &worst);
        RecordProperty("max_ulps_offset" + std::to_string(offset), static_cast<int>(most));
        EXPECT_LE(most, 5) << "at " << worst << " " << most; // the maximum over all floats
    }
}

struct LnCase {
    const char* name;
    uint32_t x;
    uint32_t want;
    KernelStatus status;
};

const LnCase kLnCases[] = {
    {"one", 0x3F800000u, 0x00000000u, 0},
    {"two", 0x40000000u, 0x3F317218u, 0},
    {"plusZero", 0x00000000u, 0xFF800000u, SimdKernels::kKernelLnOfZero},
    {"minusZero", 0x80000000u, 0xFFC00000u, SimdKernels::kKernelLnOfNegative},
    {"minusOne", 0xBF800000u, 0xFFC00000u, SimdKernels::kKernelLnOfNegative},
    {"minusInf", 0xFF800000u, 0xFFC00000u, SimdKernels::kKernelLnOfNegative},
    {"negativeNaN", 0xFFC00001u, 0xFFC00000u, SimdKernels::kKernelLnOfNegative},
    {"quietNaN", 0x7FC01234u, 0x7FC01234u, 0},
    {"signallingNaN", 0x7F800123u, 0x7FC00123u, 0}, // quieted
    {"plusInf", 0x7F800000u, 0x7F800000u, false},       // +inf, not 128 ln 2
    {"smallestSubnormal", 0x00000001u, 0xC2CE8ED0u, 0},
};

// Each alone, at the head of an aligned array of 40, and inside its
// two-pass run.
TEST_P(ExpLn, LnSpecialValuesAndStatus) {
    const MathFns& set = GetParam();
    for (const LnCase& c : kLnCases) {
        for (size_t at : {size_t(0), size_t(17)}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(at));
            alignas(16) float v[40];
            for (float& e : v) {
                e = 2.0f;
            }
            v[at] = fromBits(c.x);
            ASSERT_EQ(set.ln(v, 40), c.status);
            EXPECT_EQ(bits(v[at]), c.want) << v[at];
            EXPECT_EQ(bits(v[at + 1]), 0x3F317218u);
        }
    }
    const float sub = 1e-40f;
    float s[] = {sub};
    set.ln(s, 1);
    EXPECT_LE(ulps(s[0], static_cast<float>(std::log(static_cast<double>(sub)))), 1);
}

struct OrderCase {
    const char* name;
    std::vector<std::pair<int, float>> placed; // index, value in 300 ones
    KernelStatus status;
};

// The first zero or negative element in index order decides; later blocks
// run but do not change the status.
TEST_P(ExpLn, LnStatusFollowsTheFirstOffendingElement) {
    const MathFns& set = GetParam();
    const OrderCase cases[] = {
        {"negativeThenZero", {{1, -1.0f}, {2, 0.0f}}, SimdKernels::kKernelLnOfNegative},
        {"zeroThenNegative", {{0, 0.0f}, {1, -1.0f}}, SimdKernels::kKernelLnOfZero},
        {"negativeFirstBlockZeroSecond", {{10, -1.0f}, {300 - 44, 0.0f}}, SimdKernels::kKernelLnOfNegative},
        {"zeroFirstBlockNegativeSecond", {{10, 0.0f}, {260, -1.0f}}, SimdKernels::kKernelLnOfZero},
        {"onlyInTheSecondBlock", {{299, 0.0f}}, SimdKernels::kKernelLnOfZero},
        {"none", {}, 0},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> v(300, 1.0f);
        for (const auto& p : c.placed) {
            v[static_cast<size_t>(p.first)] = p.second;
        }
        ASSERT_EQ(set.ln(v.data(), 300), c.status);
        for (const auto& p : c.placed) {
            EXPECT_EQ(bits(v[static_cast<size_t>(p.first)]), p.second == 0.0f ? 0xFF800000u : 0xFFC00000u);
        }
        EXPECT_EQ(v[299 - 1], 0.0f);
    }
    float three[] = {1.0f, -1.0f, 0.0f};
    EXPECT_EQ(set.ln(three, 3), SimdKernels::kKernelLnOfNegative);
    float two[] = {0.0f, -1.0f};
    EXPECT_EQ(set.ln(two, 2), SimdKernels::kKernelLnOfZero);
}

TEST_P(ExpLn, LnBlockCodes) {
    const MathFns& set = GetParam();
    SimdKernels::LnScratch scratch;
    alignas(16) float v[256];
    for (float& e : v) {
        e = 3.0f;
    }
    EXPECT_EQ(set.lnBlock(v, 256, &scratch), 0);
    for (float& e : v) {
        e = 3.0f;
    }
    v[100] = -2.0f;
    v[200] = 0.0f;
    EXPECT_EQ(set.lnBlock(v, 256, &scratch), 4);
    v[50] = 0.0f;
    EXPECT_EQ(set.lnBlock(v, 256, &scratch), 2);
}

// Both traversals give the same values up to rounding, ln 1 and ln 2
// exactly; special elements raise no flag.
TEST_P(ExpLn, LnPathsAgreeAndSpecialsRaiseNoFlag) {
    const MathFns& set = GetParam();
    Values gen(7);
    alignas(16) float aligned[64];
    float shortArray[16];
    for (int i = 0; i < 64; ++i) {
        aligned[i] = gen.positive();
    }
    for (int i = 0; i < 16; ++i) {
        shortArray[i] = aligned[20 + i];
    }
    set.ln(aligned, 64);
    set.ln(shortArray, 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_LE(ulps(aligned[20 + i], shortArray[i]), 2) << i;
    }
    uint32_t after;
    {
        CsrScope scope(kMasks);
        alignas(16) float specials[40];
        for (int i = 0; i < 40; ++i) {
            const float k[] = {0.0f, -0.0f, -1.0f, kInf, -kInf, fromBits(0x7FC00000u), 1e-40f, fromBits(0x7F800001u)};
            specials[i] = k[i % 8];
        }
        set.ln(specials, 40);
        after = _mm_getcsr();
    }
    EXPECT_EQ(after & (kInvalid | kDenormal | kDivide | kOverflow | kUnderflow), 0u);
}

TEST_P(ExpLn, Checks) {
    const MathFns& set = GetParam();
    float v[] = {1.0f};
    EXPECT_EQ(set.exp(nullptr, 0), SimdKernels::kKernelNullPointer);
    EXPECT_EQ(set.exp(v, 0), SimdKernels::kKernelBadLength);
    EXPECT_EQ(set.ln(nullptr, 1), SimdKernels::kKernelNullPointer);
    EXPECT_EQ(set.ln(v, -3), SimdKernels::kKernelBadLength);
    EXPECT_EQ(v[0], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Sets, ExpLn, ::testing::ValuesIn(mathSets()), setName);

} // namespace
} // namespace kerneltest
