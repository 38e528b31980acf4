// Integer dot products (Sse3 set): int32 and int16-by-int32 operands summed
// in double by their plans, scaled and saturated to int32 with round to
// nearest forced for the call; int16 operands summed exactly to int64 from
// offset pair sums.

#include <pmmintrin.h>

#include <cstring>
#include <utility>

#include "kernels/variants/exact_sums.h"
#include "kernels/variants/int32_results.h"
#include "kernels/variants/reduction.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr int8_t kP = kA;
constexpr int8_t kQ = kB;

inline const char* bytes(const void* p) { return static_cast<const char*>(p); }

inline double readScale(const double* scale) {
    double s;
    std::memcpy(&s, scale, 8);
    return s;
}

// ---- scaled kernels ---------------------------------------------------------------

// Steps of six into P, Q, P while twelve remain; the last six to eleven
// singly into lane 0 of P.
struct DotInt32Plan {
    static constexpr ReductionPlan kPlan = ReductionPlan{}
                                               .withBody(piece(6, {feed(kP, 0), feed(kQ, 1), feed(kP, 2)}), 12)
                                               .withRest(piece(1, {feed(kP)}))
                                               .foldedBy({{kP, kQ}});
};

// Steps of four into P, Q, P, Q while eight remain; the last four to seven
// singly into P.
struct DotRealComplexInt32Plan {
    static constexpr ReductionPlan kPlan =
        ReductionPlan{}
            .withBody(piece(4, {feed(kP, 0), feed(kQ, 1), feed(kP, 2), feed(kQ, 3)}), 8)
            .withRest(piece(1, {feed(kP)}))
            .foldedBy({{kP, kQ}});
};

// Srr, Sri (channel 0 into A) and Sir, Sii (channel 1 into B) in element
// order, two per step while four remain.
struct DotComplexInt32Plan {
    static constexpr ReductionPlan kPlan =
        ReductionPlan{}
            .withBody(piece(2, {feed(kA, 0, 0), feed(kB, 0, 1), feed(kA, 1, 0), feed(kB, 1, 1)}), 4)
            .withRest(piece(1, {feed(kA, 0, 0), feed(kB, 0, 1)}));
};

// Elements singly into lane 0 of P until a is 16-byte aligned; steps of
// eight into P, Q, P, Q; the rest singly into lane 0 of P.
struct DotInt16Int32Plan {
    static constexpr ReductionPlan kPlan =
        ReductionPlan{}
            .withHead(piece(1, {feed(kP)}))
            .withBody(piece(8, {feed(kP, 0), feed(kQ, 1), feed(kP, 2), feed(kQ, 3)}))
            .withRest(piece(1, {feed(kP)}))
            .foldedBy({{kP, kQ}});
};

// ---- exact int16 kernels ----------------------------------------------------------

// Offset pair sums of products in two 64-bit lanes, with their count.
struct OffsetPairSums {
    __m128i total = _mm_setzero_si128();
    int64_t pairs = 0; // pair sums per 64-bit lane
    // All four 32-bit lanes of the multiply-add (two pair sums per lane).
    void add(__m128i products) {
        total = addWidenedSigned(total, offsetPairSums(products));
        pairs += 2;
    }
    // Lanes 0 and 1 only (one pair sum per lane).
    void addLow(__m128i products) {
        total = addWidenedSignedLow(total, offsetPairSums(products));
        pairs += 1;
    }
    int64_t lane0() const { return lane0I64(total) + pairs; }
    int64_t lane1() const { return lane1I64(total) + pairs; }
};

inline int64_t productAt(const char* a, const char* b, size_t k) {
    return static_cast<int64_t>(int16At(a, k)) * int16At(b, k);
}

template <Load AL, Load BL>
void dotInt16Steps(const char* a, const char* b, size_t& i, size_t n, OffsetPairSums& sums) {
    for (; n - i >= 16; i += 16) {
        sums.add(_mm_madd_epi16(loadInt16s<16, AL>(a + 2 * i), loadInt16s<16, BL>(b + 2 * i)));
        sums.add(_mm_madd_epi16(loadInt16s<16, AL>(a + 2 * i + 16), loadInt16s<16, BL>(b + 2 * i + 16)));
    }
}

// Complex int16 registers for the exact complex sums: (re0, re1, im0, im1,
// ...) of a against b so arranged gives (Srr, Sii) pair sums, against b
// with its halves exchanged (im0, im1, re0, re1, ...) (Sri, Sir).
inline __m128i exchangeParts(__m128i pairedB) { return _mm_shuffle_epi32(pairedB, _MM_SHUFFLE(2, 3, 0, 1)); }

} // namespace

void dotInt32Scaled(const int32_t* a, const int32_t* b, int64_t n, int32_t* out, const double* scale) {
    if (n < 1) {
        return;
    }
    const NearestRounding nearest(kMxcsrWhole);
    const ProductTerms<I32Scalars, I32Scalars> terms{{bytes(a)}, {bytes(b)}};
    auto r = reductionOf<DotInt32Plan>(terms);
    r.run(0, static_cast<size_t>(n));
    const int32_t v = saturatedInt32(laneSum(r.acc[kP]) * readScale(scale));
    std::memcpy(out, &v, 4);
}

void dotRealComplexInt32Scaled(const int32_t* a, const int32_t* bComplex, int64_t n, int32_t* out,
                               const double* scale) {
    if (n < 1) {
        return;
    }
    const NearestRounding nearest(kMxcsrWhole);
    const RealByComplexTerms<I32Scalars, I32Scalars> terms{{bytes(a)}, {bytes(bComplex)}};
    auto r = reductionOf<DotRealComplexInt32Plan>(terms);
    r.run(0, static_cast<size_t>(n));
    storeInt32Pair(out, saturatedInt32Pair(_mm_mul_pd(r.acc[kP], _mm_set1_pd(readScale(scale)))));
}

void dotComplexInt32Scaled(const int32_t* aComplex, const int32_t* bComplex, int64_t n, int32_t* out,
                           const double* scale) {
    if (n < 1) {
        return;
    }
    const NearestRounding nearest(kMxcsrWhole);
    const ComplexProductTerms<I32Scalars, I32Scalars> terms{{bytes(aComplex)}, {bytes(bComplex)}};
    auto r = reductionOf<DotComplexInt32Plan>(terms);
    r.run(0, static_cast<size_t>(n));
    const __m128d sum = complexFromChannels(r.acc[kA], r.acc[kB]);
    storeInt32Pair(out, saturatedInt32Pair(_mm_mul_pd(sum, _mm_set1_pd(readScale(scale)))));
}

void dotInt16Int32Scaled(const int16_t* a, const int32_t* b, int64_t n, int32_t* out, const double* scale) {
    if (n < 1) {
        return;
    }
    const NearestRounding nearest(kMxcsrWhole);
    const size_t count = static_cast<size_t>(n);
    size_t head = count;
    if ((addr(a) & 1) == 0) {
        head = ((16 - (addr(a) & 15)) & 15) / 2;
        head = head < count ? head : count;
    }
    const ProductTerms<I16Scalars, I32Scalars> terms{{bytes(a)}, {bytes(b)}};
    auto r = reductionOf<DotInt16Int32Plan>(terms);
    r.run(r.head(0, head), count);
    const int32_t v = saturatedInt32(laneSum(r.acc[kP]) * readScale(scale));
    std::memcpy(out, &v, 4);
}

void dotInt16ToInt64(const int16_t* a, const int16_t* b, int64_t n, int64_t* out) {
    if (n < 1) {
        return;
    }
    const char* pa = bytes(a);
    const char* pb = bytes(b);
    const size_t count = static_cast<size_t>(n);
    int64_t singles = 0;
    size_t i = 0;
    // Singly until a is 16-byte aligned (all of them for an odd a).
    const size_t head = (addr(pa) & 1) != 0 ? count : int16Head(pa, count);
    for (; i < head; ++i) {
        singles += productAt(pa, pb, i);
    }
    OffsetPairSums sums;
    if ((addr(pb + 2 * i) & 15) == 0) {
        dotInt16Steps<Load::kAligned, Load::kAligned>(pa, pb, i, count, sums);
    } else {
        dotInt16Steps<Load::kAligned, Load::kUnaligned>(pa, pb, i, count, sums);
    }
    for (; i < count; ++i) {
        singles += productAt(pa, pb, i);
    }
    const int64_t total = sums.lane0() + sums.lane1() + singles;
    std::memcpy(out, &total, 8);
}

void dotInt16ToInt64Unaligned(const int16_t* a, const int16_t* b, int64_t n, int64_t* out) {
    if (n < 0) {
        return;
    }
    const char* pa = bytes(a);
    const char* pb = bytes(b);
    const size_t count = static_cast<size_t>(n);
    OffsetPairSums sums;
    size_t i = 0;
    if (((addr(pa) | addr(pb)) & 15) == 0) {
        dotInt16Steps<Load::kAligned, Load::kAligned>(pa, pb, i, count, sums);
    } else {
        dotInt16Steps<Load::kUnaligned, Load::kUnaligned>(pa, pb, i, count, sums);
    }
    OffsetPairSums shorter; // the steps of 8 and 4
    if (count - i >= 8) {
        shorter.add(_mm_madd_epi16(loadInt16s<16>(pa + 2 * i), loadInt16s<16>(pb + 2 * i)));
        i += 8;
    }
    if (count - i >= 4) {
        shorter.addLow(_mm_madd_epi16(loadInt16s<8>(pa + 2 * i), loadInt16s<8>(pb + 2 * i)));
        i += 4;
    }
    int64_t singles = 0;
    for (; i < count; ++i) {
        singles += productAt(pa, pb, i);
    }
    const int64_t total = sums.lane0() + sums.lane1() + shorter.lane0() + shorter.lane1() + singles;
    std::memcpy(out, &total, 8);
}

void dotRealComplexInt16ToInt64(const int16_t* a, const int16_t* bComplex, int64_t n, int64_t* out) {
    if (n < 1) {
        return;
    }
    const char* pa = bytes(a);
    const char* pb = bytes(bComplex);
    const size_t count = static_cast<size_t>(n);
    // Four elements: a (a0, a1, a0, a1, a2, a3, a2, a3) against b's
    // (re0, re1, im0, im1, re2, re3, im2, im3) gives the pair sums
    // (re, im, re, im).
    auto four = [&](const __m128i a4, const __m128i b4) {
        return _mm_madd_epi16(_mm_unpacklo_epi32(a4, a4), pairUpParts(b4));
    };
    OffsetPairSums sums;
    size_t i = 0;
    auto steps = [&](auto load) {
        for (; count - i >= 8; i += 8) {
            sums.add(four(loadInt16s<8>(pa + 2 * i), load(pb + 4 * i)));
            sums.add(four(loadInt16s<8>(pa + 2 * i + 8), load(pb + 4 * i + 16)));
        }
    };
    if ((addr(pb) & 15) == 0) {
        steps([](const char* p) { return loadInt16s<16, Load::kAligned>(p); });
    } else {
        steps([](const char* p) { return loadInt16s<16, Load::kUnaligned>(p); });
    }
    if (count - i >= 4) {
        sums.add(four(loadInt16s<8>(pa + 2 * i), loadInt16s<16>(pb + 4 * i)));
        i += 4;
    }
    if (count - i >= 2) {
        sums.addLow(four(loadInt16s<4>(pa + 2 * i), loadInt16s<8>(pb + 4 * i)));
        i += 2;
    }
    int64_t re = sums.lane0(), im = sums.lane1();
    if (i < count) {
        const int64_t x = int16At(pa, i);
        re += x * int16At(pb, 2 * i);
        im += x * int16At(pb, 2 * i + 1);
    }
    const int64_t result[2] = {re, im};
    std::memcpy(out, result, 16);
}

void dotComplexInt16ToInt64(const int16_t* aComplex, const int16_t* bComplex, int64_t n, int64_t* out) {
    if (n < 1) {
        return;
    }
    const char* pa = bytes(aComplex);
    const char* pb = bytes(bComplex);
    const size_t count = static_cast<size_t>(n);
    if ((addr(pa) & 3) != 0 && (addr(pb) & 3) == 0) {
        std::swap(pa, pb); // the result is the same
    }
    int64_t rr = 0, ii = 0, cross = 0; // singles: Srr, Sii, Sri + Sir
    size_t i = 0;
    auto single = [&](size_t k) {
        const int64_t ar = int16At(pa, 2 * k), ai = int16At(pa, 2 * k + 1);
        const int64_t br = int16At(pb, 2 * k), bi = int16At(pb, 2 * k + 1);
        rr += ar * br;
        ii += ai * bi;
        cross += ar * bi + ai * br;
    };
    if ((addr(pa) & 3) == 0) {
        for (; i < count && (addr(pa + 4 * i) & 15) != 0; ++i) {
            single(i);
        }
    }
    OffsetPairSums direct; // (Srr, Sii)
    OffsetPairSums crossed; // (Sri, Sir)
    auto both = [&](__m128i a4, __m128i b4, bool low) {
        const __m128i ap = pairUpParts(a4), bp = pairUpParts(b4);
        const __m128i d = _mm_madd_epi16(ap, bp), c = _mm_madd_epi16(ap, exchangeParts(bp));
        if (low) {
            direct.addLow(d);
            crossed.addLow(c);
        } else {
            direct.add(d);
            crossed.add(c);
        }
    };
    auto steps = [&](auto loadA, auto loadB) {
        for (; count - i >= 4; i += 4) {
            both(loadA(pa + 4 * i), loadB(pb + 4 * i), false);
        }
    };
    auto aligned = [](const char* p) { return loadInt16s<16, Load::kAligned>(p); };
    auto unaligned = [](const char* p) { return loadInt16s<16, Load::kUnaligned>(p); };
    if ((addr(pa + 4 * i) & 15) != 0) {
        steps(unaligned, unaligned);
    } else if ((addr(pb + 4 * i) & 15) == 0) {
        steps(aligned, aligned);
    } else {
        steps(aligned, unaligned);
    }
    if (count - i >= 2) {
        both(loadInt16s<8>(pa + 4 * i), loadInt16s<8>(pb + 4 * i), true);
        i += 2;
    }
    for (; i < count; ++i) {
        single(i);
    }
    // The offsets of Srr and Sii cancel; Sri and Sir get theirs back.
    const int64_t result[2] = {(lane0I64(direct.total) - lane1I64(direct.total)) + (rr - ii),
                               crossed.lane0() + crossed.lane1() + cross};
    std::memcpy(out, result, 16);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
