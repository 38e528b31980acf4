#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Where the sample data of an uncompressed WAV (RIFF or RF64) or AIFF file
// lies and how its frames are laid out, as the file's header states it.
// The framework's readers keep these to themselves; the length checks need
// them.
struct PcmLayout
{
    juce::int64 dataStart = 0;     // stream position of the first frame
    juce::int64 dataBytes = 0;     // bytes of sample data the header claims
    juce::int64 statedFrames = -1; // AIFF: the frame count of its COMM chunk; WAV: none
    int numChannels = 0;
    int bitsPerSample = 0;         // significant bits of a sample
    int bytesPerFrame = 0;         // as the file lays the frames out

    // Whole frames of the given size that the header claims and the stream
    // of the given total length actually holds.
    juce::int64 framesHeld (juce::int64 streamLength, int frameBytes) const;
};

// Both read from the stream's current position, which is not restored;
// nothing when the header is not one of that kind or has no sample data.
// As the framework's readers do, the last data chunk found counts.
std::optional<PcmLayout> readWavLayout (juce::InputStream& stream);
std::optional<PcmLayout> readAiffLayout (juce::InputStream& stream);
