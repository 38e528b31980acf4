// Block gather and scatter of split-complex rectangles in the SSE sets
// against the block layout written out by a plain loop: the two worked
// fixtures, scatter after gather at 4-byte offsets and on aligned bases
// with strides that break 16-byte alignment from the second row on, floats
// outside the rectangle untouched, arrays against guard pages.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernels/fft/fft_permute.h"
#include "tests/kernels/fft/permute_test_support.h"

namespace permutetest {
namespace {

struct BlockMoves {
    const char* name;
    void (*gather)(const float*, const float*, float*, int64_t, int32_t, int32_t);
    void (*scatter)(float*, float*, const float*, int64_t, int32_t, int32_t);
    bool (*supported)();
};
void PrintTo(const BlockMoves& b, std::ostream* os) { *os << b.name; }

const std::vector<BlockMoves>& blockMoves() {
    static const std::vector<BlockMoves> m = {
        {"Sse41", SimdKernels::Sse41::gatherSplitBlocks, SimdKernels::Sse41::scatterSplitBlocks, hasSse41},
        {"Sse3", SimdKernels::Sse3::gatherSplitBlocks, SimdKernels::Sse3::scatterSplitBlocks, always},
    };
    return m;
}

// The floats of one split array placed in guarded memory.
class SplitArray {
public:
    SplitArray(size_t floats, size_t offset) : bytes_(4 * floats, offset), n_(floats) {}
    float* data() { return reinterpret_cast<float*>(bytes_.data()); }
    void load(const std::vector<float>& v) { std::memcpy(bytes_.data(), v.data(), 4 * n_); }
    std::vector<float> read() const {
        std::vector<float> v(n_);
        std::memcpy(v.data(), bytes_.data(), 4 * n_);
        return v;
    }
    bool canariesIntact() const { return bytes_.canariesIntact(); }

private:
    GuardedBytes bytes_;
    size_t n_;
};

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), 4 * a.size()) == 0;
}

// The block buffer of the rectangle: per row, per group of 8 columns,
// re[c .. c+3], im[c .. c+3], re[c+4 .. c+7], im[c+4 .. c+7].
std::vector<float> blocksOf(const std::vector<float>& re, const std::vector<float>& im, int64_t stride, int32_t rows,
                            int32_t cols) {
    std::vector<float> b;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < cols; c += 8) {
            for (int32_t half = 0; half < 8; half += 4) {
                for (int32_t k = 0; k < 4; ++k) b.push_back(re[static_cast<size_t>(r * stride + c + half + k)]);
                for (int32_t k = 0; k < 4; ++k) b.push_back(im[static_cast<size_t>(r * stride + c + half + k)]);
            }
        }
    }
    return b;
}

class SplitBlocks : public ::testing::TestWithParam<BlockMoves> {
protected:
    void SetUp() override {
        if (!GetParam().supported()) GTEST_SKIP() << GetParam().name << " not supported";
    }
};

// re[k] = k and im[k] = imBase + k for k < floats, gathered with the given
// shape from guarded arrays into a guarded buffer.
struct Gathered {
    std::vector<float> re, im, blocks;
};
Gathered gatherCounting(const BlockMoves& m, size_t floats, float imBase, int64_t stride, int32_t rows, int32_t cols) {
    Gathered g;
    for (size_t k = 0; k < floats; ++k) {
        g.re.push_back(static_cast<float>(k));
        g.im.push_back(imBase + static_cast<float>(k));
    }
    SplitArray re(floats, 0), im(floats, 0);
    re.load(g.re);
    im.load(g.im);
    const size_t blockFloats = 2 * static_cast<size_t>(rows) * static_cast<size_t>(cols);
    GuardedBytes blocks(4 * blockFloats, 0);
    m.gather(re.data(), im.data(), reinterpret_cast<float*>(blocks.data()), stride, rows, cols);
    g.blocks.resize(blockFloats);
    std::memcpy(g.blocks.data(), blocks.data(), 4 * blockFloats);
    EXPECT_TRUE(blocks.canariesIntact() && re.canariesIntact() && im.canariesIntact());
    return g;
}

TEST_P(SplitBlocks, WorkedFixtures) {
    const Gathered one = gatherCounting(GetParam(), 8, 100, 8, 1, 8);
    EXPECT_EQ(one.blocks, (std::vector<float>{0, 1, 2, 3, 100, 101, 102, 103, 4, 5, 6, 7, 104, 105, 106, 107}));
    // Two rows of 16 columns, 20 floats apart: the second row starts at
    // re[20] and im[20], right behind the first row's 32 floats.
    const Gathered two = gatherCounting(GetParam(), 20 + 16, 1000, 20, 2, 16);
    EXPECT_EQ(two.blocks, blocksOf(two.re, two.im, 20, 2, 16));
    EXPECT_EQ(two.blocks[32], 20.0f);
    EXPECT_EQ(two.blocks[36], 1020.0f);
}

struct Rectangle {
    int32_t rows, cols;
    int64_t stride;
    size_t reOffset, imOffset; // bytes past a 16-byte boundary
};

// Scatter after gather gives the rectangle back into arrays that held
// sentinels, which stay everywhere outside it. Aligned bases with a stride
// that is no multiple of 4 floats misalign every later row (or every
// other): those rows must not take aligned moves.
TEST_P(SplitBlocks, ScatterAfterGatherRestoresTheRectangleOnly) {
    const Rectangle cases[] = {
        {3, 16, 24, 4, 4}, {3, 16, 24, 4, 12}, {2, 8, 8, 8, 0},   {4, 8, 21, 0, 0},
        {3, 24, 26, 0, 0}, {5, 8, 8, 0, 0},    {1, 32, 32, 0, 4}, {4, 16, 19, 12, 4},
    };
    const float sentinel = kerneltest::fromBits(0x7FA0DEADu); // signalling NaN
    for (const Rectangle& c : cases) {
        SCOPED_TRACE("rows " + std::to_string(c.rows) + " cols " + std::to_string(c.cols) + " stride " +
                     std::to_string(c.stride) + " offsets " + std::to_string(c.reOffset) + "/" +
                     std::to_string(c.imOffset));
        const size_t floats = static_cast<size_t>(c.stride * (c.rows - 1) + c.cols);
        std::vector<float> r(floats), i(floats);
        for (size_t k = 0; k < floats; ++k) {
            r[k] = kerneltest::fromBits(k % 2 ? 0x7F800000u | static_cast<uint32_t>(k + 1) : static_cast<uint32_t>(k));
            i[k] = kerneltest::fromBits(0xFFC00000u | static_cast<uint32_t>(k));
        }
        SplitArray re(floats, c.reOffset), im(floats, c.imOffset);
        re.load(r);
        im.load(i);
        const size_t blockFloats = 2 * static_cast<size_t>(c.rows) * static_cast<size_t>(c.cols);
        GuardedBytes blocks(4 * blockFloats, 0);
        float* b = reinterpret_cast<float*>(blocks.data());
        GetParam().gather(re.data(), im.data(), b, c.stride, c.rows, c.cols);
        std::vector<float> got(blockFloats);
        std::memcpy(got.data(), b, 4 * blockFloats);
        ASSERT_TRUE(sameBits(got, blocksOf(r, i, c.stride, c.rows, c.cols)));
        ASSERT_TRUE(sameBits(re.read(), r) && sameBits(im.read(), i));

        SplitArray re2(floats, c.reOffset), im2(floats, c.imOffset);
        const std::vector<float> blank(floats, sentinel);
        re2.load(blank);
        im2.load(blank);
        GetParam().scatter(re2.data(), im2.data(), b, c.stride, c.rows, c.cols);
        std::vector<float> wantRe = blank, wantIm = blank;
        for (int32_t row = 0; row < c.rows; ++row) {
            for (int32_t col = 0; col < c.cols; ++col) {
                const size_t k = static_cast<size_t>(row * c.stride + col);
                wantRe[k] = r[k];
                wantIm[k] = i[k];
            }
        }
        EXPECT_TRUE(sameBits(re2.read(), wantRe));
        EXPECT_TRUE(sameBits(im2.read(), wantIm));
        EXPECT_TRUE(re2.canariesIntact() && im2.canariesIntact() && blocks.canariesIntact());
    }
}

// Outside the contract (rows >= 1, cols a positive multiple of 8): no row or
// no column moves nothing.
TEST_P(SplitBlocks, NoRowsOrColumnsMoveNothing) {
    for (auto [rows, cols] : {std::pair<int32_t, int32_t>{0, 8}, {-1, 8}, {2, 0}, {2, -8}}) {
        SCOPED_TRACE("rows " + std::to_string(rows) + " cols " + std::to_string(cols));
        GuardedBytes re(64, 0), im(64, 0), blocks(128, 0);
        GetParam().gather(reinterpret_cast<float*>(re.data()), reinterpret_cast<float*>(im.data()),
                          reinterpret_cast<float*>(blocks.data()), 8, rows, cols);
        GetParam().scatter(reinterpret_cast<float*>(re.data()), reinterpret_cast<float*>(im.data()),
                           reinterpret_cast<float*>(blocks.data()), 8, rows, cols);
        std::vector<uint8_t> canaries(64, kCanary);
        EXPECT_EQ(re.read(), canaries);
        EXPECT_EQ(im.read(), canaries);
        EXPECT_EQ(blocks.read(), std::vector<uint8_t>(128, kCanary));
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, SplitBlocks, ::testing::ValuesIn(blockMoves()),
                         [](const ::testing::TestParamInfo<BlockMoves>& i) { return std::string(i.param.name); });

} // namespace
} // namespace permutetest
