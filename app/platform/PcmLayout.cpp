/*
 * Parses the header of a RIFF or RF64 WAV stream, or of an AIFF or AIFC stream, into a PcmLayout.
 * Each reader checks the form tags and then hands walkChunks a visitor. The visitor fills the
 * channel and bit fields from the format chunk (fmt or COMM) and the data position and size from
 * the sample chunk (data or SSND). A layout is returned only if both chunks were seen. framesHeld
 * later weighs the claimed data against what the stream really holds.
 */
#include "app/platform/PcmLayout.h"

#include <cstring>

namespace {

// Reads four bytes and compares them. The bytes are consumed even on a mismatch, and a short read
// counts as a mismatch.
bool isTag (juce::InputStream& stream, const char* tag)
{
    char read[4] = {};
    return stream.read (read, 4) == 4 && std::memcmp (read, tag, 4) == 0;
}

// Chunk sizes are unsigned 32-bit, so a field that readInt returns as -1 becomes 4294967295 rather
// than a negative size.
juce::int64 unsigned32 (int value)
{
    return (juce::int64) (juce::uint32) value;
}

// Sample bits stored in whole bytes, as both formats store them.
int bytesPerSample (int bits)
{
    // Rounds up: 12 bits gives 2 bytes, 24 gives 3 and 1 gives 1.
    return (bits + 7) / 8;
}

// Visits the chunks from the stream's position up to end (or the end of
// the stream): visit (tag, length, body) sees each chunk's tag, size and
// body position, and may change the size that the walk skips.
template <typename Visit>
void walkChunks (juce::InputStream& stream, juce::int64 end, bool bigEndian, Visit&& visit)
{
    const juce::int64 total = stream.getTotalLength();
    // A chunk header needs 8 bytes, so a trailing fragment shorter than that is not read as a
    // chunk.
    while (stream.getPosition() < end && stream.getPosition() + 8 <= total)
    {
        char tag[4] = {};
        stream.read (tag, 4);
        // length is passed to the visitor by reference, which is how an RF64 data chunk replaces
        // its 32-bit size.
        juce::int64 length = unsigned32 (bigEndian ? stream.readIntBigEndian() : stream.readInt());
        const juce::int64 body = stream.getPosition();
        visit (tag, length, body);

        // Chunks start at even positions; a size beyond the stream ends the
        // walk.
        const juce::int64 skip = juce::jlimit ((juce::int64) 0, total, length);
        // An odd length adds a pad byte: a 7-byte body puts the next chunk 8 bytes after it. A
        // failed seek ends the walk.
        if (! stream.setPosition (body + skip + (skip & 1)))
            break;
    }
}

} // namespace

juce::int64 PcmLayout::framesHeld (juce::int64 streamLength, int frameBytes) const
{
    // A zero or negative frame size yields no frames rather than a division by zero.
    if (frameBytes <= 0)
        return 0;

    // Example: dataStart 44, dataBytes 1000 and a 544-byte stream leave min(1000, 500) = 500
    // bytes. At 4 bytes a frame that is 125 frames, which an AIFF frame count can lower further.
    const juce::int64 bytes = juce::jmax ((juce::int64) 0, juce::jmin (dataBytes, streamLength - dataStart));
    const juce::int64 frames = bytes / frameBytes;
    return statedFrames >= 0 ? juce::jmin (frames, statedFrames) : frames;
}

std::optional<PcmLayout> readWavLayout (juce::InputStream& stream)
{
    const juce::int64 start = stream.getPosition();
    char first[4] = {};
    if (stream.read (first, 4) != 4)
        return {};

    const bool rf64 = std::memcmp (first, "RF64", 4) == 0;
    if (! rf64 && std::memcmp (first, "RIFF", 4) != 0)
        return {};

    // RF64 keeps its real sizes in a ds64 chunk right after the form type.
    juce::int64 end = start + 8 + unsigned32 (stream.readInt());
    if (! isTag (stream, "WAVE"))
        return {};

    juce::int64 dataSize64 = 0;
    if (rf64)
    {
        if (! isTag (stream, "ds64"))
            return {};
        const juce::int64 length = unsigned32 (stream.readInt());
        if (length < 28)
            return {};
        // chunkEnd is taken before the two 64-bit sizes are read, so the walk resumes after the
        // whole ds64 chunk whatever else it holds.
        const juce::int64 chunkEnd = stream.getPosition() + length + (length & 1);
        // The 64-bit form size replaces the 32-bit one, clamped to the stream length.
        end = start + 8 + juce::jlimit ((juce::int64) 0, stream.getTotalLength(), stream.readInt64());
        dataSize64 = juce::jmax ((juce::int64) 0, stream.readInt64());
        if (! stream.setPosition (chunkEnd))
            return {};
    }

    PcmLayout layout;
    bool haveFormat = false, haveData = false;
    walkChunks (stream, end, false, [&] (const char* tag, juce::int64& length, juce::int64 body)
    {
        if (std::memcmp (tag, "fmt ", 4) == 0 && length >= 16)
        {
            stream.skipNextBytes (2); // format tag: the framework's reader has judged it
            layout.numChannels = (unsigned short) stream.readShort();
            stream.skipNextBytes (8); // sample rate, bytes per second
            layout.bytesPerFrame = (unsigned short) stream.readShort();
            layout.bitsPerSample = (unsigned short) stream.readShort();
            haveFormat = true;
        }
        else if (std::memcmp (tag, "data", 4) == 0)
        {
            if (rf64)
                length = dataSize64;
            layout.dataStart = body;
            layout.dataBytes = length;
            haveData = true;
        }
    });

    if (! haveFormat || ! haveData)
        return {};
    return layout;
}

std::optional<PcmLayout> readAiffLayout (juce::InputStream& stream)
{
    const juce::int64 start = stream.getPosition();
    if (! isTag (stream, "FORM"))
        return {};

    const juce::int64 end = start + 8 + unsigned32 (stream.readIntBigEndian());
    char type[4] = {};
    if (stream.read (type, 4) != 4 || (std::memcmp (type, "AIFF", 4) != 0 && std::memcmp (type, "AIFC", 4) != 0))
        return {};

    PcmLayout layout;
    bool haveFormat = false, haveData = false;
    walkChunks (stream, end, true, [&] (const char* tag, juce::int64& length, juce::int64 body)
    {
        if (std::memcmp (tag, "COMM", 4) == 0 && length >= 18)
        {
            // COMM holds the channel count (2 bytes), the frame count (4) and the sample size (2)
            // in that order, all big-endian.
            layout.numChannels = (unsigned short) stream.readShortBigEndian();
            layout.statedFrames = unsigned32 (stream.readIntBigEndian());
            layout.bitsPerSample = (unsigned short) stream.readShortBigEndian();
            // AIFF states no frame size, so it is derived: 2 channels of 24 bits give 6 bytes.
            layout.bytesPerFrame = layout.numChannels * bytesPerSample (layout.bitsPerSample);
            haveFormat = true;
        }
        else if (std::memcmp (tag, "SSND", 4) == 0 && length >= 8)
        {
            const juce::int64 offset = unsigned32 (stream.readIntBigEndian());
            // SSND begins with an offset and a block size (4 bytes each), and the samples start
            // offset bytes after them. Example: body 100, offset 0 and length 1008 give dataStart
            // 108 and dataBytes 1000.
            layout.dataStart = body + 8 + offset;
            layout.dataBytes = juce::jmax ((juce::int64) 0, length - 8 - offset);
            haveData = true;
        }
    });

    if (! haveFormat || ! haveData)
        return {};
    return layout;
}
