// Set-up tables of the Sse41 and Sse3 real FFT: the twiddles of the
// one-pass kernel (the set's plan) and the two real-split tables (the set's
// bin order). Every cosine and sine is read from a quarter-wave source
// through the quadrant symmetries; nothing here evaluates a trigonometric
// function.

#include "kernels/fft/fft_sse.h"
#include "kernels/fft/sse_plan.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// Bins of the split tables' fine part in the two-level form.
constexpr int32_t kSplitFineBins = 1024;

// The first 32-byte boundary at or after p.
template <class T>
T* align32(T* p) {
    return reinterpret_cast<T*>((addr(p) + 31) & ~uintptr_t{31});
}

// cos and sin of 2 pi t / 2^bits from v[k] = sin(2 pi k / 2^resolution),
// k = 0 .. 2^resolution / 4; bits <= resolution, 0 <= t < 2^bits.
struct SineSource {
    const float* v;
    int32_t resolution;

    void at(int64_t t, int32_t bits, float* cosOut, float* sinOut) const {
        const int64_t x = t << (resolution - bits);
        const int64_t q = int64_t{1} << (resolution - 2);
        if (x <= q) {
            *sinOut = v[x];
            *cosOut = v[q - x];
        } else if (x <= 2 * q) {
            *sinOut = v[2 * q - x];
            *cosOut = -v[x - q];
        } else if (x <= 3 * q) {
            *sinOut = -v[x - 2 * q];
            *cosOut = -v[3 * q - x];
        } else {
            *sinOut = -v[4 * q - x];
            *cosOut = v[x - 3 * q];
        }
    }
};

struct Weight {
    float re, im;
};

// Bin k of a real transform of 2^order points: (cos, -sin) of 2 pi k / N, or
// the forward weight (0.5 cos, 0.5 - 0.5 sin), its second member rounded
// from double.
Weight splitWeight(const SineSource& sine, int32_t order, int64_t k, bool forward) {
    float c, s;
    sine.at(k, order, &c, &s);
    if (forward) {
        return {0.5f * c, static_cast<float>(0.5 - 0.5 * static_cast<double>(s))};
    }
    return {c, -s};
}

// The weights of one split table's bins (a named type, see split_common.h).
struct SplitWeights {
    const SineSource& sine;
    int32_t order;
    bool forward;
    Weight operator()(int64_t k) const { return splitWeight(sine, order, k, forward); }
};

// Bins 1 .. count in the set's order: pairs (2p + 2, 2p + 1) interleaved,
// or quads (4g + 2, 4g + 1, 4g + 4, 4g + 3), four real parts then four
// imaginary parts.
float* writeBins(float* out, int64_t count, const SplitWeights& weightOf) {
    if (kFftSplitQuadOrder) {
        for (int64_t g = 0; g < count / 4; ++g, out += 8) {
            const int64_t bins[4] = {4 * g + 2, 4 * g + 1, 4 * g + 4, 4 * g + 3};
            for (int32_t lane = 0; lane < 4; ++lane) {
                const Weight w = weightOf(bins[lane]);
                out[lane] = w.re;
                out[4 + lane] = w.im;
            }
        }
    } else {
        for (int64_t p = 0; p < count / 2; ++p, out += 4) {
            const Weight hi = weightOf(2 * p + 2), lo = weightOf(2 * p + 1);
            out[0] = hi.re;
            out[1] = hi.im;
            out[2] = lo.re;
            out[3] = lo.im;
        }
    }
    return out;
}

void* buildSplit(int32_t order, const float* sineTable, int32_t resolution, void* dst, bool forward) {
    const SineSource sine{sineTable, resolution};
    const int64_t n = int64_t{1} << order;
    float* out = static_cast<float*>(dst);
    if (order < kFftSplitTwoLevelOrder) {
        out = writeBins(out, n / 4, SplitWeights{sine, order, forward});
    } else {
        out = writeBins(out, kSplitFineBins, SplitWeights{sine, order, false});
        for (int64_t c = 0; c < n / 4096; ++c, out += 2) {
            const Weight w = splitWeight(sine, order, kSplitFineBins * c, false);
            out[0] = w.re;
            out[1] = w.im;
        }
    }
    return align32(out);
}

} // namespace

void* fftBuildRadixTwiddles(int32_t halfOrder, const float* sineTable, int32_t resolution, void* dst) {
    if (halfOrder <= 3) {
        return dst;
    }
    const SineSource sine{sineTable, resolution};
    const RadixPlan plan = radixPlan(halfOrder);
    float* out = static_cast<float*>(dst);
    int32_t done = 2;
    for (int32_t pass = 1; pass < plan.passes; ++pass) {
        const int32_t radix = plan.radix[pass];
        done += radix == 8 ? 3 : 2;
        const int64_t columns = (int64_t{1} << done) / radix;
        for (int64_t block = 0; block < columns; block += 4) {
            for (int32_t q = 1; q < radix; ++q, out += 8) {
                for (int32_t lane = 0; lane < 4; ++lane) {
                    float c, s;
                    sine.at(q * (block + lane), done, &c, &s);
                    out[lane] = c;
                    out[4 + lane] = -s;
                }
            }
        }
    }
    return static_cast<char*>(dst) + (size_t{8} << halfOrder);
}

void* fftBuildSplitForward(int32_t order, const float* sine, int32_t resolution, void* dst) {
    return buildSplit(order, sine, resolution, dst, true);
}

void* fftBuildSplitInverse(int32_t order, const float* sine, int32_t resolution, void* dst) {
    return buildSplit(order, sine, resolution, dst, false);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
