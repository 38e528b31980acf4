#pragma once

// Loops of the variant kernels whose structure changes results or whose
// arrays differ in element size (where driver.h does not fit): a head of
// elements up to an alignment of one pointer, whole blocks, and the rest.
// Head and rest run either element by element (each kernel's own single
// form) or as one staged step: the elements are copied into a block-sized
// buffer whose other lanes hold zeros or copies, the block form runs on the
// buffer, and only the real results are copied out. Staging reads and
// writes exactly the caller's bytes, so no step reaches outside the arrays.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// Elements from p until p is a multiple of `align` bytes, at most n. Address
// bits below the element size are ignored, so a pointer that is no multiple
// of its element size still gets a head of at most align / elementBytes.
inline size_t headElements(const void* p, size_t elementBytes, size_t align, size_t n) {
    const uintptr_t mask = (align - 1) & ~static_cast<uintptr_t>(elementBytes - 1);
    size_t h = 0;
    while (h < n && ((addr(p) + h * elementBytes) & mask) != 0) {
        ++h;
    }
    return h;
}

// Elements from p while p is not a multiple of `align` bytes, at most n: a
// pointer that is no multiple of its element size never gets there, and
// all its elements count as head.
inline size_t elementsUntilAligned(const void* p, size_t elementBytes, size_t align, size_t n) {
    return addr(p) % elementBytes != 0 ? n : headElements(p, elementBytes, align, n);
}

// head(0, h), block(i) over whole blocks, rest(i, count) for what remains.
template <size_t kBlock, class Head, class Block, class Rest>
inline void walkBlocks(size_t n, size_t h, const Head& head, const Block& block, const Rest& rest) {
    size_t i = 0;
    if (h > 0) {
        head(size_t{0}, h);
        i = h;
    }
    for (; i + kBlock <= n; i += kBlock) {
        block(i);
    }
    if (i < n) {
        rest(i, n - i);
    }
}

// Kernel::single(i) for the head elements and the rest, Kernel::block(i)
// for whole blocks.
template <size_t kBlock, class Kernel>
inline void blocksBetweenSingles(const Kernel& k, size_t n, size_t head) {
    const auto singles = [&k](size_t i, size_t count) {
        for (size_t e = i; e < i + count; ++e) {
            k.single(e);
        }
    };
    walkBlocks<kBlock>(n, head, singles, [&k](size_t i) { k.block(i); }, singles);
}

enum class Fill { kZeros, kCopies };

// block(a, b, d) over count < kBlock staged elements of sizes kA, kB (0: no
// second source) and kD. The sources are copied in before anything is
// written, so dst may be a source.
template <size_t kBlock, size_t kA, size_t kB, size_t kD, class Block>
inline void stagedStep(const Block& block, const char* a, const char* b, char* d, size_t count, Fill fill) {
    alignas(16) char sa[kBlock * kA];
    alignas(16) char sb[kBlock * (kB > 0 ? kB : 1)];
    alignas(16) char sd[kBlock * kD];
    std::memcpy(sa, a, count * kA);
    if constexpr (kB > 0) {
        std::memcpy(sb, b, count * kB);
    }
    for (size_t k = count; k < kBlock; ++k) {
        if (fill == Fill::kZeros) {
            std::memset(sa + k * kA, 0, kA);
            if constexpr (kB > 0) {
                std::memset(sb + k * kB, 0, kB);
            }
        } else {
            std::memcpy(sa + k * kA, sa + (k % count) * kA, kA);
            if constexpr (kB > 0) {
                std::memcpy(sb + k * kB, sb + (k % count) * kB, kB);
            }
        }
    }
    block(static_cast<const char*>(sa), static_cast<const char*>(sb), static_cast<char*>(sd));
    std::memcpy(d, sd, count * kD);
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
