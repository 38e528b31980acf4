// divByConstUint8Scaled of the Sse41 set: bytes widened to 32-bit lanes
// by byte shuffles.

#include <tmmintrin.h>

#include "kernels/variants/div_const.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

struct ShuffleBytes {
    static void bytes(__m128i v, __m128i (&w)[4]) {
        for (int k = 0; k < 4; ++k) {
            const char b = static_cast<char>(4 * k);
            const char z = static_cast<char>(0x80); // a set top bit writes zero
            w[k] = _mm_shuffle_epi8(v, _mm_setr_epi8(b, z, z, z, static_cast<char>(b + 1), z, z, z,
                                                     static_cast<char>(b + 2), z, z, z, static_cast<char>(b + 3), z, z,
                                                     z));
        }
    }
};

} // namespace

void divByConstUint8Scaled(const uint8_t* src, uint8_t value, uint8_t* dst, int32_t n, int32_t scaleFactor) {
    divByConstUint8<ShuffleBytes>(src, value, dst, n, scaleFactor);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
