#pragma once

#include <string>
#include <vector>

#include "musictheory/Interval.h"
#include "musictheory/PitchClass.h"

namespace varnel {
namespace MusicTheory {

// A named, strictly ascending list of intervals above a root.
class ChordType {
public:
    // Throws InvalidArgumentException ("intervals") for fewer than two
    // intervals, a duplicate, one below the unison or an ordering fault.
    ChordType(const std::string& name, const std::vector<Interval>& intervals);
    // No intervals and no check: the "no chord" type.
    explicit ChordType(const std::string& name);

    const std::string& getName() const { return name; }
    int getNumIntervals() const { return static_cast<int>(intervals.size()); }
    const std::vector<Interval>& getIntervals() const { return intervals; }

    static const ChordType noChord, power, major, minor, diminished, augmented, sus2, sus4,
        major7, minor7, dominant7, diminished7, halfDiminished7, major6, minor6, dominant9, major9,
        minor9;
    static const std::vector<const ChordType*> all;

private:
    std::string name;
    std::vector<Interval> intervals;
};

// A root with a chord type; its tones are the root transposed by each interval.
class Chord {
public:
    Chord(const PitchClass& root, const ChordType& type);
    virtual ~Chord();

    int getNumTones() const { return type.getNumIntervals(); }
    // Throws OutOfRangeException ("iAtIndex") outside 0 .. tones - 1.
    PitchClass getTone(int iAtIndex) const;

private:
    PitchClass root;
    ChordType type;
};

} // namespace MusicTheory
} // namespace varnel
