#pragma once

// The table-driven double logarithm, on the rows of whichever table the
// caller names: every set's lnF64 and lnF64ToF32 read LnReciprocalTable,
// Sse3's lnDouble and lnDoubleToFloat their own LnDoubleTable, whose rows
// hold the same r, tHi and tLo. Included by sources built with
// -frounding-math (the float results round in the current mode).

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernels/vector/ln_core.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

constexpr uint64_t kLn2HighBits = 0x3FE62E42FEFA37FDull; // = T_hi of row 64
constexpr uint64_t kLn2LowBits = 0x3D2EF35793C7672Eull;  // = T_lo of row 64

struct LnDoubleConstants {
    __m128d ln2High = _mm_set1_pd(loadBits64(kLn2HighBits));
    __m128d ln2Low = _mm_set1_pd(loadBits64(kLn2LowBits));
    __m128d p0 = _mm_set1_pd(loadBits64(0xBFE000000000001Bull));
    __m128d p1 = _mm_set1_pd(loadBits64(0x3FD55555555555A9ull));
    __m128d p2 = _mm_set1_pd(loadBits64(0xBFCFFFFFFF201E11ull));
    __m128d p3 = _mm_set1_pd(loadBits64(0x3FC9999998867A5Eull));
    __m128d p4 = _mm_set1_pd(loadBits64(0xBFC555C54DD57D7Cull));
    __m128d p5 = _mm_set1_pd(loadBits64(0x3FC24998090DC54Aull));
    __m128i fraction = _mm_set1_epi64x(0x000FFFFFFFFFFFFFll);
    __m128i one = _mm_set1_epi64x(0x3FF0000000000000ll);
    __m128i highPart = _mm_set1_epi64x(0x7FFFFFFFFFE00000ll);
};

// The upper 32 bits of two doubles in lanes 0 and 1.
inline __m128i upperHalves(__m128i x) { return _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 1, 3, 1)); }

// Lanes that the table method cannot serve: h <= 0 or h >= 0x7FF00000.
inline int doubleSpecials(__m128i x) {
    const __m128i h = upperHalves(x);
    const __m128i ordinary =
        _mm_and_si128(_mm_cmpgt_epi32(h, _mm_setzero_si128()), _mm_cmplt_epi32(h, _mm_set1_epi32(0x7FF00000)));
    return ~_mm_movemask_ps(_mm_castsi128_ps(ordinary)) & 3;
}

// ln of two positive normal (or large subnormal) doubles, r, tHi and tLo
// read from the rows of `table`.
template <class Row> inline __m128d lnTwo(const LnDoubleConstants& c, const Row* table, __m128i x) {
    const __m128i h = upperHalves(x);
    const __m128d e = _mm_cvtepi32_pd(_mm_sub_epi32(_mm_srli_epi32(h, 20), _mm_set1_epi32(1023)));
    const __m128i j = _mm_srli_epi64(_mm_add_epi64(_mm_and_si128(_mm_srli_epi64(x, 41), _mm_set1_epi64x(0x7FF)),
                                                   _mm_set1_epi64x(16)),
                                     5);
    const Row& r0 = table[_mm_cvtsi128_si32(j)];
    const Row& r1 = table[_mm_cvtsi128_si32(_mm_unpackhi_epi64(j, j))];
    const __m128d r = _mm_set_pd(r1.r, r0.r);
    const __m128d tHi = _mm_set_pd(r1.tHi, r0.tHi);
    const __m128d tLo = _mm_set_pd(r1.tLo, r0.tLo);
    const __m128i mBits = _mm_or_si128(_mm_and_si128(x, c.fraction), c.one);
    const __m128d m = _mm_castsi128_pd(mBits);
    const __m128d mHi = _mm_castsi128_pd(_mm_and_si128(mBits, c.highPart));
    const __m128d mLo = _mm_sub_pd(m, mHi);
    const __m128d uHi = _mm_sub_pd(_mm_mul_pd(mHi, r), _mm_set1_pd(1.0)); // exact
    const __m128d uLo = _mm_mul_pd(mLo, r);
    const __m128d u = _mm_add_pd(uLo, uHi);
    const __m128d a = _mm_add_pd(tHi, _mm_mul_pd(c.ln2High, e));
    const __m128d b = _mm_add_pd(tLo, _mm_mul_pd(e, c.ln2Low));
    // Near 1 (A = 0) the small part joins the leading sum.
    const __m128d nearOne = _mm_cmpeq_pd(a, _mm_setzero_pd());
    const __m128d lead = _mm_add_pd(a, uHi);
    const __m128d s = _mm_or_pd(_mm_and_pd(nearOne, _mm_add_pd(lead, uLo)), _mm_andnot_pd(nearOne, lead));
    const __m128d l = _mm_andnot_pd(nearOne, uLo);
    const __m128d z = _mm_mul_pd(u, u);
    const __m128d odd = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(c.p5, z), c.p3), z), c.p1), u);
    const __m128d even = _mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(c.p4, z), c.p2), z), c.p0);
    const __m128d p = _mm_mul_pd(z, _mm_add_pd(odd, even));
    return _mm_add_pd(_mm_add_pd(_mm_add_pd(p, b), l), s);
}

// The special result of x (h <= 0 or h >= 0x7FF00000) as a double, and its
// problem code.
inline double lnDoubleSpecial(uint64_t x, int32_t* code) {
    if (x >> 63) {
        noteLnProblem(code, kLnProblemNegative);
        return loadBits64(0xFFF8000000000000ull);
    }
    if ((x >> 32) == 0) {
        noteLnProblem(code, kLnProblemZero);
        return loadBits64(0xFFF0000000000000ull);
    }
    return loadBits64(x); // +inf, or a NaN with the sign bit clear
}

// Two results (lane 1 unused when one element is left), specials replaced.
template <class Row>
inline __m128d lnDoublePair(const LnDoubleConstants& c, const Row* table, __m128i x, int lanes, int32_t* code) {
    const int special = doubleSpecials(x) & lanes;
    if (special == 0) {
        return lnTwo(c, table, x);
    }
    const __m128i oneBits = _mm_set1_epi64x(0x3FF0000000000000ll);
    const __m128i mask = _mm_set_epi64x((special & 2) ? -1 : 0, (special & 1) ? -1 : 0);
    alignas(16) double out[2];
    alignas(16) uint64_t in[2];
    _mm_store_pd(out, lnTwo(c, table, _mm_or_si128(_mm_and_si128(mask, oneBits), _mm_andnot_si128(mask, x))));
    _mm_store_si128(reinterpret_cast<__m128i*>(in), x);
    for (int k = 0; k < 2; ++k) {
        if ((special >> k) & 1) {
            out[k] = lnDoubleSpecial(in[k], code);
        }
    }
    return _mm_load_pd(out);
}

// Pairs in index order; an odd last element is paired with 1.0.
template <class Row, class Store> int64_t lnDoubles(const Row* table, const double* src, int64_t n, Store store) {
    if (n <= 0) {
        return 0;
    }
    const LnDoubleConstants c;
    int32_t code = 0;
    const size_t count = static_cast<size_t>(n);
    size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        store(i, 2, lnDoublePair(c, table, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), 3, &code));
    }
    if (i < count) {
        uint64_t last;
        std::memcpy(&last, src + i, 8);
        store(i, 1,
              lnDoublePair(c, table, _mm_set_epi64x(0x3FF0000000000000ll, static_cast<int64_t>(last)), 1, &code));
    }
    return code;
}

template <class Row> int64_t lnDoublesToDoubles(const Row* table, const double* src, double* dst, int64_t n) {
    return lnDoubles(table, src, n, [dst](size_t i, int count, __m128d r) {
        if (count == 2) {
            _mm_storeu_pd(dst + i, r);
        } else {
            const double v = _mm_cvtsd_f64(r);
            std::memcpy(dst + i, &v, 8);
        }
    });
}

template <class Row> int64_t lnDoublesToFloats(const Row* table, const double* src, float* dst, int64_t n) {
    return lnDoubles(table, src, n, [dst](size_t i, int count, __m128d r) {
        // Specials convert to their float counterparts (-inf, the NaN
        // 0xFFC00000, +inf, a positive NaN quieted).
        const __m128 f = _mm_cvtpd_ps(r);
        if (count == 2) {
            const double v = _mm_cvtsd_f64(_mm_castps_pd(f));
            std::memcpy(dst + i, &v, 8);
        } else {
            st(dst + i, _mm_cvtss_f32(f));
        }
    });
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels

// Defines the pair of entry points over one table, inside the set's
// namespace: toDoubles(src, dst, n) and toFloats(src, dst, n).
#define SIMDKERNELS_DEFINE_LN_DOUBLES(toDoubles, toFloats, table)                                                      \
    int64_t toDoubles(const double* src, double* dst, int64_t n) {                                                     \
        const UpperHalvesCleared clean;                                                                                \
        return lnDoublesToDoubles(table, src, dst, n);                                                                 \
    }                                                                                                                  \
    int64_t toFloats(const double* src, float* dst, int64_t n) {                                                       \
        const UpperHalvesCleared clean;                                                                                \
        return lnDoublesToFloats(table, src, dst, n);                                                                  \
    }
