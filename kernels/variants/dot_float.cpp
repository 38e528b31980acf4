// Dot products of float, double and complex vectors (Sse3 set): each sum
// by its plan; complex products without conjugation.

#include <pmmintrin.h>

#include <cstring>
#include <utility>

#include "kernels/variants/reduction.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// P is accumulator A, Q is B.
constexpr int8_t kP = kA;
constexpr int8_t kQ = kB;

// ---- float elements, double sums ------------------------------------------------

// Steps of six into P, Q, P; the rest singly into lane 0 of Q.
struct DotFloatToDoublePlan {
    static constexpr ReductionPlan kPlan = ReductionPlan{}
                                               .withBody(piece(6, {feed(kP, 0), feed(kQ, 1), feed(kP, 2)}))
                                               .withRest(piece(1, {feed(kQ)}))
                                               .foldedBy({{kP, kQ}});
};

// An element to P when a is 4 bytes past an 8-byte boundary; steps of four
// into P, Q, P, Q; the rest into Q.
struct DotRealComplexPlan {
    static constexpr ReductionPlan kPlan =
        ReductionPlan{}
            .withHead(piece(1, {feed(kP)}))
            .withBody(piece(4, {feed(kP, 0), feed(kQ, 1), feed(kP, 2), feed(kQ, 3)}))
            .withRest(piece(1, {feed(kQ)}))
            .foldedBy({{kP, kQ}});
};

// The four sums Srr, Sri (channel 0 into A) and Sir, Sii (channel 1 into B),
// each in element order.
struct ElementOrderPlan {
    static constexpr ReductionPlan kPlan =
        ReductionPlan{}
            .withBody(piece(2, {feed(kA, 0, 0), feed(kB, 0, 1), feed(kA, 1, 0), feed(kB, 1, 1)}))
            .withRest(piece(1, {feed(kA, 0, 0), feed(kB, 0, 1)}));
};

template <class SA, class SB>
__m128d complexDotInElementOrder(SA a, SB b, size_t n) {
    const ComplexProductTerms<SA, SB> terms{a, b};
    auto r = reductionOf<ElementOrderPlan>(terms);
    r.run(0, n);
    return complexFromChannels(r.acc[kA], r.acc[kB]);
}

// ---- float arithmetic -------------------------------------------------------------

inline __m128 twoFloats(const char* p) {
    double d;
    std::memcpy(&d, p, 8);
    return _mm_castpd_ps(_mm_set_sd(d));
}

template <Load A>
inline __m128 fourFloats(const char* p) {
    if constexpr (A == Load::kAligned) {
        return _mm_load_ps(reinterpret_cast<const float*>(p));
    } else {
        return _mm_loadu_ps(reinterpret_cast<const float*>(p));
    }
}

// (a0 b0.re, a0 b0.im, a1 b1.re, a1 b1.im) of two elements.
template <Load BL>
struct RealByComplexF32Terms {
    using Lanes = FloatLanes4;
    using V = __m128;
    static constexpr size_t kPerTerm = 2;
    const char* a;
    const char* b;
    template <int kChannel>
    V term(size_t i) const {
        const __m128 x = twoFloats(a + 4 * i);
        return _mm_mul_ps(_mm_unpacklo_ps(x, x), fourFloats<BL>(b + 8 * i));
    }
    template <int kChannel>
    V single(size_t i) const {
        float x;
        std::memcpy(&x, a + 4 * i, 4);
        return _mm_mul_ps(_mm_set1_ps(x), twoFloats(b + 8 * i));
    }
};

// Twelve elements per step into P, Q, P, Q, P, Q (b 16-byte aligned), or
// six into P, Q, P; single elements into lanes 0 and 1 of P.
struct RealComplexF32WidePlan {
    static constexpr ReductionPlan kPlan =
        ReductionPlan{}
            .withHead(piece(1, {feed(kP)}))
            .withBody(piece(12, {feed(kP, 0), feed(kQ, 1), feed(kP, 2), feed(kQ, 3), feed(kP, 4), feed(kQ, 5)}))
            .withRest(piece(1, {feed(kP)}))
            .foldedBy({{kP, kQ}});
};
struct RealComplexF32NarrowPlan {
    static constexpr ReductionPlan kPlan = ReductionPlan{}
                                               .withBody(piece(6, {feed(kP, 0), feed(kQ, 1), feed(kP, 2)}))
                                               .withRest(piece(1, {feed(kP)}))
                                               .foldedBy({{kP, kQ}});
};

// Lanes (0 + 2, 1 + 3) of v to two floats.
inline void storeFolded(float* out, __m128 v) {
    const __m128 f = _mm_add_ps(v, _mm_movehl_ps(v, v));
    const double d = _mm_cvtsd_f64(_mm_castps_pd(f));
    std::memcpy(out, &d, 8);
}

template <class Plan, Load BL>
__m128 realComplexF32(const char* a, const char* b, size_t head, size_t n) {
    const RealByComplexF32Terms<BL> terms{a, b};
    auto r = reductionOf<Plan>(terms);
    r.run(r.head(0, head), n);
    return r.acc[kP];
}

// Two complex elements: channel 0 (a.re b.re, a.re b.im, ...) and channel 1
// (a.im b.re, a.im b.im, ...), two elements per term.
template <Load AL, Load BL>
struct ComplexF32Terms {
    using Lanes = FloatLanes4;
    using V = __m128;
    static constexpr size_t kPerTerm = 2;
    const char* a;
    const char* b;
    template <int kChannel>
    V term(size_t i) const {
        const __m128 x = fourFloats<AL>(a + 8 * i);
        return _mm_mul_ps(kChannel == 0 ? _mm_moveldup_ps(x) : _mm_movehdup_ps(x), fourFloats<BL>(b + 8 * i));
    }
    template <int kChannel>
    V single(size_t i) const {
        const __m128 x = twoFloats(a + 8 * i);
        return _mm_mul_ps(kChannel == 0 ? _mm_moveldup_ps(x) : _mm_movehdup_ps(x), twoFloats(b + 8 * i));
    }
};

// P (channel 0) and Q (channel 1): the first element of two into lanes 0
// and 1, the second into lanes 2 and 3; an element taken alone (for
// alignment, or left over) into lanes 0 and 1.
struct ComplexF32Plan {
    static constexpr ReductionPlan kPlan =
        ReductionPlan{}
            .withHead(piece(1, {feed(kP, 0, 0), feed(kQ, 0, 1)}))
            .withBody(piece(4, {feed(kP, 0, 0), feed(kQ, 0, 1), feed(kP, 1, 0), feed(kQ, 1, 1)}))
            .withTails({piece(2, {feed(kP, 0, 0), feed(kQ, 0, 1)}), piece(1, {feed(kP, 0, 0), feed(kQ, 0, 1)})});
};

template <Load AL, Load BL>
void complexF32(const char* a, const char* b, size_t head, size_t n, float* out) {
    const ComplexF32Terms<AL, BL> terms{a, b};
    auto r = reductionOf<ComplexF32Plan>(terms);
    r.run(r.head(0, head), n);
    // Q as (a.im b.im, a.im b.re) per pair: (P0 - Q0, P1 + Q1, ...).
    const __m128 q = _mm_shuffle_ps(r.acc[kQ], r.acc[kQ], _MM_SHUFFLE(2, 3, 0, 1));
    storeFolded(out, _mm_addsub_ps(r.acc[kP], q));
}

template <Load AL>
void complexF32WithB(const char* a, const char* b, size_t head, size_t n, float* out) {
    if ((addr(b + 8 * head) & 15) == 0) {
        complexF32<AL, Load::kAligned>(a, b, head, n, out);
    } else {
        complexF32<AL, Load::kUnaligned>(a, b, head, n, out);
    }
}

// ---- double elements --------------------------------------------------------------

// Both 16-byte aligned: steps of eight into A, B, C, D, pairs into A, a
// last element into lane 0 of A. Otherwise steps of six into A, B, C and
// the rest singly into lane 0 of A. Then (A + B) + (C + D).
struct DotDoubleAlignedPlan {
    static constexpr ReductionPlan kPlan =
        ReductionPlan{}
            .withHead(piece(1, {feed(kA)}))
            .withBody(piece(8, {feed(kA, 0), feed(kB, 1), feed(kC, 2), feed(kD, 3)}))
            .withTails({piece(2, {feed(kA)}), piece(2, {feed(kA)}), piece(2, {feed(kA)}), piece(1, {feed(kA)})})
            .foldedBy({{kA, kB}, {kC, kD}, {kA, kC}});
};
struct DotDoubleSinglesPlan {
    static constexpr ReductionPlan kPlan = ReductionPlan{}.withRest(piece(1, {feed(kA)}));
};
struct DotDoubleSixPlan {
    static constexpr ReductionPlan kPlan = ReductionPlan{}
                                               .withHead(piece(1, {feed(kA)}))
                                               .withBody(piece(6, {feed(kA, 0), feed(kB, 1), feed(kC, 2)}))
                                               .withRest(piece(1, {feed(kA)}))
                                               .foldedBy({{kA, kB}, {kC, kD}, {kA, kC}});
};

template <class Plan, Load AL, Load BL>
double dotDoubles(const char* a, const char* b, size_t head, size_t n) {
    const ProductTerms<F64Scalars<AL>, F64Scalars<BL>> terms{{a}, {b}};
    auto r = reductionOf<Plan>(terms);
    r.run(r.head(0, head), n);
    return laneSum(r.acc[kA]);
}

// bComplex 16-byte aligned: steps of four into A, B, C, D; otherwise
// steps of three into C, D, C. The rest into A; (A + B) + (C + D).
struct RealComplexDoubleFourPlan {
    static constexpr ReductionPlan kPlan =
        ReductionPlan{}
            .withBody(piece(4, {feed(kA, 0), feed(kB, 1), feed(kC, 2), feed(kD, 3)}))
            .withRest(piece(1, {feed(kA)}))
            .foldedBy({{kA, kB}, {kC, kD}, {kA, kC}});
};
struct RealComplexDoubleThreePlan {
    static constexpr ReductionPlan kPlan = ReductionPlan{}
                                               .withBody(piece(3, {feed(kC, 0), feed(kD, 1), feed(kC, 2)}))
                                               .withRest(piece(1, {feed(kA)}))
                                               .foldedBy({{kA, kB}, {kC, kD}, {kA, kC}});
};

template <class Plan, Load BL>
__m128d realComplexDoubles(const char* a, const char* b, size_t n) {
    const RealByComplexTerms<F64Scalars<Load::kUnaligned>, F64Scalars<BL>> terms{{a}, {b}};
    auto r = reductionOf<Plan>(terms);
    r.run(0, n);
    return r.acc[kA];
}

inline const char* bytes(const void* p) { return static_cast<const char*>(p); }

} // namespace

void dotFloatToDouble(const float* a, const float* b, int64_t n, double* out) {
    if (n < 1) {
        return;
    }
    const ProductTerms<F32Scalars, F32Scalars> terms{{bytes(a)}, {bytes(b)}};
    auto r = reductionOf<DotFloatToDoublePlan>(terms);
    r.run(0, static_cast<size_t>(n));
    const double s = laneSum(r.acc[kP]);
    std::memcpy(out, &s, 8);
}

void dotRealComplexFloatToDouble(const float* a, const float* bComplex, int64_t n, double* out) {
    if (n < 1) {
        return;
    }
    const RealByComplexTerms<F32Scalars, F32Scalars> terms{{bytes(a)}, {bytes(bComplex)}};
    auto r = reductionOf<DotRealComplexPlan>(terms);
    r.run(r.head(0, (addr(a) & 7) == 4 ? 1 : 0), static_cast<size_t>(n));
    _mm_storeu_pd(out, r.acc[kP]);
}

void dotComplexFloatToDouble(const float* aComplex, const float* bComplex, int64_t n, double* out) {
    if (n < 1) {
        return;
    }
    _mm_storeu_pd(out, complexDotInElementOrder(F32Scalars{bytes(aComplex)}, F32Scalars{bytes(bComplex)},
                                                static_cast<size_t>(n)));
}

void dotRealComplexFloat(const float* a, const float* bComplex, int64_t n, float* out) {
    if (n < 1) {
        return;
    }
    const char* pa = bytes(a);
    const char* pb = bytes(bComplex);
    const size_t count = static_cast<size_t>(n);
    const uintptr_t bLow = addr(pb) & 15;
    __m128 p;
    if (bLow == 0) {
        p = realComplexF32<RealComplexF32WidePlan, Load::kAligned>(pa, pb, 0, count);
    } else if (bLow == 8 && (addr(pa) & 3) == 0) {
        p = realComplexF32<RealComplexF32WidePlan, Load::kAligned>(pa, pb, 1, count);
    } else {
        p = realComplexF32<RealComplexF32NarrowPlan, Load::kUnaligned>(pa, pb, 0, count);
    }
    storeFolded(out, p);
}

void dotComplexFloat(const float* aComplex, const float* bComplex, int64_t n, float* out) {
    if (n < 1) {
        return;
    }
    const char* pa = bytes(aComplex);
    const char* pb = bytes(bComplex);
    const size_t count = static_cast<size_t>(n);
    uintptr_t aLow = addr(pa) & 15, bLow = addr(pb) & 15;
    if (aLow != 0 && bLow == 0) {
        std::swap(pa, pb); // the aligned operand is read as a
        std::swap(aLow, bLow);
    }
    if (aLow == 0) {
        complexF32WithB<Load::kAligned>(pa, pb, 0, count, out);
    } else if (aLow == 8 || bLow == 8) {
        // One element first; the operand that is then 16-byte aligned is a.
        if (aLow != 8) {
            std::swap(pa, pb);
        }
        complexF32WithB<Load::kAligned>(pa, pb, 1, count, out);
    } else {
        complexF32<Load::kUnaligned, Load::kUnaligned>(pa, pb, 0, count, out);
    }
}

void dotDouble(const double* a, const double* b, int64_t n, double* out) {
    if (n < 1) {
        return;
    }
    const char* pa = bytes(a);
    const char* pb = bytes(b);
    const size_t count = static_cast<size_t>(n);
    double s;
    if ((addr(pa) & 15) == 0 && (addr(pb) & 15) == 0) {
        s = dotDoubles<DotDoubleAlignedPlan, Load::kAligned, Load::kAligned>(pa, pb, 0, count);
    } else {
        if ((addr(pb) & 7) != 0 && (addr(pa) & 7) == 0) {
            std::swap(pa, pb);
        }
        if ((addr(pb) & 7) != 0) {
            // Neither is 8-byte aligned: every element singly.
            s = dotDoubles<DotDoubleSinglesPlan, Load::kUnaligned, Load::kUnaligned>(pa, pb, 0, count);
        } else {
            const size_t head = (addr(pb) & 15) != 0 ? 1 : 0;
            if ((addr(pa + 8 * head) & 15) == 0) {
                s = dotDoubles<DotDoubleAlignedPlan, Load::kAligned, Load::kAligned>(pa, pb, head, count);
            } else {
                s = dotDoubles<DotDoubleSixPlan, Load::kUnaligned, Load::kAligned>(pa, pb, head, count);
            }
        }
    }
    std::memcpy(out, &s, 8);
}

void dotRealComplexDouble(const double* a, const double* bComplex, int64_t n, double* out) {
    if (n < 1) {
        return;
    }
    const size_t count = static_cast<size_t>(n);
    const __m128d s = (addr(bComplex) & 15) == 0
                          ? realComplexDoubles<RealComplexDoubleFourPlan, Load::kAligned>(bytes(a), bytes(bComplex), count)
                          : realComplexDoubles<RealComplexDoubleThreePlan, Load::kUnaligned>(bytes(a), bytes(bComplex),
                                                                                            count);
    _mm_storeu_pd(out, s);
}

void dotComplexDouble(const double* aComplex, const double* bComplex, int64_t n, double* out) {
    if (n < 1) {
        return;
    }
    const char* pa = bytes(aComplex);
    const char* pb = bytes(bComplex);
    const size_t count = static_cast<size_t>(n);
    if ((addr(pb) & 15) != 0 && (addr(pa) & 15) == 0) {
        std::swap(pa, pb); // the aligned operand is read as b
    }
    __m128d s;
    if ((addr(pb) & 15) != 0) {
        s = complexDotInElementOrder(F64Scalars<Load::kUnaligned>{pa}, F64Scalars<Load::kUnaligned>{pb}, count);
    } else if ((addr(pa) & 15) == 0) {
        s = complexDotInElementOrder(F64Scalars<Load::kAligned>{pa}, F64Scalars<Load::kAligned>{pb}, count);
    } else {
        s = complexDotInElementOrder(F64Scalars<Load::kUnaligned>{pa}, F64Scalars<Load::kAligned>{pb}, count);
    }
    _mm_storeu_pd(out, s);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
