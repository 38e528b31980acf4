#include "app/platform/FFmpegAudioFormat.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <cstring>
#include <memory>
#include <vector>

namespace {

const char* const ourFormatName = "FFmpeg file";

// Only the containers of the two extensions we take: a stream of another
// kind is left to the framework's own readers.
bool isAcceptedContainer (const AVInputFormat* format)
{
    if (format == nullptr || format->name == nullptr)
        return false;

    const juce::StringArray names (juce::StringArray::fromTokens (format->name, ",", ""));
    return names.contains ("mp3") || names.contains ("asf");
}

int readFromStream (void* opaque, uint8_t* buffer, int size)
{
    auto* stream = static_cast<juce::InputStream*> (opaque);
    const int got = stream->read (buffer, size);
    return got > 0 ? got : AVERROR_EOF;
}

int64_t seekInStream (void* opaque, int64_t offset, int whence)
{
    auto* stream = static_cast<juce::InputStream*> (opaque);
    const juce::int64 total = stream->getTotalLength();

    juce::int64 target = 0;
    switch (whence & ~AVSEEK_FORCE)
    {
        case AVSEEK_SIZE: return total >= 0 ? total : AVERROR (ENOSYS);
        case SEEK_SET:    target = offset; break;
        case SEEK_CUR:    target = stream->getPosition() + offset; break;
        case SEEK_END:
            if (total < 0)
                return AVERROR (ENOSYS);
            target = total + offset;
            break;
        default:          return AVERROR (EINVAL);
    }

    if (target < 0 || ! stream->setPosition (target))
        return AVERROR (EIO);

    return stream->getPosition();
}

struct IoContextDeleter
{
    void operator() (AVIOContext* io) const
    {
        if (io != nullptr)
            av_freep (&io->buffer);
        avio_context_free (&io);
    }
};

struct FormatContextDeleter
{
    void operator() (AVFormatContext* format) const { avformat_close_input (&format); }
};

struct CodecContextDeleter
{
    void operator() (AVCodecContext* codec) const { avcodec_free_context (&codec); }
};

struct ResamplerDeleter
{
    void operator() (SwrContext* swr) const { swr_free (&swr); }
};

struct FrameDeleter
{
    void operator() (AVFrame* frame) const { av_frame_free (&frame); }
};

struct PacketDeleter
{
    void operator() (AVPacket* packet) const { av_packet_free (&packet); }
};

// One pass of decoding over the stream, from its start: demuxer, decoder
// and the conversion to planar float. Restarting from the start means
// building a new one, which repeats the first pass exactly.
class DecodePass
{
public:
    explicit DecodePass (juce::InputStream& stream)
    {
        if (! stream.setPosition (0))
            return;

        constexpr int bufferSize = 32768;
        auto* buffer = static_cast<unsigned char*> (av_malloc (bufferSize));
        if (buffer == nullptr)
            return;

        io.reset (avio_alloc_context (buffer, bufferSize, 0, &stream, readFromStream, nullptr, seekInStream));
        if (io == nullptr)
        {
            av_free (buffer);
            return;
        }

        AVFormatContext* rawFormat = avformat_alloc_context();
        if (rawFormat == nullptr)
            return;

        rawFormat->pb = io.get();
        rawFormat->flags |= AVFMT_FLAG_CUSTOM_IO;

        // On failure the context is freed by the call itself.
        if (avformat_open_input (&rawFormat, nullptr, nullptr, nullptr) < 0)
            return;

        format.reset (rawFormat);

        if (! isAcceptedContainer (format->iformat) || avformat_find_stream_info (format.get(), nullptr) < 0)
            return;

        const AVCodec* decoder = nullptr;
        streamIndex = av_find_best_stream (format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (streamIndex < 0 || decoder == nullptr)
            return;

        codec.reset (avcodec_alloc_context3 (decoder));
        if (codec == nullptr
            || avcodec_parameters_to_context (codec.get(), format->streams[streamIndex]->codecpar) < 0
            || avcodec_open2 (codec.get(), decoder, nullptr) < 0)
            return;

        sampleRate = codec->sample_rate;
        numChannels = codec->ch_layout.nb_channels;
        sampleFormat = codec->sample_fmt;
        if (sampleRate <= 0 || numChannels <= 0)
            return;

        // Only the sample format changes, so the converter holds nothing back.
        if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default (&layout, numChannels);
        else if (av_channel_layout_copy (&layout, &codec->ch_layout) < 0)
            return;

        SwrContext* rawSwr = nullptr;
        if (swr_alloc_set_opts2 (&rawSwr, &layout, AV_SAMPLE_FMT_FLTP, sampleRate,
                                 &layout, sampleFormat, sampleRate, 0, nullptr) < 0)
            return;

        swr.reset (rawSwr);
        frame.reset (av_frame_alloc());
        packet.reset (av_packet_alloc());
        ok = swr_init (swr.get()) >= 0 && frame != nullptr && packet != nullptr;
    }

    ~DecodePass() { av_channel_layout_uninit (&layout); }

    bool isOk() const noexcept { return ok; }
    int getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }

    // Decodes the next frame of the stream; its samples, as planar float,
    // replace the content of out. False at the end of the stream.
    bool decodeNext (juce::AudioBuffer<float>& out)
    {
        while (ok)
        {
            const int received = avcodec_receive_frame (codec.get(), frame.get());

            if (received == 0)
            {
                const bool usable = frame->nb_samples > 0
                                 && frame->sample_rate == sampleRate
                                 && frame->format == sampleFormat
                                 && frame->ch_layout.nb_channels == numChannels;

                if (usable && convert (out))
                    return true;

                av_frame_unref (frame.get());
                continue;
            }

            if (received == AVERROR_EOF || draining)
                return false;

            // Anything else than "needs more input" is a broken frame: go on
            // with the packets that follow it.
            if (av_read_frame (format.get(), packet.get()) < 0)
            {
                avcodec_send_packet (codec.get(), nullptr);
                draining = true;
                continue;
            }

            if (packet->stream_index == streamIndex)
                avcodec_send_packet (codec.get(), packet.get());

            av_packet_unref (packet.get());
        }

        return false;
    }

private:
    bool convert (juce::AudioBuffer<float>& out)
    {
        const int count = frame->nb_samples;
        out.setSize (numChannels, count, false, false, true);

        outPointers.resize ((size_t) numChannels);
        for (int channel = 0; channel < numChannels; ++channel)
            outPointers[(size_t) channel] = reinterpret_cast<uint8_t*> (out.getWritePointer (channel));

        const int converted = swr_convert (swr.get(), outPointers.data(), count,
                                           const_cast<const uint8_t**> (frame->extended_data), count);
        av_frame_unref (frame.get());
        return converted == count;
    }

    std::unique_ptr<AVIOContext, IoContextDeleter> io;
    std::unique_ptr<AVFormatContext, FormatContextDeleter> format;
    std::unique_ptr<AVCodecContext, CodecContextDeleter> codec;
    std::unique_ptr<SwrContext, ResamplerDeleter> swr;
    std::unique_ptr<AVFrame, FrameDeleter> frame;
    std::unique_ptr<AVPacket, PacketDeleter> packet;
    std::vector<uint8_t*> outPointers;
    AVChannelLayout layout {};
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    int streamIndex = -1;
    int sampleRate = 0;
    int numChannels = 0;
    bool draining = false;
    bool ok = false;
};

class FFmpegReader : public juce::AudioFormatReader
{
public:
    explicit FFmpegReader (juce::InputStream* stream)
        : juce::AudioFormatReader (stream, ourFormatName)
    {
        // A container's own duration is not exact for gapless files, so the
        // length is counted by decoding the stream once.
        DecodePass counting (*input);
        if (! counting.isOk())
            return;

        juce::int64 frames = 0;
        while (counting.decodeNext (decoded))
            frames += decoded.getNumSamples();

        if (frames <= 0)
            return;

        sampleRate = counting.getSampleRate();
        numChannels = (unsigned int) counting.getNumChannels();
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = frames;
        valid = true;
    }

    bool isValid() const noexcept { return valid; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);

        while (numSamples > 0)
        {
            // Seeking back starts a new pass: exact, and rare (a rewind).
            if (pass == nullptr || startSampleInFile < decodedStart)
                restart();

            const juce::int64 decodedEnd = decodedStart + decoded.getNumSamples();

            if (startSampleInFile >= decodedEnd)
            {
                decodedStart = decodedEnd;
                if (! pass->decodeNext (decoded))
                {
                    decoded.setSize (decoded.getNumChannels(), 0);
                    clearFrom (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
                    return true;
                }
                continue;
            }

            const int offset = (int) (startSampleInFile - decodedStart);
            const int count = juce::jmin (numSamples, decoded.getNumSamples() - offset);

            for (int channel = 0; channel < numDestChannels; ++channel)
                if (auto* dest = destChannels[channel])
                {
                    auto* destFloats = reinterpret_cast<float*> (dest) + startOffsetInDestBuffer;
                    if (channel < decoded.getNumChannels())
                        std::memcpy (destFloats, decoded.getReadPointer (channel, offset), (size_t) count * sizeof (float));
                    else
                        std::memset (destFloats, 0, (size_t) count * sizeof (float));
                }

            startOffsetInDestBuffer += count;
            startSampleInFile += count;
            numSamples -= count;
        }

        return true;
    }

private:
    void restart()
    {
        pass.reset();
        pass = std::make_unique<DecodePass> (*input);
        decoded.setSize (numChannels > 0 ? (int) numChannels : 1, 0);
        decodedStart = 0;
    }

    static void clearFrom (int* const* destChannels, int numDestChannels, int start, int count)
    {
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (auto* dest = destChannels[channel])
                std::memset (dest + start, 0, (size_t) count * sizeof (int));
    }

    std::unique_ptr<DecodePass> pass;
    juce::AudioBuffer<float> decoded;
    juce::int64 decodedStart = 0;
    bool valid = false;
};

} // namespace

FFmpegAudioFormat::FFmpegAudioFormat()
    : juce::AudioFormat (ourFormatName, juce::StringArray (".mp3", ".wma"))
{
    // The program logs nothing; the libraries would report every damaged
    // frame on the console. Set once, before any reader of ours exists.
    static const bool quiet = [] { av_log_set_level (AV_LOG_QUIET); return true; }();
    juce::ignoreUnused (quiet);
}

FFmpegAudioFormat::~FFmpegAudioFormat() = default;

juce::Array<int> FFmpegAudioFormat::getPossibleSampleRates() { return {}; }
juce::Array<int> FFmpegAudioFormat::getPossibleBitDepths() { return {}; }
bool FFmpegAudioFormat::canDoStereo() { return true; }
bool FFmpegAudioFormat::canDoMono() { return true; }
bool FFmpegAudioFormat::isCompressed() { return true; }

juce::AudioFormatReader* FFmpegAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                             bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    auto reader = std::make_unique<FFmpegReader> (sourceStream);
    if (reader->isValid())
        return reader.release();

    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;

    return nullptr;
}

juce::AudioFormatWriter* FFmpegAudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                             const juce::StringPairArray&, int)
{
    return nullptr;
}

void registerAudioFormats (juce::AudioFormatManager& manager)
{
    manager.registerBasicFormats();
    manager.registerFormat (new FFmpegAudioFormat(), false);
}
