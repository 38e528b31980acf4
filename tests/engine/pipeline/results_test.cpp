/*
 * Tests of the value types a result hands out. KeyLabel's text is checked for each tonic and mode,
 * including values outside their ranges. KeyCandidate is checked for copying, assignment and its
 * blocks from the engine hooks, and candidate lists taken from a result must be independent of
 * each other.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/vELORnIf.h"
#include "tests/engine/vectorops/AllocationRecorder.h"

namespace varnel {
namespace {

struct LabelText {
    int tonic;
    int mode;
    const char* text;
};

class KeyLabelText : public ::testing::TestWithParam<LabelText> {};

// Tonics print with flats (1 is Db, 10 is Bb). A tonic outside 0 to 11, here 12 or -1, gives B,
// and any mode other than 0, including 2 and -1, prints as min.
TEST_P(KeyLabelText, FlatsAndModeSuffix)
{
    EXPECT_EQ(KeyLabel(GetParam().tonic, GetParam().mode).toString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyLabelText,
    ::testing::Values(LabelText{0, 0, "C:maj"}, LabelText{1, 0, "Db:maj"},
                      LabelText{2, 1, "D:min"}, LabelText{3, 0, "Eb:maj"},
                      LabelText{4, 1, "E:min"}, LabelText{5, 0, "F:maj"},
                      LabelText{6, 0, "Gb:maj"}, LabelText{7, 1, "G:min"},
                      LabelText{8, 0, "Ab:maj"}, LabelText{9, 1, "A:min"},
                      LabelText{10, 1, "Bb:min"}, LabelText{11, 0, "B:maj"},
                      LabelText{11, 1, "B:min"}, LabelText{12, 0, "B:maj"},
                      LabelText{-1, 0, "B:maj"}, LabelText{0, 2, "C:min"},
                      LabelText{0, -1, "C:min"}));

// A copy must keep its label and score after its source has been destroyed.
TEST(KeyCandidate, CopyOutlivesItsSource)
{
    auto source = std::make_unique<KeyCandidate>(KeyLabel(10, 1), 0.25f);
    const KeyCandidate copy(*source);
    source.reset();
    EXPECT_EQ(copy.getKey().toString(), "Bb:min");
    EXPECT_EQ(copy.getScore(), 0.25f);
}

// Assigning from a candidate that then leaves scope, and assigning a candidate to itself, must
// both leave Gb:maj with a score of 0.125.
TEST(KeyCandidate, AssignmentCopiesAndSelfAssignmentKeeps)
{
    KeyCandidate target(KeyLabel(0, 0), 0.5f);
    {
        const KeyCandidate source(KeyLabel(6, 0), 0.125f);
        target = source;
    }
    EXPECT_EQ(target.getKey().toString(), "Gb:maj");
    EXPECT_EQ(target.getScore(), 0.125f);
    KeyCandidate& self = target;
    target = self;
    EXPECT_EQ(target.getKey().toString(), "Gb:maj");
    EXPECT_EQ(target.getScore(), 0.125f);
}

// A label holds one block from the hooks, and each candidate holds two. Three copies in a vector
// therefore raise the count from 3 to 9, and leaving the scope must give every block back.
TEST(KeyCandidate, DataComesFromTheEngineHooksAndGoesBack)
{
    testing::AllocationRecorder hooks;
    {
        const KeyLabel label(3, 1);
        EXPECT_EQ(hooks.liveBlocks(), 1u);
        const KeyCandidate candidate(label, 1.0f);
        // The candidate's record and its own copy of the label.
        EXPECT_EQ(hooks.liveBlocks(), 3u);
        std::vector<KeyCandidate> list(3, candidate);
        EXPECT_EQ(hooks.liveBlocks(), 9u);
    }
    EXPECT_EQ(hooks.liveBlocks(), 0u);
}

// The result comes from a fresh instance and is kept after destroy. Each getKeyCandidates call
// must give a new list: overwriting one list's first entry changes neither another list nor a
// later call.
TEST(Result, CandidateListsAreIndependentCopies)
{
    vELORnIf* engine = nullptr;
    ASSERT_EQ(vELORnIf::create(&engine, 44100.0f, 1), vELORnIf::kNoError);
    const vELORnResultIf result = engine->getResult(kScaleTones);
    vELORnIf::destroy(&engine);
    std::vector<KeyCandidate> a = result.getKeyCandidates();
    const std::vector<KeyCandidate> b = result.getKeyCandidates();
    ASSERT_EQ(a.size(), 24u);
    ASSERT_EQ(b.size(), 24u);
    const std::string first = b[0].getKey().toString();
    // Uses Db if the first key is C major and C otherwise, so the new label always differs from
    // the old one.
    a[0] = KeyCandidate(KeyLabel(first == "C:maj" ? 1 : 0, 0), 7.0f);
    EXPECT_EQ(result.getKeyCandidates()[0].getKey().toString(), first);
    EXPECT_EQ(b[0].getKey().toString(), first);
    for (size_t k = 0; k < b.size(); ++k)
        EXPECT_EQ(result.getKeyCandidates()[k].getScore(), b[k].getScore());
}

} // namespace
} // namespace varnel
