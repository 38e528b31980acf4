// The salience's harmonic sums four lanes wide (baseline x86-64).

#include <emmintrin.h>

#include "engine/features/HarmonicLanes.h"

namespace varnel {

namespace {

struct Sse2Lanes {
    using V = __m128;
    static constexpr int32_t kWidth = 4;
    // Four vectors: their running sums hide each other's latency.
    static constexpr int32_t kLanes = kHarmonicHalf;
    static V zero() { return _mm_setzero_ps(); }
    static V set1(float x) { return _mm_set1_ps(x); }
    static V load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, V v) { _mm_storeu_ps(p, v); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V greater(V a, V b) { return _mm_cmpgt_ps(a, b); }
    static V keepWhere(V mask, V x) { return _mm_and_ps(mask, x); }
    static V select(V mask, V a, V b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
    static V unordered(V a) { return _mm_cmpunord_ps(a, a); }
    static V orMask(V a, V b) { return _mm_or_ps(a, b); }
    static void finish() {}
};

} // namespace

BlockPeak harmonicSumsSse2(const HarmonicBlocks& b)
{
    return harmonicSums<Sse2Lanes>(b);
}

} // namespace varnel
