// Vector<float>'s lane loops for one width (see VectorLanes.h): built as
// baseline x86-64 and, in the AVX objects, with -mavx.

#include "engine/vectorops/VectorLanes.h"

#include "engine/vectorops/Lanes.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnel {
namespace {

// What the passes need beside Lanes: the floats of one vector widened to two
// vectors of doubles.
#if defined(__AVX__)

struct Extra {
    using D = __m256d;
    static constexpr int32_t kDoubles = 4;
    static D zero() { return _mm256_setzero_pd(); }
    static D low(__m256 x) { return _mm256_cvtps_pd(_mm256_castps256_ps128(x)); }
    static D high(__m256 x) { return _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)); }
    static D add(D a, D b) { return _mm256_add_pd(a, b); }
    static void store(double* p, D v) { _mm256_storeu_pd(p, v); }
};

#else

struct Extra {
    using D = __m128d;
    static constexpr int32_t kDoubles = 2;
    static D zero() { return _mm_setzero_pd(); }
    static D low(__m128 x) { return _mm_cvtps_pd(x); }
    static D high(__m128 x) { return _mm_cvtps_pd(_mm_movehl_ps(x, x)); }
    static D add(D a, D b) { return _mm_add_pd(a, b); }
    static void store(double* p, D v) { _mm_storeu_pd(p, v); }
};

#endif

using L = Lanes;
using V = L::V;
using D = Extra::D;
constexpr int32_t W = L::kWidth;

// Min and max decide the range once no value is NaN; the NaN test is
// separate since min and max drop a NaN depending on operand order.
struct RangeChain {
    V lo = L::zero(), hi = L::zero(), nan = L::zero();
    void take(V x)
    {
        lo = L::min(lo, x);
        hi = L::max(hi, x);
        nan = L::orMask(nan, L::unordered(x));
    }
    void merge(const RangeChain& o)
    {
        lo = L::min(lo, o.lo);
        hi = L::max(hi, o.hi);
        nan = L::orMask(nan, o.nan);
    }
};

RangeSigns rangeSigns(const float* a, int32_t n, float limit)
{
    // Four independent chains: one would wait on each op's latency.
    RangeChain c0, c1, c2, c3;
    int32_t i = 0;
    for (; i + 4 * W <= n; i += 4 * W) {
        c0.take(L::load(a + i));
        c1.take(L::load(a + i + W));
        c2.take(L::load(a + i + 2 * W));
        c3.take(L::load(a + i + 3 * W));
    }
    for (; i + W <= n; i += W)
        c0.take(L::load(a + i));
    c0.merge(c1);
    c2.merge(c3);
    c0.merge(c2);
    const V zero = L::zero();
    const V outside = L::orMask(c0.nan, L::orMask(L::greater(zero, c0.lo), L::greater(c0.hi, L::set1(limit))));
    RangeSigns r{L::bits(outside) == 0, L::bits(L::greater(c0.hi, zero)) != 0};
    L::finish();
    for (; i < n; ++i) {
        r.inRange = r.inRange && a[i] >= 0.0f && a[i] <= limit;
        r.positive = r.positive || a[i] > 0.0f;
    }
    return r;
}

struct AbsSumChain {
    V lo = L::set1(std::numeric_limits<float>::infinity()), hi = L::zero();
    D low = Extra::zero(), high = Extra::zero();
    void take(V x)
    {
        x = L::abs(x);
        hi = L::max(hi, x);
        // Zeros count as +inf for the smallest: |x| == 0 has no bit set.
        const V inf = L::set1(std::numeric_limits<float>::infinity());
        lo = L::min(lo, L::orMask(x, L::keepWhere(L::equal(x, L::zero()), inf)));
        low = Extra::add(low, Extra::low(x));
        high = Extra::add(high, Extra::high(x));
    }
    void merge(const AbsSumChain& o)
    {
        lo = L::min(lo, o.lo);
        hi = L::max(hi, o.hi);
        low = Extra::add(low, o.low);
        high = Extra::add(high, o.high);
    }
};

AbsSumParts absSumParts(const float* a, int32_t n)
{
    AbsSumChain c0, c1;
    int32_t i = 0;
    for (; i + 2 * W <= n; i += 2 * W) {
        c0.take(L::load(a + i));
        c1.take(L::load(a + i + W));
    }
    for (; i + W <= n; i += W)
        c0.take(L::load(a + i));
    c0.merge(c1);
    float los[W], his[W];
    double sums[2 * Extra::kDoubles];
    L::store(los, c0.lo);
    L::store(his, c0.hi);
    Extra::store(sums, c0.low);
    Extra::store(sums + Extra::kDoubles, c0.high);
    L::finish();
    AbsSumParts p{0.0, los[0], his[0]};
    for (int32_t k = 1; k < W; ++k) {
        p.smallest = std::min(p.smallest, los[k]);
        p.largest = std::max(p.largest, his[k]);
    }
    for (double s : sums)
        p.sum += s;
    for (; i < n; ++i) {
        const float x = std::fabs(a[i]);
        p.largest = std::max(p.largest, x);
        if (x != 0.0f)
            p.smallest = std::min(p.smallest, x);
        p.sum += static_cast<double>(x);
    }
    return p;
}

} // namespace

RangeSigns VARNEL_LANE_ENTRY(rangeSigns)(const float* a, int32_t n, float limit)
{
    return rangeSigns(a, n, limit);
}

AbsSumParts VARNEL_LANE_ENTRY(absSumParts)(const float* a, int32_t n)
{
    return absSumParts(a, n);
}

} // namespace varnel
