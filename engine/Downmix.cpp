#include "engine/Downmix.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include <xmmintrin.h>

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

namespace {

// Callers mostly hand over blocks that follow each other in memory. Between
// two blocks the analysis runs long enough for the hardware to stop streaming,
// so each block would start by waiting on memory; the next one is asked into
// the second-level cache instead. A prefetch is a hint: it never faults and
// changes no value, so an address past the caller's buffer is harmless.
void prefetchNextBlocks(const float* const* channels, int32_t channelCount, int32_t frames)
{
    // Every other 64-byte line: the hardware fetches its neighbour with it.
    // Large blocks only their start: the rest streams once the loads begin.
    constexpr int32_t kStride = 32;
    constexpr int32_t kMostFrames = 4096;
    const int32_t n = std::min(frames, kMostFrames);
    for (int32_t c = 0; c < channelCount; ++c) {
        // As an address, not a pointer past the caller's array.
        const uintptr_t next = reinterpret_cast<uintptr_t>(channels[c]) + sizeof(float) * frames;
        for (int32_t i = 0; i < n; i += kStride)
            _mm_prefetch(reinterpret_cast<const char*>(next + sizeof(float) * i), _MM_HINT_T1);
    }
}

} // namespace

void Downmix::process(const float* const* ppfInput, int iNumberOfFrames, float* pfOutput) const
{
    prefetchNextBlocks(ppfInput, channelCount, iNumberOfFrames);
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
