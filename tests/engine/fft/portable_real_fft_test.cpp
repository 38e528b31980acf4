/*
 * Tests the portable real FFT and its helpers (twiddle table, split table, bit reversal, complex
 * passes) three ways: against direct DFTs, bit for bit against a scalar transform built on the
 * same tables, and against hand-worked four-point values. Each test hands the functions
 * caller-owned index and trig arrays from Tables. An FFT call fills them: index[0] and index[1]
 * take the twiddle and split counts, and trig takes the twiddle pairs followed by the split table.
 * Later calls of the same or a smaller size reuse them. The inverse is unnormalized and returns
 * n/2 times the input, and the guards behind the index scratch are checked after the runs.
 */
#include "engine/fft/PortableRealFft.h"
#include "tests/engine/fft/FftReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace varnel {
namespace {

// Sentinel placed in every index entry from indexCount on; expectGuardsIntact reports any entry
// the code under test overwrote.
constexpr int32_t kGuard = -777;

// Tables as the FFT class sizes them, with guard entries behind the index
// table so that the bit reversal's scratch cannot run past its size.
struct Tables {
    // indexCount is 2 + floor(sqrt(n/2)). For n = 8 that is 4, so index holds 8 entries with 4..7
    // as guards, and trig gets 5n/4 + 1 = 11 floats, prefilled with -9 so untouched entries can be
    // spotted.
    explicit Tables(int32_t n)
        : indexCount(2 + int32_t(std::sqrt(float(n) * 0.5f))),
          index(size_t(indexCount) + 4, kGuard),
          trig(size_t(5 * n / 4 + 1), -9.0f)
    {
        // Zero is the twiddle count before any build. The tests below show a build for n writing
        // n/4 here: 2 for n = 8, 16 for 64 and 512 for 2048.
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

// Reverses the low `bits` bits of i and drops higher bits. With bits = 3, 1 (001) becomes 4 (100)
// and 6 (110) becomes 3 (011).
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
    // The inverse is unnormalized and returns n/2 = 2 times the input, so 1, 2, 4, 8 come back as
    // 2, 4, 8, 16.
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
    // nw and nc both come out as 2 for eight points. The split table therefore starts at trig[2],
    // and trig[0..1] keep their -9 fill.
    EXPECT_EQ(t.index[0], 2);
    EXPECT_EQ(t.index[1], 2);
    EXPECT_EQ(t.trig[0], -9.0f);
    EXPECT_EQ(t.trig[1], -9.0f);
    // With nc = 2 the split table is cos(pi/4) followed by 0.5 cos(pi/4), the same pattern
    // HalfCosines checks below.
    EXPECT_EQ(t.trig[2], std::cos(std::atan(1.0f)));
    EXPECT_EQ(t.trig[3], 0.5f * t.trig[2]);
    const std::vector<double> xd(x.begin(), x.end());
    const testing::SpectrumError e = testing::compareSpectrum(a.data(), testing::directDft(xd), xd);
    EXPECT_LE(e.maxError, e.bound);
}

// The transform written out one complex value at a time, straight from its
// definition; the tables come from the code under test. The vector passes
// must give these bits: the engine's results are pinned to them.
struct ScalarTransform {
    const float* w;  // twiddle pairs
    const float* c;  // split table
    // Split table length, read from index[1]; split derives its stride through c from it.
    int32_t nc;

    // Swaps complex value i with value reverseBits(i) over log2(n/2) bits, only when i < r so each
    // pair moves once and fixed points stay put. For eight floats (four values, two bits) only
    // values 1 and 2 trade places.
    static void bitReverse(std::vector<float>& a)
    {
        const int32_t values = int32_t(a.size() / 2);
        const int32_t bits = int32_t(std::log2(double(values)) + 0.5);
        for (int32_t i = 0; i < values; ++i) {
            const int32_t r = reverseBits(i, bits);
            if (i < r) {
                std::swap(a[size_t(2 * i)], a[size_t(2 * r)]);
                std::swap(a[size_t(2 * i + 1)], a[size_t(2 * r + 1)]);
            }
        }
    }

    // One radix-4 butterfly; t = nullptr for the untwiddled last pass.
    static void butterfly(float* a, int32_t j, int32_t l, const float* t, float imSign)
    {
        // Offsets count floats, so the four complex inputs sit l floats apart from j. x0 and x1
        // are the sum and difference of inputs j and j1, and x2 and x3 those of j2 and j3. The
        // outputs are x0+x2, x1+i·x3, x0−x2 and x1−i·x3.
        const int32_t j1 = j + l, j2 = j1 + l, j3 = j2 + l;
        const float x0r = a[j] + a[j1], x0i = a[j + 1] + a[j1 + 1];
        const float x1r = a[j] - a[j1], x1i = a[j + 1] - a[j1 + 1];
        const float x2r = a[j2] + a[j3], x2i = a[j2 + 1] + a[j3 + 1];
        const float x3r = a[j2] - a[j3], x3i = a[j2 + 1] - a[j3 + 1];
        const float y[4][2] = {{x0r + x2r, x0i + x2i},
                               {x1r - x3i, x1i + x3r},
                               {x0r - x2r, x0i - x2i},
                               {x1r + x3i, x1i - x3r}};
        const int32_t at[4] = {j, j1, j2, j3};
        // Output 0 is never twiddled, and outputs 1 to 3 are multiplied by the t pairs in order.
        // imSign negates each stored imaginary part.
        for (int32_t o = 0; o < 4; ++o) {
            float re = y[o][0], im = y[o][1];
            if (t != nullptr && o > 0) {
                const float wr = t[2 * (o - 1)], wi = t[2 * (o - 1) + 1];
                re = wr * y[o][0] - wi * y[o][1];
                im = wr * y[o][1] + wi * y[o][0];
            }
            a[at[o]] = re;
            a[at[o] + 1] = imSign * im;
        }
    }

    void complexPasses(float* a, int32_t n, float imSign) const
    {
        int32_t l = 2;
        // Block b of 4·dist floats uses pair b of w as w1. w2 is pair b/2, rotated by i to (−im,
        // re) when b is odd. w3 is built from w1 and the imaginary part of w2 by the triple-angle
        // identity rather than read from a table.
        auto twiddledPass = [&](int32_t dist) {
            for (int32_t b = 0; b * 4 * dist < n; ++b) {
                const int32_t g = b / 2;
                const float w1r = w[2 * b], w1i = w[2 * b + 1];
                const float w2r = b % 2 == 0 ? w[2 * g] : -w[2 * g + 1];
                const float w2i = b % 2 == 0 ? w[2 * g + 1] : w[2 * g];
                const float tt = 2.0f * w2i;
                // w1, w2, w3 in the order the outputs a[j1], a[j2], a[j3] take them.
                const float t[6] = {w1r, w1i, w2r, w2i, w1r - tt * w1i, tt * w1r - w1i};
                for (int32_t j = b * 4 * dist; j < b * 4 * dist + dist; j += 2)
                    butterfly(a, j, dist, t, 1.0f);
            }
        };
        // Twiddled passes run at distance 2, then 8, 32, ... while 4·l < n. The last pass is
        // radix-4 when 4·l == n and radix-2 otherwise. For n = 16: one pass at 2, l stays 8, 32 ≠
        // 16, so it ends radix-2 at l = 8. n = 32 ends radix-4 at l = 8, n = 8 skips the twiddled
        // passes and ends radix-4 at l = 2, and n = 4 ends radix-2 at l = 2.
        if (n > 8) {
            twiddledPass(2);
            for (l = 8; 4 * l < n; l *= 4)
                twiddledPass(l);
        }
        // Only the last pass applies imSign, so −1 conjugates the output of otherwise identical
        // passes.
        for (int32_t j = 0; j < l; j += 2) {
            if (4 * l == n) {
                butterfly(a, j, l, nullptr, imSign);
            } else {
                const float xr = a[j] - a[j + l], xi = a[j + 1] - a[j + l + 1];
                a[j] = a[j] + a[j + l];
                a[j + 1] = imSign * (a[j + 1] + a[j + l + 1]);
                a[j + l] = xr;
                a[j + l + 1] = imSign * xi;
            }
        }
    }

    void split(float* a, int32_t n, bool forward) const
    {
        // ks is 1 with the size's own tables, e.g. n = 1024 and nc = 256 give 512/512. It is 4
        // with tables built for 4n (nc = 1024), so both cases read the same cosines.
        const int32_t ks = 2 * nc / (n / 2);
        // Pairs bin j with its mirror k = n − j for j from 2 up to below n/2; bin 0 and the middle
        // bin are handled by forward and inverse.
        for (int32_t j = 2, kk = ks; j < n / 2; j += 2, kk += ks) {
            const int32_t k = n - j;
            // c[nc − kk] is 0.5·cos((nc − kk)π/(2nc)) = 0.5·sin(kkπ/(2nc)). So wr = 0.5 − 0.5·sin
            // and wi = 0.5·cos of the same angle.
            const float wr = 0.5f - c[nc - kk], wi = c[kk];
            const float xr = a[j] - a[k], xi = a[j + 1] + a[k + 1];
            const float yr = wr * xr - wi * xi, yi = wr * xi + wi * xr;
            a[j] = a[j] - yr;
            a[k] = a[k] + yr;
            // The forward direction stores yi minus the old imaginary part, negating it; the
            // inverse adds −yi.
            if (forward) {
                a[j + 1] = yi - a[j + 1];
                a[k + 1] = yi - a[k + 1];
            } else {
                a[j + 1] = a[j + 1] + -yi;
                a[k + 1] = a[k + 1] + -yi;
            }
        }
    }

    void forward(std::vector<float>& v) const
    {
        float* a = v.data();
        const int32_t n = int32_t(v.size());
        // With n = 4 the reversal has one bit and is the identity, and split has no bin pair, so
        // only the passes run.
        if (n > 4) {
            bitReverse(v);
            complexPasses(a, n, 1.0f);
            split(a, n, true);
        } else {
            complexPasses(a, n, 1.0f);
        }
        // Packs the DC sum into a[0] and the Nyquist term into a[1], then negates the middle bin's
        // imaginary part at n/2 + 1. Trace n = 4 on 1, 2, 4, 8: the radix-2 pass gives (5, 10),
        // (−3, −6), which become 15, −5, −3, 6.
        const float sum = a[0] + a[1];
        a[1] = a[0] - a[1];
        a[0] = sum;
        a[n / 2 + 1] = -a[n / 2 + 1];
    }

    void inverse(std::vector<float>& v) const
    {
        float* a = v.data();
        const int32_t n = int32_t(v.size());
        // Unpacks in the reverse order of forward. Trace n = 4 on 15, −5, −3, 6: a[3] = −6, a[1] =
        // 0.5·(15 + 5) = 10 and a[0] = 5, and the radix-2 pass then yields 2, 4, 8, 16.
        a[n / 2 + 1] = -a[n / 2 + 1];
        a[1] = 0.5f * (a[0] - a[1]);
        a[0] = a[0] - a[1];
        if (n > 4) {
            // For larger sizes a[1] is negated before the split and the middle bin again after it.
            // The complex passes then run on bit-reversed data with imSign = −1.
            a[1] = -a[1];
            split(a, n, false);
            a[n / 2 + 1] = -a[n / 2 + 1];
            bitReverse(v);
            complexPasses(a, n, -1.0f);
        } else {
            complexPasses(a, n, 1.0f);
        }
    }
};

// Compares raw 32-bit patterns, so +0 and −0 differ while identical NaN patterns match. ASSERT
// stops at the first differing float.
void expectSameBits(const std::vector<float>& got, const std::vector<float>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        uint32_t g, w;
        std::memcpy(&g, &got[i], sizeof g);
        std::memcpy(&w, &want[i], sizeof w);
        ASSERT_EQ(g, w) << "float " << i << ": " << got[i] << " vs " << want[i];
    }
}

// Every size from 4 to 2^17 forward and inverse, first with the size's own
// tables, then with tables built for four times the size (the split then
// steps through its table).
TEST(PortableRealFft, SameBitsAsTheScalarTransformAtEverySize)
{
    for (int32_t n = 4; n <= (1 << 17); n *= 2) {
        for (int32_t tableSize : {n, 4 * n}) {
            SCOPED_TRACE("n=" + std::to_string(n) + " tables for " + std::to_string(tableSize));
            Tables t(tableSize);
            std::vector<float> warm(size_t(tableSize), 1.0f);
            // A warm-up transform of size tableSize builds the tables at that size. The reference
            // then reads w from trig, c from trig + index[0] and nc from index[1].
            portableRealFft(tableSize, 1, warm.data(), t.index.data(), t.trig.data());
            const int32_t nw = t.index[0];
            const ScalarTransform ref = {t.trig.data(), t.trig.data() + nw, t.index[1]};
            const std::vector<float> x = testing::randomBlock(n, 30u + unsigned(n));
            std::vector<float> got = x, want = x;
            // The size-n call must run on the tables already built; with tableSize = 4n the split
            // strides by 4 through them.
            portableRealFft(n, 1, got.data(), t.index.data(), t.trig.data());
            ref.forward(want);
            expectSameBits(got, want);
            portableRealFft(n, -1, got.data(), t.index.data(), t.trig.data());
            ref.inverse(want);
            expectSameBits(got, want);
        }
    }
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
    // The direct O(n²) DFT is used up to 4096 points, and the library DFT for larger sizes.
    const testing::Spectrum ref = n <= 4096 ? testing::directDft(xd) : testing::libraryDft(xd);
    const testing::SpectrumError e = testing::compareSpectrum(a.data(), ref, xd);
    EXPECT_LE(e.maxError, e.bound);
    portableRealFft(n, -1, a.data(), t.index.data(), t.trig.data());
    // The inverse returns n/2 · x, and the tolerance grows as n·log2 n: n = 1024 gives 1e-7 · 10 ·
    // 1024 ≈ 1.0e-3.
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
    // Snapshot after the first call; the inverse and a second forward of the same size must leave
    // trig, nw and nc unchanged.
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
    // The tables have room for 2048, yet the 64-point call builds for 64 only (nw = 16). The
    // 2048-point call then rebuilds them to nw = nc = 512.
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
    // nw = 1024 gives 512 pairs, so p has 9 bits and the angles π·rev(p)/1024 cover [0, π/2).
    const int32_t pairs = nw / 2;
    const int32_t bits = 9;
    auto pair = [&](int32_t p) {
        return std::complex<double>(t.trig[size_t(2 * p)], t.trig[size_t(2 * p + 1)]);
    };
    for (int32_t p = 0; p < pairs; ++p) {
        const double angle = M_PI * reverseBits(p, bits) / nw;
        ASSERT_NEAR(std::abs(pair(p) - std::polar(1.0, angle)), 0.0, 3e-7) << p;
    }
    // For g ≥ 1, pair 2g squared must equal pair g; ScalarTransform relies on this when it takes
    // w2 from pair b/2.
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
    // Entry 0 holds cos(π/4) rather than 0.5·cos 0. Entries 1..nc−1 are half cosines over a
    // quarter circle.
    for (int32_t m = 1; m < nc; ++m)
        ASSERT_NEAR(t.trig[size_t(m)], 0.5 * std::cos(m * M_PI / (2 * nc)), 2e-7) << m;
}

class PortableBitReverse : public ::testing::TestWithParam<int32_t> {};

// Also on data only 4-byte aligned: the FFT objects hand it any float
// pointer, and the pairs are moved as 8-byte units.
TEST_P(PortableBitReverse, PermutesComplexValuesWithinItsScratch)
{
    const int32_t n = GetParam();
    const int32_t values = n / 2;
    const int32_t bits = int32_t(std::log2(double(values)) + 0.5);
    for (size_t offset : {0, 1}) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        Tables t(n);
        // The index scratch starts at index + 2, past the two counts. storage has one extra float
        // so that offset 1 still fits n floats.
        std::vector<float> storage(static_cast<size_t>(n) + 1);
        float* a = storage.data() + offset;
        // Value i holds (i, −i), so after the permutation each slot's contents name the value that
        // landed there.
        for (int32_t i = 0; i < values; ++i) {
            a[2 * i] = float(i);
            a[2 * i + 1] = float(-i);
        }
        portableBitReverse(n, t.index.data() + 2, a);
        for (int32_t i = 0; i < values; ++i) {
            ASSERT_EQ(a[2 * i], float(reverseBits(i, bits))) << i;
            ASSERT_EQ(a[2 * i + 1], -float(reverseBits(i, bits))) << i;
        }
        t.expectGuardsIntact();
    }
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
    // The twiddle count n/4 matches what the FFT itself builds for size n.
    portableTwiddleTable(n / 4, t.index.data(), t.trig.data());
    const std::vector<float> z = testing::randomBlock(n, 20u + unsigned(n));
    std::vector<float> a = z, b = z;
    portableBitReverse(n, t.index.data() + 2, a.data());
    portableBitReverse(n, t.index.data() + 2, b.data());
    portableComplexForward(n, a.data(), t.trig.data());
    portableComplexBackward(n, b.data(), t.trig.data());
    // The reference is the e^{+2πi·mk/(n/2)} DFT of the unreversed input z. The backward passes
    // must give its conjugate, as the last pass with imSign = −1 does.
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
