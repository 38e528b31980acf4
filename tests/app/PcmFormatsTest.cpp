// The checked WAV and AIFF formats: layouts the framework's readers do not
// decode go to FFmpeg, and no length exceeds what the file holds. Every
// file is laid out here by hand; the reference is the quantised signal
// that was written.
#include <gtest/gtest.h>

#include "app/platform/AudioFormats.h"
#include "app/platform/PcmLayout.h"
#include "tests/app/TestAudio.h"

#include <limits>

namespace {

using Kind = testaudio::PcmFileOptions::Kind;

// One parameterised case: the file's kind and layout, the header's frame claim, whether the file
// is cut, and the format name the chosen reader must report, which shows whether the framework's
// reader or FFmpeg took the file.
struct LayoutCase
{
    const char* name;
    Kind kind;
    int bits;
    // Bits each sample occupies in the file; where it is wider than bits, as in the 12-in-16 and
    // 20-in-24 cases, the table expects the FFmpeg reader.
    int slotBits;
    int numChannels;
    juce::int64 claimedFrames; // -1: the frames written
    bool cutInHalf;            // keep the header and half the frames, plus a byte
    const char* readerName;
};

// gtest calls this to print a parameter in failure messages, so a failing case shows its name
// rather than a dump of its bytes.
void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.name; }

// A fresh manager holding only what registerAudioFormats adds, so the reader picked is the one the
// application would pick; nullptr when no registered format opens the file.
std::unique_ptr<juce::AudioFormatReader> openRegistered (const juce::File& file)
{
    juce::AudioFormatManager manager;
    registerAudioFormats (manager);
    return std::unique_ptr<juce::AudioFormatReader> (manager.createReaderFor (file));
}

// The claims of 2^40 frames in RF64 and 2^31 in plain WAV far exceed the frames written, yet both
// tests expect the written count; the three cut cases cover WAV, AIFF and a layout that goes to
// FFmpeg.
const LayoutCase layoutCases[] = {
    { "Wav16Stereo",         Kind::wav,  16, 16, 2, -1,                    false, "WAV file" },
    { "Wav24Mono",           Kind::wav,  24, 24, 1, -1,                    false, "WAV file" },
    { "Aiff16Stereo",        Kind::aiff, 16, 16, 2, -1,                    false, "AIFF file" },
    { "Wav12In16Stereo",     Kind::wav,  12, 16, 2, -1,                    false, "FFmpeg file" },
    { "Wav12In16Mono",       Kind::wav,  12, 16, 1, -1,                    false, "FFmpeg file" },
    { "Wav20In24Stereo",     Kind::wav,  20, 24, 2, -1,                    false, "FFmpeg file" },
    { "Aiff12In16Mono",      Kind::aiff, 12, 16, 1, -1,                    false, "FFmpeg file" },
    { "Rf64Claims2To40",     Kind::rf64, 16, 16, 1, (juce::int64) 1 << 40, false, "WAV file" },
    { "Wav8Claims2To31",     Kind::wav,   8,  8, 1, (juce::int64) 1 << 31, false, "WAV file" },
    { "WavCutInHalf",        Kind::wav,  16, 16, 2, -1,                    true,  "WAV file" },
    { "AiffCutInHalf",       Kind::aiff, 24, 24, 2, -1,                    true,  "AIFF file" },
    { "Wav12In16CutInHalf",  Kind::wav,  12, 16, 2, -1,                    true,  "FFmpeg file" },
    { "Rf64Wav20Claims2To40", Kind::rf64, 20, 24, 1, (juce::int64) 1 << 40, false, "FFmpeg file" },
};

class PcmLayoutFile : public ::testing::TestWithParam<LayoutCase>
{
protected:
    void SetUp() override
    {
        const auto& c = GetParam();
        // An odd count, so halving in the cut cases rounds down: 22057 / 2 = 11028.
        const int frames = 22050 + 7;
        // RF64 files get the .wav extension too, so they are opened as WAV.
        file = folder.file (juce::String ("in") + (c.kind == Kind::aiff ? ".aiff" : ".wav"));
        testaudio::PcmFileOptions options;
        options.kind = c.kind;
        options.bits = c.bits;
        options.slotBits = c.slotBits;
        options.claimedFrames = c.claimedFrames;
        expected = testaudio::writePcmFile (file, testaudio::makeTones (c.numChannels, frames, 44100), 44100, options);
        // An empty buffer here means the file could not be written.
        ASSERT_EQ (expected.getNumSamples(), frames);

        heldFrames = frames;
        if (c.cutInHalf)
        {
            const juce::int64 frameBytes = c.numChannels * c.slotBits / 8;
            // The header is whatever the file holds beyond the frame bytes; this is exact because
            // the writer puts the samples last and the cut cases claim only the frames written.
            // WavCutInHalf: frameBytes 2 × 16 / 8 = 4, header 44.
            const juce::int64 header = file.getSize() - frames * frameBytes;
            heldFrames = frames / 2;
            // The extra byte is a partial frame that must not count; WavCutInHalf keeps 44 + 11028
            // × 4 + 1 = 44157 bytes.
            ASSERT_TRUE (testaudio::cutFile (file, header + heldFrames * frameBytes + 1));
        }
    }

    std::unique_ptr<juce::AudioFormatReader> open() const { return openRegistered (file); }

    testaudio::TempFolder folder;
    juce::File file;
    juce::AudioBuffer<float> expected;
    // The frames the file really holds, all of them or the half left after a cut; both tests
    // measure against it, not against the header's claim.
    int heldFrames = 0;
};

TEST_P (PcmLayoutFile, LengthIsWhatTheFileHolds)
{
    const auto reader = open();
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), GetParam().readerName);
    EXPECT_EQ ((int) reader->numChannels, GetParam().numChannels);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    // The length must come from the bytes present, not from a header claiming 2^40 frames or more
    // than a cut file keeps.
    EXPECT_EQ (reader->lengthInSamples, heldFrames);
}

TEST_P (PcmLayoutFile, SamplesAreTheOnesWritten)
{
    const auto reader = open();
    ASSERT_NE (reader, nullptr);

    // Filled with a value no decoding gives, so unwritten samples show.
    juce::AudioBuffer<float> read ((int) reader->numChannels, heldFrames);
    for (int ch = 0; ch < read.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (read.getWritePointer (ch), 7.0f, heldFrames);
    // Reads heldFrames frames from frame 0 into the start of the buffer.
    ASSERT_TRUE (reader->read (&read, 0, heldFrames, 0, true, true));

    // Exact equality holds because each expected value is an integer of at most 24 bits divided by
    // a power of two, which a float represents exactly.
    for (int ch = 0; ch < read.getNumChannels(); ++ch)
        for (int i = 0; i < heldFrames; ++i)
            ASSERT_EQ (read.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " frame " << i;
}

// Names each instance after its case, so a failure names the layout.
INSTANTIATE_TEST_SUITE_P (Layouts, PcmLayoutFile, ::testing::ValuesIn (layoutCases),
                          [] (const ::testing::TestParamInfo<LayoutCase>& info) { return std::string (info.param.name); });

// framesHeld takes the stream's length and the frame size; the data runs from dataStart for at
// most dataBytes, ends where the stream ends, and only whole frames count.
TEST (PcmLayout, FramesHeldByTheHeaderAndTheStream)
{
    PcmLayout layout;
    layout.dataStart = 44;
    layout.dataBytes = 4000;
    // 4000 / 4 = 1000 frames.
    EXPECT_EQ (layout.framesHeld (44 + 4000, 4), 1000);
    EXPECT_EQ (layout.framesHeld (44 + 4003, 4), 1000); // a partial frame is no frame
    // Only 10 bytes past the data start: 10 / 4 rounds down to 2.
    EXPECT_EQ (layout.framesHeld (44 + 10, 4), 2);
    EXPECT_EQ (layout.framesHeld (44 + 99999, 4), 1000); // chunks after the data
    // A stream shorter than the data start holds nothing.
    EXPECT_EQ (layout.framesHeld (30, 4), 0);
    // A zero frame size gives 0 rather than a division by zero.
    EXPECT_EQ (layout.framesHeld (44 + 4000, 0), 0);
    layout.statedFrames = 600;
    // A stated count below what the bytes hold wins: 600, not 1000.
    EXPECT_EQ (layout.framesHeld (44 + 4000, 4), 600);
}

TEST (PcmLayout, FoundBehindOtherChunks)
{
    // A chunk of odd size before the format and one after the data.
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The RIFF size covers WAVE, the padded JUNK chunk, fmt, data with its 8 bytes and the
    // trailing LIST: 4 + 8 + 5 + 1 + 24 + 8 + 8 + 8 + 2 = 68.
    out.writeInt (4 + 8 + 5 + 1 + 24 + 8 + 8 + 8 + 2);
    out.write ("WAVEJUNK", 8);
    out.writeInt (5);
    // Five bytes of body and one pad byte, because RIFF chunks of odd size are padded to an even
    // length while the size field still says 5.
    out.write ("abcde\0", 6);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (2);
    out.writeInt (8000);
    out.writeInt (32000);
    out.writeShort (4);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (8);
    out.writeInt64 (0);
    out.write ("LIST", 4);
    out.writeInt (2);
    out.writeShort (0);

    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    const auto layout = readWavLayout (in);
    ASSERT_TRUE (layout.has_value());
    // 12 for RIFF, its size and WAVE, 8 + 6 for JUNK, 24 for fmt and 8 for the data header: 58.
    EXPECT_EQ (layout->dataStart, 12 + 8 + 6 + 24 + 8);
    EXPECT_EQ (layout->dataBytes, 8);
    EXPECT_EQ (layout->numChannels, 2);
    EXPECT_EQ (layout->bitsPerSample, 16);
    EXPECT_EQ (layout->bytesPerFrame, 4);
    // A plain WAV states no frame count.
    EXPECT_EQ (layout->statedFrames, -1);

    juce::MemoryInputStream notWav ("RIFF\x04\0\0\0AVI ", 12, false);
    EXPECT_FALSE (readWavLayout (notWav).has_value());
    // A second stream over the same bytes, because the first has already been read.
    juce::MemoryInputStream wavAsAiff (out.getData(), out.getDataSize(), false);
    EXPECT_FALSE (readAiffLayout (wavAsAiff).has_value());
}

TEST (PcmLayout, AbsurdSizesAreBoundedByTheStream)
{
    juce::MemoryOutputStream out;
    out.write ("RF64", 4);
    // The RF64 size field of -1, that is 0xFFFFFFFF, defers to ds64.
    out.writeInt (-1);
    out.write ("WAVEds64", 8);
    // 28 bytes: three 64-bit sizes and a 32-bit table count.
    out.writeInt (28);
    out.writeInt64 (std::numeric_limits<juce::int64>::max());
    out.writeInt64 (std::numeric_limits<juce::int64>::max());
    out.writeInt64 (std::numeric_limits<juce::int64>::max());
    out.writeInt (0);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (8000);
    out.writeInt (16000);
    out.writeShort (2);
    out.writeShort (16);
    out.write ("data", 4);
    // As in the RIFF header, -1 sends the reader to the ds64 size.
    out.writeInt (-1);
    out.writeInt64 (0);

    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    const auto layout = readWavLayout (in);
    ASSERT_TRUE (layout.has_value());
    // dataBytes keeps the absurd stated size; only framesHeld bounds it.
    EXPECT_EQ (layout->dataBytes, std::numeric_limits<juce::int64>::max());
    // The stream is 88 bytes with data from byte 12 + 36 + 24 + 8 = 80, so (88 - 80) / 2 = 4
    // frames.
    EXPECT_EQ (layout->framesHeld ((juce::int64) out.getDataSize(), 2), 4);
}

TEST (PcmLayout, LayoutsFfmpegDoesNotDecodeEitherGiveNoReader)
{
    // 12 bits in 24-bit slots: not the usual layout of 12-bit samples.
    testaudio::TempFolder folder;
    const auto file = folder.file ("odd.wav");
    testaudio::PcmFileOptions options;
    options.bits = 12;
    options.slotBits = 24;
    // 4410 mono frames, 12 bits in 3-byte slots.
    ASSERT_GT (testaudio::writePcmFile (file, testaudio::makeTones (1, 4410, 44100), 44100, options).getNumSamples(), 0);

    // The file's block size is 3 bytes, its sample size says 2.
    EXPECT_EQ (openRegistered (file), nullptr);

    // And the stream is left to the caller when asked.
    auto stream = file.createInputStream();
    CheckedWavAudioFormat wav;
    // With false the caller keeps ownership of the stream, so it stays valid after the refusal.
    EXPECT_EQ (wav.createReaderFor (stream.get(), false), nullptr);
    // The stream must still be usable: moving back to its start succeeds.
    EXPECT_TRUE (stream->setPosition (0));
}

TEST (PcmLayout, WavsOfOtherEncodingsAndWavsNamedMp3StayUnsupported)
{
    testaudio::TempFolder folder;
    const auto source = folder.file ("source.wav");
    ASSERT_TRUE (testaudio::writeWav (source, testaudio::makeTones (1, 4410, 44100), 44100));

    // FFmpeg re-encodes the source as 64-bit float, mu-law and Microsoft ADPCM WAVs, and none of
    // them may get a reader.
    for (const char* codec : { "pcm_f64le", "pcm_mulaw", "adpcm_ms" })
    {
        const auto file = folder.file (juce::String (codec) + ".wav");
        // Paths are single-quoted for the shell; runCommand is true only on exit status 0.
        ASSERT_TRUE (testaudio::runCommand ("ffmpeg -nostdin -y -i '" + source.getFullPathName() + "' -c:a " + codec
                                            + " '" + file.getFullPathName() + "'"));
        EXPECT_EQ (openRegistered (file), nullptr) << codec;
    }

    // And a WAV named .mp3: the reader is chosen by the extension.
    const auto renamed = folder.file ("song.mp3");
    ASSERT_TRUE (source.copyFileTo (renamed));
    // The WAV bytes under an .mp3 name get no reader.
    EXPECT_EQ (openRegistered (renamed), nullptr);
}

} // namespace
