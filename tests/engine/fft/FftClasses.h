#pragma once

#include "engine/fft/CvrlfFFTAVX.h"
#include "engine/fft/CvrlfFFTGen.h"
#include "engine/fft/CvrlfFFTSSE.h"
#include "engine/fft/CvrlfFFT_If.h"
#include "kernels/fft/fft_spec.h"
#include "kernels/vector/kernel_status.h"

#include <cstdint>
#include <ostream>

namespace varnel::testing {

inline bool anyProcessor() { return true; }
inline bool hasAvx() { return __builtin_cpu_supports("avx"); }
inline bool hasSse41() { return __builtin_cpu_supports("sse4.1"); }

// An FFT class by its factories.
struct FftClass {
    const char* name;
    int32_t (*create)(CvrlfFFT_If**, int32_t, int32_t, int32_t);
    int32_t (*destroy)(CvrlfFFT_If**);
    bool (*supported)(); // whether this processor runs its code
};

inline const FftClass kPortableFft{"Portable", CvrlfFFTGen::create, CvrlfFFTGen::destroy, anyProcessor};
inline const FftClass kAvxFft{"Avx", CvrlfFFTAVX::create, CvrlfFFTAVX::destroy, hasAvx};
inline const FftClass kSse4Fft{"Sse4", CvrlfFFTSSE4::create, CvrlfFFTSSE4::destroy, hasSse41};
inline const FftClass kSse3Fft{"Sse3", CvrlfFFTSSE3::create, CvrlfFFTSSE3::destroy, anyProcessor};
inline const FftClass kSse2Fft{"Sse2", CvrlfFFTSSE2::create, CvrlfFFTSSE2::destroy, anyProcessor};

inline bool available(const FftClass& c)
{
    return c.supported();
}

// The fields of a kernel FFT class's object.
struct KernelFftFields {
    SimdKernels::FftSpec* spec;
    uint8_t* workBuffer;
    uint8_t* initBuffer;
    uint8_t* specMemory;
    float* inputBuffer;
    int32_t windowType;
};

// A class on a kernel set's real FFT: its factories, the set's entry
// points, the alignment of its kernel blocks, whether init builds the window
// before zeroing the input buffer, the largest order the large transform
// tests run (the last of the set's one-pass path), the first order it
// refuses, and a view of an object's fields (fields of null when the object
// is of another class).
struct KernelFftClass {
    FftClass factories;
    SimdKernels::KernelStatus (*getSizes)(int32_t, int32_t, int32_t, int32_t*, int32_t*, int32_t*);
    SimdKernels::KernelStatus (*forward)(const float*, float*, const SimdKernels::FftSpec*, uint8_t*);
    int32_t alignment;
    bool windowFirst;
    int32_t lastOrder;
    int32_t firstRefusedOrder;
    bool (*fields)(CvrlfFFT_If*, KernelFftFields*);
};

template <class T>
bool kernelFieldsOf(CvrlfFFT_If* fft, KernelFftFields* out)
{
    T* k = dynamic_cast<T*>(fft);
    if (k == nullptr)
        return false;
    *out = {k->spec, k->workBuffer, k->initBuffer, k->specMemory, k->inputBuffer, k->windowType};
    return true;
}

template <class T, class Set>
KernelFftClass kernelClass(const FftClass& factories, int32_t lastOrder, int32_t firstRefusedOrder)
{
    return {factories, Set::getSizes, Set::forward, Set::alignment, Set::windowFirst, lastOrder, firstRefusedOrder,
            kernelFieldsOf<T>};
}

inline const KernelFftClass kAvxKernelFft = kernelClass<CvrlfFFTAVX, AvxFftSet>(kAvxFft, 19, 30);
inline const KernelFftClass kSse4KernelFft = kernelClass<CvrlfFFTSSE4, Sse41FftSet>(kSse4Fft, 18, 30);
inline const KernelFftClass kSse3KernelFft = kernelClass<CvrlfFFTSSE3, Sse3FftSet>(kSse3Fft, 17, 30);
inline const KernelFftClass kSse2KernelFft = kernelClass<CvrlfFFTSSE2, Sse3FftSet>(kSse2Fft, 17, 30);

inline std::ostream& operator<<(std::ostream& os, const KernelFftClass* c)
{
    return os << c->factories.name;
}

inline std::ostream& operator<<(std::ostream& os, const FftClass* c)
{
    return os << c->name;
}

// An object of a class no factory makes, for the destroys' class checks.
class ForeignFft : public CvrlfFFT_If {
public:
    ForeignFft() : CvrlfFFT_If(4, 4) {}
    void forward(float*, const float*) override {}
    void inverse(float*, const float*) override {}
    int32_t initKernel() override { return 0; }
    void freeKernel() override {}
    void init() override {}
};

// Owns an object of one class.
class FftHandle {
public:
    FftHandle(const FftClass& c, int32_t blockLength, int32_t padFactor, int32_t windowType) : class_(c)
    {
        status = c.create(&fft, blockLength, padFactor, windowType);
    }
    ~FftHandle()
    {
        if (fft != nullptr)
            class_.destroy(&fft);
    }
    FftHandle(const FftHandle&) = delete;
    FftHandle& operator=(const FftHandle&) = delete;
    CvrlfFFT_If* fft = nullptr;
    int32_t status = -1;

private:
    const FftClass& class_;
};

} // namespace varnel::testing
