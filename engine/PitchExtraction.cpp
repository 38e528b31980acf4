#include "engine/PitchExtraction.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/InitOrder.h"
#include "engine/vectorops/VectorOps.h"

namespace varnel {

namespace {

constexpr float kSampleRate = 11025.0f;
constexpr int32_t kFrameSize = 4096;

void copyPrefix(Vector<float>& to, const Vector<float>& from)
{
    if (to.count > 0)
        std::memcpy(to.data, from.data, sizeof(float) * static_cast<size_t>(to.count));
}

} // namespace

LogFreqSpectrum::Params PitchExtraction::spectrumParams()
{
    LogFreqSpectrum::Params p;
    p.sampleRate = kSampleRate;
    // One semitone below A0 (27.5 Hz), on the 440 Hz grid.
    p.minFrequency = std::pow(2.0f, -49.0f / 12.0f) * 440.0f;
    p.octaves = 64.0f / 9.0f;
    p.binsPerSemitone = 3;
    p.fftSize = kFrameSize;
    return p;
}

namespace {

// The front end's spectrum parameters are constants, so the part of its
// weights' design that depends on nothing else (the transcendental
// functions on the fine grid) is made once, before the program's entry, and
// only read afterwards; each instance makes its own weights from it.
const LogFreqSpectrum::FineGrid frontEndGrid VARNEL_INIT_PRIORITY(VARNEL_SPECTRUM_GRID_INIT_PRIORITY)(
    PitchExtraction::spectrumParams());

} // namespace

PitchExtraction::PitchExtraction() : sampleRate(kSampleRate), frameSize(kFrameSize)
{
    initVectorOps(kVectorOpsBest);

    const LogFreqSpectrum::Params& spectrumParams = frontEndGrid.params;
    const float minFrequency = spectrumParams.minFrequency;
    // Without its FFT the front end could not run at all.
    if (!logFreqSpectrum.init(frontEndGrid))
        throw std::bad_alloc();

    const int32_t binCount = spectrumParams.binCount();
    binsPerSemitone = spectrumParams.binsPerSemitone;
    spectrumBins.resize(binCount);
    heldBins.resize(binCount);
    whitening.init(binCount, 0.5f, binsPerSemitone);

    IterativeHSS::Params salienceParams(minFrequency, binsPerSemitone, binCount);
    salienceParams.maxIterations = 30;
    salienceParams.harmonicWeight = inverseSquareHarmonicWeight;
    salienceParams.harmonicAttenuation = inverseSquareHarmonicAttenuation;
    harmonicSalience.init(salienceParams);

    binFrequencies.resize(binCount);
    for (int32_t i = 0; i < binCount; ++i)
        binFrequencies.data[i] = salienceParams.binFrequency(i);

    binWindow.resize(binCount);
    const float span = static_cast<float>(binCount + 1);
    for (int32_t i = 0; i < binCount; ++i)
        binWindow.data[i] =
            (1.0f - std::cos((6.2831855f * static_cast<float>(i + 1)) / span)) * 0.5f;
}

PitchExtraction::~PitchExtraction() = default;

void PitchExtraction::spectrumOf(const Vector<float>& frame, Vector<float>& bins)
{
    logFreqSpectrum.process(bins, frame);
    // An all-zero spectrum has no level to normalise by.
    if (bins.sumSigns().positive)
        whitening.process(bins, bins, 1e-4f, false);
}

void PitchExtraction::finish(int32_t slot, Vector<float>& out)
{
    // Elementwise: the prefix out takes is made in place.
    if (out.count <= 0)
        return;
    std::memcpy(out.data, harmonicSalience.resultOf(slot),
                sizeof(float) * static_cast<size_t>(out.count));
    vectorOps.add(out.data, harmonicSalience.residualOf(slot), out.count);
    vectorOps.mul(out.data, binWindow.data, out.count);
}

bool PitchExtraction::process(const Vector<float>& frame, Vector<float>& out)
{
    spectrumOf(frame, spectrumBins);
    harmonicSalience.process(spectrumBins);
    finish(0, out);
    return true;
}

void PitchExtraction::hold(const Vector<float>& frame)
{
    spectrumOf(frame, heldBins);
}

void PitchExtraction::processWithHeld(const Vector<float>& frame)
{
    spectrumOf(frame, spectrumBins);
    harmonicSalience.processPair(heldBins, spectrumBins);
}

void PitchExtraction::processHeld()
{
    harmonicSalience.process(heldBins);
}

void PitchExtraction::getHeld(Vector<float>& out)
{
    finish(0, out);
}

void PitchExtraction::getLatest(Vector<float>& out)
{
    finish(1, out);
}

void PitchExtraction::getBinFrequencies(Vector<float>& out) const
{
    copyPrefix(out, binFrequencies);
}

} // namespace varnel
