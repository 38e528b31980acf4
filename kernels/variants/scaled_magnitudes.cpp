// Magnitudes of complex int16 values times 2^-sf as int16, interleaved and
// split: the refined reciprocal-square-root estimate with the scale folded
// into its Newton constant, truncated, then one exact integer test that
// gives the nearest integer (ties to even), limited to 32767. Every set.

#include <initializer_list>

#include "kernels/variants/magnitude_lanes.h"
#include "kernels/variants/select.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// The forms by scale factor: -15..-1, 0, 1..15, and the rule's constant
// results outside.
enum class ScaleForm { kUp, kNone, kDown, kOutside };

struct ScaleConstants {
    int32_t sf;
    __m128 c;      // 0.5 * 2^-sf
    __m128i shift; // 2 |sf|
    __m128i bias;  // 4^(sf - 1) for sf > 0
};

inline ScaleConstants scaleConstants(int32_t sf) {
    ScaleConstants k;
    k.sf = sf;
    const int32_t s = sf < -15 || sf > 15 ? 0 : sf;
    k.c = _mm_set1_ps(powerOfTwoFloat(s + 1));
    k.shift = _mm_cvtsi32_si128(2 * (s < 0 ? -s : s));
    k.bias = _mm_set1_epi32(s > 0 ? int32_t{1} << (2 * s - 2) : 0);
    return k;
}

// Truncated estimates of sqrt(P) 2^-sf for P = re^2 + im^2 of four values.
// P <= 0 (zero, or 2^31 wrapped) takes the fix-up: |float(P)|, and the
// estimate of 3.0 where P is 0.
inline __m128i truncatedRoots(const ScaleConstants& k, __m128i p, bool fix) {
    __m128 x = _mm_cvtepi32_ps(p);
    __m128 estimated = x;
    if (fix) {
        x = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
        estimated = select4(_mm_cmpeq_ps(x, _mm_setzero_ps()), _mm_set1_ps(3.0f), x);
    }
    return _mm_cvttps_epi32(refinedRoot(x, estimated, k.c));
}

inline __m128i squares(__m128i r) { return _mm_madd_epi16(r, r); } // r in 0..32767

// Eight results from the pairs of x0 (values 0-3) and x1 (4-7).
template <ScaleForm kForm> inline __m128i scaledMagnitudes8(const ScaleConstants& k, __m128i x0, __m128i x1) {
    const __m128i p0 = squaredMagnitudesI16(x0), p1 = squaredMagnitudesI16(x1);
    if constexpr (kForm == ScaleForm::kOutside) {
        __m128i r0, r1;
        if (k.sf >= 17) {
            return _mm_setzero_si128();
        }
        if (k.sf == 16) { // 1 where P > 2^30 (unsigned)
            const __m128i flip = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
            const __m128i q = _mm_set1_epi32(static_cast<int32_t>(0xC0000000u));
            r0 = _mm_srli_epi32(_mm_cmpgt_epi32(_mm_xor_si128(p0, flip), q), 31);
            r1 = _mm_srli_epi32(_mm_cmpgt_epi32(_mm_xor_si128(p1, flip), q), 31);
        } else { // sf <= -16: 32767 for every non-zero value
            const __m128i z = _mm_setzero_si128();
            r0 = _mm_andnot_si128(_mm_cmpeq_epi32(p0, z), _mm_set1_epi32(32767));
            r1 = _mm_andnot_si128(_mm_cmpeq_epi32(p1, z), _mm_set1_epi32(32767));
        }
        return _mm_packs_epi32(r0, r1);
    } else {
        const __m128i one = _mm_set1_epi32(1);
        const bool fix = _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi32(p0, one), _mm_cmplt_epi32(p1, one))) != 0;
        const __m128i r0 = truncatedRoots(k, p0, fix), r1 = truncatedRoots(k, p1, fix);
        if constexpr (kForm == ScaleForm::kNone) {
            // q + 1 when P - q > q^2, i.e. sqrt(P) > q + 1/2.
            const __m128i limit = _mm_set1_epi32(32767);
            const __m128i q0 = minI32(r0, limit), q1 = minI32(r1, limit);
            const __m128i u0 = _mm_sub_epi32(q0, _mm_cmpgt_epi32(_mm_sub_epi32(p0, q0), squares(q0)));
            const __m128i u1 = _mm_sub_epi32(q1, _mm_cmpgt_epi32(_mm_sub_epi32(p1, q1), squares(q1)));
            return _mm_packs_epi32(u0, u1); // 32768 saturates to 32767
        } else if constexpr (kForm == ScaleForm::kDown) {
            // r + 1 when P - Q/4 - r Q + (r mod 2) > r^2 Q, Q = 4^sf: above
            // r + 1/2, or on it with r odd.
            const auto up = [&](__m128i p, __m128i r) {
                const __m128i lhs = _mm_add_epi32(_mm_sub_epi32(_mm_sub_epi32(p, k.bias), _mm_sll_epi32(r, k.shift)),
                                                  _mm_and_si128(r, one));
                return _mm_sub_epi32(r, _mm_cmpgt_epi32(lhs, _mm_sll_epi32(squares(r), k.shift)));
            };
            return _mm_packs_epi32(up(p0, r0), up(p1, r1));
        } else {
            // q + 1 when P 4^k - q^2, saturated to int16, exceeds q.
            const __m128i limit = _mm_set1_epi32(32767);
            const __m128i q0 = minI32(r0, limit), q1 = minI32(r1, limit);
            const __m128i d = _mm_packs_epi32(_mm_sub_epi32(_mm_sll_epi32(p0, k.shift), squares(q0)),
                                              _mm_sub_epi32(_mm_sll_epi32(p1, k.shift), squares(q1)));
            const __m128i q = _mm_packs_epi32(q0, q1);
            return _mm_adds_epi16(q, _mm_and_si128(_mm_cmpgt_epi16(d, q), _mm_set1_epi16(1)));
        }
    }
}

inline void storeResults(int16_t* dst, __m128i r, size_t count) {
    switch (count) {
    case 8:
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), r);
        break;
    case 4: {
        const int64_t w = _mm_cvtsi128_si64(r);
        std::memcpy(dst, &w, 8);
        break;
    }
    default: {
        const int32_t w = _mm_cvtsi128_si32(r);
        std::memcpy(dst, &w, 2 * count);
        break;
    }
    }
}

// Interleaved pairs: value i at src + 2 i.
struct InterleavedPairs {
    const int16_t* src;
    bool headDue(size_t i) const { return (addr(src + 2 * i) & 12) != 0; }
    void eight(size_t i, __m128i* x0, __m128i* x1) const {
        *x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
        *x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i + 8));
    }
    // 4, 2 or 1 values repeated across a register.
    __m128i few(size_t i, size_t count) const {
        switch (count) {
        case 4:
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
        case 2: {
            int64_t v;
            std::memcpy(&v, src + 2 * i, 8);
            return _mm_set1_epi64x(v);
        }
        default: {
            int32_t v;
            std::memcpy(&v, src + 2 * i, 4);
            return _mm_set1_epi32(v);
        }
        }
    }
};

// Split parts, interleaved into pairs on loading. The head aligns `lead`;
// which array is which does not change a result.
struct SplitPairs {
    const int16_t* lead;
    const int16_t* other;
    bool headDue(size_t i) const { return (addr(lead + i) & 14) != 0; }
    void eight(size_t i, __m128i* x0, __m128i* x1) const {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lead + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(other + i));
        *x0 = _mm_unpacklo_epi16(a, b);
        *x1 = _mm_unpackhi_epi16(a, b);
    }
    __m128i few(size_t i, size_t count) const {
        int64_t a = 0, b = 0;
        std::memcpy(&a, lead + i, 2 * count);
        std::memcpy(&b, other + i, 2 * count);
        const __m128i pairs = _mm_unpacklo_epi16(_mm_cvtsi64_si128(a), _mm_cvtsi64_si128(b));
        switch (count) {
        case 4:
            return pairs;
        case 2:
            return _mm_unpacklo_epi64(pairs, pairs);
        default:
            return _mm_shuffle_epi32(pairs, 0);
        }
    }
};

// Head values one at a time, eight a step, then 4, 2 and 1.
template <ScaleForm kForm, class Pairs>
void scaledWalk(const Pairs& pairs, int16_t* dst, size_t n, const ScaleConstants& k) {
    size_t i = 0;
    for (; i < n && pairs.headDue(i); ++i) {
        const __m128i x = pairs.few(i, 1);
        storeResults(dst + i, scaledMagnitudes8<kForm>(k, x, x), 1);
    }
    for (; i + 8 <= n; i += 8) {
        __m128i x0, x1;
        pairs.eight(i, &x0, &x1);
        storeResults(dst + i, scaledMagnitudes8<kForm>(k, x0, x1), 8);
    }
    for (size_t count : {size_t{4}, size_t{2}, size_t{1}}) {
        if (n - i >= count) {
            const __m128i x = pairs.few(i, count);
            storeResults(dst + i, scaledMagnitudes8<kForm>(k, x, x), count);
            i += count;
        }
    }
}

template <class Pairs> void scaledMagnitudes(const Pairs& pairs, int16_t* dst, int32_t n, int32_t sf) {
    if (n <= 0) {
        return;
    }
    const ScaleConstants k = scaleConstants(sf);
    const size_t count = static_cast<size_t>(n);
    if (sf < -15 || sf > 15) {
        scaledWalk<ScaleForm::kOutside>(pairs, dst, count, k);
    } else if (sf < 0) {
        scaledWalk<ScaleForm::kUp>(pairs, dst, count, k);
    } else if (sf == 0) {
        scaledWalk<ScaleForm::kNone>(pairs, dst, count, k);
    } else {
        scaledWalk<ScaleForm::kDown>(pairs, dst, count, k);
    }
}

} // namespace

void magnitudeComplexI16Scaled(const int16_t* src, int16_t* dst, int32_t n, int32_t sf) {
    const UpperHalvesCleared clean;
    scaledMagnitudes(InterleavedPairs{src}, dst, n, sf);
}

void magnitudeSplitI16Scaled(const int16_t* re, const int16_t* im, int16_t* dst, int32_t n, int32_t sf) {
    const UpperHalvesCleared clean;
    if ((addr(re) & 3) != 0) {
        scaledMagnitudes(SplitPairs{im, re}, dst, n, sf);
    } else {
        scaledMagnitudes(SplitPairs{re, im}, dst, n, sf);
    }
}

} // namespace KERNEL_SET
} // namespace SimdKernels
