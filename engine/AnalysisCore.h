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

    const Vector<float>& getPitchSum() const { return pitchSum; }
    const Vector<float>& getNormalizedPitchSum() const { return normalizedPitchSum; }

private:
    // Whether the frame's rms clears the silence gate (finite and not below
    // the threshold).
    bool passesGate(const Vector<float>& frame) const;

    int32_t maxInputFrames;
    PitchExtraction pitchExtraction;
    Vector<float> binFrequencies;
    Vector<float> framePitch;
    Vector<float> pitchSum;
    Vector<float> normalizedPitchSum;
    CBuffSrc framer;
    Vector<float> frame;
    int32_t hopSize;
    float silenceThreshold;
    Resample resampler;
    Vector<float> resampledBlock;
    TuningFrequencyEstimation tuningEstimator;
};

} // namespace varnel
