/*
 * Implements the step count of an interval number and the comparisons between intervals;
 * StaticTables.cpp builds the named values of both.
 */
#include "musictheory/Interval.h"

namespace varnel {
namespace MusicTheory {

Interval::Number::Number(int value) : value(value) {}

Interval::Number::~Number() = default;

// For example, a third (3) moves a letter two places up, and a descending third (-3) moves it two
// places down.
int Interval::Number::getNumSteps() const
{
    if (value > 0)
        return value - 1;
    if (value < 0)
        return value + 1;
    return 0;
}

Interval::Interval(const Number& number, int numSemitones)
    : number(number), numSemitones(numSemitones) {}

Interval::~Interval() = default;

bool Interval::operator==(const Interval& other) const
{
    return number.getValue() == other.number.getValue() && numSemitones == other.numSemitones;
}

// A diminished fourth and a major third are both 4 semitones, so neither is less than the other,
// yet == calls them unequal.
bool Interval::operator<(const Interval& other) const { return numSemitones < other.numSemitones; }

bool Interval::operator<=(const Interval& other) const
{
    return numSemitones <= other.numSemitones;
}

} // namespace MusicTheory
} // namespace varnel
