// The analysis job: block feeding, progress fractions, cancel, results
// against the engine's own interface, and the files it cannot use.
#include <gtest/gtest.h>

#include "app/FileAnalyser.h"
#include "app/platform/AudioFormats.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/TestAudio.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Exact equality, including the float tuning frequency, so the analyser must reproduce the
// engine's numbers rather than come close to them.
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

// The default-constructed AnalysisResults is the cleared state that cancels and failures must
// leave.
void expectEmpty (const AnalysisResults& r)
{
    expectSameResults (r, AnalysisResults {});
}

// One analyser serves every call in a test. That lets tests check what a later analysis leaves of
// an earlier one.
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
        // The lambda captures progress by reference and records progress.fraction at each notify.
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

// One fraction per block of 1024 frames, each the share of frames fed so far, with the last
// exactly 1. An empty file still publishes a single 1.0.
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

// With 2000 frames, the first block gives 1024 / 2000 = 0.512. With 3000 frames, the fractions are
// 1024 / 3000 and 2048 / 3000, then 1.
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
    // 132633 stereo frames, so the last block is partial: 133 frames after 129 full blocks.
    analyse (file);

    const auto info = analyser.getFileInfo();
    EXPECT_EQ (info.lengthInSamples, 44100 * 3 + 333);
    EXPECT_EQ (info.sampleRate, 44100.0);
    EXPECT_EQ (info.numChannels, 2);

    const auto results = analyser.getResults();
    // A key in the form tonic:mode, for example "D:maj".
    EXPECT_TRUE (results.general1.containsChar (':'));
    expectSameResults (results, apptest::analyseWithEngine (file, 1024));
    expectSameResults (results, apptest::analyseWithEngine (file, 5000));
}

// b holds a different chord. Its result must equal the engine's for b alone, so nothing from a
// carries over.
TEST_F (FileAnalyserTest, EachAnalysisStartsFromAFreshInstance)
{
    const auto a = makeWav ("a.wav", 1, 44100, 22050);
    const auto b = folder.file ("b.wav");
    ASSERT_TRUE (testaudio::writeWav (b, apptest::makeChord (1, 44100, 22050, { 277.18, 349.23, 415.30 }), 22050));

    analyse (a);
    analyse (b);
    expectSameResults (analyser.getResults(), apptest::analyseWithEngine (b, 4096));
}

// The first run fills the results, so the emptiness afterwards comes from the cancel. The file
// info still reports the cancelled file's 20000 frames.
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
    // The cancel is set only at the final notify, when the fraction reaches 1, and it still
    // discards the results.
    progress.notify = [&] { progress.cancel = progress.fraction >= 1.0f; };
    analyser.analyseFile (makeWav ("late.wav", 1, 5000, 44100), progress);
    expectEmpty (analyser.getResults());
}

// Without a notifier, the fraction is still advanced to 1.
TEST_F (FileAnalyserTest, WorksWithoutNotifier)
{
    AnalysisProgress progress;
    const auto file = makeWav ("quiet.wav", 1, 3000, 44100);
    analyser.analyseFile (file, progress);
    EXPECT_EQ (progress.fraction, 1.0f);
    expectSameResults (analyser.getResults(), apptest::analyseWithEngine (file, 4096));
}

// A file no reader opens publishes no fraction and clears both results and file info. A missing
// file does the same.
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
    // The engine takes no rate above 5.5 MHz; the WAV reader opens it.
    const auto file = makeWav ("fast.wav", 1, 4000, 6000000);
    ASSERT_EQ (apptest::analyseWithEngine (file, 1024).general1, "");

    analyse (makeWav ("good.wav", 1, 8000, 44100));
    const auto fractions = analyse (file);

    EXPECT_TRUE (fractions.empty());
    expectEmpty (analyser.getResults());
    EXPECT_EQ (analyser.getFileInfo().sampleRate, 6000000.0);
}

TEST_F (FileAnalyserTest, LowRatesAreAnalysed)
{
    // 1 Hz is the lowest rate a WAV header states: an instance of 690 MiB.
    for (const double rate : { 800.0, 50.0, 1.0 })
    {
        SCOPED_TRACE (rate);
        // Four seconds plus 20 frames: 3220 frames at 800 Hz, 220 at 50 Hz and 24 at 1 Hz.
        const auto file = makeWav ("slow.wav", 1, (int) std::ceil (rate * 4) + 20, rate);
        const auto fractions = analyse (file);
        EXPECT_FALSE (fractions.empty());
        EXPECT_EQ (analyser.getFileInfo().sampleRate, rate);
        EXPECT_TRUE (analyser.getResults().general1.containsChar (':'));
        expectSameResults (analyser.getResults(), apptest::analyseWithEngine (file, 1024));
    }
}

// Files whose headers the framework's readers take at their word, or whose
// sample layouts they do not decode: the analysis covers the samples the
// file holds, as an independent decoding gives them, and ends at its end.
struct HeldFileCase
{
    const char* name;
    testaudio::PcmFileOptions::Kind kind;
    int bits;
    // Bits of the container slot each sample occupies; bits may be fewer, as with 12 in 16.
    int slotBits;
    juce::int64 claimedFrames;
    bool cutInHalf;
};

void PrintTo (const HeldFileCase& c, std::ostream* os) { *os << c.name; }

class HeldFile : public FileAnalyserTest, public ::testing::WithParamInterface<HeldFileCase>
{
};

TEST_P (HeldFile, AnalysedAsFarAsItsDataGoes)
{
    const auto& c = GetParam();
    const int frames = 44100;
    // The rf64 and 8-bit cases are mono; the others are stereo.
    const int channels = c.kind == testaudio::PcmFileOptions::Kind::rf64 || c.bits == 8 ? 1 : 2;
    testaudio::PcmFileOptions options;
    options.kind = c.kind;
    options.bits = c.bits;
    options.slotBits = c.slotBits;
    options.claimedFrames = c.claimedFrames;

    const auto file = folder.file ("held.wav");
    auto decoded = testaudio::writePcmFile (file, apptest::makeChord (channels, frames, 44100, { 220.0, 277.18, 329.63 }),
                                            44100, options);
    ASSERT_EQ (decoded.getNumSamples(), frames);

    int held = frames;
    if (c.cutInHalf)
    {
        held = frames / 2;
        // Removes the bytes of the missing frames. For the 16-bit stereo cut, that is 22050 * 2 *
        // 16 / 8 = 88200 bytes from the end.
        ASSERT_TRUE (testaudio::cutFile (file, file.getSize() - (frames - held) * channels * c.slotBits / 8));
        decoded.setSize (channels, held, true);
    }

    const auto fractions = analyse (file);
    EXPECT_EQ (analyser.getFileInfo().lengthInSamples, held);
    // Blocks of 1024, rounded up: 44100 frames give 44 and 22050 give 22.
    ASSERT_EQ (fractions.size(), (size_t) (held + 1023) / 1024);
    EXPECT_EQ (fractions.back(), 1.0f);

    const auto results = analyser.getResults();
    EXPECT_TRUE (results.general1.containsChar (':'));
    // The reference is the engine fed the independent decoding, not the analyser's own reader.
    expectSameResults (results, apptest::analyseWithEngine (decoded, 44100, 4096));
}

INSTANTIATE_TEST_SUITE_P (Files, HeldFile, ::testing::Values (
    HeldFileCase { "Pcm12In16", testaudio::PcmFileOptions::Kind::wav, 12, 16, -1, false },
    HeldFileCase { "Pcm20In24", testaudio::PcmFileOptions::Kind::wav, 20, 24, -1, false },
    HeldFileCase { "Rf64Claims2To40", testaudio::PcmFileOptions::Kind::rf64, 16, 16, (juce::int64) 1 << 40, false },
    HeldFileCase { "EightBitClaims2To31", testaudio::PcmFileOptions::Kind::wav, 8, 8, (juce::int64) 1 << 31, false },
    HeldFileCase { "CutInHalf", testaudio::PcmFileOptions::Kind::wav, 16, 16, -1, true }),
    [] (const ::testing::TestParamInfo<HeldFileCase>& info) { return std::string (info.param.name); });

// One bad sample in a float WAV leaves out only the frames that hold it.
class BadSampleFile : public FileAnalyserTest, public ::testing::WithParamInterface<float>
{
protected:
    // 32 bits makes a float WAV. The writer takes the stream only once created, so out is released
    // just then; if creation fails, out still deletes it.
    juce::File writeFloatWav (const juce::String& name, const juce::AudioBuffer<float>& audio)
    {
        const auto file = folder.file (name);
        std::unique_ptr<juce::OutputStream> out = file.createOutputStream();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (out.get(), 44100, (unsigned int) audio.getNumChannels(), 32, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
        {
            out.release();
            EXPECT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
        }
        return file;
    }
};

TEST_P (BadSampleFile, GivesNearlyTheResultOfTheCleanFile)
{
    auto audio = apptest::makeChord (2, 44100 * 4, 44100, { 293.66, 369.99, 440.0 });
    analyse (writeFloatWav ("clean.wav", audio));
    const auto clean = analyser.getResults();

    // Frame 88217 of channel 1, two seconds in.
    audio.setSample (1, 44100 * 2 + 17, GetParam());
    const auto file = writeFloatWav ("bad.wav", audio);
    {
        // The bad sample is in the file as written.
        juce::AudioFormatManager formats;
        registerAudioFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> one (2, 1);
        // Reads that one frame back, to confirm the value survived writing; NaN is checked by
        // class because NaN never compares equal.
        reader->read (&one, 0, 1, 44100 * 2 + 17, true, true);
        EXPECT_EQ (std::isnan (one.getSample (1, 0)), std::isnan (GetParam()));
        if (! std::isnan (GetParam()))
        {
            EXPECT_EQ (one.getSample (1, 0), GetParam());
        }
    }
    analyse (file);
    const auto bad = analyser.getResults();

    EXPECT_TRUE (std::isfinite (bad.tuningFrequency));
    EXPECT_NEAR (bad.tuningFrequency, clean.tuningFrequency, 0.1f);
    EXPECT_EQ (bad.general1, clean.general1);
    EXPECT_EQ (bad.electronic1, clean.electronic1);
    // The chord 293.66, 369.99 and 440 Hz is D major.
    EXPECT_EQ (bad.general1, "D:maj");
    expectSameResults (bad, apptest::analyseWithEngine (file, 1024));
}

INSTANTIATE_TEST_SUITE_P (Values, BadSampleFile,
                          ::testing::Values (std::numeric_limits<float>::quiet_NaN(),
                                             std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity(), 1e30f));

TEST_F (FileAnalyserTest, SilenceAndFilesTooShortForAFrameGiveTheZeroSumsResult)
{
    // The result of an engine that saw nothing: minor keys first, 440 Hz.
    const auto nothing = apptest::analyseWithEngine (juce::AudioBuffer<float> (1, 0), 44100, 1024);
    ASSERT_TRUE (nothing.general1.endsWith (":min"));
    ASSERT_TRUE (nothing.electronic1.endsWith (":min"));
    ASSERT_NEAR (nothing.tuningFrequency, 440.0f, 0.01f);

    juce::AudioBuffer<float> silence (2, 44100);
    silence.clear();
    const auto silent = folder.file ("silent.wav");
    ASSERT_TRUE (testaudio::writeWav (silent, silence, 44100));

    // An empty file, one of 1500 frames and stereo silence must all give that same result.
    for (const auto& file : { makeWav ("empty.wav", 1, 0, 44100), makeWav ("short.wav", 2, 1500, 44100), silent })
    {
        analyse (file);
        SCOPED_TRACE (file.getFileName().toStdString());
        expectSameResults (analyser.getResults(), nothing);
    }
}

// A reader that writes the chord's samples up to a frame, and past it either
// nothing (reporting success) or fails.
class ScriptedReader : public juce::AudioFormatReader
{
public:
    // Mono float data with the chord's length as the reported length, whatever the reader later
    // writes.
    ScriptedReader (const juce::AudioBuffer<float>& audioToGive, int writtenFrames, bool failPastThem, double rate = 44100)
        : juce::AudioFormatReader (nullptr, "scripted"), audio (audioToGive), written (writtenFrames), fail (failPastThem)
    {
        sampleRate = rate;
        numChannels = 1;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = audio.getNumSamples();
    }

    // Frames before written are copied. At the first frame from written on, it returns true
    // without writing more, or false when fail is set. dest is taken as float because
    // usesFloatingPointData is set.
    bool readSamples (int* const* dest, int, int offset, juce::int64 start, int count) override
    {
        for (int i = 0; i < count; ++i)
        {
            if (start + i >= written)
                return ! fail;
            reinterpret_cast<float*> (dest[0])[offset + i] = audio.getSample (0, (int) start + i);
        }
        return true;
    }

private:
    juce::AudioBuffer<float> audio;
    int written;
    bool fail;
};

TEST_F (FileAnalyserTest, SamplesTheReaderDoesNotWriteAreNotAnalysed)
{
    // Past 10 blocks the reader writes nothing: the buffer must not hand
    // the engine its previous block again.
    const auto audio = apptest::makeChord (1, 44100 * 2, 44100, { 220.0, 261.63, 329.63 });
    auto expected = audio;
    // Zeroes frames 10240 to 88199, the part the reader never writes. The analyser must see zeros
    // there rather than its previous block.
    expected.clear (0, 10 * 1024, audio.getNumSamples() - 10 * 1024);

    AnalysisProgress progress;
    analyser.analyseReader (new ScriptedReader (audio, 10 * 1024, false), progress);
    EXPECT_EQ (progress.fraction, 1.0f);
    expectSameResults (analyser.getResults(), apptest::analyseWithEngine (expected, 44100, 1024));
}

TEST_F (FileAnalyserTest, AFailedReadEndsTheAnalysis)
{
    // The read of block 11 fails: the result is that of the ten before it.
    const auto audio = apptest::makeChord (1, 44100 * 2, 44100, { 220.0, 261.63, 329.63 });
    juce::AudioBuffer<float> expected (1, 10 * 1024);
    expected.copyFrom (0, 0, audio, 0, 0, 10 * 1024);

    const auto blocks = [&] (int writtenFrames)
    {
        std::vector<float> fractions;
        AnalysisProgress progress;
        progress.notify = [&] { fractions.push_back (progress.fraction); };
        analyser.analyseReader (new ScriptedReader (audio, writtenFrames, true), progress);
        return fractions.size();
    };

    // Block 11 covers frames 10240 to 11263. Its read writes five frames and then fails, so only
    // the ten earlier blocks are notified and analysed.
    EXPECT_EQ (blocks (10 * 1024 + 5), 10u);
    expectSameResults (analyser.getResults(), apptest::analyseWithEngine (expected, 44100, 1024));

    // A reader that fails at once: no block, the result of no audio.
    EXPECT_EQ (blocks (0), 0u);
    // No block fed gives the result of no audio: a minor key and 440 Hz.
    EXPECT_TRUE (analyser.getResults().general1.endsWith (":min"));
    EXPECT_NEAR (analyser.getResults().tuningFrequency, 440.0f, 0.01f);
}

// A header may state any rate. Below about 0.67 Hz an instance would take
// more than 1 GiB: such a file is treated as one no format reads, and
// nothing else changes. Just above, the file is analysed.
TEST_F (FileAnalyserTest, RateWhoseInstanceWouldPassAGibibyteIsUnreadable)
{
    // The cut falls between 0.67 and 0.68 Hz. Zero and negative rates pass here, because the
    // engine refuses those itself.
    EXPECT_TRUE (FileAnalyser::takesSampleRate (44100.0));
    EXPECT_TRUE (FileAnalyser::takesSampleRate (1.0));
    EXPECT_TRUE (FileAnalyser::takesSampleRate (0.68));
    EXPECT_FALSE (FileAnalyser::takesSampleRate (0.67));
    EXPECT_FALSE (FileAnalyser::takesSampleRate (0.0841141));
    EXPECT_FALSE (FileAnalyser::takesSampleRate (1e-30));
    // The engine's own refusals stay the engine's.
    EXPECT_TRUE (FileAnalyser::takesSampleRate (0.0));
    EXPECT_TRUE (FileAnalyser::takesSampleRate (-1.0));

    const auto audio = apptest::makeChord (1, 8, 44100, { 220.0, 261.63, 329.63 });
    const auto run = [&] (double rate)
    {
        std::vector<float> fractions;
        AnalysisProgress progress;
        progress.notify = [&] { fractions.push_back (progress.fraction); };
        analyser.analyseReader (new ScriptedReader (audio, 8, false, rate), progress);
        return fractions.size();
    };

    analyse (makeWav ("good.wav", 1, 8000, 44100));
    ASSERT_TRUE (analyser.getResults().general1.isNotEmpty());
    // A refused rate publishes no fraction and resets the results and all file info, as an
    // unreadable file does.
    EXPECT_EQ (run (0.5), 0u);
    expectEmpty (analyser.getResults());
    EXPECT_EQ (analyser.getFileInfo().sampleRate, 0.0);
    EXPECT_EQ (analyser.getFileInfo().numChannels, 0);
    EXPECT_EQ (analyser.getFileInfo().lengthInSamples, 0);

    // At 0.7 Hz the eight frames fit one block and are analysed.
    EXPECT_EQ (run (0.7), 1u);
    EXPECT_EQ (analyser.getFileInfo().sampleRate, 0.7);
    EXPECT_TRUE (analyser.getResults().general1.containsChar (':'));
}

} // namespace
