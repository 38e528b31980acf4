/*
 * Tests Key::getRelativeKey and KeyType equality. A major key's relative is the minor key a minor
 * third down. Any other key type goes a minor third up to KeyType::major, even one named like
 * major. KeyType equality compares the name and the scale's numerals but not the scale's name. A
 * key whose tonic has no letter cannot give a relative.
 */
#include "TestSupport.h"

namespace varnel {
namespace MusicTheory {
namespace {

struct RelativeCase {
    const PitchClass* tonic;
    const KeyType* type;
    const PitchClass* expectedTonic;
    const KeyType* expectedType;
};

class RelativeKeyTest : public ::testing::TestWithParam<RelativeCase> {};

TEST_P(RelativeKeyTest, IsAMinorThirdAway)
{
    const RelativeCase& c = GetParam();
    // The relative key is returned as a new value; the key built here is a temporary.
    const Key relative = Key(*c.tonic, *c.type).getRelativeKey();
    EXPECT_TRUE(sameSpelling(relative.getTonic(), *c.expectedTonic))
        << spell(*c.tonic) << " " << c.type->getName() << " gave " << spell(relative.getTonic());
    EXPECT_TRUE(relative.getKeyType() == *c.expectedType);
}

using PC = PitchClass;
// Aliases keep the case lines short.
const KeyType& maj = KeyType::major;
const KeyType& min = KeyType::minor;
// F# major gives D#, not Eb: a minor third down moves two letters, F to D, and 6 - 3 = 3
// semitones, which D reaches with one sharp.
INSTANTIATE_TEST_SUITE_P(Cases, RelativeKeyTest,
                         ::testing::Values(RelativeCase{&PC::C, &maj, &PC::A, &min},
                                           RelativeCase{&PC::A, &min, &PC::C, &maj},
                                           RelativeCase{&PC::Db, &maj, &PC::Bb, &min},
                                           RelativeCase{&PC::Fs, &maj, &PC::Ds, &min},
                                           RelativeCase{&PC::E, &min, &PC::G, &maj},
                                           RelativeCase{&PC::Bb, &min, &PC::Db, &maj},
                                           RelativeCase{&PC::Gb, &maj, &PC::Eb, &min}));

TEST(KeyType, EqualityComparesNameAndNumerals)
{
    EXPECT_FALSE(KeyType::major == KeyType::minor);
    const KeyType copy(KeyType::major);
    EXPECT_TRUE(copy == KeyType::major);

    // Same numerals as the major scale under another scale name, so only the key type's name can
    // tell the two apart.
    const DiatonicScale renamed("other", Numeral::I, Numeral::II, Numeral::III, Numeral::IV,
                                Numeral::V, Numeral::VI, Numeral::VII);
    EXPECT_TRUE(KeyType("maj", renamed) == KeyType::major);
    // The name "major" differs from the library's "maj", so this is unequal even though the scale
    // is identical.
    EXPECT_FALSE(KeyType("major", DiatonicScale::major) == KeyType::major);
}

TEST(Key, EveryKeyTypeButMajorGoesUpToMajor)
{
    const DiatonicScale mixolydian("mixolydian", Numeral::I, Numeral::II, Numeral::III,
                                   Numeral::IV, Numeral::V, Numeral::VI, Numeral::bVII);
    // Named "maj" but built on a scale with bVII, so it fails equality with major and takes the
    // upward branch: C goes up a minor third to Eb major.
    const KeyType fakeMajor("maj", mixolydian);
    ASSERT_FALSE(fakeMajor == KeyType::major);
    const Key a = Key(PitchClass::C, fakeMajor).getRelativeKey();
    EXPECT_TRUE(sameSpelling(a.getTonic(), PitchClass::Eb));
    EXPECT_TRUE(a.getKeyType() == KeyType::major);

    // Harmonic minor is not major either, so A goes up to C major.
    const KeyType harmonic("harmmin", DiatonicScale::harmonicMinor);
    const Key b = Key(PitchClass::A, harmonic).getRelativeKey();
    EXPECT_TRUE(sameSpelling(b.getTonic(), PitchClass::C));
    EXPECT_TRUE(b.getKeyType() == KeyType::major);
}

TEST(Key, CopiesAndAccessors)
{
    const Key key(PitchClass::Eb, KeyType::minor);
    const Key copy(key);
    EXPECT_TRUE(sameSpelling(copy.getTonic(), PitchClass::Eb));
    EXPECT_TRUE(copy.getKeyType() == KeyType::minor);
    EXPECT_EQ(copy.getKeyType().getName(), "min");
}

TEST(Key, RelativeOfAKeyWithoutLetterThrows)
{
    // The letter none has no steps, so the transposition inside getRelativeKey throws the letter's
    // InvalidOperationException.
    EXPECT_TRUE(throwsWithMessage<InvalidOperationException>(
        [] { Key(PitchClass::none, KeyType::major).getRelativeKey(); },
        "Operation is not defined on AlphabeticPitchClass::none."));
}

} // namespace
} // namespace MusicTheory
} // namespace varnel
