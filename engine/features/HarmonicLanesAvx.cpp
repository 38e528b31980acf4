// The salience's harmonic sums eight lanes wide; built with -mavx and called
// only at the AVX level. Plain multiplies and adds (never fused), so the bits
// are those of the four-lane copy.

#include <immintrin.h>

#include "engine/features/HarmonicLanes.h"

namespace varnel {

namespace {

struct AvxLanes {
    using V = __m256;
    static constexpr int32_t kWidth = 8;
    static constexpr int32_t kLanes = kHarmonicBlock;
    static V zero() { return _mm256_setzero_ps(); }
    static V set1(float x) { return _mm256_set1_ps(x); }
    static V load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, V v) { _mm256_storeu_ps(p, v); }
    static V add(V a, V b) { return _mm256_add_ps(a, b); }
    static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static V greater(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static V keepWhere(V mask, V x) { return _mm256_and_ps(mask, x); }
    // and/andnot/or: g++ 12 splits the blend without AVX2.
    static V select(V mask, V a, V b)
    {
        return _mm256_or_ps(_mm256_and_ps(mask, a), _mm256_andnot_ps(mask, b));
    }
    static V unordered(V a) { return _mm256_cmp_ps(a, a, _CMP_UNORD_Q); }
    static V orMask(V a, V b) { return _mm256_or_ps(a, b); }
    // The compiler clears the upper halves only when optimising.
    static void finish() { _mm256_zeroupper(); }
};

} // namespace

BlockPeak harmonicSumsAvx(const HarmonicBlocks& b)
{
    return harmonicSums<AvxLanes>(b);
}

} // namespace varnel
