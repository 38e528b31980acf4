#pragma once

#include <cstdint>

#include "engine/EngineObject.h"
#include "engine/PitchExtraction.h"
#include "engine/Resample.h"
#include "engine/Vector.h"
#include "engine/features/TuningFrequencyEstimation.h"
#include "engine/resample/CBuffSrc.h"

namespace varnel {

// Turns the stream of mono blocks into two running sums of per-frame pitch
// salience (raw, and each frame scaled to absolute sum 1), and those into a
// tuning frequency and a chroma vector on request. Silent frames, and frames
// whose rms or pitch vector is not finite, enter neither sum.
class AnalysisCore : public EngineObject {
public:
    // std::invalid_argument ("fInputSampleRate") for a rate the converter
    // cannot serve; std::bad_alloc when a buffer cannot be made.
    AnalysisCore(float fInputSampleRate, int iMaximumNumberOfInputFrames);
    AnalysisCore(const AnalysisCore&) = delete;
    AnalysisCore& operator=(const AnalysisCore&) = delete;

    // block: at most the largest input block of mono samples.
    void process(const Vector<float>::Section& block);
    // Fills the 12 chroma values (index 0 is C) and returns the frequency of
    // A4 in Hz. The tuning comes from the raw sum, the chroma from the
    // normalised one.
    float computeTuningAndChroma(Vector<float>& chroma) const;
    // Clears the sums; the converter and the framer keep their history.
    void reset();

    const Vector<float>& getPitchSum() const;
    const Vector<float>& getNormalizedPitchSum() const;

private:
    // Adds a frame's pitch vector (in framePitch) to the sums.
    void accumulate() const;
    // Runs a held frame on its own and adds it to the sums.
    void flushHeld() const;

    // Whether the frame's rms clears the silence gate (finite and not below
    // the threshold).
    bool passesGate(const Vector<float>& frame) const;

    int32_t maxInputFrames;
    // Gated frames are analysed in pairs: the first is held (its spectrum
    // only) until the second comes, and the sums are read only after a held
    // frame has been added, so what every reader sees is as if each frame
    // were added at once. Hence mutable: the const readers may add it.
    mutable PitchExtraction pitchExtraction;
    mutable bool holding = false;
    Vector<float> binFrequencies;
    mutable Vector<float> framePitch;
    mutable Vector<float> pitchSum;
    mutable Vector<float> normalizedPitchSum;
    CBuffSrc framer;
    Vector<float> frame;
    int32_t hopSize;
    float silenceThreshold;
    Resample resampler;
    Vector<float> resampledBlock;
    TuningFrequencyEstimation tuningEstimator;
};

} // namespace varnel
