#pragma once

namespace varnel {
namespace MusicTheory {

// An interval is its number (how far a letter moves) and its size in
// semitones (how it sounds); the two are independent, so the minor third
// (3, 3) and the augmented second (2, 3) differ.
class Interval {
public:
    class Number {
    public:
        explicit Number(int value);
        virtual ~Number();

        int getValue() const { return value; }
        // Staff steps a letter moves: value - 1 upward, value + 1 downward, 0 for 0.
        int getNumSteps() const;

        static const Number zero, unison, second, third, fourth, fifth, sixth, seventh, octave,
            ninth, tenth, eleventh, twelfth, thirteenth;

    private:
        int value;
    };

    Interval(const Number& number, int numSemitones);
    virtual ~Interval();

    Number getNumber() const { return number; }
    int getNumSemitones() const { return numSemitones; }

    // Equality looks at number and size; the orderings at the size only.
    bool operator==(const Interval& other) const;
    bool operator<(const Interval& other) const;
    bool operator<=(const Interval& other) const;

    static const Interval unison, minorSecond, majorSecond, minorThird, majorThird,
        diminishedFourth, perfectFourth, augmentedFourth, diminishedFifth, perfectFifth,
        augmentedFifth, minorSixth, majorSixth, diminishedSeventh, minorSeventh, majorSeventh,
        octave, minorNinth, majorNinth, perfectEleventh, augmentedEleventh, minorThirteenth,
        majorThirteenth;

private:
    Number number;
    int numSemitones;
};

} // namespace MusicTheory
} // namespace varnel
