// The salience's harmonic sums for one width. Built twice: as baseline
// x86-64 (the ...Sse2 names, four lanes) and with -mavx in the engine's AVX
// objects (the ...Avx names, eight lanes, called only at the AVX level),
// which the instruction audit checks.

#include "engine/features/HarmonicLanes.h"
#include "engine/vectorops/Lanes.h"

namespace varnel {

BlockPeak VARNEL_LANE_ENTRY(harmonicSums)(const HarmonicBlocks& b)
{
    return harmonicSums<Lanes>(b);
}

float VARNEL_LANE_ENTRY(harmonicGroups)(const HarmonicBlocks& b, float* top, const float* x,
                                        int32_t n)
{
    return harmonicGroups<Lanes>(b, top, x, n);
}

int32_t VARNEL_LANE_ENTRY(boundedPeak)(const HarmonicBlocks& b, float* top, int32_t n,
                                       uint32_t* stale, int32_t hint)
{
    return boundedPeak<Lanes>(b, top, n, stale, hint);
}

#if defined(__AVX__)
void boundedPeakPairAvx(const HarmonicBlocks& b0, float* top0, uint32_t* stale0, int32_t hint0,
                        const HarmonicBlocks& b1, float* top1, uint32_t* stale1, int32_t hint1,
                        int32_t* bins)
{
    boundedPeakPair<Lanes>(b0, top0, stale0, hint0, b1, top1, stale1, hint1, bins);
}
#endif

} // namespace varnel
