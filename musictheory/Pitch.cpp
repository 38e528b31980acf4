/*
 * Constructs pitches, which reject octaves below -1, and clefs, which copy their pitch and always
 * get five staff lines.
 */
#include "musictheory/Pitch.h"

#include "musictheory/Exceptions.h"

namespace varnel {
namespace MusicTheory {

// Octave -1 itself is accepted, and there is no upper bound.
Pitch::Pitch(const PitchClass& pitchClass, int iOctave) : pitchClass(pitchClass), octave(iOctave)
{
    if (iOctave < -1)
        throw InvalidArgumentException("iOctave", "'iOctave' is smaller than -1");
}

Pitch::Pitch(const Pitch& other) = default;

Pitch::~Pitch() = default;

Clef::Clef(const Pitch& pitch, int line) : pitch(pitch), line(line), numLines(5) {}

} // namespace MusicTheory
} // namespace varnel
