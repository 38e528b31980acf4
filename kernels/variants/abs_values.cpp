// Absolute values of doubles and integers, out of place; Sse41 and Sse3
// (which gives them further names too).

#include "kernels/variants/driver.h"
#include "kernels/variants/select.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// ---- absolute values -----------------------------------------------------------

struct AbsF64 {
    static constexpr Shape kShape = Shape::of(8, 8).headOneIfAny(8).sourceLoads(Loads::kAlignedOrSplit);
    __m128i operator()(__m128i x) const { return _mm_and_si128(x, _mm_srli_epi64(allOnes(), 1)); }
};

// |max(x, -32767)|: -32768 gives 32767.
struct AbsI16 {
    static constexpr Shape kShape = Shape::of(2, 16).sourceLoads(Loads::kAlignedUnalignedOrSplit);
    __m128i operator()(__m128i x) const {
        const __m128i y = _mm_max_epi16(x, _mm_set1_epi16(-32767));
#if defined(__SSSE3__)
        return _mm_abs_epi16(y);
#else
        const __m128i s = _mm_srai_epi16(y, 15);
        return _mm_sub_epi16(_mm_xor_si128(y, s), s);
#endif
    }
};

// a = |x| as the instruction gives it (0x80000000 for the most negative),
// then a XOR (a < 0 ? -1 : 0).
struct AbsI32 {
    static constexpr Shape kShape = Shape::of(4, 8).sourceLoads(Loads::kAlignedUnalignedOrSplit);
    __m128i operator()(__m128i x) const {
#if defined(__SSSE3__)
        const __m128i a = _mm_abs_epi32(x);
#else
        const __m128i s = _mm_srai_epi32(x, 31);
        const __m128i a = _mm_sub_epi32(_mm_xor_si128(x, s), s);
#endif
        return _mm_xor_si128(a, _mm_srai_epi32(a, 31));
    }
};

} // namespace

void absF64(const double* src, double* dst, int32_t n) { mapLanes(AbsF64{}, src, dst, n); }
void absI16(const int16_t* src, int16_t* dst, int32_t n) { mapLanes(AbsI16{}, src, dst, n); }
void absI32(const int32_t* src, int32_t* dst, int32_t n) { mapLanes(AbsI32{}, src, dst, n); }

} // namespace KERNEL_SET
} // namespace SimdKernels
