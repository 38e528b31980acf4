/*
 * Holds what every FFT class shares. This covers allocation hooks that put each FFT object in
 * engine memory, the power-of-two helpers, and the argument checks that every factory runs before
 * building. It also holds the window builder that init reaches through buildWindow.
 */
#include "engine/fft/CvrlfFFT_If.h"

#include "engine/ComponentStatus.h"
#include "engine/vectorops/EngineMemory.h"
#include "engine/vectorops/VectorOps.h"

#include <cmath>

namespace varnel {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Number of significant bits of n >= 1.
int32_t significantBits(int32_t n)
{
    // Example: n = 12 (binary 1100) has 4 significant bits.
    int32_t bits = 0;
    for (uint32_t v = static_cast<uint32_t>(n); v != 0; v >>= 1)
        ++bits;
    return bits;
}

bool isPowerOfTwo(int32_t n)
{
    // Callers only pass n >= 1, which roundUpToPowerOfTwo requires.
    return roundUpToPowerOfTwo(n) == n;
}

} // namespace

CvrlfFFT_If::~CvrlfFFT_If() = default;

void* CvrlfFFT_If::operator new(size_t bytes)
{
    return engineAlloc(bytes, 8);
}

void CvrlfFFT_If::operator delete(void* block)
{
    engineFree(block);
}

int32_t CvrlfFFT_If::log2Ceil(int32_t n) const
{
    const int32_t b = significantBits(n);
    // Example: n = 8 has 4 bits and equals 1 << 3, giving 3; n = 12 also has 4 bits but is not 8,
    // giving 4.
    return n == (int32_t(1) << (b - 1)) ? b - 1 : b;
}

int32_t roundUpToPowerOfTwo(int32_t n)
{
    const int32_t b = significantBits(n);
    if (static_cast<uint32_t>(n) == (1u << (b - 1)))
        return n;
    // 2^31 does not fit: it wraps to a negative value, which equals no n >= 1.
    return static_cast<int32_t>(1u << b);
}

int32_t checkFftArguments(int32_t blockLength, int32_t padFactor, int32_t windowType,
                          int64_t maxFftSize, int32_t* fftSize)
{
    // The sign checks come first and short-circuit, so isPowerOfTwo never sees a value below 1.
    if (padFactor <= 0 || blockLength <= 0 || blockLength % 4 != 0 || !isPowerOfTwo(padFactor) ||
        !isPowerOfTwo(blockLength))
        return kStatusInvalidArgument;
    // The 64-bit product keeps large pairs from wrapping: a block of 2^20 with padding 2^12 gives
    // 2^32 and is refused.
    const int64_t size = int64_t(blockLength) * padFactor;
    if (size > maxFftSize)
        return kStatusInvalidArgument;
    // An unknown window would leave the window buffer unwritten.
    if (windowType < kWindowRectangular || windowType > kWindowZeros)
        return kStatusInvalidArgument;
    *fftSize = static_cast<int32_t>(size);
    return kStatusOk;
}

void CvrlfFFT_If::buildWindow(int32_t windowType)
{
    fillWindow(window, blockLength, windowType);
}

void fillWindow(float* w, int32_t n, int32_t windowType)
{
    switch (windowType) {
    case kWindowRectangular:
        for (int32_t i = 0; i < n; ++i)
            w[i] = 1.0f;
        break;
    case kWindowSine:
        for (int32_t i = 0; i < n; ++i)
            w[i] = sinf((static_cast<float>(i + 1) * kPi) / static_cast<float>(n + 1));
        break;
    case kWindowHann:
        // Counted from i + 1 over N + 1: no zero end points.
        for (int32_t i = 0; i < n; ++i)
            w[i] = (1.0f - cosf((static_cast<float>(i + 1) * kTwoPi) / static_cast<float>(n + 1))) * 0.5f;
        break;
    case kWindowHamming:
        // For block lengths that passed checkFftArguments, n is at least 4, so n - 1 is never zero
        // here.
        for (int32_t i = 0; i < n; ++i)
            w[i] = 0.54f - cosf((static_cast<float>(i) * kTwoPi) / static_cast<float>(n - 1)) * 0.46f;
        break;
    case kWindowBlackman:
        for (int32_t i = 0; i < n; ++i) {
            const float fi = static_cast<float>(i);
            w[i] = (0.42f - cosf((fi * kTwoPi) / static_cast<float>(n - 1)) * 0.5f) +
                   cosf((static_cast<float>(2 * i) * kTwoPi) / static_cast<float>(n - 1)) * 0.08f;
        }
        break;
    case kWindowTriangle:
    case kWindowTriangleSquared: {
        const float a = static_cast<float>(n - 1) * 0.5f;
        // Writing from both ends covers every entry when n is even. Example: n = 4 gives a = 1.5
        // and values 0, 2/3, 2/3, 0.
        for (int32_t i = 0; i < n / 2; ++i) {
            float v = 1.0f - (a - static_cast<float>(i)) / a;
            if (windowType == kWindowTriangleSquared)
                v = v * v;
            w[i] = v;
            w[n - 1 - i] = v;
        }
        break;
    }
    case kWindowZeros:
        vectorOps.setZero(w, n);
        break;
    default:
        break;
    }
}

} // namespace varnel
