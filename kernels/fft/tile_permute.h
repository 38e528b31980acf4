#pragma once

// Bit reversal of n elements by 4x4 tiles, written once over element width
// (4, 8 or 16 bytes), with both copy walks and the copy's switch size as
// parameters. The array is four rows of n/4 elements; tile k (k < n/16) is
// columns 4k .. 4k + 3 of every row, and element (row r, column 4k + c)
// goes to (row rev2(c), column 4k' + rev2(r)), rev2 = (0, 2, 1, 3) and k'
// the (log2 n - 4)-bit reversal of k: tile k lands transposed, rows and
// columns in the order 0, 2, 1, 3, on tile k'. The table entry e[k] =
// fftBitReverseTable(log2 n)[k] = 8k' is twice the index of the first
// element of tile k'. Tiles move as 16-byte vectors (and their 8-byte
// halves), SSE2 only; a row of four elements is one, two or four
// registers, and the transpose never splits an element. Internal linkage
// inside the set's namespace.

#include <cstddef>
#include <cstdint>

#include "kernels/fft/permute_moves.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

template <int kBytes>
struct Tile {
    static constexpr int kVectors = kBytes / 4; // per row of four elements
    __m128 v[4][kVectors];
};

template <int kBytes, bool kAligned>
inline Tile<kBytes> loadTile(const char* p, size_t rowBytes) {
    Tile<kBytes> t;
    for (int r = 0; r < 4; ++r) {
        for (int j = 0; j < Tile<kBytes>::kVectors; ++j) {
            const float* s = reinterpret_cast<const float*>(p + r * rowBytes + 16 * j);
            t.v[r][j] = kAligned ? _mm_load_ps(s) : _mm_loadu_ps(s);
        }
    }
    return t;
}

// Unaligned stores are whole 16-byte stores or pairs of 8-byte halves.
enum class TileStore { kAligned, kUnaligned, kHalves };

template <TileStore kStore>
inline void putVector(float* p, __m128 v) {
    if (kStore == TileStore::kAligned) {
        _mm_store_ps(p, v);
    } else if (kStore == TileStore::kUnaligned) {
        _mm_storeu_ps(p, v);
    } else {
        store2(p, v);
        store2(p + 2, _mm_movehl_ps(v, v));
    }
}

template <int kBytes, TileStore kStore>
inline void storeTile(char* p, size_t rowBytes, const Tile<kBytes>& t) {
    for (int r = 0; r < 4; ++r) {
        for (int j = 0; j < Tile<kBytes>::kVectors; ++j) {
            putVector<kStore>(reinterpret_cast<float*>(p + r * rowBytes + 16 * j), t.v[r][j]);
        }
    }
}

// Row rev2(l) of the result is (r0[l], r2[l], r1[l], r3[l]).
inline Tile<4> transpose(const Tile<4>& s) {
    const __m128 a = _mm_unpacklo_ps(s.v[0][0], s.v[2][0]); // r0[0] r2[0] r0[1] r2[1]
    const __m128 b = _mm_unpacklo_ps(s.v[1][0], s.v[3][0]); // r1[0] r3[0] r1[1] r3[1]
    const __m128 c = _mm_unpackhi_ps(s.v[0][0], s.v[2][0]);
    const __m128 d = _mm_unpackhi_ps(s.v[1][0], s.v[3][0]);
    Tile<4> t;
    t.v[0][0] = _mm_movelh_ps(a, b);
    t.v[2][0] = _mm_movehl_ps(b, a);
    t.v[1][0] = _mm_movelh_ps(c, d);
    t.v[3][0] = _mm_movehl_ps(d, c);
    return t;
}

// Vector h of a row holds elements 2h and 2h + 1: even columns come from
// the low halves, odd ones from the high halves.
inline Tile<8> transpose(const Tile<8>& s) {
    Tile<8> t;
    for (int h = 0; h < 2; ++h) {
        const int even = h == 0 ? 0 : 1; // result row of column 2h
        const int odd = h == 0 ? 2 : 3;  // result row of column 2h + 1
        t.v[even][0] = _mm_movelh_ps(s.v[0][h], s.v[2][h]);
        t.v[even][1] = _mm_movelh_ps(s.v[1][h], s.v[3][h]);
        t.v[odd][0] = _mm_movehl_ps(s.v[2][h], s.v[0][h]);
        t.v[odd][1] = _mm_movehl_ps(s.v[3][h], s.v[1][h]);
    }
    return t;
}

// One register per element: the transpose only renames.
inline Tile<16> transpose(const Tile<16>& s) {
    constexpr int kRev2[4] = {0, 2, 1, 3};
    Tile<16> t;
    for (int l = 0; l < 4; ++l) {
        for (int c = 0; c < 4; ++c) {
            t.v[kRev2[l]][c] = s.v[kRev2[c]][l];
        }
    }
    return t;
}

// Pairs visited from the last tile down; each pair once, at its smaller
// member.
template <int kBytes, bool kAligned, TileStore kStore>
void tilesInPlace(char* data, size_t n, const int32_t* e) {
    const size_t row = n / 4 * kBytes;
    for (size_t k = n / 16; k-- > 0;) {
        const size_t other = static_cast<size_t>(e[k]);
        char* mine = data + 4 * k * kBytes;
        if (other < 8 * k) {
            continue;
        }
        if (other == 8 * k) {
            storeTile<kBytes, kStore>(mine, row, transpose(loadTile<kBytes, kAligned>(mine, row)));
            continue;
        }
        char* theirs = data + other / 2 * kBytes;
        const Tile<kBytes> a = loadTile<kBytes, kAligned>(mine, row);
        const Tile<kBytes> c = loadTile<kBytes, kAligned>(theirs, row);
        storeTile<kBytes, kStore>(theirs, row, transpose(a));
        storeTile<kBytes, kStore>(mine, row, transpose(c));
    }
}

// Up to kSwitch elements the source is read in order (from the last tile
// down) and the writes are scattered; above, the destination is written in
// order (e[k] fetched one step ahead, up to e[n/16]) and the reads are
// scattered.
template <int kBytes, bool kAligned, TileStore kStore, int64_t kSwitch>
void tilesCopy(const char* src, char* dst, size_t n, const int32_t* e) {
    const size_t row = n / 4 * kBytes;
    const size_t tiles = n / 16;
    if (n <= static_cast<size_t>(kSwitch)) {
        for (size_t k = tiles; k-- > 0;) {
            storeTile<kBytes, kStore>(dst + static_cast<size_t>(e[k]) / 2 * kBytes, row,
                                      transpose(loadTile<kBytes, kAligned>(src + 4 * k * kBytes, row)));
        }
        return;
    }
    size_t from = 0;
    for (size_t k = 0; k < tiles; ++k) {
        const Tile<kBytes> t = loadTile<kBytes, kAligned>(src + from, row);
        from = static_cast<size_t>(e[k + 1]) / 2 * kBytes;
        storeTile<kBytes, kStore>(dst + 4 * k * kBytes, row, transpose(t));
    }
}

// In place: aligned 16-byte moves on 16-byte aligned data, unaligned ones
// otherwise. Up to 8 elements directly, without the table.
template <int kBytes>
inline void tileBitReverseInPlace(void* data, int64_t n, const int32_t* table) {
    char* d = static_cast<char*>(data);
    if (n <= 8) {
        smallBitReverseInPlace<ElementMoves<kBytes, 4>>(d, n);
    } else if ((addr(data) & 15) == 0) {
        tilesInPlace<kBytes, true, TileStore::kAligned>(d, static_cast<size_t>(n), table);
    } else {
        tilesInPlace<kBytes, false, TileStore::kUnaligned>(d, static_cast<size_t>(n), table);
    }
}

// Copy: aligned moves when src and dst are both 16-byte aligned, else
// unaligned loads and kUnalignedStore stores.
template <int kBytes, int64_t kSwitch, TileStore kUnalignedStore>
inline void tileBitReverseCopy(const void* src, void* dst, int64_t n, const int32_t* table) {
    const char* s = static_cast<const char*>(src);
    char* d = static_cast<char*>(dst);
    if (n <= 8) {
        smallBitReverseCopy<ElementMoves<kBytes, 4>>(s, d, n);
    } else if (((addr(src) | addr(dst)) & 15) == 0) {
        tilesCopy<kBytes, true, TileStore::kAligned, kSwitch>(s, d, static_cast<size_t>(n), table);
    } else {
        tilesCopy<kBytes, false, kUnalignedStore, kSwitch>(s, d, static_cast<size_t>(n), table);
    }
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
