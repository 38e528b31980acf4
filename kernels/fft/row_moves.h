#pragma once

// The row loop of the block movers (the tile gather and scatter of the
// blocked path, the split-complex block gather and scatter): `rows` rows of
// `columns` values in steps of 8; the strided side moves on by its row
// stride after each row, the contiguous side (16-byte aligned) by 16 floats
// per step. Whether the strided side may take aligned moves is decided for
// each row, so a stride that breaks 16-byte alignment never reaches an
// aligned move. Both loops test before their first step: rows or columns
// below 1 move nothing. Internal linkage inside the set's namespace.

#include <cstdint>

#include "kernels/fft/address_math.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// 16 bytes to d, whole when d is 16-byte aligned, else as two 8-byte
// halves.
inline void put16(float* d, __m128 v, bool aligned) {
    if (aligned) {
        _mm_store_ps(d, v);
    } else {
        _mm_storel_pi(reinterpret_cast<__m64*>(d), v);
        _mm_storeh_pi(reinterpret_cast<__m64*>(d + 2), v);
    }
}

// Side: next() moves to the next row, aligned() tells whether the row
// starts 16-byte aligned. Step: step(side, column, block, aligned) moves
// the 8 values from `column` on.
template <class Side, class Block, class Step>
inline void forEachRowStep(Side side, Block* block, int64_t rows, int64_t columns, const Step& step) {
    for (int64_t row = 0; row < rows; ++row, side.next()) {
        const bool aligned = side.aligned();
        for (int64_t c = 0; c < columns; c += 8, block += 16) {
            step(side, c, block, aligned);
        }
    }
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
