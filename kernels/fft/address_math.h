#pragma once

// Alignment and power-of-two helpers of the FFT code of every set and of
// its set-independent parts. Internal linkage: each object keeps the copy
// built with its own flags.

#include <cstdint>

namespace SimdKernels {
namespace {

// The first 32-byte boundary at or after p.
template <class T>
inline T* alignUp32(T* p) {
    return reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t{31});
}

inline bool aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// log2 of a power of two, by a loop: GCC emits its bit-scan builtins as
// tzcnt, which the SSE levels' processors may lack.
inline int32_t log2Of(int64_t n) {
    int32_t m = 0;
    for (; (int64_t{1} << m) < n; ++m) {
    }
    return m;
}

} // namespace
} // namespace SimdKernels
