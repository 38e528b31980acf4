// Norms of int16, float and double vectors and of differences of two:
// infinity norms, L1 norms and sums of squares (no root). The float and
// double results follow their lane assignment (reduce.h); the integer
// results are exact (normL1I16 modulo 2^32). Every set.

#include "kernels/variants/reduce.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// ---- floating point ----------------------------------------------------------

constexpr ReducePlan kFloatPlan{};
// Used only by normL1: the four lane sums s0..s3 are combined low pair first, so its float result
// may differ in the last bits from normDiffL1 and the other float sums, which combine under
// kFloatPlan.
constexpr ReducePlan kFloatL1Plan = [] {
    ReducePlan p;
    p.lowPairFirst = true; // (s0 + s2) + (s1 + s3)
    return p;
}();
// All six double kernels share this plan, so their head handling is identical; only the lane
// combination and the per-element map differ.
constexpr ReducePlan kDoublePlan = [] {
    ReducePlan p;
    p.head = ReducePlan::Head::kOneIfEightModSixteen;
    return p;
}();

// Per-element map for the Inf and L1 norms: clearing the sign bit gives |x| for every input, so -0
// becomes +0, -inf becomes +inf and a NaN keeps its payload; the two-argument forms round a - b
// first, so a difference of two large finite values can become +inf.
struct Magnitude {
    __m128 operator()(__m128 x) const { return _mm_andnot_ps(_mm_set1_ps(-0.0f), x); }
    __m128d operator()(__m128d x) const { return _mm_andnot_pd(_mm_set1_pd(-0.0), x); }
    __m128 operator()(__m128 a, __m128 b) const { return (*this)(_mm_sub_ps(a, b)); }
    __m128d operator()(__m128d a, __m128d b) const { return (*this)(_mm_sub_pd(a, b)); }
};
// Per-element map for the squared L2 norms: the difference is rounded before it is squared, and
// there is no one-argument float form, so only the double kernel squares a single source.
struct Square {
    __m128d operator()(__m128d x) const { return _mm_mul_pd(x, x); }
    __m128 operator()(__m128 a, __m128 b) const {
        const __m128 d = _mm_sub_ps(a, b);
        return _mm_mul_ps(d, d);
    }
    __m128d operator()(__m128d a, __m128d b) const {
        const __m128d d = _mm_sub_pd(a, b);
        return _mm_mul_pd(d, d);
    }
};

// Writes through memcpy, so out needs no alignment.
template <class T> void put(T* out, T v) { std::memcpy(out, &v, sizeof v); }

// ---- int16 ---------------------------------------------------------------------

inline __m128i load8(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// Reads one element through memcpy with no alignment requirement and sign-extends it to int32.
inline int32_t at(const int16_t* p, size_t i) {
    int16_t v;
    std::memcpy(&v, p + i, 2);
    return v;
}

// |a - b| of eight pairs as unsigned 16-bit values: both biased to offset
// form, then the two saturating differences.
inline __m128i absDifference(__m128i a, __m128i b) {
    // Flipping the top bit maps -32768..32767 onto 0..65535 in the same order; one saturating
    // difference is then 0 and the other the distance, e.g. a = -3, b = 5 gives x = 32765, y =
    // 32773, so 0 | 8 = 8.
    const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    const __m128i x = _mm_xor_si128(a, bias), y = _mm_xor_si128(b, bias);
    return _mm_or_si128(_mm_subs_epu16(x, y), _mm_subs_epu16(y, x));
}

// Unsigned 16-bit maximum by a saturating subtract and add.
inline __m128i maxU16(__m128i m, __m128i d) { return _mm_adds_epu16(_mm_subs_epu16(m, d), d); }

// Sum of the four 32-bit lanes, zero-extended.
inline uint64_t laneSum(__m128i v) {
    alignas(16) uint32_t l[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(l), v);
    // Widened before adding, so four lanes of up to 2^32 - 1 cannot wrap.
    return uint64_t{l[0]} + l[1] + l[2] + l[3];
}
inline uint64_t laneSum64(__m128i v) {
    alignas(16) uint64_t l[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(l), v);
    return l[0] + l[1];
}

// Zero-extended u32 lanes of v added into two u64 lanes.
inline __m128i widenAdd(__m128i acc, __m128i v) {
    const __m128i z = _mm_setzero_si128();
    // Lane pairs (l0, l1) and (l2, l3) are zero-extended and added, giving (l0 + l2, l1 + l3) in
    // the two 64-bit lanes.
    return _mm_add_epi64(acc, _mm_add_epi64(_mm_unpacklo_epi32(v, z), _mm_unpackhi_epi32(v, z)));
}

// A lane of the difference sums takes two differences of at most 65535 a
// step: 2^15 steps stay below 2^32.
constexpr size_t kDiffL1Flush = size_t{1} << 15;

} // namespace

// The float and double kernels differ only in element type, lane combination, plan and per-element
// map; each result is stored through put, so out may be unaligned.
void normInf(const float* src, uint32_t n, float* out) {
    const UpperHalvesCleared clean;
    put(out, reduceLanes<float, MaxLanes>(kFloatPlan, Magnitude{}, src, n));
}
void normL1(const float* src, uint32_t n, float* out) {
    const UpperHalvesCleared clean;
    put(out, reduceLanes<float, AddLanes>(kFloatL1Plan, Magnitude{}, src, n));
}
void normDiffInf(const float* a, const float* b, uint32_t n, float* out) {
    const UpperHalvesCleared clean;
    put(out, reduceLanes<float, MaxLanes>(kFloatPlan, Magnitude{}, a, b, n));
}
void normDiffL1(const float* a, const float* b, uint32_t n, float* out) {
    const UpperHalvesCleared clean;
    put(out, reduceLanes<float, AddLanes>(kFloatPlan, Magnitude{}, a, b, n));
}
void normDiffL2Squared(const float* a, const float* b, uint32_t n, float* out) {
    const UpperHalvesCleared clean;
    put(out, reduceLanes<float, AddLanes>(kFloatPlan, Square{}, a, b, n));
}
void normInfF64(const double* x, uint32_t n, double* out) {
    const UpperHalvesCleared clean;
    put(out, reduceLanes<double, MaxLanes>(kDoublePlan, Magnitude{}, x, n));
}
void normL1F64(const double* x, uint32_t n, double* out) {
    const UpperHalvesCleared clean;
    put(out, reduceLanes<double, AddLanes>(kDoublePlan, Magnitude{}, x, n));
}
void normL2SquaredF64(const double* x, uint32_t n, double* out) {
    const UpperHalvesCleared clean;
    put(out, reduceLanes<double, AddLanes>(kDoublePlan, Square{}, x, n));
}
void normDiffInfF64(const double* a, const double* b, uint32_t n, double* out) {
    const UpperHalvesCleared clean;
    put(out, reduceLanes<double, MaxLanes>(kDoublePlan, Magnitude{}, a, b, n));
}
void normDiffL1F64(const double* a, const double* b, uint32_t n, double* out) {
    const UpperHalvesCleared clean;
    put(out, reduceLanes<double, AddLanes>(kDoublePlan, Magnitude{}, a, b, n));
}
void normDiffL2SquaredF64(const double* a, const double* b, uint32_t n, double* out) {
    const UpperHalvesCleared clean;
    put(out, reduceLanes<double, AddLanes>(kDoublePlan, Square{}, a, b, n));
}

void normInfI16(const int16_t* src, uint32_t n, int32_t* out) {
    const UpperHalvesCleared clean;
    // Minimum and maximum are kept instead of magnitudes because |-32768| does not fit in int16;
    // the seeds are the int16 extremes, so any element replaces them.
    __m128i lo = _mm_set1_epi16(32767), hi = _mm_set1_epi16(-32768);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i x = load8(src + i);
        lo = _mm_min_epi16(lo, x);
        hi = _mm_max_epi16(hi, x);
    }
    alignas(16) int16_t l[8], h[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(l), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(h), hi);
    int32_t mn = 32767, mx = -32768;
    for (int j = 0; j < 8; ++j) {
        mn = l[j] < mn ? l[j] : mn;
        mx = h[j] > mx ? h[j] : mx;
    }
    for (; i < n; ++i) {
        const int32_t x = at(src, i);
        mn = x < mn ? x : mn;
        mx = x > mx ? x : mx;
    }
    // Magnitudes are taken in int32, so a minimum of -32768 yields 32768; e.g. min -7 and max 5
    // give a = 7, b = 5 and the result 7.
    const int32_t a = mn <= 0 ? -mn : mn, b = mx <= 0 ? -mx : mx;
    put(out, a > b ? a : b);
}

void normL1I16(const int16_t* src, uint32_t n, uint32_t* out) {
    const UpperHalvesCleared clean;
    const __m128i z = _mm_setzero_si128();
    __m128i s0 = z, s1 = z; // lane sums, modulo 2^32
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i x = load8(src + i);
        const __m128i sign = _mm_srai_epi16(x, 15);
        const __m128i a = _mm_sub_epi16(_mm_xor_si128(x, sign), sign); // -32768 reads as 32768
        s0 = _mm_add_epi32(s0, _mm_unpacklo_epi16(a, z));
        s1 = _mm_add_epi32(s1, _mm_unpackhi_epi16(a, z));
    }
    // The s0 + s1 lane adds may wrap, which matches the final truncation: the result is the total
    // modulo 2^32 either way.
    uint64_t total = laneSum(_mm_add_epi32(s0, s1));
    for (; i < n; ++i) {
        const int32_t x = at(src, i);
        total += static_cast<uint64_t>(x < 0 ? -x : x);
    }
    put(out, static_cast<uint32_t>(total));
}

void normL2SquaredI16(const int16_t* src, uint32_t n, int64_t* out) {
    const UpperHalvesCleared clean;
    // Two independent accumulators, 16 elements a step: one chain of adds
    // would bound the loop by its latency.
    __m128i acc0 = _mm_setzero_si128(), acc1 = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = load8(src + i), y = load8(src + i + 8);
        // A pair of squares reaches 2^31 only when both elements are -32768; it reads negative as
        // a signed lane, but widenAdd zero-extends it, so it is added as 2^31.
        acc0 = widenAdd(acc0, _mm_madd_epi16(x, x)); // pairs of squares, at most 2^31
        acc1 = widenAdd(acc1, _mm_madd_epi16(y, y));
    }
    // One 8-element block covers 8 to 15 remaining elements; e.g. n = 27 runs the loop for 0..15,
    // this block for 16..23 and the scalar tail for 24..26.
    if (i + 8 <= n) {
        const __m128i x = load8(src + i);
        acc0 = widenAdd(acc0, _mm_madd_epi16(x, x));
        i += 8;
    }
    uint64_t total = laneSum64(_mm_add_epi64(acc0, acc1));
    for (; i < n; ++i) {
        const int64_t x = at(src, i);
        total += static_cast<uint64_t>(x * x);
    }
    put(out, static_cast<int64_t>(total));
}

void normDiffInfI16(const int16_t* a, const int16_t* b, uint32_t n, uint64_t* out) {
    const UpperHalvesCleared clean;
    __m128i m = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        m = maxU16(m, absDifference(load8(a + i), load8(b + i)));
    }
    // Halving reduction: the upper 64 bits, then 32, then 16 are folded onto the lower part,
    // leaving the maximum of all eight words in the lowest word.
    m = maxU16(m, _mm_unpackhi_epi64(m, m));
    m = maxU16(m, _mm_srli_epi64(m, 32));
    m = maxU16(m, _mm_srli_epi32(m, 16));
    // The conversion returns the two lowest words, so the upper one is masked off; the zero seed
    // of m is the identity for the unsigned maximum.
    uint64_t best = static_cast<uint64_t>(_mm_cvtsi128_si32(m) & 0xFFFF);
    for (; i < n; ++i) {
        const int32_t d = at(a, i) - at(b, i);
        const uint64_t ad = static_cast<uint64_t>(d < 0 ? -d : d);
        best = ad > best ? ad : best;
    }
    put(out, best);
}

void normDiffL1I16(const int16_t* a, const int16_t* b, uint32_t n, int64_t* out) {
    const UpperHalvesCleared clean;
    const __m128i low16 = _mm_set1_epi32(0xFFFF);
    uint64_t total = 0;
    size_t i = 0;
    while (i + 8 <= n) {
        __m128i s = _mm_setzero_si128();
        for (size_t steps = 0; steps < kDiffL1Flush && i + 8 <= n; ++steps, i += 8) {
            const __m128i d = absDifference(load8(a + i), load8(b + i));
            // Each 32-bit lane adds its two 16-bit distances, split as the low and high halves of
            // the lane and zero-extended.
            s = _mm_add_epi32(s, _mm_add_epi32(_mm_and_si128(d, low16), _mm_srli_epi32(d, 16)));
        }
        // Lane sums move into the 64-bit total at least every kDiffL1Flush steps, before any lane
        // could wrap; s restarts at zero for each chunk.
        total += laneSum(s);
    }
    for (; i < n; ++i) {
        const int64_t d = at(a, i) - at(b, i);
        total += static_cast<uint64_t>(d < 0 ? -d : d);
    }
    put(out, static_cast<int64_t>(total));
}

void normDiffL2SquaredI16(const int16_t* a, const int16_t* b, uint32_t n, int64_t* out) {
    const UpperHalvesCleared clean;
    __m128i acc = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        int64_t pa, pb;
        std::memcpy(&pa, a + i, 8);
        std::memcpy(&pb, b + i, 8);
        // Unpacking the four elements with themselves puts each in both halves of a 32-bit lane,
        // and the arithmetic shift by 16 leaves it sign-extended.
        const __m128i x = _mm_srai_epi32(_mm_unpacklo_epi16(_mm_set_epi64x(0, pa), _mm_set_epi64x(0, pa)), 16);
        const __m128i y = _mm_srai_epi32(_mm_unpacklo_epi16(_mm_set_epi64x(0, pb), _mm_set_epi64x(0, pb)), 16);
        const __m128i d = _mm_sub_epi32(x, y);
        const __m128i sign = _mm_srai_epi32(d, 31);
        const __m128i ad = _mm_sub_epi32(_mm_xor_si128(d, sign), sign); // 0..65535
        // Squares below 2^32 in 64-bit lanes: elements 0 and 2, then 1 and 3.
        acc = _mm_add_epi64(acc, _mm_mul_epu32(ad, ad));
        // mul_epu32 reads only the low 32 bits of each 64-bit lane; shifting by 32 moves elements
        // 1 and 3 there.
        const __m128i odd = _mm_srli_epi64(ad, 32);
        acc = _mm_add_epi64(acc, _mm_mul_epu32(odd, odd));
    }
    uint64_t total = laneSum64(acc);
    for (; i < n; ++i) {
        const int64_t d = at(a, i) - at(b, i);
        total += static_cast<uint64_t>(d * d);
    }
    put(out, static_cast<int64_t>(total));
}

} // namespace KERNEL_SET
} // namespace SimdKernels
