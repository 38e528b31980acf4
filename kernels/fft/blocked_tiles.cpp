// Data movement of the blocked path, one source for every set: tiles
// gathered from rows of the array into the work buffer and scattered back,
// the 12-bit bit reversal inside a 64 x 64 tile, the checked copy, and the
// permutation of a whole array tile by tile. Byte offsets are 64-bit.

#include "kernels/fft/fft_blocked.h"
#include "kernels/fft/row_moves.h"
#include "kernels/fft/swap_list_permute.h"
#include "kernels/kernel_sets.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr int64_t kTileRows = 64;
constexpr int64_t kTileValues = 4096;
// Out of place the array is copied in chunks of this many values first
// (Avx and Sse41 from half-order 23; Sse3 always).
constexpr int32_t kCopyFirstHalfOrder = KernelSet::KERNEL_SET == KernelSet::Sse3 ? 0 : 23;
constexpr int64_t kCopyChunkValues = KernelSet::KERNEL_SET == KernelSet::Sse3 ? int64_t{1} << 20 : int64_t{1} << 23;

inline __m128 load16(const float* p, bool aligned) { return aligned ? _mm_load_ps(p) : _mm_loadu_ps(p); }

// Eight complex values (64 bytes) from s to the 16-byte aligned d. The
// 32-byte moves on the tile side are unaligned ones: a tile need not be
// 32-byte aligned, and on one that is they cost the same.
inline void gatherStep(const float* s, float* d, bool aligned) {
#if defined(__AVX__)
    (void)aligned;
    for (int k = 0; k < 16; k += 8) {
        vStore(d + k, _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(s + k)), _mm_loadu_ps(s + k + 4), 1));
    }
#else
    for (int k = 0; k < 16; k += 4) {
        _mm_store_ps(d + k, load16(s + k, aligned));
    }
#endif
}

// Eight complex values from the 16-byte aligned tile s to d, as they stand
// or, with interleave, from planar groups into (re, im) pairs.
inline void scatterStep(const float* s, float* d, bool interleave, bool aligned) {
#if defined(__AVX__)
    (void)aligned;
    if (interleave) {
        const __m256 re = vLoad(s), im = vLoad(s + 8);
        const __m256 lo = _mm256_unpacklo_ps(re, im), hi = _mm256_unpackhi_ps(re, im);
        _mm_storeu_ps(d, _mm256_castps256_ps128(lo));
        _mm_storeu_ps(d + 4, _mm256_castps256_ps128(hi));
        _mm_storeu_ps(d + 8, _mm256_extractf128_ps(lo, 1));
        _mm_storeu_ps(d + 12, _mm256_extractf128_ps(hi, 1));
    } else {
        vStore(d, vLoad(s));
        vStore(d + 8, vLoad(s + 8));
    }
#else
    for (int k = 0; k < 16; k += 8) {
        const __m128 a = _mm_load_ps(s + k), b = _mm_load_ps(s + k + 4);
        if (interleave) {
            put16(d + k, _mm_unpacklo_ps(a, b), aligned);
            put16(d + k + 4, _mm_unpackhi_ps(a, b), aligned);
        } else {
            put16(d + k, a, aligned);
            put16(d + k + 4, b, aligned);
        }
    }
#endif
}

// The strided side of a tile move: rows rowStride complex values apart.
template <class F>
struct TileRows {
    F* p;
    int64_t stride; // floats
    void next() { p += stride; }
    bool aligned() const { return aligned16(p); }
};

struct GatherTileStep {
    void operator()(const TileRows<const float>& rows, int64_t c, float* d, bool aligned) const {
        gatherStep(rows.p + 2 * c, d, aligned);
    }
};

struct ScatterTileStep {
    bool interleave;
    void operator()(const TileRows<float>& rows, int64_t c, const float* s, bool aligned) const {
        scatterStep(s, rows.p + 2 * c, interleave, aligned);
    }
};

} // namespace

void fftGatherTile(const void* src, void* tile, int64_t rowStride, int64_t rows, int32_t columns) {
    const UpperHalvesCleared clean;
    forEachRowStep(TileRows<const float>{static_cast<const float*>(src), 2 * rowStride}, static_cast<float*>(tile),
                   rows, columns, GatherTileStep{});
}

void fftScatterTile(void* dst, const void* tile, int64_t rowStride, int64_t rows, int32_t columns,
                    int32_t interleave) {
    const UpperHalvesCleared clean;
    forEachRowStep(TileRows<float>{static_cast<float*>(dst), 2 * rowStride}, static_cast<const float*>(tile), rows,
                   columns, ScatterTileStep{interleave != 0});
}

// The 8-byte instance of the list permutation at n = 4096: 16-byte runs on
// a 16-byte aligned tile, else single complex values by 8-byte moves (x86
// allows them at any address); the same permutation either way.
void fftTileBitReverse(float* tile, int64_t count, const int32_t* swapPairs) {
    const UpperHalvesCleared clean;
    if (count < 4) {
        return;
    }
    swapListInPlace<ExchangeRuns8, ExchangeElements<ElementMoves<8, 8>>, 16>(tile, kTileValues, swapPairs);
}

KernelStatus fftCheckedCopy(const void* src, void* dst, int32_t bytes) {
    if (src == nullptr || dst == nullptr) {
        return kKernelNullPointer;
    }
    if (bytes < 1) {
        return kKernelBadLength;
    }
#if defined(__AVX__)
    if (bytes < 32768) {
        copyBytes(src, dst, bytes);
    } else {
        copyBytesLarge(src, dst, bytes);
    }
#else
    copyBytes(src, dst, bytes);
#endif
    return kKernelOk;
}

void fftBlockBitReverse(const float* src, float* dst, int32_t n, const int32_t* table, float* work) {
    const int64_t stride = int64_t{1} << (n - 6);
    const int64_t tiles = int64_t{1} << (n - 12);
    const int32_t* swapPairs = table + tiles;
    float* tileA = work;
    float* tileB = work + 2 * kTileValues;
    if (src != dst && n < kCopyFirstHalfOrder) {
        // Each tile from its mirror position in src.
        for (int64_t t = 0; t < tiles; ++t) {
            fftGatherTile(src + 2 * int64_t{table[t]}, tileA, stride, kTileRows, kTileRows);
            fftTileBitReverse(tileA, kTileValues, swapPairs);
            fftScatterTile(dst + 2 * kTileRows * t, tileA, stride, kTileRows, kTileRows, 0);
        }
        return;
    }
    if (src != dst) {
        const int64_t values = int64_t{1} << n;
        for (int64_t v = 0; v < values; v += kCopyChunkValues) {
            fftCheckedCopy(src + 2 * v, dst + 2 * v, static_cast<int32_t>(8 * kCopyChunkValues));
        }
    }
    // In place: each tile with its mirror, from the smaller of the two.
    for (int64_t t = 0; t < tiles; ++t) {
        const int64_t at = kTileRows * t, mirror = table[t];
        if (at > mirror) {
            continue;
        }
        fftGatherTile(dst + 2 * at, tileA, stride, kTileRows, kTileRows);
        fftTileBitReverse(tileA, kTileValues, swapPairs);
        if (at < mirror) {
            fftGatherTile(dst + 2 * mirror, tileB, stride, kTileRows, kTileRows);
            fftTileBitReverse(tileB, kTileValues, swapPairs);
            fftScatterTile(dst + 2 * at, tileB, stride, kTileRows, kTileRows, 0);
        }
        fftScatterTile(dst + 2 * mirror, tileA, stride, kTileRows, kTileRows, 0);
    }
}

} // namespace KERNEL_SET
} // namespace SimdKernels
