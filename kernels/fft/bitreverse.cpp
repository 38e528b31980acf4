// Bit-reversal permutation of n = 2^m interleaved complex values: the
// 8-byte instance of the 4x4-tile permutation (tile_permute.h). Tile b
// holds positions 4b .. 4b + 3 of each quarter and lands transposed on tile
// b' = bitrev_{m-4}(b); the table entry e[b] (b < n/16) is the float offset
// of tile b' in quarter 0. The copy reads in order up to 65536 values and
// writes in order above; unaligned, it stores 8-byte halves. The Avx copy
// is the same code, VEX-encoded, and clears the upper register halves on
// return.

#include "kernels/fft/fft_sse.h"
#include "kernels/fft/tile_permute.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

void fftBitReverseInPlace(float* data, int64_t n, const int32_t* bitReverse) {
    const UpperHalvesCleared clear;
    tileBitReverseInPlace<8>(data, n, bitReverse);
}

void fftBitReverseCopy(const float* src, float* dst, int64_t n, const int32_t* bitReverse) {
    const UpperHalvesCleared clear;
    tileBitReverseCopy<8, 65536, TileStore::kHalves>(src, dst, n, bitReverse);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
