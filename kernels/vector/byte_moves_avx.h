#pragma once

// The 16- and 32-byte moves and the small word moves of the Avx fills and
// copies on byte pointers: any alignment, except the forms ending in "a"
// (aligned to their width). Internal linkage inside the set's namespace.

#include <immintrin.h>

#include <cstring>

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

inline __m256 ld32(const char* p) { return _mm256_loadu_ps(reinterpret_cast<const float*>(p)); }
inline void st32(char* p, __m256 v) { _mm256_storeu_ps(reinterpret_cast<float*>(p), v); }
inline void st32a(char* p, __m256 v) { _mm256_store_ps(reinterpret_cast<float*>(p), v); }
inline __m128 ld16(const char* p) { return _mm_loadu_ps(reinterpret_cast<const float*>(p)); }
inline __m128 ld16a(const char* p) { return _mm_load_ps(reinterpret_cast<const float*>(p)); }
inline void st16(char* p, __m128 v) { _mm_storeu_ps(reinterpret_cast<float*>(p), v); }
inline void st16a(char* p, __m128 v) { _mm_store_ps(reinterpret_cast<float*>(p), v); }

template <class T>
inline void move(const char* s, char* d) {
    T v;
    std::memcpy(&v, s, sizeof v);
    std::memcpy(d, &v, sizeof v);
}
template <class T>
inline void putZero(char* p) {
    const T zero = 0;
    std::memcpy(p, &zero, sizeof zero);
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
