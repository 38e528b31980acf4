// divByConstUint8Scaled of the Sse3 set: bytes widened to 32-bit lanes
// by unpacking with zeros (no byte shuffle below SSSE3).

#include "kernels/variants/div_const.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

struct UnpackBytes {
    static void bytes(__m128i v, __m128i (&w)[4]) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        w[0] = _mm_unpacklo_epi16(lo, zero);
        w[1] = _mm_unpackhi_epi16(lo, zero);
        w[2] = _mm_unpacklo_epi16(hi, zero);
        w[3] = _mm_unpackhi_epi16(hi, zero);
    }
};

} // namespace

void divByConstUint8Scaled(const uint8_t* src, uint8_t value, uint8_t* dst, int32_t n, int32_t scaleFactor) {
    divByConstUint8<UnpackBytes>(src, value, dst, n, scaleFactor);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
