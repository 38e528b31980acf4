#include "musictheory/PitchClass.h"

#include "musictheory/Exceptions.h"
#include "musictheory/WideWrap.h"

namespace varnel {
namespace MusicTheory {

namespace {

// The letter moves by steps, the sound by semitones. Semitones, accidental
// and letter are any ints (an inverse interval can have 2^31 semitones), so
// the sound is summed in 64 bits.
PitchClass transposed(const PitchClass& from, int steps, int64_t semitones)
{
    const AlphabeticPitchClass& letter = from.getLetter();
    const AlphabeticPitchClass newLetter = letter.addSteps(steps);
    const int target =
        wrapWideIntoRange(letter.getNumSemitones() + semitones + from.getAccidental(), 0, 11);
    return PitchClass(newLetter, wrapIntoRange(target - newLetter.getNumSemitones(), -5, 6));
}

} // namespace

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
    return AlphabeticPitchClass(wrapWideIntoRange(int64_t{staffPosition} + steps, 0, numLetters - 1));
}

PitchClass::PitchClass(const AlphabeticPitchClass& letter, int accidental)
    : letter(letter), accidental(accidental) {}

PitchClass::~PitchClass() = default;

int PitchClass::getNumSemitones() const
{
    return wrapWideIntoRange(int64_t{letter.getNumSemitones()} + accidental, 0, 11);
}

bool PitchClass::isEnharmonicTo(const PitchClass& other) const
{
    return getNumSemitones() == other.getNumSemitones();
}

PitchClass PitchClass::transposeUp(const Interval& interval) const
{
    return transposed(*this, interval.getNumber().getNumSteps(), interval.getNumSemitones());
}

PitchClass PitchClass::transposeDown(const Interval& interval) const
{
    // By the inverse interval: the number and the semitones negated. The
    // negated number's steps are the negated steps, which fit an int even
    // where the negated number does not.
    return transposed(*this, -interval.getNumber().getNumSteps(),
                      -int64_t{interval.getNumSemitones()});
}

} // namespace MusicTheory
} // namespace varnel
