// The Sse41 eight-column transform: four-column kernels (one first pass
// over four columns into four areas, then the width-4 engine's remaining
// passes of the plan for m in each area) and the radix-8 combine, which is
// the engine's radix-8 pass over rows in natural order as the final pass.

#include "kernels/fft/fft_split_complex.h"
#include "kernels/fft/passes_split_sse.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// Quad k of area c (areas of m values each).
struct AreaQuad {
    float* area;
    size_t m, k;
    float* operator()(int c) const { return area + 2 * m * static_cast<size_t>(c) + 8 * k; }
};

// Step k takes rows r = bitrev(k) = e[k] / 2, r + m/4, r + m/2, r + 3m/4 of
// the four columns and leaves the four-point transforms of column c in quad
// k of area c. Rows hold eight values.
template <bool kInverse>
struct SplitColumnsFirstPass {
    const float* re;
    const float* im;
    const int32_t* bitReverse;

    template <bool kAligned>
    void run(size_t m, float* area) const {
        const size_t quarter = 2 * m; // values between rows m/4 apart
        TableWalk walk{bitReverse, 1};
        do {
            const float* r = re + 4 * walk.base; // row base / 2, eight values a row
            const float* i = im + 4 * walk.base;
            columnButterflies<kInverse>(getSplit<kAligned>(r, i), getSplit<kAligned>(r + 2 * quarter, i + 2 * quarter),
                                        getSplit<kAligned>(r + quarter, i + quarter),
                                        getSplit<kAligned>(r + 3 * quarter, i + 3 * quarter),
                                        AreaQuad{area, m, walk.k});
        } while (walk.next());
    }

    void operator()(size_t m, float* area) const { runByAlignment(*this, aligned16(re) && aligned16(im), m, area); }
};

// The same from interleaved values: a row's four columns are two vectors of
// (real, imaginary) pairs, each giving the quads of two columns.
template <bool kInverse>
struct ColumnsFirstPass {
    const float* src;
    const int32_t* bitReverse;

    template <bool kAligned>
    void run(size_t m, float* area) const {
        const size_t quarter = 4 * m; // floats between rows m/4 apart
        TableWalk walk{bitReverse, 1};
        do {
            const AreaQuad quad{area, m, walk.k};
            for (size_t pair = 0; pair < 2; ++pair) {
                const float* p = src + 8 * walk.base + 4 * pair; // row base / 2, 16 floats a row
                firstButterflies<kInverse>(get4<kAligned>(p), get4<kAligned>(p + 2 * quarter),
                                           get4<kAligned>(p + quarter), get4<kAligned>(p + 3 * quarter),
                                           quad(int(2 * pair)), quad(int(2 * pair + 1)));
            }
        } while (walk.next());
    }

    void operator()(size_t m, float* area) const { runByAlignment(*this, aligned16(src), m, area); }
};

// The first pass over all four areas, then the plan for m in each.
template <bool kInverse, class First>
void fourColumns(const First& first, float* area, float* dst, int64_t count, const float* twiddles) {
    const size_t m = static_cast<size_t>(count);
    const RadixPlan plan = radixPlan(log2Of(m));
    first(m, area);
    for (size_t c = 0; c < 4; ++c) {
        float* out = dst + 2 * m * c;
        constexpr Radix8Form kSplit = Radix8Form::kSplitComplex;
        if (aligned16(dst)) {
            runRadixPlan<kInverse, kSplit>(plan, m, area + 2 * m * c, twiddles, FirstPassDone{},
                                           PlanarStore<true>{out});
        } else {
            runRadixPlan<kInverse, kSplit>(plan, m, area + 2 * m * c, twiddles, FirstPassDone{},
                                           PlanarStore<false>{out});
        }
    }
}

template <bool kInverse>
void interleavedColumns(const float* src, float* dst, int64_t m, const float* twiddles, const int32_t* bitReverse,
                        float* work) {
    float* area = dst != src && aligned16(dst) ? dst : work;
    fourColumns<kInverse>(ColumnsFirstPass<kInverse>{src, bitReverse}, area, dst, m, twiddles);
}

// Columns of the first count (four at least, a multiple of four).
inline size_t combinedColumns(int64_t count) { return count <= 4 ? 4 : static_cast<size_t>((count + 3) / 4 * 4); }

// The blocks are only read, at every output alignment: what does not fit
// in registers goes to this kernel's own stack.
template <bool kInverse, template <bool> class Store>
void combine(const float* blocks, Store<true> aligned, Store<false> unaligned, bool isAligned, int64_t m,
             int64_t count, const float* twiddles) {
    const size_t span = static_cast<size_t>(m);
    constexpr Radix8Form kSplit = Radix8Form::kSplitComplex;
    if (isAligned) {
        radix8Pass<kInverse, Store<true>, PartOrder::kNatural, kSplit>(blocks, 8 * span, span, twiddles, aligned,
                                                                      combinedColumns(count));
    } else {
        radix8Pass<kInverse, Store<false>, PartOrder::kNatural, kSplit>(blocks, 8 * span, span, twiddles, unaligned,
                                                                       combinedColumns(count));
    }
}

template <bool kInverse>
void interleavedCombine(const float* blocks, float* dst, int64_t m, int64_t count, const float* twiddles) {
    combine<kInverse, InterleavedStore>(blocks, {dst}, {dst}, aligned16(dst), m, count, twiddles);
}

template <bool kInverse>
void splitCombine(const float* blocks, float* dstRe, float* dstIm, int64_t m, int32_t count, const float* twiddles) {
    combine<kInverse, SplitArraysStore>(blocks, {dstRe, dstIm}, {dstRe, dstIm}, aligned16(dstRe) && aligned16(dstIm), m,
                                  count, twiddles);
}

} // namespace

void fftColumnsForward(const float* src, float* dst, int64_t m, const float* twiddles, const int32_t* bitReverse,
                       float* work) {
    interleavedColumns<false>(src, dst, m, twiddles, bitReverse, work);
}

void fftColumnsInverse(const float* src, float* dst, int64_t m, const float* twiddles, const int32_t* bitReverse,
                       float* work) {
    interleavedColumns<true>(src, dst, m, twiddles, bitReverse, work);
}

void fftSplitColumnsForward(const float* srcRe, const float* srcIm, float* dst, int64_t m, const float* twiddles,
                            const int32_t* bitReverse) {
    fourColumns<false>(SplitColumnsFirstPass<false>{srcRe, srcIm, bitReverse}, dst, dst, m, twiddles);
}

void fftSplitColumnsInverse(const float* srcRe, const float* srcIm, float* dst, int64_t m, const float* twiddles,
                            const int32_t* bitReverse) {
    fourColumns<true>(SplitColumnsFirstPass<true>{srcRe, srcIm, bitReverse}, dst, dst, m, twiddles);
}

void fftCombine8Forward(const float* blocks, float* dst, int64_t m, int64_t count, const float* twiddles) {
    interleavedCombine<false>(blocks, dst, m, count, twiddles);
}

void fftCombine8Inverse(const float* blocks, float* dst, int64_t m, int64_t count, const float* twiddles) {
    interleavedCombine<true>(blocks, dst, m, count, twiddles);
}

void fftSplitCombine8Forward(const float* blocks, float* dstRe, float* dstIm, int64_t m, int32_t count,
                             const float* twiddles) {
    splitCombine<false>(blocks, dstRe, dstIm, m, count, twiddles);
}

void fftSplitCombine8Inverse(const float* blocks, float* dstRe, float* dstIm, int64_t m, int32_t count,
                             const float* twiddles) {
    splitCombine<true>(blocks, dstRe, dstIm, m, count, twiddles);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
