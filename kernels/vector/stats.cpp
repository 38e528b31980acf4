// Statistics entry points and the kernels all three sets share: the norm,
// the value-only extremum and the short-array extremum search (128-bit code,
// head to the set's vector boundary).

#include "kernels/kernel_sets.h"
#include "kernels/vector/kernels_internal.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// Arrays up to this length go to extremumShort when an index is requested; longer ones go to
// maxIndexLong or minIndexLong.
constexpr size_t kShortSearchMax = 33;

// Sum of squares in single precision, eight lanes in two accumulators; the
// head (a pair, then a single) and the tail go into the first.
float sumOfSquares(const float* s, size_t n) {
    // Both accumulators take the 8-per-step loop; the head and every tail piece go only into a0,
    // and the two are added lane by lane at the end.
    __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps();
    size_t i = 0;
    // A head is peeled only for a 4-byte aligned source; otherwise every element goes through the
    // loops below from i = 0.
    if ((addr(s) & 3) == 0) {
        const size_t head = headTo(s, 16);
        // When the array ends at or before the boundary, no head is taken and the tail steps
        // handle all of it.
        if (head > 0 && n > head) {
            // Bit 1 of head takes a pair and bit 0 a single, so the pair always comes first.
            if (head & 2) {
                const __m128 x = load2(s);
                a0 = _mm_add_ps(a0, _mm_mul_ps(x, x));
                i = 2;
            }
            if (head & 1) {
                const __m128 x = load1(s + i);
                a0 = _mm_add_ss(a0, _mm_mul_ss(x, x));
                ++i;
            }
        }
    }
    for (; i + 8 <= n; i += 8) {
        const __m128 x = _mm_loadu_ps(s + i), y = _mm_loadu_ps(s + i + 4);
        a0 = _mm_add_ps(a0, _mm_mul_ps(x, x));
        a1 = _mm_add_ps(a1, _mm_mul_ps(y, y));
    }
    // At most 7 elements are left here, consumed as 4, 2 and 1.
    if (i + 4 <= n) {
        const __m128 x = _mm_loadu_ps(s + i);
        a0 = _mm_add_ps(a0, _mm_mul_ps(x, x));
        i += 4;
    }
    if (i + 2 <= n) {
        const __m128 x = load2(s + i);
        a0 = _mm_add_ps(a0, _mm_mul_ps(x, x));
        i += 2;
    }
    if (i < n) {
        const __m128 x = load1(s + i);
        a0 = _mm_add_ss(a0, _mm_mul_ss(x, x));
    }
    const __m128 a = _mm_add_ps(a0, a1);
    // The fixed reduction order is (lane 0 + lane 2) + (lane 1 + lane 3).
    const __m128 pairs = _mm_add_ps(a, _mm_movehl_ps(a, a)); // lanes 0 + 2, 1 + 3
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
}

template <bool kMax>
inline bool better(float x, float m) {
    return kMax ? x > m : x < m;
}
// Keeps m when m beats x, takes x otherwise.
template <bool kMax>
inline __m128 keepOrTake(__m128 m, __m128 x) {
    return kMax ? _mm_max_ps(m, x) : _mm_min_ps(m, x);
}

template <bool kMax>
float extremumValue(const float* s, size_t n) {
    // Every lane starts as element 0, so no identity value is needed. Re-reading element 0 in the
    // loops below leaves the result unchanged.
    __m128 m = _mm_set1_ps(ld(s));
    size_t i = 0;
    if ((addr(s) & 3) == 0) {
        for (; i < n && (addr(s + i) & 15) != 0; ++i) {
            m = keepOrTake<kMax>(m, _mm_set1_ps(ld(s + i)));
        }
        // One group of 4 is taken when the position is 16-byte but not 32-byte aligned, so the
        // 16-per-step loop starts on a 32-byte boundary.
        if ((addr(s + i) & 31) != 0 && i + 4 <= n) {
            m = keepOrTake<kMax>(m, _mm_loadu_ps(s + i));
            i += 4;
        }
        // Four independent accumulators, each seeded with the running result, are merged pairwise
        // after the loop.
        __m128 m1 = m, m2 = m, m3 = m;
        for (; i + 16 <= n; i += 16) {
            m = keepOrTake<kMax>(m, _mm_loadu_ps(s + i));
            m1 = keepOrTake<kMax>(m1, _mm_loadu_ps(s + i + 4));
            m2 = keepOrTake<kMax>(m2, _mm_loadu_ps(s + i + 8));
            m3 = keepOrTake<kMax>(m3, _mm_loadu_ps(s + i + 12));
        }
        m = keepOrTake<kMax>(keepOrTake<kMax>(m, m1), keepOrTake<kMax>(m2, m3));
    }
    // This loop also covers the whole array when the source is not 4-byte aligned.
    for (; i + 4 <= n; i += 4) {
        m = keepOrTake<kMax>(m, _mm_loadu_ps(s + i));
    }
    // The four lanes are reduced to lane 0 by combining halves, then lanes 0 and 1.
    m = keepOrTake<kMax>(m, _mm_movehl_ps(m, m));
    m = keepOrTake<kMax>(m, _mm_shuffle_ps(m, m, 1));
    float value = _mm_cvtss_f32(m);
    for (; i < n; ++i) {
        // The 0 to 3 leftover elements are taken singly. value survives only if it strictly beats
        // the element.
        value = better<kMax>(value, ld(s + i)) ? value : ld(s + i);
    }
    return value;
}

// n <= 33: in order, x replaces the extremum exactly when it beats it; the
// middle runs in 8 lanes that are combined to the largest value at the
// smallest position, so the first occurrence wins.
template <bool kMax>
void extremumShort(const float* s, size_t n, float* outValue, int32_t* outIndex) {
    float m = ld(s);
    int32_t p = 0;
    size_t i = 1;
    auto single = [&](size_t k) {
        if (better<kMax>(ld(s + k), m)) {
            m = ld(s + k);
            p = static_cast<int32_t>(k);
        }
    };
    if ((addr(s) & 3) == 0) {
        // Singles run up to the set's vector boundary (kVecBytes).
        for (; i < n && (addr(s + i) & (kVecBytes - 1)) != 0; ++i) {
            single(i);
        }
        if (i + 8 <= n) {
            // All eight lanes start from the head's best (m, p), so the head's result takes part
            // in the final merge.
            __m128 v0 = _mm_set1_ps(m), v1 = v0;
            __m128i p0 = _mm_set1_epi32(p), p1 = p0;
            __m128i pos = _mm_setr_epi32(static_cast<int32_t>(i), static_cast<int32_t>(i + 1),
                                         static_cast<int32_t>(i + 2), static_cast<int32_t>(i + 3));
            const __m128i four = _mm_set1_epi32(4), eight = _mm_set1_epi32(8);
            for (; i + 8 <= n; i += 8) {
                const __m128 x0 = _mm_loadu_ps(s + i), x1 = _mm_loadu_ps(s + i + 4);
                // The compare is strict, so a lane keeps the earliest position of an equal value.
                const __m128 t0 = kMax ? _mm_cmpgt_ps(x0, v0) : _mm_cmplt_ps(x0, v0);
                const __m128 t1 = kMax ? _mm_cmpgt_ps(x1, v1) : _mm_cmplt_ps(x1, v1);
                v0 = select4(t0, x0, v0);
                v1 = select4(t1, x1, v1);
                // The second vector's lanes sit 4 positions after the first's.
                const __m128i q1 = _mm_add_epi32(pos, four);
                p0 = _mm_or_si128(_mm_and_si128(_mm_castps_si128(t0), pos), _mm_andnot_si128(_mm_castps_si128(t0), p0));
                p1 = _mm_or_si128(_mm_and_si128(_mm_castps_si128(t1), q1), _mm_andnot_si128(_mm_castps_si128(t1), p1));
                pos = _mm_add_epi32(pos, eight);
            }
            float values[8];
            int32_t positions[8];
            _mm_storeu_ps(values, v0);
            _mm_storeu_ps(values + 4, v1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(positions), p0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(positions + 4), p1);
            int best = 0;
            for (int k = 1; k < 8; ++k) {
                // A later lane wins only with a better value, or an equal value at a smaller
                // position. Example: lanes holding 7 at positions 12 and 9 give 9.
                if (better<kMax>(values[k], values[best]) ||
                    (values[k] == values[best] && positions[k] < positions[best])) {
                    best = k;
                }
            }
            m = values[best];
            p = positions[best];
        }
    }
    // The tail, or everything after element 0 when the source is unaligned or too short for a
    // group of 8.
    for (; i < n; ++i) {
        single(i);
    }
    *outValue = m;
    *outIndex = p;
}

template <bool kMax>
KernelStatus extremum(const float* src, int32_t n, float* outValue, int32_t* outIndex) {
    if (src == nullptr || outValue == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    const size_t count = static_cast<size_t>(n);
    // A null outIndex selects the value-only search, which finds no position.
    if (outIndex == nullptr) {
        *outValue = extremumValue<kMax>(src, count);
    } else if (count <= kShortSearchMax) {
        extremumShort<kMax>(src, count, outValue, outIndex);
    } else if (kMax) {
        // The original int32 length is passed on, not count.
        maxIndexLong(src, n, outValue, outIndex);
    } else {
        minIndexLong(src, n, outValue, outIndex);
    }
    return kKernelOk;
}

} // namespace

KernelStatus maxIndex(const float* src, int32_t n, float* outMax, int32_t* outIndex) {
    return extremum<true>(src, n, outMax, outIndex);
}

KernelStatus minIndex(const float* src, int32_t n, float* outMin, int32_t* outIndex) {
    return extremum<false>(src, n, outMin, outIndex);
}

KernelStatus normL2(const float* src, int32_t n, float* out) {
    if (src == nullptr || out == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    *out = _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(sumOfSquares(src, static_cast<size_t>(n)))));
    return kKernelOk;
}

KernelStatus mean(const float* src, int32_t n, float* out, int32_t hint) {
    if (src == nullptr || out == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    *out = meanKernel(src, n, hint);
    return kKernelOk;
}

KernelStatus stdDev(const float* src, int32_t n, float* out, int32_t hint) {
    if (src == nullptr || out == nullptr) {
        return kKernelNullPointer;
    }
    // Lengths of 0 and 1 are refused here, so stdDevKernel always receives at least two elements.
    if (n < 2) {
        return kKernelBadLength;
    }
    stdDevKernel(src, n, out, hint);
    return kKernelOk;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
