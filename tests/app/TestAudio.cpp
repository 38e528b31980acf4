/*
 * Makes the audio files the tests read: a sweep generator, a 16-bit WAV written through JUCE's
 * writer, and a hand-built PCM writer for WAV, RF64 and AIFF. writePcmFile quantises each sample
 * to the requested bits, packs it left-justified into its slot in the format's byte order, then
 * writes a header whose frame count may claim more than the data holds, and returns the quantised
 * signal a correct decoder should give. cutFile truncates such files, runCommand runs shell tools
 * such as FFmpeg, and TempFolder gives each test process its own folder, removed on destruction.
 */
#include "tests/app/TestAudio.h"

#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace testaudio {

juce::AudioBuffer<float> makeTones (int numChannels, int numFrames, double sampleRate)
{
    juce::AudioBuffer<float> audio (numChannels, numFrames);
    const double seconds = numFrames / sampleRate;
    for (int c = 0; c < numChannels; ++c)
    {
        // Starts at 300 Hz for channel 0, 450 for channel 1 and 600 for channel 2.
        const double start = 300.0 * (1.0 + c / 2.0);
        const double rise = start / seconds; // the frequency doubles by the end
        // 0.5 for channel 0, 0.25 for channel 1.
        const float amplitude = 0.5f / (float) (1 + c);
        for (int i = 0; i < numFrames; ++i)
        {
            const double t = i / sampleRate;
            // The phase is the integral of the linear frequency start + rise · t, so at t =
            // seconds the frequency is start + start, twice the start.
            const double phase = 2.0 * juce::MathConstants<double>::pi * (start * t + 0.5 * rise * t * t);
            audio.setSample (c, i, amplitude * (float) std::sin (phase));
        }
    }
    return audio;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // Deleted first because a FileOutputStream on an existing file writes at its end.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out = file.createOutputStream();
    if (out == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (out.get(), sampleRate, (unsigned int) audio.getNumChannels(), 16, {}, 0));
    if (writer == nullptr)
        return false;

    // Once the writer exists it owns and deletes the stream; had creation failed, the unique_ptr
    // would still delete it.
    out.release();
    // The writer, destroyed on return, finishes the header.
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

namespace {

void writeBigEndian80 (juce::MemoryOutputStream& out, int rate)
{
    // An integer rate as the 80-bit extended float that AIFF wants.
    int exponent = 0;
    // exponent becomes the index of the rate's highest set bit: 44100 gives 15, as 32768 ≤ 44100 <
    // 65536.
    while ((rate >> (exponent + 1)) != 0)
        ++exponent;
    out.writeShortBigEndian ((short) (16383 + exponent));
    // The mantissa with the highest set bit moved to bit 63, since the 80-bit format stores its
    // integer bit explicitly; 44100 is shifted left by 48.
    out.writeInt64BigEndian ((juce::int64) ((juce::uint64) rate << (63 - exponent)));
}

} // namespace

juce::AudioBuffer<float> writePcmFile (const juce::File& file, const juce::AudioBuffer<float>& audio,
                                       int sampleRate, const PcmFileOptions& options)
{
    const int channels = audio.getNumChannels();
    const int frames = audio.getNumSamples();
    const int slotBytes = options.slotBits / 8;
    const int frameBytes = channels * slotBytes;
    const bool aiff = options.kind == PcmFileOptions::Kind::aiff;
    // Full scale for the bits: 12 bits give 2048.
    const double full = std::ldexp (1.0, options.bits - 1);

    juce::AudioBuffer<float> decoded (channels, frames);
    juce::MemoryOutputStream data;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            // Rounds and clamps to the signed range, for 12 bits -2048 to 2047: 0.5 gives 1024,
            // and 1.0 is clamped to 2047.
            const auto q = (juce::int64) juce::jlimit (-full, full - 1.0, std::round (audio.getSample (c, i) * full));
            // 1024 / 2048 = 0.5, which is also what scaling the whole slot gives, since the bits
            // below the sample are zero.
            decoded.setSample (c, i, (float) ((double) q / full));

            // 8-bit WAV samples are unsigned, every other kind signed.
            juce::int64 stored = q * ((juce::int64) 1 << (options.slotBits - options.bits));
            if (! aiff && options.slotBits == 8)
                stored += 128;
            for (int b = 0; b < slotBytes; ++b)
            {
                // WAV bytes go least significant first, AIFF bytes most significant first.
                const int shift = 8 * (aiff ? slotBytes - 1 - b : b);
                data.writeByte ((char) ((stored >> shift) & 0xff));
            }
        }

    // Any non-negative claim is written as given, while the data below is still every frame of the
    // buffer.
    const juce::int64 claimed = options.claimedFrames >= 0 ? options.claimedFrames : frames;
    const juce::int64 claimedBytes = claimed * frameBytes;

    juce::MemoryOutputStream out;
    if (aiff)
    {
        out.write ("FORM", 4);
        // 4 for AIFF, 26 for COMM with its header, 16 for the SSND header, offset and block size,
        // then the claimed bytes, cut to 32 bits.
        out.writeIntBigEndian ((int) (juce::uint32) (4 + 26 + 16 + claimedBytes));
        out.write ("AIFFCOMM", 8);
        out.writeIntBigEndian (18);
        out.writeShortBigEndian ((short) channels);
        out.writeIntBigEndian ((int) (juce::uint32) claimed);
        // The significant bits, not the slot width.
        out.writeShortBigEndian ((short) options.bits);
        writeBigEndian80 (out, sampleRate);
        out.write ("SSND", 4);
        out.writeIntBigEndian ((int) (juce::uint32) (8 + claimedBytes));
        out.writeIntBigEndian (0); // offset
        out.writeIntBigEndian (0); // block size
    }
    else
    {
        const bool rf64 = options.kind == PcmFileOptions::Kind::rf64;
        // 4 for WAVE, 36 for ds64 with its header in RF64, 24 for fmt and 8 for the data header,
        // then the claimed bytes.
        const juce::int64 riffBytes = 4 + (rf64 ? 36 : 0) + 24 + 8 + claimedBytes;
        out.write (rf64 ? "RF64" : "RIFF", 4);
        // RF64 sets the 32-bit sizes to -1, that is 0xFFFFFFFF, and puts the real ones in ds64.
        out.writeInt (rf64 ? -1 : (int) (juce::uint32) riffBytes);
        out.write ("WAVE", 4);
        if (rf64)
        {
            out.write ("ds64", 4);
            out.writeInt (28);
            out.writeInt64 (riffBytes);
            out.writeInt64 (claimedBytes);
            out.writeInt64 (claimed);
            out.writeInt (0); // no table
        }
        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort (1); // PCM
        out.writeShort ((short) channels);
        out.writeInt (sampleRate);
        // Byte rate: rate × frame size, e.g. 44100 × 4.
        out.writeInt (sampleRate * frameBytes);
        out.writeShort ((short) frameBytes);
        // The significant bits; the block align above gives the slot.
        out.writeShort ((short) options.bits);
        out.write ("data", 4);
        out.writeInt (rf64 ? -1 : (int) (juce::uint32) claimedBytes);
    }
    // The samples follow the header directly, with nothing after them.
    out.write (data.getData(), data.getDataSize());

    if (! file.replaceWithData (out.getData(), out.getDataSize()))
        return {};
    return decoded;
}

bool cutFile (const juce::File& file, juce::int64 bytes)
{
    juce::MemoryBlock data;
    // Fails when asked to keep more bytes than the file has; otherwise the whole file is loaded
    // and its first bytes written back.
    return file.loadFileAsData (data) && bytes <= (juce::int64) data.getSize()
        && file.replaceWithData (data.getData(), (size_t) bytes);
}

bool runCommand (const juce::String& command)
{
    // The subshell lets one redirection silence all of a compound command; std::system gives 0
    // when the shell exits with 0.
    return std::system (("(" + command + ") >/dev/null 2>&1").toRawUTF8()) == 0;
}

TempFolder::TempFolder()
{
    // CTest runs many test processes at once: the name must not be one that
    // another process could pick at the same moment.
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    juce::Random random;
    do
        folder = temp.getChildFile ("velorn-test-" + juce::String ((int) getpid()) + "-"
                                    + juce::String::toHexString (random.nextInt64()));
    while (folder.exists());
    // Made only after the loop has found a name that does not exist yet.
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    // Removes the folder with everything the test left in it.
    folder.deleteRecursively();
}

} // namespace testaudio
