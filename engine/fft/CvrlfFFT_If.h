#pragma once

#include "engine/ComponentStatus.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace varnel {

// Window applied to every forward block; kept by each FFT class.
enum WindowType : int32_t {
    kWindowRectangular = 0,
    kWindowSine = 1,
    kWindowHann = 2,
    kWindowHamming = 3,
    kWindowBlackman = 4,
    kWindowTriangle = 5,
    kWindowTriangleSquared = 6,
    kWindowZeros = 7
};

// The engine's FFT object, one class per VectorOpsLevel, made and destroyed
// only through vectorOps.fftCreate and vectorOps.fftDestroy. forward turns a
// block, zero-padded to fftSize and windowed, into a packed spectrum (DC,
// Nyquist, then re/im of bins 1 to N/2 - 1, e^-i convention); inverse gives
// fftSize times the block, no 1/N anywhere.
class CvrlfFFT_If {
public:
    // src holds blockLength samples; dst receives fftSize floats.
    virtual void forward(float* dst, const float* src) = 0;
    // src holds a packed spectrum of fftSize floats; dst receives blockLength.
    virtual void inverse(float* dst, const float* src) = 0;
    virtual int32_t initKernel() = 0;
    virtual void freeKernel() = 0;
    // Allocates the buffers, builds the window, sets up the transform.
    virtual void init() = 0;
    virtual ~CvrlfFFT_If();

    CvrlfFFT_If(const CvrlfFFT_If&) = delete;
    CvrlfFFT_If& operator=(const CvrlfFFT_If&) = delete;

    // Fills window with blockLength values; an unknown type writes nothing.
    void buildWindow(int32_t windowType);
    // Smallest k with 2^k >= n, for n >= 1.
    int32_t log2Ceil(int32_t n) const;

    // FFT objects live in engine memory (alignment 8), like every engine object.
    static void* operator new(size_t bytes);
    static void operator delete(void* block);

    int32_t fftSize = 0;      // blockLength * padFactor, a power of two
    int32_t blockLength = 0;  // a power of two, at least 4
    float* window = nullptr;  // blockLength values from vectorOps.alloc, owned
    int32_t errorFlags = 0;

protected:
    CvrlfFFT_If(int32_t blockLengthIn, int32_t fftSizeIn)
        : fftSize(fftSizeIn), blockLength(blockLengthIn) {}
};

// The n values of a window of the type that buildWindow writes; an unknown
// type writes nothing.
void fillWindow(float* w, int32_t n, int32_t windowType);

// n itself when it is a power of two, else the next one up; for n >= 1.
int32_t roundUpToPowerOfTwo(int32_t n);

// The argument checks every FFT factory makes, in their order: padding and
// block length positive, the block a multiple of 4, both powers of two, the
// product (in 64 bits) at most maxFftSize, a known window. kStatusOk or
// kStatusInvalidArgument; fftSize is set on success.
int32_t checkFftArguments(int32_t blockLength, int32_t padFactor, int32_t windowType,
                          int64_t maxFftSize, int32_t* fftSize);

// Largest transform whose tables the portable FFT's int32 size arithmetic
// can describe.
constexpr int32_t kMaxFftSize = int32_t(1) << 28;
// Largest power of two an int32 size holds: the kernel FFT classes accept
// what their set's fftGetSizes accepts below it.
constexpr int64_t kMaxKernelFftSize = int64_t(1) << 30;

// The construction step of every factory: the object from make(), then its
// init through the virtual table. On std::bad_alloc the half-built object
// is deleted (its destructor skips what init had not obtained yet) and a
// new std::bad_alloc is thrown.
template <class Make>
CvrlfFFT_If* buildFftObject(Make make)
{
    CvrlfFFT_If* fft = nullptr;
    try {
        fft = make();
        fft->init();
    } catch (const std::bad_alloc&) {
        delete fft;
        throw std::bad_alloc();
    }
    return fft;
}

// The destroy of a factory: kStatusInvalidArgument for null or an object of
// another class than T (left alone), else deletes it and nulls *p.
template <class T>
int32_t destroyFftOf(CvrlfFFT_If** p)
{
    T* fft = dynamic_cast<T*>(*p);
    if (fft == nullptr)
        return kStatusInvalidArgument;
    delete fft;
    *p = nullptr;
    return kStatusOk;
}

} // namespace varnel
