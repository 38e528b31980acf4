/*
 * Implements the portable FFT object. create checks the arguments and builds the object, and init
 * allocates the window, the two transform tables and the inverse's work buffer. forward and
 * inverse then run portableRealFft over these. No kernel set is involved, so initKernel reports
 * success and freeKernel does nothing.
 */
#include "engine/fft/CvrlfFFTGen.h"

#include "engine/ComponentStatus.h"
#include "engine/fft/PortableRealFft.h"
#include "engine/vectorops/EngineMemory.h"
#include "engine/vectorops/VectorOps.h"

#include <cmath>
#include <cstring>
#include <new>

namespace varnel {

int32_t CvrlfFFTGen::create(CvrlfFFT_If** out, int32_t blockLength, int32_t padFactor,
                            int32_t windowType)
{
    *out = nullptr;
    int32_t fftSize = 0;
    // Sizes are capped at kMaxFftSize, the limit of the portable transform's table arithmetic.
    const int32_t status = checkFftArguments(blockLength, padFactor, windowType, kMaxFftSize, &fftSize);
    if (status != kStatusOk)
        return status;

    *out = buildFftObject([&] { return new CvrlfFFTGen(blockLength, fftSize, windowType); });
    return kStatusOk;
}

int32_t CvrlfFFTGen::destroy(CvrlfFFT_If** p)
{
    return destroyFftOf<CvrlfFFTGen>(p);
}

void CvrlfFFTGen::init()
{
    window = vectorOps.alloc(blockLength);
    // Example: fftSize 1024 gives trunc(sqrt(512)) = 22, so the table has 24 entries.
    const int32_t indexCount = 2 + static_cast<int32_t>(sqrtf(static_cast<float>(fftSize) * 0.5f));
    indexTable = static_cast<int32_t*>(engineAlloc(sizeof(int32_t) * size_t(indexCount), 8));
    // Entry 0 at 0: the transform builds its tables on first use.
    indexTable[0] = 0;
    // Example: fftSize 1024 gives 1281 floats.
    const int32_t trigCount = 5 * fftSize / 4 + 1;
    trigTable = static_cast<float*>(engineAlloc(sizeof(float) * size_t(trigCount), 8));
    workBuffer = static_cast<float*>(engineAlloc(sizeof(float) * size_t(fftSize), 8));
    buildWindow(windowType);
}

int32_t CvrlfFFTGen::initKernel()
{
    return 0;
}

void CvrlfFFTGen::freeKernel() {}

void CvrlfFFTGen::forward(float* dst, const float* src)
{
    // dst must hold fftSize floats, because the transform runs in place over it.
    if (fftSize == blockLength && windowType != kWindowRectangular) {
        // The products of the copy and the multiply, written straight into dst.
        for (int32_t i = 0; i < blockLength; ++i)
            dst[i] = src[i] * window[i];
        portableRealFft(fftSize, +1, dst, indexTable, trigTable);
        return;
    }
    // memmove lets dst be src itself or overlap it; the zero padding and window then work on dst
    // in place.
    if (dst != src)
        std::memmove(dst, src, sizeof(float) * size_t(blockLength));
    if (fftSize > blockLength)
        vectorOps.setZero(dst + blockLength, fftSize - blockLength);
    if (windowType != kWindowRectangular)
        vectorOps.mul(dst, window, blockLength);
    portableRealFft(fftSize, +1, dst, indexTable, trigTable);
}

void CvrlfFFTGen::inverse(float* dst, const float* src)
{
    // Copying into the work buffer leaves src unchanged, and only the first blockLength of the
    // fftSize results reach dst.
    std::memcpy(workBuffer, src, sizeof(float) * size_t(fftSize));
    portableRealFft(fftSize, -1, workBuffer, indexTable, trigTable);
    std::memcpy(dst, workBuffer, sizeof(float) * size_t(blockLength));
    // The transform gives fftSize / 2 times the block; the factor 2 makes it
    // fftSize, as at every level.
    vectorOps.mulConst(dst, 2.0f, blockLength);
}

CvrlfFFTGen::~CvrlfFFTGen()
{
    // window and workBuffer may still be null when init threw part way through.
    if (window != nullptr)
        vectorOps.free(&window);
    if (workBuffer != nullptr)
        vectorOps.free(&workBuffer);
    engineFree(indexTable);
    engineFree(trigTable);
}

} // namespace varnel
