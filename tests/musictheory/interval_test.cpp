/*
 * Tests Interval::Number step counts and Interval comparison. Equality needs both number and
 * semitone size, while < and <= compare size only. So an augmented fourth and a diminished fifth
 * are unequal, yet neither is less than the other, and each is <= the other.
 */
#include "TestSupport.h"

namespace varnel {
namespace MusicTheory {
namespace {

TEST(IntervalNumber, StepsCountStaffMoves)
{
    // Steps are the number moved one toward zero: 3 gives 2 and -3 gives -2, while 1, -1 and 0 all
    // give 0.
    const std::pair<int, int> cases[] = {{1, 0}, {2, 1}, {3, 2}, {8, 7}, {9, 8}, {13, 12},
                                         {-3, -2}, {-1, 0}, {-8, -7}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Interval::Number(c.first).getNumSteps(), c.second) << c.first;
}

TEST(Interval, EqualityNeedsNumberAndSizeWhileOrderLooksAtSizeOnly)
{
    const Interval& aug4 = Interval::augmentedFourth;
    const Interval& dim5 = Interval::diminishedFifth;
    EXPECT_FALSE(aug4 == dim5);
    EXPECT_TRUE(aug4 <= dim5);
    EXPECT_TRUE(dim5 <= aug4);
    EXPECT_FALSE(aug4 < dim5);
    EXPECT_FALSE(dim5 < aug4);

    EXPECT_TRUE(Interval::minorThird < Interval::majorThird);
    EXPECT_FALSE(Interval::majorThird < Interval::minorThird);
    EXPECT_TRUE(Interval(Interval::Number::third, 3) == Interval::minorThird);
}

TEST(Interval, AnyNumberAndSizePairIsValid)
{
    // A third of 7 semitones constructs without error; it sorts with the perfect fifth yet is not
    // equal to it.
    const Interval odd(Interval::Number(3), 7);
    EXPECT_EQ(odd.getNumber().getValue(), 3);
    EXPECT_EQ(odd.getNumSemitones(), 7);
    EXPECT_FALSE(odd == Interval::perfectFifth);
    EXPECT_TRUE(odd <= Interval::perfectFifth);
    EXPECT_TRUE(Interval::perfectFifth <= odd);
}

} // namespace
} // namespace MusicTheory
} // namespace varnel
