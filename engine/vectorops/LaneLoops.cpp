// The vector operations' own lane loops (the silence gate's sum of squares)
// for one width. Built twice: as baseline x86-64 (the ...Sse2 names, four
// lanes) and with -mavx in the engine's AVX objects (the ...Avx names, eight
// lanes, called only at the AVX level), which the instruction audit checks.

#include "engine/vectorops/FrameLanes.h"
#include "engine/vectorops/Lanes.h"

namespace varnel {

float VARNEL_LANE_ENTRY(sumOfSquares)(const float* a, int32_t n)
{
    return sumOfSquares<Lanes>(a, n);
}

} // namespace varnel
