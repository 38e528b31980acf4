/*
 * Tests Chord and ChordType. A chord's tones must be its root transposed by each interval of its
 * type, with the spelling checked rather than only the sound. Tone indexes outside 0 to count-1
 * must throw OutOfRangeException. The ChordType constructor must reject bad interval lists with a
 * message chosen by the order of its checks. Cases are structs of pointers to the library's static
 * instances; the validation cases take readable test names from their notes through noteAsName.
 */
#include "TestSupport.h"

#include <vector>

namespace varnel {
namespace MusicTheory {
namespace {

using PC = PitchClass;
using I = Interval;

// tones lists the expected spellings in the order getTone returns them, starting with the root.
struct ChordCase {
    const PitchClass* root;
    const ChordType* type;
    std::vector<const PitchClass*> tones;
};

class ChordToneTest : public ::testing::TestWithParam<ChordCase> {};

TEST_P(ChordToneTest, TonesAreTheRootTransposedByEachInterval)
{
    const ChordCase& c = GetParam();
    const Chord chord(*c.root, *c.type);
    // ASSERT stops the test on a count mismatch, so the loop below never indexes past the end of
    // c.tones.
    ASSERT_EQ(chord.getNumTones(), static_cast<int>(c.tones.size()));
    for (int i = 0; i < chord.getNumTones(); ++i) {
        // sameSpelling makes a B in place of Cb fail, even though both sound the same.
        EXPECT_TRUE(sameSpelling(chord.getTone(i), *c.tones[static_cast<size_t>(i)]))
            << c.type->getName() << " on " << spell(*c.root) << " tone " << i << " was "
            << spell(chord.getTone(i));
    }
}

// For Db dominant7 the seventh is Cb: a minor seventh above D moves six letters, to C, and Db plus
// 10 semitones is 11, which C reaches with one flat.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChordToneTest,
    ::testing::Values(ChordCase{&PC::C, &ChordType::major, {&PC::C, &PC::E, &PC::G}},
                      ChordCase{&PC::A, &ChordType::minor, {&PC::A, &PC::C, &PC::E}},
                      ChordCase{&PC::B, &ChordType::diminished, {&PC::B, &PC::D, &PC::F}},
                      ChordCase{&PC::C, &ChordType::augmented, {&PC::C, &PC::E, &PC::Gs}},
                      ChordCase{&PC::Db, &ChordType::dominant7, {&PC::Db, &PC::F, &PC::Ab, &PC::Cb}},
                      ChordCase{&PC::C, &ChordType::dominant9,
                                {&PC::C, &PC::E, &PC::G, &PC::Bb, &PC::D}},
                      ChordCase{&PC::Eb, &ChordType::minor, {&PC::Eb, &PC::Gb, &PC::Bb}},
                      ChordCase{&PC::Fs, &ChordType::major, {&PC::Fs, &PC::As, &PC::Cs}},
                      ChordCase{&PC::G, &ChordType::sus4, {&PC::G, &PC::C, &PC::D}},
                      ChordCase{&PC::B, &ChordType::diminished7, {&PC::B, &PC::D, &PC::F, &PC::Ab}}));

TEST(Chord, ToneIndexIsChecked)
{
    const Chord triad(PC::C, ChordType::major);
    // noChord has no intervals, so even index 0 is out of range.
    const Chord none(PC::C, ChordType::noChord);
    EXPECT_EQ(none.getNumTones(), 0);
    // An empty detail still leaves the trailing space after the fixed prefix.
    const std::string message = "Argument 'iAtIndex' was out of range. ";
    EXPECT_TRUE(throwsWithMessage<OutOfRangeException>([&] { triad.getTone(3); }, message));
    EXPECT_TRUE(throwsWithMessage<OutOfRangeException>([&] { triad.getTone(-1); }, message));
    EXPECT_TRUE(throwsWithMessage<OutOfRangeException>([&] { none.getTone(0); }, message));
}

struct ChordTypeCase {
    const char* note;
    std::vector<Interval> intervals;
    // When detail is non-null it is the text expected after the fixed "Argument 'intervals' was
    // invalid. " prefix.
    const char* detail; // null: valid
};

class ChordTypeValidationTest : public ::testing::TestWithParam<ChordTypeCase> {};

TEST_P(ChordTypeValidationTest, ChecksRunInOrderPerIndex)
{
    const ChordTypeCase& c = GetParam();
    if (c.detail == nullptr) {
        // The name is fixed, so only the interval list decides whether construction succeeds.
        EXPECT_NO_THROW(ChordType("t", c.intervals));
        return;
    }
    EXPECT_TRUE(throwsWithMessage<InvalidArgumentException>(
        [&] { ChordType t("t", c.intervals); },
        std::string("Argument 'intervals' was invalid. ") + c.detail));
}

const char* const kTooFew = "intervals.size() < 2";
const char* const kDup = "'intervals' contains multiple instances of the same interval";
const char* const kBelow = "'intervals' contains one or more intervals smaller than Interval::unison";
const char* const kOrder = "'intervals' should be sorted in ascending order";
// A third of -1 semitones is smaller than unison, so it trips the below-unison check unless an
// earlier check fires first.
const Interval kThirdDown(I::Number::third, -1);

// The augmented fourth and the diminished fifth are both 6 semitones and ordering compares size
// only, so equal sizes fail the ascending check. The last case shows that a list need not start at
// the unison.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChordTypeValidationTest,
    ::testing::Values(
        ChordTypeCase{"empty", {}, kTooFew},
        ChordTypeCase{"unison alone", {I::unison}, kTooFew},
        ChordTypeCase{"duplicate third", {I::unison, I::majorThird, I::majorThird}, kDup},
        ChordTypeCase{"fifth before third", {I::unison, I::perfectFifth, I::majorThird}, kOrder},
        ChordTypeCase{"below unison", {kThirdDown, I::majorThird}, kBelow},
        ChordTypeCase{"equal sizes", {I::unison, I::augmentedFourth, I::diminishedFifth}, kOrder},
        // At index 0 the duplicate test runs before the below-unison test.
        ChordTypeCase{"duplicate below unison", {kThirdDown, kThirdDown}, kDup},
        ChordTypeCase{"no unison needed", {I::majorThird, I::perfectFifth}, nullptr}),
    noteAsName);

} // namespace
} // namespace MusicTheory
} // namespace varnel
