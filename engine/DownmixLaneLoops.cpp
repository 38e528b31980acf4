// The downmix's lane loops for one width. Built twice: as baseline
// x86-64 (the ...Sse2 names, four lanes) and with -mavx in the engine's AVX
// objects (the ...Avx names, eight lanes, called only at the AVX level),
// which the instruction audit checks.

#include "engine/DownmixLanes.h"
#include "engine/vectorops/Lanes.h"

namespace varnel {

void VARNEL_LANE_ENTRY(downmixLanes)(const float* a, const float* b, float factor, float* out,
                                     int32_t n)
{
    downmixLanes<Lanes>(a, b, factor, out, n);
}

} // namespace varnel
