#include "musictheory/PitchClass.h"

#include "musictheory/Exceptions.h"

namespace varnel {
namespace MusicTheory {

AlphabeticPitchClass::AlphabeticPitchClass(int iStaffPosition) : staffPosition(iStaffPosition)
{
    if (iStaffPosition < -1 || iStaffPosition >= numLetters)
        throw OutOfRangeException("iStaffPosition", "");
}

AlphabeticPitchClass::~AlphabeticPitchClass() = default;

int AlphabeticPitchClass::getNumSemitones() const
{
    static const int semitones[numLetters] = {0, 2, 4, 5, 7, 9, 11};
    if (staffPosition == -1)
        return -1;
    if (staffPosition < 0 || staffPosition >= numLetters)
        throw InternalErrorException("");
    return semitones[staffPosition];
}

AlphabeticPitchClass AlphabeticPitchClass::addSteps(int steps) const
{
    if (staffPosition == none.staffPosition)
        throw InvalidOperationException("Operation is not defined on AlphabeticPitchClass::none.");
    return AlphabeticPitchClass(wrapIntoRange(staffPosition + steps, 0, numLetters - 1));
}

PitchClass::PitchClass(const AlphabeticPitchClass& letter, int accidental)
    : letter(letter), accidental(accidental) {}

PitchClass::~PitchClass() = default;

int PitchClass::getNumSemitones() const
{
    return wrapIntoRange(letter.getNumSemitones() + accidental, 0, 11);
}

bool PitchClass::isEnharmonicTo(const PitchClass& other) const
{
    return getNumSemitones() == other.getNumSemitones();
}

PitchClass PitchClass::transposeUp(const Interval& interval) const
{
    const AlphabeticPitchClass newLetter = letter.addSteps(interval.getNumber().getNumSteps());
    const int target =
        wrapIntoRange(letter.getNumSemitones() + interval.getNumSemitones() + accidental, 0, 11);
    return PitchClass(newLetter, wrapIntoRange(target - newLetter.getNumSemitones(), -5, 6));
}

PitchClass PitchClass::transposeDown(const Interval& interval) const
{
    const Interval inverse(Interval::Number(-interval.getNumber().getValue()),
                           -interval.getNumSemitones());
    return transposeUp(inverse);
}

} // namespace MusicTheory
} // namespace varnel
