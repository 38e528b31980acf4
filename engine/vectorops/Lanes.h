#pragma once

// The engine's own vector loops see one vector type with its operations,
// Lanes, whose width follows the flags of the source including this: eight
// floats where it is built with -mavx (called only at the AVX level), four
// (baseline x86-64) elsewhere. Plain multiplies and adds, never fused, so the
// lanes' bits are those of scalar code. Internal linkage: the copies built
// with different flags never meet in the link.

#include <immintrin.h>

#include <cstdint>

// The name of a lane loop's entry point in the copy being built: name##Avx
// in the -mavx objects, name##Sse2 in the baseline ones.
#if defined(__AVX__)
#define VARNEL_LANE_ENTRY(name) name##Avx
#else
#define VARNEL_LANE_ENTRY(name) name##Sse2
#endif

namespace varnel {
namespace {

#if defined(__AVX__)

struct Lanes {
    using V = __m256;
    static constexpr int32_t kWidth = 8;
    static V zero() { return _mm256_setzero_ps(); }
    static V set1(float x) { return _mm256_set1_ps(x); }
    static V load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, V v) { _mm256_storeu_ps(p, v); }
    static V add(V a, V b) { return _mm256_add_ps(a, b); }
    static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static V max(V a, V b) { return _mm256_max_ps(a, b); }
    static V min(V a, V b) { return _mm256_min_ps(a, b); }
    static V abs(V x) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x); }
    static V greater(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static V equal(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
    static V unordered(V a) { return _mm256_cmp_ps(a, a, _CMP_UNORD_Q); }
    static V keepWhere(V mask, V x) { return _mm256_and_ps(mask, x); }
    static V orMask(V a, V b) { return _mm256_or_ps(a, b); }
    // and/andnot/or: g++ 12 splits the blend without AVX2.
    static V select(V mask, V a, V b)
    {
        return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b));
    }
    static int bits(V mask) { return _mm256_movemask_ps(mask); }
    // The largest lane in every lane (no NaN).
    static V spread(V a)
    {
        a = _mm256_max_ps(a, _mm256_permute2f128_ps(a, a, 1));
        a = _mm256_max_ps(a, _mm256_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm256_max_ps(a, _mm256_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)));
    }
    static float first(V a) { return _mm256_cvtss_f32(a); }
    // The compiler clears the upper halves only when optimising.
    static void finish() { _mm256_zeroupper(); }
};

#else

struct Lanes {
    using V = __m128;
    static constexpr int32_t kWidth = 4;
    static V zero() { return _mm_setzero_ps(); }
    static V set1(float x) { return _mm_set1_ps(x); }
    static V load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, V v) { _mm_storeu_ps(p, v); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V max(V a, V b) { return _mm_max_ps(a, b); }
    static V min(V a, V b) { return _mm_min_ps(a, b); }
    static V abs(V x) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), x); }
    static V greater(V a, V b) { return _mm_cmpgt_ps(a, b); }
    static V equal(V a, V b) { return _mm_cmpeq_ps(a, b); }
    static V unordered(V a) { return _mm_cmpunord_ps(a, a); }
    static V keepWhere(V mask, V x) { return _mm_and_ps(mask, x); }
    static V orMask(V a, V b) { return _mm_or_ps(a, b); }
    static V select(V mask, V a, V b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
    static int bits(V mask) { return _mm_movemask_ps(mask); }
    // The largest lane in every lane (no NaN).
    static V spread(V a)
    {
        a = _mm_max_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm_max_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)));
    }
    static float first(V a) { return _mm_cvtss_f32(a); }
    static void finish() {}
};

#endif

} // namespace
} // namespace varnel
