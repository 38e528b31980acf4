#pragma once

#include "app/AudioEngine.h"
#include "app/DemoLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The accepted extensions, in order: ".wav", ".aiff", ".aif", ".mp3", ".wma".
juce::StringArray getSupportedExtensions();

// Whether the file's extension is one of the accepted ones, ignoring case.
bool isSupportedAudioFile (const juce::File& file);

// The embedded icon, or a null image when it does not decode.
juce::Image loadIconImage();

// The main window's content: drop target, "Load", genre selector, "Play" /
// "Stop" and the result labels.
class MainComponent : public juce::Component,
                      public juce::ComboBox::Listener,
                      public AudioEngine::Listener,
                      public juce::FileDragAndDropTarget
{
public:
    MainComponent();

    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void transportStateChanged() override;

private:
    friend struct MainComponentProbe; // the tests look at the controls

    void playButtonClicked();
    void loadButtonClicked();
    // Hands a file to the audio engine and shows what became of it; false
    // when the engine refused it because an analysis is running.
    bool load (const juce::File& file);
    void updateResultDisplay();
    void updatePlayButtonText();

    DemoLook lookAndFeel;
    AudioEngine audioEngine;
    juce::TextButton playButton { "Play", "Play" };
    juce::TextButton loadButton;
    juce::ComboBox genreSelector;
    juce::Label keyLabel1;
    juce::Label keyLabel2;
    juce::Label keyLabel3;
    juce::Label tuningLabel;
    juce::Label creditLabel;
    juce::Label titleLabel;
    juce::Label subtitleLabel;
    juce::DrawableImage iconDrawable;
    bool hasResults = false;

    JUCE_DECLARE_NON_COPYABLE (MainComponent)
};
