/*
 * Forwards the AVX level's create and destroy to the shared kernel factory and type-checked
 * destroy.
 */
#include "engine/fft/CvrlfFFTAVX.h"

namespace varnel {

int32_t CvrlfFFTAVX::create(CvrlfFFT_If** out, int32_t blockLength, int32_t padFactor, int32_t windowType)
{
    return createAs<CvrlfFFTAVX>(out, blockLength, padFactor, windowType);
}

int32_t CvrlfFFTAVX::destroy(CvrlfFFT_If** p)
{
    return destroyFftOf<CvrlfFFTAVX>(p);
}

} // namespace varnel
