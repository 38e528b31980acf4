#pragma once

// Pieces of the permutation tests: arrays of bytes that start at a chosen
// offset from a 16-byte boundary and end just before a guard page, with
// canary bytes everywhere else in their region, and a plain bit-reversal
// loop as the oracle.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/kernels/kernel_test_support.h"

namespace permutetest {

using kerneltest::GuardedRegion;
using kerneltest::kCanary;
using kerneltest::reverseBits;

inline bool hasAvx() { return __builtin_cpu_supports("avx"); }
inline bool hasSse41() { return __builtin_cpu_supports("sse4.1"); }
inline bool always() { return true; }

using kerneltest::log2Of;

// `bytes` bytes whose first byte lies `offset` (mod 16) bytes past a 16-byte
// boundary and whose last byte is followed, after fewer than 16 canary
// bytes, by a guard page; every other byte of the region is a canary. One
// region serves every placement, so large arrays map their pages once.
class GuardedBytes {
public:
    explicit GuardedBytes(size_t bytes, size_t offset = 0) : region_(bytes + 16), bytes_(bytes) { place(offset); }
    char* place(size_t offset) {
        std::memset(region_.base(), kCanary, region_.size());
        p_ = region_.endingAtGuard(bytes_, (region_.size() - bytes_ - offset) & 15);
        return p_;
    }
    char* data() { return p_; }
    const char* data() const { return p_; }
    void load(const std::vector<uint8_t>& v) { std::memcpy(p_, v.data(), bytes_); }
    std::vector<uint8_t> read() const { return std::vector<uint8_t>(p_, p_ + bytes_); }
    bool holds(const std::vector<uint8_t>& v) const { return std::memcmp(p_, v.data(), bytes_) == 0; }
    bool canariesIntact() const {
        const char* base = const_cast<GuardedRegion&>(region_).base();
        return allCanaries(base, p_) && allCanaries(p_ + bytes_, base + region_.size());
    }

private:
    static bool allCanaries(const char* from, const char* to) {
        for (; from < to; ++from) {
            if (static_cast<unsigned char>(*from) != kCanary) return false;
        }
        return true;
    }
    GuardedRegion region_;
    size_t bytes_;
    char* p_ = nullptr;
};

// int32 entries that end at a guard page: the reader may take `readable`
// entries of `full` and no more.
class GuardedTable {
public:
    GuardedTable(const std::vector<int32_t>& full, size_t readable) : bytes_(4 * readable, (16 - 4 * readable % 16) % 16) {
        std::memcpy(bytes_.data(), full.data(), 4 * readable);
    }
    const int32_t* data() const { return reinterpret_cast<const int32_t*>(bytes_.data()); }

private:
    GuardedBytes bytes_;
};

// Element j of `width` bytes: words that name j, signalling and quiet NaN
// patterns among them, so a value that is misplaced, split or converted
// shows.
inline std::vector<uint8_t> indexedElements(size_t n, int width) {
    std::vector<uint8_t> v(n * static_cast<size_t>(width));
    for (size_t j = 0; j < n; ++j) {
        for (int k = 0; k < width / 4; ++k) {
            uint32_t w;
            if (k == 0) {
                const uint32_t i = static_cast<uint32_t>(j);
                w = j % 3 == 0 ? i : j % 3 == 1 ? 0x7F800000u | (i + 1) : 0xFFC00000u | i;
            } else {
                w = 0xFF800000u | static_cast<uint32_t>(4 * j + static_cast<size_t>(k) + 1);
            }
            std::memcpy(&v[j * static_cast<size_t>(width) + 4 * static_cast<size_t>(k)], &w, 4);
        }
    }
    return v;
}

// out[j] = in[bitrev(j)], whole elements.
inline std::vector<uint8_t> bitReversed(const std::vector<uint8_t>& in, size_t n, int width) {
    std::vector<uint8_t> out(in.size());
    const int32_t m = log2Of(static_cast<int64_t>(n));
    const size_t w = static_cast<size_t>(width);
    for (size_t j = 0; j < n; ++j) {
        std::memcpy(&out[j * w], &in[reverseBits(j, m) * w], w);
    }
    return out;
}

// The first element (of `width` bytes) where a differs from b, or the
// element count of b.
inline size_t firstDifferentElement(const char* a, const std::vector<uint8_t>& b, int width) {
    const size_t w = static_cast<size_t>(width);
    if (std::memcmp(a, b.data(), b.size()) == 0) {
        return b.size() / w;
    }
    size_t j = 0;
    while (std::memcmp(a + j * w, &b[j * w], w) == 0) ++j;
    return j;
}

} // namespace permutetest
