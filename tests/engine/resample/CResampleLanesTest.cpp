// The float converter filters four outputs at a time, and runs of outputs a
// whole number of frames apart in vector lanes. Here it is compared bit for
// bit with the plain loop of one output at a time, over the paths that
// lockstep adds: lanes with different tap counts, lanes sharing their
// coefficients (within and beyond the kept ones), even runs of every step it
// takes and one beyond, the last outputs of a block that fill no group,
// blocks of fewer than four outputs and of none. Run at the best level and
// at the portable one (the lanes' two widths).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/resample/CResample.h"
#include "tests/engine/resample/ResampleTestSupport.h"

namespace varnel::test {
namespace {

// The same converter with the one-output-at-a-time filter.
struct OneAtATime : CResampleFloat {
    using CResampleFloat::CResampleFloat;

    int32_t process(const void* src, void* dst, float inRate, float outRate, int32_t channelCount,
                    int32_t frames) override
    {
        return convertBlock<float>(src, dst, inRate, outRate, channelCount, frames,
                                   [this](const float* x, float* y, const Block& block) {
                                       return filter(x, y, block);
                                   });
    }

    int32_t filter(const float* x, float* y, const Block& block)
    {
        const int32_t step = tableStepFor(block.factor);
        const double dt = static_cast<double>(1.0f / block.factor);
        const auto count = static_cast<int32_t>(outputCount(block.frames, block.factor));
        const int64_t limit = int64_t{tableLength} * 128;
        for (int32_t k = 0; k < count; ++k) {
            const int64_t r = static_cast<int64_t>(time * 32768.0);
            const int64_t n = r >> 15;
            const int64_t ph = r & 32767;
            const int64_t phr = (-r) & 32767;
            float left = 0.0f;
            int64_t i = n;
            for (int64_t h = (ph * step) >> 15; h < limit; h += step, --i)
                left += term(h, x[i * channels]);
            float right = 0.0f;
            i = n + 1;
            for (int64_t h = ((phr * step) >> 15) + (phr == 0 ? step : 0); h < limit - 128;
                 h += step, ++i)
                right += term(h, x[i * channels]);
            y[static_cast<ptrdiff_t>(k) * channels] = (right + left) * block.gain;
            time = time + dt;
        }
        return count;
    }

    float term(int64_t h, float sample) const
    {
        const int64_t j = h >> 7;
        const float c = static_cast<float>(h & 127) * 0.0078125f * diffTable[j] + filterTable[j];
        return c * sample;
    }
};

struct Case {
    float inRate;
    float outRate;
    int32_t quality;
    int32_t channels;
};

std::string caseName(const Case& c)
{
    return std::to_string(static_cast<int>(c.inRate)) + "to" +
           std::to_string(static_cast<int>(c.outRate)) + "q" + std::to_string(c.quality) + "c" +
           std::to_string(c.channels);
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << caseName(c);
}

// Blocks of 1 to 16 frames (0 to 4 outputs at these ratios), then larger
// ones of every remainder modulo four.
std::vector<int32_t> blockSizes(size_t total, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<int32_t> sizes;
    size_t at = 0;
    while (at < total) {
        const int32_t n = at < total / 4 ? 1 + static_cast<int32_t>(random() % 16)
                                         : 64 + static_cast<int32_t>(random() % 2000);
        sizes.push_back(static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(n), total - at)));
        at += static_cast<size_t>(sizes.back());
    }
    return sizes;
}

uint32_t bitsOf(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

class CResampleLanes : public ::testing::TestWithParam<Case> {};

TEST_P(CResampleLanes, MatchesOneOutputAtATimeBitForBit)
{
    const Case c = GetParam();
    constexpr size_t kFrames = 40000;
    Converter lanes(kResampleFloat, 4096, c.channels, c.quality);
    auto* plain = new OneAtATime(c.quality, 4096, c.channels);
    ASSERT_EQ(plain->init(), kStatusOk);

    std::vector<float> x = noise(kFrames * c.channels, 7);
    // Zeros of both signs, so that a wrongly added zero term would show.
    for (size_t i = 0; i < x.size(); i += 37)
        x[i] = (i / 37) % 2 == 0 ? 0.0f : -0.0f;

    size_t at = 0;
    size_t outputs = 0;
    int32_t fewer = 0;
    for (int32_t frames : blockSizes(kFrames, 11)) {
        const int32_t expected = lanes.get()->calcOutputFrames(frames, c.inRate, c.outRate);
        std::vector<float> a(static_cast<size_t>(expected + 1) * c.channels, 1.0f);
        std::vector<float> b(a.size(), 1.0f);
        const float* src = x.data() + at * c.channels;
        const int32_t na =
            resampleProcess(lanes.get(), src, a.data(), c.inRate, c.outRate, c.channels, frames);
        const int32_t nb = plain->process(src, b.data(), c.inRate, c.outRate, c.channels, frames);
        ASSERT_EQ(na, nb) << "block at frame " << at;
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_EQ(bitsOf(a[i]), bitsOf(b[i])) << "sample " << i << " of block at " << at;
        fewer += na < 4 ? 1 : 0;
        outputs += static_cast<size_t>(na);
        at += static_cast<size_t>(frames);
    }
    EXPECT_GT(outputs, kFrames / 20);
    EXPECT_GT(fewer, 0);
    delete plain;
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, CResampleLanes,
    ::testing::Values(
        // Every lane at the same table position: kept coefficients.
        Case{44100.0f, 11025.0f, 6, 1}, Case{44100.0f, 11025.0f, 6, 2},
        Case{22050.0f, 11025.0f, 13, 1},
        // The same, with more taps than are kept.
        Case{44100.0f, 11025.0f, 120, 1},
        // Lanes at different positions, their tap counts differing by one.
        Case{48000.0f, 11025.0f, 6, 1}, Case{48000.0f, 11025.0f, 6, 2},
        Case{96000.0f, 11025.0f, 2, 1}, Case{8000.0f, 11025.0f, 6, 1},
        Case{11025.0f, 44100.0f, 6, 2}, Case{32000.0f, 11025.0f, 1, 1},
        // Even runs one to sixteen frames apart, and seventeen (the lanes).
        Case{11025.0f, 11025.0f, 6, 1}, Case{33075.0f, 11025.0f, 6, 1},
        Case{88200.0f, 11025.0f, 6, 1}, Case{88200.0f, 11025.0f, 6, 2},
        Case{176400.0f, 11025.0f, 6, 1},
        Case{187425.0f, 11025.0f, 3, 1}),
    [](const ::testing::TestParamInfo<Case>& info) { return caseName(info.param); });

} // namespace
} // namespace varnel::test
