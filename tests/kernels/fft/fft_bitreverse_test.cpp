// Bit-reversal permutation of every set against a plain index reversal: in
// place and by copy (both copy schemes, either side of 65536 values), at
// every data offset; twice in place restores; only table entries 0 .. n/16
// are read.

#include <gtest/gtest.h>

#include "tests/kernels/fft/fft_set_support.h"

namespace ffttest {
namespace {

struct BitReversal {
    const char* name;
    void (*inPlace)(float*, int64_t, const int32_t*);
    void (*copy)(const float*, float*, int64_t, const int32_t*);
    bool (*supported)();
};
void PrintTo(const BitReversal& b, std::ostream* os) { *os << b.name; }

const std::vector<BitReversal>& bitReversals() {
    static const std::vector<BitReversal> sets = {
        {"Avx", SimdKernels::Avx::fftBitReverseInPlace, SimdKernels::Avx::fftBitReverseCopy, haveAvx},
        {"Sse41", SimdKernels::Sse41::fftBitReverseInPlace, SimdKernels::Sse41::fftBitReverseCopy, haveSse41},
        {"Sse3", SimdKernels::Sse3::fftBitReverseInPlace, SimdKernels::Sse3::fftBitReverseCopy, haveSse2},
    };
    return sets;
}

using kerneltest::log2Of;

// dst[bitrev_m(p)] = x[p], complex values moved whole.
std::vector<float> reversed(const std::vector<float>& x) {
    const size_t n = x.size() / 2;
    const int32_t m = log2Of(n);
    std::vector<float> out(x.size());
    for (size_t p = 0; p < n; ++p) {
        const size_t r = reverseBits(p, m);
        out[2 * r] = x[2 * p];
        out[2 * r + 1] = x[2 * p + 1];
    }
    return out;
}

// Distinct bit patterns, NaN payloads among them, so any misplaced or
// altered value shows.
std::vector<float> patterns(size_t n) {
    std::vector<float> v(2 * n);
    for (size_t i = 0; i < v.size(); ++i) v[i] = kerneltest::fromBits(0x7FC00000u | static_cast<uint32_t>(i));
    return v;
}

// The entries the routines may read, e[0] .. e[n/16], ending at a guard page.
class GuardedTable {
public:
    explicit GuardedTable(int32_t m) : full_(bitReverseTable(m)), region_(4 * (full_.size() / 4 + 1)) {
        const size_t entries = full_.size() / 4 + 1;
        p_ = reinterpret_cast<int32_t*>(region_.endingAtGuard(4 * entries));
        std::memcpy(p_, full_.data(), 4 * entries);
    }
    const int32_t* data() const { return p_; }

private:
    std::vector<int32_t> full_;
    GuardedRegion region_;
    int32_t* p_;
};

class BitReverse : public ::testing::TestWithParam<BitReversal> {
protected:
    void SetUp() override {
        if (!GetParam().supported()) GTEST_SKIP() << GetParam().name << " not supported";
    }
};

// Both copy schemes, and (in place) the largest size the callers pass.
const size_t kSizes[] = {16, 64, 1024, 65536, 131072};
const size_t kOffsets[] = {0, 4, 8, 12};

TEST_P(BitReverse, InPlaceIsTheIndexReversalAndTwiceRestores) {
    for (size_t n : {size_t{16}, size_t{64}, size_t{1024}, size_t{65536}, size_t{524288}}) {
        const std::vector<float> x = patterns(n);
        const std::vector<float> expected = reversed(x);
        const GuardedTable e(log2Of(n));
        OffsetArray data(2 * n);
        for (size_t off : kOffsets) {
            SCOPED_TRACE("n=" + std::to_string(n) + " offset " + std::to_string(off));
            float* p = data.place(off, x);
            GetParam().inPlace(p, static_cast<int64_t>(n), e.data());
            ASSERT_EQ(firstDifference(data.read().data(), expected.data(), 2 * n), 2 * n);
            GetParam().inPlace(p, static_cast<int64_t>(n), e.data());
            ASSERT_EQ(firstDifference(data.read().data(), x.data(), 2 * n), 2 * n);
            ASSERT_TRUE(data.canariesIntact());
        }
    }
}

// Up to 65536 values the copy reads in order, above it writes in order: the
// same permutation either way, src untouched; copy then in place gives src
// back.
TEST_P(BitReverse, CopyIsTheIndexReversalOnBothSidesOfItsThreshold) {
    for (size_t n : kSizes) {
        const std::vector<float> x = patterns(n);
        const std::vector<float> expected = reversed(x);
        const GuardedTable e(log2Of(n));
        OffsetArray src(2 * n), dst(2 * n);
        // Both aligned, or either one off.
        for (auto [so, dof] : {std::pair<size_t, size_t>{0, 0}, {4, 4}, {8, 12}, {0, 8}, {12, 0}}) {
            {
                SCOPED_TRACE("n=" + std::to_string(n) + " src " + std::to_string(so) + " dst " + std::to_string(dof));
                float* d = dst.place(dof, std::vector<float>(2 * n, 0.0f));
                GetParam().copy(src.place(so, x), d, static_cast<int64_t>(n), e.data());
                ASSERT_EQ(firstDifference(dst.read().data(), expected.data(), 2 * n), 2 * n);
                ASSERT_TRUE(sameBits(src.read().data(), x.data(), 2 * n));
                ASSERT_TRUE(src.canariesIntact() && dst.canariesIntact());
                GetParam().inPlace(d, static_cast<int64_t>(n), e.data());
                ASSERT_EQ(firstDifference(dst.read().data(), x.data(), 2 * n), 2 * n);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, BitReverse, ::testing::ValuesIn(bitReversals()),
                         [](const ::testing::TestParamInfo<BitReversal>& i) { return std::string(i.param.name); });

} // namespace
} // namespace ffttest
