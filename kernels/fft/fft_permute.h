#pragma once

// Bit-reversal permutations of arrays of 4-, 8- and 16-byte elements, and
// the block gather and scatter of split-complex rectangles. No code of the
// system calls them; the real FFT's own permutations (fftBitReverseInPlace,
// fftBitReverseCopy, fftTileBitReverse) are instances of the same templates
// (swap_list_permute.h, tile_permute.h).
//
// Unchecked: nothing is tested, nothing returned. Elements are moved as
// bits, never converted; n (a power of two) counts elements; bitrev(j)
// reverses the log2 n bits of j and every routine gives out[j] =
// in[bitrev(j)]. Arrays need only 4-byte alignment; a copy needs src and
// dst apart. Results are the same in every set and at every alignment.
// n < 1 writes nothing.

#include <cstdint>

// bitReverseList*: along the swap list fftSwapPairList(log2 n) (n/4 + 1
//   entries: pairs 4k, 4 bitrev'(k) for k < bitrev'(k), a 0, the values 4k
//   of the self-reversed k >= 1 in descending order, a 0; bitrev' reverses
//   the log2 n - 2 middle bits). In place n < 4 and the copies below n = 8
//   read no list. The Alt members are entry points of their own: 32Alt is
//   the body of 32, 64Alt the 8-byte body with 16-byte moves on 16-byte
//   aligned data.
// bitReverseBlocks*: by 4x4 tiles of elements, partners from the bit-reverse
//   table fftBitReverseTable(log2 n), of which only entries 0 .. n/16 are
//   read (in place and the copies up to their switch size: 0 .. n/16 - 1).
//   n <= 8 reads no table. The copies read the source in order up to 2^17
//   (4-byte), 2^16 (8- and 16-byte) elements and write the destination in
//   order above.
#define SIMDKERNELS_DECLARE_FFT_PERMUTATIONS                                                  \
    void bitReverseListInPlace32(void* data, int64_t n, const int32_t* swapList);            \
    void bitReverseListInPlace32Alt(void* data, int64_t n, const int32_t* swapList);         \
    void bitReverseListInPlace64(void* data, int64_t n, const int32_t* swapList);            \
    void bitReverseListInPlace64Alt(void* data, int64_t n, const int32_t* swapList);         \
    void bitReverseListInPlace128(void* data, int64_t n, const int32_t* swapList);           \
    void bitReverseListCopy32(const void* src, void* dst, int64_t n, const int32_t* swapList); \
    void bitReverseListCopy64(const void* src, void* dst, int64_t n, const int32_t* swapList); \
    void bitReverseBlocksInPlace32(void* data, int64_t n, const int32_t* table);              \
    void bitReverseBlocksInPlace64(void* data, int64_t n, const int32_t* table);              \
    void bitReverseBlocksInPlace128(void* data, int64_t n, const int32_t* table);             \
    void bitReverseBlocksCopy32(const void* src, void* dst, int64_t n, const int32_t* table); \
    void bitReverseBlocksCopy64(const void* src, void* dst, int64_t n, const int32_t* table); \
    void bitReverseBlocksCopy128(const void* src, void* dst, int64_t n, const int32_t* table);

// gatherSplitBlocks: row r (0 <= r < rows) of the rectangle is re[r stride
//   .. r stride + cols - 1] and im[...] alike (stride in floats); each group
//   of 8 columns of a row goes to the next 16 floats of blocks (16-byte
//   aligned) as re[c .. c+3], im[c .. c+3], re[c+4 .. c+7], im[c+4 .. c+7],
//   rows one after the other. cols a multiple of 8; rows or cols < 1 write
//   nothing. scatterSplitBlocks: the reverse; floats of re and im outside
//   the rectangle are not written.
#define SIMDKERNELS_DECLARE_SPLIT_BLOCK_MOVES                                                         \
    void gatherSplitBlocks(const float* re, const float* im, float* blocks, int64_t stride, int32_t rows, \
                           int32_t cols);                                                             \
    void scatterSplitBlocks(float* re, float* im, const float* blocks, int64_t stride, int32_t rows,     \
                            int32_t cols);

namespace SimdKernels {

namespace Avx {
SIMDKERNELS_DECLARE_FFT_PERMUTATIONS
} // namespace Avx

namespace Sse41 {
SIMDKERNELS_DECLARE_FFT_PERMUTATIONS
SIMDKERNELS_DECLARE_SPLIT_BLOCK_MOVES
} // namespace Sse41

namespace Sse3 {
SIMDKERNELS_DECLARE_FFT_PERMUTATIONS
SIMDKERNELS_DECLARE_SPLIT_BLOCK_MOVES
} // namespace Sse3

} // namespace SimdKernels
