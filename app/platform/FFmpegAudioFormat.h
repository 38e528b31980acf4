#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Reads ".mp3" and ".wma" through the system's FFmpeg libraries, in the
// place the platform's own codecs take on the desktop the program was made
// for. Lengths are exact: the encoder delay and padding that a gapless file
// records are removed, and the length is the count of frames that actually
// decode. The format reads only; it writes nothing.
class FFmpegAudioFormat : public juce::AudioFormat
{
public:
    FFmpegAudioFormat();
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
};

// The framework's basic formats followed by ours: every place that opens
// audio files registers its formats through this one function.
void registerAudioFormats (juce::AudioFormatManager& manager);
