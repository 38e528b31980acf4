// Data movement of the blocked path, one source for every set: tiles
// gathered from rows of the array into the work buffer and scattered back,
// the 12-bit bit reversal inside a 64 x 64 tile, the checked copy, and the
// permutation of a whole array tile by tile. Byte offsets are 64-bit.

#include "kernels/fft/fft_blocked.h"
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

inline bool aligned16(const void* p) { return (addr(p) & 15) == 0; }

inline __m128 load16(const float* p, bool aligned) { return aligned ? _mm_load_ps(p) : _mm_loadu_ps(p); }

// Eight complex values (64 bytes) from s to the aligned d.
inline void gatherStep(const float* s, float* d, bool aligned) {
#if defined(__AVX__)
    (void)aligned;
    for (int k = 0; k < 16; k += 8) {
        vStoreA(d + k, _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(s + k)), _mm_loadu_ps(s + k + 4), 1));
    }
#else
    for (int k = 0; k < 16; k += 4) {
        _mm_store_ps(d + k, load16(s + k, aligned));
    }
#endif
}

// 16 bytes to d, whole when d is 16-byte aligned, else as two 8-byte halves.
inline void put16(float* d, __m128 v, bool aligned) {
    if (aligned) {
        _mm_store_ps(d, v);
    } else {
        _mm_storel_pi(reinterpret_cast<__m64*>(d), v);
        _mm_storeh_pi(reinterpret_cast<__m64*>(d + 2), v);
    }
}

// Eight complex values from the aligned tile s to d, as they stand or, with
// interleave, from planar groups into (re, im) pairs.
inline void scatterStep(const float* s, float* d, bool interleave, bool aligned) {
#if defined(__AVX__)
    (void)aligned;
    if (interleave) {
        const __m256 re = vLoadA(s), im = vLoadA(s + 8);
        const __m256 lo = _mm256_unpacklo_ps(re, im), hi = _mm256_unpackhi_ps(re, im);
        _mm_storeu_ps(d, _mm256_castps256_ps128(lo));
        _mm_storeu_ps(d + 4, _mm256_castps256_ps128(hi));
        _mm_storeu_ps(d + 8, _mm256_extractf128_ps(lo, 1));
        _mm_storeu_ps(d + 12, _mm256_extractf128_ps(hi, 1));
    } else {
        vStore(d, vLoadA(s));
        vStore(d + 8, vLoadA(s + 8));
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

// The moves of a tile permutation: 16-byte vectors recombined by their
// 64-bit halves on a 16-byte aligned tile, single complex values (8-byte
// moves, which x86 allows at any address) otherwise. Both exchange whole
// complex values, so they give the same permutation.
struct VectorMoves {
    // Values 2k, 2k + 1 and 2048 + 2k, 2048 + 2k + 1 of a pair's two
    // groups: the low values of k's two vectors go to r's first, the high
    // ones to r's second, and the other way round.
    static void pair(float* t, int32_t k4, int32_t r4) {
        float *a = t + k4, *b = t + 4096 + k4, *c = t + r4, *d = t + 4096 + r4;
        const __m128 va = _mm_load_ps(a), vb = _mm_load_ps(b), vc = _mm_load_ps(c), vd = _mm_load_ps(d);
        _mm_store_ps(c, _mm_movelh_ps(va, vb));
        _mm_store_ps(d, _mm_movehl_ps(vb, va));
        _mm_store_ps(a, _mm_movelh_ps(vc, vd));
        _mm_store_ps(b, _mm_movehl_ps(vd, vc));
    }
    // Value 2k + 1 with value 2048 + 2k.
    static void self(float* t, int32_t k4) {
        float *a = t + k4, *b = t + 4096 + k4;
        const __m128 va = _mm_load_ps(a), vb = _mm_load_ps(b);
        _mm_store_ps(a, _mm_movelh_ps(va, vb));
        _mm_store_ps(b, _mm_movehl_ps(vb, va));
    }
};

struct ValueMoves {
    static uint64_t get(const float* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    static void put(float* p, uint64_t v) { std::memcpy(p, &v, 8); }
    static void pair(float* t, int32_t k4, int32_t r4) {
        float *a = t + k4, *b = t + 4096 + k4, *c = t + r4, *d = t + 4096 + r4;
        const uint64_t a0 = get(a), a1 = get(a + 2), b0 = get(b), b1 = get(b + 2);
        const uint64_t c0 = get(c), c1 = get(c + 2), d0 = get(d), d1 = get(d + 2);
        put(c, a0);
        put(c + 2, b0);
        put(d, a1);
        put(d + 2, b1);
        put(a, c0);
        put(a + 2, d0);
        put(b, c1);
        put(b + 2, d1);
    }
    static void self(float* t, int32_t k4) {
        const uint64_t x = get(t + k4 + 2), y = get(t + 4096 + k4);
        put(t + k4 + 2, y);
        put(t + 4096 + k4, x);
    }
};

template <class Moves>
void tileBitReverse(float* tile, const int32_t* list) {
    // Pairs of index groups until the 0 that stands for k = 0; then the
    // self-reversed groups from it to the 0 at the end.
    for (; list[0] > 0; list += 2) {
        Moves::pair(tile, list[0], list[1]);
    }
    Moves::self(tile, 0);
    for (++list; list[0] > 0; ++list) {
        Moves::self(tile, list[0]);
    }
}

} // namespace

void fftGatherTile(const void* src, void* tile, int64_t rowStride, int64_t rows, int32_t columns) {
    const UpperHalvesCleared clean;
    const float* s = static_cast<const float*>(src);
    float* d = static_cast<float*>(tile);
    for (int64_t row = 0; row < rows; ++row, s += 2 * rowStride) {
        const bool aligned = aligned16(s);
        for (int64_t c = 0; c < columns; c += 8, d += 16) {
            gatherStep(s + 2 * c, d, aligned);
        }
    }
}

void fftScatterTile(void* dst, const void* tile, int64_t rowStride, int64_t rows, int32_t columns,
                    int32_t interleave) {
    const UpperHalvesCleared clean;
    float* d = static_cast<float*>(dst);
    const float* s = static_cast<const float*>(tile);
    for (int64_t row = 0; row < rows; ++row, d += 2 * rowStride) {
        const bool aligned = aligned16(d);
        for (int64_t c = 0; c < columns; c += 8, s += 16) {
            scatterStep(s, d + 2 * c, interleave != 0, aligned);
        }
    }
}

void fftTileBitReverse(float* tile, int64_t count, const int32_t* swapPairs) {
    const UpperHalvesCleared clean;
    if (count < 4) {
        return;
    }
    if (aligned16(tile)) {
        tileBitReverse<VectorMoves>(tile, swapPairs);
    } else {
        tileBitReverse<ValueMoves>(tile, swapPairs);
    }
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
