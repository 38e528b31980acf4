#pragma once

// The per-set vector layer: one short block per instruction set, selected by
// the flags the source is compiled with. Everything here has internal
// linkage, so the copies built with different flags never meet in the link.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifndef KERNEL_SET
#error "KERNEL_SET names the instruction-set namespace (Avx, Sse41, Sse3)"
#endif

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

inline uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Elements from p up to the next multiple of `align` bytes (p 4-byte aligned).
inline size_t headTo(const void* p, size_t align) {
    return ((align - (addr(p) & (align - 1))) & (align - 1)) / 4;
}

inline float loadBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline uint32_t bitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
inline double loadBits64(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}
inline uint64_t bitsOf64(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

// 128-bit helpers, present in every set (VEX-encoded in Avx).
inline __m128 select4(__m128 mask, __m128 a, __m128 b) {
#if defined(__SSE4_1__)
    return _mm_blendv_ps(b, a, mask);
#else
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
#endif
}
// Element access through memcpy: arrays need not be 4-byte aligned, and a
// misaligned float* must not be dereferenced. Compiles to plain moves.
inline float ld(const float* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}
inline void st(float* p, float v) { std::memcpy(p, &v, 4); }
inline __m128 load1(const float* p) { return _mm_set_ss(ld(p)); }
inline void store1(float* p, __m128 v) { st(p, _mm_cvtss_f32(v)); }
inline __m128 load2(const float* p) {
    double d;
    std::memcpy(&d, p, 8);
    return _mm_castpd_ps(_mm_set_sd(d));
}
inline void store2(float* p, __m128 v) {
    const double d = _mm_cvtsd_f64(_mm_castps_pd(v));
    std::memcpy(p, &d, 8);
}

#if defined(__AVX__)

constexpr int kLanes = 8;
using VF = __m256;
inline VF vLoad(const float* p) { return _mm256_loadu_ps(p); }
inline void vStore(float* p, VF v) { _mm256_storeu_ps(p, v); }
inline VF vLoadA(const float* p) { return _mm256_load_ps(p); }
inline void vStoreA(float* p, VF v) { _mm256_store_ps(p, v); }
inline VF vSet(float x) { return _mm256_set1_ps(x); }
inline VF vZero() { return _mm256_setzero_ps(); }
inline VF vAdd(VF a, VF b) { return _mm256_add_ps(a, b); }
inline VF vSub(VF a, VF b) { return _mm256_sub_ps(a, b); }
inline VF vMul(VF a, VF b) { return _mm256_mul_ps(a, b); }
inline VF vDiv(VF a, VF b) { return _mm256_div_ps(a, b); }
inline VF vAnd(VF a, VF b) { return _mm256_and_ps(a, b); }
inline VF vAndNot(VF a, VF b) { return _mm256_andnot_ps(a, b); }
inline VF vOr(VF a, VF b) { return _mm256_or_ps(a, b); }
inline VF vXor(VF a, VF b) { return _mm256_xor_ps(a, b); }
inline VF vMax(VF a, VF b) { return _mm256_max_ps(a, b); } // a > b ? a : b
inline VF vMin(VF a, VF b) { return _mm256_min_ps(a, b); } // a < b ? a : b
inline VF vGt(VF a, VF b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
inline VF vLt(VF a, VF b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
inline VF vEq(VF a, VF b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
// Bit operations, not vblendvps: the compiler lowers the 256-bit blend
// intrinsic through integer compares that AVX lacks, lane by lane.
inline VF vSelect(VF mask, VF a, VF b) { return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b)); }
inline int vMask(VF v) { return _mm256_movemask_ps(v); }
inline VF vSqrt(VF v) { return _mm256_sqrt_ps(v); }
inline VF vRsqrt(VF v) { return _mm256_rsqrt_ps(v); }
inline VF vRcp(VF v) { return _mm256_rcp_ps(v); }

#else

constexpr int kLanes = 4;
using VF = __m128;
inline VF vLoad(const float* p) { return _mm_loadu_ps(p); }
inline void vStore(float* p, VF v) { _mm_storeu_ps(p, v); }
inline VF vLoadA(const float* p) { return _mm_load_ps(p); }
inline void vStoreA(float* p, VF v) { _mm_store_ps(p, v); }
inline VF vSet(float x) { return _mm_set1_ps(x); }
inline VF vZero() { return _mm_setzero_ps(); }
inline VF vAdd(VF a, VF b) { return _mm_add_ps(a, b); }
inline VF vSub(VF a, VF b) { return _mm_sub_ps(a, b); }
inline VF vMul(VF a, VF b) { return _mm_mul_ps(a, b); }
inline VF vDiv(VF a, VF b) { return _mm_div_ps(a, b); }
inline VF vAnd(VF a, VF b) { return _mm_and_ps(a, b); }
inline VF vAndNot(VF a, VF b) { return _mm_andnot_ps(a, b); }
inline VF vOr(VF a, VF b) { return _mm_or_ps(a, b); }
inline VF vXor(VF a, VF b) { return _mm_xor_ps(a, b); }
inline VF vMax(VF a, VF b) { return _mm_max_ps(a, b); }
inline VF vMin(VF a, VF b) { return _mm_min_ps(a, b); }
inline VF vGt(VF a, VF b) { return _mm_cmpgt_ps(a, b); }
inline VF vLt(VF a, VF b) { return _mm_cmplt_ps(a, b); }
inline VF vEq(VF a, VF b) { return _mm_cmpeq_ps(a, b); }
inline VF vSelect(VF mask, VF a, VF b) { return select4(mask, a, b); }
inline int vMask(VF v) { return _mm_movemask_ps(v); }
inline VF vSqrt(VF v) { return _mm_sqrt_ps(v); }
inline VF vRsqrt(VF v) { return _mm_rsqrt_ps(v); }
inline VF vRcp(VF v) { return _mm_rcp_ps(v); }

#endif

constexpr size_t kVecBytes = kLanes * 4;

// Clears the upper halves of the 256-bit registers when the scope ends, so
// SSE code running after an Avx member pays no transition penalty. The
// compiler inserts this by itself only when optimising (-O2 and up), where
// it also drops the duplicate.
struct UpperHalvesCleared {
    UpperHalvesCleared() = default;
    UpperHalvesCleared(const UpperHalvesCleared&) = delete;
    UpperHalvesCleared& operator=(const UpperHalvesCleared&) = delete;
    ~UpperHalvesCleared() {
#if defined(__AVX__)
        _mm256_zeroupper();
#endif
    }
};

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
