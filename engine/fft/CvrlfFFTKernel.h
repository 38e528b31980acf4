#pragma once

// What the SIMD FFT classes share: one kernel FFT record per object, built
// for order log2(fftSize) without scaling, and an input buffer of the
// object's own, so the caller's block is only read and needs just
// blockLength floats. A class is CvrlfFFTOfLevel of its VectorOps level and
// kernel set's entry points; Set gives them, the alignment of the three
// kernel blocks and whether init builds the window before zeroing the input
// buffer.

#include "engine/fft/CvrlfFFT_If.h"
#include "engine/vectorops/EngineMemory.h"
#include "engine/vectorops/VectorOps.h"
#include "kernels/fft/fft_spec.h"

#include <cstdint>
#include <cstring>

namespace varnel {

template <class Set>
class CvrlfFFTKernel : public CvrlfFFT_If {
public:
    void forward(float* dst, const float* src) override
    {
        // Without padding the kernel's first pass forms the window's products
        // as it reads the block: the bits of the copy, the level's multiply and
        // the transform, without the passes over the input buffer.
        if (fftSize == blockLength && windowType != kWindowRectangular) {
            Set::forwardWindowed(src, window, dst, spec, workBuffer);
            return;
        }
        std::memcpy(inputBuffer, src, sizeof(float) * size_t(blockLength));
        if (fftSize > blockLength)
            vectorOps.setZero(inputBuffer + blockLength, fftSize - blockLength);
        if (windowType != kWindowRectangular)
            vectorOps.mul(inputBuffer, window, blockLength);
        Set::forward(inputBuffer, dst, spec, workBuffer);
    }

    // fftSize times the block whose spectrum src is; the result passes
    // through the input buffer.
    void inverse(float* dst, const float* src) override
    {
        Set::inverse(src, inputBuffer, spec, workBuffer);
        std::memcpy(dst, inputBuffer, sizeof(float) * size_t(blockLength));
    }

    // The factory made sure the set accepts the order, so the statuses are 0.
    int32_t initKernel() override
    {
        const int32_t order = log2Ceil(fftSize);
        int32_t specBytes = 0, initBytes = 0, workBytes = 0;
        Set::getSizes(order, SimdKernels::kFftScaleNone, 1, &specBytes, &initBytes, &workBytes);
        workBuffer = static_cast<uint8_t*>(engineAlloc(size_t(workBytes), Set::alignment));
        initBuffer = static_cast<uint8_t*>(engineAlloc(size_t(initBytes), Set::alignment));
        specMemory = static_cast<uint8_t*>(engineAlloc(size_t(specBytes), Set::alignment));
        Set::init(&spec, order, SimdKernels::kFftScaleNone, 1, specMemory, initBuffer);
        return 0;
    }

    // Releases the kernel blocks; nothing in the engine calls it (the
    // destructor releases them too).
    void freeKernel() override
    {
        engineFree(workBuffer);
        engineFree(initBuffer);
        engineFree(specMemory);
        workBuffer = nullptr;
        initBuffer = nullptr;
        specMemory = nullptr;
        spec = nullptr;
    }

    void init() override
    {
        window = vectorOps.alloc(blockLength);
        inputBuffer = vectorOps.alloc(fftSize);
        if (Set::windowFirst) {
            buildWindow(windowType);
            vectorOps.setZero(inputBuffer, fftSize);
        } else {
            vectorOps.setZero(inputBuffer, fftSize);
            buildWindow(windowType);
        }
        errorFlags |= initKernel();
    }

    ~CvrlfFFTKernel() override
    {
        if (window != nullptr)
            vectorOps.free(&window);
        if (inputBuffer != nullptr)
            vectorOps.free(&inputBuffer);
        engineFree(workBuffer);
        engineFree(initBuffer);
        engineFree(specMemory);
    }

    SimdKernels::FftSpec* spec = nullptr; // inside specMemory, written by the kernel's fftInit
    uint8_t* workBuffer = nullptr;        // the transforms' work memory
    uint8_t* initBuffer = nullptr;        // fftInit's init buffer, kept until the object dies
    uint8_t* specMemory = nullptr;        // the setup memory
    float* inputBuffer = nullptr;         // fftSize floats: the windowed, padded block; the inverse's result
    int32_t windowType;

protected:
    CvrlfFFTKernel(int32_t blockLengthIn, int32_t fftSizeIn, int32_t windowTypeIn)
        : CvrlfFFT_If(blockLengthIn, fftSizeIn), windowType(windowTypeIn)
    {
    }

    // The factory of a class T of this set: the checks of every FFT factory
    // up to the kernel's largest size, then whether the set's fftGetSizes
    // accepts the order; kStatusInvalidArgument with *out null and nothing
    // allocated otherwise. Allocation failures throw std::bad_alloc after
    // the half-built object is released.
    template <class T>
    static int32_t createAs(CvrlfFFT_If** out, int32_t blockLength, int32_t padFactor, int32_t windowType)
    {
        *out = nullptr;
        int32_t fftSize = 0;
        const int32_t status = checkFftArguments(blockLength, padFactor, windowType, kMaxKernelFftSize, &fftSize);
        if (status != kStatusOk)
            return status;
        int32_t specBytes = 0, initBytes = 0, workBytes = 0;
        if (Set::getSizes(roundedLog2(fftSize), SimdKernels::kFftScaleNone, 1, &specBytes, &initBytes, &workBytes) != 0)
            return kStatusInvalidArgument;
        *out = buildFftObject([&] { return new T(blockLength, fftSize, windowType); });
        return kStatusOk;
    }

private:
    static int32_t roundedLog2(int32_t n)
    {
        int32_t k = 0;
        while ((int64_t(1) << k) < n)
            ++k;
        return k;
    }
};

// The FFT class of one level: a type of its own per level, also where two
// levels share a kernel set, so each level's destroy takes only its own
// objects.
template <class Set, VectorOpsLevel Level>
class CvrlfFFTOfLevel final : public CvrlfFFTKernel<Set> {
public:
    // kStatusOk, or kStatusInvalidArgument with *out null for arguments the
    // portable factory refuses (up to 2^30 points) or a size the set's
    // fftGetSizes refuses.
    static int32_t create(CvrlfFFT_If** out, int32_t blockLength, int32_t padFactor, int32_t windowType)
    {
        return CvrlfFFTKernel<Set>::template createAs<CvrlfFFTOfLevel>(out, blockLength, padFactor, windowType);
    }
    // kStatusInvalidArgument for null or an object of another class, left alone.
    static int32_t destroy(CvrlfFFT_If** p) { return destroyFftOf<CvrlfFFTOfLevel>(p); }

private:
    friend class CvrlfFFTKernel<Set>;
    using CvrlfFFTKernel<Set>::CvrlfFFTKernel;
};

} // namespace varnel
