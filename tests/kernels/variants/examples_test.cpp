// Hand-checked facts for each family, on every member: small inputs with
// their results worked out by hand, independent of the harness oracles.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/elementwise.h"
#include "tests/kernels/variants/values.h"

namespace varianttest {
namespace {

using SimdKernels::ComplexF32;
using SimdKernels::ComplexF64;
using SimdKernels::ComplexI16;

// Runs `call(member, src, dst, n)` on a copy of `in` for every member of
// `family`, out of place and with dst == src, and compares bit for bit.
template <class T, class Call>
void expectEvery(const char* family, const std::vector<T>& in, const std::vector<T>& expected, Call call) {
    // An empty member list would leave every check below vacuous, so the test stops here.
    const std::vector<Member> members = membersOf(family);
    ASSERT_FALSE(members.empty()) << family;
    // Families with InPlace in their name take no separate source, so they run only with dst ==
    // src; the others run both ways.
    const bool inPlaceForm = std::string(family).find("InPlace") != std::string::npos;
    for (const Member& m : members) {
        for (bool aliased : {false, true}) {
            if (inPlaceForm && !aliased) {
                continue;
            }
            // Each run starts from a fresh copy of the input, so an in-place call never sees an
            // earlier run's results.
            std::vector<T> src = in, dst(in.size());
            T* d = aliased ? src.data() : dst.data();
            call(m, src.data(), d, static_cast<int32_t>(in.size()));
            for (size_t i = 0; i < in.size(); ++i) {
                // The comparison is bit for bit, so -0 against +0, or two different NaNs, count as
                // mismatches.
                EXPECT_TRUE(sameBits(d[i], expected[i]))
                    << m.qualifiedName() << (aliased ? " in place" : "") << ": element " << i << " " << describe(in[i])
                    << " gave " << describe(d[i]) << ", expected " << describe(expected[i]);
            }
        }
    }
}

TEST(Examples, LevelClamps) {
    using I16 = void (*)(int16_t, const int16_t*, int16_t*, int32_t, int32_t);
    const std::vector<int16_t> x = {50, 150, -200, 100};
    // Mode 1 pulls 150 down to the level 100; 50, -200 and 100 stay.
    expectEvery<int16_t>(
        "clampI16", x, {50, 100, -200, 100},
        [](const Member& m, const int16_t* s, int16_t* d, int32_t n) { m.as<I16>()(100, s, d, n, 1); });
    // Mode 0 lifts 50 and -200 up to 100; 150 stays.
    expectEvery<int16_t>(
        "clampI16", x, {100, 150, 100, 100},
        [](const Member& m, const int16_t* s, int16_t* d, int32_t n) { m.as<I16>()(100, s, d, n, 0); });
    // Mode 2 on int16 is expected to give the same results as mode 1.
    expectEvery<int16_t>(
        "clampI16", x, {50, 100, -200, 100},
        [](const Member& m, const int16_t* s, int16_t* d, int32_t n) { m.as<I16>()(100, s, d, n, 2); });
    using F = void (*)(const float*, const float*, float*, int32_t, int32_t);
    const float two = 2.0f;
    // With mode 2 the float family lifts 1 to the level 2, keeps 3 and replaces NaN by the level.
    expectEvery<float>("clamp", {1.0f, 3.0f, kNaNf}, {2.0f, 3.0f, 2.0f},
                       [&](const Member& m, const float* s, float* d, int32_t n) { m.as<F>()(&two, s, d, n, 2); });
    using D = void (*)(const double*, const double*, double*, int32_t, int32_t);
    const double one = 1.0;
    // Mode 1 on doubles lowers 2 to the level 1 and also replaces NaN by it; -3, 1 and 0.5 stay.
    expectEvery<double>("clampF64", {kNaN, 2.0, -3.0, 1.0, 0.5}, {1.0, 1.0, -3.0, 1.0, 0.5},
                        [&](const Member& m, const double* s, double* d, int32_t n) { m.as<D>()(&one, s, d, n, 1); });
    using B = void (*)(const int32_t*, int32_t*, int32_t, int32_t);
    // Everything below -5 is raised, INT32_MIN included; -5 and 3 stay.
    expectEvery<int32_t>("clampBelowI32", {-7, -5, 3, INT32_MIN}, {-5, -5, 3, -5},
                         [](const Member& m, const int32_t* s, int32_t* d, int32_t n) { m.as<B>()(s, d, n, -5); });
}

TEST(Examples, MagnitudeClampsInt16) {
    using Fn = void (*)(int16_t, const ComplexI16*, ComplexI16*, int32_t, int32_t);
    // Binds level and mode, so each call below names only its data.
    auto with = [](int16_t level, int32_t mode) {
        return
            [=](const Member& m, const ComplexI16* s, ComplexI16* d, int32_t n) { m.as<Fn>()(level, s, d, n, mode); };
    };
    // Mode 1 scales anything longer than 5 back onto the circle: (6, 8) has length 10, and half of
    // it is (3, 4). (3, 4) lies on the level and (0, 0) inside it, so both stay.
    expectEvery<ComplexI16>("clampMagnitudeComplexI16", {{3, 4}, {6, 8}, {-6, 8}, {0, 0}},
                            {{3, 4}, {3, 4}, {-3, 4}, {0, 0}}, with(5, 1));
    // 3.5355 rounded away from zero.
    expectEvery<ComplexI16>("clampMagnitudeComplexI16", {{0, 0}, {1, 1}, {3, 4}}, {{5, 0}, {4, 4}, {3, 4}}, with(5, 0));
    // A level of -32768 still lifts (1, 0) in mode 0, to the int16 maximum 32767 on the real axis.
    expectEvery<ComplexI16>("clampMagnitudeComplexI16", {{1, 0}}, {{32767, 0}}, with(-32768, 0));
    // A zero level leaves every element unchanged, (0, 0) included.
    expectEvery<ComplexI16>("clampMagnitudeComplexI16", {{1, 0}, {0, 0}, {-3, 2}}, {{1, 0}, {0, 0}, {-3, 2}},
                            with(0, 0));
    // (-32768, -32768) has length 32768√2 ≈ 46341. Scaling by 100/46341 gives about -70.7 per
    // part, and the expected -70 is that value moved toward zero. The squares sum to 2^31, past
    // the int32 range.
    expectEvery<ComplexI16>("clampMagnitudeComplexI16", {{-32768, -32768}}, {{-70, -70}}, with(100, 1));
}

TEST(Examples, MagnitudeClampsDouble) {
    using Fn = void (*)(const double*, const ComplexF64*, ComplexF64*, int32_t, int32_t);
    const double level = 2.0;
    // Expected parts are written as part × sqrt(level² / |z|²), with |z|² = 25 and level² = 4,
    // because the comparison is bit for bit.
    const ComplexF64 scaled{3.0 * std::sqrt(4.0 / 25.0), 4.0 * std::sqrt(4.0 / 25.0)}; // (1.2, 1.6)
    // In mode 1, (0.3, 0.4) has length 0.5, under the level, and is copied.
    expectEvery<ComplexF64>(
        "clampMagnitudeComplexF64", {{3.0, 4.0}, {0.3, 0.4}}, {scaled, {0.3, 0.4}},
        [&](const Member& m, const ComplexF64* s, ComplexF64* d, int32_t n) { m.as<Fn>()(&level, s, d, n, 1); });
    // Mode 0 lifts short elements. f is the factor that takes length 0.5 to 2 (about 4), computed
    // from the same double sum of squares the expected bits depend on.
    const double f = std::sqrt(4.0 / (0.3 * 0.3 + 0.4 * 0.4));
    // (0, -0) has no direction, so it lands on the real axis at the level, keeping its imaginary
    // -0; (3, 4), of length 5, stays.
    expectEvery<ComplexF64>(
        "clampMagnitudeComplexF64", {{0.0, -0.0}, {0.3, 0.4}, {3.0, 4.0}},
        {{2.0, -0.0}, {0.3 * f, 0.4 * f}, {3.0, 4.0}},
        [&](const Member& m, const ComplexF64* s, ComplexF64* d, int32_t n) { m.as<Fn>()(&level, s, d, n, 0); });
    // Squares that leave the double range land on the level: (3e200, 4e200)
    // overflows m2, (3e-170, 4e-170) underflows it.
    for (const Member& m : membersOf("clampMagnitudeComplexF64")) {
        const ComplexF64 big[2] = {{3e200, 4e200}, {-3e-170, 4e-170}};
        ComplexF64 clamped[2];
        m.as<Fn>()(&level, big, clamped, 2, 1);
        EXPECT_NEAR(clamped[0].re, 1.2, 1e-15) << m.qualifiedName();
        EXPECT_NEAR(clamped[0].im, 1.6, 1e-15) << m.qualifiedName();
        EXPECT_EQ(clamped[1].re, -3e-170) << "below the level: copied";
        // A subnormal m2 (9e-320 + 1.6e-319) is rescaled; one that underflows
        // to zero keeps the stated (level, im).
        const ComplexF64 in[3] = {{-3e-160, 4e-160}, {6e150, 8e150}, {-3e-170, 4e-170}};
        ComplexF64 out[3];
        m.as<Fn>()(&level, in, out, 3, 0);
        EXPECT_EQ(out[2].re, 2.0);
        EXPECT_EQ(out[2].im, 4e-170);
        EXPECT_NEAR(out[0].re, -1.2, 1e-15) << m.qualifiedName();
        EXPECT_NEAR(out[0].im, 1.6, 1e-15) << m.qualifiedName();
        // (6e150, 8e150) has squares summing to 1e302, which is finite, and a length of 1e151,
        // above the level, so mode 0 copies it.
        EXPECT_EQ(out[1].re, 6e150);
        const double huge = 1e200;
        // The first element, of length 5e-160, is raised to length 1e200, so -3e-160 becomes
        // -6e199. The second, of length 1e151, is raised the same way, so 8e150 becomes 8e199.
        m.as<Fn>()(&huge, in, out, 2, 0); // L2 overflows
        // Ratios are checked rather than absolute tolerances, since the values are near 1e200.
        EXPECT_NEAR(out[0].re / -6e199, 1.0, 1e-15) << m.qualifiedName();
        EXPECT_NEAR(out[1].im / 8e199, 1.0, 1e-15) << m.qualifiedName();
    }
}

TEST(Examples, ValueThresholds) {
    using D = void (*)(const double*, double*, int32_t, const double*, const double*);
    const std::vector<double> x = {-0.5, 0.0, kNaN, 2.0};
    const double zero = 0.0, minusOne = -1.0, nine = 9.0;
    // Below level 0, -0.5 and NaN take the value -1; 0 is not below 0 and stays.
    expectEvery<double>(
        "thresholdBelowF64", x, {-1.0, 0.0, -1.0, 2.0},
        [&](const Member& m, const double* s, double* d, int32_t n) { m.as<D>()(s, d, n, &zero, &minusOne); });
    // Above level 0, only 2 takes the value 9. NaN is kept here, while the below form replaced it.
    expectEvery<double>(
        "thresholdAboveF64", x, {-0.5, 0.0, kNaN, 9.0},
        [&](const Member& m, const double* s, double* d, int32_t n) { m.as<D>()(s, d, n, &zero, &nine); });
    using I = void (*)(const int16_t*, int16_t*, int32_t, int16_t, int16_t);
    // -4 and -32768 are replaced by 0; -3 lies on the level and stays.
    expectEvery<int16_t>("thresholdBelowI16", {-4, -3, 5, -32768}, {0, -3, 5, 0},
                         [](const Member& m, const int16_t* s, int16_t* d, int32_t n) { m.as<I>()(s, d, n, -3, 0); });
    using C = void (*)(const ComplexI16*, ComplexI16*, int32_t, int16_t, const ComplexI16*);
    const ComplexI16 seven{7, 7};
    // (3, 4) has length exactly 5 and stays; (3, 3), of length √18 ≈ 4.24, becomes (7, 7).
    expectEvery<ComplexI16>(
        "thresholdBelowComplexI16", {{3, 4}, {3, 3}}, {{3, 4}, {7, 7}},
        [&](const Member& m, const ComplexI16* s, ComplexI16* d, int32_t n) { m.as<C>()(s, d, n, 5, &seven); });
    // With level 0 nothing is below, not even (0, 0).
    expectEvery<ComplexI16>(
        "thresholdBelowComplexI16", {{3, 4}, {0, 0}}, {{3, 4}, {0, 0}},
        [&](const Member& m, const ComplexI16* s, ComplexI16* d, int32_t n) { m.as<C>()(s, d, n, 0, &seven); });
    // The squares of (-32768, -32768) sum to 2^31, one past INT32_MAX, and still count as above
    // 100. (60, 80) lies on 100 and stays.
    expectEvery<ComplexI16>(
        "thresholdAboveComplexI16", {{-32768, -32768}, {60, 80}}, {{7, 7}, {60, 80}},
        [&](const Member& m, const ComplexI16* s, ComplexI16* d, int32_t n) { m.as<C>()(s, d, n, 100, &seven); });
    using CD = void (*)(const ComplexF64*, ComplexF64*, int32_t, const double*, const ComplexF64*);
    const ComplexF64 v{-1, -2};
    const double level = 1.0, huge = 1e200;
    // Above level 1, (3, 0) and the NaN element take v; (0.5, 0) stays.
    expectEvery<ComplexF64>(
        "thresholdAboveComplexF64", {{3, 0}, {0.5, 0}, {kNaN, 0}}, {v, {0.5, 0}, v},
        [&](const Member& m, const ComplexF64* s, ComplexF64* d, int32_t n) { m.as<CD>()(s, d, n, &level, &v); });
    // Below level 1, the NaN element stays and (0.5, 0) takes v, so NaN is treated as above in
    // both complex double forms.
    expectEvery<ComplexF64>(
        "thresholdBelowComplexF64", {{kNaN, 0}, {0.5, 0}}, {{kNaN, 0}, v},
        [&](const Member& m, const ComplexF64* s, ComplexF64* d, int32_t n) { m.as<CD>()(s, d, n, &level, &v); });
    // L2 = +inf and m2 = +inf: the below form keeps (1e199, 0), as the
    // squares compare.
    expectEvery<ComplexF64>(
        "thresholdBelowComplexF64", {{1e199, 0}, {1, 0}}, {{1e199, 0}, v},
        [&](const Member& m, const ComplexF64* s, ComplexF64* d, int32_t n) { m.as<CD>()(s, d, n, &huge, &v); });
}

TEST(Examples, TwoSidedThresholds) {
    using F = void (*)(float*, int32_t, const float*, const float*, const float*, const float*);
    const float lo = 0, vlo = -1, hi = 10, vhi = 99;
    // Both sides are strict: 0 and 10 stay, -5 becomes -1, 15 becomes 99, and NaN takes the low
    // value -1.
    expectEvery<float>(
        "thresholdBelowAboveInPlace", {-5, 0, 5, 10, 15, kNaNf}, {-1, 0, 5, 10, 99, -1},
        [&](const Member& m, const float*, float* d, int32_t n) { m.as<F>()(d, n, &lo, &vlo, &hi, &vhi); });
    using I = void (*)(const int16_t*, int16_t*, int32_t, int16_t, int16_t, int16_t, int16_t);
    // The int16 extremes are pulled in to -100 and 100.
    expectEvery<int16_t>(
        "thresholdBelowAboveI16", {-32768, 32767, 7, -100}, {-100, 100, 7, -100},
        [](const Member& m, const int16_t* s, int16_t* d, int32_t n) { m.as<I>()(s, d, n, -100, -100, 100, 100); });
    // With equal levels, 4 is below 5 and 6 is above it, while 5 itself stays.
    expectEvery<int16_t>(
        "thresholdBelowAboveI16", {4, 5, 6}, {0, 5, 10},
        [](const Member& m, const int16_t* s, int16_t* d, int32_t n) { m.as<I>()(s, d, n, 5, 0, 5, 10); });
    // Levels in the wrong order: below the low one and above the high one
    // at once takes the low value, not a mixture of both values' bits.
    expectEvery<int16_t>(
        "thresholdBelowAboveI16", {5, 20, -20}, {0x0F0F, 0x0F0F, 0x0F0F},
        [](const Member& m, const int16_t* s, int16_t* d, int32_t n) { m.as<I>()(s, d, n, 30, 0x0F0F, -30, 0x7070); });
    using D = void (*)(const double*, double*, int32_t, const double*, const double*, const double*, const double*);
    const double dlo = 10, dvlo = 1, dhi = 0, dvhi = 2;
    // The low level 10 lies above the high level 0. 5 and NaN take the low value 1; 20 is not
    // below 10 and takes the high value 2.
    expectEvery<double>(
        "thresholdBelowAboveF64", {5, kNaN, 20}, {1, 1, 2},
        [&](const Member& m, const double* s, double* d, int32_t n) { m.as<D>()(s, d, n, &dlo, &dvlo, &dhi, &dvhi); });
}

TEST(Examples, IntegerAndAbsoluteThresholds) {
    using A = void (*)(const int32_t*, int32_t*, int32_t, int32_t);
    // 7 is lowered to 5; 5 and -3 stay.
    expectEvery<int32_t>("clampAboveI32", {7, 5, -3}, {5, 5, -3},
                         [](const Member& m, const int32_t* s, int32_t* d, int32_t n) { m.as<A>()(s, d, n, 5); });
    using T = void (*)(const int32_t*, int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t);
    // Levels -1 and 1 are strict, so -1, 0 and 1 stay; -5 and 5 take -100 and 100.
    expectEvery<int32_t>(
        "thresholdBelowAboveI32", {-5, -1, 0, 1, 5}, {-100, -1, 0, 1, 100},
        [](const Member& m, const int32_t* s, int32_t* d, int32_t n) { m.as<T>()(s, d, n, -1, -100, 1, 100); });
    using F = void (*)(const float*, float*, int32_t, const float*);
    const float two = 2.0f, zero = 0.0f, one = 1.0f;
    // Magnitudes under 2 take the level with the input's sign: ±0.5, ±0 and ±NaN become ±2, while
    // ±3 stay.
    expectEvery<float>("thresholdBelowAbs", {0.5f, -0.5f, 3, -3, 0.0f, -0.0f, kNaNf, -kNaNf},
                       {2, -2, 3, -3, 2, -2, 2, -2},
                       [&](const Member& m, const float* s, float* d, int32_t n) { m.as<F>()(s, d, n, &two); });
    // With a zero level the expected results turn -1 and -0 into +0 and keep 2.
    expectEvery<float>("thresholdBelowAbs", {-1, 2, -0.0f}, {0.0f, 2, 0.0f},
                       [&](const Member& m, const float* s, float* d, int32_t n) { m.as<F>()(s, d, n, &zero); });
    // Magnitudes above 1 take 1 with their sign; 0.5 stays and NaN becomes +1.
    expectEvery<float>("thresholdAboveAbs", {0.5f, 2, -2, kNaNf}, {0.5f, 1, -1, 1},
                       [&](const Member& m, const float* s, float* d, int32_t n) { m.as<F>()(s, d, n, &one); });
    using I = void (*)(const int16_t*, int16_t*, int32_t, int32_t);
    // 5 and -5 become ±100 with their sign and 0 becomes +100. ±200 stay, and so does -32768,
    // whose magnitude int16 cannot hold.
    expectEvery<int16_t>("thresholdBelowAbsI16", {0, 5, -5, 200, -200, -32768}, {100, 100, -100, 200, -200, -32768},
                         [](const Member& m, const int16_t* s, int16_t* d, int32_t n) { m.as<I>()(s, d, n, 100); });
    // With level 0, every element is expected to become 0, 32767 included.
    expectEvery<int16_t>("thresholdBelowAbsI16", {0, 5, -5, 32767}, {0, 0, 0, 0},
                         [](const Member& m, const int16_t* s, int16_t* d, int32_t n) { m.as<I>()(s, d, n, 0); });
    // At level 32767, -32768 is one past it in magnitude and becomes -32767.
    expectEvery<int16_t>("thresholdAboveAbsI16", {-32768, 32767}, {-32767, 32767},
                         [](const Member& m, const int16_t* s, int16_t* d, int32_t n) { m.as<I>()(s, d, n, 32767); });
    // In the int32 form, 0 and 7 become 100 and -5 becomes -100.
    expectEvery<int32_t>("thresholdBelowAbsI32", {0, -5, 7}, {100, -100, 100},
                         [](const Member& m, const int32_t* s, int32_t* d, int32_t n) { m.as<A>()(s, d, n, 100); });
    // Level 0 in the int32 form leaves all three elements unchanged, unlike the int16 form above.
    expectEvery<int32_t>("thresholdBelowAbsI32", {0, -5, 7}, {0, -5, 7},
                         [](const Member& m, const int32_t* s, int32_t* d, int32_t n) { m.as<A>()(s, d, n, 0); });
}

// The head of the in-place int32 clamp (1 to 3 elements, as the array
// starts 4, 8 or 12 bytes before a page boundary) holds unchanged values on
// a read-only page; the rest, on the writable page after it, needs stores.
TEST(Examples, ClampAboveI32InPlaceStoresNoUnchangedHeadElement) {
    using Fn = void (*)(int32_t*, int32_t, int32_t);
    // The page size comes from the system, so the boundary below falls exactly between the arena's
    // two pages.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    GuardedArena arena(2 * page);
    // This is the start of the second page; the first page is made read-only during each call.
    char* const boundary = arena.begin() + page;
    FaultCatcher catcher;
    constexpr int32_t kLevel = 5;
    for (const Member& m : membersOf("clampAboveI32InPlace")) {
        for (size_t n : {size_t{17}, size_t{18}}) {
            for (size_t head : {size_t{1}, size_t{2}, size_t{3}}) {
                // x begins head elements before the boundary, so exactly those elements lie on the
                // first page.
                int32_t* const x = reinterpret_cast<int32_t*>(boundary - 4 * head);
                std::vector<int32_t> in(n);
                for (size_t i = 0; i < n; ++i) {
                    const int32_t k = static_cast<int32_t>(i);
                    // The head values 5, 3 and 1 are at or under the level, so min leaves them
                    // alone. After the head, every third element is level + 1 + i and needs a
                    // store, and the others are i - 9.
                    in[i] = i < head ? kLevel - 2 * k : (i % 3 == 0 ? kLevel + 1 + k : k - 9);
                }
                std::memcpy(x, in.data(), n * sizeof(int32_t));
                // From here a store into the head faults, and catcher.run reports it by returning
                // false.
                ASSERT_EQ(mprotect(arena.begin(), page, PROT_READ), 0);
                const bool ok = catcher.run([&] { m.as<Fn>()(x, static_cast<int32_t>(n), kLevel); });
                // Writability comes back before any check, so the next iteration's memcpy into the
                // head can succeed.
                ASSERT_EQ(mprotect(arena.begin(), page, PROT_READ | PROT_WRITE), 0);
                EXPECT_TRUE(ok) << m.qualifiedName() << ": a store into the unchanged head, n=" << n << ", head of "
                                << head;
                if (!ok) {
                    continue; // the call stopped at the fault
                }
                for (size_t i = 0; i < n; ++i) {
                    // The expected result is min(value, level) for every element, head and tail
                    // alike.
                    EXPECT_EQ(x[i], std::min(in[i], kLevel))
                        << m.qualifiedName() << ", n=" << n << ", head of " << head << ", element " << i;
                }
            }
        }
    }
}

TEST(Examples, ComplexFloatThresholds) {
    using T = void (*)(const ComplexF32*, ComplexF32*, int32_t, const float*, const ComplexF32*);
    const ComplexF32 v{9, 9};
    const float zero = 0, three = 3, minusThree = -3, five = 5;
    // Level 0: nothing is below it, so both elements stay.
    expectEvery<ComplexF32>(
        "thresholdBelowComplexF32", {{0, 0}, {1, 2}}, {{0, 0}, {1, 2}},
        [&](const Member& m, const ComplexF32* s, ComplexF32* d, int32_t n) { m.as<T>()(s, d, n, &zero, &v); });
    // Above level 0, (1, 2) and the NaN element take v; (0, 0) is not above zero.
    expectEvery<ComplexF32>(
        "thresholdAboveComplexF32", {{0, 0}, {1, 2}, {kNaNf, 0}}, {{0, 0}, v, v},
        [&](const Member& m, const ComplexF32* s, ComplexF32* d, int32_t n) { m.as<T>()(s, d, n, &zero, &v); });
    // Levels 3 and -3 are expected to act alike in the below form.
    for (const float* level : {&three, &minusThree}) {
        // (1, 2) has length √5, under 3, and takes v. (3, 0) lies on the level, and (2, 3), of
        // length √13, is above it.
        expectEvery<ComplexF32>(
            "thresholdBelowComplexF32", {{1, 2}, {3, 0}, {2, 3}}, {v, {3, 0}, {2, 3}},
            [&](const Member& m, const ComplexF32* s, ComplexF32* d, int32_t n) { m.as<T>()(s, d, n, level, &v); });
    }
    // (3, 4) lies exactly on level 5, so neither form replaces it.
    for (const char* f : {"thresholdBelowComplexF32", "thresholdAboveComplexF32"}) {
        expectEvery<ComplexF32>(
            f, {{3, 4}}, {{3, 4}},
            [&](const Member& m, const ComplexF32* s, ComplexF32* d, int32_t n) { m.as<T>()(s, d, n, &five, &v); });
    }
}

TEST(Examples, ComplexFloatClamps) {
    using Fn = void (*)(const float*, ComplexF32*, int32_t, int32_t);
    for (const Member& m : membersOf("clampMagnitudeComplexF32InPlace")) {
        const float one = 1, two = 2, five = 5;
        ComplexF32 a[2] = {{3, 4}, {0.3f, 0.4f}};
        // In mode 1 with level 1, (3, 4), of length 5, shrinks to (0.6, 0.8).
        m.as<Fn>()(&one, a, 2, 1);
        EXPECT_NEAR(a[0].re, 0.6f, 1e-6f);
        EXPECT_NEAR(a[0].im, 0.8f, 1e-6f);
        EXPECT_NEAR(a[1].re, 0.3f, 1e-6f) << "multiplied by a factor near 1";
        ComplexF32 b[4] = {{0, 0}, {0.3f, 0.4f}, {-0.0f, -0.0f}, {3, 4}};
        // Modes 0 and 7 are expected to behave alike, both lifting short elements.
        for (int32_t mode : {0, 7}) {
            ComplexF32 c[4] = {b[0], b[1], b[2], b[3]};
            // At level 2, (0, 0) and (-0, -0) go to the real axis at 2, (0.3, 0.4) grows to (1.2,
            // 1.6), and (3, 4) stays.
            m.as<Fn>()(&two, c, 4, mode);
            EXPECT_NEAR(c[0].re, 2.0f, 2e-6f) << m.qualifiedName() << " mode " << mode;
            EXPECT_EQ(c[0].im, 0.0f);
            EXPECT_NEAR(c[1].re, 1.2f, 2e-6f);
            EXPECT_NEAR(c[1].im, 1.6f, 2e-6f);
            EXPECT_NEAR(c[2].re, 2.0f, 2e-6f);
            EXPECT_TRUE(std::signbit(c[2].im)) << "(-0, -0) keeps its imaginary sign";
            EXPECT_NEAR(c[3].re, 3.0f, 3e-6f);
        }
        ComplexF32 d[1] = {{3, 4}};
        // Both modes are applied in turn to an element lying exactly on the level.
        m.as<Fn>()(&five, d, 1, 1);
        m.as<Fn>()(&five, d, 1, 0);
        EXPECT_EQ(d[0].re, 3.0f) << "on the level: untouched";
        EXPECT_EQ(d[0].im, 4.0f);
        // Parts whose squares overflow the float range still land on the level.
        ComplexF32 e[2] = {{3e19f, -4e19f}, {1e-30f, 0}};
        // The squares 9e38 and 1.6e39 exceed the float maximum of about 3.4e38, yet the expected
        // result is the 3:4 direction at length 1.
        m.as<Fn>()(&one, e, 2, 1);
        EXPECT_NEAR(e[0].re, 0.6f, 1e-6f);
        EXPECT_NEAR(e[0].im, -0.8f, 1e-6f);
        m.as<Fn>()(&one, e + 1, 1, 0);
        EXPECT_NEAR(e[1].re, 1.0f, 1e-6f) << "a square below the float range counts as zero: level added";
    }
}

// Flagged lanes with infinite parts keep the direction those parts give and
// land on |level|: one infinite part points along its axis, two along the
// diagonal of their signs. Five lanes: a group of four and a single one.
TEST(Examples, ComplexFloatClampsOfInfiniteParts) {
    using InPlace = void (*)(const float*, ComplexF32*, int32_t, int32_t);
    using OutOfPlace = void (*)(const float*, const ComplexF32*, ComplexF32*, int32_t, int32_t);
    const float halfRoot2 = 0.70710677f; // 1/sqrt 2, rounded to float
    // Two lanes have an infinite real part, one of each sign, and one has an infinite imaginary
    // part. The last two have both parts infinite.
    const std::vector<ComplexF32> in = {{kInff, 0}, {-kInff, 5}, {3, -kInff}, {kInff, -kInff}, {-kInff, -kInff}};
    for (const float level : {1.0f, 2.0f, 0.5f}) {
        const float a = level, d = level * halfRoot2; // exact: powers of two
        // A single infinite part sets the direction alone, and its finite partner, such as 5 or 3,
        // drops to 0. Two infinite parts give the diagonal d with their signs.
        const std::vector<ComplexF32> expected = {{a, 0}, {-a, 0}, {0, -a}, {d, -d}, {-d, -d}};
        // The in-place and out-of-place families are checked against the same expected lanes.
        expectEvery<ComplexF32>("clampMagnitudeComplexF32InPlace", in, expected,
                                [&](const Member& m, const ComplexF32*, ComplexF32* dst, int32_t n) {
                                    m.as<InPlace>()(&level, dst, n, 1);
                                });
        expectEvery<ComplexF32>("clampMagnitudeComplexF32", in, expected,
                                [&](const Member& m, const ComplexF32* src, ComplexF32* dst, int32_t n) {
                                    m.as<OutOfPlace>()(&level, src, dst, n, 1);
                                });
    }
    // Below the level nothing infinite is flagged, but a NaN part is.
    const float two = 2.0f;
    for (const Member& m : membersOf("clampMagnitudeComplexF32InPlace")) {
        // At level 2 in mode 0, (inf, 0) is kept bit for bit, while (inf, NaN) is expected to come
        // back with both parts NaN.
        ComplexF32 z[2] = {{kInff, 0}, {kInff, kNaNf}};
        m.as<InPlace>()(&two, z, 2, 0);
        EXPECT_TRUE(sameBits(z[0], ComplexF32{kInff, 0})) << m.qualifiedName() << ": " << describe(z[0]);
        EXPECT_TRUE(std::isnan(z[1].re) && std::isnan(z[1].im)) << m.qualifiedName() << ": " << describe(z[1]);
    }
}

} // namespace
} // namespace varianttest
