#pragma once

// Exact integer accumulation of int16 data. The 16-bit multiply-add gives
// sums of two neighbouring products in 32-bit lanes; what each kind of sum
// needs to stay exact:
//   - pair sums of values (multiply-add with ones, at most 65536 in
//     magnitude) add up in 32-bit lanes and are flushed into 64-bit lanes
//     before a lane could wrap;
//   - pair sums of squares (at most 2^31) fit a 32-bit lane only as an
//     unsigned value and are widened unsigned at once;
//   - pair sums of products lie in -2147418112 .. 2^31, where 2^31 wraps:
//     each is taken minus 1 (which always fits), widened signed at once,
//     and the number of pair sums is added back at the end.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/variants/reduction.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// Two 64-bit lanes: lane 0 += v0 + v2, lane 1 += v1 + v3 of the 32-bit
// lanes of v, sign- or zero-extended.
inline __m128i addWidenedSigned(__m128i acc, __m128i v) {
    const __m128i sign = _mm_srai_epi32(v, 31);
    return _mm_add_epi64(acc, _mm_add_epi64(_mm_unpacklo_epi32(v, sign), _mm_unpackhi_epi32(v, sign)));
}
inline __m128i addWidenedUnsigned(__m128i acc, __m128i v) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_add_epi64(acc, _mm_add_epi64(_mm_unpacklo_epi32(v, zero), _mm_unpackhi_epi32(v, zero)));
}
// Only 32-bit lanes 0 and 1 of v, sign-extended into the two 64-bit lanes.
inline __m128i addWidenedSignedLow(__m128i acc, __m128i v) {
    return _mm_add_epi64(acc, _mm_unpacklo_epi32(v, _mm_srai_epi32(v, 31)));
}

inline int64_t lane0I64(__m128i v) { return _mm_cvtsi128_si64(v); }
inline int64_t lane1I64(__m128i v) { return _mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)); }

// A pair sum of products minus 1, in every 32-bit lane.
inline __m128i offsetPairSums(__m128i products) { return _mm_sub_epi32(products, _mm_set1_epi32(1)); }

inline __m128i onesI16() { return _mm_set1_epi16(1); }

// Int16 values as registers: kBytes (4, 8 or 16) bytes at p, the rest of
// the register zero (zeros add nothing to a multiply-add).
template <size_t kBytes, Load A = Load::kUnaligned>
inline __m128i loadInt16s(const char* p) {
    if constexpr (kBytes == 16) {
        if constexpr (A == Load::kAligned) {
            return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
        } else {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        }
    } else if constexpr (kBytes == 8) {
        int64_t v;
        std::memcpy(&v, p, 8);
        return _mm_cvtsi64_si128(v);
    } else {
        static_assert(kBytes == 4, "piece size");
        int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    }
}

inline int16_t int16At(const char* p, size_t k) {
    int16_t v;
    std::memcpy(&v, p + 2 * k, 2);
    return v;
}

// Values of int16 data before its first 16-byte boundary, or, for an odd
// address, before the first address one byte past a boundary; at most n.
inline size_t int16Head(const void* p, size_t n) {
    const uintptr_t a = addr(p);
    const size_t h = ((16 + (a & 1) - (a & 15)) & 15) / 2;
    return h < n ? h : n;
}

// Walks count int16 values from p as whole registers, kRegs per step, in
// blocks of kFlushValues values with sink.flush() after each block and once
// after the rest; the rest goes by steps, then pieces of 8, 4 and 2 values.
// sink.add(v, r) receives register r of a step (0 for pieces). Returns the
// values taken: count, or count - 1 when count is odd (the last value is
// the caller's).
template <Load A, size_t kRegs, size_t kFlushValues, class Sink>
inline size_t walkInt16(const char* p, size_t count, Sink& sink) {
    constexpr size_t kStep = 8 * kRegs;
    static_assert(kFlushValues % kStep == 0, "blocks of whole steps");
    size_t i = 0;
    for (; count - i >= kFlushValues; ) {
        for (const size_t end = i + kFlushValues; i < end; i += kStep) {
            for (size_t r = 0; r < kRegs; ++r) {
                sink.add(loadInt16s<16, A>(p + 2 * (i + 8 * r)), r);
            }
        }
        sink.flush();
    }
    for (; count - i >= kStep; i += kStep) {
        for (size_t r = 0; r < kRegs; ++r) {
            sink.add(loadInt16s<16, A>(p + 2 * (i + 8 * r)), r);
        }
    }
    if constexpr (kRegs > 1) {
        for (; count - i >= 8; i += 8) {
            sink.add(loadInt16s<16, A>(p + 2 * i), 0);
        }
    }
    if (count - i >= 4) {
        sink.add(loadInt16s<8>(p + 2 * i), 0);
        i += 4;
    }
    if (count - i >= 2) {
        sink.add(loadInt16s<4>(p + 2 * i), 0);
        i += 2;
    }
    sink.flush();
    return i;
}

// Sums of neighbouring values (multiply-add with ones) in two 32-bit
// accumulators, X for even registers of a step and Y for odd ones, flushed
// into 64-bit lanes: lane 0 holds the values at positions 0, 1, 4, 5 mod 8
// of the registers, lane 1 those at 2, 3, 6, 7 (after `arrange`).
template <class Arrange>
struct PairSumSink {
    Arrange arrange;
    __m128i x = _mm_setzero_si128(), y = _mm_setzero_si128();
    __m128i total = _mm_setzero_si128();
    void add(__m128i v, size_t r) {
        const __m128i s = _mm_madd_epi16(arrange(v), onesI16());
        if (r % 2 == 0) {
            x = _mm_add_epi32(x, s);
        } else {
            y = _mm_add_epi32(y, s);
        }
    }
    void flush() {
        total = addWidenedSigned(total, _mm_add_epi32(x, y));
        x = y = _mm_setzero_si128();
    }
    int64_t sum() const { return lane0I64(total) + lane1I64(total); }
};

struct AsLoaded {
    __m128i operator()(__m128i v) const { return v; }
};

// Four interleaved complex int16 values (re0, im0, re1, im1, ...) as (re0,
// re1, im0, im1, re2, re3, im2, im3): a multiply-add then yields (re + re,
// im + im, re + re, im + im).
inline __m128i pairUpParts(__m128i v) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 1, 2, 0)), _MM_SHUFFLE(3, 1, 2, 0));
}
struct PartsPaired {
    __m128i operator()(__m128i v) const { return pairUpParts(v); }
};

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
