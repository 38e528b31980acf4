// The blocked path of the large orders in every set: transforms against the
// double-precision library transform and against closed-form spectra, the
// data movement (tile permutation, gather and scatter, checked copy), the
// outer-pass tables recomputed, and the scaling.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernels/fft/fft_blocked.h"
#include "kernels/fft/fft_kernels.h"
#include "kernels/fft/fft_rules.h"
#include "kernels/kernel_sets.h"
#include "tests/MemoryAvailable.h"
#include "tests/kernels/fft/fft_test_support.h"

namespace {

using namespace ffttest;
using SimdKernels::KernelSet;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// ---- the data movement of one set ---------------------------------------------

struct Movement {
    FftEntry entry;
    int32_t lanes; // complex values per planar group
    void (*gather)(const void*, void*, int64_t, int64_t, int32_t);
    void (*scatter)(void*, const void*, int64_t, int64_t, int32_t, int32_t);
    void (*tileBitReverse)(float*, int64_t, const int32_t*);
    KernelStatus (*checkedCopy)(const void*, void*, int32_t);
    void (*blockBitReverse)(const float*, float*, int32_t, const int32_t*, float*);
    const SimdKernels::FftSetRules& rules() const { return entry.rules(); }
};
void PrintTo(const Movement& m, std::ostream* os) { *os << m.entry.name; }

#define BLOCKED_MOVEMENT(NS, ENTRY, LANES)                                                                       \
    Movement {                                                                                                   \
        ENTRY, LANES, SimdKernels::NS::fftGatherTile, SimdKernels::NS::fftScatterTile,                           \
            SimdKernels::NS::fftTileBitReverse, SimdKernels::NS::fftCheckedCopy, SimdKernels::NS::fftBlockBitReverse \
    }

std::vector<Movement> allMovements() {
    return {BLOCKED_MOVEMENT(Avx, avxEntry(), 8), BLOCKED_MOVEMENT(Sse41, sse41Entry(), 4),
            BLOCKED_MOVEMENT(Sse3, sse3Entry(), 4)};
}

std::string movementName(const ::testing::TestParamInfo<Movement>& info) { return info.param.entry.name; }

class BlockedMovement : public ::testing::TestWithParam<Movement> {
protected:
    void SetUp() override { FFTTEST_REQUIRE_SET(GetParam().entry); }
};

int64_t bitReverse(int64_t i, int32_t bits) {
    int64_t r = 0;
    for (int32_t b = 0; b < bits; ++b) {
        r = (r << 1) | ((i >> b) & 1);
    }
    return r;
}

// Complex value i as (i, -i - 0.5): exact in float up to 2^23 values.
std::vector<float> indexValues(int64_t count) {
    std::vector<float> v(static_cast<size_t>(2 * count));
    for (int64_t i = 0; i < count; ++i) {
        v[static_cast<size_t>(2 * i)] = float(i);
        v[static_cast<size_t>(2 * i + 1)] = -float(i) - 0.5f;
    }
    return v;
}

// The swap list of the 64 x 64 tile: 496 pairs (k, rev k) of the 1024 index
// groups, 0 at 992, the 31 self-reversed groups from 993, 0 at 1024.
TEST(BlockedTables, SwapPairListOfTheTile) {
    std::vector<int32_t> list(1100, -1);
    int32_t* end = SimdKernels::fftSwapPairList(12, list.data());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(end) % 32, 0u);
    EXPECT_GE(end, list.data() + 1025);
    std::vector<int> seen(1024, 0);
    for (int p = 0; p < 496; ++p) {
        const int32_t a = list[size_t(2 * p)], b = list[size_t(2 * p + 1)];
        ASSERT_EQ(a % 4, 0);
        ASSERT_EQ(b, 4 * bitReverse(a / 4, 10)) << p;
        ASSERT_LT(a, b) << p;
        ++seen[size_t(a / 4)];
        ++seen[size_t(b / 4)];
    }
    EXPECT_EQ(list[992], 0);
    for (int k = 993; k < 1024; ++k) {
        const int32_t v = list[size_t(k)];
        ASSERT_GT(v, 0) << k;
        ASSERT_EQ(bitReverse(v / 4, 10), v / 4) << k;
        ++seen[size_t(v / 4)];
    }
    EXPECT_EQ(list[1024], 0);
    // Every group once but group 0 (the 0 entries stand for it).
    for (int k = 1; k < 1024; ++k)
        EXPECT_EQ(seen[size_t(k)], 1) << k;
    EXPECT_EQ(SimdKernels::fftSwapPairList(1, list.data()), list.data());
}

// The column table: the bit reversal of the tile index shifted by 6, then
// the swap list.
TEST(BlockedTables, ColumnTableOfHalfOrder20) {
    std::vector<int32_t> table(256 + 1100, -1);
    SimdKernels::fftColumnBitReverseTable(20, 6, table.data());
    for (int64_t i = 0; i < 256; ++i)
        ASSERT_EQ(table[size_t(i)], bitReverse(i, 8) << 6) << i;
    std::vector<int32_t> list(1100);
    SimdKernels::fftSwapPairList(12, list.data());
    EXPECT_TRUE(std::equal(list.begin(), list.begin() + 1025, table.begin() + 256));
}

// Applied once a tile holds the 12-bit bit reversal of its positions, twice
// its first contents, at 16-, 8- and 4-byte alignment; below 4 values
// nothing moves.
TEST_P(BlockedMovement, TileBitReverseIsTheTwelveBitReversal) {
    std::vector<int32_t> list(1100);
    SimdKernels::fftSwapPairList(12, list.data());
    std::vector<float> storage(2 * 4096 + 16);
    float* base = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t{15});
    const std::vector<float> values = indexValues(4096);
    for (int floats : {0, 2, 1}) {
        SCOPED_TRACE("alignment " + std::to_string(floats == 0 ? 16 : 4 * floats));
        float* tile = base + floats;
        std::copy(values.begin(), values.end(), tile);
        GetParam().tileBitReverse(tile, 4096, list.data());
        for (int64_t p = 0; p < 4096; ++p) {
            ASSERT_EQ(tile[2 * p], float(bitReverse(p, 12))) << p;
            ASSERT_EQ(tile[2 * p + 1], -float(bitReverse(p, 12)) - 0.5f) << p;
        }
        GetParam().tileBitReverse(tile, 4096, list.data());
        ASSERT_TRUE(std::equal(values.begin(), values.end(), tile));
        GetParam().tileBitReverse(tile, 3, list.data());
        ASSERT_TRUE(std::equal(values.begin(), values.end(), tile));
    }
}

// A tile gathered from rows of an array and scattered back as it stands
// restores the array; scattered with interleave 1 its planar groups become
// (re, im) pairs. The tile 32-byte aligned and 16 bytes past a 32-byte
// boundary (all its moves may ask for is 16).
TEST_P(BlockedMovement, GatherThenScatterRestoresAndInterleaves) {
    const Movement& m = GetParam();
    const int64_t stride = 1024, rows = 16;
    const int32_t columns = 64;
    const std::vector<float> array = indexValues(stride * rows);
    std::vector<float> tile(size_t(2 * columns * rows) + 12);
    float* aligned32 = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(tile.data()) + 31) & ~uintptr_t{31});
    for (const auto& [t, offset] : {std::pair{aligned32, int64_t{0}}, std::pair{aligned32, int64_t{200}},
                                    std::pair{aligned32, int64_t{1}}, std::pair{aligned32 + 4, int64_t{0}},
                                    std::pair{aligned32 + 4, int64_t{1}}}) {
        SCOPED_TRACE("tile at " + std::to_string(reinterpret_cast<uintptr_t>(t) % 32) + " mod 32, column offset " +
                     std::to_string(offset));
        m.gather(array.data() + 2 * offset, t, stride, rows, columns);
        for (int64_t r = 0; r < rows; ++r)
            for (int64_t c = 0; c < 2 * columns; ++c)
                ASSERT_EQ(t[2 * columns * r + c], array[size_t(2 * (stride * r + offset) + c)]);
        std::vector<float> back(array.size(), 7.0f);
        m.scatter(back.data() + 2 * offset, t, stride, rows, columns, 0);
        for (int64_t r = 0; r < rows; ++r)
            for (int64_t c = 0; c < 2 * stride; ++c) {
                const bool inside = c >= 2 * offset && c < 2 * (offset + columns);
                ASSERT_EQ(back[size_t(2 * stride * r + c)], inside ? array[size_t(2 * stride * r + c)] : 7.0f);
            }
        // Interleaving: the tile's group g of `lanes` reals then `lanes` imaginaries.
        m.scatter(back.data() + 2 * offset, t, stride, rows, columns, 1);
        for (int64_t r = 0; r < rows; ++r)
            for (int64_t c = 0; c < columns; ++c) {
                const float* group = t + 2 * columns * r + 2 * (c / m.lanes) * m.lanes;
                const float* got = back.data() + 2 * (stride * r + offset + c);
                ASSERT_EQ(got[0], group[c % m.lanes]) << r << " " << c;
                ASSERT_EQ(got[1], group[m.lanes + c % m.lanes]) << r << " " << c;
            }
    }
}

TEST_P(BlockedMovement, CheckedCopyStatusesAndBytes) {
    const Movement& m = GetParam();
    std::vector<uint8_t> src(300), dst(300, 0xAA);
    for (size_t k = 0; k < src.size(); ++k)
        src[k] = uint8_t(k * 13 + 1);
    EXPECT_EQ(m.checkedCopy(nullptr, dst.data(), 10), -8);
    EXPECT_EQ(m.checkedCopy(src.data(), nullptr, 10), -8);
    EXPECT_EQ(m.checkedCopy(nullptr, nullptr, 0), -8);
    EXPECT_EQ(m.checkedCopy(src.data(), dst.data(), 0), -6);
    EXPECT_EQ(m.checkedCopy(src.data(), dst.data(), -5), -6);
    EXPECT_EQ(dst, std::vector<uint8_t>(300, 0xAA));
    EXPECT_EQ(m.checkedCopy(src.data() + 3, dst.data() + 1, 257), 0);
    for (size_t k = 0; k < dst.size(); ++k)
        ASSERT_EQ(dst[k], k >= 1 && k < 258 ? src[k + 2] : 0xAA) << k;
}

// fftBlockBitReverse against a plain n-bit reversal: in place and out of
// place at the set's first tile-permuted half-order, and out of place at 23
// (copy first) with src unchanged.
TEST_P(BlockedMovement, BlockBitReverseIsThePlainReversal) {
    const Movement& m = GetParam();
    struct Case {
        int32_t n;
        bool inPlace;
    };
    const int32_t first = m.rules().blockPermutationHalfOrder;
    std::vector<Case> cases = {{first, true}, {first, false}};
    if (!kSanitized)
        cases.push_back({23, false});
    for (const Case& c : cases) {
        SCOPED_TRACE("half-order " + std::to_string(c.n) + (c.inPlace ? " in place" : " out of place"));
        const int64_t count = int64_t{1} << c.n;
        std::vector<int32_t> table(size_t(count >> 12) + 1100);
        SimdKernels::fftColumnBitReverseTable(c.n, 6, table.data());
        std::vector<float> work(65536 / 4 + 8);
        float* w = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(work.data()) + 31) & ~uintptr_t{31});
        const std::vector<float> values = indexValues(count);
        std::vector<float> src = values, out(values.size(), 3.0f);
        float* dst = c.inPlace ? src.data() : out.data();
        m.blockBitReverse(src.data(), dst, c.n, table.data(), w);
        for (int64_t i = 0; i < count; ++i) {
            const int64_t r = bitReverse(i, c.n);
            ASSERT_EQ(dst[2 * r], values[size_t(2 * i)]) << i;
            ASSERT_EQ(dst[2 * r + 1], values[size_t(2 * i + 1)]) << i;
        }
        if (!c.inPlace) {
            EXPECT_TRUE(src == values) << "src changed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, BlockedMovement, ::testing::ValuesIn(allMovements()), movementName);

// ---- the outer-pass tables ------------------------------------------------------

// A level's table recomputed in long double from its layout (column block
// after column block, pass after pass, lanes of cosines then negated sines;
// the last radix-4 pass keeps half its sets and q = 1, 2), and how many of
// its 4 * 2^n reserved bytes it fills.
void checkOuterTable(const FftEntry& set, int32_t order, int32_t lanes, int64_t wantBytes) {
    FFTTEST_REQUIRE_SET(set);
    SCOPED_TRACE(std::string(set.name) + " order " + std::to_string(order));
    int32_t specBytes = 0, initBytes = 0, workBytes = 0;
    ASSERT_EQ(set.getSizes(order, 8, 1, &specBytes, &initBytes, &workBytes), 0);
    std::vector<uint8_t> memory(static_cast<size_t>(specBytes), 0xEE), init(static_cast<size_t>(initBytes));
    FftSpec* spec = nullptr;
    ASSERT_EQ(set.init(&spec, order, 8, 1, memory.data(), init.data()), 0);
    const int32_t n = order - 1;
    const int32_t s = set.rules().outerBits[n], t = set.rules().tileBits[n];
    const int64_t columns = int64_t{1} << (n - s), block = int64_t{1} << (t - s);
    const float* w = static_cast<const float*>(spec->outerTwiddles[0]);
    const float* const start = w;
    int64_t checked = 0;
    for (int64_t d = 0; d < columns; d += block) {
        int64_t sets = 1;
        for (int32_t done = 0; done < s;) {
            const int32_t radix = SimdKernels::fftOuterRadix(s - done);
            done += radix == 8 ? 3 : 2;
            const bool last = done == s;
            const int64_t g = columns << done;
            for (int64_t i = 0; i < (last ? sets / 2 : sets); ++i)
                for (int64_t c = 0; c < block; c += lanes)
                    for (int64_t q = 1; q <= (last ? 2 : radix - 1); ++q, w += 2 * lanes)
                        for (int64_t lane = 0; lane < lanes; ++lane) {
                            const int64_t at = (q * (d + columns * i + c + lane)) % g;
                            const long double angle = twoPi() * (long double)at / (long double)g;
                            ASSERT_NEAR(w[lane], (double)cosl(angle), 1.2e-7) << checked;
                            ASSERT_NEAR(w[lanes + lane], -(double)sinl(angle), 1.2e-7) << checked;
                            checked += 2;
                        }
            sets *= radix;
        }
    }
    EXPECT_EQ(int64_t(reinterpret_cast<const uint8_t*>(w) - reinterpret_cast<const uint8_t*>(start)), wantBytes);
    // The rest of the reserved area stays as it was.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(w);
    const uint8_t* end = reinterpret_cast<const uint8_t*>(start) + 4 * (int64_t{1} << n);
    EXPECT_TRUE(std::all_of(p, end, [](uint8_t b) { return b == 0xEE; }));
}

// Avx order 20 (S = 4, passes 4-4, 512 column blocks of 64 columns): per
// block 24 + 32 units of 64 bytes, 1835008 of 2097152 bytes. Sse3 order 22
// (S = 6, 4-4-4, 256 blocks of 128): 96 + 384 + 512 units of 32 bytes,
// 8126464 of 8388608. Sse41 order 21 (S = 8, 8-8-4, 64 blocks of 64): 112 +
// 896 + 1024 units, 4161536 of 4194304.
TEST(BlockedTables, OuterTablesRecomputed) {
    checkOuterTable(avxEntry(), 20, 8, 1835008);
    checkOuterTable(sse3Entry(), 22, 4, 8126464);
    checkOuterTable(sse41Entry(), 21, 4, 4161536);
}

// ---- transforms against the library ------------------------------------------

struct BlockedCase {
    const FftEntry* set;
    int32_t order;
    int32_t flag;
    bool inPlace;
};

struct FlagScale {
    long double forward, inverse; // powers of N
};
FlagScale scalesOf(int32_t flag) {
    switch (flag) {
    case 1: return {-1.0L, 0.0L};
    case 2: return {0.0L, -1.0L};
    case 4: return {-0.5L, -0.5L};
    default: return {0.0L, 0.0L};
    }
}

// One order, every set: forward of a random signal against the library's
// spectrum, the inverse of a random spectrum against the library's samples,
// the round trip, src unchanged out of place, the record and work inside
// their reported sizes; the sets against one another within the bound. The
// placement and the flag vary with the set and the order.
void checkOrderAcrossSets(int32_t order, const std::vector<const FftEntry*>& sets) {
    SCOPED_TRACE("order " + std::to_string(order));
    const int64_t n = int64_t{1} << order;
    const std::vector<float> x = randomSignal(n, 40u + uint32_t(order));
    const std::vector<float> X = randomSignal(n, 90u + uint32_t(order));
    const Packed forwardRef = referenceForward(x);
    const Packed inverseRef = referenceInverse(X);
    const int32_t flags[4] = {8, 1, 2, 4};
    std::vector<float> first;
    int index = 0;
    for (const FftEntry* set : sets) {
        ++index;
        if (!set->supported())
            continue;
        const int32_t flag = flags[(order + index) % 4];
        const bool inPlace = (order + index) % 2 == 0;
        SCOPED_TRACE(std::string(set->name) + " flag " + std::to_string(flag) + (inPlace ? " in place" : " out of place"));
        Record r(*set, order, flag);
        ASSERT_EQ(r.status(), 0);
        const FlagScale sc = scalesOf(flag);
        const long double nl = (long double)n;
        std::vector<float> spectrum(x.size(), 9.0f), src = x;
        if (inPlace) {
            spectrum = x;
            ASSERT_EQ(set->forward(spectrum.data(), spectrum.data(), r.spec(), r.work()), 0);
        } else {
            // Some cases write 4 bytes past an aligned address: the inner
            // kernels then run in the work buffer.
            std::vector<float> shifted(x.size() + 1, 9.0f);
            float* out = (order + index) % 3 == 0 ? shifted.data() + 1 : spectrum.data();
            ASSERT_EQ(set->forward(src.data(), out, r.spec(), r.work()), 0);
            std::copy(out, out + x.size(), spectrum.begin());
            EXPECT_TRUE(src == x) << "src changed";
        }
        EXPECT_TRUE(closeTo(spectrum, forwardRef, powl(nl, sc.forward))) << "forward";
        std::vector<float> samples(X.size(), 9.0f);
        if (inPlace) {
            samples = X;
            ASSERT_EQ(set->inverse(samples.data(), samples.data(), r.spec(), r.work()), 0);
        } else {
            ASSERT_EQ(set->inverse(X.data(), samples.data(), r.spec(), r.work()), 0);
        }
        EXPECT_TRUE(closeTo(samples, inverseRef, powl(nl, sc.inverse))) << "inverse";
        const std::vector<float> back = r.inverse(spectrum);
        EXPECT_TRUE(closeTo(back, Packed(x.begin(), x.end()), powl(nl, 1.0L + sc.forward + sc.inverse), 2.0L))
            << "round trip";
        EXPECT_TRUE(r.canariesIntact());
        // Unscaled spectra of the sets agree within twice the bound.
        if (flag == 8 || flag == 2) {
            if (first.empty())
                first = spectrum;
            else
                EXPECT_TRUE(closeTo(spectrum, Packed(first.begin(), first.end()), 1.0L, 2.0L)) << "against the first set";
        }
    }
}

class BlockedAgainstLibrary : public ::testing::TestWithParam<OrderGroup> {};

// Order 24 is a switch of Avx only (S = 8 and the copy before the tile
// permutation, out of place); the SSE sets meet their last switches by 22.
TEST_P(BlockedAgainstLibrary, EverySetForwardInverseAndRoundTrip) {
    for (int32_t order : GetParam().orders) {
        if (order == 24)
            checkOrderAcrossSets(order, {&avxEntry()});
        else
            checkOrderAcrossSets(order, {&avxEntry(), &sse41Entry(), &sse3Entry()});
    }
}

// The switches of the path: Sse3 18 (ordinary reversal, C = 32) and 19
// (two-level split, copy then reversal), Sse41 19 (ordinary table), Sse41
// 20, Sse3 21 (column table), Sse41 21 (S = 8, two-level), Sse3 22 (S = 6,
// chunked copy), Avx 20 and 24 (S = 4; S = 8 and copy first). Sanitizer
// builds check the largest order they run with one case.
std::vector<OrderGroup> libraryGroups() {
    if (kSanitized)
        return {{"Order20", {20}}};
    return {{"Orders18To21", {18, 19, 20, 21}}, {"Order22", {22}}, {"Order24", {24}}};
}

INSTANTIATE_TEST_SUITE_P(Orders, BlockedAgainstLibrary, ::testing::ValuesIn(libraryGroups()), groupName);

// ---- scaling ---------------------------------------------------------------------

// Flag 1 is the unscaled result times 1/N within the bound; a constant 1e33
// with flag 1 stays finite (each inner block is scaled before the outer
// passes) and gives its mean at DC.
TEST(BlockedScaling, ForwardScaledOnceBeforeTheOuterPasses) {
    const int32_t order = 20;
    const int64_t n = int64_t{1} << order;
    const std::vector<float> x = randomSignal(n, 5);
    for (const FftEntry* set : {&avxEntry(), &sse41Entry(), &sse3Entry()}) {
        if (!set->supported())
            continue;
        SCOPED_TRACE(set->name);
        Record plain(*set, order), scaled(*set, order, 1);
        const std::vector<float> a = plain.forward(x), b = scaled.forward(x);
        EXPECT_TRUE(closeTo(b, Packed(a.begin(), a.end()), 1.0L / (long double)n, 2.0L));
        const std::vector<float> big(static_cast<size_t>(n), 1e33f);
        const std::vector<float> s = scaled.forward(big);
        EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](float v) { return std::isfinite(v); }));
        EXPECT_NEAR(s[0], 1e33, 1e27);
        EXPECT_LT(std::fabs(s[1]), 1e28);
    }
}

// ---- the recursion against closed-form spectra ----------------------------------

using testing_memory::memoryAvailable;

// cos and sin of 2 pi m / N for any m from two tables of 2^(k/2) entries
// (double: errors near 1e-16, far below the float bound).
class Roots {
public:
    explicit Roots(int32_t order) : order_(order), low_(order / 2) {
        const int64_t n = int64_t{1} << order;
        for (int64_t j = 0; j < (n >> low_); ++j)
            coarse_.push_back(std::polar(1.0, double(twoPi() * (long double)(j << low_) / (long double)n)));
        for (int64_t i = 0; i < (int64_t{1} << low_); ++i)
            fine_.push_back(std::polar(1.0, double(twoPi() * (long double)i / (long double)n)));
    }
    double cosine(int64_t m) const {
        m &= (int64_t{1} << order_) - 1;
        const std::complex<double> c = coarse_[size_t(m >> low_)], f = fine_[size_t(m & ((int64_t{1} << low_) - 1))];
        return c.real() * f.real() - c.imag() * f.imag();
    }

private:
    int32_t order_, low_;
    std::vector<std::complex<double>> coarse_, fine_;
};

// x[t] = [t = 0] + a cos(2 pi k0 t / N) + b (-1)^t: the packed spectrum is 1
// everywhere, plus a N / 2 at bin k0, plus b N at the Nyquist bin.
struct ClosedForm {
    int64_t n;
    int64_t k0;
    double a, b;
    double sample(const Roots& roots, int64_t t) const {
        return (t == 0 ? 1.0 : 0.0) + a * roots.cosine(k0 * t) + ((t & 1) ? -b : b);
    }
    double bin(size_t i) const {
        if (i == 0)
            return 1.0;
        if (i == 1)
            return 1.0 + b * double(n);
        if (i % 2 == 1)
            return 0.0;
        return int64_t(i / 2) == k0 ? 1.0 + a * double(n) / 2 : 1.0;
    }
};

// ||got - scale want|| within `slack` times the bound of closeTo, without a
// long-double copy of the array.
template <class Want>
::testing::AssertionResult closeToStreamed(const float* got, int64_t count, const Want& want, double scale,
                                           double slack) {
    double err = 0.0, ref = 0.0;
    for (int64_t i = 0; i < count; ++i) {
        const double w = scale * want(i);
        err += (got[i] - w) * (got[i] - w);
        ref += w * w;
    }
    const double bound = slack * 3.0 * (std::log2(double(count)) + 2.0) * std::ldexp(1.0, -24) * std::sqrt(ref);
    if (std::sqrt(err) <= bound)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "error " << std::sqrt(err) << " above " << bound;
}

// The transform of one large order: forward against the closed form, then
// the inverse back to the scaled samples, in place or out of place.
void checkClosedForm(const FftEntry& set, int32_t order, int32_t flag, bool inPlace) {
    FFTTEST_REQUIRE_SET(set);
    SCOPED_TRACE(std::string(set.name) + " order " + std::to_string(order) + " flag " + std::to_string(flag) +
                 (inPlace ? " in place" : " out of place"));
    const int64_t n = int64_t{1} << order;
    int32_t specBytes = 0, initBytes = 0, workBytes = 0;
    ASSERT_EQ(set.getSizes(order, flag, 1, &specBytes, &initBytes, &workBytes), 0);
    const int64_t arrays = (inPlace ? 1 : 2) * 4 * n;
    const int64_t need = arrays + int64_t{specBytes} + initBytes + workBytes + (int64_t{256} << 20);
    if (!memoryAvailable(need))
        GTEST_SKIP() << "needs " << (need >> 20) << " MiB of free memory";
    // The signals left uninitialised: first touches of gigabytes cost more
    // than the transforms here. The set-up memory is zeroed, so that a -0
    // found in it was written by the set-up.
    const std::unique_ptr<float[]> a(new float[size_t(n)]);
    const std::unique_ptr<float[]> b(inPlace ? nullptr : new float[size_t(n)]);
    const std::unique_ptr<uint8_t[]> spec(new uint8_t[size_t(specBytes)]()), init(new uint8_t[size_t(initBytes) + 1]());
    const std::unique_ptr<uint8_t[]> work(new uint8_t[size_t(workBytes)]);
    FftSpec* record = nullptr;
    ASSERT_EQ(set.init(&record, order, flag, 1, spec.get(), init.get()), 0);
    EXPECT_EQ(recordNegativeZeros(record, spec.get() + specBytes, init.get(), size_t(initBytes) + 1), 0);
    const Roots roots(order);
    const ClosedForm f{n, n / 8 + 12345, 0.75, 0.5};
    for (int64_t t = 0; t < n; ++t)
        a[size_t(t)] = float(f.sample(roots, t));
    const FlagScale sc = scalesOf(flag);
    float* out = inPlace ? a.get() : b.get();
    ASSERT_EQ(set.forward(a.get(), out, record, work.get()), 0);
    EXPECT_TRUE(closeToStreamed(out, n, [&](int64_t i) { return f.bin(size_t(i)); },
                                double(powl((long double)n, sc.forward)), 1.0))
        << "forward";
    if (!inPlace) {
        EXPECT_TRUE(closeToStreamed(a.get(), n, [&](int64_t t) { return double(float(f.sample(roots, t))); }, 1.0, 0.0))
            << "src changed";
    }
    ASSERT_EQ(set.inverse(out, out, record, work.get()), 0);
    EXPECT_TRUE(closeToStreamed(out, n, [&](int64_t t) { return f.sample(roots, t); },
                                double(powl((long double)n, 1.0L + sc.forward + sc.inverse)), 2.0))
        << "round trip";
}

// One level of recursion per set (Sse3 from order 26, Sse41 27, Avx 28),
// in place. Release builds only. One case per set, so the three long
// transforms can run in separate test processes.
struct RecursiveOrder {
    const char* name;
    const FftEntry& (*entry)();
    int32_t order;
};

class BlockedRecursion : public ::testing::TestWithParam<RecursiveOrder> {};

TEST_P(BlockedRecursion, FirstRecursiveOrderInPlace) {
    if (kSanitized)
        GTEST_SKIP() << "sanitizer builds cap the orders at 20";
    checkClosedForm(GetParam().entry(), GetParam().order, 8, true);
}

INSTANTIATE_TEST_SUITE_P(Sets, BlockedRecursion,
                         ::testing::Values(RecursiveOrder{"Sse3", sse3Entry, 26},
                                           RecursiveOrder{"Sse41", sse41Entry, 27},
                                           RecursiveOrder{"Avx", avxEntry, 28}),
                         [](const ::testing::TestParamInfo<RecursiveOrder>& info) {
                             return std::string(info.param.name);
                         });

// Orders 25 to 29 of every set, in place and out of place, every flag: the
// optional command of the README (one order at a time, skipped when memory
// is short).
class BlockedLargeOrders : public ::testing::TestWithParam<int32_t> {};

TEST_P(BlockedLargeOrders, DISABLED_EverySetPlacementAndFlag) {
    const int32_t order = GetParam();
    const int32_t flags[4] = {8, 1, 2, 4};
    int index = 0;
    for (const FftEntry* set : {&avxEntry(), &sse41Entry(), &sse3Entry()}) {
        for (bool inPlace : {true, false}) {
            checkClosedForm(*set, order, flags[index % 4], inPlace);
            ++index;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, BlockedLargeOrders, ::testing::Values(25, 26, 27, 28, 29),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return "Order" + std::to_string(info.param);
                         });

} // namespace
