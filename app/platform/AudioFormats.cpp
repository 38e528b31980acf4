#include "app/platform/AudioFormats.h"

#include "app/platform/PcmLayout.h"

#include <functional>
#include <memory>

namespace {

// The sample sizes the framework's WAV and AIFF readers turn into samples;
// with any other they write nothing.
bool frameworkDecodes (const juce::AudioFormatReader& reader)
{
    const auto bits = reader.bitsPerSample;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

using LayoutReader = std::optional<PcmLayout> (*) (juce::InputStream&);
using FrameworkOpener = std::function<juce::AudioFormatReader* (juce::InputStream*)>;

// The framework's reader for the stream, checked; formatName is that of its
// PCM reader (a WAV can also hand over to the Ogg Vorbis reader, which is
// left as it is).
juce::AudioFormatReader* openChecked (juce::InputStream* stream, bool deleteStreamIfOpeningFails,
                                      const juce::String& formatName, LayoutReader readLayout,
                                      const FrameworkOpener& openWithFramework)
{
    if (stream == nullptr)
        return nullptr;

    std::unique_ptr<juce::InputStream> owned (deleteStreamIfOpeningFails ? stream : nullptr);
    const juce::int64 start = stream->getPosition();
    const auto layout = readLayout (*stream);
    const juce::int64 streamLength = stream->getTotalLength();

    if (! stream->setPosition (start))
        return nullptr;

    std::unique_ptr<juce::AudioFormatReader> reader (openWithFramework (stream));
    if (reader == nullptr)
        return nullptr;

    if (reader->getFormatName() != formatName || frameworkDecodes (*reader))
    {
        // The stream now belongs to the reader.
        owned.release();
        if (layout && reader->getFormatName() == formatName)
        {
            // The framework's reader lays frames out at this size.
            const int frameBytes = (int) (reader->numChannels * reader->bitsPerSample / 8);
            reader->lengthInSamples = juce::jmin (reader->lengthInSamples, layout->framesHeld (streamLength, frameBytes));
        }
        return reader.release();
    }

    // A layout the framework's reader would leave unwritten. FFmpeg decodes
    // the usual one: every sample in the whole bytes its bits need.
    reader->input = nullptr;
    reader.reset();

    const bool usual = layout && layout->numChannels > 0 && layout->bitsPerSample > 0
                    && layout->bytesPerFrame == layout->numChannels * ((layout->bitsPerSample + 7) / 8);
    if (! usual || ! stream->setPosition (start))
        return nullptr;

    auto* ffmpeg = createFFmpegPcmReader (stream, layout->framesHeld (streamLength, layout->bytesPerFrame), false);
    if (ffmpeg != nullptr)
        owned.release();
    return ffmpeg;
}

} // namespace

juce::AudioFormatReader* CheckedWavAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                                 bool deleteStreamIfOpeningFails)
{
    return openChecked (sourceStream, deleteStreamIfOpeningFails, getFormatName(), readWavLayout,
                        [this] (juce::InputStream* s) { return juce::WavAudioFormat::createReaderFor (s, false); });
}

juce::AudioFormatReader* CheckedAiffAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                                  bool deleteStreamIfOpeningFails)
{
    return openChecked (sourceStream, deleteStreamIfOpeningFails, getFormatName(), readAiffLayout,
                        [this] (juce::InputStream* s) { return juce::AiffAudioFormat::createReaderFor (s, false); });
}

void registerAudioFormats (juce::AudioFormatManager& manager, LengthCounting counting)
{
    // As the framework registers its basic formats, with the two checked
    // ones in place of its WAV and AIFF.
    manager.registerFormat (new CheckedWavAudioFormat(), true);
    manager.registerFormat (new CheckedAiffAudioFormat(), false);
   #if JUCE_USE_FLAC
    manager.registerFormat (new juce::FlacAudioFormat(), false);
   #endif
   #if JUCE_USE_OGGVORBIS
    manager.registerFormat (new juce::OggVorbisAudioFormat(), false);
   #endif
    manager.registerFormat (new FFmpegAudioFormat (counting), false);
}
