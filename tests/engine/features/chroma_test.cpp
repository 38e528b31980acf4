/*
 * Checks how SimpleChroma folds the engine's 256-bin pitch axis into twelve pitch classes, with 9
 * as A. It covers the class it gives each bin at 440 Hz, the static pitchClassOf rounding to the
 * nearest note under several tunings, and process summing the bins of each class into a
 * twelve-value result. Tunings that are NaN, infinite, zero or negative must classify bins as 440
 * Hz would, and any finite frequency and tuning must still give a class from 0 to 11.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/features/SimpleChroma.h"
#include "tests/engine/features/EngineAxis.h"

namespace varnel {
namespace {

using testing::axisFrequency;
using testing::kAxisBins;

// The engine's bin centres.
struct EngineAxis : Vector<float> {
    // Each bin holds axisFrequency(i) rounded to float, so bin 147 is exactly 440 Hz.
    EngineAxis() : Vector<float>(kAxisBins)
    {
        for (int i = 0; i < kAxisBins; ++i)
            data[i] = static_cast<float>(axisFrequency(i));
    }
};

// Bin 0 is A-flat; every note owns its own bin and the thirds of a semitone
// either side.
int expectedClass(int bin)
{
    // The +1 lets each note's lower third of a semitone join it. Bin 147 (A4) gives (148 / 3 + 8)
    // % 12 = 57 % 12 = 9, and bins 146 and 148 give 9 as well. Bin 149 gives 50 + 8 = 58 % 12 =
    // 10, and bin 0 gives 8.
    return ((bin + 1) / 3 + 8) % 12;
}

TEST(SimpleChroma, EngineAxisAt440FoldsThirdsOfSemitonesOntoTheirNote)
{
    const EngineAxis axis;
    const SimpleChroma chroma(axis, 440.0f);
    const Vector<int>& classes = chroma.getClassOfBin();
    ASSERT_EQ(classes.count, kAxisBins);
    EXPECT_EQ(classes.data[0], 8);
    EXPECT_EQ(classes.data[146], 9);
    EXPECT_EQ(classes.data[147], 9);
    EXPECT_EQ(classes.data[148], 9);
    for (int i = 0; i < kAxisBins; ++i)
        EXPECT_EQ(classes.data[i], expectedClass(i)) << i;
}

// An offset in semitones from the tuning's A and the class expected there.
struct Boundary {
    double semitonesFromA4;
    int expected;
};

class ChromaBoundary : public ::testing::TestWithParam<Boundary> {};

TEST_P(ChromaBoundary, NearestNoteUnderTheTuning)
{
    // The frequency is built from each tuning in turn, so the class must follow the tuning rather
    // than a fixed 440 Hz grid.
    for (float tuning : {440.0f, 432.0f, 450.0f}) {
        const double f = tuning * std::pow(2.0, GetParam().semitonesFromA4 / 12.0);
        EXPECT_EQ(SimpleChroma::pitchClassOf(static_cast<float>(f), tuning), GetParam().expected)
            << GetParam().semitonesFromA4 << " at " << tuning;
    }
}

// Class boundaries lie half a semitone either side of each tuned note.
INSTANTIATE_TEST_SUITE_P(
    Notes, ChromaBoundary,
    ::testing::Values(Boundary{0.0, 9}, Boundary{0.49, 9}, Boundary{0.51, 10},
                      Boundary{-0.49, 9}, Boundary{-0.51, 8}, Boundary{-9.0, 0},
                      Boundary{-9.49, 0}, Boundary{-9.51, 11}, Boundary{2.49, 11},
                      Boundary{2.51, 0}, Boundary{-45.0, 0}, Boundary{38.0, 11},
                      Boundary{-57.0, 0}));

TEST(SimpleChroma, ProcessAddsEachBinIntoItsClass)
{
    const EngineAxis axis;
    SimpleChroma chroma(axis, 440.0f);
    Vector<float> in(kAxisBins);
    for (int i = 0; i < kAxisBins; ++i)
        in.data[i] = 1.0f;
    // Bin 147 gets 4 more than the others, so the A class and the total each rise by exactly 4.
    in.data[147] = 5.0f;
    chroma.process(in);
    Vector<float> out;
    chroma.getResult(out);
    ASSERT_EQ(out.count, 12);
    double total = 0.0;
    for (int c = 0; c < 12; ++c)
        total += out.data[c];
    // Every value is a small integer, so the float sums are exact and an exact comparison holds:
    // 256 + 4 = 260.
    EXPECT_EQ(total, kAxisBins + 4.0);
    // A owns bins 146 to 148 in every octave that has them.
    int aBins = 0;
    for (int i = 0; i < kAxisBins; ++i)
        aBins += expectedClass(i) == 9;
    EXPECT_EQ(out.data[9], aBins + 4.0f);
}

TEST(SimpleChroma, ZerosGiveZeros)
{
    const EngineAxis axis;
    SimpleChroma chroma(axis, 440.0f);
    Vector<float> in(kAxisBins);
    chroma.process(in);
    // The output starts with five elements, and getResult must resize it to twelve and overwrite
    // each one.
    Vector<float> out(5);
    chroma.getResult(out);
    ASSERT_EQ(out.count, 12);
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(out.data[c], 0.0f);
}

class UnusableTuning : public ::testing::TestWithParam<float> {};

// Each non-finite or non-positive tuning must give the classes the 440 Hz axis gives.
TEST_P(UnusableTuning, BinsGoWhereTheyWouldAt440)
{
    const EngineAxis axis;
    const SimpleChroma chroma(axis, GetParam());
    for (int i = 0; i < kAxisBins; ++i)
        EXPECT_EQ(chroma.getClassOfBin().data[i], expectedClass(i)) << i;
}

INSTANTIATE_TEST_SUITE_P(NonFinite, UnusableTuning,
                         ::testing::Values(std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::infinity(),
                                           -std::numeric_limits<float>::infinity(), 0.0f,
                                           -440.0f));

TEST(SimpleChroma, ClassStaysInRangeForAnyFiniteInput)
{
    // Far tunings and frequencies below the lowest note wrap into 0 to 11.
    const float values[] = {1e-38f, 1e-6f, 0.5f, 7.9f, 8.2f, 440.0f, 1e6f, 3e38f};
    // Every pairing of frequency and tuning from the list is tried, including tunings far from any
    // real A.
    for (float f : values)
        for (float tuning : values) {
            const int c = SimpleChroma::pitchClassOf(f, tuning);
            EXPECT_GE(c, 0) << f << " " << tuning;
            EXPECT_LT(c, 12) << f << " " << tuning;
        }
    // A4 / 16 is still an A; a semitone below a very low A is a G-sharp.
    EXPECT_EQ(SimpleChroma::pitchClassOf(27.5f / 16.0f, 440.0f), 9);
    // A4 / 16 = 1.71875 Hz, four octaves below A0, divided by one semitone ratio, gives class 8.
    EXPECT_EQ(SimpleChroma::pitchClassOf(27.5f / 16.0f / std::pow(2.0f, 1.0f / 12.0f), 440.0f),
              8);
    // A NaN frequency is expected to fall into class 0.
    EXPECT_EQ(SimpleChroma::pitchClassOf(std::numeric_limits<float>::quiet_NaN(), 440.0f), 0);
}

} // namespace
} // namespace varnel
