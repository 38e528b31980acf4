// The whitening's window sums, made side by side in vector lanes, against the
// level's dot product one output at a time, for windows of every kind of
// order (one product, short pairs, the sixteen sums, and one too long for
// the lanes) and bins at every placement within 16 bytes. Run at every level
// (--level=N): the lanes' width and the level's order both change.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>

#include "engine/features/SpectralWhitening.h"
#include "engine/vectorops/VectorOps.h"

namespace varnel {
namespace {

struct WindowCase {
    const char* name;
    int32_t bins;
    float widthOctaves;
    int32_t binsPerSemitone;
    int32_t length; // of the window it makes
};

void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.name;
}

uint32_t bitsOf(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

class WhiteningLanes : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WhiteningLanes, MeanIsTheLevelsDotPerBin)
{
    const WindowCase c = GetParam();
    SpectralWhitening whitening;
    ASSERT_TRUE(whitening.init(c.bins, c.widthOctaves, c.binsPerSemitone));
    const Vector<float>& window = whitening.getWindow();
    ASSERT_EQ(window.count, c.length);
    const int32_t h = c.length / 2;

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    std::uniform_int_distribution<int> exponent(-6, 6);
    Vector<float> storage(c.bins + 4);
    Vector<float> expected(c.bins);
    // Bins of either sign, and a run of -0 a window long (+0 + -0 is +0:
    // where a sum may start from its first product depends on the signs).
    for (int32_t pass = 0; pass < 8; ++pass) {
        const bool withSigns = pass >= 4;
        const int32_t offset = pass % 4;
        SCOPED_TRACE(withSigns ? "bins of either sign and -0" : "positive bins");
        for (int32_t i = 0; i < storage.count; ++i) {
            const float v = std::ldexp(mantissa(rng), exponent(rng));
            storage.data[i] = withSigns && i % 3 == 0 ? -v : v;
        }
        if (withSigns)
            for (int32_t i = 0; i < std::min(c.length + 6, storage.count); ++i)
                storage.data[storage.count - 1 - i] = -0.0f;
        const Vector<float>::Section in(storage.data + offset, c.bins);
        Vector<float> out(c.bins);
        whitening.process(out, in, 1e-4f, false);
        for (int32_t j = h; j < c.bins - h; ++j)
            vectorOps.dot(in.data + (j - h), window.data, &expected.data[j], c.length);
        vectorOps.mulConst(expected.data, 1.0f / whitening.getWindowSum(), c.bins);
        const Vector<float>& mean = whitening.getMean();
        for (int32_t j = h; j < c.bins - h; ++j)
            ASSERT_EQ(bitsOf(mean.data[j]), bitsOf(expected.data[j]))
                << "bin " << j << ", bins from float " << offset;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WhiteningLanes,
    ::testing::Values(WindowCase{"engine", 256, 0.5f, 3, 19},
                      WindowCase{"oneBin", 37, 0.05f, 1, 1},
                      WindowCase{"threeBins", 30, 0.09f, 1, 3},
                      WindowCase{"shortPairs", 101, 1.0f, 1, 13},
                      WindowCase{"sixteenSums", 64, 2.0f, 2, 49},
                      WindowCase{"justFits", 49, 2.0f, 2, 49},
                      WindowCase{"tooLongForTheLanes", 300, 3.0f, 2, 73}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace varnel
