// The whitening's window sums for one width. Built twice: as baseline
// x86-64 (the ...Sse2 names, four lanes) and with -mavx in the engine's AVX
// objects (the ...Avx names, eight lanes, called only at the AVX level),
// which the instruction audit checks.

#include "engine/features/WindowLanes.h"
#include "engine/vectorops/Lanes.h"

namespace varnel {

void VARNEL_LANE_ENTRY(windowDots)(const WindowDots& d)
{
    windowDots<Lanes>(d);
}

} // namespace varnel
