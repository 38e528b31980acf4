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
    vectorOps.setZero(pfOutput, iNumberOfFrames);
    for (int32_t c = 0; c < channelCount; ++c)
        vectorOps.add(pfOutput, ppfInput[c], iNumberOfFrames);
    vectorOps.mulConst(pfOutput, 1.0f / static_cast<float>(channelCount), iNumberOfFrames);
}

} // namespace varnel
