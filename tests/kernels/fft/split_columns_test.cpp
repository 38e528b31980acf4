// The Sse41 four-column kernels and radix-8 combines: each column area the
// block image of the one-call split FFT of that column, at every placement,
// never reading columns 4 to 7; two four-column calls and a combine give the
// one-call kernel's bits (up to 131072 values) and the scalar executor's
// values (up to 2^20); the combine's column count, its untouched blocks and
// its rows on unit twiddles.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kernels/fft/fft_split_complex.h"
#include "kernels/fft/fft_sse.h"
#include "tests/kernels/fft/split_complex_support.h"

namespace {

using namespace splittest;
using ffttest::kLargestSweptOrder;
namespace K = SimdKernels::Sse41;

// Four complex values per 32-byte block: four real parts, then four
// imaginary parts.
std::vector<float> blockImage(const std::vector<Cf>& x) {
    std::vector<float> b(2 * x.size());
    for (size_t k = 0; k < x.size(); ++k) {
        b[8 * (k / 4) + k % 4] = x[k].re;
        b[8 * (k / 4) + 4 + k % 4] = x[k].im;
    }
    return b;
}

// Column c of the rows of eight: x[8t + c].
std::vector<Cf> column(const std::vector<Cf>& x, int64_t c) {
    std::vector<Cf> col(x.size() / 8);
    for (size_t t = 0; t < col.size(); ++t) {
        col[t] = x[8 * t + size_t(c)];
    }
    return col;
}

// The one-call Sse41 split FFT of x (natural order) on the tables t.
std::vector<Cf> oneCall(const std::vector<Cf>& x, const Tables& t, bool inverse) {
    const int64_t n = int64_t(x.size());
    std::vector<float> re(x.size()), im(x.size()), work(2 * x.size() + 8);
    splitInto(x, re.data(), im.data());
    float* w = ffttest::align32(work.data());
    (inverse ? K::fftSplitInverse : K::fftSplitForward)(re.data(), im.data(), re.data(), im.data(), int32_t(n),
                                                       t.twiddles.data(), t.bitReverse.data(), w);
    return joined(re.data(), im.data(), n);
}

bool isNaNBits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b == kSentinelBits;
}

// ---- four columns ---------------------------------------------------------

enum class Layout { Split, Interleaved };

// Float offsets past a 32-byte boundary: src (srcRe and srcIm for the split
// kernels) and dst; `same`: dst on src (interleaved only).
struct ColumnPlacement {
    size_t src, srcIm, dst;
    bool same;
    std::string describe() const {
        return "offsets " + std::to_string(src) + " " + std::to_string(srcIm) + " " + std::to_string(dst) +
               (same ? ", dst = src" : "");
    }
};

const std::vector<ColumnPlacement>& columnPlacements(Layout layout) {
    // Split kernels: dst 16-byte aligned always. Interleaved: aligned dst
    // apart from src (the passes in dst, null work), unaligned dst, dst on
    // src.
    static const std::vector<ColumnPlacement> split = {{0, 0, 0, false}, {1, 1, 4, false}, {2, 1, 0, false},
                                                       {0, 2, 4, false}};
    static const std::vector<ColumnPlacement> interleaved = {
        {0, 0, 0, false}, {1, 0, 4, false}, {2, 0, 1, false}, {0, 0, 2, false}, {0, 0, 0, true}, {1, 0, 0, true}};
    return layout == Layout::Split ? split : interleaved;
}

// One four-column call on the matrix x (columns 4 .. 7 as given), tables of
// order log2 m at guard pages; returns dst's 32m bytes. Checks the guards
// and that the source stayed (unless dst is src).
std::vector<float> runColumns(Layout layout, bool inverse, const std::vector<Cf>& x, int64_t m,
                              GuardedTables& g, ColumnPlacement where) {
    const size_t values = x.size();
    const size_t out = static_cast<size_t>(8 * m);
    std::vector<float> result;
    if (layout == Layout::Split) {
        Guarded re(values, where.src), im(values, where.srcIm), dst(out, where.dst);
        splitInto(x, re.data(), im.data());
        re.protect();
        im.protect();
        (inverse ? K::fftSplitColumnsInverse : K::fftSplitColumnsForward)(re.data(), im.data(), dst.data(), m,
                                                                         g.twiddles.data(), g.bitReverse.ints());
        EXPECT_TRUE(re.sentinelsIntact() && im.sentinelsIntact() && dst.sentinelsIntact());
        return dst.read();
    }
    const std::vector<float> xi = interleaved(x);
    Guarded src(xi.size(), where.src);
    src.load(xi.data());
    // The work area is needed only when dst is unaligned or the source.
    const bool needsWork = where.same || where.dst % 4 != 0;
    Guarded work(needsWork ? out : 8, Guarded::AtGuard{});
    if (where.same) {
        (inverse ? K::fftColumnsInverse : K::fftColumnsForward)(src.data(), src.data(), m, g.twiddles.data(),
                                                               g.bitReverse.ints(), work.data());
        EXPECT_TRUE(src.sentinelsIntact() && work.sentinelsIntact());
        const std::vector<float> all = src.read();
        // The second half of the source stays.
        EXPECT_TRUE(std::memcmp(all.data() + out, xi.data() + out, (xi.size() - out) * 4) == 0);
        return std::vector<float>(all.begin(), all.begin() + std::ptrdiff_t(out));
    }
    Guarded dst(out, where.dst);
    src.protect();
    (inverse ? K::fftColumnsInverse : K::fftColumnsForward)(src.data(), dst.data(), m, g.twiddles.data(),
                                                           g.bitReverse.ints(), needsWork ? work.data() : nullptr);
    EXPECT_TRUE(src.sentinelsIntact() && dst.sentinelsIntact() && work.sentinelsIntact());
    return dst.read();
}

struct ColumnCase {
    Layout layout;
    std::string group;
    std::vector<int32_t> orders; // log2 m
};

void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.group; }

class FourColumns : public ::testing::TestWithParam<ColumnCase> {};

// Area c is the block image of the one-call transform of column c, with NaN
// in columns 4 .. 7; the same bits at every placement.
TEST_P(FourColumns, AreasAreTheOneCallTransformsOfTheColumns) {
    if (!ffttest::haveSse41()) {
        GTEST_SKIP() << "this processor has no SSE4.1";
    }
    const ColumnCase& c = GetParam();
    for (int32_t h : c.orders) {
        if (h > kLargestSweptOrder && h != c.orders.front()) {
            continue; // sanitizer builds: the first of the largest only
        }
        SCOPED_TRACE("m " + std::to_string(int64_t{1} << h));
        const int64_t m = int64_t{1} << h;
        const Tables t(h, K::fftBuildRadixTwiddles);
        GuardedTables g(t);
        std::vector<Cf> x = randomComplex(8 * m, uint32_t(400 + h));
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (int64_t r = 0; r < m; ++r) {
            for (int64_t k = 4; k < 8; ++k) {
                x[size_t(8 * r + k)] = {nan, nan};
            }
        }
        const std::vector<ColumnPlacement>& places = columnPlacements(c.layout);
        const size_t count = h > kLargestSweptOrder ? 2 : places.size();
        for (bool inverse : {false, true}) {
            SCOPED_TRACE(inverse ? "inverse" : "forward");
            std::vector<float> want;
            for (int64_t col = 0; col < 4; ++col) {
                const std::vector<float> image = blockImage(oneCall(column(x, col), t, inverse));
                want.insert(want.end(), image.begin(), image.end());
            }
            for (size_t p = 0; p < count; ++p) {
                SCOPED_TRACE(places[p].describe());
                const std::vector<float> got = runColumns(c.layout, inverse, x, m, g, places[p]);
                ASSERT_EQ(std::memcmp(got.data(), want.data(), want.size() * 4), 0);
            }
        }
    }
}

std::vector<ColumnCase> columnCases() {
    std::vector<ColumnCase> cases;
    struct Range {
        const char* name;
        int32_t from, to;
    };
    const Range ranges[] = {{"UpTo1024", 6, 10}, {"UpTo16384", 11, 14}, {"Largest", 15, 17}};
    for (Layout layout : {Layout::Split, Layout::Interleaved}) {
        for (const Range& r : ranges) {
            ColumnCase c{layout, std::string(layout == Layout::Split ? "Split" : "Interleaved") + r.name, {}};
            for (int32_t h = r.from; h <= r.to; ++h) {
                c.orders.push_back(h);
            }
            cases.push_back(c);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sse41, FourColumns, ::testing::ValuesIn(columnCases()),
                         [](const ::testing::TestParamInfo<ColumnCase>& info) { return info.param.group; });

// ---- the eight-column transform ------------------------------------------

// Two four-column calls into a 64m-byte block area, then one combine over
// all m columns; the output at dst offset `offset` (floats). g: the
// twiddles of N, the bit-reversal table of m.
std::vector<Cf> eightColumns(Layout layout, bool inverse, const std::vector<Cf>& x, GuardedTables& g,
                             size_t offset) {
    const int64_t n = int64_t(x.size()), m = n / 8;
    const size_t values = x.size();
    Guarded blocks(2 * values, Guarded::AtGuard{});
    const float* combineTwiddles = g.twiddles.data() + 2 * (m - 4);
    if (layout == Layout::Split) {
        Guarded re(values, 1), im(values, 2);
        splitInto(x, re.data(), im.data());
        re.protect();
        im.protect();
        const auto columns = inverse ? K::fftSplitColumnsInverse : K::fftSplitColumnsForward;
        columns(re.data(), im.data(), blocks.data(), m, g.twiddles.data(), g.bitReverse.ints());
        columns(re.data() + 4, im.data() + 4, blocks.data() + 8 * m, m, g.twiddles.data(), g.bitReverse.ints());
        blocks.protect();
        Guarded dstRe(values, offset), dstIm(values, offset);
        (inverse ? K::fftSplitCombine8Inverse : K::fftSplitCombine8Forward)(blocks.data(), dstRe.data(), dstIm.data(),
                                                                           m, int32_t(m), combineTwiddles);
        EXPECT_TRUE(dstRe.sentinelsIntact() && dstIm.sentinelsIntact() && blocks.sentinelsIntact());
        return joined(dstRe.data(), dstIm.data(), n);
    }
    const std::vector<float> xi = interleaved(x);
    Guarded src(xi.size(), 1), work(values, Guarded::AtGuard{});
    src.load(xi.data());
    src.protect();
    const auto columns = inverse ? K::fftColumnsInverse : K::fftColumnsForward;
    columns(src.data(), blocks.data(), m, g.twiddles.data(), g.bitReverse.ints(), work.data());
    columns(src.data() + 8, blocks.data() + 8 * m, m, g.twiddles.data(), g.bitReverse.ints(), work.data());
    blocks.protect();
    Guarded dst(2 * values, offset);
    (inverse ? K::fftCombine8Inverse : K::fftCombine8Forward)(blocks.data(), dst.data(), m, m, combineTwiddles);
    EXPECT_TRUE(dst.sentinelsIntact() && blocks.sentinelsIntact());
    std::vector<Cf> out(values);
    for (size_t k = 0; k < values; ++k) {
        out[k] = {dst.data()[2 * k], dst.data()[2 * k + 1]};
    }
    return out;
}

struct EightCase {
    std::string group;
    std::vector<int32_t> orders; // log2 N
};

void PrintTo(const EightCase& c, std::ostream* os) { *os << c.group; }

class EightColumns : public ::testing::TestWithParam<EightCase> {};

// Split and interleaved, both directions, aligned and unaligned output: the
// executor's values on the Sse41 plan of N, and the one-call kernel's bits
// where it runs (N <= 131072).
TEST_P(EightColumns, GiveTheOneCallKernelAndTheExecutor) {
    if (!ffttest::haveSse41()) {
        GTEST_SKIP() << "this processor has no SSE4.1";
    }
    for (int32_t h : GetParam().orders) {
        if (h > kLargestSweptOrder + 3 && h != GetParam().orders.front()) {
            continue; // sanitizer builds: the first of the largest only
        }
        SCOPED_TRACE("N " + std::to_string(int64_t{1} << h));
        const int64_t n = int64_t{1} << h;
        const Tables t(h, K::fftBuildRadixTwiddles);
        Tables columnTables = t;
        columnTables.bitReverse = Tables(h - 3, K::fftBuildRadixTwiddles).bitReverse;
        GuardedTables g(columnTables);
        const std::vector<Cf> x = randomComplex(n, uint32_t(500 + h));
        for (bool inverse : {false, true}) {
            SCOPED_TRACE(inverse ? "inverse" : "forward");
            const std::vector<Cf> want = execute(x, sse41Plan(h), 4, t.twiddles.data(), inverse);
            const std::vector<Cf> single = h <= 17 ? oneCall(x, t, inverse) : std::vector<Cf>{};
            for (Layout layout : {Layout::Split, Layout::Interleaved}) {
                for (size_t offset : {size_t{0}, size_t{1}}) {
                    SCOPED_TRACE(std::string(layout == Layout::Split ? "split" : "interleaved") + ", offset " +
                                 std::to_string(offset));
                    const std::vector<Cf> got = eightColumns(layout, inverse, x, g, offset);
                    ASSERT_TRUE(sameValues(got, want));
                    if (!single.empty()) {
                        EXPECT_TRUE(sameBits(got, single));
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sse41, EightColumns,
                         ::testing::Values(EightCase{"UpTo8192", {9, 10, 11, 12, 13}},
                                           EightCase{"UpTo131072", {14, 15, 16, 17}},
                                           EightCase{"Above131072", {18, 19, 20}}),
                         [](const ::testing::TestParamInfo<EightCase>& info) { return info.param.group; });

// Rows of zeros of either sign: the executor's bits and the one-call
// kernel's, the sign of every zero included (a radix-8 pass in the columns
// at N = 1024, in the combine at both sizes).
TEST(EightColumnsSignedZeros, GiveTheExecutorsBits) {
    if (!ffttest::haveSse41()) {
        GTEST_SKIP() << "this processor has no SSE4.1";
    }
    for (int32_t h : {9, 10}) {
        const int64_t n = int64_t{1} << h;
        const Tables t(h, K::fftBuildRadixTwiddles);
        Tables columnTables = t;
        columnTables.bitReverse = Tables(h - 3, K::fftBuildRadixTwiddles).bitReverse;
        GuardedTables g(columnTables);
        for (uint32_t seed : {0u, 1u, 2u, 3u}) {
            const std::vector<Cf> x = signedZeros(n, seed);
            for (bool inverse : {false, true}) {
                SCOPED_TRACE("N " + std::to_string(n) + " seed " + std::to_string(seed) +
                             (inverse ? " inverse" : " forward"));
                const std::vector<Cf> want = execute(x, sse41Plan(h), 4, t.twiddles.data(), inverse);
                EXPECT_TRUE(bitForBit(oneCall(x, t, inverse), want)) << "one call";
                EXPECT_TRUE(bitForBit(eightColumns(Layout::Split, inverse, x, g, 0), want)) << "split";
                EXPECT_TRUE(bitForBit(eightColumns(Layout::Interleaved, inverse, x, g, 0), want)) << "interleaved";
            }
        }
    }
}

// ---- the combine alone ----------------------------------------------------

// count 3, 0 and -1 do four columns, 5 and 8 eight; the other columns of
// the output keep their sentinels and the read-only blocks stay, at every
// output alignment.
TEST(Combine8, ColumnCountAndUntouchedBlocks) {
    if (!ffttest::haveSse41()) {
        GTEST_SKIP() << "this processor has no SSE4.1";
    }
    const int64_t m = 64, n = 8 * m;
    const Tables t(9, K::fftBuildRadixTwiddles);
    GuardedTables g(t);
    const float* section = g.twiddles.data() + 2 * (m - 4);
    const std::vector<Cf> rows = randomComplex(n, 600);
    const std::vector<float> image = blockImage(rows);
    Guarded blocks(image.size(), Guarded::AtGuard{});
    blocks.load(image.data());
    blocks.protect();
    // Every column, as the reference.
    std::vector<float> fullRe(static_cast<size_t>(n)), fullIm(static_cast<size_t>(n));
    std::vector<float> fullInterleaved(static_cast<size_t>(2 * n));
    for (bool inverse : {false, true}) {
        SCOPED_TRACE(inverse ? "inverse" : "forward");
        (inverse ? K::fftSplitCombine8Inverse : K::fftSplitCombine8Forward)(blocks.data(), fullRe.data(),
                                                                           fullIm.data(), m, int32_t(m), section);
        (inverse ? K::fftCombine8Inverse : K::fftCombine8Forward)(blocks.data(), fullInterleaved.data(), m, m,
                                                                 section);
        for (int64_t count : {3, 0, -1, 4, 5, 8}) {
            const int64_t done = count <= 4 ? 4 : 8;
            for (size_t offset : {size_t{0}, size_t{1}, size_t{2}}) {
                SCOPED_TRACE("count " + std::to_string(count) + ", offset " + std::to_string(offset));
                Guarded re(static_cast<size_t>(n), offset), im(static_cast<size_t>(n), offset);
                Guarded inter(static_cast<size_t>(2 * n), offset);
                (inverse ? K::fftSplitCombine8Inverse : K::fftSplitCombine8Forward)(blocks.data(), re.data(),
                                                                                   im.data(), m, int32_t(count),
                                                                                   section);
                (inverse ? K::fftCombine8Inverse : K::fftCombine8Forward)(blocks.data(), inter.data(), m, count,
                                                                         section);
                EXPECT_TRUE(re.sentinelsIntact() && im.sentinelsIntact() && inter.sentinelsIntact());
                for (int64_t v = 0; v < n; ++v) {
                    const size_t s = size_t(v);
                    if (v % m < done) {
                        ASSERT_TRUE(re.data()[s] == fullRe[s] && im.data()[s] == fullIm[s]) << "value " << v;
                        ASSERT_TRUE(inter.data()[2 * s] == fullInterleaved[2 * s] &&
                                    inter.data()[2 * s + 1] == fullInterleaved[2 * s + 1])
                            << "value " << v;
                    } else {
                        ASSERT_TRUE(isNaNBits(re.data()[s]) && isNaNBits(im.data()[s]) &&
                                    isNaNBits(inter.data()[2 * s]) && isNaNBits(inter.data()[2 * s + 1]))
                            << "value " << v << " written";
                    }
                }
            }
        }
        EXPECT_TRUE(sameValues(joined(fullRe.data(), fullIm.data(), n),
                               execute8Rows(rows, m, t.twiddles.data() + 2 * (m - 4), inverse)));
    }
}

// With unit twiddles a 1 in row 1 of a column gives the eighth roots of
// unity down the output rows (conjugate in the inverse), K8 for sqrt(1/2).
TEST(Combine8, UnitTwiddlesGiveTheRootsOfUnity) {
    if (!ffttest::haveSse41()) {
        GTEST_SKIP() << "this processor has no SSE4.1";
    }
    const int64_t m = 4, n = 32;
    std::vector<float> unit(56 * 2);
    for (size_t s = 0; s < 7; ++s) {
        for (size_t l = 0; l < 4; ++l) {
            unit[8 * s + l] = 1.0f;
        }
    }
    std::vector<Cf> rows(static_cast<size_t>(n), Cf{0.0f, 0.0f});
    rows[size_t(m + 2)] = {1.0f, 0.0f}; // row 1, column 2
    const std::vector<float> image = blockImage(rows);
    const float k = k8();
    const Cf roots[8] = {{1, 0}, {k, -k}, {0, -1}, {-k, -k}, {-1, 0}, {-k, k}, {0, 1}, {k, k}};
    for (bool inverse : {false, true}) {
        std::vector<float> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
        (inverse ? K::fftSplitCombine8Inverse : K::fftSplitCombine8Forward)(image.data(), re.data(), im.data(), m, 4,
                                                                           unit.data());
        for (int64_t q = 0; q < 8; ++q) {
            for (int64_t col = 0; col < m; ++col) {
                const size_t v = size_t(q * m + col);
                const Cf want = col != 2 ? Cf{0, 0} : inverse ? Cf{roots[q].re, -roots[q].im} : roots[q];
                EXPECT_TRUE(re[v] == want.re && im[v] == want.im)
                    << (inverse ? "inverse" : "forward") << " row " << q << " column " << col;
            }
        }
    }
}

} // namespace
