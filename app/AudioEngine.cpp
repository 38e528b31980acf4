#include "app/AudioEngine.h"

#include "app/platform/AudioFormats.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

// The modal "Analyse" window and its worker thread, for one analysis.
class ProcessFileWindow : public juce::ThreadWithProgressWindow
{
public:
    ProcessFileWindow (const juce::File& fileToAnalyse, std::unique_ptr<FileAnalyser>& analyserToUse)
        : juce::ThreadWithProgressWindow ("Analyse", true, true, 10000, {}, nullptr),
          file (fileToAnalyse),
          analyser (analyserToUse)
    {
    }

    void run() override
    {
        AnalysisProgress progress;
        progress.notify = [this, &progress]
        {
            setProgress (progress.fraction);
            progress.cancel = juce::Thread::currentThreadShouldExit();
        };
        analyser->analyseFile (file, progress);
    }

private:
    juce::File file;
    std::unique_ptr<FileAnalyser>& analyser;
};

} // namespace

AudioEngine::AudioEngine()
    : analyser (std::make_unique<FileAnalyser>())
{
    transportSource.addChangeListener (this);

    // Without a device the program runs silently; nothing is reported.
    deviceManager.initialise (0, 2, nullptr, true);
    deviceManager.addAudioCallback (&sourcePlayer);

    // Playback opens files on the message thread: it never decodes a whole
    // stream to learn its length.
    registerAudioFormats (formatManager, LengthCounting::neverDecode);
}

AudioEngine::~AudioEngine()
{
    transportSource.stop();
    deviceManager.closeAudioDevice();
    transportSource.setSource (nullptr);
    sourcePlayer.setSource (nullptr);
    deviceManager.removeAudioCallback (&sourcePlayer);
}

AudioEngine::LoadResult AudioEngine::loadFile (const juce::File& file)
{
    // The modal loop still delivers messages, a file dropped from the shell
    // among them; one analysis at a time.
    if (analysing)
        return LoadResult::refused;

    const juce::ScopedValueSetter<bool> busy (analysing, true);

    // Detach first, so that the device thread never reads a source that is
    // being replaced.
    sourcePlayer.setSource (nullptr);
    transportSource.setSource (nullptr);

    {
        ProcessFileWindow window (file, analyser);
        window.runThread();
    }

    results = analyser->getResults();
    const auto info = analyser->getFileInfo();

    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    if (reader == nullptr || ! FileAnalyser::takesSampleRate (reader->sampleRate))
    {
        readerSource.reset();
        return LoadResult::unreadable;
    }

    readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
    transportSource.setSource (readerSource.get(), 0, nullptr, info.sampleRate);
    sourcePlayer.setSource (&transportSource);
    return LoadResult::loaded;
}

bool AudioEngine::isPlaying() const
{
    return transportSource.isPlaying();
}

void AudioEngine::stop()
{
    transportSource.stop();
    transportSource.setPosition (0.0);
}

void AudioEngine::setPosition (double seconds)
{
    transportSource.setPosition (seconds);
}

void AudioEngine::togglePlayback()
{
    if (isPlaying())
    {
        stop();
        return;
    }

    // The transport's end-of-stream test reads its source, so it is asked
    // only when there is one; without a source start() does nothing.
    if (readerSource != nullptr && transportSource.hasStreamFinished())
        transportSource.setPosition (0.0);

    transportSource.start();
}

void AudioEngine::addListener (Listener* listener)
{
    listeners.add (listener);
}

void AudioEngine::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &transportSource)
        listeners.call ([] (Listener& l) { l.transportStateChanged(); });
}
