/*
 * Checks the engine's key profiles against the double-precision model in KeyReference.h: the
 * stored rating tables, the spread done by addHarmonics, the four-decimal C major and C minor
 * values, and all 24 dictionary keys for tonic, mode, model agreement, sum one and rotation.
 * Parameterized dictionary tests share one KeyDictionary built once per suite. Further tests
 * expect the static rating tables to stay untouched by building dictionaries and expect getProfile
 * to refuse set numbers outside 0 and 1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/keys/KeyDictionary.h"
#include "engine/keys/KeyProfiles.h"
#include "musictheory/MusicTheory.h"
#include "tests/engine/keys/KeyReference.h"

namespace varnel {
namespace {

using MusicTheory::KeyType;
using MusicTheory::PitchClass;
using testing::referenceProfile;

// Maps a semitone count above C to its flat-spelled pitch class; semitones must be 0 to 11, since
// nothing wraps it. Callers compare with isEnharmonicTo, so the spelling need not match the
// dictionary's.
const PitchClass& tonicOf(int semitones)
{
    const PitchClass* tonics[12] = {&PitchClass::C,  &PitchClass::Db, &PitchClass::D,
                                    &PitchClass::Eb, &PitchClass::E,  &PitchClass::F,
                                    &PitchClass::Gb, &PitchClass::G,  &PitchClass::Ab,
                                    &PitchClass::A,  &PitchClass::Bb, &PitchClass::B};
    return *tonics[semitones];
}

// Mode 0 gives major and any other value minor, matching the index / 12 convention of the
// dictionary.
const KeyType& typeOf(int mode)
{
    return mode == 0 ? KeyType::major : KeyType::minor;
}

// Set 1 is the all-tone table and set 0 the scale-tone table. Each entry must equal the reference
// rating rounded to float exactly, not just nearly, so the tables must hold the same decimals.
TEST(KeyProfileTables, HoldTheRatingsAsFloats)
{
    for (int set = 0; set < 2; ++set) {
        const KeyProfilePair& pair = set == 1 ? allToneProfiles : scaleToneProfiles;
        ASSERT_EQ(pair.major.count, 12);
        ASSERT_EQ(pair.minor.count, 12);
        for (int d = 0; d < 12; ++d) {
            EXPECT_EQ(pair.major.data[d], static_cast<float>(testing::ratings(set, 0)[d]));
            EXPECT_EQ(pair.minor.data[d], static_cast<float>(testing::ratings(set, 1)[d]));
        }
    }
}

TEST(KeyProfileTables, HarmonicsSpreadOntoThirdAndFifth)
{
    // A lone tonic: 1 + 1.75 at the unison, 0.2 at the major third, 0.5 at
    // the fifth.
    const float major[12] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // A tonic of 2 on degree 2 checks that the spread is linear and moves with the note: minor
    // degree d + 2 must be twice major degree d, e.g. 5.5 at degree 2 and 1.0 at degree 9.
    const float minor[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    KeyProfilePair pair(major, minor);
    pair.addHarmonics();
    const float expectMajor[12] = {2.75f, 0, 0, 0, 0.2f, 0, 0, 0.5f, 0, 0, 0, 0};
    for (int d = 0; d < 12; ++d) {
        EXPECT_FLOAT_EQ(pair.major.data[d], expectMajor[d]) << d;
        EXPECT_FLOAT_EQ(pair.minor.data[(d + 2) % 12], 2 * expectMajor[d]) << d;
    }
}

// The published four-decimal values of C major and C minor.
struct PublishedProfile {
    // 1 for the all-tone set, 0 for the scale-tone set, as in the table test.
    int set;
    // 0 for major, 1 for minor.
    int mode;
    float values[12];
};

class PublishedProfileTest : public ::testing::TestWithParam<PublishedProfile> {};

TEST_P(PublishedProfileTest, MatchesToFourDecimals)
{
    const PublishedProfile& p = GetParam();
    const Key key(PitchClass::C, typeOf(p.mode));
    // The set number indexes profiles directly, here on a C key, so values[i] is pitch class i.
    const Vector<float>& profile = key.profiles[p.set];
    ASSERT_EQ(profile.count, 12);
    // The tolerance is half a unit in the fourth decimal, what rounding to four places allows.
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(profile.data[i], p.values[i], 0.00005f) << i;
}

// The four cases are all-tone major and minor, then scale-tone major and minor; their 0.0f entries
// are the degrees no harmonic reaches.
INSTANTIATE_TEST_SUITE_P(
    CKeys, PublishedProfileTest,
    ::testing::Values(
        PublishedProfile{1, 0, {0.1386f, 0.0564f, 0.0876f, 0.0567f, 0.1050f, 0.0890f, 0.0629f,
                                0.1242f, 0.0594f, 0.0876f, 0.0553f, 0.0773f}},
        PublishedProfile{1, 1, {0.1300f, 0.0598f, 0.0829f, 0.1134f, 0.0636f, 0.0776f, 0.0604f,
                                0.1127f, 0.0834f, 0.0642f, 0.0806f, 0.0714f}},
        PublishedProfile{0, 0, {0.1883f, 0.0071f, 0.1174f, 0.0056f, 0.1462f, 0.1086f, 0.0206f,
                                0.1684f, 0.0085f, 0.1218f, 0.0f, 0.1076f}},
        PublishedProfile{0, 1, {0.1702f, 0.0f, 0.1085f, 0.1485f, 0.0108f, 0.0970f, 0.0195f,
                                0.1475f, 0.0933f, 0.0210f, 0.1012f, 0.0824f}}));

// Every key of the dictionary against the double-precision model.
class DictionaryKeyTest : public ::testing::TestWithParam<int> {
protected:
    // Built once for all 24 parameters of every test in the suite and deleted after the last, so
    // the tests must not change it.
    static void SetUpTestSuite() { dictionary = new KeyDictionary(); }
    static void TearDownTestSuite()
    {
        delete dictionary;
        dictionary = nullptr;
    }
    static KeyDictionary* dictionary;
};

KeyDictionary* DictionaryKeyTest::dictionary = nullptr;

// Index 0 to 11 are the major keys and 12 to 23 the minor ones, tonic index % 12 semitones above
// C; index 21 is A minor.
TEST_P(DictionaryKeyTest, IndexGivesTonicAndMode)
{
    const int index = GetParam();
    const MusicTheory::Key key = dictionary->getKey(index);
    EXPECT_EQ(key.getTonic().getNumSemitones(), index % 12);
    EXPECT_TRUE(key.getTonic().isEnharmonicTo(tonicOf(index % 12)));
    EXPECT_TRUE(key.getKeyType() == typeOf(index / 12));
}

// Each of the 24 keys must match the model within 1e-6 in both sets, stay non-negative and sum to
// 1 within 1e-6.
TEST_P(DictionaryKeyTest, ProfilesFollowTheModel)
{
    const int index = GetParam();
    const Key& key = dictionary->keys[static_cast<size_t>(index)];
    for (int set = 0; set < 2; ++set) {
        const testing::Chroma expect = referenceProfile(set, index / 12, index % 12);
        const Vector<float>& profile = key.getProfile(static_cast<KeyProfileSet>(set));
        ASSERT_EQ(profile.count, 12);
        double sum = 0.0;
        for (int i = 0; i < 12; ++i) {
            EXPECT_NEAR(profile.data[i], expect[i], 1e-6) << "set " << set << " class " << i;
            EXPECT_GE(profile.data[i], 0.0f);
            sum += profile.data[i];
        }
        EXPECT_NEAR(sum, 1.0, 1e-6);
    }
}

// index - tonic is the C key of the same mode, 0 or 12. For index 14, D minor, tonic 2: D minor's
// class (d + 2) % 12 must equal C minor's class d.
TEST_P(DictionaryKeyTest, ProfileIsTheCProfileRotatedToTheTonic)
{
    const int index = GetParam();
    const int tonic = index % 12;
    const Key& key = dictionary->keys[static_cast<size_t>(index)];
    const Key& onC = dictionary->keys[static_cast<size_t>(index - tonic)];
    for (int set = 0; set < 2; ++set)
        for (int d = 0; d < 12; ++d)
            EXPECT_FLOAT_EQ(key.profiles[set].data[(d + tonic) % 12], onC.profiles[set].data[d]);
}

INSTANTIATE_TEST_SUITE_P(AllKeys, DictionaryKeyTest, ::testing::Range(0, 24));

TEST(KeyDictionary, HoldsTwentyFourKeysInOrder)
{
    const KeyDictionary dictionary;
    EXPECT_EQ(dictionary.getNumKeys(), 24);
    EXPECT_TRUE(dictionary.getKey(0).getTonic().isEnharmonicTo(PitchClass::C));
    EXPECT_TRUE(dictionary.getKey(0).getKeyType() == KeyType::major);
    EXPECT_TRUE(dictionary.getKey(9).getTonic().isEnharmonicTo(PitchClass::A));
    EXPECT_TRUE(dictionary.getKey(12).getKeyType() == KeyType::minor);
    EXPECT_TRUE(dictionary.getKey(21).getTonic().isEnharmonicTo(PitchClass::A));
    EXPECT_TRUE(dictionary.getKey(23).getTonic().isEnharmonicTo(PitchClass::B));
    EXPECT_TRUE(dictionary.getKey(23).getKeyType() == KeyType::minor);
}

TEST(KeyDictionary, ScaleToneProfilesKeepTheDegreesNoHarmonicReaches)
{
    // Nothing feeds major degree 10 or minor degree 1: neither the degree
    // itself, a major third below nor a fifth below is in the scale.
    const Key major(PitchClass::C, KeyType::major);
    const Key minor(PitchClass::C, KeyType::minor);
    EXPECT_EQ(major.profiles[kScaleTones].data[10], 0.0f);
    EXPECT_EQ(minor.profiles[kScaleTones].data[1], 0.0f);
}

// Class 9 of A major holds C major's tonic value 0.1386; class 0 holds C major's degree 3 value
// 0.0567, since (3 + 9) % 12 is 0.
TEST(KeyDictionary, AMajorIsCMajorRotatedByNine)
{
    const Key a(PitchClass::A, KeyType::major);
    EXPECT_NEAR(a.profiles[kAllTones].data[9], 0.1386f, 0.00005f);
    EXPECT_NEAR(a.profiles[kAllTones].data[0], 0.0567f, 0.00005f);
}

// Three dictionaries are built and destroyed first, so any profile building that wrote harmonics
// or rotations into the shared tables would leave them off the exact ratings checked here.
TEST(KeyDictionary, BuildingDictionariesLeavesTheStaticTablesAlone)
{
    for (int i = 0; i < 3; ++i)
        KeyDictionary dictionary;
    for (int set = 0; set < 2; ++set) {
        const KeyProfilePair& pair = set == 1 ? allToneProfiles : scaleToneProfiles;
        for (int d = 0; d < 12; ++d) {
            EXPECT_EQ(pair.major.data[d], static_cast<float>(testing::ratings(set, 0)[d]));
            EXPECT_EQ(pair.minor.data[d], static_cast<float>(testing::ratings(set, 1)[d]));
        }
    }
}

// Each out-of-range set must throw std::invalid_argument with that message; no throw records a
// failure and goes on to the next value, and any other exception type fails the test.
TEST(KeyDictionary, ProfileOfAnotherSetIsRefused)
{
    const Key key(PitchClass::C, KeyType::major);
    for (int set : {-1, 2, 1000}) {
        try {
            key.getProfile(static_cast<KeyProfileSet>(set));
            ADD_FAILURE() << "set " << set << " accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "iKeyProfileSet");
        }
    }
}

} // namespace
} // namespace varnel
