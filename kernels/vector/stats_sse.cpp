// Summation orders and the long extremum search of the Sse41 and Sse3 sets.

#include "kernels/kernel_sets.h"
#include "kernels/vector/kernels_internal.h"
#include "kernels/vector/simd.h"
#include "kernels/vector/stats_common.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr size_t kMeanBlock = 32768;
constexpr size_t kDevBlock = 1024;
constexpr size_t kSearchBlock = 2048;

inline __m128d widen2(const float* p) { return _mm_cvtps_pd(load2(p)); }
inline double lanesSum(__m128d v) { return _mm_cvtsd_f64(v) + _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

// Every element widened to double: four 2-lane accumulators, 8 per step.
double sumDouble(const float* s, size_t n) {
    __m128d a0 = _mm_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
    size_t i = 0;
    if ((addr(s) & 7) != 0) {
        a0 = _mm_set_sd(ld(s));
        i = 1;
    }
    for (; i + 8 <= n; i += 8) {
        a0 = _mm_add_pd(a0, widen2(s + i));
        a1 = _mm_add_pd(a1, widen2(s + i + 2));
        a2 = _mm_add_pd(a2, widen2(s + i + 4));
        a3 = _mm_add_pd(a3, widen2(s + i + 6));
    }
    a0 = _mm_add_pd(a0, a2);
    a1 = _mm_add_pd(a1, a3);
    if (i + 4 <= n) {
        a0 = _mm_add_pd(a0, widen2(s + i));
        a1 = _mm_add_pd(a1, widen2(s + i + 2));
        i += 4;
    }
    if (i + 2 <= n) {
        a0 = _mm_add_pd(a0, widen2(s + i));
        i += 2;
    }
    if (i < n) {
        a0 = _mm_add_sd(a0, _mm_set_sd(ld(s + i)));
    }
    return lanesSum(_mm_add_pd(a0, a1));
}

// Single-precision partial sums of one block: four 4-lane accumulators, 16
// per step, then 4, 2 and 1 into the first; only then combined as
// (a0 + a2) + (a1 + a3) and folded to lanes 0 + 2 (floats at even offsets)
// and 1 + 3 (odd offsets). The order decides the rounding.
template <bool kAligned>
inline const float* blockSums(const float* b, size_t count, float* even, float* odd) {
    auto load4 = [](const float* p) { return kAligned ? _mm_load_ps(p) : _mm_loadu_ps(p); };
    __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    size_t j = 0;
    for (; j + 16 <= count; j += 16) {
        a0 = _mm_add_ps(a0, load4(b + j));
        a1 = _mm_add_ps(a1, load4(b + j + 4));
        a2 = _mm_add_ps(a2, load4(b + j + 8));
        a3 = _mm_add_ps(a3, load4(b + j + 12));
    }
    for (; j + 4 <= count; j += 4) {
        a0 = _mm_add_ps(a0, load4(b + j));
    }
    if (j + 2 <= count) {
        a0 = _mm_add_ps(a0, load2(b + j));
        j += 2;
    }
    if (j < count) {
        a0 = _mm_add_ss(a0, load1(b + j));
    }
    const __m128 a = _mm_add_ps(_mm_add_ps(a0, a2), _mm_add_ps(a1, a3));
    const __m128 folded = _mm_add_ps(a, _mm_movehl_ps(a, a));
    *even = _mm_cvtss_f32(folded);
    *odd = _mm_cvtss_f32(_mm_shuffle_ps(folded, folded, 1));
    return b + count;
}

// Block sums in double precision: a head of single elements in double until
// src is 16-byte aligned, then blocks of 32768 and a last partial block
// (possibly empty), each block's two float sums widened into a 2-lane total.
double sumBlocked(const float* s, size_t n) {
    double head = 0.0;
    size_t i = 0;
    for (; i < n && (addr(s + i) & 15) != 0; ++i) {
        head += static_cast<double>(ld(s + i));
    }
    const bool aligned = (addr(s + i) & 15) == 0;
    __m128d total = _mm_set_sd(head);
    do {
        const size_t count = n - i < kMeanBlock ? n - i : kMeanBlock;
        float sums[2];
        if (aligned) {
            sumFloatBlockAligned(s + i, static_cast<int32_t>(count), sums);
        } else {
            sumFloatBlock(s + i, static_cast<int32_t>(count), sums);
        }
        total = _mm_add_pd(total, widen2(sums));
        i += count;
    } while (i < n);
    return lanesSum(total);
}

// Sx and Sxx in double, two 2-lane accumulators per sum, 4 per step.
void sumsDouble(const float* s, size_t n, double* sx, double* sxx) {
    __m128d x0 = _mm_setzero_pd(), x1 = x0, q0 = x0, q1 = x0;
    size_t i = 0;
    if ((addr(s) & 7) != 0) {
        x0 = _mm_set_sd(ld(s));
        q0 = _mm_mul_sd(x0, x0);
        i = 1;
    }
    for (; i + 4 <= n; i += 4) {
        const __m128d a = widen2(s + i), b = widen2(s + i + 2);
        x0 = _mm_add_pd(x0, a);
        x1 = _mm_add_pd(x1, b);
        q0 = _mm_add_pd(q0, _mm_mul_pd(a, a));
        q1 = _mm_add_pd(q1, _mm_mul_pd(b, b));
    }
    if (i + 2 <= n) {
        const __m128d a = widen2(s + i);
        x0 = _mm_add_pd(x0, a);
        q0 = _mm_add_pd(q0, _mm_mul_pd(a, a));
        i += 2;
    }
    if (i < n) {
        const __m128d a = _mm_set_sd(ld(s + i));
        x0 = _mm_add_sd(x0, a);
        q0 = _mm_add_sd(q0, _mm_mul_sd(a, a));
    }
    *sx = lanesSum(_mm_add_pd(x0, x1));
    *sxx = lanesSum(_mm_add_pd(q0, q1));
}

// One single-precision value by horizontal adds: (l0 + l1) + (l2 + l3).
inline float fold(__m128 a) {
    const __m128 h = _mm_hadd_ps(a, a);
    return _mm_cvtss_f32(_mm_hadd_ps(h, h));
}

// Squares in single precision inside blocks of 1024; each block folded and
// added into the double total (Sx, Sxx).
void sumsBlocked(const float* s, size_t n, double* sx, double* sxx) {
    double hx = 0.0, hq = 0.0;
    size_t i = 0;
    for (; i < n && (addr(s + i) & 15) != 0; ++i) {
        const double x = ld(s + i);
        hx += x;
        hq += x * x;
    }
    __m128d total = _mm_setr_pd(hx, hq);
    while (i < n) {
        const size_t count = n - i < kDevBlock ? n - i : kDevBlock;
        const float* b = s + i;
        __m128 x0 = _mm_setzero_ps(), x1 = x0, q0 = x0, q1 = x0;
        size_t j = 0;
        for (; j + 8 <= count; j += 8) {
            const __m128 a = _mm_loadu_ps(b + j), c = _mm_loadu_ps(b + j + 4);
            x0 = _mm_add_ps(x0, a);
            x1 = _mm_add_ps(x1, c);
            q0 = _mm_add_ps(q0, _mm_mul_ps(a, a));
            q1 = _mm_add_ps(q1, _mm_mul_ps(c, c));
        }
        if (j + 4 <= count) {
            const __m128 a = _mm_loadu_ps(b + j);
            x0 = _mm_add_ps(x0, a);
            q0 = _mm_add_ps(q0, _mm_mul_ps(a, a));
            j += 4;
        }
        if (j + 2 <= count) {
            const __m128 a = load2(b + j);
            x0 = _mm_add_ps(x0, a);
            q0 = _mm_add_ps(q0, _mm_mul_ps(a, a));
            j += 2;
        }
        if (j < count) {
            const __m128 a = load1(b + j);
            x0 = _mm_add_ss(x0, a);
            q0 = _mm_add_ss(q0, _mm_mul_ss(a, a));
        }
        const __m128 pair = _mm_setr_ps(fold(_mm_add_ps(x0, x1)), fold(_mm_add_ps(q0, q1)), 0.0f, 0.0f);
        total = _mm_add_pd(total, _mm_cvtps_pd(pair));
        i += count;
    }
    *sx = _mm_cvtsd_f64(total);
    *sxx = _mm_cvtsd_f64(_mm_unpackhi_pd(total, total));
}

template <bool kMax>
inline bool better(float x, float m) {
    return kMax ? x > m : x < m;
}

// Extremum of a block (count a multiple of 8) with 4-lane maxima; always
// the bit pattern of one of its elements.
template <bool kMax>
float blockExtremum(const float* b, size_t count) {
    __m128 m0 = _mm_loadu_ps(b), m1 = _mm_loadu_ps(b + 4);
    for (size_t j = 8; j < count; j += 8) {
        m0 = kMax ? _mm_max_ps(m0, _mm_loadu_ps(b + j)) : _mm_min_ps(m0, _mm_loadu_ps(b + j));
        m1 = kMax ? _mm_max_ps(m1, _mm_loadu_ps(b + j + 4)) : _mm_min_ps(m1, _mm_loadu_ps(b + j + 4));
    }
    __m128 m = kMax ? _mm_max_ps(m0, m1) : _mm_min_ps(m0, m1);
    m = kMax ? _mm_max_ps(m, _mm_movehl_ps(m, m)) : _mm_min_ps(m, _mm_movehl_ps(m, m));
    m = kMax ? _mm_max_ss(m, _mm_shuffle_ps(m, m, 1)) : _mm_min_ss(m, _mm_shuffle_ps(m, m, 1));
    return _mm_cvtss_f32(m);
}

// First position in the block holding exactly these bits (integer compare).
size_t positionOf(const float* b, size_t count, float value) {
    const __m128i v = _mm_castps_si128(_mm_set1_ps(value));
    for (size_t j = 0; j < count; j += 4) {
        const int hits = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j)), v)));
        if (hits != 0) {
            // Lowest set lane by tests: the compiler encodes ctz as rep bsf, which
            // newer processors decode as tzcnt, an instruction outside these sets.
            return j + ((hits & 1) ? 0 : (hits & 2) ? 1 : (hits & 4) ? 2 : 3);
        }
    }
    return 0; // not reached: value came from the block
}

template <bool kMax>
void extremumLong(const float* s, size_t n, float* outValue, int32_t* outIndex) {
    float m = ld(s);
    size_t p = 0, i = 0;
    for (; i < n && (addr(s + i) & 15) != 0; ++i) {
        if (better<kMax>(ld(s + i), m)) {
            m = ld(s + i);
            p = i;
        }
    }
    const size_t end = n - (n - i) % 8;
    for (; i < end; i += kSearchBlock) {
        const size_t count = end - i < kSearchBlock ? end - i : kSearchBlock;
        const float b = blockExtremum<kMax>(s + i, count);
        if (better<kMax>(b, m)) {
            m = b;
            p = i + positionOf(s + i, count, b);
        }
    }
    for (i = end; i < n; ++i) {
        if (better<kMax>(ld(s + i), m)) {
            m = ld(s + i);
            p = i;
        }
    }
    *outValue = m;
    *outIndex = static_cast<int32_t>(p);
}

} // namespace

const float* sumFloatBlock(const float* block, int32_t count, float sums[2]) {
    return blockSums<false>(block, static_cast<size_t>(count), &sums[0], &sums[1]);
}

const float* sumFloatBlockAligned(const float* block, int32_t count, float sums[2]) {
    return blockSums<true>(block, static_cast<size_t>(count), &sums[0], &sums[1]);
}

float meanKernel(const float* src, int32_t n, int32_t hint) {
    const size_t count = static_cast<size_t>(n);
    return meanFromSum(hint == 1 ? sumBlocked(src, count) : sumDouble(src, count), n);
}

void stdDevKernel(const float* src, int32_t n, float* out, int32_t hint) {
    const size_t count = static_cast<size_t>(n);
    double sx, sxx;
    if (hint == 1 && (addr(src) & 3) == 0) {
        sumsBlocked(src, count, &sx, &sxx);
    } else if (hint == 1) {
        // Not element-aligned: every element singly in double.
        sx = 0.0;
        sxx = 0.0;
        for (size_t i = 0; i < count; ++i) {
            const double x = ld(src + i);
            sx += x;
            sxx += x * x;
        }
    } else {
        sumsDouble(src, count, &sx, &sxx);
    }
    *out = sampleDeviation(sx, sxx, n);
}

void maxIndexLong(const float* src, int32_t n, float* outValue, int32_t* outIndex) {
    extremumLong<true>(src, static_cast<size_t>(n), outValue, outIndex);
}

void minIndexLong(const float* src, int32_t n, float* outValue, int32_t* outIndex) {
    extremumLong<false>(src, static_cast<size_t>(n), outValue, outIndex);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
