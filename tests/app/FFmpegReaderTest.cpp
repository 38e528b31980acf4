// The FFmpeg reader against files made here by Debian's encoders. The
// reference for every decoded signal is either the original (gapless MP3)
// or the ffmpeg tool's own decoding of the same file.
#include <gtest/gtest.h>

#include "app/platform/AudioFormats.h"
#include "tests/app/TestAudio.h"

#include <cmath>
#include <random>

namespace {

// One encoding to test: a WAV of makeTones with these rate, channel and frame values is run
// through the encoder command. The name labels the case in test names and failure output.
struct EncodeCase
{
    const char* name;
    const char* extension;
    int sampleRate;
    int numChannels;
    int numFrames;
    const char* encoder; // {in}, {out} and {dir} are replaced by the quoted paths
    bool gapless;        // the file records encoder delay and padding
};

// A cover picture for the tags before the first frame.
#define MAKE_COVER "ffmpeg -nostdin -y -f lavfi -i color=c=red:s=64x64 -frames:v 1 {dir}/cover.png && "

// The order matters: the first decodeCases entries feed EncodedFile, and every entry feeds
// EncodedLength. Cases marked gapless must decode to exactly numFrames frames with no time shift.
// The others are only held to the ffmpeg tool's own frame count.
const EncodeCase encodeCases[] = {
    { "FfmpegMp3Stereo44k", ".mp3", 44100, 2, 88323, "ffmpeg -nostdin -y -i {in} -c:a libmp3lame -b:a 192k {out}", true },
    { "FfmpegMp3Stereo48k", ".mp3", 48000, 2, 48777, "ffmpeg -nostdin -y -i {in} -c:a libmp3lame -b:a 256k {out}", true },
    { "LameMp3Mono22k",     ".mp3", 22050, 1, 30001, "lame --quiet -b 96 -m m {in} {out}", true },
    { "FfmpegWma2Stereo44k", ".wma", 44100, 2, 88323, "ffmpeg -nostdin -y -i {in} -c:a wmav2 -b:a 192k {out}", false },
    { "FfmpegWma1Mono22k",  ".wma", 22050, 1, 40000, "ffmpeg -nostdin -y -i {in} -c:a wmav1 -b:a 64k {out}", false },
    { "LameVbrCoverArt",    ".mp3", 44100, 2, 70001, MAKE_COVER "lame --quiet -V 2 --ti {dir}/cover.png --tt Title {in} {out}", true },
    { "LameMpeg25Mono8k",   ".mp3", 8000,  1, 20011, "lame --quiet -b 64 -m m {in} {out}", true },
    // Too small a frame for the encoder record: counted.
    { "LameMpeg25NoRoom",   ".mp3", 8000,  1, 20011, "lame --quiet -b 16 -m m {in} {out}", false },
    { "LameWithoutTag",     ".mp3", 44100, 2, 60000, "lame --quiet -t -b 128 {in} {out}", false },
    { "FfmpegMp3NoXing",    ".mp3", 32000, 2, 50000, "ffmpeg -nostdin -y -i {in} -c:a libmp3lame -b:a 128k -write_xing 0 {out}", false },
};

// The first six go through every test; the others, which differ only in
// how the stream states its length, through the length tests.
const size_t decodeCases = 6;

// gtest finds this overload by argument lookup and prints a parameter by its name instead of as a
// byte dump.
void PrintTo (const EncodeCase& c, std::ostream* os) { *os << c.name; }

// Single quotes keep a path with spaces as one shell argument in the encoder and tool commands.
juce::String quoted (const juce::File& f) { return "'" + f.getFullPathName() + "'"; }

// Each call builds its own FFmpegAudioFormat with the given counting mode. Passing true asks the
// format to delete the released stream if opening fails, so nothing leaks when nullptr comes back.
std::unique_ptr<juce::AudioFormatReader> openWithFormat (const juce::File& file,
                                                         LengthCounting counting = LengthCounting::decodeWhenNeeded)
{
    FFmpegAudioFormat format (counting);
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (file.createInputStream().release(), true));
}

// A file's stream that counts the bytes read from it.
class CountingFileStream : public juce::FileInputStream
{
public:
    // total refers to the caller's counter, and the reader owns this stream. The counter must
    // therefore outlive the reader, as it does in LongFile, where it is declared before the
    // readers.
    CountingFileStream (const juce::File& file, juce::int64& bytesRead)
        : juce::FileInputStream (file), total (bytesRead) {}

    int read (void* destBuffer, int maxBytesToRead) override
    {
        const int got = juce::FileInputStream::read (destBuffer, maxBytesToRead);
        // A negative return from the base read is not subtracted, so the count only grows.
        total += juce::jmax (0, got);
        return got;
    }

private:
    juce::int64& total;
};

// Opens the file and says how many of its bytes that took.
std::unique_ptr<juce::AudioFormatReader> openCounting (const juce::File& file, LengthCounting counting,
                                                       juce::int64& bytesRead)
{
    // Reset here because the LongFile tests reuse one counter for several opens; each figure then
    // covers only the open just made.
    bytesRead = 0;
    FFmpegAudioFormat format (counting);
    // The reader takes the stream, so reads made later through the reader keep adding to
    // bytesRead. The tests check the count straight after opening.
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (new CountingFileStream (file, bytesRead), true));
}

// The buffer is sized from the length the reader reports and filled from frame 0. A wrong length
// therefore shows up as a frame count that differs from the tool's.
juce::AudioBuffer<float> readAll (juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> out ((int) reader.numChannels, (int) reader.lengthInSamples);
    reader.read (&out, 0, out.getNumSamples(), 0, true, true);
    return out;
}

// The ffmpeg tool's decoding as planar float, or an empty buffer.
juce::AudioBuffer<float> decodeWithTool (const juce::File& file, int numChannels, const juce::File& raw)
{
    // The tool writes interleaved 32-bit floats in the file's own channel count. A failed run
    // yields an empty buffer, which the callers' ASSERT_GT on the frame count catches.
    if (! testaudio::runCommand ("ffmpeg -nostdin -y -i " + quoted (file) + " -f f32le -c:a pcm_f32le " + quoted (raw)))
        return {};

    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    // Frames come from the byte size. For example, 88323 stereo frames make 706584 bytes, and
    // 706584 / 8 gives 88323; a trailing partial frame would be dropped by the integer division.
    const int frames = (int) (bytes.getSize() / (sizeof (float) * (size_t) numChannels));
    const auto* interleaved = static_cast<const float*> (bytes.getData());

    juce::AudioBuffer<float> out (numChannels, frames);
    // Deinterleaving: the sample of channel c in frame i sits at i * numChannels + c.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < numChannels; ++c)
            out.setSample (c, i, interleaved[i * numChannels + c]);
    return out;
}

// Squares are summed in double, so float rounding of the squares does not enter the tolerance
// comparison.
double rms (const float* a, int n)
{
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += (double) a[i] * a[i];
    return std::sqrt (sum / n);
}

// Root mean square of the sample-by-sample difference over n frames, summed in double.
double rmsDifference (const float* a, const float* b, int n)
{
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += ((double) a[i] - b[i]) * ((double) a[i] - b[i]);
    return std::sqrt (sum / n);
}

// Each test gets a fresh TempFolder. SetUp writes the original as in.wav and encodes it to out
// plus the case's extension, so no test sees another's files.
class EncodedFile : public ::testing::TestWithParam<EncodeCase>
{
protected:
    void SetUp() override
    {
        const auto& c = GetParam();
        // Kept in memory as the reference for the codec-tolerance test.
        original = testaudio::makeTones (c.numChannels, c.numFrames, c.sampleRate);
        const auto wav = folder.file ("in.wav");
        ASSERT_TRUE (testaudio::writeWav (wav, original, c.sampleRate));

        encoded = folder.file (juce::String ("out") + c.extension);
        // The {dir} placeholder lets the MAKE_COVER prefix write cover.png next to in.wav, where
        // lame's --ti then finds it.
        const auto command = juce::String (c.encoder).replace ("{in}", quoted (wav)).replace ("{out}", quoted (encoded))
                                 .replace ("{dir}", quoted (wav.getParentDirectory()));
        ASSERT_TRUE (testaudio::runCommand (command)) << command;
        ASSERT_TRUE (encoded.existsAsFile());
    }

    testaudio::TempFolder folder;
    juce::AudioBuffer<float> original;
    juce::File encoded;
};

// A gapless file must also trim the encoder's delay and padding, so its length equals the original
// frame count exactly.
TEST_P (EncodedFile, ReportsRateChannelsAndLength)
{
    const auto& c = GetParam();
    auto reader = openWithFormat (encoded);
    ASSERT_NE (reader, nullptr);

    EXPECT_EQ (reader->sampleRate, c.sampleRate);
    EXPECT_EQ ((int) reader->numChannels, c.numChannels);
    EXPECT_TRUE (reader->usesFloatingPointData);

    // The tool's decoding sets the expected length for every case, including files that carry
    // encoder delay and padding.
    const auto tool = decodeWithTool (encoded, c.numChannels, folder.file ("tool.raw"));
    ASSERT_GT (tool.getNumSamples(), 0);
    EXPECT_EQ (reader->lengthInSamples, tool.getNumSamples());
    if (c.gapless)
    {
        EXPECT_EQ (reader->lengthInSamples, c.numFrames);
    }
}

// The tolerance of 1e-6 allows only rounding-level differences against the tool's decoding, frame
// by frame and channel by channel.
TEST_P (EncodedFile, DecodesWhatTheToolDecodes)
{
    const auto& c = GetParam();
    auto reader = openWithFormat (encoded);
    ASSERT_NE (reader, nullptr);

    const auto ours = readAll (*reader);
    const auto tool = decodeWithTool (encoded, c.numChannels, folder.file ("tool.raw"));
    // ASSERT rather than EXPECT, so the loops below never index past the shorter buffer.
    ASSERT_EQ (ours.getNumSamples(), tool.getNumSamples());

    for (int ch = 0; ch < c.numChannels; ++ch)
        for (int i = 0; i < ours.getNumSamples(); ++i)
            ASSERT_NEAR (ours.getSample (ch, i), tool.getSample (ch, i), 1.0e-6f) << "channel " << ch << " frame " << i;
}

TEST_P (EncodedFile, DecodesTheOriginalSignalWithinCodecTolerance)
{
    const auto& c = GetParam();
    auto reader = openWithFormat (encoded);
    ASSERT_NE (reader, nullptr);
    const auto ours = readAll (*reader);

    // Best alignment of channel 0 over a window in the middle: a gapless
    // file must need none; the others may start late by the codec's delay.
    const int window = 4096;
    // The window is centred in the original. For 88323 frames, start is 44161 - 2048 = 42113.
    const int start = c.numFrames / 2 - window / 2;
    // Decoded frame start - shift is compared with original frame start. A negative shift means
    // the decoded signal lags the original by -shift frames.
    int bestShift = 0;
    double bestError = 1.0e30;
    for (int shift = -4096; shift <= 4096; ++shift)
    {
        // Shifts that would read outside the decoded buffer are skipped rather than clamped.
        if (start - shift < 0 || start - shift + window > ours.getNumSamples())
            continue;
        const double e = rmsDifference (original.getReadPointer (0, start), ours.getReadPointer (0, start - shift), window);
        if (e < bestError)
        {
            bestError = e;
            bestShift = shift;
        }
    }
    if (c.gapless)
    {
        EXPECT_EQ (bestShift, 0);
    }

    // Every channel, over everything but the edges, after that alignment.
    const int margin = 2048;
    // The compared span keeps both the original index and the shifted decoded index a margin
    // inside their buffers. With bestShift -1000, 88323 original frames and 89400 decoded frames:
    // first = max(2048, 1048) = 2048 and last = min(88323, 88400) - 2048 = 86275, so the decoded
    // frames are read from 3048 on.
    const int first = juce::jmax (margin, bestShift + margin);
    const int last = juce::jmin (c.numFrames, ours.getNumSamples() + bestShift) - margin;
    // This guarantees the final comparison covers more than the alignment window alone.
    ASSERT_GT (last - first, window);
    for (int ch = 0; ch < c.numChannels; ++ch)
    {
        const double signal = rms (original.getReadPointer (ch, first), last - first);
        const double error = rmsDifference (original.getReadPointer (ch, first),
                                            ours.getReadPointer (ch, first - bestShift), last - first);
        // Lossy coders at these rates keep the error below -20 dB; a swapped
        // channel or a shifted signal is far above.
        EXPECT_LT (error, 0.1 * signal) << "channel " << ch;
    }
}

// A seek backwards must give the same samples as a sequential read, and reading past the end must
// not write non-zero values.
TEST_P (EncodedFile, ReadsInAnyOrderAndZeroesPastTheEnd)
{
    auto reader = openWithFormat (encoded);
    ASSERT_NE (reader, nullptr);
    const auto sequential = readAll (*reader);
    const int n = sequential.getNumSamples();
    const int channels = sequential.getNumChannels();

    // Second half first, then the first half: a seek back restarts decoding.
    juce::AudioBuffer<float> shuffled (channels, n + 500);
    // Cleared first, so the tail check fails only if the reader writes non-zero values past its
    // length.
    shuffled.clear();
    // For n = 88323, half is 44178. The first read then asks for 44645 frames, the last 500 of
    // them beyond the end.
    const int half = n / 2 + 17;
    reader->read (&shuffled, half, n + 500 - half, half, true, true);
    reader->read (&shuffled, 0, half, 0, true, true);

    for (int ch = 0; ch < channels; ++ch)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (shuffled.getSample (ch, i), sequential.getSample (ch, i)) << "channel " << ch << " frame " << i;
        for (int i = n; i < n + 500; ++i)
            ASSERT_EQ (shuffled.getSample (ch, i), 0.0f);
    }
}

// Going through the manager checks that registerAudioFormats routes these extensions to the FFmpeg
// reader, regardless of the extension's case.
TEST_P (EncodedFile, OpensThroughTheRegisteredFormats)
{
    juce::AudioFormatManager manager;
    registerAudioFormats (manager);
    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (encoded));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "FFmpeg file");

    // The same file under an upper-case extension.
    const auto upper = folder.file (juce::String ("UPPER") + juce::String (GetParam().extension).toUpperCase());
    // A copy under a new name, so both readers can be open at once and their lengths compared.
    ASSERT_TRUE (encoded.copyFileTo (upper));
    std::unique_ptr<juce::AudioFormatReader> upperReader (manager.createReaderFor (upper));
    ASSERT_NE (upperReader, nullptr);
    EXPECT_EQ (upperReader->lengthInSamples, reader->lengthInSamples);
}

// Half the bytes must still open, report a length above zero but below the full file's, and
// deliver that many frames.
TEST_P (EncodedFile, CutInHalfReadsThePartThatIsThere)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (encoded.loadFileAsData (bytes));
    const auto cut = folder.file (juce::String ("cut") + GetParam().extension);
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() / 2));

    auto full = openWithFormat (encoded);
    auto half = openWithFormat (cut);
    ASSERT_NE (full, nullptr);
    ASSERT_NE (half, nullptr);
    EXPECT_GT (half->lengthInSamples, 0);
    EXPECT_LT (half->lengthInSamples, full->lengthInSamples);

    const auto part = readAll (*half);
    EXPECT_EQ (part.getNumSamples(), half->lengthInSamples);
}

std::string caseName (const ::testing::TestParamInfo<EncodeCase>& info) { return info.param.name; }

// Only the first decodeCases entries; the cases that differ only in how the length is stated run
// in EncodedLength.
INSTANTIATE_TEST_SUITE_P (Encoders, EncodedFile, ::testing::ValuesIn (encodeCases, encodeCases + decodeCases), caseName);

// Same fixture under a second suite name, so it can be instantiated with every entry of
// encodeCases.
class EncodedLength : public EncodedFile
{
};

TEST_P (EncodedLength, ThatOfAFullDecodeAndCountedAtMostOnce)
{
    const auto& c = GetParam();
    const auto tool = decodeWithTool (encoded, c.numChannels, folder.file ("tool.raw"));
    ASSERT_GT (tool.getNumSamples(), 0);
    if (c.gapless)
    {
        EXPECT_EQ (tool.getNumSamples(), c.numFrames);
    }

    // A copy no reader has opened yet: a length comes from the stream's
    // record or from a count, not from an earlier count.
    const auto copy = folder.file (juce::String ("copy") + c.extension);
    ASSERT_TRUE (encoded.copyFileTo (copy));

    // Never counting: exact where the stream states its length.
    const auto uncounted = openWithFormat (copy, LengthCounting::neverDecode);
    ASSERT_NE (uncounted, nullptr);
    // Even without counting, a positive length is required, whether the stream states one or not.
    EXPECT_GT (uncounted->lengthInSamples, 0);
    if (c.gapless)
    {
        EXPECT_EQ (uncounted->lengthInSamples, tool.getNumSamples());
    }

    // Counted where it does not; the count is kept for the file.
    const auto counted = openWithFormat (copy, LengthCounting::decodeWhenNeeded);
    ASSERT_NE (counted, nullptr);
    EXPECT_EQ (counted->lengthInSamples, tool.getNumSamples());
    // After a counting open, a never-counting open of the same file gets the exact count, so the
    // count is stored per file rather than per reader.
    const auto again = openWithFormat (copy, LengthCounting::neverDecode);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->lengthInSamples, tool.getNumSamples());
}

INSTANTIATE_TEST_SUITE_P (Encoders, EncodedLength, ::testing::ValuesIn (encodeCases), caseName);

// Half a minute of audio at a high bit rate: long enough that a decode of
// the whole stream shows in the bytes read.
class LongFile : public ::testing::Test
{
protected:
    // The tone WAV, 661500 mono frames at 22050 Hz, is written once and shared by later encodes in
    // the same test. EXPECT rather than ASSERT because gtest's ASSERT macros need a function
    // returning void.
    juce::File encode (const juce::String& name, const juce::String& encoder)
    {
        const auto wav = folder.file ("long.wav");
        if (! wav.existsAsFile())
        {
            EXPECT_TRUE (testaudio::writeWav (wav, testaudio::makeTones (1, 22050 * 30, 22050), 22050));
        }
        const auto out = folder.file (name);
        const auto command = encoder.replace ("{in}", quoted (wav)).replace ("{out}", quoted (out));
        EXPECT_TRUE (testaudio::runCommand (command)) << command;
        return out;
    }

    testaudio::TempFolder folder;
};

// lame writes a tag stating the length. In both modes it must be read without decoding the whole
// stream.
TEST_F (LongFile, AStatedLengthIsReadWithoutDecoding)
{
    const auto mp3 = encode ("long.mp3", "lame --quiet -b 160 -m m {in} {out}");
    juce::int64 bytes = 0;
    for (auto counting : { LengthCounting::decodeWhenNeeded, LengthCounting::neverDecode })
    {
        const auto reader = openCounting (mp3, counting, bytes);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, 22050 * 30);
        // A quarter of the file leaves room for headers and the first frames while ruling out a
        // full decode.
        EXPECT_LT (bytes, mp3.getSize() / 4);
    }
}

// WMA here gives only the container's estimate, so an exact length needs a full decode.
TEST_F (LongFile, ACountedLengthIsCountedOncePerFileVersion)
{
    const auto wma = encode ("long.wma", "ffmpeg -nostdin -y -i {in} -c:a wmav2 -b:a 128k {out}");
    juce::int64 bytes = 0;

    // Never counting, a file not counted before gets the container's
    // estimate, without a decode.
    const auto estimated = openCounting (wma, LengthCounting::neverDecode, bytes);
    ASSERT_NE (estimated, nullptr);
    // The estimate must be within one second, 22050 frames, of the true 661500.
    EXPECT_NEAR ((double) estimated->lengthInSamples, 22050.0 * 30, 22050.0);
    EXPECT_LT (bytes, wma.getSize() / 4);

    // The first count decodes the whole stream; later opens, counting or
    // not, reuse it.
    const auto first = openCounting (wma, LengthCounting::decodeWhenNeeded, bytes);
    ASSERT_NE (first, nullptr);
    // Ninety percent or more of the file read means the whole stream was decoded.
    EXPECT_GE (bytes, wma.getSize() * 9 / 10);
    const juce::int64 exact = first->lengthInSamples;

    for (auto counting : { LengthCounting::decodeWhenNeeded, LengthCounting::neverDecode })
    {
        const auto later = openCounting (wma, counting, bytes);
        ASSERT_NE (later, nullptr);
        EXPECT_EQ (later->lengthInSamples, exact);
        EXPECT_LT (bytes, wma.getSize() / 4);
    }

    // A file changed since is counted anew.
    ASSERT_TRUE (wma.setLastModificationTime (wma.getLastModificationTime() + juce::RelativeTime::seconds (10)));
    const auto changed = openCounting (wma, LengthCounting::decodeWhenNeeded, bytes);
    ASSERT_NE (changed, nullptr);
    EXPECT_GE (bytes, wma.getSize() * 9 / 10);
    EXPECT_EQ (changed->lengthInSamples, exact);
}

// Files that hold no decodable audio give no reader.
class BrokenFile : public ::testing::Test
{
protected:
    // A good MP3 and WMA of one second of stereo tones, at the tool's default bit rates, from
    // which the truncated files are cut.
    void SetUp() override
    {
        const auto wav = folder.file ("in.wav");
        ASSERT_TRUE (testaudio::writeWav (wav, testaudio::makeTones (2, 44100, 44100), 44100));
        ASSERT_TRUE (testaudio::runCommand ("ffmpeg -nostdin -y -i " + quoted (wav) + " -c:a libmp3lame " + quoted (folder.file ("good.mp3"))));
        ASSERT_TRUE (testaudio::runCommand ("ffmpeg -nostdin -y -i " + quoted (wav) + " -c:a wmav2 " + quoted (folder.file ("good.wma"))));
    }

    // jmin caps the prefix at the source's size, so asking for more bytes than exist copies the
    // whole file.
    juce::File prefixOf (const juce::String& source, size_t bytes, const juce::String& name)
    {
        juce::MemoryBlock data;
        folder.file (source).loadFileAsData (data);
        const auto out = folder.file (name);
        out.replaceWithData (data.getData(), juce::jmin (bytes, data.getSize()));
        return out;
    }

    // The file is refused both by the format directly and through the manager, where the WAV and
    // AIFF readers are tried too.
    void expectNoReader (const juce::File& file)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        EXPECT_EQ (openWithFormat (file), nullptr);

        juce::AudioFormatManager manager;
        registerAudioFormats (manager);
        std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));
        EXPECT_EQ (reader, nullptr);
    }

    testaudio::TempFolder folder;
};

TEST_F (BrokenFile, EmptyFile)
{
    const auto empty = folder.file ("empty.mp3");
    ASSERT_TRUE (empty.create());
    expectNoReader (empty);
}

TEST_F (BrokenFile, Garbage)
{
    // A fixed seed gives the same bytes on every run.
    std::mt19937 random (12345);
    juce::MemoryBlock data (50000);
    for (size_t i = 0; i < data.getSize(); ++i)
        data[i] = (char) (random() & 0xff);

    for (const char* name : { "garbage.mp3", "garbage.wma" })
    {
        const auto file = folder.file (name);
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        expectNoReader (file);
    }
}

TEST_F (BrokenFile, TextFile)
{
    const auto file = folder.file ("notes.mp3");
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("not audio at all\n", 500)));
    expectNoReader (file);
}

// Each prefix length cuts the file inside its headers, and must give no reader for either
// container.
TEST_F (BrokenFile, TruncatedInsideTheHeaders)
{
    for (size_t bytes : { (size_t) 4, (size_t) 16, (size_t) 64, (size_t) 200 })
    {
        expectNoReader (prefixOf ("good.mp3", bytes, "short" + juce::String ((int) bytes) + ".mp3"));
        expectNoReader (prefixOf ("good.wma", bytes, "short" + juce::String ((int) bytes) + ".wma"));
    }
}

TEST_F (BrokenFile, StreamIsKeptWhenAskedTo)
{
    const auto file = prefixOf ("good.mp3", 16, "keep.mp3");
    auto stream = file.createInputStream();
    ASSERT_NE (stream, nullptr);

    FFmpegAudioFormat format;
    // With false, a failed open must leave the stream with its unique_ptr, which the following
    // lines then use.
    EXPECT_EQ (format.createReaderFor (stream.get(), false), nullptr);
    // Still ours and still usable.
    EXPECT_TRUE (stream->setPosition (0));
    EXPECT_EQ (stream->getTotalLength(), 16);
}

TEST (FFmpegFormat, TakesMp3AndWmaOnly)
{
    FFmpegAudioFormat format;
    EXPECT_EQ (format.getFileExtensions(), juce::StringArray (".mp3", ".wma"));
    EXPECT_TRUE (format.canHandleFile (juce::File ("/tmp/a.MP3")));
    EXPECT_TRUE (format.canHandleFile (juce::File ("/tmp/a.wma")));
    EXPECT_FALSE (format.canHandleFile (juce::File ("/tmp/a.wav")));
    // A null stream yields no writer: the format only reads.
    EXPECT_EQ (format.createWriterFor (nullptr, 44100.0, 2u, 16, {}, 0), nullptr);
}

// WAV and AIFF come first and FFmpeg last, and the .mp3 extension resolves to FFmpeg.
TEST (FFmpegFormat, RegisteredAfterTheBasicFormats)
{
    juce::AudioFormatManager manager;
    registerAudioFormats (manager);
    juce::StringArray names;
    for (auto* format : manager)
        names.add (format->getFormatName());

    ASSERT_GE (names.size(), 3);
    EXPECT_EQ (names[0], "WAV file");
    EXPECT_EQ (names[1], "AIFF file");
    EXPECT_EQ (names[names.size() - 1], "FFmpeg file");
    EXPECT_EQ (manager.findFormatForFileExtension (".mp3")->getFormatName(), "FFmpeg file");
}

} // namespace
