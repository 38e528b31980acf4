#pragma once

// Bit reversal of n elements along a swap list, written once over element
// width and move policy. With h = n/2, group G(k) (k < n/4) is elements 2k,
// 2k + 1, h + 2k, h + 2k + 1; bitrev sends (top bit t, middle bits k,
// bottom bit l) to (l, bitrev'(k), t), so a group goes whole onto its
// partner G(bitrev'(k)) with its halves crossed, or, self-reversed, only
// exchanges its elements 2k + 1 and h + 2k. The list (fftSwapPairList)
// names group k by the value 4k, twice the index p = 2k of its first
// element: the pairs, a 0 that stands for group 0, the other self-reversed
// groups, a closing 0. Internal linkage inside the set's namespace.

#include <cstddef>
#include <cstdint>

#include "kernels/fft/permute_moves.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// In place, element by element: the groups at p and q exchanged, halves
// crossed (q takes p and h + p, h + q takes p + 1 and h + p + 1).
template <class E>
struct ExchangeElements {
    char* d;
    size_t h;
    void pair(size_t p, size_t q) const {
        const auto a0 = E::get(d, p), a1 = E::get(d, p + 1), b0 = E::get(d, h + p), b1 = E::get(d, h + p + 1);
        const auto c0 = E::get(d, q), c1 = E::get(d, q + 1), e0 = E::get(d, h + q), e1 = E::get(d, h + q + 1);
        E::put(d, q, a0);
        E::put(d, q + 1, b0);
        E::put(d, h + q, a1);
        E::put(d, h + q + 1, b1);
        E::put(d, p, c0);
        E::put(d, p + 1, e0);
        E::put(d, h + p, c1);
        E::put(d, h + p + 1, e1);
    }
    void self(size_t p) const {
        const auto x = E::get(d, p + 1), y = E::get(d, h + p);
        E::put(d, p + 1, y);
        E::put(d, h + p, x);
    }
};

// In place, 4-byte elements on 8-byte aligned data: the runs (p, p + 1)
// and (h + p, h + p + 1) loaded as 8-byte halves and interleaved into (p,
// h + p, p + 1, h + p + 1), whose halves are the partner's two runs.
struct ExchangeRuns4 {
    char* d;
    size_t h;
    float* at(size_t i) const { return reinterpret_cast<float*>(d + 4 * i); }
    __m128 group(size_t p) const { return _mm_unpacklo_ps(load2(at(p)), load2(at(h + p))); }
    void put(size_t q, __m128 g) const {
        store2(at(q), g);
        store2(at(h + q), _mm_movehl_ps(g, g));
    }
    void pair(size_t p, size_t q) const {
        const __m128 a = group(p), c = group(q);
        put(q, a);
        put(p, c);
    }
    void self(size_t p) const { put(p, group(p)); }
};

// In place, 8-byte elements on 16-byte aligned data: each run one aligned
// 16-byte register, recombined by its 8-byte halves.
struct ExchangeRuns8 {
    char* d;
    size_t h;
    float* at(size_t i) const { return reinterpret_cast<float*>(d + 8 * i); }
    void pair(size_t p, size_t q) const {
        float *a = at(p), *b = at(h + p), *c = at(q), *e = at(h + q);
        const __m128 va = _mm_load_ps(a), vb = _mm_load_ps(b), vc = _mm_load_ps(c), ve = _mm_load_ps(e);
        _mm_store_ps(c, _mm_movelh_ps(va, vb));
        _mm_store_ps(e, _mm_movehl_ps(vb, va));
        _mm_store_ps(a, _mm_movelh_ps(vc, ve));
        _mm_store_ps(b, _mm_movehl_ps(ve, vc));
    }
    void self(size_t p) const {
        float *a = at(p), *b = at(h + p);
        const __m128 va = _mm_load_ps(a), vb = _mm_load_ps(b);
        _mm_store_ps(a, _mm_movelh_ps(va, vb));
        _mm_store_ps(b, _mm_movehl_ps(vb, va));
    }
};

// Copy: the group at p of src onto the group at q of dst, halves crossed;
// a pair both ways, a self-reversed group onto itself.
template <class E>
struct CopyGroups {
    const char* s;
    char* d;
    size_t h;
    void group(size_t p, size_t q) const {
        E::put(d, q, E::get(s, p));
        E::put(d, h + q, E::get(s, p + 1));
        E::put(d, q + 1, E::get(s, h + p));
        E::put(d, h + q + 1, E::get(s, h + p + 1));
    }
    void pair(size_t p, size_t q) const {
        group(p, q);
        group(q, p);
    }
    void self(size_t p) const { group(p, p); }
};

// One pass over the list: the pairs up to the 0 that stands for group 0,
// then the self-reversed groups up to the closing 0.
template <class Moves>
inline void walkSwapList(const Moves& moves, const int32_t* list) {
    for (; list[0] > 0; list += 2) {
        moves.pair(static_cast<size_t>(list[0]) / 2, static_cast<size_t>(list[1]) / 2);
    }
    moves.self(0);
    for (++list; list[0] > 0; ++list) {
        moves.self(static_cast<size_t>(list[0]) / 2);
    }
}

// In place: Wide moves on kAlign-byte aligned data, Narrow ones otherwise.
// Below 4 elements the array is its own bit reversal and the list is not
// read.
template <class Wide, class Narrow, uintptr_t kAlign>
inline void swapListInPlace(void* data, int64_t n, const int32_t* list) {
    if (n < 4) {
        return;
    }
    char* d = static_cast<char*>(data);
    const size_t h = static_cast<size_t>(n) / 2;
    if ((addr(data) & (kAlign - 1)) == 0) {
        walkSwapList(Wide{d, h}, list);
    } else {
        walkSwapList(Narrow{d, h}, list);
    }
}

// Copy with the element moves E; below 8 elements directly, without the
// list.
template <class E>
inline void swapListCopy(const void* src, void* dst, int64_t n, const int32_t* list) {
    const char* s = static_cast<const char*>(src);
    char* d = static_cast<char*>(dst);
    if (n < 8) {
        smallBitReverseCopy<E>(s, d, n);
        return;
    }
    walkSwapList(CopyGroups<E>{s, d, static_cast<size_t>(n) / 2}, list);
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
