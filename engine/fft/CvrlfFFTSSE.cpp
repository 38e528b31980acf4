/*
 * Forwards create and destroy for the three SSE levels to the shared kernel factory and
 * type-checked destroy. SSE3 and SSE2 use one kernel set but are distinct types, so each level's
 * destroy refuses the other's objects with kStatusInvalidArgument.
 */
#include "engine/fft/CvrlfFFTSSE.h"

namespace varnel {

int32_t CvrlfFFTSSE4::create(CvrlfFFT_If** out, int32_t blockLength, int32_t padFactor, int32_t windowType)
{
    return createAs<CvrlfFFTSSE4>(out, blockLength, padFactor, windowType);
}

int32_t CvrlfFFTSSE4::destroy(CvrlfFFT_If** p)
{
    return destroyFftOf<CvrlfFFTSSE4>(p);
}

int32_t CvrlfFFTSSE3::create(CvrlfFFT_If** out, int32_t blockLength, int32_t padFactor, int32_t windowType)
{
    return createAs<CvrlfFFTSSE3>(out, blockLength, padFactor, windowType);
}

int32_t CvrlfFFTSSE3::destroy(CvrlfFFT_If** p)
{
    return destroyFftOf<CvrlfFFTSSE3>(p);
}

int32_t CvrlfFFTSSE2::create(CvrlfFFT_If** out, int32_t blockLength, int32_t padFactor, int32_t windowType)
{
    return createAs<CvrlfFFTSSE2>(out, blockLength, padFactor, windowType);
}

int32_t CvrlfFFTSSE2::destroy(CvrlfFFT_If** p)
{
    return destroyFftOf<CvrlfFFTSSE2>(p);
}

} // namespace varnel
