#pragma once

// Element moves of the bit-reversal permutations (swap_list_permute.h,
// tile_permute.h): an element of 4, 8 or 16 bytes is an opaque unit, moved
// as words of a chosen width and never loaded into a float operation, so
// NaN payloads and signalling NaNs keep their bits. Internal linkage inside
// the set's namespace.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// One element of kBytes bytes as kBytes / kWord words of kWord bytes (4 or
// 8, through memcpy: any address), or, with kWord 16, as one 16-byte
// register, aligned when kAligned.
template <int kBytes, int kWord, bool kAligned = false>
struct ElementMoves {
    static_assert(kWord == 4 || kWord == 8, "4- or 8-byte words");
    static_assert(kBytes % kWord == 0, "whole words");
    using Word = typename std::conditional<kWord == 4, uint32_t, uint64_t>::type;
    static constexpr int kWords = kBytes / kWord;
    struct Value {
        Word w[kWords];
    };
    static Value get(const char* base, size_t i) {
        Value v;
        for (int k = 0; k < kWords; ++k) {
            std::memcpy(&v.w[k], base + i * kBytes + k * kWord, kWord);
        }
        return v;
    }
    static void put(char* base, size_t i, const Value& v) {
        for (int k = 0; k < kWords; ++k) {
            std::memcpy(base + i * kBytes + k * kWord, &v.w[k], kWord);
        }
    }
};

template <bool kAligned>
struct ElementMoves<16, 16, kAligned> {
    using Value = __m128;
    static Value get(const char* base, size_t i) {
        const float* p = reinterpret_cast<const float*>(base + 16 * i);
        return kAligned ? _mm_load_ps(p) : _mm_loadu_ps(p);
    }
    static void put(char* base, size_t i, Value v) {
        float* p = reinterpret_cast<float*>(base + 16 * i);
        if (kAligned) {
            _mm_store_ps(p, v);
        } else {
            _mm_storeu_ps(p, v);
        }
    }
};

// The permutations of n = 1, 2, 4 and 8 elements, written directly:
// out[j] = in[bitrev(j)], bitrev over log2 n bits.
constexpr uint8_t kReverse3[8] = {0, 4, 2, 6, 1, 5, 3, 7};

inline int smallShift(int64_t n) { return n == 1 ? 3 : n == 2 ? 2 : n == 4 ? 1 : 0; }

template <class E>
void smallBitReverseCopy(const char* src, char* dst, int64_t n) {
    const int shift = smallShift(n);
    for (int64_t j = 0; j < n; ++j) {
        E::put(dst, static_cast<size_t>(j), E::get(src, kReverse3[j] >> shift));
    }
}

template <class E>
void smallBitReverseInPlace(char* data, int64_t n) {
    const int shift = smallShift(n);
    for (int64_t j = 0; j < n; ++j) {
        const size_t r = kReverse3[j] >> shift;
        if (static_cast<size_t>(j) < r) {
            const auto a = E::get(data, static_cast<size_t>(j));
            E::put(data, static_cast<size_t>(j), E::get(data, r));
            E::put(data, r, a);
        }
    }
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
