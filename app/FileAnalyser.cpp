#include "app/FileAnalyser.h"

#include "app/platform/AudioFormats.h"
#include "engine/vELORnIf.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

class FileAnalyser::Velorn : public juce::dsp::ProcessorBase
{
public:
    Velorn() = default;

    ~Velorn() override { varnel::vELORnIf::destroy (&engine); }

    // A fresh instance for every file; when creation fails, none.
    void prepare (const juce::dsp::ProcessSpec& spec) override
    {
        varnel::vELORnIf* created = nullptr;
        varnel::vELORnIf::create (&created, (float) spec.sampleRate, (int) spec.numChannels);
        std::swap (engine, created);
        varnel::vELORnIf::destroy (&created);
    }

    void process (const juce::dsp::ProcessContextReplacing<float>& context) override
    {
        const auto& block = context.getOutputBlock();
        channels.resize (block.getNumChannels());
        for (size_t c = 0; c < channels.size(); ++c)
            channels[c] = block.getChannelPointer (c);

        if (engine != nullptr)
            engine->process (channels.data(), (int) block.getNumSamples());
    }

    void reset() override {}

    varnel::vELORnIf* getEngine() const noexcept { return engine; }

private:
    varnel::vELORnIf* engine = nullptr;
    std::vector<const float*> channels;
};

namespace {

constexpr int blockSize = 1024;

// An engine instance at a sample rate: its resampled block in floats (the
// largest block of 16384 frames at 11025 Hz and 256 frames to spare, or,
// where more, that block and the one frame its converter can hold over) and
// about half a mebibyte besides.
constexpr double largestInstanceBytes = 1024.0 * 1024.0 * 1024.0;

double instanceBytes (double sampleRate)
{
    const double ratio = 11025.0 / sampleRate;
    return 4.0 * std::max (16384.0 * ratio + 256.0, 16385.0 * ratio) + 512.0 * 1024.0;
}

// The three best key texts of a result.
std::vector<juce::String> bestKeys (const varnel::vELORnResultIf& result)
{
    const auto candidates = result.getKeyCandidates();
    std::vector<juce::String> texts;
    for (size_t i = 0; i < candidates.size() && i < 3; ++i)
        texts.push_back (juce::String (candidates[i].getKey().toString()));
    texts.resize (3);
    return texts;
}

} // namespace

FileAnalyser::FileAnalyser()
    : processor (std::make_unique<Velorn>())
{
}

FileAnalyser::~FileAnalyser() = default;

void FileAnalyser::analyseFile (const juce::File& file, AnalysisProgress& progress)
{
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    analyseReader (formats.createReaderFor (file), progress);
}

void FileAnalyser::analyseReader (juce::AudioFormatReader* newReader, AnalysisProgress& progress)
{
    std::unique_ptr<juce::AudioFormatReader> reader (newReader);

    results = {};

    // No format reads the file: nothing to analyse, and nothing to play.
    if (reader == nullptr || ! takesSampleRate (reader->sampleRate))
    {
        fileInfo = {};
        return;
    }

    const juce::int64 length = reader->lengthInSamples;
    const double sampleRate = reader->sampleRate;
    const int numChannels = (int) reader->numChannels;
    fileInfo = { length, sampleRate, numChannels };

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    processor->prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) numChannels });

    // A failed engine creation leaves the results empty, as a cancel does.
    auto* engine = processor->getEngine();
    if (engine == nullptr)
        return;

    juce::int64 remaining = length;
    juce::int64 position = 0;
    for (bool more = remaining >= 0; more;)
    {
        if (progress.cancel)
            break;

        // The reader is read directly, not through a reader source, which
        // would hide a failed read; the buffer is cleared first, so that
        // whatever a reader leaves unwritten reads as silence, never as the
        // previous block.
        const int frames = (int) juce::jmin (remaining, (juce::int64) blockSize);
        buffer.clear();
        if (frames > 0 && ! reader->read (&buffer, 0, frames, position, true, true))
            break;

        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels, 0, (size_t) frames);
        processor->process (juce::dsp::ProcessContextReplacing<float> (block));

        position += blockSize;
        remaining -= blockSize;

        // An empty file counts as done after its one empty block.
        const float done = length > 0 ? 1.0f - (float) remaining / (float) length : 1.0f;
        progress.fraction = juce::jmin (1.0f, done);

        if (progress.notify)
            progress.notify();

        more = remaining > 0;
    }

    if (progress.cancel)
        return;

    const auto general = engine->getResult (varnel::kAllTones);
    const auto electronic = engine->getResult (varnel::kScaleTones);

    const auto generalKeys = bestKeys (general);
    const auto electronicKeys = bestKeys (electronic);
    results.general1 = generalKeys[0];
    results.general2 = generalKeys[1];
    results.general3 = generalKeys[2];
    results.electronic1 = electronicKeys[0];
    results.electronic2 = electronicKeys[1];
    results.electronic3 = electronicKeys[2];
    results.tuningFrequency = general.getTuningFrequency();
}

bool FileAnalyser::takesSampleRate (double sampleRate)
{
    // Rates of 0 or less (and NaN) are the engine's to refuse.
    return ! (sampleRate > 0.0) || instanceBytes (sampleRate) <= largestInstanceBytes;
}

AnalysisResults FileAnalyser::getResults() const
{
    return results;
}

AnalysedFileInfo FileAnalyser::getFileInfo() const
{
    return fileInfo;
}
