#pragma once

#include "app/platform/FFmpegAudioFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

// The framework's WAV and AIFF formats with two checks of their readers:
// - the length never exceeds the whole frames that the file holds after its
//   header, whatever the header claims (a cut file, or a size field that
//   lies), so reading ends where the sample data ends;
// - a PCM layout whose samples the framework's reader would not write (12
//   bits in 16-bit slots, 20 in 24) is read by FFmpeg, or by no reader.
class CheckedWavAudioFormat : public juce::WavAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;
    using juce::WavAudioFormat::createReaderFor;
};

class CheckedAiffAudioFormat : public juce::AiffAudioFormat
{
public:
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;
    using juce::AiffAudioFormat::createReaderFor;
};

// The framework's basic formats, WAV and AIFF checked as above, followed by
// our FFmpeg format: every place that opens audio files registers its
// formats through this one function. The counting policy is that of the
// thread that will open the files.
void registerAudioFormats (juce::AudioFormatManager& manager,
                           LengthCounting counting = LengthCounting::decodeWhenNeeded);
