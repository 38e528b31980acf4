#include "engine/AnalysisCore.h"

#include <cmath>

#include "engine/features/SimpleChroma.h"
#include "engine/vectorops/GenericOps.h"
#include "engine/vectorops/SimdLevels.h"
#include "engine/vectorops/VectorOps.h"

namespace varnel {

namespace {

void clear(Vector<float>& v)
{
    if (v.data != nullptr && v.count > 0)
        vectorOps.setZero(v.data, v.count);
}

} // namespace

AnalysisCore::AnalysisCore(float fInputSampleRate, int iMaximumNumberOfInputFrames)
    : maxInputFrames(iMaximumNumberOfInputFrames),
      pitchExtraction(),
      binFrequencies(pitchExtraction.getNumBins()),
      framePitch(pitchExtraction.getNumBins()),
      pitchSum(pitchExtraction.getNumBins()),
      normalizedPitchSum(pitchExtraction.getNumBins()),
      framer(),
      frame(pitchExtraction.getFrameSize()),
      hopSize(512),
      silenceThreshold(std::pow(2.0f, -15.0f)),
      resampler(fInputSampleRate, pitchExtraction.getSampleRate(), maxInputFrames),
      resampledBlock(resampler.getMaxOutputFrames()),
      tuningEstimator(pitchExtraction.getMinFrequency(), pitchExtraction.getBinsPerSemitone(),
                      pitchExtraction.getNumBins())
{
    initVectorOps(kVectorOpsBest);
    pitchExtraction.getBinFrequencies(binFrequencies);
    // Half a frame of zeros first: the first frame is centred on the stream's
    // first sample.
    const int32_t frameSize = pitchExtraction.getFrameSize();
    framer.init(1, frameSize, frameSize / 2, true);
}

void AnalysisCore::process(const Vector<float>::Section& block)
{
    const int32_t n = resampler.process(block, resampledBlock);
    float* channels[1] = {resampledBlock.data};
    framer.setInput(channels, n);
    float* frameChannels[1] = {frame.data};
    while (framer.read(frameChannels, frame.count)) {
        framer.advance(hopSize);
        if (!passesGate(frame))
            continue;
        if (!holding) {
            pitchExtraction.hold(frame);
            holding = true;
            continue;
        }
        pitchExtraction.processWithHeld(frame);
        holding = false;
        pitchExtraction.getHeld(framePitch);
        accumulate();
        pitchExtraction.getLatest(framePitch);
        accumulate();
    }
    // After this the framer holds no pointer into resampledBlock.
    framer.flush();
}

void AnalysisCore::accumulate() const
{
    // A finite frame can still overflow inside the spectrum; its vector is
    // left out in the same way.
    const Vector<float>::SumSigns frameSum = framePitch.sumSigns();
    if (!frameSum.finite)
        return;
    vectorOps.add(pitchSum.data, framePitch.data, pitchSum.count);
    if (frameSum.nonZero)
        framePitch.normalizeL1();
    vectorOps.add(normalizedPitchSum.data, framePitch.data, normalizedPitchSum.count);
}

void AnalysisCore::flushHeld() const
{
    if (!holding)
        return;
    pitchExtraction.processHeld();
    holding = false;
    pitchExtraction.getHeld(framePitch);
    accumulate();
}

const Vector<float>& AnalysisCore::getPitchSum() const
{
    flushHeld();
    return pitchSum;
}

const Vector<float>& AnalysisCore::getNormalizedPitchSum() const
{
    flushHeld();
    return normalizedPitchSum;
}

bool AnalysisCore::passesGate(const Vector<float>& frame) const
{
    // The rms's sum is a chain of dependent additions (one at the portable
    // level, two vectors' lanes in the kernels); its decision comes from a
    // bound where the bound settles it (the same decision).
    if (vectorOps.rms == generic::rms)
        return generic::rmsAtLeast(frame.data, frame.count, silenceThreshold);
    if (isKernelRms(vectorOps.rms))
        return kernelRmsAtLeast(frame.data, frame.count, silenceThreshold);
    float rms = 0.0f;
    vectorOps.rms(frame.data, &rms, frame.count);
    // Beside silent frames, the gate keeps out frames whose rms is not
    // finite (a NaN or infinite sample, or squares that overflow), which
    // the threshold test alone would let through: one such frame would
    // turn both sums into NaN for the rest of the stream.
    return !(silenceThreshold > rms) && std::isfinite(rms);
}

float AnalysisCore::computeTuningAndChroma(Vector<float>& chroma) const
{
    flushHeld();
    const float tuning = tuningEstimator.estimate(pitchSum);
    SimpleChroma folding(binFrequencies, tuning);
    folding.process(normalizedPitchSum);
    folding.getResult(chroma);
    if (chroma.sum() != 0.0f)
        chroma.normalizeL1();
    return tuning;
}

void AnalysisCore::reset()
{
    // Run the held frame first: the sums are then as if it had been added
    // at once, and are cleared.
    flushHeld();
    clear(normalizedPitchSum);
    clear(pitchSum);
    clear(framePitch);
}

} // namespace varnel
