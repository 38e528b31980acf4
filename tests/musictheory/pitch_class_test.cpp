/*
 * Tests AlphabeticPitchClass and PitchClass. Letters step around seven staff positions modulo 7. A
 * pitch class sounds its letter's semitones plus its accidental modulo 12. Transposition moves the
 * letter by the interval number's steps and picks the accidental that moves the sound by the
 * interval's size, wrapped into -5 to 6. The letter none cannot step or transpose. Cases at the
 * ends of int are compared with exact modular results, and a sweep over 35 spellings and 23
 * intervals checks all the invariants together.
 */
#include "TestSupport.h"

#include <climits>
#include <vector>

namespace varnel {
namespace MusicTheory {
namespace {

using Apc = AlphabeticPitchClass;

TEST(AlphabeticPitchClass, StepsWrapAroundTheSevenLetters)
{
    // Positions wrap modulo 7: G (4) + 3 = 7 gives C (0), and E (2) - 15 = -13 ≡ 1 gives D.
    EXPECT_EQ(Apc::G.addSteps(3).getStaffPosition(), Apc::C.getStaffPosition());
    EXPECT_EQ(Apc::C.addSteps(8).getStaffPosition(), Apc::D.getStaffPosition());
    EXPECT_EQ(Apc::C.addSteps(-1).getStaffPosition(), Apc::B.getStaffPosition());
    EXPECT_EQ(Apc::B.addSteps(1).getStaffPosition(), Apc::C.getStaffPosition());
    EXPECT_EQ(Apc::E.addSteps(-15).getStaffPosition(), Apc::D.getStaffPosition());
}

TEST(AlphabeticPitchClass, SemitonesAboveC)
{
    // Index 0 of all is none, at -1; C through B follow with their semitones above C.
    const int expected[] = {-1, 0, 2, 4, 5, 7, 9, 11};
    ASSERT_EQ(Apc::all.size(), 8u);
    for (size_t i = 0; i < Apc::all.size(); ++i)
        EXPECT_EQ(Apc::all[i]->getNumSemitones(), expected[i]);
}

TEST(AlphabeticPitchClass, StaffPositionIsChecked)
{
    // -1 (none) and 6 (B) are the two ends of the accepted staff positions.
    EXPECT_NO_THROW(Apc(-1));
    EXPECT_NO_THROW(Apc(6));
    for (int bad : {7, -2, 100}) {
        EXPECT_TRUE(throwsWithMessage<OutOfRangeException>(
            [bad] { Apc letter(bad); }, "Argument 'iStaffPosition' was out of range. "))
            << bad;
    }
}

TEST(AlphabeticPitchClass, NoneHasNoSteps)
{
    EXPECT_TRUE(throwsWithMessage<InvalidOperationException>(
        [] { Apc::none.addSteps(1); }, "Operation is not defined on AlphabeticPitchClass::none."));
}

struct TransposeCase {
    const PitchClass* from;
    const Interval* by;
    bool up;
    const PitchClass* expected;
};

class TransposeTest : public ::testing::TestWithParam<TransposeCase> {};

TEST_P(TransposeTest, KeepsCorrectSpelling)
{
    const TransposeCase& c = GetParam();
    const PitchClass result = c.up ? c.from->transposeUp(*c.by) : c.from->transposeDown(*c.by);
    EXPECT_TRUE(sameSpelling(result, *c.expected))
        << spell(*c.from) << (c.up ? " up " : " down ") << c.by->getNumSemitones()
        << " gave " << spell(result) << ", expected " << spell(*c.expected);
}

using PC = PitchClass;
using I = Interval;
// For example, Cb up a major third: the letter moves two steps from C to E; Cb sounds 11, and 11 +
// 4 = 15 ≡ 3, which is E with one flat.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransposeTest,
    ::testing::Values(TransposeCase{&PC::B, &I::minorThird, true, &PC::D},
                      TransposeCase{&PC::C, &I::minorThird, false, &PC::A},
                      TransposeCase{&PC::Db, &I::minorThird, false, &PC::Bb},
                      TransposeCase{&PC::Db, &I::perfectFifth, true, &PC::Ab},
                      TransposeCase{&PC::Gb, &I::perfectFifth, true, &PC::Db},
                      TransposeCase{&PC::B, &I::perfectFifth, true, &PC::Fs},
                      TransposeCase{&PC::F, &I::perfectFifth, false, &PC::Bb},
                      TransposeCase{&PC::C, &I::majorNinth, true, &PC::D},
                      TransposeCase{&PC::Fs, &I::minorThird, false, &PC::Ds},
                      TransposeCase{&PC::E, &I::minorThird, true, &PC::G},
                      TransposeCase{&PC::Cb, &I::majorThird, true, &PC::Eb},
                      TransposeCase{&PC::C, &I::augmentedFourth, true, &PC::Fs},
                      TransposeCase{&PC::C, &I::diminishedFifth, true, &PC::Gb},
                      TransposeCase{&PC::A, &I::octave, true, &PC::A},
                      TransposeCase{&PC::Bb, &I::minorSecond, false, &PC::A}));

TEST(PitchClass, UnisonKeepsSpellingButWrapsWideAccidentals)
{
    // Accidentals already in -5 to 6 come back unchanged from a unison.
    for (int acc = -5; acc <= 6; ++acc) {
        const PitchClass pc(Apc::E, acc);
        const PitchClass same = pc.transposeUp(Interval::unison);
        EXPECT_TRUE(sameSpelling(same, pc)) << acc;
    }
    // G sounds 7, and 7 + 7 = 14 ≡ 2; keeping the letter G, 2 - 7 = -5 is the wrapped accidental.
    const PitchClass sharp7 = PitchClass(Apc::G, 7).transposeUp(Interval::unison);
    EXPECT_EQ(sharp7.getLetter().getStaffPosition(), Apc::G.getStaffPosition());
    EXPECT_EQ(sharp7.getAccidental(), -5);

    // A unison number of 7 semitones keeps the letter C, and the 7 semitones wrap to accidental
    // -5.
    const PitchClass odd = PitchClass::C.transposeUp(Interval(Interval::Number::unison, 7));
    EXPECT_EQ(odd.getLetter().getStaffPosition(), Apc::C.getStaffPosition());
    EXPECT_EQ(odd.getAccidental(), -5);
}

// Accidentals, steps, interval numbers and sizes at the ends of int: every
// value gives what the modular arithmetic gives (expected values worked out
// with exact integers), and nothing on the way overflows.
TEST(PitchClass, SemitonesOfAccidentalsAtTheEndsOfInt)
{
    const int ends[] = {INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX};
    // none counts as -1 and B as 11, both ≡ -1 modulo 12, so their rows match; INT_MIN ≡ 4 modulo
    // 12 gives C 4 and none 3.
    const struct {
        const AlphabeticPitchClass* letter;
        int expected[4];
    } rows[] = {{&Apc::none, {3, 4, 5, 6}}, {&Apc::C, {4, 5, 6, 7}}, {&Apc::B, {3, 4, 5, 6}}};
    for (const auto& row : rows)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(PitchClass(*row.letter, ends[i]).getNumSemitones(), row.expected[i])
                << row.letter->getStaffPosition() << " " << ends[i];
}

TEST(AlphabeticPitchClass, StepsAtTheEndsOfInt)
{
    const int ends[] = {INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX};
    // 2^31 ≡ 2 modulo 7 (since 2^3 ≡ 1), so INT_MIN ≡ 5 and INT_MAX ≡ 1; from B (6), 6 + 5 = 11 ≡
    // 4.
    const int fromC[] = {5, 6, 0, 1};
    const int fromB[] = {4, 5, 6, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Apc::C.addSteps(ends[i]).getStaffPosition(), fromC[i]) << ends[i];
        EXPECT_EQ(Apc::B.addSteps(ends[i]).getStaffPosition(), fromB[i]) << ends[i];
    }
}

struct WideTransposeCase {
    const AlphabeticPitchClass* letter;
    int accidental, number, semitones;
    // The letter fields are staff positions, and the accidentals are the wrapped results in -5 to
    // 6.
    int upLetter, upAccidental, downLetter, downAccidental;
};

class WideTransposeTest : public ::testing::TestWithParam<WideTransposeCase> {};

TEST_P(WideTransposeTest, FollowsTheModularArithmetic)
{
    const WideTransposeCase& c = GetParam();
    const PitchClass from(*c.letter, c.accidental);
    const Interval by(Interval::Number(c.number), c.semitones);
    // First case: B with INT_MAX sharps sounds 11 + 7 ≡ 6 (INT_MAX ≡ 7 modulo 12). Number INT_MAX
    // has INT_MAX - 1 ≡ 0 steps modulo 7, so the letter stays B. Up INT_MAX ≡ 7 semitones gives 1,
    // and 1 - 11 wraps to accidental 2; down gives 11, accidental 0.
    const PitchClass up = from.transposeUp(by);
    const PitchClass down = from.transposeDown(by);
    EXPECT_EQ(up.getLetter().getStaffPosition(), c.upLetter);
    EXPECT_EQ(up.getAccidental(), c.upAccidental);
    EXPECT_EQ(down.getLetter().getStaffPosition(), c.downLetter);
    EXPECT_EQ(down.getAccidental(), c.downAccidental);
}

// Staff positions: C 0, D 1, E 2, F 3, G 4, A 5, B 6. Down by number INT_MIN
// is up by the number 2^31, INT_MAX steps.
INSTANTIATE_TEST_SUITE_P(
    EndsOfInt, WideTransposeTest,
    ::testing::Values(WideTransposeCase{&Apc::B, INT_MAX, INT_MAX, INT_MAX, 6, 2, 6, 0},
                      WideTransposeCase{&Apc::C, INT_MIN, INT_MIN, INT_MIN, 6, -3, 1, -2},
                      WideTransposeCase{&Apc::B, INT_MAX, INT_MIN, INT_MIN, 5, 1, 0, 2},
                      WideTransposeCase{&Apc::C, INT_MIN, INT_MAX, INT_MAX, 0, -1, 0, -3},
                      WideTransposeCase{&Apc::F, INT_MIN + 1, INT_MAX - 1, INT_MIN + 1, 2, -1,
                                        4, -2}));

TEST(PitchClass, Enharmonics)
{
    EXPECT_TRUE(PitchClass::Bs.isEnharmonicTo(PitchClass::C));
    EXPECT_TRUE(PitchClass::Cs.isEnharmonicTo(PitchClass::Db));
    EXPECT_TRUE(PitchClass::Cb.isEnharmonicTo(PitchClass::B));
    // Dbb is D (2) minus two, i.e. 0, so it matches C.
    EXPECT_TRUE(PitchClass::Dbb.isEnharmonicTo(PitchClass::C));
    EXPECT_FALSE(PitchClass::C.isEnharmonicTo(PitchClass::Cs));
    EXPECT_EQ(PitchClass::Cb.getNumSemitones(), 11);
    // Bx is 11 + 2 = 13, wrapped to 1.
    EXPECT_EQ(PitchClass::Bx.getNumSemitones(), 1);
}

TEST(PitchClass, NoneHasElevenSemitonesAndCannotMove)
{
    // The none letter's -1 semitones wrap to 11.
    EXPECT_EQ(PitchClass::none.getNumSemitones(), 11);
    const std::string message = "Operation is not defined on AlphabeticPitchClass::none.";
    EXPECT_TRUE(throwsWithMessage<InvalidOperationException>(
        [] { PitchClass::none.transposeUp(Interval::perfectFifth); }, message));
    EXPECT_TRUE(throwsWithMessage<InvalidOperationException>(
        [] { PitchClass::none.transposeDown(Interval::perfectFifth); }, message));
}

std::vector<const PitchClass*> spelledPitchClasses()
{
    // Seven letters, each with five spellings, for the 35 that the test below asserts.
    return {&PC::Cbb, &PC::Cb, &PC::C, &PC::Cs, &PC::Cx, &PC::Dbb, &PC::Db, &PC::D, &PC::Ds,
            &PC::Dx,  &PC::Ebb, &PC::Eb, &PC::E, &PC::Es, &PC::Ex, &PC::Fbb, &PC::Fb, &PC::F,
            &PC::Fs,  &PC::Fx, &PC::Gbb, &PC::Gb, &PC::G, &PC::Gs, &PC::Gx, &PC::Abb, &PC::Ab,
            &PC::A,   &PC::As, &PC::Ax, &PC::Bbb, &PC::Bb, &PC::B, &PC::Bs, &PC::Bx};
}

std::vector<const Interval*> namedIntervals()
{
    return {&I::unison,          &I::minorSecond,     &I::majorSecond,      &I::minorThird,
            &I::majorThird,      &I::diminishedFourth, &I::perfectFourth,   &I::augmentedFourth,
            &I::diminishedFifth, &I::perfectFifth,    &I::augmentedFifth,   &I::minorSixth,
            &I::majorSixth,      &I::diminishedSeventh, &I::minorSeventh,   &I::majorSeventh,
            &I::octave,          &I::minorNinth,      &I::majorNinth,       &I::perfectEleventh,
            &I::augmentedEleventh, &I::minorThirteenth, &I::majorThirteenth};
}

// Over every spelled pitch class and named interval: the sound moves by the
// interval's size, the letter by its number of steps.
TEST(PitchClass, TranspositionMovesSoundBySizeAndLetterBySteps)
{
    const auto pcs = spelledPitchClasses();
    const auto intervals = namedIntervals();
    // These ASSERTs stop the sweep if either list is edited, so the counts above stay true.
    ASSERT_EQ(pcs.size(), 35u);
    ASSERT_EQ(intervals.size(), 23u);
    for (const PitchClass* p : pcs) {
        const int semis = p->getNumSemitones();
        const int pos = p->getLetter().getStaffPosition();
        for (const Interval* i : intervals) {
            const int size = i->getNumSemitones();
            const int steps = i->getNumber().getNumSteps();
            const PitchClass up = p->transposeUp(*i);
            const PitchClass down = p->transposeDown(*i);
            // Expected values use a non-negative modulo, because getNumSemitones reports 0 to 11,
            // as Cb giving 11 shows.
            EXPECT_EQ(up.getNumSemitones(), ((semis + size) % 12 + 12) % 12) << spell(*p) << " " << size;
            EXPECT_EQ(down.getNumSemitones(), ((semis - size) % 12 + 12) % 12) << spell(*p) << " " << size;
            EXPECT_EQ(up.getLetter().getStaffPosition(), ((pos + steps) % 7 + 7) % 7);
            EXPECT_EQ(down.getLetter().getStaffPosition(), ((pos - steps) % 7 + 7) % 7);
            // Whatever the interval, the result's accidental stays wrapped into -5 to 6.
            EXPECT_GE(up.getAccidental(), -5);
            EXPECT_LE(up.getAccidental(), 6);
            EXPECT_GE(down.getAccidental(), -5);
            EXPECT_LE(down.getAccidental(), 6);
            // The source is a value and stays as it was.
            EXPECT_EQ(p->getNumSemitones(), semis);
        }
    }
}

} // namespace
} // namespace MusicTheory
} // namespace varnel
