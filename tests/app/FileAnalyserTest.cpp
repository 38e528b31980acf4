// The analysis job: block feeding, progress fractions, cancel, results
// against the engine's own interface, and the files it cannot use.
#include <gtest/gtest.h>

#include "app/FileAnalyser.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/TestAudio.h"

#include <vector>

namespace {

void expectSameResults (const AnalysisResults& a, const AnalysisResults& b)
{
    EXPECT_EQ (a.general1, b.general1);
    EXPECT_EQ (a.general2, b.general2);
    EXPECT_EQ (a.general3, b.general3);
    EXPECT_EQ (a.electronic1, b.electronic1);
    EXPECT_EQ (a.electronic2, b.electronic2);
    EXPECT_EQ (a.electronic3, b.electronic3);
    EXPECT_EQ (a.tuningFrequency, b.tuningFrequency);
}

void expectEmpty (const AnalysisResults& r)
{
    expectSameResults (r, AnalysisResults {});
}

class FileAnalyserTest : public ::testing::Test
{
protected:
    juce::File makeWav (const juce::String& name, int channels, int frames, double rate)
    {
        const auto file = folder.file (name);
        EXPECT_TRUE (testaudio::writeWav (file, apptest::makeChord (channels, frames, rate, { 220.0, 261.63, 329.63 }), rate));
        return file;
    }

    // Analyses the file and keeps every fraction published.
    std::vector<float> analyse (const juce::File& file)
    {
        std::vector<float> fractions;
        AnalysisProgress progress;
        progress.notify = [&] { fractions.push_back (progress.fraction); };
        analyser.analyseFile (file, progress);
        return fractions;
    }

    testaudio::TempFolder folder;
    FileAnalyser analyser;
};

struct FractionCase
{
    int frames;
    std::vector<float> fractions;
};

class ProgressFractions : public FileAnalyserTest, public ::testing::WithParamInterface<FractionCase>
{
};

TEST_P (ProgressFractions, OnePerBlockEndingAtOne)
{
    const auto& c = GetParam();
    const auto fractions = analyse (makeWav ("f.wav", 1, c.frames, 44100));
    ASSERT_EQ (fractions.size(), c.fractions.size());
    for (size_t i = 0; i < fractions.size(); ++i)
        EXPECT_FLOAT_EQ (fractions[i], c.fractions[i]) << "block " << i;
    EXPECT_EQ (fractions.back(), 1.0f);
    EXPECT_EQ (analyser.getFileInfo().lengthInSamples, c.frames);
}

INSTANTIATE_TEST_SUITE_P (Lengths, ProgressFractions, ::testing::Values (
    FractionCase { 2048, { 0.5f, 1.0f } },
    FractionCase { 2000, { 0.512f, 1.0f } },
    FractionCase { 1, { 1.0f } },
    FractionCase { 0, { 1.0f } },
    FractionCase { 1024, { 1.0f } },
    FractionCase { 3000, { 1.0f - 1976.0f / 3000.0f, 1.0f - 952.0f / 3000.0f, 1.0f } }));

TEST_F (FileAnalyserTest, StartsEmpty)
{
    expectEmpty (analyser.getResults());
    EXPECT_EQ (analyser.getFileInfo().lengthInSamples, 0);
    EXPECT_EQ (analyser.getFileInfo().sampleRate, 0.0);
    EXPECT_EQ (analyser.getFileInfo().numChannels, 0);
}

TEST_F (FileAnalyserTest, ResultsMatchTheEngineFedDirectly)
{
    // The engine's result does not depend on how its input is cut into
    // blocks, so a reference fed in other blocks must agree.
    const auto file = makeWav ("stereo.wav", 2, 44100 * 3 + 333, 44100);
    analyse (file);

    const auto info = analyser.getFileInfo();
    EXPECT_EQ (info.lengthInSamples, 44100 * 3 + 333);
    EXPECT_EQ (info.sampleRate, 44100.0);
    EXPECT_EQ (info.numChannels, 2);

    const auto results = analyser.getResults();
    EXPECT_TRUE (results.general1.containsChar (':'));
    expectSameResults (results, apptest::analyseWithEngine (file, 1024));
    expectSameResults (results, apptest::analyseWithEngine (file, 5000));
}

TEST_F (FileAnalyserTest, EachAnalysisStartsFromAFreshInstance)
{
    const auto a = makeWav ("a.wav", 1, 44100, 22050);
    const auto b = folder.file ("b.wav");
    ASSERT_TRUE (testaudio::writeWav (b, apptest::makeChord (1, 44100, 22050, { 277.18, 349.23, 415.30 }), 22050));

    analyse (a);
    analyse (b);
    expectSameResults (analyser.getResults(), apptest::analyseWithEngine (b, 4096));
}

TEST_F (FileAnalyserTest, CancelAfterTheFirstBlockLeavesResultsEmpty)
{
    analyse (makeWav ("full.wav", 1, 20000, 44100));
    ASSERT_TRUE (analyser.getResults().general1.isNotEmpty());

    int blocks = 0;
    AnalysisProgress progress;
    progress.notify = [&] { ++blocks; progress.cancel = true; };
    analyser.analyseFile (makeWav ("cancel.wav", 1, 20000, 44100), progress);

    EXPECT_EQ (blocks, 1);
    expectEmpty (analyser.getResults());
    EXPECT_EQ (analyser.getFileInfo().lengthInSamples, 20000);
}

TEST_F (FileAnalyserTest, CancelAfterTheLastBlockLeavesResultsEmpty)
{
    AnalysisProgress progress;
    progress.notify = [&] { progress.cancel = progress.fraction >= 1.0f; };
    analyser.analyseFile (makeWav ("late.wav", 1, 5000, 44100), progress);
    expectEmpty (analyser.getResults());
}

TEST_F (FileAnalyserTest, WorksWithoutNotifier)
{
    AnalysisProgress progress;
    const auto file = makeWav ("quiet.wav", 1, 3000, 44100);
    analyser.analyseFile (file, progress);
    EXPECT_EQ (progress.fraction, 1.0f);
    expectSameResults (analyser.getResults(), apptest::analyseWithEngine (file, 4096));
}

TEST_F (FileAnalyserTest, UnreadableFileClearsEverything)
{
    analyse (makeWav ("good.wav", 1, 8000, 44100));
    ASSERT_TRUE (analyser.getResults().general1.isNotEmpty());

    const auto broken = folder.file ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("RIFF but not really"));
    const auto fractions = analyse (broken);

    EXPECT_TRUE (fractions.empty());
    expectEmpty (analyser.getResults());
    EXPECT_EQ (analyser.getFileInfo().lengthInSamples, 0);
    EXPECT_EQ (analyser.getFileInfo().numChannels, 0);

    analyse (folder.file ("missing.wav"));
    expectEmpty (analyser.getResults());
}

TEST_F (FileAnalyserTest, FailedEngineCreationLeavesResultsEmpty)
{
    // The engine takes no rate below 1000 Hz; the WAV reader opens it.
    const auto file = makeWav ("slow.wav", 1, 4000, 800);
    ASSERT_EQ (apptest::analyseWithEngine (file, 1024).general1, "");

    analyse (makeWav ("good.wav", 1, 8000, 44100));
    const auto fractions = analyse (file);

    EXPECT_TRUE (fractions.empty());
    expectEmpty (analyser.getResults());
    EXPECT_EQ (analyser.getFileInfo().sampleRate, 800.0);
}

} // namespace
