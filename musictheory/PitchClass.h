#pragma once

#include <vector>

#include "musictheory/Interval.h"

namespace varnel {
namespace MusicTheory {

// A letter C to B by its staff position, or none (-1).
class AlphabeticPitchClass {
public:
    static constexpr int numLetters = 7;

    // Throws OutOfRangeException ("iStaffPosition") outside -1 .. 6.
    explicit AlphabeticPitchClass(int iStaffPosition);
    virtual ~AlphabeticPitchClass();

    int getStaffPosition() const { return staffPosition; }
    // Semitones above C; -1 for none.
    int getNumSemitones() const;
    // Moves along the letters, wrapping B + 1 to C; undefined on none.
    AlphabeticPitchClass addSteps(int steps) const;

    static const AlphabeticPitchClass none, C, D, E, F, G, A, B;
    // The eight letters above, none first.
    static const std::vector<const AlphabeticPitchClass*> all;

private:
    int staffPosition;
};

// A spelled pitch class: a letter plus an accidental in semitones, so C sharp
// and D flat are different values that sound the same.
class PitchClass {
public:
    PitchClass(const AlphabeticPitchClass& letter, int accidental);
    virtual ~PitchClass();

    const AlphabeticPitchClass& getLetter() const { return letter; }
    int getAccidental() const { return accidental; }

    // 0 .. 11 above C.
    int getNumSemitones() const;
    bool isEnharmonicTo(const PitchClass& other) const;

    // The letter moves by the interval's steps, the accidental makes up the
    // rest and is wrapped into -5 .. 6.
    PitchClass transposeUp(const Interval& interval) const;
    PitchClass transposeDown(const Interval& interval) const;

    static const PitchClass none;
    static const PitchClass Cbb, Cb, C, Cs, Cx;
    static const PitchClass Dbb, Db, D, Ds, Dx;
    static const PitchClass Ebb, Eb, E, Es, Ex;
    static const PitchClass Fbb, Fb, F, Fs, Fx;
    static const PitchClass Gbb, Gb, G, Gs, Gx;
    static const PitchClass Abb, Ab, A, As, Ax;
    static const PitchClass Bbb, Bb, B, Bs, Bx;

private:
    AlphabeticPitchClass letter;
    int accidental;
};

} // namespace MusicTheory
} // namespace varnel
