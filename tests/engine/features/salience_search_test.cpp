// The salience iterations against their definition written out plainly, on
// inputs chosen for the peak search: the sums carried between iterations as
// bounds (inputs finite and >= 0) and the full search (any other input or
// record), with ties, empty candidates, bins outside the candidate range and
// more groups of candidates than one word of bits holds. Run at one level per
// lane width (--level=N).

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "engine/features/IterativeHSS.h"
#include "tests/engine/features/EngineAxis.h"
#include "tests/engine/features/SalienceDefinition.h"

namespace varnel {
namespace {

using testing::axisMinFrequency;
using testing::kAxisBinsPerSemitone;
using testing::salienceDefinition;

IterativeHSS::Params engineRecord(int bins)
{
    IterativeHSS::Params p(axisMinFrequency(), kAxisBinsPerSemitone, bins);
    p.maxIterations = 30;
    p.harmonicWeight = inverseSquareHarmonicWeight;
    p.harmonicAttenuation = inverseSquareHarmonicAttenuation;
    return p;
}

float boostingAttenuation(int32_t h)
{
    return h == 1 ? 1.5f : 0.5f;
}

struct SearchCase {
    const char* name;
    int bins;
    std::function<void(IterativeHSS::Params&)> record;
    // Fills the input from a seeded generator.
    std::function<void(std::vector<float>&, std::mt19937&)> input;
};

void exponential(std::vector<float>& in, std::mt19937& rng)
{
    std::exponential_distribution<float> level(4.0f);
    for (float& v : in)
        v = level(rng);
}

const SearchCase kCases[] = {
    {"RandomLevels", 256, [](IterativeHSS::Params&) {}, exponential},
    // Few distinct values: many equal sums, so the first of equal bounds
    // and of equal sums decides.
    {"ManyTies", 256, [](IterativeHSS::Params&) {},
     [](std::vector<float>& in, std::mt19937& rng) {
         std::uniform_int_distribution<int> step(0, 2);
         for (float& v : in)
             v = 0.5f * static_cast<float>(step(rng));
     }},
    // A few harmonic series on zeros: most sums 0 and stay so.
    {"SparseSeries", 256, [](IterativeHSS::Params&) {},
     [](std::vector<float>& in, std::mt19937& rng) {
         std::uniform_int_distribution<int> root(0, 120);
         const int offsets[] = {0, 36, 57, 72, 84, 93};
         for (int k = 0; k < 3; ++k) {
             const int f0 = root(rng);
             for (int h = 0; h < 6; ++h)
                 in[f0 + offsets[h]] += 1.0f / static_cast<float>(h + 1);
         }
     }},
    // Energy only where no candidate reads: every sum is 0 and bin 0, outside
    // the candidates, is the peak in every iteration.
    {"EnergyPastTheHarmonicLimit", 256,
     [](IterativeHSS::Params& p) {
         p.minPitch = 54.5f;
         p.maxPitch = 890.0f;
         p.maxHarmonicFrequency = 1780.0f;
     },
     [](std::vector<float>& in, std::mt19937&) {
         in[240] = 2.0f;
         in[250] = 1.0f;
     }},
    {"DefaultCallbacksWithPitchLimits", 256,
     [](IterativeHSS::Params& p) {
         p.harmonicWeight = nullptr;
         p.harmonicAttenuation = nullptr;
         p.minPitch = 54.5f;
         p.maxPitch = 890.0f;
         p.maxHarmonicFrequency = 1780.0f;
         p.maxIterations = 60;
     },
     exponential},
    // Bins that are not a whole number of lane groups, and more groups than
    // 32.
    {"OddBinCount", 100, [](IterativeHSS::Params&) {}, exponential},
    {"ManyGroups", 700, [](IterativeHSS::Params& p) { p.maxIterations = 80; }, exponential},
    // Zeros of both signs, alone and under a few subnormal levels: whether
    // there is anything to find is decided before the input's sum is made.
    {"SignedZeros", 256, [](IterativeHSS::Params&) {},
     [](std::vector<float>& in, std::mt19937& rng) {
         for (float& v : in)
             v = rng() % 2 == 0 ? 0.0f : -0.0f;
     }},
    {"SubnormalsOnSignedZeros", 256, [](IterativeHSS::Params&) {},
     [](std::vector<float>& in, std::mt19937& rng) {
         for (size_t i = 0; i < in.size(); ++i)
             in[i] = i % 16 == 5 ? 1e-41f * static_cast<float>(rng() % 7 + 1)
                                 : (rng() % 2 == 0 ? 0.0f : -0.0f);
     }},
    // Inputs and records the bounds do not hold for: the full search.
    {"NegativeInput", 256, [](IterativeHSS::Params&) {},
     [](std::vector<float>& in, std::mt19937& rng) {
         exponential(in, rng);
         in[100] = -3.0f;
         in[7] = -0.25f;
     }},
    {"AttenuationAboveOne", 256, [](IterativeHSS::Params& p) { p.harmonicAttenuation = boostingAttenuation; },
     exponential},
};

std::vector<uint32_t> bitsOf(const float* x, int n)
{
    std::vector<uint32_t> bits(static_cast<size_t>(n));
    std::memcpy(bits.data(), x, sizeof(float) * bits.size());
    return bits;
}

// Every seed's result alone and in pairs, bit for bit as the definition.
void expectDefinitionBits(IterativeHSS& hss, const IterativeHSS::Params& p, const SearchCase& c)
{
    constexpr unsigned kSeeds = 6;
    std::vector<std::unique_ptr<Vector<float>>> inputs;
    std::vector<std::vector<float>> pitches(kSeeds), residuals(kSeeds);
    inputs.reserve(kSeeds);
    // Bits, so that the sign of a zero counts.
    const auto expectResult = [&](int slot, unsigned i, const char* how) {
        Vector<float> out;
        hss.getResult(slot, out);
        EXPECT_EQ(bitsOf(out.data, out.count),
                  bitsOf(pitches[i].data(), static_cast<int>(pitches[i].size())))
            << how << " seed " << i + 1;
        hss.getResidual(slot, out);
        EXPECT_EQ(bitsOf(out.data, out.count),
                  bitsOf(residuals[i].data(), static_cast<int>(residuals[i].size())))
            << how << " seed " << i + 1;
    };
    for (unsigned i = 0; i < kSeeds; ++i) {
        std::mt19937 rng(i + 1);
        std::vector<float> in(static_cast<size_t>(c.bins), 0.0f);
        c.input(in, rng);
        inputs.push_back(std::make_unique<Vector<float>>(c.bins));
        std::memcpy(inputs.back()->data, in.data(), sizeof(float) * in.size());
        hss.process(*inputs.back());
        salienceDefinition(hss, p, in, pitches[i], residuals[i]);
        expectResult(0, i, "alone");
    }
    // Side by side, in both orders: either search may end first.
    for (unsigned i = 1; i < kSeeds; ++i) {
        hss.processPair(*inputs[i - 1], *inputs[i]);
        expectResult(0, i - 1, "first of a pair");
        expectResult(1, i, "second of a pair");
        hss.processPair(*inputs[i], *inputs[i - 1]);
        expectResult(0, i, "first of a pair");
        expectResult(1, i - 1, "second of a pair");
    }
}

class SalienceSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SalienceSearch, SameBitsAsTheDefinition)
{
    const SearchCase& c = GetParam();
    IterativeHSS::Params p = engineRecord(c.bins);
    c.record(p);
    IterativeHSS hss;
    ASSERT_EQ(hss.init(p), 0);
    expectDefinitionBits(hss, p, c);
}

INSTANTIATE_TEST_SUITE_P(Inputs, SalienceSearch, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

// Candidate ranges of the engine's record, from one bin to all of them, and
// none: fewer candidates than the input has bins, so the work buffer's size
// is set by the input rather than by the lanes.
struct PitchRange {
    const char* name;
    float minPitch;
    float maxPitch;
    // The candidate bins they give; a range past the axis gives bins
    // outside it, as the formula places them.
    int first;
    int last;
};

// Halfway between bins, so that the candidate range is plain.
float between(int bin, int next)
{
    return 0.5f * (engineRecord(256).binFrequency(bin) + engineRecord(256).binFrequency(next));
}

const PitchRange kPitchRanges[] = {
    {"Max30Hz", 0.0f, 30.0f, 0, 7},
    {"Max150Hz", 0.0f, 150.0f, 0, 91},
    {"Max165Hz", 0.0f, 165.0f, 0, 96},
    {"Max170Hz", 0.0f, 170.0f, 0, 97},
    {"Max500Hz", 0.0f, 500.0f, 0, 153},
    {"OnlyBin0", 0.0f, between(0, 1), 0, 0},
    {"OnlyBin1", between(0, 1), between(1, 2), 1, 1},
    {"OnlyBin100", between(99, 100), between(100, 101), 100, 100},
    {"OnlyBin255", between(254, 255), FLT_MAX, 255, 255},
    {"Bins0To31", 0.0f, between(31, 32), 0, 31},
    {"Bins0To32", 0.0f, between(32, 33), 0, 32},
    {"Bins40To47", between(39, 40), between(47, 48), 40, 47},
    {"Bins200To255", between(199, 200), FLT_MAX, 200, 255},
    {"AllBins", 0.0f, FLT_MAX, 0, 255},
    {"BelowTheAxis", 0.0f, 20.0f, 0, -14},
    {"AboveTheAxis", 5000.0f, 6000.0f, 274, 255},
};

class SaliencePitchRange : public ::testing::TestWithParam<PitchRange> {};

TEST_P(SaliencePitchRange, SameBitsAsTheDefinition)
{
    const PitchRange& r = GetParam();
    IterativeHSS::Params p = engineRecord(256);
    p.minPitch = r.minPitch;
    p.maxPitch = r.maxPitch;
    IterativeHSS hss;
    ASSERT_EQ(hss.init(p), 0);
    EXPECT_EQ(hss.getMinCandidateBin(), r.first);
    EXPECT_EQ(hss.getMaxCandidateBin(), r.last);
    expectDefinitionBits(hss, p, {r.name, 256, [](IterativeHSS::Params&) {}, exponential});
}

INSTANTIATE_TEST_SUITE_P(Candidates, SaliencePitchRange, ::testing::ValuesIn(kPitchRanges),
                         [](const ::testing::TestParamInfo<PitchRange>& info) { return info.param.name; });

// An axis of more than 2^24 bins, where a float no longer holds every bin
// number, with its candidates at the top: the last candidate is the last bin,
// and a lone value at a candidate is credited to its own bin, by the bounded
// search (input >= 0) and by the full search (a negative value in bin 0,
// which no candidate reads). Each candidate uses only its fundamental: the
// second harmonic lies 1.2 million bins up.
TEST(SalienceSearchOnALargeAxis, LoneValueIsCreditedToItsBin)
{
    constexpr int32_t kBins = (1 << 24) + 256;
    IterativeHSS::Params p(1.0f, 100000, kBins);
    p.minPitch = p.binFrequency(1 << 24);
    p.maxIterations = 30;
    p.harmonicWeight = inverseSquareHarmonicWeight;
    p.harmonicAttenuation = inverseSquareHarmonicAttenuation;
    IterativeHSS hss;
    ASSERT_EQ(hss.init(p), 0);
    const int32_t first = hss.getMinCandidateBin();
    ASSERT_GE(first, 1 << 23);
    ASSERT_EQ(hss.getMaxCandidateBin(), kBins - 1);
    ASSERT_EQ(hss.getHarmonicLimitBin(), kBins - 1);
    ASSERT_GE(kBins - first, 96);
    Vector<float> in(kBins);
    for (const bool full : {false, true}) {
        in.data[0] = full ? -1.0f : 0.0f;
        // Odd and even distances from the first candidate, in the whole
        // blocks and in the last, partial one.
        for (const int32_t at : {first + 33, first + 34, first + 35, kBins - 1}) {
            in.data[at] = 3.0f;
            hss.process(in);
            in.data[at] = 0.0f;
            const float* pitch = hss.resultOf(0);
            const float* residual = hss.residualOf(0);
            const auto nonZero = [](const float* x) {
                return kBins - static_cast<int32_t>(std::count(x, x + kBins, 0.0f));
            };
            const char* how = full ? " full" : " bounded";
            EXPECT_EQ(pitch[at], 3.0f) << at << how;
            EXPECT_EQ(nonZero(pitch), 1) << at << how;
            EXPECT_EQ(residual[at], 0.0f) << at << how;
            EXPECT_EQ(nonZero(residual), full ? 1 : 0) << at << how;
        }
    }
}

} // namespace
} // namespace varnel
