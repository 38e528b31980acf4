/*
 * Turns creation failures into error codes and runs the analysis pipeline. create builds a vELORn,
 * and destroy deletes it. process mixes each block of planar input down into a mono buffer sized
 * for the largest block, then hands that block to the analysis core. getResult asks the core for a
 * tuning value and twelve chroma bins, and the key estimator ranks those bins.
 */
#include "engine/vELORn.h"

#include <new>
#include <stdexcept>

#include "engine/ResultData.h"
#include "engine/vectorops/VectorOps.h"

namespace varnel {

namespace {

constexpr int32_t kMaxFramesPerBlock = 16384;
constexpr int32_t kChromaBins = 12;

} // namespace

vELORnIf::Error vELORnIf::create(vELORnIf** ppInstance, float fInputSampleRate,
                                 int iNumberOfChannels)
{
    // Only std::bad_alloc and std::invalid_argument become error codes, and *ppInstance is written
    // only after construction succeeds.
    try {
        vELORn* instance = new vELORn(fInputSampleRate, iNumberOfChannels);
        *ppInstance = instance;
        return kNoError;
    } catch (const std::bad_alloc&) {
        return kMemError;
    } catch (const std::invalid_argument&) {
        return kInvalidArgument;
    }
}

void vELORnIf::destroy(vELORnIf** ppInstance)
{
    delete *ppInstance;
    *ppInstance = nullptr;
}

const char* vELORnIf::getVersion()
{
    return "3.1.6+9b9803a";
}

// The channel count is tested (by downmix) before the rate (by core).
vELORn::vELORn(float fInputSampleRate, int iNumberOfChannels)
    : maxFramesPerBlock(kMaxFramesPerBlock),
      downmix(iNumberOfChannels),
      monoBlock(kMaxFramesPerBlock),
      core(fInputSampleRate, kMaxFramesPerBlock),
      keyEstimator()
{
    initVectorOps(kVectorOpsBest);
}

vELORn::~vELORn() = default;

int vELORn::getMaxFramesPerBlock() const
{
    return maxFramesPerBlock;
}

vELORnIf::Error vELORn::process(const float* const* ppfInput, int iNumberOfFrames)
{
    // The bound keeps downmix's writes inside monoBlock, which holds kMaxFramesPerBlock samples; a
    // block of 0 frames is accepted.
    if (iNumberOfFrames < 0 || iNumberOfFrames > maxFramesPerBlock)
        return kInvalidArgument;
    downmix.process(ppfInput, iNumberOfFrames, monoBlock.data);
    const Vector<float>::Section block(monoBlock.data, iNumberOfFrames);
    core.process(block);
    return kNoError;
}

vELORnResultIf vELORn::getResult(KeyProfileSet iKeyProfileSet)
{
    Vector<float> chroma(kChromaBins);
    const float tuning = core.computeTuningAndChroma(chroma);
    const std::vector<KeyCandidate> ranked = keyEstimator.estimate(chroma, iKeyProfileSet);
    // The result takes ownership of the ResultData, so it stays readable after this instance is
    // destroyed.
    return vELORnResultIf(new ResultData(tuning, ranked));
}

void vELORn::reset()
{
    core.reset();
}

} // namespace varnel
