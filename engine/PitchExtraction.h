#pragma once

#include <cstdint>

#include "engine/EngineObject.h"
#include "engine/Vector.h"
#include "engine/features/IterativeHSS.h"
#include "engine/features/LogFreqSpectrum.h"
#include "engine/features/SpectralWhitening.h"

namespace varnel {

// The per-frame front end: one frame of 4096 samples at 11025 Hz becomes 256
// pitch-salience values, three bins per semitone from A-flat 0 (bin 0) to A7
// (bin 255): log-frequency spectrum, whitening, harmonic salience plus what
// it left, faded out towards both ends of the axis.
class PitchExtraction : public EngineObject {
public:
    // std::bad_alloc when a buffer or the FFT cannot be made.
    PitchExtraction();
    virtual ~PitchExtraction();
    PitchExtraction(const PitchExtraction&) = delete;
    PitchExtraction& operator=(const PitchExtraction&) = delete;

    // frame: getFrameSize() samples; out receives its own count (at most
    // getNumBins()) of values. Always true.
    bool process(const Vector<float>& frame, Vector<float>& out);

    // Frames two at a time, each with exactly the values process gives it:
    // hold keeps a first frame's spectrum; processWithHeld runs the held
    // frame and this one side by side, after which getHeld and getLatest
    // give their values (as out above). processHeld runs a held frame on
    // its own (then getHeld). Frames are independent: the pitch search,
    // the largest part of the work, runs as two chains at once.
    void hold(const Vector<float>& frame);
    void processWithHeld(const Vector<float>& frame);
    void processHeld();
    void getHeld(Vector<float>& out);
    void getLatest(Vector<float>& out);

    // The log-frequency spectrum's parameters, constants.
    static LogFreqSpectrum::Params spectrumParams();

    float getSampleRate() const { return sampleRate; }
    int getFrameSize() const { return frameSize; }
    int getNumBins() const { return binFrequencies.count; }
    int getBinsPerSemitone() const { return binsPerSemitone; }
    // The centre of bin 0, Hz.
    float getMinFrequency() const { return binFrequencies.data[0]; }
    // Copies out's own count of bin centre frequencies into out.
    void getBinFrequencies(Vector<float>& out) const;

    const Vector<float>& getBinWindow() const { return binWindow; }

private:
    // The whitened spectrum of the frame, salience's input.
    void spectrumOf(const Vector<float>& frame, Vector<float>& bins);
    // Salience slot's pitch plus residual, faded, into out.
    void finish(int32_t slot, Vector<float>& out);

    float sampleRate;
    int32_t frameSize;
    LogFreqSpectrum logFreqSpectrum;
    Vector<float> spectrumBins;
    Vector<float> heldBins;
    int32_t binsPerSemitone = 0;
    SpectralWhitening whitening;
    IterativeHSS harmonicSalience;
    Vector<float> binFrequencies;
    Vector<float> binWindow;
};

} // namespace varnel
