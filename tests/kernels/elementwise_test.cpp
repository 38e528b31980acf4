// Element-wise families of every set against scalar references, over the
// table of lengths, offsets and special values; arrays end against a guard
// page, and the bytes around them must stay as they were.

#include <gtest/gtest.h>

#include "tests/kernels/kernel_test_support.h"

namespace kerneltest {
namespace {

using Run = KernelStatus (*)(const SetFns&, float c, const float* a, const float* b, float* x, int32_t n);
using Ref = float (*)(float c, float a, float b, float x);
using Status = KernelStatus (*)(float c, const std::vector<float>& a, const std::vector<float>& x);

// One kernel under test with its scalar reference and the tolerances for comparing the two; each
// entry of the table below becomes one test per kernel set.
struct ElementwiseCase {
    const char* name;
    Run run;
    Ref ref;    // element result from the constant, the sources and the old x
    // How many of a and b the kernel reads (0, 1 or 2); the test fills and places all three arrays
    // whatever the count.
    int sources;
    float c;
    int maxUlps;          // 0: bit-exact
    bool nanPayloadExact; // selections and bit operations keep NaN payloads
    bool specials;        // mix the special values into the inputs
    Status status;        // expected warning; null: always 0
};

// Rounds a double result to float once. Computing +, -, *, / or sqrt of floats in double and
// rounding once gives the correctly rounded float result, because double carries more than twice
// float's precision plus two bits.
float r64(double v) { return static_cast<float>(v); }

// Expected status of sqrt: the warning when some element compares below zero. -0.0f and NaN both
// compare false, so neither of them sets it.
KernelStatus sqrtStatus(float, const std::vector<float>&, const std::vector<float>& x) {
    for (float v : x) {
        if (v < 0.0f) {
            return SimdKernels::kKernelSqrtOfNegative;
        }
    }
    return 0;
}


// Each run lambda adapts one kernel signature to Run and leaves unused arguments unnamed. Each ref
// lambda gets the element's old x, because the kernels work in place. mulAcc rounds the product to
// float before adding, so it models two separately rounded operations.
const ElementwiseCase kCases[] = {
    {"addConst", [](const SetFns& s, float c, const float*, const float*, float* x, int32_t n) { return s.addConst(c, x, n); },
     [](float c, float, float, float x) { return r64(static_cast<double>(x) + c); }, 0, 0.75f, 0, false, true, nullptr},
    {"addConstMinusZero", [](const SetFns& s, float c, const float*, const float*, float* x, int32_t n) { return s.addConst(c, x, n); },
     [](float, float, float, float x) { return x; }, 0, -0.0f, 0, true, true, nullptr},
    {"addConstNaN", [](const SetFns& s, float c, const float*, const float*, float* x, int32_t n) { return s.addConst(c, x, n); },
     [](float, float, float, float) { return fromBits(0x7FC00000u); }, 0, kNaN, 0, false, true, nullptr},
    {"mulConst", [](const SetFns& s, float c, const float*, const float*, float* x, int32_t n) { return s.mulConst(c, x, n); },
     [](float c, float, float, float x) { return r64(static_cast<double>(x) * c); }, 0, -1.375f, 0, false, true, nullptr},
    {"mulConstOne", [](const SetFns& s, float c, const float*, const float*, float* x, int32_t n) { return s.mulConst(c, x, n); },
     [](float, float, float, float x) { return x; }, 0, 1.0f, 0, true, true, nullptr},
    {"mulConstZero", [](const SetFns& s, float c, const float*, const float*, float* x, int32_t n) { return s.mulConst(c, x, n); },
     [](float, float, float, float) { return 0.0f; }, 0, 0.0f, 0, true, true, nullptr},
    {"mulConstMinusZero", [](const SetFns& s, float c, const float*, const float*, float* x, int32_t n) { return s.mulConst(c, x, n); },
     [](float, float, float, float) { return 0.0f; }, 0, -0.0f, 0, true, true, nullptr},
    {"mulConstNaN", [](const SetFns& s, float c, const float*, const float*, float* x, int32_t n) { return s.mulConst(c, x, n); },
     [](float, float, float, float) { return fromBits(0x7FC00000u); }, 0, kNaN, 0, false, true, nullptr},
    {"add", [](const SetFns& s, float, const float* a, const float*, float* x, int32_t n) { return s.add(a, x, n); },
     [](float, float a, float, float x) { return r64(static_cast<double>(x) + a); }, 1, 0, 0, false, true, nullptr},
    {"sub", [](const SetFns& s, float, const float* a, const float*, float* x, int32_t n) { return s.sub(a, x, n); },
     [](float, float a, float, float x) { return r64(static_cast<double>(x) - a); }, 1, 0, 0, false, true, nullptr},
    {"mul", [](const SetFns& s, float, const float* a, const float*, float* x, int32_t n) { return s.mul(a, x, n); },
     [](float, float a, float, float x) { return r64(static_cast<double>(x) * a); }, 1, 0, 0, false, true, nullptr},
    {"mulAcc", [](const SetFns& s, float, const float* a, const float* b, float* x, int32_t n) { return s.mulAcc(a, b, x, n); },
     [](float, float a, float b, float x) { return r64(static_cast<double>(r64(static_cast<double>(a) * b)) + x); }, 2, 0, 0,
     false, true, nullptr},
    {"abs", [](const SetFns& s, float, const float*, const float*, float* x, int32_t n) { return s.abs(x, n); },
     [](float, float, float, float x) { return fromBits(bits(x) & 0x7FFFFFFFu); }, 0, 0, 0, true, true, nullptr},
    {"maxElementwise", [](const SetFns& s, float, const float* a, const float*, float* x, int32_t n) { return s.maxElementwise(a, x, n); },
     [](float, float a, float, float x) { return a > x ? a : x; }, 1, 0, 0, true, true, nullptr},
    {"thresholdBelowZero", [](const SetFns& s, float, const float*, const float*, float* x, int32_t n) { return s.thresholdBelow(x, n, 0.0f, 0.0f); },
     [](float, float, float, float x) { return 0.0f <= x ? x : 0.0f; }, 0, 0, 0, true, true, nullptr},
    {"thresholdBelow", [](const SetFns& s, float, const float*, const float*, float* x, int32_t n) { return s.thresholdBelow(x, n, 0.5f, -9.0f); },
     [](float, float, float, float x) { return 0.5f <= x ? x : -9.0f; }, 0, 0, 0, true, true, nullptr},
    {"thresholdBelowNaNLevel", [](const SetFns& s, float, const float*, const float*, float* x, int32_t n) { return s.thresholdBelow(x, n, kNaN, 3.0f); },
     [](float, float, float, float) { return 3.0f; }, 0, 0, 0, true, true, nullptr},
    {"thresholdAbove", [](const SetFns& s, float, const float*, const float*, float* x, int32_t n) { return s.thresholdAbove(x, n, 1.0f, -7.0f); },
     [](float, float, float, float x) { return x > 1.0f ? -7.0f : x; }, 0, 0, 0, true, true, nullptr},
    {"thresholdAboveNaNLevel", [](const SetFns& s, float, const float*, const float*, float* x, int32_t n) { return s.thresholdAbove(x, n, kNaN, 5.0f); },
     [](float, float, float, float x) { return x; }, 0, 0, 0, true, true, nullptr},
    // Estimate path of division: q0 (1 + e + e^2) leaves about e^3 (2^-34)
    // plus the rounding of the last steps: within 2 ulps of the rounded quotient.
    {"divOrdinary", [](const SetFns& s, float, const float* a, const float*, float* x, int32_t n) { return s.div(a, x, n); },
     [](float, float a, float, float x) { return r64(static_cast<double>(x) / a); }, 1, 0, 2, false, false, nullptr},
    // Special elements (zero, negative, NaN, infinite, denormal) are exact;
    // their neighbours may be on either path. One Newton step leaves a
    // relative error of about 1.5 e^2 (e <= 1.5 * 2^-12 for the estimate),
    // near 3.4 * 2^-24, plus the rounding of four operations: 5 ulps.
    {"sqrt", [](const SetFns& s, float, const float*, const float*, float* x, int32_t n) { return s.sqrt(x, n); },
     [](float, float, float, float x) { return x < 0 ? fromBits(0x7FC00000u) : x == 0 ? x : r64(std::sqrt(static_cast<double>(x))); },
     0, 0, 5, false, true, sqrtStatus},
    {"sqrtPositive", [](const SetFns& s, float, const float*, const float*, float* x, int32_t n) { return s.sqrt(x, n); },
     [](float, float, float, float x) { return r64(std::sqrt(static_cast<double>(x))); }, 0, 0, 5, false, false, nullptr},
};

// Inputs the estimate paths never handle: their results must be exact.
bool isSpecial(float v) { return !std::isnormal(v) || v < 0.0f; }

struct Param {
    const ElementwiseCase* c;
    const SetFns* set;
};
// Lets gtest show a parameter as its case and set names in failure messages instead of raw bytes.
void PrintTo(const Param& p, std::ostream* os) { *os << p.c->name << " " << p.set->name; }

class Elementwise : public ::testing::TestWithParam<Param> {};

TEST_P(Elementwise, MatchesReferenceOverTable) {
    const ElementwiseCase& tc = *GetParam().c;
    const SetFns& set = *GetParam().set;
    // sqrtPositive has specials off, so with this flag every input comes from gen.positive() and
    // the reference never meets a negative value.
    const bool positiveOnly = std::string(tc.name) == "sqrtPositive";
    for (int32_t n : tableLengths()) {
        for (const Placement& where : placements()) {
            SCOPED_TRACE(std::string(tc.name) + " n=" + std::to_string(n) + " " + where.describe());
            // The seed depends on length and placement, so each combination gets its own
            // reproducible data. For example, n = 5 at offset 4 next to the guard gives 5*31 + 4 +
            // 7 = 166.
            Values gen(static_cast<uint32_t>(n * 31 + where.offsetBytes + (where.atGuard ? 7 : 0)));
            const auto& sp = specialValues();
            auto fill = [&](std::vector<float>& v, int salt) {
                for (int32_t i = 0; i < n; ++i) {
                    // With specials on, one element in five is a special value, and the salt
                    // shifts which one. x takes indices 2, 7, ..., a takes 1, 6, ... and b takes
                    // 4, 9, ..., so specials of different arrays never share an index. The pick
                    // (i*7 + salt) mod the table size also varies along the array.
                    if (tc.specials && (i + salt) % 5 == 2) {
                        v[i] = sp[(static_cast<size_t>(i) * 7 + salt) % sp.size()];
                    } else {
                        v[i] = positiveOnly ? gen.positive() : gen.ordinary();
                    }
                }
            };
            // Host copies that stay unchanged: the expected status and the reference read these,
            // not the placed arrays that the kernel overwrites.
            std::vector<float> x(n), a(n), b(n);
            fill(x, 0);
            fill(a, 1);
            fill(b, 3);
            PlacedArray px(n, where);
            // When x is float-aligned, source a goes to another alignment: offset 0 becomes 12 and
            // 24 becomes 4. An offset that is not a multiple of 4 is kept, and b shares x's
            // placement.
            const Placement other{where.offsetBytes % 4 ? where.offsetBytes : (where.offsetBytes + 12) % 32, where.atGuard};
            PlacedArray pa(n, other), pb(n, where);
            px.load(x);
            pa.load(a);
            pb.load(b);
            // Computed from the host copies before the run, since x is overwritten in place.
            const KernelStatus expectedStatus = tc.status ? tc.status(tc.c, a, x) : 0;
            // All three pointers are passed; the lambdas of cases with fewer sources ignore the
            // rest.
            ASSERT_EQ(tc.run(set, tc.c, pa.data(), pb.data(), px.data(), n), expectedStatus);
            const std::vector<float> out = px.read();
            // The bytes around the destination must be unchanged, and source a must read back
            // exactly as it was loaded.
            ASSERT_TRUE(px.canariesIntact());
            ASSERT_EQ(pa.read(), a) << "source changed";
            for (int32_t i = 0; i < n; ++i) {
                const float want = tc.ref(tc.c, a[i], b[i], x[i]);
                const float got = out[i];
                SCOPED_TRACE("element " + std::to_string(i));
                // A NaN reference only requires a NaN result unless the case keeps payloads. Bits
                // must match for bit-exact cases and for special x inputs when specials are mixed
                // in. They must also match for NaN or infinite references, where an ulp distance
                // means nothing. Everything else needs the same sign and at most maxUlps units.
                if (std::isnan(want) && !tc.nanPayloadExact) {
                    ASSERT_TRUE(std::isnan(got)) << got;
                } else if (tc.maxUlps == 0 || (tc.specials && isSpecial(x[i])) || std::isnan(want) || std::isinf(want)) {
                    ASSERT_EQ(bits(got), bits(want)) << got << " vs " << want;
                } else {
                    ASSERT_EQ(std::signbit(got), std::signbit(want));
                    ASSERT_LE(ulps(got, want), tc.maxUlps) << got << " vs " << want;
                }
            }
        }
    }
}

// Every case crossed with every kernel set, so each pair runs as its own named test.
std::vector<Param> allParams() {
    std::vector<Param> p;
    for (const auto& c : kCases) {
        for (const auto& s : allSets()) {
            p.push_back({&c, &s});
        }
    }
    return p;
}

// Test names are the case and set names joined by an underscore; gtest requires them to be unique
// and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kernels, Elementwise, ::testing::ValuesIn(allParams()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             return std::string(info.param.c->name) + "_" + info.param.set->name;
                         });

} // namespace
} // namespace kerneltest
