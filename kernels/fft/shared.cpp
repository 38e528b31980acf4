// The pieces of the real FFT that every set shares: the sine sources, the
// bit-reversal tables and the work memory of one call. Baseline
// instructions only.

#include <cmath>
#include <cstdint>

#include "kernels/fft/address_math.h"
#include "kernels/fft/fft_blocked.h"
#include "kernels/fft/fft_kernels.h"
#include "kernels/vector/kernel_memory.h"

namespace SimdKernels {

namespace {

// The reversal of the low `bits` bits of i.
int64_t reverseBits(int64_t i, int32_t bits) {
    int64_t r = 0;
    for (int32_t b = 0; b < bits; ++b) {
        r = (r << 1) | ((i >> b) & 1);
    }
    return r;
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

int32_t* fftColumnBitReverseTable(int32_t n, int32_t lowBits, int32_t* dst) {
    const int32_t bits = n - 2 * lowBits;
    const int64_t count = int64_t{1} << bits;
    for (int64_t i = 0; i < count; ++i) {
        dst[i] = static_cast<int32_t>(reverseBits(i, bits) << lowBits);
    }
    return fftSwapPairList(2 * lowBits, dst + count);
}

int32_t* fftSwapPairList(int32_t bits, int32_t* dst) {
    if (bits < 2) {
        return dst;
    }
    const int32_t k = int32_t{1} << (bits - 2);
    int32_t front = 0, back = k - 1;
    // rev runs backwards: adding 1 at the top bit carries downwards.
    int32_t rev = 0;
    for (int32_t i = 1; i < k; ++i) {
        int32_t d = k / 2;
        while (d != 0 && (rev & d) != 0) {
            rev ^= d;
            d /= 2;
        }
        rev |= d;
        if (i < rev) {
            dst[front++] = 4 * i;
            dst[front++] = 4 * rev;
        } else if (i == rev) {
            dst[back--] = 4 * i;
        }
    }
    dst[front] = 0;
    dst[k] = 0;
    return alignUp32(dst + k + 1);
}

uint8_t* fftWorkAlloc(int32_t bytes) {
    return bytes > 0 ? static_cast<uint8_t*>(kernelAlloc(bytes)) : nullptr;
}

void fftWorkFree(void* block) {
    kernelFree(block);
}

} // namespace SimdKernels
