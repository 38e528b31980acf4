/*
 * Tests Scale construction and its subclasses. Scale checks each index in turn, first for a later
 * duplicate of that numeral and then for ascending semitone order against the previous one, so the
 * first failing index picks the message. Mode and PentatonicScale then require fixed degree sets
 * and throw the default argument exception. Degree and Numeral range checks, getNumeral index
 * checks, equality by numerals alone and the chromatic scale's twelve numerals are covered too.
 */
#include "TestSupport.h"

#include <vector>

namespace varnel {
namespace MusicTheory {
namespace {

const char* const kDuplicate =
    "Argument 'numerals' was invalid. 'numerals' contains multiple instances of the same numeral";
const char* const kOrder = "Argument 'numerals' was invalid. 'numerals' must be sorted in ascending order";
const char* const kNoArguments = "One or more argument was invalid.";

// Degree throws for values outside 1 to 7, and Numeral throws for semitones outside 0 to 11.
Numeral nu(int degree, int semitones) { return Numeral(Degree(degree), semitones); }

struct ScaleCase {
    const char* note;
    std::vector<std::pair<int, int>> numerals;
    // When message is non-null it is the full expected what() text.
    const char* message; // null: valid
};

class ScaleValidationTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleValidationTest, FirstFailingIndexDecides)
{
    const ScaleCase& c = GetParam();
    std::vector<Numeral> numerals;
    for (const auto& n : c.numerals)
        numerals.push_back(nu(n.first, n.second));
    if (c.message == nullptr) {
        EXPECT_NO_THROW(Scale("s", numerals));
    } else {
        EXPECT_TRUE(throwsWithMessage<InvalidArgumentException>(
            [&] { Scale s("s", numerals); }, c.message));
    }
}

// Equal semitones on different degrees fail the order check, so ascending here means strictly
// ascending; an empty list is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleValidationTest,
    ::testing::Values(
        ScaleCase{"empty", {}, nullptr},
        ScaleCase{"ascending", {{1, 0}, {3, 4}, {5, 7}}, nullptr},
        ScaleCase{"duplicate at 1", {{1, 0}, {3, 3}, {3, 3}}, kDuplicate},
        ScaleCase{"disorder at 2", {{1, 0}, {3, 4}, {2, 2}}, kOrder},
        ScaleCase{"equal semitones", {{1, 0}, {2, 4}, {3, 4}}, kOrder},
        // At index 1 the duplicate of index 3 is found before index 1's order fault.
        ScaleCase{"duplicate before order", {{1, 5}, {2, 2}, {3, 7}, {2, 2}}, kDuplicate},
        // Index 1 is out of order; its numeral is unique.
        ScaleCase{"order before later duplicate", {{1, 5}, {2, 2}, {3, 7}, {3, 7}}, kOrder}),
    noteAsName);

TEST(Degree, RangeIsOneToSeven)
{
    EXPECT_NO_THROW(Degree(1));
    EXPECT_NO_THROW(Degree(7));
    // 0, 8 and -1 fall outside 1 to 7.
    for (int bad : {0, 8, -1}) {
        EXPECT_TRUE(throwsWithMessage<OutOfRangeException>(
            [bad] { Degree d(bad); }, "Argument 'iDegree' was out of range. "));
    }
}

TEST(Numeral, SemitonesAreZeroToEleven)
{
    EXPECT_NO_THROW(Numeral(Degree::I, 0));
    EXPECT_NO_THROW(Numeral(Degree::VII, 11));
    // 12 and -1 fall outside 0 to 11.
    for (int bad : {12, -1}) {
        EXPECT_TRUE(throwsWithMessage<OutOfRangeException>(
            [bad] { Numeral n(Degree::III, bad); }, "Argument 'iNumSemitones' was out of range. "));
    }
    EXPECT_TRUE(Numeral::bIII == nu(3, 3));
    EXPECT_FALSE(Numeral::bIII == Numeral::III);
    EXPECT_FALSE(Numeral::sIV == Numeral::bV);
}

TEST(Mode, DegreesMustRunOneToSeven)
{
    using N = Numeral;
    // A Mode takes exactly seven numerals, whose degrees must be 1 to 7 in order.
    EXPECT_NO_THROW(Mode("ok", N::I, N::II, N::III, N::IV, N::V, N::VI, N::VII));
    // Fourth numeral on degree 5, ascending: the scale is valid, the mode is not.
    EXPECT_TRUE(throwsWithMessage<InvalidArgumentException>(
        [] { Mode m("bad", N::I, N::II, N::III, N::bV, N::V, N::VI, N::VII); }, kNoArguments));
    // Out of order as well: the scale's own check comes first.
    EXPECT_TRUE(throwsWithMessage<InvalidArgumentException>(
        [] { Mode m("bad", N::I, N::II, N::III, N::V, N::IV, N::VI, N::VII); }, kOrder));
}

TEST(PentatonicScale, DegreesMustBeOneTwoThreeFiveSix)
{
    using N = Numeral;
    // The degrees must be 1, 2, 3, 5 and 6; IV in place of V fails with the default message.
    EXPECT_NO_THROW(PentatonicScale("p", N::I, N::II, N::III, N::V, N::VI));
    EXPECT_TRUE(throwsWithMessage<InvalidArgumentException>(
        [] { PentatonicScale p("p", N::I, N::II, N::III, N::IV, N::VI); }, kNoArguments));
}

TEST(Scale, NumeralIndexIsChecked)
{
    const Scale& s = Mode::dorian;
    // The indexes are 0 to 6 for a seven-numeral scale, so -1 and 7 below are the first bad values
    // on each side.
    EXPECT_TRUE(s.getNumeral(2) == Numeral::bIII);
    EXPECT_TRUE(s.getNumeral(6) == Numeral::bVII);
    for (int bad : {-1, 7}) {
        EXPECT_TRUE(throwsWithMessage<OutOfRangeException>(
            [&s, bad] { s.getNumeral(bad); }, "Argument 'iIndex' was out of range. "));
    }
}

TEST(Scale, EqualityComparesNumeralsNotNames)
{
    // Names are ignored; the next two lines show that a length difference in either direction
    // makes scales unequal.
    EXPECT_TRUE(Scale("a", {Numeral::I, Numeral::V}) == Scale("b", {Numeral::I, Numeral::V}));
    EXPECT_FALSE(Scale("a", {Numeral::I, Numeral::V}) == Scale("a", {Numeral::I}));
    EXPECT_FALSE(Scale("a", {Numeral::I}) == Scale("a", {Numeral::I, Numeral::V}));
    EXPECT_FALSE(Scale("a", {Numeral::I, Numeral::V}) == Scale("a", {Numeral::I, Numeral::bV}));
    // Two empty scales are equal, whatever their names.
    EXPECT_TRUE(Scale("x", {}) == Scale("y", {}));
    EXPECT_TRUE(DiatonicScale::major == Mode::ionian);
    EXPECT_TRUE(DiatonicScale::minor == Mode::aeolian);
    EXPECT_FALSE(DiatonicScale::major == Mode::mixolydian);
    EXPECT_FALSE(DiatonicScale::harmonicMinor == DiatonicScale::minor);
}

TEST(Scale, CopiesAreDeepAndEqual)
{
    // The copy keeps both the name "melomin" and the numerals.
    const DiatonicScale copy(DiatonicScale::melodicMinor);
    EXPECT_EQ(copy.getName(), "melomin");
    EXPECT_TRUE(copy == DiatonicScale::melodicMinor);
}

TEST(ChromaticScale, TwelveNumeralsWithSharpFourNotFlatFive)
{
    const ChromaticScale& c = ChromaticScale::chromatic;
    EXPECT_EQ(c.getName(), "chromatic");
    ASSERT_EQ(c.getNumNumerals(), 12);
    // The chromatic scale spells its sixth numeral as sIV, so bV must never match.
    bool hasSharpFour = false, hasFlatFive = false;
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(c.getNumeral(i).getNumSemitones(), i);
        hasSharpFour |= c.getNumeral(i) == Numeral::sIV;
        hasFlatFive |= c.getNumeral(i) == Numeral::bV;
    }
    EXPECT_TRUE(hasSharpFour);
    EXPECT_FALSE(hasFlatFive);
}

} // namespace
} // namespace MusicTheory
} // namespace varnel
