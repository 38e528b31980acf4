#pragma once

#include "engine/fft/CvrlfFFTAVX.h"
#include "engine/fft/CvrlfFFTGen.h"
#include "engine/fft/CvrlfFFT_If.h"

#include <cstdint>
#include <ostream>

namespace varnel::testing {

// An FFT class by its factories.
struct FftClass {
    const char* name;
    int32_t (*create)(CvrlfFFT_If**, int32_t, int32_t, int32_t);
    int32_t (*destroy)(CvrlfFFT_If**);
    bool needsAvx;
};

inline const FftClass kPortableFft{"Portable", CvrlfFFTGen::create, CvrlfFFTGen::destroy, false};
inline const FftClass kAvxFft{"Avx", CvrlfFFTAVX::create, CvrlfFFTAVX::destroy, true};

inline bool available(const FftClass& c)
{
    return !c.needsAvx || __builtin_cpu_supports("avx");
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
