// The drivers of the blocked path, one source for every set: the
// bit-reversal permutation into the destination, the inner transforms of
// 2^(n-S) consecutive values (the set's one-pass kernel on bit-reversed
// input, leaving the planar layout, or one more level), then the outer
// passes on column blocks gathered into the work buffer. The twiddles of a
// level's outer passes are read straight through its table, block after
// block; every call of a level starts at the table of its depth.

#include "kernels/fft/fft_blocked.h"
#include "kernels/fft/fft_kernels.h"
#include "kernels/fft/fft_rules.h"
#include "kernels/fft/fft_sse.h"
#include "kernels/fft/roles.h"
#include "kernels/kernel_sets.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// The inner one-pass transforms: the set's kernel on bit-reversed input,
// its result in the planar layout (outInterleaved 0).
constexpr auto kInnerForward = FftRoles::radixForwardBitReversed;
constexpr auto kInnerInverse = FftRoles::radixInverseBitReversed;

template <bool kInverse>
void innerTransform(float* block, int64_t values, const float* twiddles, float* work) {
    (kInverse ? kInnerInverse : kInnerForward)(block, values, twiddles, work, 0);
}

// The permutation below the set's tile threshold (Avx has none): the plain
// bit reversal; out of place Sse3 copies the array first from half-order
// 18 and permutes it in place.
void permuteBelowTileThreshold(const float* src, float* dst, int32_t n, const int32_t* table) {
#if defined(__AVX__)
    (void)src, (void)dst, (void)n, (void)table;
#else
    constexpr int32_t kCopyFirstFrom = KernelSet::KERNEL_SET == KernelSet::Sse3 ? 18 : 32;
    const int64_t values = int64_t{1} << n;
    if (src != dst && n < kCopyFirstFrom) {
        fftBitReverseCopy(src, dst, values, table);
        return;
    }
    if (src != dst) {
        fftCheckedCopy(src, dst, static_cast<int32_t>(8 * values));
    }
    fftBitReverseInPlace(dst, values, table);
#endif
}

const FftSetRules& rules() { return fftSetRules(KernelSet::KERNEL_SET); }

// Not inlined into itself: the depth stays a run-time value (at most 2).
template <bool kInverse>
__attribute__((noinline, noclone)) void level(const FftSpec* spec, float* data, int32_t n, int32_t depth, float* work) {
    const int32_t outerBits = kFftOuterBits[n];
    const int32_t inner = n - outerBits;
    const int64_t columns = int64_t{1} << inner;
    const int64_t rows = int64_t{1} << outerBits;
    const bool scaled = (kInverse ? spec->scaleInverse : spec->scaleForward) != 0;
    const float* innerTwiddles = static_cast<const float*>(spec->twiddles);
    for (int64_t b = 0; b < rows; ++b) {
        float* block = data + 2 * b * columns;
        if (inner > rules().largestInnerHalfOrder) {
            level<kInverse>(spec, block, inner, depth + 1, work);
        } else {
            innerTransform<kInverse>(block, columns, innerTwiddles, work);
            // Scaled before the outer passes: large inputs stay finite.
            if (scaled) {
                mulConst(spec->scale, block, static_cast<int32_t>(2 * columns));
            }
        }
    }
    const int32_t blockColumns = int32_t{1} << (kFftTileBits[n] - outerBits);
    const float* twiddles = static_cast<const float*>(spec->outerTwiddles[depth]);
    for (int64_t d = 0; d < columns; d += blockColumns) {
        fftGatherTile(data + 2 * d, work, columns, rows, blockColumns);
        int32_t width = blockColumns;
        int32_t height = static_cast<int32_t>(rows);
        for (int32_t done = 0; done < outerBits;) {
            if (fftOuterRadix(outerBits - done) == 4) {
                height /= 4;
                if (kInverse) {
                    fftOuterRadix4Inverse(work, width, height, twiddles);
                } else {
                    fftOuterRadix4Forward(work, width, height, twiddles);
                }
                twiddles += (height == 1 ? 2 : 6) * int64_t{width};
                width *= 4;
                done += 2;
            } else {
                height /= 8;
                if (kInverse) {
                    fftOuterRadix8Inverse(work, width, height, twiddles);
                } else {
                    fftOuterRadix8Forward(work, width, height, twiddles);
                }
                twiddles += 14 * int64_t{width};
                width *= 8;
                done += 3;
            }
        }
        // Interleaved at the top; deeper down the level above gathers the
        // planar layout.
        fftScatterTile(data + 2 * d, work, columns, rows, blockColumns, depth == 0 ? 1 : 0);
    }
}

template <bool kInverse>
void transform(const FftSpec* spec, const float* src, float* dst, int32_t n, float* work) {
    if (n >= rules().blockPermutationHalfOrder) {
        fftBlockBitReverse(src, dst, n, spec->bitReverse, work);
    } else {
        permuteBelowTileThreshold(src, dst, n, spec->bitReverse);
    }
    level<kInverse>(spec, dst, n, 0, work);
}

} // namespace

void fftBlockedForward(const FftSpec* spec, const float* src, float* dst, int32_t n, void* work) {
    transform<false>(spec, src, dst, n, static_cast<float*>(work));
}

void fftBlockedInverse(const FftSpec* spec, const float* src, float* dst, int32_t n, void* work) {
    transform<true>(spec, src, dst, n, static_cast<float*>(work));
}

void fftBlockedForwardLevel(const FftSpec* spec, float* data, int32_t n, int32_t depth, void* work) {
    level<false>(spec, data, n, depth, static_cast<float*>(work));
}

void fftBlockedInverseLevel(const FftSpec* spec, float* data, int32_t n, int32_t depth, void* work) {
    level<true>(spec, data, n, depth, static_cast<float*>(work));
}

} // namespace KERNEL_SET
} // namespace SimdKernels
