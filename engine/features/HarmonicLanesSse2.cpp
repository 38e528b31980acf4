// The salience's harmonic sums four lanes wide (baseline x86-64).

#include <emmintrin.h>

#include "engine/features/HarmonicLanes.h"

namespace varnel {

namespace {

// The four-lane operations the shared templates take as their parameter; plain multiplies and
// adds, so the sums match the eight-lane copy bit for bit.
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
    // An ordered compare: a lane holding NaN on either side gives false.
    static V greater(V a, V b) { return _mm_cmpgt_ps(a, b); }
    static V keepWhere(V mask, V x) { return _mm_and_ps(mask, x); }
    // Lanes whose mask is all ones take a, the rest take b, since SSE2 has no blend instruction.
    static V select(V mask, V a, V b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
    // All ones only where a is NaN, the one value unordered with itself.
    static V unordered(V a) { return _mm_cmpunord_ps(a, a); }
    static V orMask(V a, V b) { return _mm_or_ps(a, b); }
    static V max(V a, V b) { return _mm_max_ps(a, b); }
    static V equal(V a, V b) { return _mm_cmpeq_ps(a, b); }
    static int bits(V mask) { return _mm_movemask_ps(mask); }
    // The largest lane in every lane (no NaN).
    static V spread(V a)
    {
        // Halves swapped, then neighbours: [1,5,3,2] becomes [3,5,3,5], then [5,5,5,5].
        a = _mm_max_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm_max_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)));
    }
    static float first(V a) { return _mm_cvtss_f32(a); }
    // Nothing to clear: no 256-bit registers are used here.
    static void finish() {}
};

} // namespace

BlockPeak harmonicSumsSse2(const HarmonicBlocks& b)
{
    return harmonicSums<Sse2Lanes>(b);
}

void harmonicGroupsSse2(const HarmonicBlocks& b, float* top)
{
    harmonicGroups<Sse2Lanes>(b, top);
}

int32_t boundedPeakSse2(const HarmonicBlocks& b, float* top, int32_t n, uint32_t* stale)
{
    return boundedPeak<Sse2Lanes>(b, top, n, stale);
}

} // namespace varnel
