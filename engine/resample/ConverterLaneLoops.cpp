// The converter's even runs for one width. Built twice: as baseline
// x86-64 (the ...Sse2 names, four lanes) and with -mavx in the engine's AVX
// objects (the ...Avx names, eight lanes, called only at the AVX level),
// which the instruction audit checks.

#include "engine/resample/ConverterLanes.h"
#include "engine/vectorops/Lanes.h"

namespace varnel {

void VARNEL_LANE_ENTRY(evenRun)(const EvenRun& run)
{
    evenRun<Lanes>(run);
}

} // namespace varnel
