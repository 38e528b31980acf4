#include "tests/app/TestAudio.h"

#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace testaudio {

juce::AudioBuffer<float> makeTones (int numChannels, int numFrames, double sampleRate)
{
    juce::AudioBuffer<float> audio (numChannels, numFrames);
    const double seconds = numFrames / sampleRate;
    for (int c = 0; c < numChannels; ++c)
    {
        const double start = 300.0 * (1.0 + c / 2.0);
        const double rise = start / seconds; // the frequency doubles by the end
        const float amplitude = 0.5f / (float) (1 + c);
        for (int i = 0; i < numFrames; ++i)
        {
            const double t = i / sampleRate;
            const double phase = 2.0 * juce::MathConstants<double>::pi * (start * t + 0.5 * rise * t * t);
            audio.setSample (c, i, amplitude * (float) std::sin (phase));
        }
    }
    return audio;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out = file.createOutputStream();
    if (out == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (out.get(), sampleRate, (unsigned int) audio.getNumChannels(), 16, {}, 0));
    if (writer == nullptr)
        return false;

    out.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

bool runCommand (const juce::String& command)
{
    return std::system ((command + " >/dev/null 2>&1").toRawUTF8()) == 0;
}

TempFolder::TempFolder()
{
    // CTest runs many test processes at once: the name must not be one that
    // another process could pick at the same moment.
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    juce::Random random;
    do
        folder = temp.getChildFile ("velorn-test-" + juce::String ((int) getpid()) + "-"
                                    + juce::String::toHexString (random.nextInt64()));
    while (folder.exists());
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

} // namespace testaudio
