#include "app/platform/FFmpegAudioFormat.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const ourFormatName = "FFmpeg file";

// The containers a reader of ours opens: those of the two extensions we
// take, or the uncompressed ones whose sample layouts the framework's
// readers leave to us. A stream of another kind is not ours.
enum class Containers
{
    compressed,  // MP3, ASF
    uncompressed // WAV, AIFF
};

bool isAcceptedContainer (const AVInputFormat* format, Containers containers)
{
    if (format == nullptr || format->name == nullptr)
        return false;

    const juce::StringArray names (juce::StringArray::fromTokens (format->name, ",", ""));
    if (containers == Containers::compressed)
        return names.contains ("mp3") || names.contains ("asf");
    return names.contains ("wav") || names.contains ("aiff");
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
    DecodePass (juce::InputStream& stream, Containers containers)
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

        if (! isAcceptedContainer (format->iformat, containers) || avformat_find_stream_info (format.get(), nullptr) < 0)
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

    // The stream's duration in frames as the demuxer states it (taken from
    // the stream's own records, or estimated from its bit rate), rounded;
    // -1 when it states none.
    juce::int64 getStatedFrames() const
    {
        const AVStream* stream = format->streams[streamIndex];
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            return av_rescale_q (stream->duration, stream->time_base, AVRational { 1, sampleRate });
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            return av_rescale (format->duration, sampleRate, AV_TIME_BASE);
        return -1;
    }

    // Decodes the rest of the stream and counts its frames.
    juce::int64 countRemainingFrames()
    {
        juce::AudioBuffer<float> scratch;
        juce::int64 frames = 0;
        while (decodeNext (scratch))
            frames += scratch.getNumSamples();
        return frames;
    }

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

// What a LAME-style encoder record (in the Xing or Info header that takes
// the place of an MP3's first frame) says of the stream.
struct EncoderRecord
{
    int sampleRate = 0;
    juce::int64 codedFrames = 0; // frames in the stream's MPEG frames
    juce::int64 length = 0;      // what remains once delay and padding go
};

juce::uint32 bigEndian32 (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

// Reads the record from the stream's start. Nothing unless the stream
// states its frame count and byte count, the record comes from an encoder
// whose delay and padding the decoder removes, and the file still holds
// every byte the record counts (a cut file has fewer frames than it says).
std::optional<EncoderRecord> readEncoderRecord (juce::InputStream& stream)
{
    juce::int64 position = 0;
    juce::uint8 id3[10];

    // Tags before the first frame (cover art among them).
    while (stream.setPosition (position) && stream.read (id3, 10) == 10
           && id3[0] == 'I' && id3[1] == 'D' && id3[2] == '3')
    {
        if (((id3[6] | id3[7] | id3[8] | id3[9]) & 0x80) != 0)
            return {};
        const juce::int64 size = ((juce::int64) id3[6] << 21) | (id3[7] << 14) | (id3[8] << 7) | id3[9];
        position += 10 + size + ((id3[5] & 0x10) != 0 ? 10 : 0);
    }

    // The first frame's header: a layer III frame of a known rate.
    juce::uint8 header[4];
    if (! stream.setPosition (position) || stream.read (header, 4) != 4)
        return {};

    const juce::uint32 bits = bigEndian32 (header);
    const int version = (int) (bits >> 19) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (int) (bits >> 17) & 3;   // 1: layer III
    const int bitrateIndex = (int) (bits >> 12) & 15;
    const int rateIndex = (int) (bits >> 10) & 3;
    const bool mono = ((bits >> 6) & 3) == 3;
    if ((bits & 0xffe00000) != 0xffe00000 || version == 1 || layer != 1
        || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return {};

    const bool mpeg1 = version == 3;
    const int baseRates[3] = { 44100, 48000, 32000 };
    const int sampleRate = baseRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int framesPerPacket = mpeg1 ? 1152 : 576;

    // The record follows the frame's side information.
    const int sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    juce::uint8 record[4 + 4 + 4 + 4 + 100 + 4 + 9 + 12 + 3];
    const int got = stream.setPosition (position + 4 + sideInfo) ? stream.read (record, (int) sizeof (record)) : 0;
    if (got < 12 || (std::memcmp (record, "Xing", 4) != 0 && std::memcmp (record, "Info", 4) != 0))
        return {};

    const juce::uint32 flags = bigEndian32 (record + 4);
    if ((flags & 3) != 3)
        return {};

    const juce::int64 frameCount = bigEndian32 (record + 8);
    const juce::int64 byteCount = bigEndian32 (record + 12);
    const int encoder = 16 + ((flags & 4) != 0 ? 100 : 0) + ((flags & 8) != 0 ? 4 : 0);
    if (got < encoder + 9 + 12 + 3)
        return {};

    // Only these encoders' delays are the ones the decoder removes.
    const char* name = reinterpret_cast<const char*> (record + encoder);
    if (std::memcmp (name, "LAME", 4) != 0 && std::memcmp (name, "Lavc", 4) != 0 && std::memcmp (name, "Lavf", 4) != 0)
        return {};

    const juce::uint8* delays = record + encoder + 9 + 12;
    const int delay = (delays[0] << 4) | (delays[1] >> 4);
    const int padding = ((delays[1] & 15) << 8) | delays[2];

    // The decoder ends the stream where the padding begins only when the
    // padding covers its own delay of 529 frames; a file that pads less is
    // counted.
    if (padding < 529 || stream.getTotalLength() - position < byteCount)
        return {};

    EncoderRecord r;
    r.sampleRate = sampleRate;
    r.codedFrames = frameCount * framesPerPacket;
    r.length = r.codedFrames - delay - padding;
    if (r.length <= 0)
        return {};
    return r;
}

// Lengths counted by decoding, by file, so that a file is counted once even
// though the analysis and the playback each open it. Small: files are
// analysed one at a time.
class CountedLengths
{
public:
    static CountedLengths& instance()
    {
        static CountedLengths lengths;
        return lengths;
    }

    std::optional<juce::int64> find (const std::string& key)
    {
        const std::lock_guard<std::mutex> guard (lock);
        for (const auto& e : entries)
            if (e.first == key)
                return e.second;
        return {};
    }

    void add (const std::string& key, juce::int64 frames)
    {
        const std::lock_guard<std::mutex> guard (lock);
        entries.emplace_front (key, frames);
        if (entries.size() > 16)
            entries.pop_back();
    }

private:
    std::mutex lock;
    std::deque<std::pair<std::string, juce::int64>> entries;
};

// A file's identity for the counted lengths: its path, size and time of
// last change. Empty for a stream that is not a file's.
std::string fileKey (juce::InputStream* stream)
{
    const auto* fileStream = dynamic_cast<juce::FileInputStream*> (stream);
    if (fileStream == nullptr)
        return {};

    const juce::File& file = fileStream->getFile();
    return (file.getFullPathName() + "|" + juce::String (file.getSize()) + "|"
            + juce::String (file.getLastModificationTime().toMilliseconds())).toStdString();
}

class FFmpegReader : public juce::AudioFormatReader
{
public:
    // A length known to the caller (the frames an uncompressed file holds)
    // is taken as it is; otherwise, in this order, the stream's encoder
    // record, a count kept for the file, the container's estimate where the
    // policy forbids counting, and a count by decoding.
    FFmpegReader (juce::InputStream* stream, Containers containers, std::optional<juce::int64> knownLength,
                  LengthCounting counting)
        : juce::AudioFormatReader (stream, ourFormatName),
          containers (containers)
    {
        std::optional<EncoderRecord> record;
        if (! knownLength && containers == Containers::compressed)
            record = readEncoderRecord (*input);

        auto opening = std::make_unique<DecodePass> (*input, containers);
        if (! opening->isOk())
            return;

        sampleRate = opening->getSampleRate();
        numChannels = (unsigned int) opening->getNumChannels();
        bitsPerSample = 32;
        usesFloatingPointData = true;

        // The record is taken only where the demuxer read the same one.
        if (record && (record->sampleRate != opening->getSampleRate() || record->codedFrames != opening->getStatedFrames()))
            record.reset();

        const std::string key = fileKey (input);
        std::optional<juce::int64> frames = knownLength;
        if (! frames && record)
            frames = record->length;
        if (! frames && ! key.empty())
            frames = CountedLengths::instance().find (key);
        if (! frames && counting == LengthCounting::neverDecode && opening->getStatedFrames() > 0)
            frames = opening->getStatedFrames();

        // Counted where allowed, and as a last resort where the container
        // states nothing at all (a reader without a length plays nothing).
        if (! frames)
        {
            frames = opening->countRemainingFrames();
            opening.reset();
            if (! key.empty() && *frames > 0)
                CountedLengths::instance().add (key, *frames);
        }

        // A compressed stream that decodes to nothing is no audio file.
        if (*frames < 0 || (*frames == 0 && containers == Containers::compressed))
            return;

        lengthInSamples = *frames;
        valid = true;

        // The pass that opened the stream reads it from the start.
        if (opening != nullptr)
        {
            pass = std::move (opening);
            decoded.setSize ((int) numChannels, 0);
            decodedStart = 0;
        }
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
        pass = std::make_unique<DecodePass> (*input, containers);
        decoded.setSize (numChannels > 0 ? (int) numChannels : 1, 0);
        decodedStart = 0;
    }

    static void clearFrom (int* const* destChannels, int numDestChannels, int start, int count)
    {
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (auto* dest = destChannels[channel])
                std::memset (dest + start, 0, (size_t) count * sizeof (int));
    }

    Containers containers;
    std::unique_ptr<DecodePass> pass;
    juce::AudioBuffer<float> decoded;
    juce::int64 decodedStart = 0;
    bool valid = false;
};

juce::AudioFormatReader* createReader (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails,
                                       Containers containers, std::optional<juce::int64> knownLength,
                                       LengthCounting counting)
{
    if (sourceStream == nullptr)
        return nullptr;

    // The program logs nothing; the libraries would report every damaged
    // frame on the console. Set once, before the first reader of ours.
    static const bool quiet = [] { av_log_set_level (AV_LOG_QUIET); return true; }();
    juce::ignoreUnused (quiet);

    auto reader = std::make_unique<FFmpegReader> (sourceStream, containers, knownLength, counting);
    if (reader->isValid())
        return reader.release();

    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;

    return nullptr;
}

} // namespace

FFmpegAudioFormat::FFmpegAudioFormat (LengthCounting countingToUse)
    : juce::AudioFormat (ourFormatName, juce::StringArray (".mp3", ".wma")),
      counting (countingToUse)
{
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
    return createReader (sourceStream, deleteStreamIfOpeningFails, Containers::compressed, {}, counting);
}

juce::AudioFormatWriter* FFmpegAudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                             const juce::StringPairArray&, int)
{
    return nullptr;
}

juce::AudioFormatReader* createFFmpegPcmReader (juce::InputStream* sourceStream, juce::int64 numFrames,
                                                bool deleteStreamIfOpeningFails)
{
    return createReader (sourceStream, deleteStreamIfOpeningFails, Containers::uncompressed,
                         juce::jmax ((juce::int64) 0, numFrames), LengthCounting::neverDecode);
}
