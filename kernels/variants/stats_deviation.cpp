// Sample standard deviations of double and int16 vectors: the double sums
// by their plan, the int16 sums exact in integers, then one formula.

#include <cstring>

#include "kernels/variants/exact_sums.h"
#include "kernels/variants/int32_results.h"
#include "kernels/variants/reduction.h"
#include "kernels/variants/select.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// d = Sxx n - Sx Sx; d not > 0 (rounding, or NaN from an infinite or NaN
// element) gives 0; sqrt(d / (n (n - 1))). n = 1 gives NaN (0 / 0).
inline double sampleDeviation(double sx, double sxx, int32_t n) {
    const double dn = static_cast<double>(n);
    const double dn1 = static_cast<double>(static_cast<int64_t>(n) - 1);
    double d = sxx * dn - sx * sx;
    if (!(d > 0.0)) {
        d = 0.0;
    }
    return rootOf(d / (dn * dn1));
}

// Sx in A and B, Sxx in C and D (channel 1 is the square). A head element
// goes to lane 0 of A and C; in a block of eight the squares of elements two
// apart are added to each other first.
struct DeviationPlan {
    static constexpr ReductionPlan kPlan =
        ReductionPlan{}
            .withHead(piece(1, {feed(kA, 0, 0), feed(kC, 0, 1)}))
            .withBody(piece(8, {feed(kA, 0), feed(kB, 1), feed(kA, 2), feed(kB, 3), feed(kC, 0, 1, 2),
                                feed(kD, 2, 1, 2)}))
            .withTails({piece(4, {feed(kA, 0), feed(kB, 1), feed(kC, 0, 1), feed(kD, 1, 1)}),
                        piece(2, {feed(kA, 0), feed(kC, 0, 1)}), piece(1, {feed(kA, 0), feed(kC, 0, 1)})})
            .foldedBy({{kA, kB}, {kC, kD}});
};

template <Load A>
double doubleDeviation(const char* p, int32_t n) {
    const RealTerms<F64Scalars<A>> terms{{p}};
    auto r = reductionOf<DeviationPlan>(terms);
    const size_t count = static_cast<size_t>(n);
    r.run(r.head(0, (addr(p) & 15) >= 8 ? 1 : 0), count);
    return sampleDeviation(laneSum(r.acc[kA]), laneSum(r.acc[kC]), n);
}

// Sx: pair sums in four 32-bit lanes, flushed every 65536 values; Sxx: pair
// sums of squares (at most 2^31) widened unsigned at once.
struct DeviationSink {
    __m128i x = _mm_setzero_si128();
    __m128i xTotal = _mm_setzero_si128();
    __m128i xxTotal = _mm_setzero_si128();
    void add(__m128i v, size_t) {
        x = _mm_add_epi32(x, _mm_madd_epi16(v, onesI16()));
        xxTotal = addWidenedUnsigned(xxTotal, _mm_madd_epi16(v, v));
    }
    void flush() {
        xTotal = addWidenedSigned(xTotal, x);
        x = _mm_setzero_si128();
    }
};

constexpr size_t kFlushValues = 65536;

} // namespace

void stdDevDouble(const double* src, int32_t n, double* out) {
    const UpperHalvesCleared clean;
    if (n < 1) {
        return;
    }
    const char* p = reinterpret_cast<const char*>(src);
    const double s = (addr(p) & 7) == 0 ? doubleDeviation<Load::kAligned>(p, n)
                                        : doubleDeviation<Load::kUnaligned>(p, n);
    std::memcpy(out, &s, 8);
}

void stdDevInt16Scaled(const int16_t* src, int32_t n, int32_t* out, int32_t scaleFactor) {
    const UpperHalvesCleared clean;
    if (n < 1) {
        return;
    }
    const char* p = reinterpret_cast<const char*>(src);
    const size_t count = static_cast<size_t>(n);
    const size_t head = int16Head(p, count);
    int64_t sx = 0;
    uint64_t sxx = 0;
    for (size_t i = 0; i < head; ++i) {
        const int32_t x = int16At(p, i);
        sx += x;
        sxx += static_cast<uint32_t>(x * x);
    }
    DeviationSink sink;
    const char* body = p + 2 * head;
    const size_t rest = count - head;
    const size_t taken = (addr(body) & 15) == 0 ? walkInt16<Load::kAligned, 2, kFlushValues>(body, rest, sink)
                                                : walkInt16<Load::kUnaligned, 2, kFlushValues>(body, rest, sink);
    if (taken < rest) {
        const int32_t x = int16At(body, taken);
        sx += x;
        sxx += static_cast<uint32_t>(x * x);
    }
    sx += lane0I64(sink.xTotal) + lane1I64(sink.xTotal);
    sxx += static_cast<uint64_t>(lane0I64(sink.xxTotal)) + static_cast<uint64_t>(lane1I64(sink.xxTotal));
    // Below 2^53 exact, above rounded in the current mode (Sxx < 2^61).
    const double s = sampleDeviation(static_cast<double>(sx), static_cast<double>(static_cast<int64_t>(sxx)), n);
    const int32_t r = atMostInt32(s * scaleFactorValue(scaleFactor));
    std::memcpy(out, &r, 4);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
