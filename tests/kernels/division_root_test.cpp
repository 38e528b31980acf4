// Division and square root: zero divisors and their warning, the estimate
// path's special values, group-wise exactness, and the floating-point
// control register around sqrt.

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include "tests/kernels/kernel_test_support.h"

namespace kerneltest {
namespace {


class DivisionRoot : public ::testing::TestWithParam<SetFns> {};

// Special values of a zero divisor, whatever its sign; the other elements
// stay within 2 units in the last place, at every length and offset.
TEST_P(DivisionRoot, ZeroDivisorsGiveSpecialValuesAndWarning) {
    const SetFns& set = GetParam();
    const float dividends[] = {1.0f, -1.0f, 0.0f, -0.0f, fromBits(0x7FC00000u), kInf, -kInf, 6.0f};
    for (int32_t n : tableLengths()) {
        for (const Placement& where : placements()) {
            SCOPED_TRACE("n=" + std::to_string(n) + " " + where.describe());
            Values gen(static_cast<uint32_t>(n + where.offsetBytes));
            std::vector<float> d(n), x(n);
            for (int32_t i = 0; i < n; ++i) {
                const bool zero = i % 9 == 4;
                d[i] = zero ? (i % 2 ? -0.0f : 0.0f) : gen.ordinary();
                x[i] = zero ? dividends[(i / 9) % 8] : gen.ordinary();
            }
            PlacedArray pd(n, where), px(n, where);
            pd.load(d);
            px.load(x);
            const bool anyZero = n > 4;
            ASSERT_EQ(set.div(pd.data(), px.data(), n), anyZero ? SimdKernels::kKernelDivByZero : 0);
            const std::vector<float> q = px.read();
            ASSERT_TRUE(px.canariesIntact());
            for (int32_t i = 0; i < n; ++i) {
                SCOPED_TRACE("element " + std::to_string(i));
                if (d[i] == 0.0f) {
                    if (x[i] > 0) {
                        EXPECT_EQ(q[i], kInf);
                    } else if (x[i] < 0) {
                        EXPECT_EQ(q[i], -kInf);
                    } else {
                        EXPECT_TRUE(std::isnan(q[i]));
                    }
                } else {
                    const float want = static_cast<float>(static_cast<double>(x[i]) / d[i]);
                    EXPECT_LE(ulps(q[i], want), 2) << q[i] << " vs " << want;
                }
            }
        }
    }
}

TEST_P(DivisionRoot, EstimatePathSpecialValues) {
    const SetFns& set = GetParam();
    // 16 elements, 32-byte aligned: whole groups on the estimate path.
    alignas(32) float d[16], x[16];
    for (int k = 0; k < 16; ++k) {
        d[k] = 3.0f;
        x[k] = 6.0f;
    }
    d[1] = kInf;                    // r = 0, e = NaN
    d[2] = fromBits(0x7F000000u);   // 2^127: reciprocal flushed to 0
    x[2] = 5.0f;
    d[3] = fromBits(0x7FC00000u);   // NaN divisor: NaN, no warning
    ASSERT_EQ(set.div(d, x, 16), 0);
    EXPECT_LE(ulps(x[0], 2.0f), 1);
    EXPECT_TRUE(std::isnan(x[1]));
    EXPECT_EQ(x[2], 0.0f);
    EXPECT_TRUE(std::isnan(x[3]));
}

// In the SSE sets a zero divisor makes its whole group of 8 exact.
TEST(DivisionSse, GroupWithZeroDivisorIsExact) {
    for (auto div : {SimdKernels::Sse41::div, SimdKernels::Sse3::div}) {
        alignas(32) float d[8] = {3, 3, 3, 3, 3, 3, 0, 3};
        alignas(32) float x[8] = {6, 6, 6, 6, 6, 6, 1, 7};
        ASSERT_EQ(div(d, x, 8), SimdKernels::kKernelDivByZero);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(bits(x[k]), bits(2.0f));
        EXPECT_EQ(x[6], kInf);
        EXPECT_EQ(bits(x[7]), bits(7.0f / 3.0f));
    }
}

TEST_P(DivisionRoot, SquareRootSpecials) {
    const SetFns& set = GetParam();
    // Groups of 16 (SSE) or 32 (Avx); a zero sends its whole group to the
    // exact path, the next group stays on the estimate.
    const int group = std::string(set.name) == "Avx" ? 32 : 16;
    alignas(64) float v[64];
    for (auto& e : v) e = 4.0f;
    v[5] = 0.0f;
    ASSERT_EQ(set.sqrt(v, 2 * group), 0);
    for (int k = 0; k < group; ++k) EXPECT_EQ(v[k], k == 5 ? 0.0f : 2.0f) << k;
    for (int k = group; k < 2 * group; ++k) EXPECT_LE(ulps(v[k], 2.0f), 5) << k;
    float w[] = {-0.0f, -1.0f, 1e-40f, kInf};
    ASSERT_EQ(set.sqrt(w, 4), SimdKernels::kKernelSqrtOfNegative);
    EXPECT_EQ(bits(w[0]), 0x80000000u);
    EXPECT_TRUE(std::isnan(w[1]));
    EXPECT_EQ(bits(w[2]), bits(static_cast<float>(std::sqrt(static_cast<double>(1e-40f)))));
    EXPECT_EQ(w[3], kInf);
    float z[] = {-0.0f};
    EXPECT_EQ(set.sqrt(z, 1), 0);
}

// MXCSR fields: 0x3F flags (IE 1, DE 2, ZE 4, OE 8, UE 0x10, PE 0x20), DAZ
// 0x40, masks 0x1F80, rounding 0x6000, FTZ 0x8000.
struct CsrCase {
    const char* note;
    uint32_t before;   // MXCSR on entry
    float element;     // every element of the array (32, aligned)
    uint32_t setAfter; // flag bits that must be set afterwards
    uint32_t clearAfter;
};
void PrintTo(const CsrCase& c, std::ostream* os) { *os << c.note; }

const CsrCase kCsrCases[] = {
    {"default register, negative input: invalid not left set", 0x1F80, -1.0f, 0, 0x01},
    {"caller's invalid and divide flags come back", 0x1F85, -1.0f, 0x05, 0},
    {"unmasked underflow: flags cleared for the loop, denormal kept from the loop", 0x1F82 & ~0x0800u, 1e-40f,
     0x02, 0x08 | 0x10},
    {"unmasked: caller's invalid comes back, overflow cleared", (0x1F80 & ~0x0200u) | 0x09, 4.0f, 0x01, 0x08},
    {"rounding toward zero and flush-to-zero restored", 0x1F80 | 0x6000 | 0x8000, 2.0f, 0, 0},
};

class SqrtControlRegister : public ::testing::TestWithParam<CsrCase> {};

TEST_P(SqrtControlRegister, RestoresControlAndInvalidAndDivideFlags) {
    for (const auto& set : allSets()) {
        SCOPED_TRACE(set.name);
        const CsrCase& tc = GetParam();
        alignas(64) float v[32];
        for (auto& e : v) e = tc.element;
        const uint32_t original = _mm_getcsr();
        _mm_setcsr(tc.before);
        set.sqrt(v, 32);
        const uint32_t after = _mm_getcsr();
        _mm_setcsr(original);
        EXPECT_EQ(after & 0xFFC0u, tc.before & 0xFFC0u) << std::hex << after;
        EXPECT_EQ(after & 0x05u, tc.before & 0x05u) << std::hex << after;
        EXPECT_EQ(after & tc.setAfter, tc.setAfter) << std::hex << after;
        EXPECT_EQ(after & tc.clearAfter, 0u) << std::hex << after;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, SqrtControlRegister, ::testing::ValuesIn(kCsrCases));

INSTANTIATE_TEST_SUITE_P(Kernels, DivisionRoot, ::testing::ValuesIn(allSets()),
                         [](const ::testing::TestParamInfo<SetFns>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kerneltest

namespace kerneltest {
namespace {

// 3 * 0.333333343f rounds to 1.0 before the sum: exactly 0, where a fused
// multiply-add would give about 2.98e-8.
TEST(MulAcc, ProductRoundedBeforeTheSum) {
    for (const auto& set : allSets()) {
        for (int32_t n : {1, 9, 40}) {
            std::vector<float> a(n, 3.0f), b(n, 0.333333343f), x(n, -1.0f);
            ASSERT_EQ(set.mulAcc(a.data(), b.data(), x.data(), n), 0);
            for (float v : x) EXPECT_EQ(bits(v), 0u) << set.name << " n=" << n;
        }
    }
}

} // namespace
} // namespace kerneltest
