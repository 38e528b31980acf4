#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>

// The three best keys of both key-profile sets and the tuning of A4. Empty
// (tuning 0, no texts) after a cancelled analysis.
struct AnalysisResults
{
    float tuningFrequency = 0.0f;
    juce::String general1;
    juce::String electronic1;
    juce::String general2;
    juce::String electronic2;
    juce::String general3;
    juce::String electronic3;
};

// The file last opened, as its reader reports it.
struct AnalysedFileInfo
{
    juce::int64 lengthInSamples = 0;
    double sampleRate = 0.0;
    int numChannels = 0;
};

// Shared by the worker and the progress window for one analysis.
struct AnalysisProgress
{
    std::atomic<float> fraction { 0.0f };
    std::atomic<bool> cancel { false };
    std::function<void()> notify; // called after every block; may be empty
};

// Runs the analysis engine over one whole file, block by block, and keeps
// the results. One analysis at a time; each one gets a fresh engine
// instance.
class FileAnalyser
{
public:
    FileAnalyser();
    ~FileAnalyser();

    // Runs on the calling (worker) thread.
    void analyseFile (const juce::File& file, AnalysisProgress& progress);

    // The same over a reader that is already open (null: a file that no
    // format reads), which it takes over; analyseFile opens the file with
    // the application's formats and calls this. Only samples that the
    // reader writes are analysed: a read that fails ends the analysis,
    // whose results then come from the blocks read before it.
    void analyseReader (juce::AudioFormatReader* reader, AnalysisProgress& progress);

    AnalysisResults getResults() const;
    AnalysedFileInfo getFileInfo() const;

    // Whether a file of that sample rate is taken. The engine sizes its
    // buffers at creation for its largest block, resampled: below about
    // 0.67 Hz an instance would take more than 1 GiB, and a file stating
    // such a rate is treated as one that no format reads.
    static bool takesSampleRate (double sampleRate);

private:
    // The engine instance as one of the framework's processors; defined
    // with the engine's interface, out of this header.
    class Velorn;

    std::unique_ptr<Velorn> processor;
    AnalysisResults results;
    AnalysedFileInfo fileInfo;

    JUCE_DECLARE_NON_COPYABLE (FileAnalyser)
};
