#include "engine/Downmix.h"

#include <stdexcept>

#include "engine/vectorops/VectorOps.h"

namespace varnel {

Downmix::Downmix(int iNumberOfChannels) : channelCount(iNumberOfChannels)
{
    if (iNumberOfChannels <= 0)
        throw std::invalid_argument("iNumberOfChannels");
    initVectorOps(kVectorOpsBest);
}

Downmix::~Downmix() = default;

void Downmix::process(const float* const* ppfInput, int iNumberOfFrames, float* pfOutput) const
{
    const float factor = 1.0f / static_cast<float>(channelCount);
    if (channelCount <= 2) {
        // One pass doing what the three passes below do, so the same bits at
        // every level: from +0 add each channel in order (the level's add is
        // IEEE), then scale. For one channel the factor is 1, which the
        // level's multiply skips and which changes nothing after the addition
        // at the portable level either.
        const float* a = ppfInput[0];
        if (channelCount == 1) {
            for (int32_t i = 0; i < iNumberOfFrames; ++i)
                pfOutput[i] = 0.0f + a[i];
            return;
        }
        const float* b = ppfInput[1];
        for (int32_t i = 0; i < iNumberOfFrames; ++i)
            pfOutput[i] = ((0.0f + a[i]) + b[i]) * factor;
        return;
    }
    vectorOps.setZero(pfOutput, iNumberOfFrames);
    for (int32_t c = 0; c < channelCount; ++c)
        vectorOps.add(pfOutput, ppfInput[c], iNumberOfFrames);
    vectorOps.mulConst(pfOutput, factor, iNumberOfFrames);
}

} // namespace varnel
