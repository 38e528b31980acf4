// The entry points of the engine's vector loops for one width: this source
// is built twice, as baseline x86-64 (the ...Sse2 names, four lanes) and with
// -mavx in its own objects (the ...Avx names, eight lanes, called only at the
// AVX level), so the instruction audit can check the latter.

#include "engine/DownmixLanes.h"
#include "engine/vectorops/FrameLanes.h"
#include "engine/features/HarmonicLanes.h"
#include "engine/features/WindowLanes.h"
#include "engine/resample/ConverterLanes.h"
#include "engine/vectorops/Lanes.h"

#if defined(__AVX__)
#define VARNEL_LANE_ENTRY(name) name##Avx
#else
#define VARNEL_LANE_ENTRY(name) name##Sse2
#endif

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

void VARNEL_LANE_ENTRY(evenRun)(const EvenRun& run)
{
    evenRun<Lanes>(run);
}

void VARNEL_LANE_ENTRY(downmixLanes)(const float* a, const float* b, float factor, float* out,
                                     int32_t n)
{
    downmixLanes<Lanes>(a, b, factor, out, n);
}

void VARNEL_LANE_ENTRY(windowDots)(const WindowDots& d)
{
    windowDots<Lanes>(d);
}

float VARNEL_LANE_ENTRY(sumOfSquares)(const float* a, int32_t n)
{
    return sumOfSquares<Lanes>(a, n);
}

} // namespace varnel
