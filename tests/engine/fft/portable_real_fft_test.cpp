#include "engine/fft/PortableRealFft.h"
#include "tests/engine/fft/FftReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace varnel {
namespace {

constexpr int32_t kGuard = -777;

// Tables as the FFT class sizes them, with guard entries behind the index
// table so that the bit reversal's scratch cannot run past its size.
struct Tables {
    explicit Tables(int32_t n)
        : indexCount(2 + int32_t(std::sqrt(float(n) * 0.5f))),
          index(size_t(indexCount) + 4, kGuard),
          trig(size_t(5 * n / 4 + 1), -9.0f)
    {
        index[0] = 0;
    }
    void expectGuardsIntact() const
    {
        for (size_t i = size_t(indexCount); i < index.size(); ++i)
            EXPECT_EQ(index[i], kGuard) << "index entry " << i;
    }
    int32_t indexCount;
    std::vector<int32_t> index;
    std::vector<float> trig;
};

int32_t reverseBits(int32_t i, int32_t bits)
{
    int32_t r = 0;
    for (int32_t b = 0; b < bits; ++b)
        r |= ((i >> b) & 1) << (bits - 1 - b);
    return r;
}

TEST(PortableRealFft, FourPointForwardAndInverse)
{
    Tables t(4);
    float a[] = {1.0f, 2.0f, 4.0f, 8.0f};
    portableRealFft(4, 1, a, t.index.data(), t.trig.data());
    // (x0+x1+x2+x3, x0-x1+x2-x3, x0-x2, x3-x1)
    EXPECT_EQ(a[0], 15.0f);
    EXPECT_EQ(a[1], -5.0f);
    EXPECT_EQ(a[2], -3.0f);
    EXPECT_EQ(a[3], 6.0f);
    portableRealFft(4, -1, a, t.index.data(), t.trig.data());
    EXPECT_EQ(a[0], 2.0f);
    EXPECT_EQ(a[1], 4.0f);
    EXPECT_EQ(a[2], 8.0f);
    EXPECT_EQ(a[3], 16.0f);
    t.expectGuardsIntact();
}

// Eight points: no twiddle table (nw = 2), only the last radix-4 pass, the
// split handles bins 1 and 3.
TEST(PortableRealFft, EightPointsWriteOnlyTheSplitTable)
{
    Tables t(8);
    const std::vector<float> x = testing::randomBlock(8, 3u);
    std::vector<float> a = x;
    portableRealFft(8, 1, a.data(), t.index.data(), t.trig.data());
    EXPECT_EQ(t.index[0], 2);
    EXPECT_EQ(t.index[1], 2);
    EXPECT_EQ(t.trig[0], -9.0f);
    EXPECT_EQ(t.trig[1], -9.0f);
    EXPECT_EQ(t.trig[2], std::cos(std::atan(1.0f)));
    EXPECT_EQ(t.trig[3], 0.5f * t.trig[2]);
    const std::vector<double> xd(x.begin(), x.end());
    const testing::SpectrumError e = testing::compareSpectrum(a.data(), testing::directDft(xd), xd);
    EXPECT_LE(e.maxError, e.bound);
}

class PortableRealFftSizes : public ::testing::TestWithParam<int32_t> {};

TEST_P(PortableRealFftSizes, ForwardMatchesDirectDftAndInverseGivesHalfN)
{
    const int32_t n = GetParam();
    Tables t(n);
    const std::vector<float> x = testing::randomBlock(n, 10u + unsigned(n));
    std::vector<float> a = x;
    portableRealFft(n, 1, a.data(), t.index.data(), t.trig.data());
    const std::vector<double> xd(x.begin(), x.end());
    const testing::Spectrum ref = n <= 4096 ? testing::directDft(xd) : testing::libraryDft(xd);
    const testing::SpectrumError e = testing::compareSpectrum(a.data(), ref, xd);
    EXPECT_LE(e.maxError, e.bound);
    portableRealFft(n, -1, a.data(), t.index.data(), t.trig.data());
    const double bound = 1e-7 * std::log2(double(n)) * n;
    for (int32_t i = 0; i < n; ++i)
        ASSERT_NEAR(a[size_t(i)], 0.5 * n * x[size_t(i)], bound) << "i=" << i;
    t.expectGuardsIntact();
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, PortableRealFftSizes,
                         ::testing::Values(4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096,
                                           8192, 1 << 15, 1 << 16, 1 << 17));

TEST(PortableRealFft, SecondCallLeavesTheTablesAlone)
{
    Tables t(1024);
    std::vector<float> a = testing::randomBlock(1024, 4u);
    portableRealFft(1024, 1, a.data(), t.index.data(), t.trig.data());
    const std::vector<float> trig = t.trig;
    const int32_t nw = t.index[0], nc = t.index[1];
    portableRealFft(1024, -1, a.data(), t.index.data(), t.trig.data());
    portableRealFft(1024, 1, a.data(), t.index.data(), t.trig.data());
    EXPECT_EQ(t.trig, trig);
    EXPECT_EQ(t.index[0], nw);
    EXPECT_EQ(t.index[1], nc);
}

TEST(PortableRealFft, LargerSizeRebuildsTheTables)
{
    Tables t(2048);
    std::vector<float> small = testing::randomBlock(64, 6u);
    portableRealFft(64, 1, small.data(), t.index.data(), t.trig.data());
    EXPECT_EQ(t.index[0], 16);
    const std::vector<float> x = testing::randomBlock(2048, 7u);
    std::vector<float> a = x;
    portableRealFft(2048, 1, a.data(), t.index.data(), t.trig.data());
    EXPECT_EQ(t.index[0], 512);
    EXPECT_EQ(t.index[1], 512);
    const std::vector<double> xd(x.begin(), x.end());
    const testing::SpectrumError e = testing::compareSpectrum(a.data(), testing::directDft(xd), xd);
    EXPECT_LE(e.maxError, e.bound);
}

// Pair p is e^(i pi rev(p) / nw); pair 2g is the square root of pair g.
TEST(PortableTwiddleTable, BitReversedQuarterCircle)
{
    const int32_t nw = 1024;
    Tables t(4 * nw);
    portableTwiddleTable(nw, t.index.data(), t.trig.data());
    EXPECT_EQ(t.index[0], nw);
    EXPECT_EQ(t.index[1], 1);
    const int32_t pairs = nw / 2;
    const int32_t bits = 9;
    auto pair = [&](int32_t p) {
        return std::complex<double>(t.trig[size_t(2 * p)], t.trig[size_t(2 * p + 1)]);
    };
    for (int32_t p = 0; p < pairs; ++p) {
        const double angle = M_PI * reverseBits(p, bits) / nw;
        ASSERT_NEAR(std::abs(pair(p) - std::polar(1.0, angle)), 0.0, 3e-7) << p;
    }
    for (int32_t g = 1; 2 * g < pairs; ++g)
        ASSERT_NEAR(std::abs(pair(2 * g) * pair(2 * g) - pair(g)), 0.0, 1e-6) << g;
    t.expectGuardsIntact();
}

TEST(PortableSplitTable, HalfCosines)
{
    const int32_t nc = 512;
    Tables t(4 * nc);
    portableSplitTable(nc, t.index.data(), t.trig.data());
    EXPECT_EQ(t.index[1], nc);
    EXPECT_NEAR(t.trig[0], std::cos(M_PI / 4), 1e-7);
    for (int32_t m = 1; m < nc; ++m)
        ASSERT_NEAR(t.trig[size_t(m)], 0.5 * std::cos(m * M_PI / (2 * nc)), 2e-7) << m;
}

class PortableBitReverse : public ::testing::TestWithParam<int32_t> {};

TEST_P(PortableBitReverse, PermutesComplexValuesWithinItsScratch)
{
    const int32_t n = GetParam();
    const int32_t values = n / 2;
    const int32_t bits = int32_t(std::log2(double(values)) + 0.5);
    Tables t(n);
    std::vector<float> a(static_cast<size_t>(n));
    for (int32_t i = 0; i < values; ++i) {
        a[size_t(2 * i)] = float(i);
        a[size_t(2 * i + 1)] = float(-i);
    }
    portableBitReverse(n, t.index.data() + 2, a.data());
    for (int32_t i = 0; i < values; ++i) {
        ASSERT_EQ(a[size_t(2 * i)], float(reverseBits(i, bits))) << i;
        ASSERT_EQ(a[size_t(2 * i + 1)], -float(reverseBits(i, bits))) << i;
    }
    t.expectGuardsIntact();
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, PortableBitReverse,
                         ::testing::Values(4, 8, 16, 32, 64, 128, 1024, 2048, 1 << 15, 1 << 16));

// On bit-reversed input the passes give the e^+i DFT of the n/2 values.
class PortableComplexPasses : public ::testing::TestWithParam<int32_t> {};

TEST_P(PortableComplexPasses, ForwardIsThePositiveExponentDft)
{
    const int32_t n = GetParam();
    const int32_t values = n / 2;
    Tables t(n);
    portableTwiddleTable(n / 4, t.index.data(), t.trig.data());
    const std::vector<float> z = testing::randomBlock(n, 20u + unsigned(n));
    std::vector<float> a = z, b = z;
    portableBitReverse(n, t.index.data() + 2, a.data());
    portableBitReverse(n, t.index.data() + 2, b.data());
    portableComplexForward(n, a.data(), t.trig.data());
    portableComplexBackward(n, b.data(), t.trig.data());
    for (int32_t k = 0; k < values; ++k) {
        std::complex<double> ref = 0.0;
        for (int32_t m = 0; m < values; ++m)
            ref += std::complex<double>(z[size_t(2 * m)], z[size_t(2 * m + 1)]) *
                   std::polar(1.0, 2.0 * M_PI * double(m) * k / values);
        const std::complex<double> fwd(a[size_t(2 * k)], a[size_t(2 * k + 1)]);
        const std::complex<double> bwd(b[size_t(2 * k)], b[size_t(2 * k + 1)]);
        ASSERT_LE(std::abs(fwd - ref), 1e-5 * std::log2(double(n))) << "k=" << k;
        ASSERT_LE(std::abs(bwd - std::conj(ref)), 1e-5 * std::log2(double(n))) << "k=" << k;
    }
}

// Both kinds of last pass: radix-2 (n = 4, 16, 64, ...) and radix-4.
INSTANTIATE_TEST_SUITE_P(PowersOfTwo, PortableComplexPasses,
                         ::testing::Values(4, 8, 16, 32, 64, 128, 256, 512));

} // namespace
} // namespace varnel
