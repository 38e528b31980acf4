#pragma once

// Reduction plans and their evaluator. A floating-point sum is decided by
// its order, so each reduction kernel states its order once as data: which
// elements of a step feed which accumulator (and lane), in head, body and
// tail, and the order in which the accumulators are folded. The evaluator
// walks the elements by that plan with explicit vector additions; nothing
// is left to the compiler's vectoriser (no reassociation without fast-math).
//
//   head   one piece per head element the kernel counts (its alignment rule)
//   body   steps while at least `bodyWhile` elements remain
//   then   accumulators combined after the steps
//   tails  each piece at most once, in order, when its elements remain
//   rest   pieces of one size until fewer remain
//   fold   the final combination
//
// A plan runs on a Terms class that forms the vector terms of the elements:
//   using Lanes (DoubleLanes or FloatLanes4); static constexpr size_t kPerTerm;
//   template <int kChannel> V term(size_t i) const   elements i .. i+kPerTerm-1
//   template <int kChannel> V single(size_t i) const element i in the low
//       lane(s); needed only when kPerTerm > 1
// Channels are different terms of the same elements (x and x*x, or the two
// halves of a complex product). A piece of fewer elements than one term
// adds into the low lane(s) only: lane 0 of a double pair, lanes 0 and 1 of
// a float quad; the other lanes keep their bits.

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

constexpr int kPlanAccumulators = 4;
constexpr int kPlanFeeds = 8;
constexpr int kPlanCombines = 4;
constexpr int kPlanTails = 4;

// Accumulator names as plans write them.
enum : int8_t { kA = 0, kB = 1, kC = 2, kD = 3 };

// acc += the terms [first, first + count) of `channel` in the piece, added
// to each other left to right first.
struct Feed {
    int8_t acc = -1; // -1: unused slot
    uint8_t channel = 0;
    uint8_t first = 0;
    uint8_t count = 1;
};

constexpr Feed feed(int8_t acc, uint8_t first = 0, uint8_t channel = 0, uint8_t count = 1) {
    return Feed{acc, channel, first, count};
}

// The listed entries into the first slots of a fixed array.
template <class T, size_t kSlots>
constexpr void fillSlots(T (&slots)[kSlots], std::initializer_list<T> entries) {
    size_t k = 0;
    for (const T& e : entries) {
        slots[k++] = e;
    }
}

struct Piece {
    size_t elements = 0; // 0: no piece
    Feed feeds[kPlanFeeds] = {};
};

constexpr Piece piece(size_t elements, std::initializer_list<Feed> feeds) {
    Piece p;
    p.elements = elements;
    fillSlots(p.feeds, feeds);
    return p;
}

// acc[into] = acc[into] + acc[from].
struct Combine {
    int8_t into = -1;
    int8_t from = -1;
};

using Combines = Combine[kPlanCombines];

struct ReductionPlan {
    Piece head;
    Piece body;
    size_t bodyWhile = 0; // 0: the body's elements
    Combine then[kPlanCombines] = {};
    Piece tails[kPlanTails] = {};
    Piece rest;
    Combine fold[kPlanCombines] = {};

    constexpr ReductionPlan withHead(Piece p) const {
        ReductionPlan r = *this;
        r.head = p;
        return r;
    }
    constexpr ReductionPlan withBody(Piece p, size_t whileAtLeast = 0) const {
        ReductionPlan r = *this;
        r.body = p;
        r.bodyWhile = whileAtLeast;
        return r;
    }
    constexpr ReductionPlan thenCombine(std::initializer_list<Combine> c) const {
        ReductionPlan r = *this;
        fillSlots(r.then, c);
        return r;
    }
    constexpr ReductionPlan withTails(std::initializer_list<Piece> t) const {
        ReductionPlan r = *this;
        fillSlots(r.tails, t);
        return r;
    }
    constexpr ReductionPlan withRest(Piece p) const {
        ReductionPlan r = *this;
        r.rest = p;
        return r;
    }
    constexpr ReductionPlan foldedBy(std::initializer_list<Combine> c) const {
        ReductionPlan r = *this;
        fillSlots(r.fold, c);
        return r;
    }
};

// ---- lanes by element kind --------------------------------------------------

struct DoubleLanes {
    using V = __m128d;
    static __m128d zero() { return _mm_setzero_pd(); }
    static __m128d add(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
    static __m128d addLow(__m128d acc, __m128d x) { return _mm_add_sd(acc, x); }
};

struct FloatLanes4 {
    using V = __m128;
    static __m128 zero() { return _mm_setzero_ps(); }
    static __m128 add(__m128 a, __m128 b) { return _mm_add_ps(a, b); }
    // Lanes 0 and 1 of acc + x, lanes 2 and 3 of acc.
    static __m128 addLow(__m128 acc, __m128 x) {
        return _mm_castpd_ps(_mm_move_sd(_mm_castps_pd(acc), _mm_castps_pd(_mm_add_ps(acc, x))));
    }
};

// ---- the evaluator ------------------------------------------------------------

// Plan: a class with `static constexpr ReductionPlan kPlan`.
template <class Plan, class Terms>
class Reduction {
public:
    using L = typename Terms::Lanes;
    using V = typename L::V;

    explicit Reduction(const Terms& terms) : terms_(terms) {
        for (V& a : acc) {
            a = L::zero();
        }
    }

    // `count` head elements from element i; returns the element after them.
    size_t head(size_t i, size_t count) {
        for (size_t k = 0; k < count; ++k, ++i) {
            take<kHeadPiece>(i);
        }
        return i;
    }

    // Elements i .. n-1 by body, tails and rest, then the fold.
    void run(size_t i, size_t n) {
        constexpr ReductionPlan p = Plan::kPlan;
        constexpr size_t step = p.body.elements;
        constexpr size_t need = p.bodyWhile != 0 ? p.bodyWhile : step;
        if constexpr (step > 0) {
            for (; n - i >= need; i += step) {
                take<kBodyPiece>(i);
            }
        }
        combine<kThen>(std::make_index_sequence<kPlanCombines>{});
        i = tail<0>(i, n);
        if constexpr (p.rest.elements > 0) {
            for (; n - i >= p.rest.elements; i += p.rest.elements) {
                take<kRestPiece>(i);
            }
        }
        combine<kFold>(std::make_index_sequence<kPlanCombines>{});
    }

    V acc[kPlanAccumulators];

private:
    enum : int { kHeadPiece = -1, kBodyPiece = -2, kRestPiece = -3 };
    enum : int { kThen = 0, kFold = 1 };

    static constexpr Piece pieceAt(int which) {
        return which == kHeadPiece   ? Plan::kPlan.head
               : which == kBodyPiece ? Plan::kPlan.body
               : which == kRestPiece ? Plan::kPlan.rest
                                     : Plan::kPlan.tails[which];
    }

    template <int kWhich>
    void take(size_t i) {
        feeds<kWhich>(i, std::make_index_sequence<kPlanFeeds>{});
    }

    template <int kWhich, size_t... F>
    void feeds(size_t i, std::index_sequence<F...>) {
        (feedOne<kWhich, F>(i), ...);
    }

    template <int kChannel, size_t kFirst, size_t kCount>
    V terms(size_t i) const {
        const V t = terms_.template term<kChannel>(i + kFirst * Terms::kPerTerm);
        if constexpr (kCount > 1) {
            return L::add(t, terms<kChannel, kFirst + 1, kCount - 1>(i));
        } else {
            return t;
        }
    }

    template <int kWhich, size_t kFeed>
    void feedOne(size_t i) {
        constexpr Piece p = pieceAt(kWhich);
        constexpr Feed f = p.feeds[kFeed];
        if constexpr (f.acc >= 0) {
            static_assert(f.acc < kPlanAccumulators, "accumulator");
            if constexpr (p.elements < Terms::kPerTerm) {
                acc[f.acc] = L::addLow(acc[f.acc], terms_.template single<f.channel>(i));
            } else {
                // (t0 + t1) + ... is added to acc after the terms.
                const V t = terms<f.channel, f.first, f.count>(i);
                acc[f.acc] = L::add(acc[f.acc], t);
            }
        }
    }

    template <int kWhichCombines, size_t... C>
    void combine(std::index_sequence<C...>) {
        (combineOne<kWhichCombines, C>(), ...);
    }

    template <int kWhichCombines, size_t kIndex>
    void combineOne() {
        constexpr Combine c = kWhichCombines == kThen ? Plan::kPlan.then[kIndex] : Plan::kPlan.fold[kIndex];
        if constexpr (c.into >= 0) {
            acc[c.into] = L::add(acc[c.into], acc[c.from]);
        }
    }

    template <int kTail>
    size_t tail(size_t i, size_t n) {
        if constexpr (kTail < kPlanTails) {
            constexpr size_t e = Plan::kPlan.tails[kTail].elements;
            if constexpr (e > 0) {
                if (n - i >= e) {
                    take<kTail>(i);
                    i += e;
                }
            }
            return tail<kTail + 1>(i, n);
        } else {
            return i;
        }
    }

    const Terms& terms_;
};

template <class Plan, class Terms>
Reduction<Plan, Terms> reductionOf(const Terms& terms) {
    return Reduction<Plan, Terms>(terms);
}

// ---- lanes and loads ------------------------------------------------------------

inline double lane0(__m128d v) { return _mm_cvtsd_f64(v); }
inline double lane1(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
// lane 0 + lane 1.
inline double laneSum(__m128d v) { return lane0(v) + lane1(v); }
inline __m128d swapLanes(__m128d v) { return _mm_shuffle_pd(v, v, 1); }

enum class Load { kAligned, kUnaligned };

// Scalar arrays read as double lanes: pair(k) holds scalars k and k+1,
// one(k) scalar k in lane 0 (lane 1 zero). Any alignment; only kF64's
// 16-byte loads have an aligned form.
template <Load A>
struct F64Scalars {
    const char* p;
    __m128d pair(size_t k) const {
        const double* q = reinterpret_cast<const double*>(p + 8 * k);
        if constexpr (A == Load::kAligned) {
            return _mm_load_pd(q);
        } else {
            return _mm_loadu_pd(q);
        }
    }
    __m128d one(size_t k) const {
        double d;
        std::memcpy(&d, p + 8 * k, 8);
        return _mm_set_sd(d);
    }
};

struct F32Scalars {
    const char* p;
    __m128d pair(size_t k) const {
        double d;
        std::memcpy(&d, p + 4 * k, 8);
        return _mm_cvtps_pd(_mm_castpd_ps(_mm_set_sd(d)));
    }
    __m128d one(size_t k) const {
        float f;
        std::memcpy(&f, p + 4 * k, 4);
        return _mm_set_sd(static_cast<double>(f));
    }
};

struct I32Scalars {
    const char* p;
    __m128d pair(size_t k) const {
        int64_t d;
        std::memcpy(&d, p + 4 * k, 8);
        return _mm_cvtepi32_pd(_mm_cvtsi64_si128(d));
    }
    __m128d one(size_t k) const {
        int32_t x;
        std::memcpy(&x, p + 4 * k, 4);
        return _mm_set_sd(static_cast<double>(x));
    }
};

struct I16Scalars {
    const char* p;
    __m128d pair(size_t k) const {
        int32_t d;
        std::memcpy(&d, p + 2 * k, 4);
        const __m128i x = _mm_cvtsi32_si128(d);
        return _mm_cvtepi32_pd(_mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16));
    }
    __m128d one(size_t k) const {
        int16_t x;
        std::memcpy(&x, p + 2 * k, 2);
        return _mm_set_sd(static_cast<double>(x));
    }
};

// ---- terms ------------------------------------------------------------------------

// Real elements; channel 0 the element, channel 1 its square.
template <class S>
struct RealTerms {
    using Lanes = DoubleLanes;
    using V = __m128d;
    static constexpr size_t kPerTerm = 2;
    S s;
    template <int kChannel>
    V term(size_t i) const {
        const V x = s.pair(i);
        return kChannel == 0 ? x : _mm_mul_pd(x, x);
    }
    template <int kChannel>
    V single(size_t i) const {
        const V x = s.one(i);
        return kChannel == 0 ? x : _mm_mul_sd(x, x);
    }
};

// Complex elements as (re, im) pairs.
template <class S>
struct ComplexTerms {
    using Lanes = DoubleLanes;
    using V = __m128d;
    static constexpr size_t kPerTerm = 1;
    S s;
    template <int kChannel>
    V term(size_t i) const {
        return s.pair(2 * i);
    }
};

// a[i] * b[i] of real elements.
template <class SA, class SB>
struct ProductTerms {
    using Lanes = DoubleLanes;
    using V = __m128d;
    static constexpr size_t kPerTerm = 2;
    SA a;
    SB b;
    template <int kChannel>
    V term(size_t i) const {
        return _mm_mul_pd(a.pair(i), b.pair(i));
    }
    template <int kChannel>
    V single(size_t i) const {
        return _mm_mul_sd(a.one(i), b.one(i));
    }
};

// (a * b.re, a * b.im) of a real a and a complex b.
template <class SA, class SB>
struct RealByComplexTerms {
    using Lanes = DoubleLanes;
    using V = __m128d;
    static constexpr size_t kPerTerm = 1;
    SA a;
    SB b;
    template <int kChannel>
    V term(size_t i) const {
        const V x = a.one(i);
        return _mm_mul_pd(_mm_unpacklo_pd(x, x), b.pair(2 * i));
    }
};

// Complex by complex without conjugation, in two channels: 0 gives
// (a.re * b.re, a.re * b.im), 1 gives (a.im * b.re, a.im * b.im).
template <class SA, class SB>
struct ComplexProductTerms {
    using Lanes = DoubleLanes;
    using V = __m128d;
    static constexpr size_t kPerTerm = 1;
    SA a;
    SB b;
    template <int kChannel>
    V term(size_t i) const {
        const V x = a.pair(2 * i);
        const V part = kChannel == 0 ? _mm_unpacklo_pd(x, x) : _mm_unpackhi_pd(x, x);
        return _mm_mul_pd(part, b.pair(2 * i));
    }
};

// Channels 0 = (Srr, Sri) and 1 = (Sir, Sii) to (Srr - Sii, Sri + Sir).
inline __m128d complexFromChannels(__m128d reParts, __m128d imParts) {
    return _mm_addsub_pd(reParts, swapLanes(imParts));
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
