#include "engine/Downmix.h"

#include <stdexcept>

#include "engine/DownmixLanes.h"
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
        const float* b = channelCount == 2 ? ppfInput[1] : nullptr;
        if (currentVectorOpsLevel() >= kVectorOpsAvx)
            downmixLanesAvx(ppfInput[0], b, factor, pfOutput, iNumberOfFrames);
        else
            downmixLanesSse2(ppfInput[0], b, factor, pfOutput, iNumberOfFrames);
        return;
    }
    vectorOps.setZero(pfOutput, iNumberOfFrames);
    for (int32_t c = 0; c < channelCount; ++c)
        vectorOps.add(pfOutput, ppfInput[c], iNumberOfFrames);
    vectorOps.mulConst(pfOutput, factor, iNumberOfFrames);
}

} // namespace varnel
