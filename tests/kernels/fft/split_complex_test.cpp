// The split-complex FFTs of every set: each member at every size of its
// range, value for value the scalar executor of the butterflies on the
// set's plan and table, within a bound of the long-double direct DFT (the
// double-precision library transform above 4096 values), the same bits at
// every placement and with the destination on the source, in-place members
// on bit-reversed input the same bits as the gathering ones; arrays and
// tables against guard pages, NaN sentinels behind the outputs, inputs and
// tables unchanged.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kernels/fft/fft_split_complex.h"
#include "kernels/fft/fft_sse.h"
#include "tests/kernels/fft/split_complex_support.h"

namespace {

using namespace splittest;
using ffttest::kLargestSweptOrder;

using GatherFn = void (*)(const float*, const float*, float*, float*, int32_t, const float*, const int32_t*, float*);
using InPlaceFn = void (*)(float*, float*, int64_t, const float*, float*);

// Where the four arrays of a call start, in floats past a 32-byte boundary.
struct Placement {
    size_t srcRe, srcIm, dstRe, dstIm;
    std::string describe() const {
        return "offsets " + std::to_string(srcRe) + " " + std::to_string(srcIm) + " " + std::to_string(dstRe) + " " +
               std::to_string(dstIm);
    }
};

struct SplitSet {
    const char* name;
    bool (*runs)();
    int32_t width; // positions per twiddle group
    Plan (*plan)(int32_t h);
    TwiddleBuilder twiddles;
    int32_t gatherFirst, gatherLast, inPlaceFirst, inPlaceLast; // h
    std::vector<Placement> placements;
    GatherFn forward, inverse;
    InPlaceFn forwardInPlace, inverseInPlace;
};

const SplitSet& avxSet() {
    static const SplitSet s{"Avx",
                            ffttest::haveAvx,
                            8,
                            avxPlan,
                            SimdKernels::Avx::fftRadixTwiddles,
                            6,
                            18,
                            12,
                            18,
                            {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {4, 4, 4, 4}, {0, 0, 0, 4}, {4, 0, 1, 2}},
                            SimdKernels::Avx::fftSplitForward,
                            SimdKernels::Avx::fftSplitInverse,
                            SimdKernels::Avx::fftSplitForwardInPlace,
                            SimdKernels::Avx::fftSplitInverseInPlace};
    return s;
}

// The SSE sets: 8 .. 2^17, in place from 64; float offsets 0, 1, 2.
const std::vector<Placement>& ssePlacements() {
    static const std::vector<Placement> p = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {0, 0, 0, 2}, {2, 0, 1, 0}};
    return p;
}

const SplitSet& sse41Set() {
    static const SplitSet s{"Sse41",
                            ffttest::haveSse41,
                            4,
                            sse41Plan,
                            SimdKernels::Sse41::fftBuildRadixTwiddles,
                            3,
                            17,
                            6,
                            17,
                            ssePlacements(),
                            SimdKernels::Sse41::fftSplitForward,
                            SimdKernels::Sse41::fftSplitInverse,
                            SimdKernels::Sse41::fftSplitForwardInPlace,
                            SimdKernels::Sse41::fftSplitInverseInPlace};
    return s;
}

const SplitSet& sse3Set() {
    static const SplitSet s{"Sse3",
                            ffttest::haveSse2,
                            4,
                            sse3Plan,
                            SimdKernels::Sse3::fftBuildRadixTwiddles,
                            3,
                            17,
                            6,
                            17,
                            ssePlacements(),
                            SimdKernels::Sse3::fftSplitForward,
                            SimdKernels::Sse3::fftSplitInverse,
                            SimdKernels::Sse3::fftSplitForwardInPlace,
                            SimdKernels::Sse3::fftSplitInverseInPlace};
    return s;
}

// Relative L2 error of every member within kAccuracy log2 n 2^-24 (round
// trips twice that): the largest factors seen over all sets and sizes were
// 0.35 (n = 8) and, for round trips, 0.28 of twice the bound.
constexpr long double kAccuracy = 0.5L;

::testing::AssertionResult withinBound(const std::vector<Cf>& got, const Packed& want, long double scale,
                                       long double slack) {
    long double err = 0.0L, ref = 0.0L;
    for (size_t k = 0; k < got.size(); ++k) {
        const long double wr = scale * want[2 * k], wi = scale * want[2 * k + 1];
        err += (got[k].re - wr) * (got[k].re - wr) + (got[k].im - wi) * (got[k].im - wi);
        ref += wr * wr + wi * wi;
    }
    const long double relative = sqrtl(err / ref);
    const long double unit = std::log2((long double)got.size()) * ldexpl(1.0L, -24);
    if (relative <= slack * kAccuracy * unit) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "relative error " << (double)(relative / unit) << " log2 n 2^-24, above "
                                         << (double)(slack * kAccuracy);
}

// What the executor gives for x in the set's plan and table.
std::vector<Cf> expected(const SplitSet& set, const std::vector<Cf>& x, const Tables& t, bool inverse) {
    const int32_t h = log2Of(int64_t(x.size()));
    if (h == 3) {
        return executeEight(x, inverse);
    }
    return execute(x, set.plan(h), set.width, t.twiddles.data(), inverse);
}

// One gathering call with the arrays placed as given (dst on src when
// `same`); checks the guards and that the inputs and tables stayed.
std::vector<Cf> runGather(const SplitSet& set, bool inverse, const std::vector<Cf>& x, const Tables& t,
                          GuardedTables& g, Placement where, bool same) {
    const int64_t n = int64_t(x.size());
    const size_t count = static_cast<size_t>(n);
    Guarded srcRe(count, where.srcRe), srcIm(count, where.srcIm);
    Guarded dstRe(count, same ? 0 : where.dstRe), dstIm(count, same ? 0 : where.dstIm);
    Guarded work(2 * count, Guarded::AtGuard{});
    splitInto(x, srcRe.data(), srcIm.data());
    if (!same) {
        srcRe.protect();
        srcIm.protect();
    }
    float* outRe = same ? srcRe.data() : dstRe.data();
    float* outIm = same ? srcIm.data() : dstIm.data();
    const bool eight = n == 8;
    (inverse ? set.inverse : set.forward)(srcRe.data(), srcIm.data(), outRe, outIm, int32_t(n),
                                          eight ? nullptr : g.twiddles.data(), eight ? nullptr : g.bitReverse.ints(),
                                          eight ? nullptr : work.data());
    EXPECT_TRUE(srcRe.sentinelsIntact() && srcIm.sentinelsIntact() && work.sentinelsIntact());
    if (!same) {
        EXPECT_TRUE(dstRe.sentinelsIntact() && dstIm.sentinelsIntact());
        EXPECT_TRUE(sameBits(joined(srcRe.data(), srcIm.data(), n), x)) << "source changed";
    }
    EXPECT_TRUE(sameWords(g.twiddles.data(), t.twiddles) && sameWords(g.bitReverse.data(), t.bitReverse))
        << "tables changed";
    return joined(outRe, outIm, n);
}

std::vector<Cf> runInPlace(const SplitSet& set, bool inverse, const std::vector<Cf>& z, GuardedTables& g,
                           Placement where) {
    const int64_t n = int64_t(z.size());
    Guarded re(static_cast<size_t>(n), where.dstRe), im(static_cast<size_t>(n), where.dstIm);
    Guarded work(static_cast<size_t>(2 * n), Guarded::AtGuard{});
    splitInto(z, re.data(), im.data());
    (inverse ? set.inverseInPlace : set.forwardInPlace)(re.data(), im.data(), n, g.twiddles.data(), work.data());
    EXPECT_TRUE(re.sentinelsIntact() && im.sentinelsIntact() && work.sentinelsIntact());
    return joined(re.data(), im.data(), n);
}

enum class Family { Gathering, InPlace };

struct SplitCase {
    const SplitSet* set;
    Family family;
    std::string group;
    std::vector<int32_t> orders;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.set->name << c.group; }

class SplitMembers : public ::testing::TestWithParam<SplitCase> {};

// Every placement and dst = src: the executor's values, one set of bits,
// within the bound of the reference.
void checkGathering(const SplitSet& set, int32_t h) {
    const int64_t n = int64_t{1} << h;
    const Tables t(h, set.twiddles);
    GuardedTables g(t);
    const std::vector<Cf> x = randomComplex(n, uint32_t(100 + h));
    for (bool inverse : {false, true}) {
        SCOPED_TRACE(inverse ? "inverse" : "forward");
        const std::vector<Cf> want = expected(set, x, t, inverse);
        const std::vector<Cf> first = runGather(set, inverse, x, t, g, set.placements[0], false);
        ASSERT_TRUE(sameValues(first, want));
        EXPECT_TRUE(withinBound(first, ffttest::referenceComplex(interleaved(x), inverse), 1.0L, 1.0L));
        // Large sizes in sanitizer builds: two placements.
        const size_t placements = h > kLargestSweptOrder ? 2 : set.placements.size();
        for (size_t p = 0; p < placements; ++p) {
            for (bool same : {false, true}) {
                if (p == 0 && !same) {
                    continue;
                }
                SCOPED_TRACE(set.placements[p].describe() + (same ? ", dst = src" : ""));
                EXPECT_TRUE(sameBits(runGather(set, inverse, x, t, g, set.placements[p], same), first));
            }
        }
    }
    // The inverse of the forward result is n x; an impulse at 0 gives ones
    // and a constant n times itself at 0, exactly.
    const Placement aligned = set.placements[0];
    const std::vector<Cf> back =
        runGather(set, true, runGather(set, false, x, t, g, aligned, false), t, g, aligned, false);
    const std::vector<float> xi = interleaved(x);
    EXPECT_TRUE(withinBound(back, Packed(xi.begin(), xi.end()), (long double)n, 2.0L)) << "round trip";
    std::vector<Cf> impulse(static_cast<size_t>(n), Cf{0.0f, 0.0f}), constant(static_cast<size_t>(n), Cf{0.5f, -2.0f});
    impulse[0] = {1.0f, 0.0f};
    for (bool inverse : {false, true}) {
        const std::vector<Cf> ones = runGather(set, inverse, impulse, t, g, aligned, false);
        const std::vector<Cf> peak = runGather(set, inverse, constant, t, g, aligned, false);
        for (int64_t k = 0; k < n; ++k) {
            ASSERT_TRUE(ones[size_t(k)].re == 1.0f && ones[size_t(k)].im == 0.0f) << "impulse, value " << k;
            const Cf want = k == 0 ? Cf{0.5f * float(n), -2.0f * float(n)} : Cf{0.0f, 0.0f};
            ASSERT_TRUE(peak[size_t(k)].re == want.re && peak[size_t(k)].im == want.im) << "constant, value " << k;
        }
    }
}

// On bit-reversed x: the gathering member's bits on x at every placement.
void checkInPlace(const SplitSet& set, int32_t h) {
    const int64_t n = int64_t{1} << h;
    const Tables t(h, set.twiddles);
    GuardedTables g(t);
    const std::vector<Cf> x = randomComplex(n, uint32_t(200 + h));
    const std::vector<Cf> z = bitReversedOrder(x);
    for (bool inverse : {false, true}) {
        SCOPED_TRACE(inverse ? "inverse" : "forward");
        const std::vector<Cf> gathered = runGather(set, inverse, x, t, g, set.placements[0], false);
        ASSERT_TRUE(sameValues(gathered, expected(set, x, t, inverse)));
        const size_t placements = h > kLargestSweptOrder ? 2 : set.placements.size();
        for (size_t p = 0; p < placements; ++p) {
            SCOPED_TRACE(set.placements[p].describe());
            EXPECT_TRUE(sameBits(runInPlace(set, inverse, z, g, set.placements[p]), gathered));
        }
    }
    // Natural-order input gives the transform of the bit-reversed sequence.
    EXPECT_TRUE(sameValues(runInPlace(set, false, x, g, set.placements[0]), expected(set, z, t, false)));
}

TEST_P(SplitMembers, ExecutorValuesAtEveryPlacementWithinTheBound) {
    const SplitCase& c = GetParam();
    if (!c.set->runs()) {
        GTEST_SKIP() << "this processor does not run the " << c.set->name << " set";
    }
    for (int32_t h : c.orders) {
        if (h > kLargestSweptOrder && h != c.orders.front()) {
            continue; // sanitizer builds: the first of the largest only
        }
        SCOPED_TRACE("n " + std::to_string(int64_t{1} << h));
        if (c.family == Family::Gathering) {
            checkGathering(*c.set, h);
        } else {
            checkInPlace(*c.set, h);
        }
    }
}

// Each set's two families in groups of sizes, one process per group.
std::vector<SplitCase> splitCases() {
    std::vector<SplitCase> cases;
    for (const SplitSet* set : {&avxSet(), &sse41Set(), &sse3Set()}) {
        for (Family f : {Family::Gathering, Family::InPlace}) {
            const int32_t first = f == Family::Gathering ? set->gatherFirst : set->inPlaceFirst;
            const int32_t last = f == Family::Gathering ? set->gatherLast : set->inPlaceLast;
            struct Range {
                const char* name;
                int32_t from, to;
            };
            const Range ranges[] = {
                {"UpTo512", 0, 9}, {"UpTo4096", 10, 12}, {"UpTo32768", 13, 15}, {"Largest", 16, 20}};
            for (const Range& r : ranges) {
                SplitCase c{set, f, "", {}};
                for (int32_t h = std::max(first, r.from); h <= std::min(last, r.to); ++h) {
                    c.orders.push_back(h);
                }
                if (c.orders.empty()) {
                    continue;
                }
                c.group = std::string(f == Family::Gathering ? "Gathering" : "InPlace") + r.name;
                cases.push_back(c);
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sets, SplitMembers, ::testing::ValuesIn(splitCases()),
                         [](const ::testing::TestParamInfo<SplitCase>& info) {
                             return std::string(info.param.set->name) + info.param.group;
                         });

// Rows of zeros of either sign: every output a zero whose sign the
// butterflies' written forms decide, bit for bit the executor's, at the
// smallest sizes of each family (those of a radix-8 pass among them).
TEST(SplitSignedZeros, GiveTheExecutorsBits) {
    for (const SplitSet* set : {&avxSet(), &sse41Set(), &sse3Set()}) {
        if (!set->runs()) {
            continue;
        }
        for (Family f : {Family::Gathering, Family::InPlace}) {
            const int32_t first = std::max(f == Family::Gathering ? set->gatherFirst : set->inPlaceFirst, 5);
            for (int32_t h = first; h <= first + 2; ++h) {
                const int64_t n = int64_t{1} << h;
                const Tables t(h, set->twiddles);
                GuardedTables g(t);
                for (uint32_t seed : {0u, 1u, 2u, 3u}) {
                    const std::vector<Cf> x = signedZeros(n, seed);
                    for (bool inverse : {false, true}) {
                        SCOPED_TRACE(std::string(set->name) + (f == Family::Gathering ? " gathering" : " in place") +
                                     " n " + std::to_string(n) + " seed " + std::to_string(seed) +
                                     (inverse ? " inverse" : " forward"));
                        const std::vector<Cf> got =
                            f == Family::Gathering
                                ? runGather(*set, inverse, x, t, g, set->placements[0], false)
                                : runInPlace(*set, inverse, bitReversedOrder(x), g, set->placements[0]);
                        EXPECT_TRUE(bitForBit(got, expected(*set, x, t, inverse)));
                    }
                }
            }
        }
    }
}

// ---- the plans and tables -------------------------------------------------

// The plans of the rules are the tables of plans the sets document.
TEST(SplitPlans, RulesGiveTheDocumentedPlans) {
    const std::vector<std::pair<int32_t, Plan>> avx = {
        {6, {4, 4, 4}},          {7, {4, 4, 8}},          {8, {4, 4, 4, 4}},       {9, {4, 4, 8, 4}},
        {10, {4, 4, 8, 8}},      {11, {4, 4, 8, 4, 4}},   {12, {4, 4, 4, 4, 4, 4}}, {13, {4, 4, 8, 4, 4, 4}},
        {14, {4, 4, 4, 4, 4, 4, 4}}, {15, {4, 4, 8, 4, 4, 4, 4}}, {16, {4, 4, 4, 4, 4, 4, 4, 4}},
        {17, {4, 4, 8, 4, 4, 4, 4, 4}}, {18, {4, 4, 4, 4, 4, 4, 4, 4, 4}}};
    for (const auto& [h, plan] : avx) {
        EXPECT_EQ(avxPlan(h), plan) << "Avx n " << (1 << h);
    }
    const std::vector<std::pair<int32_t, Plan>> sse41 = {
        {4, {4, 4}},          {5, {4, 8}},          {6, {4, 4, 4}},       {7, {4, 4, 8}},
        {8, {4, 8, 8}},       {9, {4, 4, 4, 8}},    {10, {4, 4, 8, 8}},   {11, {4, 8, 8, 8}},
        {12, {4, 4, 4, 8, 8}}, {13, {4, 4, 8, 8, 8}}, {14, {4, 8, 8, 8, 8}}, {15, {4, 4, 4, 8, 8, 8}},
        {16, {4, 4, 8, 8, 8, 8}}, {17, {4, 8, 8, 8, 8, 8}}};
    for (const auto& [h, plan] : sse41) {
        EXPECT_EQ(sse41Plan(h), plan) << "Sse41 n " << (1 << h);
    }
    const std::vector<std::pair<int32_t, Plan>> sse3 = {
        {4, {4, 4}},          {5, {4, 8}},          {6, {4, 4, 4}},       {7, {4, 8, 4}},
        {8, {4, 4, 4, 4}},    {9, {4, 4, 8, 4}},    {10, {4, 8, 8, 4}},   {11, {4, 8, 8, 8}},
        {12, {4, 4, 8, 8, 4}}, {13, {4, 8, 8, 8, 4}}, {14, {4, 8, 8, 8, 8}}, {15, {4, 4, 8, 8, 8, 4}},
        {16, {4, 4, 8, 8, 8, 8}}, {17, {4, 4, 8, 8, 8, 4, 4}}};
    for (const auto& [h, plan] : sse3) {
        EXPECT_EQ(sse3Plan(h), plan) << "Sse3 n " << (1 << h);
    }
}

// Where the Sse41 and Sse3 plans agree the members of the two sets give
// the same bits (n = 8 is the one straight-line step of both).
TEST(SplitSse, SetsAgreeBitForBitWhereThePlansDo) {
    if (!ffttest::haveSse41()) {
        GTEST_SKIP() << "this processor has no SSE4.1";
    }
    std::vector<int32_t> agreeing = {3};
    for (int32_t h = 4; h <= 17; ++h) {
        if (sse41Plan(h) == sse3Plan(h)) {
            agreeing.push_back(h);
        }
    }
    EXPECT_EQ(agreeing, (std::vector<int32_t>{3, 4, 5, 6, 11, 14, 16}));
    for (int32_t h : agreeing) {
        if (h > kLargestSweptOrder) {
            continue;
        }
        SCOPED_TRACE("n " + std::to_string(1 << h));
        const int64_t n = int64_t{1} << h;
        const Tables t41(h, SimdKernels::Sse41::fftBuildRadixTwiddles);
        const Tables t3(h, SimdKernels::Sse3::fftBuildRadixTwiddles);
        ASSERT_EQ(t41.twiddles, t3.twiddles);
        GuardedTables g(t41);
        const std::vector<Cf> x = randomComplex(n, uint32_t(300 + h));
        const std::vector<Cf> z = bitReversedOrder(x);
        for (bool inverse : {false, true}) {
            const std::vector<Cf> a = runGather(sse41Set(), inverse, x, t41, g, ssePlacements()[1], false);
            EXPECT_TRUE(sameBits(runGather(sse3Set(), inverse, x, t41, g, ssePlacements()[2], false), a));
            if (h >= 6) {
                EXPECT_TRUE(sameBits(runInPlace(sse41Set(), inverse, z, g, ssePlacements()[0]),
                                     runInPlace(sse3Set(), inverse, z, g, ssePlacements()[1])));
            }
        }
    }
}

// The setup's tables of every order the Avx record carries are those the
// tests build: the kernels run on either.
TEST(SplitTables, RecordTablesAreTheBuiltOnes) {
    if (!ffttest::haveAvx()) {
        GTEST_SKIP() << "this processor has no AVX";
    }
    for (int32_t order = 8; order <= 19; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        ffttest::Record r(ffttest::avxEntry(), order);
        ASSERT_EQ(r.status(), 0);
        const Tables t(order - 1, SimdKernels::Avx::fftRadixTwiddles);
        EXPECT_EQ(std::memcmp(r.spec()->twiddles, t.twiddles.data(), t.twiddles.size() * 4), 0);
        EXPECT_EQ(std::memcmp(r.spec()->bitReverse, t.bitReverse.data(), t.bitReverse.size() * 4), 0);
    }
}

TEST(SplitTables, SseRecordTablesAreTheBuiltOnes) {
    struct Carrier {
        const ffttest::FftEntry& entry;
        TwiddleBuilder build;
    };
    const Carrier carriers[] = {{ffttest::sse41Entry(), SimdKernels::Sse41::fftBuildRadixTwiddles},
                                {ffttest::sse3Entry(), SimdKernels::Sse3::fftBuildRadixTwiddles}};
    for (const Carrier& c : carriers) {
        if (!c.entry.supported()) {
            continue;
        }
        for (int32_t order = 7; order <= c.entry.lastOnePassOrder; ++order) {
            SCOPED_TRACE(std::string(c.entry.name) + " order " + std::to_string(order));
            ffttest::Record r(c.entry, order);
            ASSERT_EQ(r.status(), 0);
            const Tables t(order - 1, c.build);
            EXPECT_EQ(std::memcmp(r.spec()->twiddles, t.twiddles.data(), t.twiddles.size() * 4), 0);
            EXPECT_EQ(std::memcmp(r.spec()->bitReverse, t.bitReverse.data(), t.bitReverse.size() * 4), 0);
        }
    }
}

} // namespace
