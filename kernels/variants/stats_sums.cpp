// Sums of double vectors by their plan, exact sums of int16 and complex
// int16 vectors, and the scaled conversions of doubles to int32.

#include <cstring>

#include "kernels/variants/exact_sums.h"
#include "kernels/variants/int32_results.h"
#include "kernels/variants/reduction.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// A head element to lane 0 of A; blocks of eight into A, B, C, D; then
// A = (A + B) + (C + D) and the rest into A.
struct SumDoublePlan {
    static constexpr ReductionPlan kPlan =
        ReductionPlan{}
            .withHead(piece(1, {feed(kA)}))
            .withBody(piece(8, {feed(kA, 0), feed(kB, 1), feed(kC, 2), feed(kD, 3)}))
            .thenCombine({{kA, kB}, {kC, kD}, {kA, kC}})
            .withTails({piece(4, {feed(kA, 0), feed(kA, 1)}), piece(2, {feed(kA)}), piece(1, {feed(kA)})});
};

template <Load A>
double sumOfDoubles(const char* p, size_t n) {
    const RealTerms<F64Scalars<A>> terms{{p}};
    auto r = reductionOf<SumDoublePlan>(terms);
    r.run(r.head(0, (addr(p) & 15) >= 8 ? 1 : 0), n);
    return laneSum(r.acc[kA]);
}

constexpr size_t kFlushValues = 65536;

// One pass over count int16 values from p: the values before the first
// boundary (head) are left to the caller, the walk after them sums pairs
// into the two 64-bit lanes, and a last odd value (head + walked < count)
// is the caller's too.
struct Int16Pass {
    __m128i lanes;
    size_t head;
    size_t walked;
};

template <class Arrange>
Int16Pass passInt16(const char* p, size_t count) {
    const size_t head = int16Head(p, count);
    PairSumSink<Arrange> sink{};
    const char* body = p + 2 * head;
    const size_t walked = (addr(body) & 15) == 0
                              ? walkInt16<Load::kAligned, 4, kFlushValues>(body, count - head, sink)
                              : walkInt16<Load::kUnaligned, 4, kFlushValues>(body, count - head, sink);
    return {sink.total, head, walked};
}

} // namespace

void sumDouble(const double* src, int32_t n, double* out) {
    const UpperHalvesCleared clean;
    if (n < 1) {
        return;
    }
    const char* p = reinterpret_cast<const char*>(src);
    const size_t count = static_cast<size_t>(n);
    const double s = (addr(p) & 7) == 0 ? sumOfDoubles<Load::kAligned>(p, count)
                                        : sumOfDoubles<Load::kUnaligned>(p, count);
    std::memcpy(out, &s, 8);
}

void sumInt16(const int16_t* src, double* out, int32_t n) {
    const UpperHalvesCleared clean;
    if (n < 1) {
        return;
    }
    const char* p = reinterpret_cast<const char*>(src);
    const size_t count = static_cast<size_t>(n);
    const Int16Pass pass = passInt16<AsLoaded>(p, count);
    int64_t total = lane0I64(pass.lanes) + lane1I64(pass.lanes);
    for (size_t i = 0; i < pass.head; ++i) {
        total += int16At(p, i);
    }
    if (pass.head + pass.walked < count) {
        total += int16At(p, count - 1);
    }
    const double s = static_cast<double>(total);
    std::memcpy(out, &s, 8);
}

void sumComplexInt16(const int16_t* srcComplex, double* out, int64_t n) {
    const UpperHalvesCleared clean;
    if (n < 1) {
        return;
    }
    // The 2n parts as one int16 run: part k is a real part when k is even.
    const char* p = reinterpret_cast<const char*>(srcComplex);
    const size_t count = 2 * static_cast<size_t>(n);
    const Int16Pass pass = passInt16<PartsPaired>(p, count);
    int64_t parts[2] = {0, 0}; // re, im
    for (size_t k = 0; k < pass.head; ++k) {
        parts[k & 1] += int16At(p, k);
    }
    // The walk's lane 0 holds the parts of the parity it started at.
    const size_t startParity = pass.head & 1;
    parts[startParity] += lane0I64(pass.lanes);
    parts[startParity ^ 1] += lane1I64(pass.lanes);
    if (pass.head + pass.walked < count) {
        parts[1] += int16At(p, count - 1);
    }
    const double sums[2] = {static_cast<double>(parts[0]), static_cast<double>(parts[1])};
    std::memcpy(out, sums, 16);
}

int32_t scaleToInt32(const double* value, int32_t scaleFactor) {
    const UpperHalvesCleared clean;
    double x;
    std::memcpy(&x, value, 8);
    return saturatedInt32(scaleFactorValue(scaleFactor) * x);
}

void scaleComplexToInt32(const double* src, int32_t* dst, int32_t scaleFactor) {
    const UpperHalvesCleared clean;
    const __m128d x = _mm_loadu_pd(src);
    storeInt32Pair(dst, saturatedInt32Pair(_mm_mul_pd(_mm_set1_pd(scaleFactorValue(scaleFactor)), x)));
}

} // namespace KERNEL_SET
} // namespace SimdKernels
