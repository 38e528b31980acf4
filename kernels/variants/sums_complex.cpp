// Sums of interleaved complex float and double vectors, each by its plan;
// the blocked float sum runs its blocks through the set's float block sum.

#include <cstring>

#include "kernels/variants/reduction.h"
#include "kernels/variants/variants.h"
#include "kernels/vector/kernels_internal.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// Steps of four values into A, B, C, D; A = A + C, B = B + D; two more
// into A and B, one into A; A + B.
struct SumComplexFloatPlan {
    static constexpr ReductionPlan kPlan = ReductionPlan{}
                                               .withBody(piece(4, {feed(kA, 0), feed(kB, 1), feed(kC, 2), feed(kD, 3)}))
                                               .thenCombine({{kA, kC}, {kB, kD}})
                                               .withTails({piece(2, {feed(kA, 0), feed(kB, 1)}), piece(1, {feed(kA)})})
                                               .foldedBy({{kA, kB}});
};

// Steps of four pairs into A, B, C, D; A = (A + C) + (B + D); the rest into A.
struct SumComplexDoublePlan {
    static constexpr ReductionPlan kPlan = ReductionPlan{}
                                               .withBody(piece(4, {feed(kA, 0), feed(kB, 1), feed(kC, 2), feed(kD, 3)}))
                                               .thenCombine({{kA, kC}, {kB, kD}, {kA, kB}})
                                               .withTails({piece(2, {feed(kA, 0), feed(kA, 1)}), piece(1, {feed(kA)})});
};

// Every pair into A, one after another.
struct OneByOnePlan {
    static constexpr ReductionPlan kPlan = ReductionPlan{}.withRest(piece(1, {feed(kA)}));
};

template <class Plan, Load A>
__m128d complexDoubleSum(const char* p, size_t pairs, __m128d start) {
    const ComplexTerms<F64Scalars<A>> terms{{p}};
    auto r = reductionOf<Plan>(terms);
    r.acc[kA] = _mm_add_pd(r.acc[kA], start);
    r.run(0, pairs);
    return r.acc[kA];
}

constexpr size_t kFloatBlock = 32768;

// Floats before the first 16-byte boundary, or, for a source that is not
// 4-byte aligned, before the first address less than 4 bytes past one.
inline size_t floatHead(const void* p, size_t count) {
    const size_t h = ((16 - (addr(p) & 12)) & 15) / 4;
    return h < count ? h : count;
}

} // namespace

void sumComplexFloat(const float* srcComplex, int64_t n, double* out) {
    const UpperHalvesCleared clean;
    if (n < 1) {
        return;
    }
    const ComplexTerms<F32Scalars> terms{{reinterpret_cast<const char*>(srcComplex)}};
    auto r = reductionOf<SumComplexFloatPlan>(terms);
    r.run(0, static_cast<size_t>(n));
    _mm_storeu_pd(out, r.acc[kA]);
}

void sumComplexFloatBlocked(const float* srcComplex, int32_t n, double* out) {
    const UpperHalvesCleared clean;
    if (n < 1) {
        return;
    }
    const char* p = reinterpret_cast<const char*>(srcComplex);
    const size_t count = 2 * static_cast<size_t>(n); // from n = 2^30 beyond int32
    const size_t head = floatHead(p, count);
    double re = 0.0, im = 0.0;
    for (size_t k = 0; k < head; ++k) {
        float f;
        std::memcpy(&f, p + 4 * k, 4);
        (k % 2 == 0 ? re : im) += static_cast<double>(f);
    }
    // (re, im) total; after an odd head the even offsets of a block are
    // imaginary parts.
    __m128d total = _mm_set_pd(im, re);
    const bool swapped = head % 2 != 0;
    const bool aligned = (addr(p) & 3) == 0;
    const float* block = reinterpret_cast<const float*>(p + 4 * head);
    size_t left = count - head;
    for (;;) {
        const size_t c = left < kFloatBlock ? left : kFloatBlock;
        float sums[2];
        block = aligned ? sumFloatBlockAligned(block, static_cast<int32_t>(c), sums)
                        : sumFloatBlock(block, static_cast<int32_t>(c), sums);
        __m128d s = _mm_set_pd(static_cast<double>(sums[1]), static_cast<double>(sums[0]));
        total = _mm_add_pd(total, swapped ? swapLanes(s) : s);
        left -= c;
        if (c < kFloatBlock) {
            break; // the last block, possibly empty
        }
    }
    _mm_storeu_pd(out, total);
}

void sumComplexDouble(const double* srcComplex, int32_t n, double* out) {
    const UpperHalvesCleared clean;
    if (n < 1) {
        return;
    }
    const char* p = reinterpret_cast<const char*>(srcComplex);
    const size_t count = static_cast<size_t>(n);
    const uintptr_t low = addr(p) & 15;
    const __m128d zero = _mm_setzero_pd();
    __m128d sum;
    if (low == 0) {
        sum = complexDoubleSum<SumComplexDoublePlan, Load::kAligned>(p, count, zero);
    } else if (low >= 8) {
        // re of element 0 alone into lane 1, then (im k, re k+1) pairs, and
        // im of the last element into lane 0: the lanes hold (im, re).
        double re0, imLast;
        std::memcpy(&re0, p, 8);
        std::memcpy(&imLast, p + 16 * count - 8, 8);
        const __m128d start = _mm_set_pd(re0, 0.0);
        const __m128d shifted =
            low == 8 ? complexDoubleSum<SumComplexDoublePlan, Load::kAligned>(p + 8, count - 1, start)
                     : complexDoubleSum<SumComplexDoublePlan, Load::kUnaligned>(p + 8, count - 1, start);
        sum = swapLanes(_mm_add_sd(shifted, _mm_set_sd(imLast)));
    } else {
        sum = complexDoubleSum<OneByOnePlan, Load::kUnaligned>(p, count, zero);
    }
    _mm_storeu_pd(out, sum);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
