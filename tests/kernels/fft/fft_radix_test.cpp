// The Avx one-pass complex kernels on their own: against a reference DFT,
// their working-area choice (no work memory touched when the destination
// is aligned and distinct), and the prepermuted members against the
// gathering ones on bit-reversed input, bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "tests/kernels/fft/fft_test_support.h"

namespace {

using namespace ffttest;
namespace Avx = SimdKernels::Avx;

// The tables of the one-pass kernel for 2^h values.
struct Tables {
    explicit Tables(int32_t h) : twiddleStorage(static_cast<size_t>(2 << h) + 64), bitStorage(static_cast<size_t>(1 << (h - 2)) + 64) {
        const int32_t order = h + 1;
        if (order > 10) {
            sine.resize(static_cast<size_t>((int64_t{1} << order) / 4 + 64));
            SimdKernels::fftSineTable(order, align32(sine.data()));
        }
        const float* source = order > 10 ? align32(sine.data()) : SimdKernels::QuarterSineTable;
        twiddles = align32(twiddleStorage.data());
        Avx::fftRadixTwiddles(h, source, order > 10 ? order : 10, twiddles);
        bitReverse = bitStorage.data();
        SimdKernels::fftBitReverseTable(h, bitReverse);
    }
    std::vector<float> sine, twiddleStorage;
    std::vector<int32_t> bitStorage;
    float* twiddles;
    int32_t* bitReverse;
};

using Kernel = void (*)(const float*, float*, int64_t, const float*, const int32_t*, float*);

void checkAgainstReference(int32_t h)
{
    const int64_t m = int64_t{1} << h;
    const Tables t(h);
    const std::vector<float> x = randomSignal(2 * m, 31);
    std::vector<float> workStorage(static_cast<size_t>(2 * m) + 16);
    float* work = align32(workStorage.data());
    for (bool inverse : {false, true}) {
        const Kernel kernel = inverse ? Avx::fftRadixInverse : Avx::fftRadixForward;
        const Packed want = referenceComplex(x, inverse);
        // dst aligned and distinct: the kernel works in dst and never reads work.
        std::vector<float> dstStorage(static_cast<size_t>(2 * m) + 16);
        float* dst = align32(dstStorage.data());
        kernel(x.data(), dst, m, t.twiddles, t.bitReverse, nullptr);
        const std::vector<float> got(dst, dst + 2 * m);
        EXPECT_TRUE(closeTo(got, want)) << (inverse ? "inverse" : "forward");
        // Unaligned dst, and src = dst: through the work area, the same bits.
        std::vector<float> other(static_cast<size_t>(2 * m) + 16);
        kernel(x.data(), other.data() + 1, m, t.twiddles, t.bitReverse, work);
        EXPECT_EQ(std::memcmp(other.data() + 1, got.data(), static_cast<size_t>(m) * 8), 0);
        std::memcpy(other.data() + 3, x.data(), static_cast<size_t>(m) * 8);
        kernel(other.data() + 3, other.data() + 3, m, t.twiddles, t.bitReverse, work);
        EXPECT_EQ(std::memcmp(other.data() + 3, got.data(), static_cast<size_t>(m) * 8), 0);
    }
}

void checkImpulsesAndRoundTrip(int32_t h)
{
    const int64_t m = int64_t{1} << h;
    const Tables t(h);
    std::vector<float> x(static_cast<size_t>(2 * m), 0.0f), y(static_cast<size_t>(2 * m)), z(static_cast<size_t>(2 * m));
    std::vector<float> workStorage(static_cast<size_t>(2 * m) + 16);
    float* work = align32(workStorage.data());
    x[0] = 1.0f;
    Avx::fftRadixForward(x.data(), y.data(), m, t.twiddles, t.bitReverse, work);
    for (int64_t k = 0; k < m; ++k) {
        ASSERT_EQ(y[static_cast<size_t>(2 * k)], 1.0f) << k;
        ASSERT_EQ(y[static_cast<size_t>(2 * k + 1)], 0.0f) << k;
    }
    x[0] = 0.0f;
    x[2] = 1.0f;
    for (bool inverse : {false, true}) {
        (inverse ? Avx::fftRadixInverse : Avx::fftRadixForward)(x.data(), y.data(), m, t.twiddles, t.bitReverse, work);
        for (int64_t k = 0; k < m; ++k) {
            const long double a = twoPi() * (long double)k / (long double)m;
            ASSERT_NEAR(y[static_cast<size_t>(2 * k)], (double)cosl(a), 2e-7) << k;
            ASSERT_NEAR(y[static_cast<size_t>(2 * k + 1)], (double)(inverse ? sinl(a) : -sinl(a)), 2e-7) << k;
        }
    }
    const std::vector<float> r = randomSignal(2 * m, 8);
    Avx::fftRadixForward(r.data(), y.data(), m, t.twiddles, t.bitReverse, work);
    Avx::fftRadixInverse(y.data(), z.data(), m, t.twiddles, t.bitReverse, work);
    EXPECT_TRUE(closeTo(z, Packed(r.begin(), r.end()), (long double)m, 2.0L));
}

// Grouped by the order of the real transform they serve (h + 1).
class RadixKernels : public ::testing::TestWithParam<OrderGroup> {};

TEST_P(RadixKernels, ReferenceImpulsesAndRoundTrip)
{
    FFTTEST_REQUIRE_AVX();
    for (int32_t order : GetParam().orders) {
        SCOPED_TRACE("M " + std::to_string(1 << (order - 1)));
        checkAgainstReference(order - 1);
        checkImpulsesAndRoundTrip(order - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(HalfOrders, RadixKernels,
                         ::testing::ValuesIn(groupOrders({7, 8, 9, 10, 11, 12, 13, 14, 17, 19}, kLargestSweptOrder)),
                         groupName);

// ---- prepermuted members ------------------------------------------------------

uint32_t reversed(uint32_t v, int32_t bitsCount) {
    uint32_t r = 0;
    for (int32_t b = 0; b < bitsCount; ++b)
        r |= ((v >> b) & 1u) << (bitsCount - 1 - b);
    return r;
}

// On bit-reversed input they give the gathering members' bits, interleaved,
// or the same values in the 8-wide planar layout; aligned data needs no work
// memory, unaligned data the same bits through it.
void checkPrepermuted(int32_t h)
{
    const int64_t m = int64_t{1} << h;
    const Tables t(h);
    const std::vector<float> x = randomSignal(2 * m, 41);
    std::vector<float> permuted(static_cast<size_t>(2 * m));
    for (int64_t p = 0; p < m; ++p) {
        const uint32_t i = reversed(uint32_t(p), h);
        permuted[static_cast<size_t>(2 * p)] = x[static_cast<size_t>(2 * i)];
        permuted[static_cast<size_t>(2 * p + 1)] = x[static_cast<size_t>(2 * i + 1)];
    }
    std::vector<float> workStorage(static_cast<size_t>(2 * m) + 16), expected(static_cast<size_t>(2 * m)), dataStorage(static_cast<size_t>(2 * m) + 16);
    float* work = align32(workStorage.data());
    for (bool inverse : {false, true}) {
        (inverse ? Avx::fftRadixInverse : Avx::fftRadixForward)(x.data(), expected.data(), m, t.twiddles,
                                                                  t.bitReverse, work);
        const auto prepermuted = inverse ? Avx::fftRadixInversePrepermuted : Avx::fftRadixForwardPrepermuted;
        for (int64_t offset : {0, 1, 5}) {
            float* data = align32(dataStorage.data()) + offset;
            for (int32_t interleave : {1, 0}) {
                std::memcpy(data, permuted.data(), static_cast<size_t>(m) * 8);
                prepermuted(data, m, t.twiddles, offset == 0 ? nullptr : work, interleave);
                if (interleave == 1) {
                    ASSERT_EQ(std::memcmp(data, expected.data(), static_cast<size_t>(m) * 8), 0)
                        << (inverse ? "inverse" : "forward") << " offset " << offset;
                    continue;
                }
                for (int64_t k = 0; k < m; ++k) {
                    const int64_t unit = k / 8, lane = k % 8;
                    ASSERT_EQ(kerneltest::bits(data[static_cast<size_t>(16 * unit + lane)]), kerneltest::bits(expected[static_cast<size_t>(2 * k)])) << k;
                    ASSERT_EQ(kerneltest::bits(data[static_cast<size_t>(16 * unit + 8 + lane)]), kerneltest::bits(expected[static_cast<size_t>(2 * k + 1)])) << k;
                }
            }
        }
    }
}

TEST(PrepermutedKernels, SameBitsAsTheGatheringMembers)
{
    FFTTEST_REQUIRE_AVX();
    for (int32_t h : {12, 13, 14, 15, 18}) {
        if (h >= kLargestSweptOrder)
            continue;
        SCOPED_TRACE("M " + std::to_string(1 << h));
        checkPrepermuted(h);
    }
}

// ---- the real split of the smallest size ---------------------------------------

// H = 16: one step, bin 8 its own partner; the forward split of Z_k = i
// gives (cos, -sin) of 2 pi k / 32, the inverse split undoes the forward one
// up to the factor 2.
TEST(RealSplit, SmallestSizeOneStep)
{
    FFTTEST_REQUIRE_AVX();
    Record r(avxEntry(), 5);
    std::vector<float> z(32, 0.0f);
    for (int k = 1; k < 16; ++k)
        z[static_cast<size_t>(2 * k + 1)] = 1.0f;
    Avx::fftRealSplitForward(z.data(), 16, static_cast<const float*>(r.spec()->splitForward));
    for (int k = 1; k < 16; ++k) {
        ASSERT_NEAR(z[static_cast<size_t>(2 * k)], (double)cosl(twoPi() * k / 32.0L), 1e-7) << k;
        ASSERT_NEAR(z[static_cast<size_t>(2 * k + 1)], (double)-sinl(twoPi() * k / 32.0L), 1e-7) << k;
    }
    std::vector<float> back(32, 0.0f);
    Avx::fftRealSplitInverse(z.data(), back.data(), 16, static_cast<const float*>(r.spec()->splitInverse));
    for (int k = 1; k < 16; ++k) {
        ASSERT_NEAR(back[static_cast<size_t>(2 * k)], 0.0, 1e-6) << k;
        ASSERT_NEAR(back[static_cast<size_t>(2 * k + 1)], 2.0, 1e-6) << k;
    }
}

} // namespace
