/*
 * Tests Pitch's lower octave bound of -1 and Pitch copies. A Clef keeps any line number it is
 * given and always reports five lines. The named clefs hold the pitches and lines checked here.
 */
#include "TestSupport.h"

namespace varnel {
namespace MusicTheory {
namespace {

TEST(Pitch, OctaveMustBeAtLeastMinusOne)
{
    const Pitch lowest(PitchClass::C, -1);
    EXPECT_EQ(lowest.getOctave(), -1);
    EXPECT_TRUE(throwsWithMessage<InvalidArgumentException>(
        [] { Pitch p(PitchClass::C, -2); },
        "Argument 'iOctave' was invalid. 'iOctave' is smaller than -1"));
    // A copy of G4 must keep both the octave and the letter.
    const Pitch copy(Pitch::G4);
    EXPECT_EQ(copy.getOctave(), 4);
    EXPECT_TRUE(sameSpelling(copy.getPitchClass(), PitchClass::G));
}

TEST(Clef, KeepsAnyLineAndHasFiveLines)
{
    // Lines below zero and beyond the staff are accepted unchecked.
    for (int line : {-3, 0, 4, 9}) {
        const Clef clef(Pitch::C4, line);
        EXPECT_EQ(clef.getLine(), line);
        EXPECT_EQ(clef.getNumLines(), 5);
    }
    EXPECT_EQ(Clef::treble.getLine(), 1);
    EXPECT_EQ(Clef::treble.getPitch().getOctave(), 4);
    EXPECT_TRUE(sameSpelling(Clef::bass.getPitch().getPitchClass(), PitchClass::F));
    EXPECT_EQ(Clef::bass.getPitch().getOctave(), 3);
    EXPECT_EQ(Clef::bass.getLine(), 3);
    EXPECT_EQ(Clef::alto.getLine(), 2);
    EXPECT_EQ(Clef::subBass.getNumLines(), 5);
}

} // namespace
} // namespace MusicTheory
} // namespace varnel
