/*
 * Test helpers for the app. They pump the JUCE message loop until a condition holds and search
 * component trees for buttons and visible labels. They run the analysis engine over a file or
 * buffer and collect its top three keys for kAllTones and kScaleTones, plus the tuning. They also
 * build test audio: either summed sine tones or a large silent 16-bit WAV made of a header
 * followed by a file hole.
 */
#include "tests/app/AppTestSupport.h"

#include "app/platform/AudioFormats.h"
#include "engine/vELORnIf.h"

#include <cmath>
#include <unistd.h>
#include <vector>

namespace apptest {

bool dispatchUntil (const std::function<bool()>& done, int maxMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) maxMilliseconds;
    // Each pass dispatches for up to 5 ms before checking again, so the wait can overrun
    // maxMilliseconds by about one pass.
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    // The condition is checked again so that one met during the last pass still returns true.
    return done();
}

void dispatchPending()
{
    bool reached = false;
    // The callback goes to the back of the message queue, so by the time it runs, every message
    // posted before it has been dispatched.
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    dispatchUntil ([&reached] { return reached; });
}

juce::Button* findButton (juce::Component* root, const juce::String& text)
{
    return findChild<juce::Button> (root, [&text] (juce::Button& b) { return b.getButtonText() == text; });
}

juce::Component* topModal()
{
    // Index 0 is the topmost modal component, or nullptr when none is showing.
    return juce::ModalComponentManager::getInstance()->getModalComponent (0);
}

bool showsLabel (juce::Component* root, const juce::String& text)
{
    return findChild<juce::Label> (root, [&text] (juce::Label& l) { return l.isVisible() && l.getText() == text; }) != nullptr;
}

juce::String tuningText (float hz)
{
    // For example, 440 gives "A4 @ 440.0 Hz".
    return "A4 @ " + juce::String::formatted ("%.1f", (double) hz) + " Hz";
}

AnalysisResults analyseWithEngine (const juce::File& file, int blockSize)
{
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // A file that no registered format can read gives default, empty results.
    if (reader == nullptr)
        return {};

    const int frames = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, frames);
    reader->read (&audio, 0, frames, 0, true, true);
    return analyseWithEngine (audio, reader->sampleRate, blockSize);
}

AnalysisResults analyseWithEngine (const juce::AudioBuffer<float>& audio, double sampleRate, int blockSize)
{
    const int channels = audio.getNumChannels();
    const int frames = audio.getNumSamples();

    varnel::vELORnIf* engine = nullptr;
    if (varnel::vELORnIf::create (&engine, (float) sampleRate, channels) != varnel::vELORnIf::kNoError)
        return {};

    std::vector<const float*> pointers ((size_t) channels);
    // Frames go in blocks of blockSize, with a shorter last block: 1000 frames at 256 give 256,
    // 256, 256 and 232.
    for (int start = 0; start < frames; start += blockSize)
    {
        for (int c = 0; c < channels; ++c)
            pointers[(size_t) c] = audio.getReadPointer (c, start);
        engine->process (pointers.data(), juce::jmin (blockSize, frames - start));
    }

    AnalysisResults r;
    {
        const auto general = engine->getResult (varnel::kAllTones);
        const auto electronic = engine->getResult (varnel::kScaleTones);
        const auto g = general.getKeyCandidates();
        const auto e = electronic.getKeyCandidates();
        r.general1 = g.at (0).getKey().toString();
        r.general2 = g.at (1).getKey().toString();
        r.general3 = g.at (2).getKey().toString();
        r.electronic1 = e.at (0).getKey().toString();
        r.electronic2 = e.at (1).getKey().toString();
        r.electronic3 = e.at (2).getKey().toString();
        r.tuningFrequency = general.getTuningFrequency();
    }
    varnel::vELORnIf::destroy (&engine);
    return r;
}

bool writeLongSilentWav (const juce::File& file, int sampleRate, int numChannels, juce::int64 numFrames)
{
    // 16-bit PCM uses two bytes per sample per channel.
    const juce::int64 dataBytes = numFrames * numChannels * 2;
    // The RIFF size field, 36 plus the data size, must fit in 32 bits; in stereo that allows about
    // 1.07 billion frames.
    if (dataBytes + 36 > 0xffffffffLL)
        return false;

    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    // writeInt and writeShort are little-endian, as WAV needs; the 36 covers "WAVE", the 24-byte
    // fmt chunk and the 8-byte data header.
    header.writeInt ((int) (juce::uint32) (36 + dataBytes));
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (1);
    header.writeShort ((short) numChannels);
    header.writeInt (sampleRate);
    header.writeInt (sampleRate * numChannels * 2);
    header.writeShort ((short) (numChannels * 2));
    header.writeShort (16);
    header.write ("data", 4);
    header.writeInt ((int) (juce::uint32) dataBytes);

    if (! file.replaceWithData (header.getData(), header.getDataSize()))
        return false;

    // Growing the file leaves a hole that reads as zeros.
    return ::truncate (file.getFullPathName().toRawUTF8(), (off_t) (header.getDataSize() + (size_t) dataBytes)) == 0;
}

juce::AudioBuffer<float> makeChord (int numChannels, int numFrames, double sampleRate,
                                    std::initializer_list<double> frequencies)
{
    juce::AudioBuffer<float> audio (numChannels, numFrames);
    audio.clear();
    for (int c = 0; c < numChannels; ++c)
        for (const double f : frequencies)
            for (int i = 0; i < numFrames; ++i)
                audio.addSample (c, i, 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * f * i / sampleRate));
    return audio;
}

} // namespace apptest
