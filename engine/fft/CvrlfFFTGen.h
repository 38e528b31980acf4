#pragma once

#include "engine/fft/CvrlfFFT_If.h"

#include <cstdint>

namespace varnel {

// The portable FFT class, bound to the table at kVectorOpsGeneric. Its
// transform tables are built by the first forward or inverse call, so one
// object serves one thread at a time.
class CvrlfFFTGen : public CvrlfFFT_If {
public:
    // vectorOps.fftCreate at the portable level. kStatusOk, or
    // kStatusInvalidArgument with nothing allocated; *out is null unless the
    // call succeeds. Allocation failures throw std::bad_alloc after the
    // half-built object is released.
    static int32_t create(CvrlfFFT_If** out, int32_t blockLength, int32_t padFactor,
                          int32_t windowType);
    // vectorOps.fftDestroy at the portable level: kStatusInvalidArgument for a
    // null handle or an object of another class, which is left alone.
    static int32_t destroy(CvrlfFFT_If** p);

    void forward(float* dst, const float* src) override;
    void inverse(float* dst, const float* src) override;
    int32_t initKernel() override;
    void freeKernel() override;
    void init() override;
    ~CvrlfFFTGen() override;

    int32_t* indexTable = nullptr;  // 2 + trunc(sqrt(fftSize / 2)) entries
    float* trigTable = nullptr;     // 5 * fftSize / 4 + 1 floats, fftSize / 2 used
    float* workBuffer = nullptr;    // fftSize floats for the inverse
    int32_t windowType;

private:
    CvrlfFFTGen(int32_t blockLengthIn, int32_t fftSizeIn, int32_t windowTypeIn)
        : CvrlfFFT_If(blockLengthIn, fftSizeIn), windowType(windowTypeIn) {}
};

} // namespace varnel
