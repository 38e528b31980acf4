#pragma once

#include "musictheory/PitchClass.h"

namespace varnel {
namespace MusicTheory {

// A spelled pitch class in an octave; middle C is C4, octave -1 the lowest.
class Pitch {
public:
    // Throws InvalidArgumentException ("iOctave") below octave -1.
    Pitch(const PitchClass& pitchClass, int iOctave);
    Pitch(const Pitch& other);
    virtual ~Pitch();

    const PitchClass& getPitchClass() const { return pitchClass; }
    int getOctave() const { return octave; }

    static const Pitch C4, F3, G4;

private:
    PitchClass pitchClass;
    int octave;
};

// The pitch a clef's sign marks and the staff line it lies on (0 = bottom).
class Clef {
public:
    Clef(const Pitch& pitch, int line);

    const Pitch& getPitch() const { return pitch; }
    int getLine() const { return line; }
    int getNumLines() const { return numLines; }

    static const Clef frenchViolin, treble, soprano, mezzoSoprano, alto, tenor, baritoneC,
        baritoneF, bass, subBass;

private:
    Pitch pitch;
    int line;
    int numLines;
};

} // namespace MusicTheory
} // namespace varnel
