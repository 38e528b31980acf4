// The real FFT of every set end to end, every order it runs: against a
// long-double direct DFT (the double-precision library transform above 4096
// points), round trips, the scaling flags, the small orders' formulas, the
// same bits whatever the placement of source, destination and work, the
// windowed forward against the transform of the products, and the sets
// against one another.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "tests/kernels/fft/fft_test_support.h"

namespace {

using namespace ffttest;
using kerneltest::bits;
using kerneltest::fromBits;

class FftAccuracy : public ::testing::TestWithParam<SetOrders> {};

TEST_P(FftAccuracy, ForwardInverseAndRoundTripWithinTheBound)
{
    const FftEntry& set = GetParam().set;
    FFTTEST_REQUIRE_SET(set);
    for (int32_t order : GetParam().group.orders) {
        SCOPED_TRACE("order " + std::to_string(order));
        Record r(set, order);
        ASSERT_EQ(r.status(), 0);
        const long double n = (long double)r.n();
        // Above the swept orders (sanitizer builds) the random signal only.
        std::vector<Signal> signals = {Signal::Random};
        if (order <= kLargestSweptOrder)
            signals = {Signal::Impulse0, Signal::Impulse1, Signal::Cosine, Signal::Random};
        for (Signal s : signals) {
            const std::vector<float> x = makeSignal(s, r.n());
            const std::vector<float> spectrum = r.forward(x);
            EXPECT_TRUE(closeTo(spectrum, referenceForward(x))) << name(s);
            const Packed nx(x.begin(), x.end());
            EXPECT_TRUE(closeTo(r.inverse(spectrum), nx, n, 2.0L)) << name(s) << " round trip";
        }
        // The inverse of a spectrum that is not a forward result.
        const std::vector<float> spectrum = randomSignal(r.n(), 77);
        EXPECT_TRUE(closeTo(r.inverse(spectrum), referenceInverse(spectrum))) << "inverse";
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, FftAccuracy, ::testing::ValuesIn(setOrders(ordersUpTo(29))), setOrdersName);

struct FlagCase {
    int32_t flag;
    long double forwardScale; // the forward result times N^forwardScale
    const char* name;
};

class FftScaling : public ::testing::TestWithParam<std::tuple<FftEntry, FlagCase>> {};

// Flag 1 divides the forward result by N, 2 the inverse, 4 both by sqrt N;
// with any of them a round trip returns the input.
TEST_P(FftScaling, ScaledDirectionsAndRoundTrip)
{
    const FftEntry& set = std::get<0>(GetParam());
    FFTTEST_REQUIRE_SET(set);
    const FlagCase c = std::get<1>(GetParam());
    for (int32_t order : {0, 1, 3, 4, 5, 6, 7, 8, 11, 12, 13, 17, set.lastOnePassOrder}) {
        SCOPED_TRACE("order " + std::to_string(order));
        Record r(set, order, c.flag);
        ASSERT_EQ(r.status(), 0);
        const std::vector<float> x = makeSignal(Signal::Random, r.n());
        const std::vector<float> spectrum = r.forward(x);
        const long double n = (long double)r.n();
        EXPECT_TRUE(closeTo(spectrum, referenceForward(x), powl(n, c.forwardScale), 1.5L));
        EXPECT_TRUE(closeTo(r.inverse(spectrum), Packed(x.begin(), x.end()), 1.0L, 2.5L));
        if (c.flag == SimdKernels::kFftScaleForward) {
            // The DC value is the mean.
            long double mean = 0.0L;
            for (float v : x)
                mean += v;
            EXPECT_NEAR(spectrum[0], double(mean / n), 1e-6);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, FftScaling,
                         ::testing::Combine(::testing::ValuesIn(allEntries()),
                                            ::testing::Values(FlagCase{1, -1.0L, "forward"}, FlagCase{2, 0.0L, "inverse"},
                                                              FlagCase{4, -0.5L, "both"})),
                         [](const ::testing::TestParamInfo<std::tuple<FftEntry, FlagCase>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// ---- small orders and worked values ------------------------------------------

class FftSet : public ::testing::TestWithParam<FftEntry> {
protected:
    void SetUp() override { FFTTEST_REQUIRE_SET(GetParam()); }
};

TEST_P(FftSet, OrderZeroKeepsTheBitPattern)
{
    Record r(GetParam(), 0);
    for (uint32_t pattern : {0x7FC01234u, 0xFFA00001u, 0x80000000u, 0x3F800000u, 0x00000001u}) {
        std::vector<float> x{fromBits(pattern)};
        EXPECT_EQ(bits(r.forward(x)[0]), pattern);
        EXPECT_EQ(bits(r.inverse(x)[0]), pattern);
    }
}

TEST_P(FftSet, OrdersOneAndTwoByTheirFormulas)
{
    Record one(GetParam(), 1), two(GetParam(), 2);
    EXPECT_EQ(one.forward({3.0f, 5.0f}), (std::vector<float>{8.0f, -2.0f}));
    EXPECT_EQ(one.inverse({3.0f, 5.0f}), (std::vector<float>{8.0f, -2.0f}));
    const float x0 = 1.0f, x1 = 2.0f, x2 = 4.0f, x3 = 8.0f;
    EXPECT_EQ(two.forward({x0, x1, x2, x3}),
              (std::vector<float>{x0 + x1 + x2 + x3, x0 - x1 + x2 - x3, x0 - x2, x3 - x1}));
}

TEST_P(FftSet, OrderTwelveImpulseAtSampleOneIsAUnitPhasor)
{
    Record r(GetParam(), 12);
    std::vector<float> x(4096, 0.0f);
    x[1] = 1.0f;
    const std::vector<float> a = r.forward(x);
    EXPECT_NEAR(a[0], 1.0, 1e-6);
    EXPECT_NEAR(a[1], -1.0, 1e-6);
    for (int k = 1; k < 2048; ++k) {
        ASSERT_NEAR(a[static_cast<size_t>(2 * k)], (double)cosl(twoPi() * k / 4096.0L), 1e-6) << k;
        ASSERT_NEAR(a[static_cast<size_t>(2 * k + 1)], (double)-sinl(twoPi() * k / 4096.0L), 1e-6) << k;
    }
    // Inverse of the forward result: 4096 times the input; with flag 2 the input.
    const std::vector<float> back = r.inverse(a);
    for (int t = 0; t < 4096; ++t)
        ASSERT_NEAR(back[static_cast<size_t>(t)], 4096.0 * x[static_cast<size_t>(t)], 1e-3) << t;
    Record scaled(GetParam(), 12, SimdKernels::kFftScaleInverse);
    const std::vector<float> same = scaled.inverse(scaled.forward(x));
    for (int t = 0; t < 4096; ++t)
        ASSERT_NEAR(same[static_cast<size_t>(t)], x[static_cast<size_t>(t)], 1e-6) << t;
}

// The forward split of an impulse at 0 (Z_k = 1) leaves (1, 0) in every bin;
// an impulse at 1 (Z_k = i) gives (cos, -sin) of 2 pi k / N.
TEST_P(FftSet, ImpulsesThroughTheSplit)
{
    for (int32_t order : {5, 6, 7, 8, 12, 17, GetParam().lastOnePassOrder}) {
        Record r(GetParam(), order);
        const int64_t n = r.n();
        std::vector<float> x(static_cast<size_t>(n), 0.0f);
        x[0] = 1.0f;
        const std::vector<float> a = r.forward(x);
        EXPECT_EQ(a[0], 1.0f);
        EXPECT_EQ(a[1], 1.0f);
        for (int64_t i = 2; i < n; ++i)
            ASSERT_EQ(a[static_cast<size_t>(i)], i % 2 == 0 ? 1.0f : 0.0f) << "order " << order << " float " << i;
        x[0] = 0.0f;
        x[1] = 1.0f;
        const std::vector<float> b = r.forward(x);
        for (int64_t k = 1; k < n / 2; ++k) {
            ASSERT_NEAR(b[static_cast<size_t>(2 * k)], (double)cosl(twoPi() * k / n), 3e-7) << "order " << order << " k " << k;
            ASSERT_NEAR(b[static_cast<size_t>(2 * k + 1)], (double)-sinl(twoPi() * k / n), 3e-7) << "order " << order << " k " << k;
        }
    }
}

// ---- the same bits wherever the arrays are ------------------------------------

// An array of n floats `offset` floats past a 32-byte boundary.
class Aligned {
public:
    Aligned(int64_t n, int64_t offset) : storage_(static_cast<size_t>(n + offset + 16)) {
        p_ = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(storage_.data()) + 31) & ~uintptr_t{31}) + offset;
    }
    float* data() { return p_; }

private:
    std::vector<float> storage_;
    float* p_;
};

// The windowed forward transform gives the plain one of the products
// x[i] * w[i], bit for bit: src and window at several float offsets in 32
// bytes (together and apart), dst apart or in place, the window as dst,
// work of the caller's or allocated; src (unless it is dst) and the window
// (unless it is dst) only read. With the window as src the products are
// x[i] * x[i], dst apart or on both.
void checkWindowedForward(const FftEntry& set, Record& r, int32_t order)
{
    const int64_t n = r.n();
    const size_t bytes = static_cast<size_t>(n) * 4;
    std::vector<float> x = makeSignal(Signal::Random, n, 21), w = makeSignal(Signal::Random, n, 22);
    // A -0 product, a subnormal one and a zero window weight.
    x[0] = -0.0f;
    w[static_cast<size_t>(n - 1)] = 0.0f;
    if (n > 2) {
        x[1] = 0x1p-70f;
        w[1] = 0x1p-70f;
    }
    std::vector<float> products(static_cast<size_t>(n));
    for (size_t i = 0; i < products.size(); ++i) {
        products[i] = x[i] * w[i];
    }
    const std::vector<float> want = r.forward(products);
    for (size_t i = 0; i < products.size(); ++i) {
        products[i] = x[i] * x[i];
    }
    const std::vector<float> wantSquared = r.forward(products);
    // Above 2^14 points two placements (the paths differ only in the loads).
    for (int64_t so = 0; so < (order <= 14 ? 8 : 4); so += order <= 14 ? 1 : 3) {
        for (int64_t wo : {int64_t{0}, so, (so + 5) % 8}) {
            Aligned src(n, so), window(n, wo);
            std::memcpy(src.data(), x.data(), bytes);
            std::memcpy(window.data(), w.data(), bytes);
            for (int64_t d : {int64_t{0}, int64_t{3}}) {
                Aligned dst(n, d);
                ASSERT_EQ(set.forwardWindowed(src.data(), window.data(), dst.data(), r.spec(), r.work()), 0);
                ASSERT_EQ(std::memcmp(dst.data(), want.data(), bytes), 0) << "windowed, offsets " << so << ", " << wo
                                                                           << ", " << d;
            }
            ASSERT_EQ(std::memcmp(src.data(), x.data(), bytes), 0) << "windowed forward changed its source";
            ASSERT_EQ(std::memcmp(window.data(), w.data(), bytes), 0) << "windowed forward changed the window";
            ASSERT_EQ(set.forwardWindowed(src.data(), window.data(), src.data(), r.spec(), nullptr), 0);
            ASSERT_EQ(std::memcmp(src.data(), want.data(), bytes), 0) << "windowed in place, offsets " << so << ", "
                                                                       << wo;
            std::memcpy(src.data(), x.data(), bytes);
            ASSERT_EQ(set.forwardWindowed(src.data(), window.data(), window.data(), r.spec(), r.work()), 0);
            ASSERT_EQ(std::memcmp(window.data(), want.data(), bytes), 0) << "window as dst, offsets " << so << ", "
                                                                          << wo;
            ASSERT_EQ(std::memcmp(src.data(), x.data(), bytes), 0) << "window as dst changed the source";
            Aligned dst(n, wo);
            ASSERT_EQ(set.forwardWindowed(src.data(), src.data(), dst.data(), r.spec(), r.work()), 0);
            ASSERT_EQ(std::memcmp(dst.data(), wantSquared.data(), bytes), 0) << "window as src, offsets " << so
                                                                              << ", " << wo;
            ASSERT_EQ(std::memcmp(src.data(), x.data(), bytes), 0) << "window as src changed the source";
            ASSERT_EQ(set.forwardWindowed(src.data(), src.data(), src.data(), r.spec(), r.work()), 0);
            ASSERT_EQ(std::memcmp(src.data(), wantSquared.data(), bytes), 0) << "window as src and dst, offset "
                                                                             << so;
        }
    }
}

class FftPlacement : public ::testing::TestWithParam<SetOrders> {};

// In place, src and dst at every float offset in 32 bytes, work at every
// byte offset (a few above order 14) and allocated for the call: the same
// bits; and the windowed forward as the transform of the products.
TEST_P(FftPlacement, SameBitsWhereverTheArraysAre)
{
    const FftEntry& set = GetParam().set;
    FFTTEST_REQUIRE_SET(set);
    for (int32_t order : GetParam().group.orders) {
        SCOPED_TRACE("order " + std::to_string(order));
        Record r(set, order);
        ASSERT_EQ(r.status(), 0);
        const int64_t n = r.n();
        const std::vector<float> x = makeSignal(Signal::Random, n, 5);
        const std::vector<float> spectrum = r.forward(x);
        const std::vector<float> samples = r.inverse(spectrum);
        const size_t bytes = static_cast<size_t>(n) * 4;
        for (int64_t so = 0; so < 8; ++so) {
            for (int64_t d = 0; d < 8; ++d) {
                Aligned src(n, so), dst(n, d);
                std::memcpy(src.data(), x.data(), bytes);
                ASSERT_EQ(set.forward(src.data(), dst.data(), r.spec(), r.work()), 0);
                ASSERT_EQ(std::memcmp(dst.data(), spectrum.data(), bytes), 0) << "forward, offsets " << so << ", " << d;
                std::memcpy(src.data(), spectrum.data(), bytes);
                ASSERT_EQ(set.inverse(src.data(), dst.data(), r.spec(), r.work()), 0);
                ASSERT_EQ(std::memcmp(dst.data(), samples.data(), bytes), 0) << "inverse, offsets " << so << ", " << d;
                ASSERT_EQ(std::memcmp(src.data(), spectrum.data(), bytes), 0) << "inverse changed its source";
            }
            Aligned both(n, so);
            std::memcpy(both.data(), x.data(), bytes);
            ASSERT_EQ(set.forward(both.data(), both.data(), r.spec(), r.work()), 0);
            ASSERT_EQ(std::memcmp(both.data(), spectrum.data(), bytes), 0) << "forward in place, offset " << so;
            ASSERT_EQ(set.inverse(both.data(), both.data(), r.spec(), r.work()), 0);
            ASSERT_EQ(std::memcmp(both.data(), samples.data(), bytes), 0) << "inverse in place, offset " << so;
        }
        std::vector<float> y(static_cast<size_t>(n));
        for (size_t offset = 1; offset < 32; offset += order <= 14 ? 1 : 10) {
            Block work(r.workBytes(), offset);
            ASSERT_EQ(set.forward(x.data(), y.data(), r.spec(), work.data()), 0);
            ASSERT_TRUE(sameBits(y, spectrum)) << "work offset " << offset;
            ASSERT_EQ(set.inverse(spectrum.data(), y.data(), r.spec(), work.data()), 0);
            ASSERT_TRUE(sameBits(y, samples)) << "work offset " << offset;
            ASSERT_TRUE(work.canariesIntact()) << "work offset " << offset;
        }
        ASSERT_EQ(set.forward(x.data(), y.data(), r.spec(), nullptr), 0);
        EXPECT_TRUE(sameBits(y, spectrum));
        ASSERT_EQ(set.inverse(spectrum.data(), y.data(), r.spec(), nullptr), 0);
        EXPECT_TRUE(sameBits(y, samples));
        checkWindowedForward(set, r, order);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, FftPlacement,
                         ::testing::ValuesIn(setOrders({0, 2, 4, 5, 6, 7, 8, 11, 12, 13, 14, 17, 18, 19}, kLargestSweptOrder)),
                         setOrdersName);

INSTANTIATE_TEST_SUITE_P(Sets, FftSet, ::testing::ValuesIn(allEntries()), entryName);

// ---- the sets against one another --------------------------------------------

// Sse41 and Sse3 run the same codelets, kernel engine, formulas and split
// arithmetic, so they agree bit for bit wherever their one-pass plans agree:
// every codelet order, and the one-pass orders whose twiddle tables are byte
// for byte the same (derived here: 7, 12, 15 and 17).
TEST(FftAcrossSets, Sse41AndSse3AgreeBitForBitWhereTheirPlansAgree)
{
    FFTTEST_REQUIRE_SET(sse41Entry());
    std::vector<int32_t> agreeing;
    for (int32_t order = 0; order <= sse3Entry().lastOnePassOrder; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        Record a(sse41Entry(), order), b(sse3Entry(), order);
        ASSERT_EQ(a.status(), 0);
        ASSERT_EQ(b.status(), 0);
        if (order > sse3Entry().rules().lastCodeletOrder) {
            const size_t bytes = size_t{8} * size_t(a.n() / 2) - 32;
            if (std::memcmp(a.spec()->twiddles, b.spec()->twiddles, bytes) != 0)
                continue;
        }
        agreeing.push_back(order);
        const std::vector<float> x = makeSignal(Signal::Random, a.n(), 11);
        const std::vector<float> spectrum = a.forward(x);
        EXPECT_TRUE(sameBits(spectrum, b.forward(x)));
        EXPECT_TRUE(sameBits(a.inverse(spectrum), b.inverse(spectrum)));
    }
    EXPECT_EQ(agreeing, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 12, 15, 17}));
}

// Every order the SSE sets run gives the Avx spectrum and samples up to
// rounding.
TEST(FftAcrossSets, SseSetsGiveTheAvxResultsToRounding)
{
    FFTTEST_REQUIRE_AVX();
    FFTTEST_REQUIRE_SET(sse41Entry());
    static_assert(kLargestSweptOrder <= kLastFftOrder, "the sweep runs only orders every set runs");
    for (const FftEntry& set : {sse41Entry(), sse3Entry()}) {
        for (int32_t order = 0; order <= kLargestSweptOrder; ++order) {
            SCOPED_TRACE(std::string(set.name) + " order " + std::to_string(order));
            Record a(avxEntry(), order), b(set, order);
            const std::vector<float> x = makeSignal(Signal::Random, a.n(), 12);
            const std::vector<float> avx = a.forward(x);
            EXPECT_TRUE(closeTo(b.forward(x), Packed(avx.begin(), avx.end()), 1.0L, 2.0L));
            const std::vector<float> back = a.inverse(avx);
            EXPECT_TRUE(closeTo(b.inverse(avx), Packed(back.begin(), back.end()), 1.0L, 2.0L));
        }
    }
}

} // namespace
