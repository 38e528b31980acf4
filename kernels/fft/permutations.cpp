// Bit-reversal permutations of 4-, 8- and 16-byte elements along a swap
// list and by 4x4 tiles, one source for every set (the same SSE2 moves;
// Avx VEX-encoded, clearing the upper register halves on return).

#include "kernels/fft/fft_permute.h"
#include "kernels/fft/swap_list_permute.h"
#include "kernels/fft/tile_permute.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// The in-place move policies of the list: 4-byte elements in 8-byte runs
// on 8-byte aligned data, else one by one; 8-byte elements whole on 8-byte
// aligned data, else as 4-byte words (Alt: in 16-byte runs on 16-byte
// aligned data, else whole); 16-byte elements as registers.
using Exchange4 = ExchangeElements<ElementMoves<4, 4>>;
using Exchange8 = ExchangeElements<ElementMoves<8, 8>>;
using Exchange8Words = ExchangeElements<ElementMoves<8, 4>>;
using Exchange16 = ExchangeElements<ElementMoves<16, 16, true>>;
using Exchange16Unaligned = ExchangeElements<ElementMoves<16, 16, false>>;

void listInPlace32(void* data, int64_t n, const int32_t* swapList) {
    swapListInPlace<ExchangeRuns4, Exchange4, 8>(data, n, swapList);
}

} // namespace

void bitReverseListInPlace32(void* data, int64_t n, const int32_t* swapList) {
    const UpperHalvesCleared clear;
    listInPlace32(data, n, swapList);
}

void bitReverseListInPlace32Alt(void* data, int64_t n, const int32_t* swapList) {
    const UpperHalvesCleared clear;
    listInPlace32(data, n, swapList);
}

void bitReverseListInPlace64(void* data, int64_t n, const int32_t* swapList) {
    const UpperHalvesCleared clear;
    swapListInPlace<Exchange8, Exchange8Words, 8>(data, n, swapList);
}

void bitReverseListInPlace64Alt(void* data, int64_t n, const int32_t* swapList) {
    const UpperHalvesCleared clear;
    swapListInPlace<ExchangeRuns8, Exchange8, 16>(data, n, swapList);
}

void bitReverseListInPlace128(void* data, int64_t n, const int32_t* swapList) {
    const UpperHalvesCleared clear;
    swapListInPlace<Exchange16, Exchange16Unaligned, 16>(data, n, swapList);
}

// The copies move 4 bytes at a time.
void bitReverseListCopy32(const void* src, void* dst, int64_t n, const int32_t* swapList) {
    const UpperHalvesCleared clear;
    swapListCopy<ElementMoves<4, 4>>(src, dst, n, swapList);
}

void bitReverseListCopy64(const void* src, void* dst, int64_t n, const int32_t* swapList) {
    const UpperHalvesCleared clear;
    swapListCopy<ElementMoves<8, 4>>(src, dst, n, swapList);
}

void bitReverseBlocksInPlace32(void* data, int64_t n, const int32_t* table) {
    const UpperHalvesCleared clear;
    tileBitReverseInPlace<4>(data, n, table);
}

void bitReverseBlocksInPlace64(void* data, int64_t n, const int32_t* table) {
    const UpperHalvesCleared clear;
    tileBitReverseInPlace<8>(data, n, table);
}

void bitReverseBlocksInPlace128(void* data, int64_t n, const int32_t* table) {
    const UpperHalvesCleared clear;
    tileBitReverseInPlace<16>(data, n, table);
}

// The switch sizes keep the writes sequential from 512 KB (4- and 8-byte
// elements) and 1 MB (16-byte elements) on.
void bitReverseBlocksCopy32(const void* src, void* dst, int64_t n, const int32_t* table) {
    const UpperHalvesCleared clear;
    tileBitReverseCopy<4, int64_t{1} << 17, TileStore::kUnaligned>(src, dst, n, table);
}

void bitReverseBlocksCopy64(const void* src, void* dst, int64_t n, const int32_t* table) {
    const UpperHalvesCleared clear;
    tileBitReverseCopy<8, int64_t{1} << 16, TileStore::kUnaligned>(src, dst, n, table);
}

void bitReverseBlocksCopy128(const void* src, void* dst, int64_t n, const int32_t* table) {
    const UpperHalvesCleared clear;
    tileBitReverseCopy<16, int64_t{1} << 16, TileStore::kUnaligned>(src, dst, n, table);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
