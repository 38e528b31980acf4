// sinCos of every set against glibc in double precision rounded to float
// over a stratified sample of every binade and the points where a member
// switches path; special values, statuses and flags; the scalar helpers
// (sinCosSpecial, reduceLargeArgument against exact integer arithmetic,
// raiseFpException).

#include <gtest/gtest.h>

#include "tests/kernels/exact_pi.h"
#include "tests/kernels/math_test_support.h"

namespace kerneltest {
namespace {


class SinCos : public ::testing::TestWithParam<MathFns> {};

bool isAvx(const MathFns& set) { return std::string(set.name) == "Avx"; }

// The sample: every binade, the fast-path limit, the reduction regimes
// (2^17, 2^23, 2^30), floats next to multiples of pi/2 and the largest
// floats.
std::vector<float> sinCosSample() {
    std::vector<float> xs = stratified(150, [](float x) { return std::isfinite(x); });
    for (float x : {10000.0f, 131072.0f, 8388608.0f, 1073741824.0f, FLT_MAX, 1.0f, 0.5f}) {
        around(xs, x, 3);
        around(xs, -x, 3);
    }
    for (int k = 1; k < 20000; k += 7) {
        around(xs, static_cast<float>(k * 1.5707963267948966), 1);
    }
    for (double big : {1e5, 1e6, 1e7, 3e7, 1e9, 1e12, 1e20, 1e30, 1e38}) {
        around(xs, static_cast<float>(big), 2);
    }
    xs.erase(std::remove_if(xs.begin(), xs.end(), [](float x) { return !std::isfinite(x); }), xs.end());
    return xs;
}

// Most units in the last place from glibc, over the sample as one array
// (its groups mix small and large arguments) and sorted (groups of alike
// ones).
void measure(const MathFns& set, std::vector<float> xs, int64_t* sinMost, int64_t* cosMost, float* worst) {
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            std::sort(xs.begin(), xs.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        }
        std::vector<float> s(xs.size()), c(xs.size());
        ASSERT_EQ(set.sinCos(xs.data(), s.data(), c.data(), static_cast<int32_t>(xs.size())), 0);
        for (size_t i = 0; i < xs.size(); ++i) {
            const double x = xs[i];
            const int64_t us = ulps(s[i], static_cast<float>(std::sin(x)));
            const int64_t uc = ulps(c[i], static_cast<float>(std::cos(x)));
            if (us > *sinMost || uc > *cosMost) {
                *worst = xs[i];
            }
            *sinMost = std::max(*sinMost, us);
            *cosMost = std::max(*cosMost, uc);
        }
    }
}

TEST_P(SinCos, WithinOneUlpOfGlibc) {
    const MathFns& set = GetParam();
    int64_t s = 0, c = 0;
    float worst = 0;
    measure(set, sinCosSample(), &s, &c, &worst);
    RecordProperty("max_ulps_sin", static_cast<int>(s));
    RecordProperty("max_ulps_cos", static_cast<int>(c));
    EXPECT_LE(s, 1) << "at " << worst;
    EXPECT_LE(c, 1) << "at " << worst;
}

// The rounding mode and flushing do not matter in the SSE sets, which run
// with round to nearest and give the caller's settings back.
TEST_P(SinCos, SseSetsIgnoreTheCallersRoundingAndFlushing) {
    const MathFns& set = GetParam();
    if (isAvx(set)) {
        GTEST_SKIP() << "Avx follows the settings in force";
    }
    std::vector<float> xs = sinCosSample();
    xs.push_back(1e-40f);
    std::vector<float> s0(xs.size()), c0(xs.size()), s1(xs.size()), c1(xs.size());
    set.sinCos(xs.data(), s0.data(), c0.data(), static_cast<int32_t>(xs.size()));
    uint32_t after;
    {
        CsrScope scope(kMasks | kRounding | kFtz | kDaz);
        set.sinCos(xs.data(), s1.data(), c1.data(), static_cast<int32_t>(xs.size()));
        after = _mm_getcsr();
    }
    EXPECT_EQ(after & ~kFlags, kMasks | kRounding | kFtz | kDaz);
    for (size_t i = 0; i < xs.size(); ++i) {
        ASSERT_EQ(bits(s0[i]), bits(s1[i])) << xs[i];
        ASSERT_EQ(bits(c0[i]), bits(c1[i])) << xs[i];
    }
}

struct SpecialCase {
    const char* name;
    std::vector<float> x;   // the array
    size_t at;              // the element looked at
    uint32_t sinBits, cosBits; // 0xFFFFFFFF: any NaN
    KernelStatus status;
};

TEST_P(SinCos, SpecialValuesAndStatus) {
    const MathFns& set = GetParam();
    const uint32_t anyNaN = 0xFFFFFFFFu;
    const std::vector<float> eight(8, 0.5f);
    auto with = [&](std::vector<float> v, size_t at, float x) {
        v[at] = x;
        return v;
    };
    const uint32_t minusZeroSin = isAvx(set) ? 0x00000000u : 0x80000000u;
    const SpecialCase cases[] = {
        {"zero", {0.0f}, 0, 0x00000000u, 0x3F800000u, 0},
        {"minusZeroSingle", {-0.0f}, 0, minusZeroSin, 0x3F800000u, 0},
        {"minusZeroInAGroup", with(eight, 3, -0.0f), 3, minusZeroSin, 0x3F800000u, 0},
        {"plusInf", {kInf}, 0, 0xFFC00000u, 0xFFC00000u, SimdKernels::kKernelOutOfDomain},
        {"minusInfInAGroup", with(eight, 5, -kInf), 5, 0xFFC00000u, 0xFFC00000u, SimdKernels::kKernelOutOfDomain},
        {"infThenFinite", with(std::vector<float>(11, 2.0f), 1, kInf), 1, 0xFFC00000u, 0xFFC00000u,
         SimdKernels::kKernelOutOfDomain},
        {"infInTheTail", with(std::vector<float>(11, 2.0f), 10, -kInf), 10, 0xFFC00000u, 0xFFC00000u,
         SimdKernels::kKernelOutOfDomain},
        {"nan", {fromBits(0x7FC00000u)}, 0, anyNaN, anyNaN, 0},
        {"nanInAGroup", with(eight, 2, fromBits(0xFFC01234u)), 2, anyNaN, anyNaN, 0},
        {"nanInALargeGroup", with(with(eight, 2, fromBits(0x7F800001u)), 6, 1e20f), 2, anyNaN, anyNaN, 0},
    };
    for (const SpecialCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> x = c.x, s(x.size(), 9.0f), co(x.size(), 9.0f);
        ASSERT_EQ(set.sinCos(x.data(), s.data(), co.data(), static_cast<int32_t>(x.size())), c.status);
        for (auto pair : {std::make_pair(s[c.at], c.sinBits), std::make_pair(co[c.at], c.cosBits)}) {
            if (pair.second == anyNaN) {
                EXPECT_TRUE(std::isnan(pair.first));
            } else {
                EXPECT_EQ(bits(pair.first), pair.second) << pair.first;
            }
        }
        for (size_t i = 0; i < x.size(); ++i) {
            if (i != c.at && std::isfinite(x[i])) {
                EXPECT_LE(ulps(s[i], static_cast<float>(std::sin(static_cast<double>(x[i])))), 1) << i;
                EXPECT_LE(ulps(co[i], static_cast<float>(std::cos(static_cast<double>(x[i])))), 1) << i;
            }
        }
    }
}

// An infinite argument raises invalid, in the SSE sets also when they had
// to change the control register for the call (its bits come back, the
// flags raised meanwhile stay).
TEST_P(SinCos, InfiniteArgumentRaisesInvalid) {
    const MathFns& set = GetParam();
    for (uint32_t before : {kMasks, kMasks | kFtz | kDaz | kRounding, kMasks | 0x2000u}) {
        for (int32_t n : {1, 8, 9}) {
            std::vector<float> x(static_cast<size_t>(n), 1.0f), s(x.size()), c(x.size());
            x[static_cast<size_t>(n - 1)] = -kInf;
            uint32_t after;
            {
                CsrScope scope(before);
                ASSERT_EQ(set.sinCos(x.data(), s.data(), c.data(), n), SimdKernels::kKernelOutOfDomain);
                after = _mm_getcsr();
            }
            EXPECT_EQ(after & kInvalid, kInvalid) << std::hex << before << " n=" << n;
            EXPECT_EQ(after & ~kFlags, before) << std::hex << before;
        }
    }
    // A flag set before the call stays set.
    float x[] = {1.0f}, s[1], c[1];
    uint32_t after;
    {
        CsrScope scope(kMasks | kFtz | kDivide);
        set.sinCos(x, s, c, 1);
        after = _mm_getcsr();
    }
    EXPECT_EQ(after & kDivide, kDivide);
}

// 10000 takes the fast path, the next float the other one; a group with one
// large element keeps its small ones accurate; short counts and 9.
TEST_P(SinCos, PathBoundariesAndCounts) {
    const MathFns& set = GetParam();
    for (int32_t n : {1, 2, 3, 5, 7, 8, 9, 15, 16, 17}) {
        for (const Placement& where : placements()) {
            std::vector<float> x(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                x[static_cast<size_t>(i)] = i % 3 == 1 ? fromBits(0x461C4001u) : (i % 3 == 2 ? 10000.0f : 0.3f * static_cast<float>(i));
            }
            PlacedArray src(x.size(), where), so(x.size(), where), co(x.size(), where);
            src.load(x);
            ASSERT_EQ(set.sinCos(src.data(), so.data(), co.data(), n), 0);
            ASSERT_TRUE(so.canariesIntact() && co.canariesIntact()) << n << " " << where.describe();
            const std::vector<float> s = so.read(), c = co.read();
            for (int32_t i = 0; i < n; ++i) {
                const double v = x[static_cast<size_t>(i)];
                EXPECT_LE(ulps(s[static_cast<size_t>(i)], static_cast<float>(std::sin(v))), 1) << i;
                EXPECT_LE(ulps(c[static_cast<size_t>(i)], static_cast<float>(std::cos(v))), 1) << i;
            }
        }
    }
}

TEST_P(SinCos, CheckOrder) {
    const MathFns& set = GetParam();
    float x[1] = {1.0f}, s[1] = {5.0f}, c[1] = {5.0f};
    EXPECT_EQ(set.sinCos(nullptr, s, c, 0), isAvx(set) ? SimdKernels::kKernelBadLength : SimdKernels::kKernelNullPointer);
    EXPECT_EQ(set.sinCos(x, nullptr, c, 1), SimdKernels::kKernelNullPointer);
    EXPECT_EQ(set.sinCos(x, s, nullptr, 1), SimdKernels::kKernelNullPointer);
    EXPECT_EQ(set.sinCos(x, s, c, -1), SimdKernels::kKernelBadLength);
    EXPECT_EQ(s[0], 5.0f);
}

// Only the flag of its code changes.
TEST_P(SinCos, RaiseFpExceptionCodes) {
    const MathFns& set = GetParam();
    const struct {
        int32_t code;
        uint32_t flags;
    } cases[] = {{SimdKernels::kKernelOutOfDomain, kInvalid},
                 {SimdKernels::kKernelSingularity, kDivide},
                 {SimdKernels::kKernelOverflow, kOverflow | kInexact},
                 {SimdKernels::kKernelUnderflow, kUnderflow | kInexact},
                 {5, 0u},
                 {0, 0u}};
    for (const auto& c : cases) {
        uint32_t after;
        {
            CsrScope scope(kMasks);
            set.raiseFpException(c.code, 0, nullptr, nullptr, nullptr, nullptr, "test");
            after = _mm_getcsr();
        }
        EXPECT_EQ(after, kMasks | c.flags) << c.code;
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, SinCos, ::testing::ValuesIn(mathSets()), setName);

// ---- the scalar helpers -----------------------------------------------------

struct SpecialFns {
    const char* name;
    void (*sse)(int32_t, const float*, float*, float*, int32_t*); // null for Avx
};
void PrintTo(const SpecialFns& s, std::ostream* os) { *os << s.name; }

// One element through the set's sinCosSpecial; the status as the SSE
// members leave it (preset to 0) or as the Avx member returns it.
KernelStatus special(const SpecialFns& f, float x, float* s, float* c) {
    if (f.sse == nullptr) {
        return SimdKernels::Avx::sinCosSpecial(&x, s, c);
    }
    int32_t status = 0;
    f.sse(0, &x, s, c, &status);
    return status;
}

class SinCosSpecial : public ::testing::TestWithParam<SpecialFns> {};

TEST_P(SinCosSpecial, Values) {
    const SpecialFns& f = GetParam();
    float s, c;
    EXPECT_EQ(special(f, 0.0f, &s, &c), 0);
    EXPECT_EQ(bits(s), 0u);
    EXPECT_EQ(c, 1.0f);
    EXPECT_EQ(special(f, -0.0f, &s, &c), 0);
    EXPECT_EQ(bits(s), 0x80000000u);
    EXPECT_EQ(c, 1.0f);
    EXPECT_EQ(special(f, 1.0f, &s, &c), 0);
    EXPECT_EQ(s, 0.841470957f);
    EXPECT_EQ(c, 0.540302277f);
    EXPECT_EQ(special(f, fromBits(0x7FC00000u), &s, &c), 0);
    EXPECT_TRUE(std::isnan(s) && std::isnan(c));
    for (float inf : {kInf, -kInf}) {
        uint32_t after;
        KernelStatus status;
        {
            CsrScope scope(kMasks);
            status = special(f, inf, &s, &c);
            after = _mm_getcsr();
        }
        EXPECT_EQ(status, SimdKernels::kKernelOutOfDomain);
        EXPECT_EQ(bits(s), 0xFFC00000u);
        EXPECT_EQ(bits(c), 0xFFC00000u);
        EXPECT_EQ(after & kInvalid, kInvalid);
    }
    // Correctly rounded over a sample, large arguments included.
    Values gen(11);
    for (int i = 0; i < 20000; ++i) {
        const float x = fromBits(gen.next() & 0x7F7FFFFFu);
        special(f, x, &s, &c);
        ASSERT_LE(ulps(s, static_cast<float>(std::sin(static_cast<double>(x)))), 1) << x;
        ASSERT_LE(ulps(c, static_cast<float>(std::cos(static_cast<double>(x)))), 1) << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, SinCosSpecial,
                         ::testing::Values(SpecialFns{"Avx", nullptr}, SpecialFns{"Sse41", SimdKernels::Sse41::sinCosSpecial},
                                           SpecialFns{"Sse3", SimdKernels::Sse3::sinCosSpecial}),
                         [](const ::testing::TestParamInfo<SpecialFns>& i) { return std::string(i.param.name); });

// Signed big integer, enough for x - n pi/2 in fixed point.
struct Signed {
    bool negative = false;
    BigUint magnitude;
};
Signed minus(const BigUint& a, const BigUint& b) {
    return b < a ? Signed{false, a - b} : Signed{true, b - a};
}
// v * 2^shift as a signed integer (v a finite double, shift large enough).
Signed scaled(double v, int shift) {
    int e;
    const double m = std::frexp(std::fabs(v), &e); // |v| = m 2^e
    const uint64_t mant = static_cast<uint64_t>(std::ldexp(m, 53));
    const int k = e - 53 + shift;
    BigUint b(mant);
    b = k >= 0 ? b.shiftedLeft(k) : b / BigUint::power2(-k);
    return Signed{v < 0, b};
}
Signed add(const Signed& a, const Signed& b) {
    if (a.negative == b.negative) {
        return Signed{a.negative, a.magnitude + b.magnitude};
    }
    Signed d = minus(a.magnitude, b.magnitude);
    d.negative = d.negative != a.negative;
    return d;
}
double toDouble(const Signed& s, int shift) {
    const int len = s.magnitude.bitLength();
    const int from = len > 64 ? len - 64 : 0;
    const double top = static_cast<double>(s.magnitude.bits(from, len - from));
    return (s.negative ? -1 : 1) * std::ldexp(top, from - shift);
}

struct ReduceFns {
    const char* name;
    int32_t (*reduce)(double, double*);
};
void PrintTo(const ReduceFns& r, std::ostream* os) { *os << r.name; }

class ReduceLargeArgument : public ::testing::TestWithParam<ReduceFns> {};

constexpr int kFixedBits = 700;

const BigUint& fixedPi() {
    static const BigUint pi = scaledPi(kFixedBits);
    return pi;
}

// |out[0] + out[1] - (x - n pi/2)| for the n with n mod 4 = q nearest to
// x / (pi/2), in fixed point with kFixedBits fractional bits.
double reductionError(double x, const double out[2], int32_t q) {
    const Signed xs = scaled(x, kFixedBits + 1); // x * 2^(W+1): pi/2 * 2^(W+1) = pi * 2^W
    const Signed got = add(scaled(out[0], kFixedBits + 1), scaled(out[1], kFixedBits + 1));
    // n0 = floor(|x| / (pi/2)).
    const BigUint n0 = xs.magnitude / fixedPi();
    double best = 1e300;
    for (int d = -1; d <= 2; ++d) {
        const BigUint n = d >= 0 ? n0 + BigUint(static_cast<uint64_t>(d)) : n0 - BigUint(1);
        const int32_t nq = static_cast<int32_t>(x < 0 ? (4 - n.bits(0, 2)) & 3 : n.bits(0, 2));
        if (nq != q) {
            continue;
        }
        Signed want = minus(xs.magnitude, n * fixedPi()); // |x| - n pi/2
        if (x < 0) {
            want.negative = !want.negative;
        }
        Signed err = add(got, Signed{!want.negative, want.magnitude});
        best = std::min(best, std::fabs(toDouble(err, kFixedBits + 1)));
    }
    return best;
}

TEST_P(ReduceLargeArgument, WorkedExamples) {
    const ReduceFns& f = GetParam();
    const struct {
        float x;
        int32_t q;
        double r;
    } cases[] = {{131072.0f, 3, 0.0421032534}, {8388608.0f, 2, -0.446984433}, {1e20f, 0, 0.716271089},
                 {-7.77e25f, 3, -0.302899410}, {3e38f, 1, 0.505556938}};
    for (const auto& c : cases) {
        double out[2];
        EXPECT_EQ(f.reduce(c.x, out), c.q) << c.x;
        EXPECT_NEAR(out[0], c.r, 1e-9) << c.x;
        EXPECT_LE(reductionError(c.x, out, c.q), std::ldexp(1.0, -75)) << c.x;
    }
}

// Both sides of 2^23 and 2^30, and a sample of every binade from 2^17 up,
// floats and doubles: the remainder to within 2^-75 (the two-part pi/4 of
// the largest arguments holds about 79 bits), renormalised, in [-pi/4,
// pi/4] but for a rounding of the quadrant choice.
TEST_P(ReduceLargeArgument, MatchesExactIntegerReduction) {
    const ReduceFns& f = GetParam();
    std::vector<double> xs;
    for (double edge : {131072.0, 8388608.0, 1073741824.0}) {
        for (int d = -3; d <= 3; ++d) {
            xs.push_back(edge + d * (edge / 16777216.0));
            xs.push_back(std::nextafter(edge, d < 0 ? 0.0 : 1e300));
        }
    }
    Values gen(5);
    for (int e = 17; e < 128; ++e) {
        for (int k = 0; k < 6; ++k) {
            const double m = 1.0 + (gen.next() & 0x7FFFFF) / 8388608.0;
            xs.push_back(std::ldexp(m, e));
            xs.push_back(-static_cast<double>(static_cast<float>(std::ldexp(m, e))));
            xs.push_back(std::ldexp(m + gen.next() * 1e-17, e)); // a double with a full significand
        }
    }
    double most = 0;
    for (double x : xs) {
        double out[2];
        const int32_t q = f.reduce(x, out);
        ASSERT_GE(q, 0);
        ASSERT_LE(q, 3);
        const double err = reductionError(x, out, q);
        most = std::max(most, err);
        EXPECT_LE(err, std::ldexp(1.0, -75)) << x;
        EXPECT_EQ(out[0] + out[1], out[0]) << x;
        EXPECT_LE(std::fabs(out[0]), 0.7853981634 * (1 + 1e-6)) << x;
    }
    RecordProperty("max_error_log2", static_cast<int>(std::log2(most)));
}

// Infinities and NaNs have no remainder: NaN in both parts and quadrant 0,
// whatever the sign or payload.
TEST_P(ReduceLargeArgument, NonFiniteArgumentsGiveNaN) {
    const ReduceFns& f = GetParam();
    const uint64_t patterns[] = {0x7FF0000000000000ull, 0xFFF0000000000000ull, 0x7FF8000000000000ull,
                                 0xFFF8000000000000ull, 0x7FF0000000000001ull, 0x7FFFFFFFFFFFFFFFull};
    for (uint64_t b : patterns) {
        double x;
        std::memcpy(&x, &b, 8);
        double out[2] = {1.0, 1.0};
        EXPECT_EQ(f.reduce(x, out), 0) << std::hex << b;
        EXPECT_TRUE(std::isnan(out[0])) << std::hex << b;
        EXPECT_TRUE(std::isnan(out[1])) << std::hex << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, ReduceLargeArgument,
                         ::testing::Values(ReduceFns{"Sse41", SimdKernels::Sse41::reduceLargeArgument},
                                           ReduceFns{"Sse3", SimdKernels::Sse3::reduceLargeArgument}),
                         [](const ::testing::TestParamInfo<ReduceFns>& i) { return std::string(i.param.name); });

} // namespace
} // namespace kerneltest
