// Block gather and scatter of split-complex rectangles (Sse41 and Sse3, one
// source): each group of 8 columns of a row is 16 floats of the block
// buffer, re[c .. c+3], im[c .. c+3], re[c+4 .. c+7], im[c+4 .. c+7]. The
// buffer side always moves aligned 16-byte vectors; the split side takes
// aligned moves on rows whose re and im both start 16-byte aligned, else
// unaligned loads (gather) or 8-byte halves (scatter). Offsets are 64-bit.

#include "kernels/fft/fft_permute.h"
#include "kernels/fft/row_moves.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

template <class F>
struct SplitRows {
    F* re;
    F* im;
    int64_t stride;
    void next() {
        re += stride;
        im += stride;
    }
    bool aligned() const { return aligned16(re) && aligned16(im); }
};

inline __m128 load16(const float* p, bool aligned) { return aligned ? _mm_load_ps(p) : _mm_loadu_ps(p); }

struct GatherSplitStep {
    void operator()(const SplitRows<const float>& rows, int64_t c, float* block, bool aligned) const {
        const __m128 reLow = load16(rows.re + c, aligned), reHigh = load16(rows.re + c + 4, aligned);
        const __m128 imLow = load16(rows.im + c, aligned), imHigh = load16(rows.im + c + 4, aligned);
        _mm_store_ps(block, reLow);
        _mm_store_ps(block + 4, imLow);
        _mm_store_ps(block + 8, reHigh);
        _mm_store_ps(block + 12, imHigh);
    }
};

struct ScatterSplitStep {
    void operator()(const SplitRows<float>& rows, int64_t c, const float* block, bool aligned) const {
        put16(rows.re + c, _mm_load_ps(block), aligned);
        put16(rows.im + c, _mm_load_ps(block + 4), aligned);
        put16(rows.re + c + 4, _mm_load_ps(block + 8), aligned);
        put16(rows.im + c + 4, _mm_load_ps(block + 12), aligned);
    }
};

} // namespace

void gatherSplitBlocks(const float* re, const float* im, float* blocks, int64_t stride, int32_t rows,
                       int32_t cols) {
    forEachRowStep(SplitRows<const float>{re, im, stride}, blocks, rows, cols, GatherSplitStep{});
}

void scatterSplitBlocks(float* re, float* im, const float* blocks, int64_t stride, int32_t rows, int32_t cols) {
    forEachRowStep(SplitRows<float>{re, im, stride}, blocks, rows, cols, ScatterSplitStep{});
}

} // namespace KERNEL_SET
} // namespace SimdKernels
