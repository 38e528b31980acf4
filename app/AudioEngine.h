#pragma once

#include "app/FileAnalyser.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

// The audio side of the main window: the default output device, the loaded
// file with its analysis, and its playback. Used on the message thread only.
class AudioEngine : public juce::ChangeListener
{
public:
    class Listener
    {
    public:
        virtual void transportStateChanged() = 0;

    protected:
        ~Listener() = default;
    };

    // What became of a file handed to loadFile.
    enum class LoadResult
    {
        loaded,     // analysed (or cancelled) and ready to play
        unreadable, // no format reads it, or it states a rate the analysis
                    // does not take: results empty, nothing to play
        refused     // an analysis was running: the file was ignored
    };

    AudioEngine();
    ~AudioEngine() override;

    // Analyses the file behind the modal progress window, then makes it the
    // file to play, stopped at its start.
    LoadResult loadFile (const juce::File& file);

    const AnalysisResults& getResults() const noexcept { return results; }
    bool isPlaying() const;
    void stop();
    void setPosition (double seconds);
    void togglePlayback();
    void addListener (Listener* listener);

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    juce::AudioFormatManager formatManager;
    juce::AudioTransportSource transportSource;
    juce::AudioDeviceManager deviceManager;
    juce::AudioSourcePlayer sourcePlayer;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    std::unique_ptr<FileAnalyser> analyser;
    AnalysisResults results;
    juce::ListenerList<Listener> listeners;
    bool analysing = false;

    JUCE_DECLARE_NON_COPYABLE (AudioEngine)
};
