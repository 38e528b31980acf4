// Bit-reversal permutations of 4-, 8- and 16-byte elements, along the swap
// list and by 4x4 tiles, in every set, against a plain index reversal: every
// power of two up to 4096 and each tile copy's switch size and the next
// power of two, at data offsets of 4, 8 and 16 bytes; the tables end at a
// guard page after the entries a routine may read, and the sizes that read
// none get a null table.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernels/fft/fft_blocked.h"
#include "kernels/fft/fft_kernels.h"
#include "kernels/fft/fft_permute.h"
#include "tests/kernels/fft/permute_test_support.h"

namespace permutetest {
namespace {

using InPlaceFn = void (*)(void*, int64_t, const int32_t*);
using CopyFn = void (*)(const void*, void*, int64_t, const int32_t*);

struct Member {
    const char* set;
    InPlaceFn inPlace; // for a copy family: the in-place member of its width
    CopyFn copy;       // null for an in-place family
    bool (*supported)();
};

enum class Table { kSwapList, kTiles };

struct Family {
    const char* name;
    int width;
    Table table;
    int64_t switchSize; // tile copies: the largest n read in order
    std::vector<Member> members;
};
void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

#define PERMUTE_IN_PLACE(FN)                                                                      \
    {                                                                                             \
        {"Avx", SimdKernels::Avx::FN, nullptr, hasAvx}, {"Sse41", SimdKernels::Sse41::FN, nullptr, hasSse41}, \
            {"Sse3", SimdKernels::Sse3::FN, nullptr, always},                                    \
    }
#define PERMUTE_COPY(FN, INVERSE)                                                                        \
    {                                                                                                    \
        {"Avx", SimdKernels::Avx::INVERSE, SimdKernels::Avx::FN, hasAvx},                              \
            {"Sse41", SimdKernels::Sse41::INVERSE, SimdKernels::Sse41::FN, hasSse41},                  \
            {"Sse3", SimdKernels::Sse3::INVERSE, SimdKernels::Sse3::FN, always},                       \
    }

const std::vector<Family>& families() {
    static const std::vector<Family> f = {
        {"ListInPlace32", 4, Table::kSwapList, 0, PERMUTE_IN_PLACE(bitReverseListInPlace32)},
        {"ListInPlace32Alt", 4, Table::kSwapList, 0, PERMUTE_IN_PLACE(bitReverseListInPlace32Alt)},
        {"ListInPlace64", 8, Table::kSwapList, 0, PERMUTE_IN_PLACE(bitReverseListInPlace64)},
        {"ListInPlace64Alt", 8, Table::kSwapList, 0, PERMUTE_IN_PLACE(bitReverseListInPlace64Alt)},
        {"ListInPlace128", 16, Table::kSwapList, 0, PERMUTE_IN_PLACE(bitReverseListInPlace128)},
        {"ListCopy32", 4, Table::kSwapList, 0, PERMUTE_COPY(bitReverseListCopy32, bitReverseListInPlace32)},
        {"ListCopy64", 8, Table::kSwapList, 0, PERMUTE_COPY(bitReverseListCopy64, bitReverseListInPlace64)},
        {"BlocksInPlace32", 4, Table::kTiles, 0, PERMUTE_IN_PLACE(bitReverseBlocksInPlace32)},
        {"BlocksInPlace64", 8, Table::kTiles, 0, PERMUTE_IN_PLACE(bitReverseBlocksInPlace64)},
        {"BlocksInPlace128", 16, Table::kTiles, 0, PERMUTE_IN_PLACE(bitReverseBlocksInPlace128)},
        {"BlocksCopy32", 4, Table::kTiles, int64_t{1} << 17,
         PERMUTE_COPY(bitReverseBlocksCopy32, bitReverseBlocksInPlace32)},
        {"BlocksCopy64", 8, Table::kTiles, int64_t{1} << 16,
         PERMUTE_COPY(bitReverseBlocksCopy64, bitReverseBlocksInPlace64)},
        {"BlocksCopy128", 16, Table::kTiles, int64_t{1} << 16,
         PERMUTE_COPY(bitReverseBlocksCopy128, bitReverseBlocksInPlace128)},
    };
    return f;
}

// The table of a routine for n, cut off after the entries it may read
// (null where it reads none): swap lists n/4 + 1 entries, from 4 elements
// in place and 8 by copy; tile tables e[0] .. e[n/16], from 16 elements.
class TableFor {
public:
    TableFor(Table kind, bool copy, int64_t n) {
        const int32_t m = log2Of(n);
        std::vector<int32_t> full(static_cast<size_t>(n / 4 + 16));
        if (kind == Table::kSwapList && n >= (copy ? 8 : 4)) {
            SimdKernels::fftSwapPairList(m, full.data());
            guarded_ = std::make_unique<GuardedTable>(full, static_cast<size_t>(n / 4 + 1));
        } else if (kind == Table::kTiles && n >= 16) {
            SimdKernels::fftBitReverseTable(m, full.data());
            guarded_ = std::make_unique<GuardedTable>(full, static_cast<size_t>(n / 16 + 1));
        }
    }
    const int32_t* data() const { return guarded_ ? guarded_->data() : nullptr; }

private:
    std::unique_ptr<GuardedTable> guarded_;
};

std::vector<int64_t> sizesOf(const Family& f) {
    std::vector<int64_t> n;
    for (int64_t k = 1; k <= 4096; k *= 2) n.push_back(k);
    if (f.switchSize > 0) {
        n.push_back(f.switchSize);
        n.push_back(2 * f.switchSize);
    }
    return n;
}

std::string where(const Member& m, int64_t n, size_t a, size_t b) {
    return std::string(m.set) + " n=" + std::to_string(n) + " offsets " + std::to_string(a) + "/" + std::to_string(b);
}

class Permutation : public ::testing::TestWithParam<Family> {};

// In place: the index reversal, and twice the identity; by copy: the index
// reversal with src untouched, and the in-place member on dst gives src
// back. Nothing outside the arrays is written.
TEST_P(Permutation, IsTheIndexReversalAtEveryOrderAndOffset) {
    const Family& f = GetParam();
    for (const Member& m : f.members) {
        if (!m.supported()) continue;
        for (int64_t n : sizesOf(f)) {
            const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(f.width);
            const std::vector<uint8_t> x = indexedElements(static_cast<size_t>(n), f.width);
            const std::vector<uint8_t> expected = bitReversed(x, static_cast<size_t>(n), f.width);
            const TableFor table(f.table, m.copy != nullptr, n);
            if (m.copy == nullptr) {
                GuardedBytes data(bytes);
                for (size_t off : {16, 8, 4}) {
                    SCOPED_TRACE(where(m, n, off, off));
                    data.place(off);
                    data.load(x);
                    m.inPlace(data.data(), n, table.data());
                    ASSERT_EQ(firstDifferentElement(data.data(), expected, f.width), static_cast<size_t>(n));
                    m.inPlace(data.data(), n, table.data());
                    ASSERT_EQ(firstDifferentElement(data.data(), x, f.width), static_cast<size_t>(n));
                    ASSERT_TRUE(data.canariesIntact());
                }
                continue;
            }
            const TableFor inverse(f.table, false, n);
            GuardedBytes src(bytes), dst(bytes);
            for (auto [so, dof] : {std::pair<size_t, size_t>{16, 16}, {8, 8}, {4, 4}, {16, 4}, {8, 16}}) {
                SCOPED_TRACE(where(m, n, so, dof));
                src.place(so);
                dst.place(dof);
                src.load(x);
                m.copy(src.data(), dst.data(), n, table.data());
                ASSERT_EQ(firstDifferentElement(dst.data(), expected, f.width), static_cast<size_t>(n));
                ASSERT_TRUE(src.holds(x));
                ASSERT_TRUE(src.canariesIntact() && dst.canariesIntact());
                m.inPlace(dst.data(), n, inverse.data());
                ASSERT_EQ(firstDifferentElement(dst.data(), x, f.width), static_cast<size_t>(n));
            }
        }
    }
}

// n = 0 lies outside every contract; nothing is read or written.
TEST_P(Permutation, NoElementsWriteNothing) {
    const Family& f = GetParam();
    for (const Member& m : f.members) {
        if (!m.supported()) continue;
        SCOPED_TRACE(m.set);
        GuardedBytes src(0, 0), dst(0, 0);
        if (m.copy != nullptr) {
            m.copy(src.data(), dst.data(), 0, nullptr);
        } else {
            m.inPlace(dst.data(), 0, nullptr);
        }
        EXPECT_TRUE(src.canariesIntact() && dst.canariesIntact());
    }
}

INSTANTIATE_TEST_SUITE_P(Families, Permutation, ::testing::ValuesIn(families()),
                         [](const ::testing::TestParamInfo<Family>& i) { return std::string(i.param.name); });

// The blocked path's tile permutation is the 8-byte list instance at 4096
// values: the 12-bit reversal at any float alignment, its own inverse.
TEST(TileOfTheBlockedPath, IsThe12BitReversalAtEveryOffset) {
    struct Tile {
        const char* set;
        void (*reverse)(float*, int64_t, const int32_t*);
        bool (*supported)();
    };
    const Tile sets[] = {{"Avx", SimdKernels::Avx::fftTileBitReverse, hasAvx},
                         {"Sse41", SimdKernels::Sse41::fftTileBitReverse, hasSse41},
                         {"Sse3", SimdKernels::Sse3::fftTileBitReverse, always}};
    const size_t n = 4096;
    const std::vector<uint8_t> x = indexedElements(n, 8);
    const std::vector<uint8_t> expected = bitReversed(x, n, 8);
    const TableFor list(Table::kSwapList, false, static_cast<int64_t>(n));
    GuardedBytes data(8 * n);
    for (const Tile& t : sets) {
        if (!t.supported()) continue;
        for (size_t off : {16, 8, 4}) {
            SCOPED_TRACE(std::string(t.set) + " offset " + std::to_string(off));
            data.place(off);
            data.load(x);
            t.reverse(reinterpret_cast<float*>(data.data()), static_cast<int64_t>(n), list.data());
            ASSERT_EQ(firstDifferentElement(data.data(), expected, 8), n);
            t.reverse(reinterpret_cast<float*>(data.data()), static_cast<int64_t>(n), list.data());
            ASSERT_EQ(firstDifferentElement(data.data(), x, 8), n);
            ASSERT_TRUE(data.canariesIntact());
        }
    }
}

// The lists the permutations read, as the list builder writes them: pairs,
// a 0, the self-reversed groups after group 0 in descending order, a 0.
TEST(SwapList, HoldsThePairsThenTheSelfReversedGroups) {
    const std::vector<std::pair<int32_t, std::vector<int32_t>>> cases = {
        {2, {0, 0}},
        {3, {0, 4, 0}},
        {4, {4, 8, 0, 12, 0}},
        {5, {4, 16, 12, 24, 0, 28, 20, 8, 0}},
    };
    for (const auto& [bits, expected] : cases) {
        std::vector<int32_t> list(expected.size() + 8, -1);
        SimdKernels::fftSwapPairList(bits, list.data());
        EXPECT_EQ(std::vector<int32_t>(list.begin(), list.begin() + static_cast<ptrdiff_t>(expected.size())), expected)
            << "n = " << (1 << bits);
        EXPECT_EQ(list[expected.size()], -1) << "n = " << (1 << bits);
    }
}

} // namespace
} // namespace permutetest
