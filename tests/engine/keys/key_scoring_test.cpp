/*
 * Checks how KeyEstimator ranks the 24 keys from a 12-bin chroma, with every parameterized test
 * run for both profile sets: zero, triad, scale and NaN input, agreement with referenceScores on
 * random chromas, order and sum, rotation, set refusal, and the dictionary's smoothing alone. rank
 * narrows a double Chroma into the engine's float Vector and returns the estimator's list; keys
 * are matched back to dictionary indices by their text, so the spellings here must match
 * Key::toString. One estimator serves the whole suite.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/keys/KeyEstimator.h"
#include "tests/engine/keys/KeyReference.h"

namespace varnel {
namespace {

using testing::Chroma;

// Flat spellings; keyText(i) gives the text of dictionary index i, with 0 to 11 major and 12 to 23
// minor.
const char* const kTonicNames[12] = {"C",  "Db", "D",  "Eb", "E",  "F",
                                     "Gb", "G",  "Ab", "A",  "Bb", "B"};

std::string keyText(int index)
{
    return std::string(kTonicNames[index % 12]) + (index < 12 ? ":maj" : ":min");
}

// Dictionary index of a key text.
int indexOf(const std::string& text)
{
    // Linear search; -1 for text that names no key, which callers assert against before indexing.
    for (int i = 0; i < 24; ++i)
        if (keyText(i) == text)
            return i;
    return -1;
}

class KeyScoring : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { estimator = new KeyEstimator(); }
    static void TearDownTestSuite()
    {
        delete estimator;
        estimator = nullptr;
    }

    // Each double is narrowed to float before the estimator sees it; the int set is cast to
    // KeyProfileSet unchecked.
    static std::vector<KeyCandidate> rank(const Chroma& c, int set)
    {
        Vector<float> chroma(12);
        for (int i = 0; i < 12; ++i)
            chroma.data[i] = static_cast<float>(c[i]);
        return estimator->estimate(chroma, static_cast<KeyProfileSet>(set));
    }

    // Puts 1 at each listed class and 0 elsewhere; duplicates stay 1 and classes must be 0 to 11.
    static Chroma tones(std::initializer_list<int> classes)
    {
        Chroma c{};
        for (int k : classes)
            c[k] = 1.0;
        return c;
    }

    static KeyEstimator* estimator;
};

KeyEstimator* KeyScoring::estimator = nullptr;

// The same seed gives the same chroma on every run.
Chroma randomChroma(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Chroma c{};
    for (double& v : c)
        v = static_cast<float>(u(rng));
    return c;
}

TEST_P(KeyScoring, ZeroChromaPutsTheMinorKeysFirst)
{
    const std::vector<KeyCandidate> list = rank(Chroma{}, GetParam());
    ASSERT_EQ(list.size(), 24u);
    // The minor profiles lie nearer the origin; their order among
    // themselves is rounding.
    for (int i = 0; i < 12; ++i) {
        // Keeps the last three characters of the key text, "min" for any minor key.
        EXPECT_EQ(list[i].getKey().toString().substr(list[i].getKey().toString().size() - 3),
                  "min");
        EXPECT_NEAR(list[i].getScore(), 1.0f / 12.0f, 1e-4f);
    }
    for (int i = 12; i < 24; ++i) {
        // With an all-zero chroma every major raw score is the same and the lowest, so after
        // subtracting the minimum each becomes 0 to the power 8, exactly 0, and the majors are
        // expected in dictionary order.
        EXPECT_EQ(list[i].getKey().toString(), keyText(i - 12));
        EXPECT_EQ(list[i].getScore(), 0.0f);
    }
}

TEST_P(KeyScoring, TonicTriadRanksItsMajorKeyFirst)
{
    const std::vector<KeyCandidate> list = rank(tones({0, 4, 7}), GetParam());
    EXPECT_EQ(list[0].getKey().toString(), "C:maj");
    // E minor comes second because its triad E, G, B shares two notes with C, E, G.
    EXPECT_EQ(list[1].getKey().toString(), "E:min");
    EXPECT_NEAR(list[0].getScore(), 0.84f, 0.01f);
}

TEST_P(KeyScoring, MajorScaleRanksItsKeyThenItsRelativeMinor)
{
    const std::vector<KeyCandidate> list = rank(tones({0, 2, 4, 5, 7, 9, 11}), GetParam());
    EXPECT_EQ(list[0].getKey().toString(), "C:maj");
    // A minor comes second as the relative minor, holding the same seven pitch classes.
    EXPECT_EQ(list[1].getKey().toString(), "A:min");
}

TEST_P(KeyScoring, HarmonicMinorScaleRanksItsKey)
{
    // A harmonic minor with G sharp, class 8, which a natural A minor would not have.
    const std::vector<KeyCandidate> list = rank(tones({9, 11, 0, 2, 4, 5, 8}), GetParam());
    EXPECT_EQ(list[0].getKey().toString(), "A:min");
}

TEST_P(KeyScoring, ScoresFollowTheDoublePrecisionModel)
{
    // Twenty seeds; 1e-4 allows for the engine working in float against the double model.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const Chroma c = randomChroma(seed);
        const std::vector<KeyCandidate> list = rank(c, GetParam());
        const std::array<double, 24> expect = testing::referenceScores(c, GetParam());
        for (const KeyCandidate& k : list) {
            const int index = indexOf(k.getKey().toString());
            ASSERT_GE(index, 0);
            EXPECT_NEAR(k.getScore(), expect[index], 1e-4) << keyText(index) << " seed " << seed;
        }
    }
}

// For twenty other seeds, every score must be non-negative, the list descending and the sum 1
// within 1e-5.
TEST_P(KeyScoring, ScoresAreAtLeastZeroAndAddUpToOne)
{
    for (unsigned seed = 100; seed < 120; ++seed) {
        const std::vector<KeyCandidate> list = rank(randomChroma(seed), GetParam());
        double sum = 0.0;
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_GE(list[i].getScore(), 0.0f);
            if (i > 0) {
                EXPECT_GE(list[i - 1].getScore(), list[i].getScore());
            }
            sum += list[i].getScore();
        }
        EXPECT_NEAR(sum, 1.0, 1e-5);
    }
}

TEST_P(KeyScoring, EveryKeyAppearsOnce)
{
    const std::vector<KeyCandidate> list = rank(randomChroma(7), GetParam());
    ASSERT_EQ(list.size(), 24u);
    std::vector<int> seen(24, 0);
    for (const KeyCandidate& k : list) {
        const int index = indexOf(k.getKey().toString());
        ASSERT_GE(index, 0);
        ++seen[static_cast<size_t>(index)];
    }
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], 1) << keyText(i);
}

// Shifting the chroma up k classes must shift each candidate's tonic up k and keep its mode and
// score. For A minor, index 21, and k = 3: 12 + (9 + 3) % 12 = 12, C minor.
TEST_P(KeyScoring, RotatingTheChromaShiftsEveryTonic)
{
    const Chroma c = randomChroma(42);
    const std::vector<KeyCandidate> base = rank(c, GetParam());
    for (int k = 1; k < 12; ++k) {
        Chroma rotated{};
        for (int i = 0; i < 12; ++i)
            rotated[(i + k) % 12] = c[i];
        const std::vector<KeyCandidate> list = rank(rotated, GetParam());
        for (size_t i = 0; i < list.size(); ++i) {
            const int from = indexOf(base[i].getKey().toString());
            const int shifted = (from / 12) * 12 + (from % 12 + k) % 12;
            EXPECT_EQ(list[i].getKey().toString(), keyText(shifted)) << "shift " << k;
            EXPECT_NEAR(list[i].getScore(), base[i].getScore(), 1e-5f) << "shift " << k;
        }
    }
}

// One NaN class must make all 24 scores NaN and leave the list unsorted, in dictionary order.
TEST_P(KeyScoring, NaNChromaKeepsDictionaryOrder)
{
    Chroma c = tones({0, 4, 7});
    c[5] = std::numeric_limits<double>::quiet_NaN();
    const std::vector<KeyCandidate> list = rank(c, GetParam());
    ASSERT_EQ(list.size(), 24u);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(list[i].getKey().toString(), keyText(i));
        EXPECT_TRUE(std::isnan(list[i].getScore()));
    }
}

// Param 1 names the all-tone run and 0 the scale-tone run, the same numbers rank casts to
// KeyProfileSet.
INSTANTIATE_TEST_SUITE_P(BothSets, KeyScoring, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("AllTones")
                                                    : std::string("ScaleTones");
                         });

// estimate must refuse sets outside 0 and 1 with std::invalid_argument and this message.
TEST(KeyScoringSets, AnotherSetIsRefused)
{
    const KeyEstimator estimator;
    Vector<float> chroma(12);
    chroma.data[0] = 1.0f;
    for (int set : {-1, 2, 7}) {
        try {
            estimator.estimate(chroma, static_cast<KeyProfileSet>(set));
            ADD_FAILURE() << "set " << set << " accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "iKeyProfileSet");
        }
    }
}

TEST(KeyScoringSets, SmoothingMixesFifthsAndRelativeKey)
{
    // One raw score of 1 at C major spreads 0.8 to itself, 0.08 to F and G
    // major (which have C a fifth away) and 0.04 to A minor (its relative).
    const KeyDictionary dictionary;
    Vector<float> scores(24);
    scores.data[0] = 1.0f;
    dictionary.smoothScores(scores);
    for (int i = 0; i < 24; ++i) {
        float expect = 0.0f;
        if (i == 0)
            expect = 0.8f;
        else if (i == 5 || i == 7)
            expect = 0.08f;
        else if (i == 21)
            expect = 0.04f;
        // Only C major raw is non-zero, so only the terms reaching index 0 count: F major, tonic
        // 5, through (5 + 7) % 12; G major, tonic 7, through (7 + 5) % 12; A minor, tonic 9,
        // through its relative (9 + 3) % 12. The other 20 entries stay 0.
        EXPECT_NEAR(scores.data[i], expect, 1e-6f) << keyText(i);
    }
}

} // namespace
} // namespace varnel
