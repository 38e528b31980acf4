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

// An uncompressed file laid out by hand, for the layouts and headers that
// the framework's writers do not make.
struct PcmFileOptions
{
    enum class Kind { wav, rf64, aiff };
    Kind kind = Kind::wav;
    int bits = 16;                  // significant bits of a sample
    int slotBits = 16;              // bits each sample takes in the file (whole bytes)
    juce::int64 claimedFrames = -1; // the frames the header claims; -1: those written
};

// Writes the audio quantised to the options's bits (left-justified in their
// slots, as both formats store them) and returns what a correct decoding of
// the file gives: the quantised values. An empty buffer when the file could
// not be written.
juce::AudioBuffer<float> writePcmFile (const juce::File& file, const juce::AudioBuffer<float>& audio,
                                       int sampleRate, const PcmFileOptions& options);

// Keeps the first bytes of the file; false when that failed.
bool cutFile (const juce::File& file, juce::int64 bytes);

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
