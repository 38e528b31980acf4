// Bit-reversal permutation of n = 2^m complex values in tiles of 16: tile b
// holds positions 4b .. 4b + 3 of each quarter, and the permutation maps it
// as a whole onto tile b' = bitrev_{m-4}(b), value (quarter q, lane l) onto
// (bitrev_2(l), bitrev_2(q)). The table entry e[b] (b < n/16) is the float
// offset of tile b' in quarter 0. SSE2 moves only: every output vector is
// put together from the 64-bit halves of two input vectors, so no value is
// ever split. The Avx copy is the same code, VEX-encoded, and clears the
// upper register halves on return.

#include "kernels/fft/fft_sse.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// The eight vectors of a tile: v[2q] holds lanes 0, 1 and v[2q + 1] lanes 2,
// 3 of quarter q.
struct Tile {
    __m128 v[8];
};

template <bool kAligned>
inline Tile loadTile(const float* p, size_t quarter) {
    Tile t;
    for (size_t q = 0; q < 4; ++q) {
        const float* s = p + q * quarter;
        t.v[2 * q] = kAligned ? _mm_load_ps(s) : _mm_loadu_ps(s);
        t.v[2 * q + 1] = kAligned ? _mm_load_ps(s + 4) : _mm_loadu_ps(s + 4);
    }
    return t;
}

// Quarter Q of the rearranged tile takes lane l = bitrev_2(Q) of every
// source quarter: (q0, q2) in lanes 0, 1 and (q1, q3) in lanes 2, 3.
inline Tile rearrange(const Tile& s) {
    Tile t;
    for (size_t half = 0; half < 2; ++half) {
        const __m128 *q0 = &s.v[half], *q1 = &s.v[2 + half], *q2 = &s.v[4 + half], *q3 = &s.v[6 + half];
        // Lane 2 half (even l) from the low halves, odd l from the high ones.
        const size_t even = half == 0 ? 0 : 2; // destination quarter of lane 2 * half
        const size_t odd = half == 0 ? 4 : 6;  // destination quarter of lane 2 * half + 1
        t.v[even] = _mm_movelh_ps(*q0, *q2);
        t.v[even + 1] = _mm_movelh_ps(*q1, *q3);
        t.v[odd] = _mm_movehl_ps(*q2, *q0);
        t.v[odd + 1] = _mm_movehl_ps(*q3, *q1);
    }
    return t;
}

// Unaligned stores are 8-byte halves (copy member); the in-place member
// stores 16 bytes either way.
enum class StoreKind { kAligned, kUnaligned, kHalves };

template <StoreKind kKind>
inline void putVector(float* p, __m128 v) {
    if (kKind == StoreKind::kAligned) {
        _mm_store_ps(p, v);
    } else if (kKind == StoreKind::kUnaligned) {
        _mm_storeu_ps(p, v);
    } else {
        store2(p, v);
        store2(p + 2, _mm_movehl_ps(v, v));
    }
}

template <StoreKind kKind>
inline void storeTile(float* p, size_t quarter, const Tile& t) {
    for (size_t q = 0; q < 4; ++q) {
        putVector<kKind>(p + q * quarter, t.v[2 * q]);
        putVector<kKind>(p + q * quarter + 4, t.v[2 * q + 1]);
    }
}

// Pairs visited from the last tile down; each pair once, at its smaller
// member.
template <bool kAligned>
void inPlace(float* data, size_t n, const int32_t* e) {
    constexpr StoreKind kKind = kAligned ? StoreKind::kAligned : StoreKind::kUnaligned;
    const size_t quarter = n / 2;
    for (size_t b = n / 16; b-- > 0;) {
        const size_t other = static_cast<size_t>(e[b]);
        float* mine = data + 8 * b;
        if (other < 8 * b) {
            continue;
        }
        if (other == 8 * b) {
            storeTile<kKind>(mine, quarter, rearrange(loadTile<kAligned>(mine, quarter)));
            continue;
        }
        float* theirs = data + other;
        const Tile a = loadTile<kAligned>(mine, quarter);
        const Tile c = loadTile<kAligned>(theirs, quarter);
        storeTile<kKind>(theirs, quarter, rearrange(a));
        storeTile<kKind>(mine, quarter, rearrange(c));
    }
}

// Up to 65536 values the source is read in order (from the last tile
// down) and the writes are scattered; above, the destination is written in
// order (e[b] fetched one step ahead) and the reads are scattered.
template <bool kAligned>
void copy(const float* src, float* dst, size_t n, const int32_t* e) {
    constexpr StoreKind kKind = kAligned ? StoreKind::kAligned : StoreKind::kHalves;
    const size_t quarter = n / 2;
    const size_t tiles = n / 16;
    if (n <= 65536) {
        for (size_t b = tiles; b-- > 0;) {
            storeTile<kKind>(dst + e[b], quarter, rearrange(loadTile<kAligned>(src + 8 * b, quarter)));
        }
        return;
    }
    size_t from = 0;
    for (size_t b = 0; b < tiles; ++b) {
        const Tile t = loadTile<kAligned>(src + from, quarter);
        from = static_cast<size_t>(e[b + 1]);
        storeTile<kKind>(dst + 8 * b, quarter, rearrange(t));
    }
}

} // namespace

void fftBitReverseInPlace(float* data, int64_t n, const int32_t* bitReverse) {
    const UpperHalvesCleared clear;
    if ((addr(data) & 15) == 0) {
        inPlace<true>(data, static_cast<size_t>(n), bitReverse);
    } else {
        inPlace<false>(data, static_cast<size_t>(n), bitReverse);
    }
}

void fftBitReverseCopy(const float* src, float* dst, int64_t n, const int32_t* bitReverse) {
    const UpperHalvesCleared clear;
    if (((addr(src) | addr(dst)) & 15) == 0) {
        copy<true>(src, dst, static_cast<size_t>(n), bitReverse);
    } else {
        copy<false>(src, dst, static_cast<size_t>(n), bitReverse);
    }
}

} // namespace KERNEL_SET
} // namespace SimdKernels
