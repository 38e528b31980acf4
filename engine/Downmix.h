#pragma once

#include <cstdint>

#include "engine/EngineObject.h"

namespace varnel {

// Mixes the channels of a planar block to mono: their mean.
class Downmix : public EngineObject {
public:
    // std::invalid_argument ("iNumberOfChannels") for a count of 0 or less.
    explicit Downmix(int iNumberOfChannels);
    virtual ~Downmix();

    void process(const float* const* ppfInput, int iNumberOfFrames, float* pfOutput) const;

private:
    int32_t channelCount;
};

} // namespace varnel
