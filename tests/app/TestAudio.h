#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Audio files the tests make for themselves.
namespace testaudio {

// Channel c holds a rising sweep from 300 Hz × (1 + c / 2) to twice that at
// amplitude 0.5 / (1 + c): channels differ in pitch and level, and no shift
// of the signal resembles it.
juce::AudioBuffer<float> makeTones (int numChannels, int numFrames, double sampleRate);

// Writes the buffer as 16-bit PCM WAV; false when it could not be written.
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

// Runs a shell command quietly; true when it exits with 0.
bool runCommand (const juce::String& command);

// A fresh folder under the temporary folder, removed with the object.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};

} // namespace testaudio
