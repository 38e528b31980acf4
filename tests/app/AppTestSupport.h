#pragma once

#include "app/FileAnalyser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace apptest {

// Dispatches messages until done() holds or the bound runs out; returns
// done(). The bound only stops a broken test from hanging.
bool dispatchUntil (const std::function<bool()>& done, int maxMilliseconds = 30000);

// Lets the messages already queued (and those they queue) run.
void dispatchPending();

// The first component of type T below root (root included), or nullptr.
template <typename T>
T* findChild (juce::Component* root, const std::function<bool (T&)>& matches = {})
{
    if (root == nullptr)
        return nullptr;
    if (auto* t = dynamic_cast<T*> (root))
        if (! matches || matches (*t))
            return t;
    for (auto* child : root->getChildren())
        if (auto* found = findChild<T> (child, matches))
            return found;
    return nullptr;
}

// Whether a visible label below root (root included) reads text.
bool showsLabel (juce::Component* root, const juce::String& text);

// The tuning line the window shows for a frequency in Hz.
juce::String tuningText (float hz);

// The button of the given text below root.
juce::Button* findButton (juce::Component* root, const juce::String& text);

// The component at the top of the modal stack.
juce::Component* topModal();

// The engine's results for the audio of a file, computed straight through
// the engine's interface with blocks of the given size: the reference for
// what the application shows.
AnalysisResults analyseWithEngine (const juce::File& file, int blockSize);

// The same for audio in memory.
AnalysisResults analyseWithEngine (const juce::AudioBuffer<float>& audio, double sampleRate, int blockSize);

// A 16-bit WAV of silence whose data lies in a sparse file: long to
// analyse, cheap to make.
bool writeLongSilentWav (const juce::File& file, int sampleRate, int numChannels, juce::int64 numFrames);

// Chords of three sines (frequencies in Hz) at the given rate.
juce::AudioBuffer<float> makeChord (int numChannels, int numFrames, double sampleRate,
                                    std::initializer_list<double> frequencies);

} // namespace apptest
