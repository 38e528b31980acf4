// Extrema of int16 blocks (minimum, maximum, first position of a value)
// and of double arrays with the index of the first occurrence; Sse41 and
// Sse3 (which gives them further names too).

#include "kernels/variants/reduce.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

struct MinI16 {
    static __m128i of(__m128i a, __m128i b) { return _mm_min_epi16(a, b); }
};
struct MaxI16 {
    static __m128i of(__m128i a, __m128i b) { return _mm_max_epi16(a, b); }
};

// n a positive multiple of 16, src 16-byte aligned: two accumulators of
// eight lanes, then halves, quarters and pairs folded.
template <class Op> int32_t blockExtremum(const int16_t* src, uint32_t n) {
    const __m128i* p = reinterpret_cast<const __m128i*>(src);
    __m128i a = _mm_load_si128(p), b = _mm_load_si128(p + 1);
    for (uint32_t i = 16; i < n; i += 16) {
        p += 2;
        a = Op::of(a, _mm_load_si128(p));
        b = Op::of(b, _mm_load_si128(p + 1));
    }
    a = Op::of(a, b);
    a = Op::of(a, _mm_unpackhi_epi64(a, a));
    a = Op::of(a, _mm_shuffle_epi32(a, _MM_SHUFFLE(1, 1, 1, 1)));
    a = Op::of(a, _mm_srli_epi32(a, 16));
    return static_cast<int16_t>(_mm_cvtsi128_si32(a));
}

// The double extrema: lanes start with element 0, short steps feed lane 0
// of A alone, the tail goes element by element.
constexpr ReducePlan kIndexPlan = [] {
    ReducePlan p;
    p.head = ReducePlan::Head::kOneIfEightModSixteen;
    p.fillZeroTerms = false;
    p.startWithFirst = true;
    p.halvingTail = false;
    return p;
}();

struct Itself {
    __m128d operator()(__m128d x) const { return x; }
};

// An index as the int32 of its low 32 bits: past INT32_MAX the result,
// read as a uint32, is still the index (below 2^32).
inline int32_t lowBits32(size_t i) { return static_cast<int32_t>(static_cast<uint32_t>(i)); }

// The lowest lane (of eight) set in a byte mask of 16-bit compares; a loop
// rather than a bit scan, which compilers encode as tzcnt.
inline int32_t lowestLane(int mask) {
    int32_t j = 0;
    while (((mask >> (2 * j)) & 1) == 0) {
        ++j;
    }
    return j;
}

// The first element with exactly the bit pattern of v (there is one),
// counted in 64 bits: n is a uint32, so it may lie past INT32_MAX.
size_t firstWithBits(const double* src, double v) {
    uint64_t want;
    std::memcpy(&want, &v, 8);
    for (size_t i = 0;; ++i) {
        uint64_t b;
        std::memcpy(&b, src + i, 8);
        if (b == want) {
            return i;
        }
    }
}

template <class Op> void indexExtremum(const double* src, uint32_t n, double* out, int32_t* outIndex) {
    const double v = reduceLanes<double, Op>(kIndexPlan, Itself{}, src, n);
    const size_t i = firstWithBits(src, v);
    std::memcpy(out, &v, 8);
    *outIndex = lowBits32(i);
}

} // namespace

int32_t minBlockI16(const int16_t* src, uint32_t n) { return blockExtremum<MinI16>(src, n); }
int32_t maxBlockI16(const int16_t* src, uint32_t n) { return blockExtremum<MaxI16>(src, n); }

int32_t findFirstI16(const int16_t* src, int64_t value) {
    const __m128i v = _mm_set1_epi16(static_cast<int16_t>(value));
    const __m128i* p = reinterpret_cast<const __m128i*>(src);
    for (size_t base = 0;; base += 16, p += 2) {
        const int lo = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(p), v));
        if (lo != 0) {
            return lowBits32(base + static_cast<size_t>(lowestLane(lo)));
        }
        const int hi = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(p + 1), v));
        if (hi != 0) {
            return lowBits32(base + 8 + static_cast<size_t>(lowestLane(hi)));
        }
    }
}

void minIndexF64(const double* src, uint32_t n, double* outMin, int32_t* outIndex) {
    indexExtremum<MinLanes>(src, n, outMin, outIndex);
}

void maxIndexF64(const double* src, uint32_t n, double* outMax, int32_t* outIndex) {
    indexExtremum<MaxLanes>(src, n, outMax, outIndex);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
