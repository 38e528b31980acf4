// Extrema of double and int16 vectors, one 128-bit lane layout in every set
// so that the members agree bit for bit, NaN and signed zeros included.

#include <emmintrin.h>

#include <cstring>

#include "kernels/variants/driver.h"
#include "kernels/variants/exact_sums.h"
#include "kernels/variants/reduction.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// m stays when m > x (m < x), else x: maxpd / minpd with m first, so equal
// values and a NaN in either operand give x.
template <bool kMax>
inline __m128d keepOrTake(__m128d m, __m128d x) {
    return kMax ? _mm_max_pd(m, x) : _mm_min_pd(m, x);
}
template <bool kMax>
inline __m128d keepOrTakeLow(__m128d m, __m128d x) {
    return kMax ? _mm_max_sd(m, x) : _mm_min_sd(m, x);
}

// Partial extrema start at src[0] in both lanes; src[0] is passed over when
// src lies 8 or more bytes past a 16-byte boundary. Blocks of eight into
// four two-lane partials (elements 2k, 2k+1 into partial k), combined as
// (p0, p1), (p2, p3), then the two; then four, two and one element into the
// combined value (a single element into lane 0); finally the high lane
// against the low one.
template <bool kMax, Load A>
double doubleExtremum(const char* p, size_t n) {
    const F64Scalars<A> s{p};
    const __m128d first = _mm_set1_pd(lane0(s.one(0)));
    size_t i = (addr(p) & 15) >= 8 ? 1 : 0;
    __m128d m0 = first, m1 = first, m2 = first, m3 = first;
    for (; n - i >= 8; i += 8) {
        m0 = keepOrTake<kMax>(m0, s.pair(i));
        m1 = keepOrTake<kMax>(m1, s.pair(i + 2));
        m2 = keepOrTake<kMax>(m2, s.pair(i + 4));
        m3 = keepOrTake<kMax>(m3, s.pair(i + 6));
    }
    __m128d m = keepOrTake<kMax>(keepOrTake<kMax>(m0, m1), keepOrTake<kMax>(m2, m3));
    if (n - i >= 4) {
        m = keepOrTake<kMax>(m, s.pair(i));
        m = keepOrTake<kMax>(m, s.pair(i + 2));
        i += 4;
    }
    if (n - i >= 2) {
        m = keepOrTake<kMax>(m, s.pair(i));
        i += 2;
    }
    if (n - i >= 1) {
        m = keepOrTakeLow<kMax>(m, s.one(i));
    }
    return lane0(keepOrTakeLow<kMax>(_mm_unpackhi_pd(m, m), m));
}

template <bool kMax>
void doubleExtremumKernel(const double* src, int64_t n, double* out) {
    if (n < 1) {
        return;
    }
    const char* p = reinterpret_cast<const char*>(src);
    const size_t count = static_cast<size_t>(n);
    // Blocks start 16-byte aligned when src is 16-byte aligned or passed
    // over its first element from 8 past a boundary.
    const double m = (addr(p) & 7) == 0 ? doubleExtremum<kMax, Load::kAligned>(p, count)
                                        : doubleExtremum<kMax, Load::kUnaligned>(p, count);
    std::memcpy(out, &m, 8);
}

template <bool kMax>
inline __m128i extremumI16(__m128i a, __m128i b) {
    return kMax ? _mm_max_epi16(a, b) : _mm_min_epi16(a, b);
}

// The eight lanes to one.
template <bool kMax>
inline int16_t reduceI16(__m128i v) {
    v = extremumI16<kMax>(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = extremumI16<kMax>(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    v = extremumI16<kMax>(v, _mm_srli_epi32(v, 16));
    return static_cast<int16_t>(_mm_cvtsi128_si32(v));
}

// n >= 8: the first eight values start every partial; an even src then
// moves on to its 16-byte boundary (what it skips is in the start), an odd
// one keeps its place. Blocks of 32 into four partials, then 16 and 8, and
// a remainder of one to seven by the last eight values once more.
template <bool kMax, Load A>
int16_t int16ExtremumLong(const char* p, size_t n, __m128i start) {
    __m128i m0 = start, m1 = start, m2 = start, m3 = start;
    size_t i = 0;
    for (; n - i >= 32; i += 32) {
        m0 = extremumI16<kMax>(m0, loadInt16s<16, A>(p + 2 * i));
        m1 = extremumI16<kMax>(m1, loadInt16s<16, A>(p + 2 * i + 16));
        m2 = extremumI16<kMax>(m2, loadInt16s<16, A>(p + 2 * i + 32));
        m3 = extremumI16<kMax>(m3, loadInt16s<16, A>(p + 2 * i + 48));
    }
    __m128i m = extremumI16<kMax>(extremumI16<kMax>(m0, m1), extremumI16<kMax>(m2, m3));
    if (n - i >= 16) {
        m = extremumI16<kMax>(m, loadInt16s<16, A>(p + 2 * i));
        m = extremumI16<kMax>(m, loadInt16s<16, A>(p + 2 * i + 16));
        i += 16;
    }
    if (n - i >= 8) {
        m = extremumI16<kMax>(m, loadInt16s<16, A>(p + 2 * i));
        i += 8;
    }
    if (n - i > 0) {
        m = extremumI16<kMax>(m, loadInt16s<16, Load::kUnaligned>(p + 2 * (n - 8)));
    }
    return reduceI16<kMax>(m);
}

template <bool kMax>
void int16ExtremumKernel(const int16_t* src, int64_t n, int16_t* out) {
    if (n < 1) {
        return;
    }
    const char* p = reinterpret_cast<const char*>(src);
    const size_t count = static_cast<size_t>(n);
    int16_t m;
    if (count >= 8) {
        const __m128i start = loadInt16s<16, Load::kUnaligned>(p);
        if ((addr(p) & 1) != 0) {
            m = int16ExtremumLong<kMax, Load::kUnaligned>(p, count, start);
        } else {
            const size_t skip = ((16 - (addr(p) & 15)) & 15) / 2;
            m = int16ExtremumLong<kMax, Load::kAligned>(p + 2 * skip, count - skip, start);
        }
    } else if (count >= 4) {
        m = reduceI16<kMax>(extremumI16<kMax>(loadPiece<8>(p), loadPiece<8>(p + 2 * (count - 4))));
    } else if (count >= 2) {
        m = reduceI16<kMax>(extremumI16<kMax>(loadPiece<4>(p), loadPiece<4>(p + 2 * (count - 2))));
    } else {
        std::memcpy(&m, p, 2);
    }
    std::memcpy(out, &m, 2);
}

} // namespace

void maxDouble(const double* src, int64_t n, double* outMax) {
    const UpperHalvesCleared clean;
    doubleExtremumKernel<true>(src, n, outMax);
}

void minDouble(const double* src, int64_t n, double* outMin) {
    const UpperHalvesCleared clean;
    doubleExtremumKernel<false>(src, n, outMin);
}

void maxInt16(const int16_t* src, int64_t n, int16_t* outMax) {
    const UpperHalvesCleared clean;
    int16ExtremumKernel<true>(src, n, outMax);
}

void minInt16(const int16_t* src, int64_t n, int16_t* outMin) {
    const UpperHalvesCleared clean;
    int16ExtremumKernel<false>(src, n, outMin);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
