// The FFT tables against values computed here in long double: the sine
// sources, the bit-reversal table, the Avx radix twiddles stage by stage in
// the kernel's plan, and the real-split tables.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "tests/kernels/fft/fft_test_support.h"

namespace {

using namespace ffttest;
using kerneltest::bits;

// The float nearest v; *beside is set when v lies so close to the midpoint
// of two floats that a value computed in double precision may round the
// other way.
float nearest(long double v, long double closeness, bool* beside) {
    const float f = static_cast<float>(v);
    const float other = nextafterf(f, v > f ? INFINITY : -INFINITY);
    const long double mid = ((long double)f + (long double)other) / 2.0L;
    if (fabsl(v - mid) <= closeness * fabsl(v)) {
        *beside = true;
    }
    return f;
}

// sin(2 pi t / n) in long double, from an angle of at most pi/4 (so that
// the zeros and ones come out exact).
long double sinOfTurn(int64_t t, int64_t n) {
    t = ((t % n) + n) % n;
    if (2 * t >= n)
        return -sinOfTurn(t - n / 2, n);
    if (4 * t > n)
        t = n / 2 - t;
    return 8 * t > n ? cosl(twoPi() * (long double)(n / 4 - t) / (long double)n)
                     : sinl(twoPi() * (long double)t / (long double)n);
}

// sin and cos of 2 pi t / n as the nearest floats.
struct Exact {
    float sine, cosine;
    bool beside = false;
};
Exact exactSinCos(int64_t t, int64_t n, long double closeness = 1e-17L) {
    Exact e{};
    e.sine = nearest(sinOfTurn(t, n), closeness, &e.beside);
    e.cosine = nearest(sinOfTurn(t + n / 4, n), closeness, &e.beside);
    return e;
}

// A double-precision computation lands within about 1e-16 of the value.
constexpr long double kRunTimeCloseness = 1e-14L;

TEST(QuarterSineTable, HoldsTheNearestFloats)
{
    for (int k = 0; k <= 256; ++k) {
        bool beside = false;
        const float want = nearest(sinl(twoPi() * k / 1024.0L), 1e-17L, &beside);
        ASSERT_FALSE(beside) << k;
        ASSERT_EQ(bits(SimdKernels::QuarterSineTable[k]), bits(want)) << "k = " << k;
    }
    EXPECT_EQ(bits(SimdKernels::QuarterSineTable[0]), 0u);
    EXPECT_EQ(bits(SimdKernels::QuarterSineTable[128]), 0x3F3504F3u);
    EXPECT_EQ(SimdKernels::QuarterSineTable[256], 1.0f);
}

void checkRunTimeSineTable(int32_t order)
{
    const int64_t n = int64_t{1} << order;
    alignas(32) static float table[(1 << 19) / 4 + 64];
    table[n / 4 + 1] = -7.0f;
    float* end = SimdKernels::fftSineTable(order, table);
    EXPECT_EQ(end, table + ((n / 4 + 1 + 7) & ~int64_t{7}));
    EXPECT_EQ(table[n / 4 + 1], -7.0f);
    int beside = 0;
    for (int64_t i = 0; i <= n / 4; ++i) {
        const Exact e = exactSinCos(i, n, kRunTimeCloseness);
        if (e.beside) {
            ++beside;
            continue;
        }
        ASSERT_EQ(bits(table[i]), bits(e.sine)) << "i = " << i;
    }
    EXPECT_LT(beside, 4);
    EXPECT_EQ(table[n / 8], static_cast<float>(sinl(twoPi() / 8.0L)));
    EXPECT_EQ(table[n / 4], 1.0f);
}

TEST(RunTimeSineTable, MatchesTheLongDoubleValuesAndReturnsTheAlignedEnd)
{
    for (int32_t order : {11, 12, 13, 16, 19}) {
        SCOPED_TRACE("order " + std::to_string(order));
        checkRunTimeSineTable(order);
    }
}

uint32_t reverseBits(uint32_t v, int bitsCount) {
    uint32_t r = 0;
    for (int b = 0; b < bitsCount; ++b) {
        r |= ((v >> b) & 1u) << (bitsCount - 1 - b);
    }
    return r;
}

TEST(BitReverseTable, TwiceTheReversedIndexThenAZero)
{
    std::vector<int32_t> table((1 << 16) + 64);
    for (int32_t h = 2; h <= 18; ++h) {
        std::fill(table.begin(), table.end(), -1);
        const int64_t count = int64_t{1} << (h - 2);
        int32_t* end = SimdKernels::fftBitReverseTable(h, table.data());
        for (int64_t i = 0; i < count; ++i) {
            ASSERT_EQ(table[static_cast<size_t>(i)], int32_t(2 * reverseBits(uint32_t(i), h - 2))) << "h " << h << " i " << i;
        }
        EXPECT_EQ(table[static_cast<size_t>(count)], 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(end),
                  (reinterpret_cast<uintptr_t>(table.data() + count + 1) + 31) & ~uintptr_t{31});
    }
    // Order 12 (h = 11): 512 entries 0, 512, 256, 768, 128, ...
    SimdKernels::fftBitReverseTable(11, table.data());
    EXPECT_EQ(std::vector<int32_t>(table.begin(), table.begin() + 5), (std::vector<int32_t>{0, 512, 256, 768, 128}));
    EXPECT_EQ(table[512], 0);
    // Nothing for h < 2.
    table[0] = -1;
    SimdKernels::fftBitReverseTable(1, table.data());
    EXPECT_EQ(table[0], -1);
}

// ---- radix twiddles ---------------------------------------------------------

// The pass plans of the one-pass kernel by half-order h: the radix of each
// pass after the first (whose radix is 4 and which has no twiddles).
std::vector<int> planOf(int32_t h) {
    switch (h) {
    case 6: return {4, 4};
    case 7: return {4, 8};
    case 8: return {4, 4, 4};
    case 9: return {4, 8, 4};
    case 10: return {4, 8, 8};
    case 11: return {4, 8, 4, 4};
    default: {
        // From 4096 values: radix 8 right after the lane pass for odd h, else 4.
        std::vector<int> plan{4};
        int32_t p = 4;
        if (h % 2 == 1) {
            plan.push_back(8);
            p = 7;
        }
        for (; p < h; p += 2) {
            plan.push_back(4);
        }
        return plan;
    }
    }
}

struct TwiddleSource {
    const float* s;
    int32_t q;
    std::vector<float> storage;
};

TwiddleSource sourceFor(int32_t order) {
    TwiddleSource src{SimdKernels::QuarterSineTable, 10, {}};
    if (order > 10) {
        src.storage.resize(static_cast<size_t>((int64_t{1} << order) / 4 + 64));
        float* aligned = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(src.storage.data()) + 31) & ~uintptr_t{31});
        SimdKernels::fftSineTable(order, aligned);
        src.s = aligned;
        src.q = order;
    }
    return src;
}

// Every value in the plan's stage layout: for each group of min(8, L)
// columns k and each j, the cosines then the negated sines of 2 pi j k /
// (r L); the nearest floats (orders above 10: away from float midpoints).
void checkRadixTwiddles(int32_t h)
{
    const int32_t order = h + 1;
    const int64_t m = int64_t{1} << h;
    const TwiddleSource src = sourceFor(order);
    std::vector<float> table(static_cast<size_t>(2 * m + 64), -9.0f);
    float* out = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(table.data()) + 31) & ~uintptr_t{31});
    void* end = SimdKernels::Avx::fftRadixTwiddles(h, src.s, src.q, out);
    EXPECT_EQ(end, static_cast<void*>(out + 2 * m));
    const long double closeness = order > 10 ? kRunTimeCloseness : 0.0L;
    const float* w = out;
    int64_t length = 4;
    int beside = 0;
    for (int radix : planOf(h)) {
        const int64_t width = std::min<int64_t>(8, length);
        for (int64_t g = 0; g < length; g += width) {
            for (int64_t j = 1; j < radix; ++j) {
                for (int64_t k = g; k < g + width; ++k) {
                    const Exact e = exactSinCos(j * k, radix * length, closeness);
                    if (e.beside) {
                        ++beside;
                        continue;
                    }
                    ASSERT_EQ(w[k - g], e.cosine) << "L " << length << " j " << j << " k " << k;
                    ASSERT_EQ(w[width + k - g], -e.sine) << "L " << length << " j " << j << " k " << k;
                }
                w += 2 * width;
            }
        }
        length *= radix;
    }
    EXPECT_EQ(length, m);
    EXPECT_EQ(w - out, 2 * (m - 4)); // 8 (M - 4) bytes
    EXPECT_LT(beside, 4);
}

TEST(RadixTwiddles, StagesOfThePlanHoldTheNearestValues)
{
    for (int32_t h = 6; h <= 18; ++h) {
        SCOPED_TRACE("h " + std::to_string(h));
        checkRadixTwiddles(h);
    }
}

TEST(RadixTwiddles, OrderTwelveStages)
{
    // Stages of the plan 4, 8, 4, 4 after the first pass: 96, 896, 3072 and
    // 12288 bytes.
    const int64_t m = 2048;
    int64_t length = 4, bytes = 0;
    std::vector<int64_t> stages;
    for (int radix : planOf(11)) {
        const int64_t width = std::min<int64_t>(8, length);
        stages.push_back((length / width) * (radix - 1) * 2 * width * 4);
        bytes += stages.back();
        length *= radix;
    }
    EXPECT_EQ(stages, (std::vector<int64_t>{96, 896, 3072, 12288}));
    EXPECT_EQ(bytes, 8 * (m - 4));
}

// ---- real-split tables -------------------------------------------------------

// Single level: bins 2, 1, 4, 3, ..., N/4; inverse (cos, -sin) as the nearest
// floats, forward (0.5 cos, 0.5 - 0.5 sin) formed from those floats.
void checkSplitTables(int32_t order)
{
    const int64_t n = int64_t{1} << order;
    const TwiddleSource src = sourceFor(order);
    std::vector<float> fwd(static_cast<size_t>(n / 2 + 64), -9.0f), inv(static_cast<size_t>(n / 2 + 64), -9.0f);
    auto aligned = [](std::vector<float>& v) {
        return reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(v.data()) + 31) & ~uintptr_t{31});
    };
    float* f = aligned(fwd);
    float* g = aligned(inv);
    EXPECT_EQ(SimdKernels::Avx::fftSplitTableForward(order, src.s, src.q, f), static_cast<void*>(f + n / 2));
    EXPECT_EQ(SimdKernels::Avx::fftSplitTableInverse(order, src.s, src.q, g), static_cast<void*>(g + n / 2));
    const long double closeness = order > 10 ? kRunTimeCloseness : 0.0L;
    int beside = 0;
    for (int64_t e = 0; e < n / 4; ++e) {
        const int64_t k = (e % 2 == 0) ? e + 2 : e;
        const Exact x = exactSinCos(k, n, closeness);
        if (x.beside) {
            ++beside;
            continue;
        }
        ASSERT_EQ(g[2 * e], x.cosine) << "k " << k;
        ASSERT_EQ(g[2 * e + 1], -x.sine) << "k " << k;
        ASSERT_EQ(f[2 * e], 0.5f * x.cosine) << "k " << k;
        ASSERT_EQ(f[2 * e + 1], static_cast<float>(0.5L - 0.5L * x.sine)) << "k " << k;
    }
    EXPECT_LT(beside, 4);
    // The last bin, N/4: forward (0, 0), inverse (0, -1).
    EXPECT_EQ(f[n / 2 - 4], 0.0f);
    EXPECT_EQ(f[n / 2 - 3], 0.0f);
    EXPECT_EQ(g[n / 2 - 4], 0.0f);
    EXPECT_EQ(g[n / 2 - 3], -1.0f);
}

TEST(SplitTables, EntriesInPairOrder)
{
    for (int32_t order : {5, 6, 7, 8, 10, 11, 12, 15, 18}) {
        SCOPED_TRACE("order " + std::to_string(order));
        checkSplitTables(order);
    }
}

TEST(SplitTables, TwoLevelFromOrderNineteen)
{
    const int32_t order = 19;
    const int64_t n = int64_t{1} << order;
    const TwiddleSource src = sourceFor(order);
    std::vector<float> fwd(4096 + 64), inv(4096 + 64);
    float* f = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(fwd.data()) + 31) & ~uintptr_t{31});
    float* g = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(inv.data()) + 31) & ~uintptr_t{31});
    const int64_t floats = 2 * (1024 + n / 4096);
    EXPECT_EQ(SimdKernels::Avx::fftSplitTableForward(order, src.s, src.q, f), static_cast<void*>(f + floats));
    EXPECT_EQ(SimdKernels::Avx::fftSplitTableInverse(order, src.s, src.q, g), static_cast<void*>(g + floats));
    EXPECT_EQ(std::memcmp(f, g, static_cast<size_t>(floats) * 4), 0);
    for (int64_t e = 0; e < 1024; ++e) {
        const int64_t k = (e % 2 == 0) ? e + 2 : e;
        const Exact x = exactSinCos(k, n, kRunTimeCloseness);
        if (x.beside)
            continue;
        ASSERT_EQ(g[2 * e], x.cosine) << "fine k " << k;
        ASSERT_EQ(g[2 * e + 1], -x.sine) << "fine k " << k;
    }
    for (int64_t j = 0; j < n / 4096; ++j) {
        const Exact x = exactSinCos(1024 * j, n, kRunTimeCloseness);
        if (x.beside)
            continue;
        ASSERT_EQ(g[2048 + 2 * j], x.cosine) << "coarse j " << j;
        ASSERT_EQ(g[2048 + 2 * j + 1], -x.sine) << "coarse j " << j;
    }
    EXPECT_EQ(g[2048], 1.0f);
    EXPECT_EQ(g[2049], 0.0f);
}

} // namespace
