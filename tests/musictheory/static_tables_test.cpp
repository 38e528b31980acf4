/*
 * Tests the library's static tables. An object built at the priority just after
 * VARNEL_MUSICTHEORY_INIT_PRIORITY must already see built intervals, key types, chords and keys.
 * The all lists must hold their instances in a fixed order, and named constants must hold the
 * values their names say.
 */
#include "TestSupport.h"

#include "musictheory/InitOrder.h"

namespace varnel {
namespace MusicTheory {
namespace {

// Built right after the library's tables, from another translation unit that
// the linker sees first: it can only read built values if the order is
// fixed by priority rather than by link order.
struct EarlyReader {
    // Each member reads a different table (an interval, a key type name, a chord tone and a
    // relative key), so any table not yet built shows up as a wrong value.
    EarlyReader()
        : fifth(Interval::perfectFifth.getNumSemitones()),
          keyTypeName(KeyType::major.getName()),
          seventh(Chord(PitchClass::Db, ChordType::dominant7).getTone(3)),
          relativeMinor(Key(PitchClass::Db, KeyType::major).getRelativeKey().getTonic())
    {
    }
    int fifth;
    std::string keyTypeName;
    PitchClass seventh;
    PitchClass relativeMinor;
};

// Placed one priority after the library's own, so its constructor runs after the tables.
const EarlyReader earlyReader VARNEL_INIT_PRIORITY(VARNEL_MUSICTHEORY_INIT_PRIORITY + 1);

TEST(StaticTables, AreBuiltBeforeLaterPriorities)
{
    EXPECT_EQ(earlyReader.fifth, 7);
    EXPECT_EQ(earlyReader.keyTypeName, "maj");
    // Db dominant7's tone 3 is Cb, and Db major's relative minor is Bb, matching the chord and key
    // tests.
    EXPECT_TRUE(sameSpelling(earlyReader.seventh, PitchClass::Cb));
    EXPECT_TRUE(sameSpelling(earlyReader.relativeMinor, PitchClass::Bb));
}

TEST(StaticTables, ListsHoldTheirInstancesInOrder)
{
    ASSERT_EQ(AlphabeticPitchClass::all.size(), 8u);
    EXPECT_EQ(AlphabeticPitchClass::all.front(), &AlphabeticPitchClass::none);
    EXPECT_EQ(AlphabeticPitchClass::all.back(), &AlphabeticPitchClass::B);

    // Names in the order of ChordType::all; index 0 is noChord ("N") and index 2 is major ("maj").
    const char* const names[] = {"N",    "5",    "maj",  "min",  "dim",   "aug",
                                 "sus2", "sus4", "maj7", "min7", "7",     "dim7",
                                 "hdim7", "maj6", "min6", "9",   "maj9",  "min9"};
    ASSERT_EQ(ChordType::all.size(), 18u);
    for (size_t i = 0; i < 18; ++i)
        EXPECT_EQ(ChordType::all[i]->getName(), names[i]);
    EXPECT_EQ(ChordType::all.front(), &ChordType::noChord);
    EXPECT_EQ(ChordType::all[2], &ChordType::major);

    ASSERT_EQ(DiatonicScale::all.size(), 4u);
    EXPECT_EQ(DiatonicScale::all[0], &DiatonicScale::major);
    EXPECT_EQ(DiatonicScale::all[3], &DiatonicScale::melodicMinor);
}

TEST(StaticTables, ChordTypesHoldTwoToFiveIntervalsFromTheUnison)
{
    // noChord sits at index 0 with no intervals, which is why the loop starts at 1.
    EXPECT_EQ(ChordType::noChord.getNumIntervals(), 0);
    for (size_t i = 1; i < ChordType::all.size(); ++i) {
        const ChordType& t = *ChordType::all[i];
        EXPECT_GE(t.getNumIntervals(), 2) << t.getName();
        EXPECT_LE(t.getNumIntervals(), 5) << t.getName();
        EXPECT_TRUE(t.getIntervals().front() == Interval::unison) << t.getName();
    }
    // minor9's last interval is 14 semitones, a ninth above the root.
    EXPECT_EQ(ChordType::minor9.getIntervals().back().getNumSemitones(), 14);
}

TEST(StaticTables, ValuesMatchTheirNames)
{
    EXPECT_EQ(Interval::majorThirteenth.getNumber().getValue(), 13);
    EXPECT_EQ(Interval::majorThirteenth.getNumSemitones(), 21);
    EXPECT_EQ(Interval::diminishedSeventh.getNumber().getValue(), 7);
    EXPECT_EQ(Interval::diminishedSeventh.getNumSemitones(), 9);
    EXPECT_EQ(Interval::Number::twelfth.getValue(), 12);
    // Gx is G's 7 + 2 = 9, and Fbb is F's 5 - 2 = 3.
    EXPECT_EQ(PitchClass::Gx.getNumSemitones(), 9);
    EXPECT_EQ(PitchClass::Fbb.getNumSemitones(), 3);
    EXPECT_EQ(Numeral::bVI.getDegree().getValue(), 6);
    EXPECT_EQ(Numeral::bVI.getNumSemitones(), 8);
    EXPECT_EQ(KeyType::minor.getName(), "min");
    EXPECT_TRUE(KeyType::minor.getScale() == DiatonicScale::minor);
    EXPECT_EQ(PentatonicScale::minor.getName(), "pentMin");
    EXPECT_TRUE(PentatonicScale::minor.getNumeral(4) == Numeral::bVI);
    // locrian's fifth numeral, at index 4, is 6 semitones above the root.
    EXPECT_EQ(Mode::locrian.getNumeral(4).getNumSemitones(), 6);
    EXPECT_EQ(Clef::frenchViolin.getLine(), 0);
    EXPECT_EQ(Clef::baritoneF.getPitch().getOctave(), 3);
}

} // namespace
} // namespace MusicTheory
} // namespace varnel
