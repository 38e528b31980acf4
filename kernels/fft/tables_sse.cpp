// Set-up tables of the Sse41 and Sse3 real FFT: the twiddles of the
// one-pass kernel (the set's plan) and the two real-split tables (the set's
// bin order). Every cosine and sine is read from a quarter-wave source
// through the quadrant symmetries; nothing here evaluates a trigonometric
// function.

#include "kernels/fft/fft_sse.h"
#include "kernels/fft/table_builders.h"
#include "kernels/fft/plan_sse.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// Bins of the split tables' fine part in the two-level form.
constexpr int32_t kSplitFineBins = 1024;

struct Weight {
    float re, im;
};

// Bin k of a real transform of 2^order points: (cos, -sin) of 2 pi k / N, or
// the forward weight (0.5 cos, 0.5 - 0.5 sin), its second member rounded
// from double.
Weight splitWeight(const SineSource& sine, int32_t order, int64_t k, bool forward) {
    float c, s;
    readSinCos(sine, k, order, &s, &c);
    if (forward) {
        return {0.5f * c, static_cast<float>(0.5 - 0.5 * static_cast<double>(s))};
    }
    return {c, negated(s)};
}

// The weights of one split table's bins (a named type, see real_split_sse.h).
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
    return alignUp32(out);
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
                    readSinCos(sine, q * (block + lane), done, &s, &c);
                    out[lane] = c;
                    out[4 + lane] = negated(s);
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
