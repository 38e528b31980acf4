// The pieces of the real FFT that every set shares: the sine sources, the
// bit-reversal table and the work memory of one call. Baseline instructions
// only.

#include <cmath>
#include <cstdint>

#include "kernels/fft/fft_kernels.h"
#include "kernels/vector/kernel_memory.h"

namespace SimdKernels {

namespace {

template <class T>
T* alignUp32(T* p) {
    return reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t{31});
}

} // namespace

alignas(32) const float QuarterSineTable[257] = {
#include "kernels/fft/tables/quarter_sine_table.h"
};

float* fftSineTable(int32_t order, float* out) {
    const int64_t n = int64_t{1} << order;
    const int64_t quarter = n / 4;
    const double step = 6.283185307179586 / static_cast<double>(n);
    for (int64_t i = 0; i <= quarter; ++i) {
        // The cosine of the complement past N/8 keeps the values near 1 as
        // accurate as those near 0.
        out[i] = static_cast<float>(i <= n / 8 ? std::sin(step * static_cast<double>(i))
                                               : std::cos(step * static_cast<double>(quarter - i)));
    }
    return alignUp32(out + quarter + 1);
}

int32_t* fftBitReverseTable(int32_t h, int32_t* out) {
    if (h < 2) {
        return alignUp32(out);
    }
    const int64_t count = int64_t{1} << (h - 2);
    // A counter whose bits run backwards: adding 1 at the top bit carries
    // downwards.
    const int64_t top = count / 2;
    int64_t c = 0;
    out[0] = 0;
    for (int64_t i = 1; i < count; ++i) {
        int64_t d = top;
        while (d <= c) {
            c -= d;
            d /= 2;
        }
        c += d;
        out[i] = static_cast<int32_t>(2 * c);
    }
    out[count] = 0;
    return alignUp32(out + count + 1);
}

uint8_t* fftWorkAlloc(int32_t bytes) {
    return bytes > 0 ? static_cast<uint8_t*>(kernelAlloc(bytes)) : nullptr;
}

void fftWorkFree(void* block) {
    kernelFree(block);
}

} // namespace SimdKernels
