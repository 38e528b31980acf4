// Summation orders and the long extremum search of the Avx set.

#include "kernels/kernel_sets.h"
#include "kernels/vector/kernels_internal.h"
#include "kernels/vector/simd.h"
#include "kernels/vector/stats_common.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr size_t kBlock = 8192;
// Positions travel in float lanes, exact up to 2^24; longer arrays are
// searched in pieces of this size.
constexpr size_t kExactPositions = size_t{1} << 24;

inline __m256i firstLanes(size_t k) {
    const __m256 idx = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_castps_si256(_mm256_cmp_ps(idx, _mm256_set1_ps(static_cast<float>(k)), _CMP_LT_OQ));
}
// The first k (< 8) elements, the other lanes 0; reads only those k.
inline __m256 loadFirst(const float* p, size_t k) { return _mm256_maskload_ps(p, firstLanes(k)); }

// A 128-bit value in the low lanes, the high lanes 0.
inline __m256 lowLanes(__m128 v) { return _mm256_insertf128_ps(_mm256_setzero_ps(), v, 0); }

inline double lanesSum4(__m256d t) {
    const __m128d lo = _mm256_castpd256_pd128(t), hi = _mm256_extractf128_pd(t, 1);
    const __m128d pairs = _mm_add_pd(lo, hi); // lanes 0 + 2, 1 + 3
    return _mm_cvtsd_f64(pairs) + _mm_cvtsd_f64(_mm_unpackhi_pd(pairs, pairs));
}

inline __m256d widenAdd(__m256d total, __m256 v) {
    total = _mm256_add_pd(total, _mm256_cvtps_pd(_mm256_castps256_ps128(v)));
    return _mm256_add_pd(total, _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)));
}

// Double summation: head into lane 0, 8 per step into two 4-lane
// accumulators, combined lane-wise, then (0 + 2) + (1 + 3); rest singly.
double sumDouble(const float* s, size_t n) {
    const UpperHalvesCleared clean;
    const size_t head = headTo(s, 32);
    double sum = 0.0;
    if ((addr(s) & 3) != 0 || n < head + 8) {
        for (size_t i = 0; i < n; ++i) {
            sum += static_cast<double>(ld(s + i));
        }
        return sum;
    }
    size_t i = 0;
    for (; i < head; ++i) {
        sum += static_cast<double>(ld(s + i));
    }
    __m256d a = _mm256_setr_pd(sum, 0.0, 0.0, 0.0), b = _mm256_setzero_pd();
    for (; i + 8 <= n; i += 8) {
        a = _mm256_add_pd(a, _mm256_cvtps_pd(_mm_loadu_ps(s + i)));
        b = _mm256_add_pd(b, _mm256_cvtps_pd(_mm_loadu_ps(s + i + 4)));
    }
    sum = lanesSum4(_mm256_add_pd(a, b));
    for (; i < n; ++i) {
        sum += static_cast<double>(ld(s + i));
    }
    return sum;
}

// Four 8-lane single-precision accumulators of one sum (of x, or of x * x).
template <bool kSquares>
struct BlockSums {
    __m256 a[4];
    void reset() {
        for (auto& v : a) {
            v = _mm256_setzero_ps();
        }
    }
    static __m256 term(__m256 x) { return kSquares ? _mm256_mul_ps(x, x) : x; }
    void add(int k, __m256 x) { a[k] = _mm256_add_ps(a[k], term(x)); }
    // (first + third) + (second + fourth)
    __m256 combined() const { return _mm256_add_ps(_mm256_add_ps(a[0], a[2]), _mm256_add_ps(a[1], a[3])); }
};

// Blocked summation of count elements (no block boundary inside): 32 per
// step, then 16, 8 and a partial group into the first lanes.
template <bool kSquares>
inline void sumPiece(BlockSums<kSquares>& acc, const float* b, size_t count) {
    size_t j = 0;
    for (; j + 32 <= count; j += 32) {
        for (int k = 0; k < 4; ++k) {
            acc.add(k, _mm256_loadu_ps(b + j + 8 * k));
        }
    }
    if (j + 16 <= count) {
        acc.add(0, _mm256_loadu_ps(b + j));
        acc.add(1, _mm256_loadu_ps(b + j + 8));
        j += 16;
    }
    if (j + 8 <= count) {
        acc.add(0, _mm256_loadu_ps(b + j));
        j += 8;
    }
    // Groups of 4, 2 and 1, each into the lowest lanes of the first one.
    if (j + 4 <= count) {
        acc.add(0, lowLanes(_mm_loadu_ps(b + j)));
        j += 4;
    }
    if (j + 2 <= count) {
        acc.add(0, lowLanes(load2(b + j)));
        j += 2;
    }
    if (j < count) {
        acc.add(0, lowLanes(load1(b + j)));
    }
}

// Blocked sums of x (and of x * x when `squares` is set), src 4-byte
// aligned: a head to the 32-byte boundary in single precision into lane 0,
// then blocks of 8192 whose partial sums are widened into 4-lane totals.
template <bool kWithSquares>
void sumsBlocked(const float* s, size_t n, double* sx, double* sxx) {
    const UpperHalvesCleared clean;
    size_t head = headTo(s, 32);
    if (head > n) {
        head = n;
    }
    float hx = 0.0f, hq = 0.0f;
    for (size_t i = 0; i < head; ++i) {
        hx += ld(s + i);
        hq += ld(s + i) * ld(s + i);
    }
    __m256d tx = _mm256_setr_pd(hx, 0.0, 0.0, 0.0), tq = _mm256_setr_pd(hq, 0.0, 0.0, 0.0);
    BlockSums<false> ax;
    BlockSums<true> aq;
    for (size_t i = head; i < n; i += kBlock) {
        const size_t count = n - i < kBlock ? n - i : kBlock;
        ax.reset();
        sumPiece(ax, s + i, count);
        tx = widenAdd(tx, ax.combined());
        if (kWithSquares) {
            aq.reset();
            sumPiece(aq, s + i, count);
            tq = widenAdd(tq, aq.combined());
        }
    }
    *sx = lanesSum4(tx);
    if (kWithSquares) {
        *sxx = lanesSum4(tq);
    }
}

// Double Sx and Sxx: head to 16 bytes, 16 per step into four 4-lane
// accumulators per sum, then 8 and 4 into the first ones, then singly.
void sumsDouble(const float* s, size_t n, double* sx, double* sxx) {
    const UpperHalvesCleared clean;
    double hx = 0.0, hq = 0.0;
    size_t i = 0;
    if ((addr(s) & 3) != 0) {
        for (; i < n; ++i) {
            const double x = ld(s + i);
            hx += x;
            hq += x * x;
        }
        *sx = hx;
        *sxx = hq;
        return;
    }
    for (; i < n && (addr(s + i) & 15) != 0; ++i) {
        const double x = ld(s + i);
        hx += x;
        hq += x * x;
    }
    __m256d x[4], q[4];
    for (int k = 0; k < 4; ++k) {
        x[k] = _mm256_setzero_pd();
        q[k] = _mm256_setzero_pd();
    }
    x[0] = _mm256_setr_pd(hx, 0.0, 0.0, 0.0);
    q[0] = _mm256_setr_pd(hq, 0.0, 0.0, 0.0);
    auto add4 = [&](int k, const float* p) {
        const __m256d v = _mm256_cvtps_pd(_mm_loadu_ps(p));
        x[k] = _mm256_add_pd(x[k], v);
        q[k] = _mm256_add_pd(q[k], _mm256_mul_pd(v, v));
    };
    for (; i + 16 <= n; i += 16) {
        for (int k = 0; k < 4; ++k) {
            add4(k, s + i + 4 * k);
        }
    }
    if (i + 8 <= n) {
        add4(0, s + i);
        add4(1, s + i + 4);
        i += 8;
    }
    if (i + 4 <= n) {
        add4(0, s + i);
        i += 4;
    }
    double rx = lanesSum4(_mm256_add_pd(_mm256_add_pd(x[0], x[1]), _mm256_add_pd(x[2], x[3])));
    double rq = lanesSum4(_mm256_add_pd(_mm256_add_pd(q[0], q[1]), _mm256_add_pd(q[2], q[3])));
    for (; i < n; ++i) {
        const double v = ld(s + i);
        rx += v;
        rq += v * v;
    }
    *sx = rx;
    *sxx = rq;
}

template <bool kMax>
inline __m256 beats(__m256 x, __m256 m) {
    return _mm256_cmp_ps(x, m, kMax ? _CMP_GT_OQ : _CMP_LT_OQ);
}

// One piece of at most 2^24 elements: 8 lanes of (value, position).
template <bool kMax>
void searchPiece(const float* s, size_t n, float* outValue, size_t* outIndex) {
    const UpperHalvesCleared clean;
    __m256 v = _mm256_set1_ps(ld(s)), p = _mm256_setzero_ps();
    // Positions of the current group's lanes, advanced in float (exact
    // below 2^24, the longest piece).
    __m256 at = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 eight = _mm256_set1_ps(8.0f), sixteen = _mm256_set1_ps(16.0f);
    size_t head = (addr(s) & 3) == 0 ? headTo(s, 32) : 0;
    if (head > n) {
        head = n;
    }
    size_t i = 0;
    if (head > 0) {
        const __m256 t = _mm256_and_ps(beats<kMax>(loadFirst(s, head), v), _mm256_castsi256_ps(firstLanes(head)));
        v = vSelect(t, loadFirst(s, head), v);
        p = vSelect(t, at, p);
        at = _mm256_add_ps(at, _mm256_set1_ps(static_cast<float>(head)));
        i = head;
    }
    // 16 per step; the second group of 8 keeps its own lanes so the two
    // chains of compares run side by side, merged by the same rule below.
    __m256 v1 = v, p1 = p, at1 = _mm256_add_ps(at, eight);
    for (; i + 16 <= n; i += 16) {
        const __m256 x0 = _mm256_loadu_ps(s + i), x1 = _mm256_loadu_ps(s + i + 8);
        const __m256 t0 = beats<kMax>(x0, v), t1 = beats<kMax>(x1, v1);
        v = vSelect(t0, x0, v);
        p = vSelect(t0, at, p);
        v1 = vSelect(t1, x1, v1);
        p1 = vSelect(t1, at1, p1);
        at = _mm256_add_ps(at, sixteen);
        at1 = _mm256_add_ps(at1, sixteen);
    }
    const __m256 takeOther = _mm256_or_ps(beats<kMax>(v1, v), _mm256_and_ps(_mm256_cmp_ps(v1, v, _CMP_EQ_OQ),
                                                                           _mm256_cmp_ps(p1, p, _CMP_LT_OQ)));
    v = vSelect(takeOther, v1, v);
    p = vSelect(takeOther, p1, p);
    if (i + 8 <= n) {
        const __m256 x = _mm256_loadu_ps(s + i);
        const __m256 t = beats<kMax>(x, v);
        v = vSelect(t, x, v);
        p = vSelect(t, at, p);
        at = _mm256_add_ps(at, eight);
        i += 8;
    }
    if (i < n) {
        const __m256 x = loadFirst(s + i, n - i);
        const __m256 t = _mm256_and_ps(beats<kMax>(x, v), _mm256_castsi256_ps(firstLanes(n - i)));
        v = vSelect(t, x, v);
        p = vSelect(t, at, p);
    }
    float values[8], positions[8];
    _mm256_storeu_ps(values, v);
    _mm256_storeu_ps(positions, p);
    // Three rounds, lanes 4, 2 and 1 apart: the other lane wins when it is
    // better, or equal at a smaller position.
    for (int d = 4; d >= 1; d /= 2) {
        for (int k = 0; k < d; ++k) {
            const bool other = kMax ? values[k + d] > values[k] : values[k + d] < values[k];
            if (other || (values[k + d] == values[k] && positions[k + d] < positions[k])) {
                values[k] = values[k + d];
                positions[k] = positions[k + d];
            }
        }
    }
    *outValue = values[0];
    *outIndex = static_cast<size_t>(positions[0]);
}

template <bool kMax>
void extremumLong(const float* s, size_t n, float* outValue, int32_t* outIndex) {
    float best = ld(s);
    size_t bestAt = 0;
    for (size_t start = 0; start < n; start += kExactPositions) {
        const size_t count = n - start < kExactPositions ? n - start : kExactPositions;
        float value;
        size_t at;
        searchPiece<kMax>(s + start, count, &value, &at);
        if (start == 0 || (kMax ? value > best : value < best)) {
            best = value;
            bestAt = start + at;
        }
    }
    *outValue = best;
    *outIndex = static_cast<int32_t>(bestAt);
}

} // namespace

float meanKernel(const float* src, int32_t n, int32_t hint) {
    const UpperHalvesCleared clean;
    const size_t count = static_cast<size_t>(n);
    double sum;
    if (hint == 1 && (addr(src) & 3) == 0) {
        double unused;
        sumsBlocked<false>(src, count, &sum, &unused);
    } else {
        sum = sumDouble(src, count);
    }
    return meanFromSum(sum, n);
}

void stdDevKernel(const float* src, int32_t n, float* out, int32_t hint) {
    const UpperHalvesCleared clean;
    const size_t count = static_cast<size_t>(n);
    double sx, sxx;
    if (hint == 1 && (addr(src) & 3) == 0) {
        sumsBlocked<true>(src, count, &sx, &sxx);
    } else {
        sumsDouble(src, count, &sx, &sxx);
    }
    *out = sampleDeviation(sx, sxx, n);
}

void maxIndexLong(const float* src, int32_t n, float* outValue, int32_t* outIndex) {
    const UpperHalvesCleared clean;
    extremumLong<true>(src, static_cast<size_t>(n), outValue, outIndex);
}

void minIndexLong(const float* src, int32_t n, float* outValue, int32_t* outIndex) {
    const UpperHalvesCleared clean;
    extremumLong<false>(src, static_cast<size_t>(n), outValue, outIndex);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
