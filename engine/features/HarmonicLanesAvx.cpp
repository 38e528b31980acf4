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
    static V max(V a, V b) { return _mm256_max_ps(a, b); }
    static V equal(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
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

} // namespace

BlockPeak harmonicSumsAvx(const HarmonicBlocks& b)
{
    return harmonicSums<AvxLanes>(b);
}

void harmonicGroupsAvx(const HarmonicBlocks& b, float* top)
{
    harmonicGroups<AvxLanes>(b, top);
}

int32_t boundedPeakAvx(const HarmonicBlocks& b, float* top, int32_t n, uint32_t* stale)
{
    return boundedPeak<AvxLanes>(b, top, n, stale);
}

} // namespace varnel
