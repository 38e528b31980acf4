// The salience iterations against their definition written out plainly, on
// inputs chosen for the peak search: the sums carried between iterations as
// bounds (inputs finite and >= 0) and the full search (any other input or
// record), with ties, empty candidates, bins outside the candidate range and
// more groups of candidates than one word of bits holds. Run at one level per
// lane width (--level=N).

#include <gtest/gtest.h>

#include <algorithm>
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

class SalienceSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SalienceSearch, SameBitsAsTheDefinition)
{
    const SearchCase& c = GetParam();
    IterativeHSS::Params p = engineRecord(c.bins);
    c.record(p);
    IterativeHSS hss;
    ASSERT_EQ(hss.init(p), 0);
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

INSTANTIATE_TEST_SUITE_P(Inputs, SalienceSearch, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

} // namespace
} // namespace varnel
