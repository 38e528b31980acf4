#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// How a reader of ours finds a length that neither its caller nor the
// stream states exactly.
enum class LengthCounting
{
    // Decode the stream once and count; the count is kept for the file, so
    // a file is counted at most once. For worker threads.
    decodeWhenNeeded,
    // A count kept for the file, else the container's estimate: a decode
    // of the whole stream only for a container that states no duration at
    // all. For the message thread.
    neverDecode
};

// Reads ".mp3" and ".wma" through the system's FFmpeg libraries, in the
// place the platform's own codecs take on the desktop the program was made
// for. Lengths are exact: the encoder delay and padding that a gapless file
// records are removed. An MP3 that states its length in its encoder record
// is not decoded to learn it; other files are counted by decoding, as
// their counting policy allows. The format reads only; it writes nothing.
class FFmpegAudioFormat : public juce::AudioFormat
{
public:
    explicit FFmpegAudioFormat (LengthCounting counting = LengthCounting::decodeWhenNeeded);
    ~FFmpegAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    bool isCompressed() override;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* streamToWriteTo,
                                              double sampleRateToUse,
                                              unsigned int numberOfChannels,
                                              int bitsPerSample,
                                              const juce::StringPairArray& metadataValues,
                                              int qualityOptionIndex) override;
    using juce::AudioFormat::createWriterFor;

private:
    LengthCounting counting;
};

// A reader for a WAV or AIFF stream whose sample layout the framework's
// readers do not decode (12 bits in 16-bit slots, for example), holding the
// given number of frames. Null when FFmpeg does not decode it either; the
// stream is then deleted only when asked to.
juce::AudioFormatReader* createFFmpegPcmReader (juce::InputStream* sourceStream, juce::int64 numFrames,
                                                bool deleteStreamIfOpeningFails);
