#pragma once

// Reductions whose rounding is fixed by which element feeds which lane:
// the float and double norms and the double extrema. The assignment is
// data (ReducePlan); the driver below is the one loop for all of them.
//
//   lanes  two accumulators A and B of four floats or two doubles;
//   head   floats: when the first array is 4-byte aligned but not 16-byte
//          aligned and n exceeds the h = (16 - address mod 16) / 4 elements
//          to its boundary: a pair into lanes 0, 1 of A (h = 2 or 3), then a
//          single into lane 0 of A (h = 1 or 3); doubles: when the first
//          array is 8 mod 16, element 0 into lane 0 of A;
//   loop   2 x lanes elements a step, the first half into A, the second
//          into B, lane by lane;
//   tail   halving pieces into the low lanes of A (4, 2, 1 or 2, 1), or
//          single elements into lane 0 of A;
//   final  C = A op B; floats: D0 = C0 op C2, D1 = C1 op C3, then D1 op D0
//          (or D0 op D1); doubles: C0 op C1.
//
// A step that feeds fewer lanes than a vector has either combines a +0
// term in the others (which a NaN under the max rule gives way to) or
// leaves them alone. op(acc, term) keeps the accumulator as its first
// operand.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

struct ReducePlan {
    enum class Head { kFloatPiecesTo16, kOneIfEightModSixteen };
    Head head = Head::kFloatPiecesTo16;
    bool fillZeroTerms = true;   // else lanes a short step does not feed keep their value
    bool startWithFirst = false; // lanes start with element 0, else +0
    bool halvingTail = true;     // else single elements into lane 0 of A
    bool lowPairFirst = false;   // floats: D0 op D1 instead of D1 op D0
};

template <class T> struct ReduceLanes;

template <> struct ReduceLanes<float> {
    using V = __m128;
    static constexpr size_t kLanes = 4;
    template <size_t k> static V load(const char* p) {
        if constexpr (k == 4) {
            return _mm_loadu_ps(reinterpret_cast<const float*>(p));
        } else if constexpr (k == 2) {
            double d;
            std::memcpy(&d, p, 8);
            return _mm_castpd_ps(_mm_set_sd(d));
        } else {
            float f;
            std::memcpy(&f, p, 4);
            return _mm_set_ss(f);
        }
    }
    static V zero() { return _mm_setzero_ps(); }
    static V broadcast(const char* p) { return _mm_set1_ps(ld(reinterpret_cast<const float*>(p))); }
    static float first(V v) { return _mm_cvtss_f32(v); }
};

template <> struct ReduceLanes<double> {
    using V = __m128d;
    static constexpr size_t kLanes = 2;
    template <size_t k> static V load(const char* p) {
        if constexpr (k == 2) {
            return _mm_loadu_pd(reinterpret_cast<const double*>(p));
        } else {
            double d;
            std::memcpy(&d, p, 8);
            return _mm_set_sd(d);
        }
    }
    static V zero() { return _mm_setzero_pd(); }
    static V broadcast(const char* p) {
        double d;
        std::memcpy(&d, p, 8);
        return _mm_set1_pd(d);
    }
    static double first(V v) { return _mm_cvtsd_f64(v); }
};

// Combining operations: all lanes, and lane 0 alone (the others from acc).
struct AddLanes {
    static __m128 all(__m128 a, __m128 t) { return _mm_add_ps(a, t); }
    static __m128 low(__m128 a, __m128 t) { return _mm_add_ss(a, t); }
    static __m128d all(__m128d a, __m128d t) { return _mm_add_pd(a, t); }
    static __m128d low(__m128d a, __m128d t) { return _mm_add_sd(a, t); }
};
// a > t ? a : t
struct MaxLanes {
    static __m128 all(__m128 a, __m128 t) { return _mm_max_ps(a, t); }
    static __m128 low(__m128 a, __m128 t) { return _mm_max_ss(a, t); }
    static __m128d all(__m128d a, __m128d t) { return _mm_max_pd(a, t); }
    static __m128d low(__m128d a, __m128d t) { return _mm_max_sd(a, t); }
};
// a < t ? a : t
struct MinLanes {
    static __m128 all(__m128 a, __m128 t) { return _mm_min_ps(a, t); }
    static __m128 low(__m128 a, __m128 t) { return _mm_min_ss(a, t); }
    static __m128d all(__m128d a, __m128d t) { return _mm_min_pd(a, t); }
    static __m128d low(__m128d a, __m128d t) { return _mm_min_sd(a, t); }
};

// Terms of one array (kSources 1: term(x)) or of two (term(a, b)).
template <class T, class Op, int kSources, class Term> class LaneReduction {
  public:
    using L = ReduceLanes<T>;
    using V = typename L::V;
    static constexpr size_t kLanes = L::kLanes;

    LaneReduction(const ReducePlan& plan, const Term& term, const void* a, const void* b)
        : plan_(plan), term_(term), a_(static_cast<const char*>(a)), b_(static_cast<const char*>(b)) {}

    T run(size_t n) {
        V acc[2];
        acc[0] = acc[1] = plan_.startWithFirst ? L::broadcast(a_) : L::zero();
        size_t i = 0;
        const uintptr_t low = addr(a_) & 15;
        if (plan_.head == ReducePlan::Head::kFloatPiecesTo16) {
            if ((low & 3) == 0 && low != 0) {
                const size_t h = (16 - low) / 4;
                if (n > h) {
                    if (h >= 2) {
                        feed<2>(acc[0], i);
                        i += 2;
                    }
                    if (h & 1) {
                        feed<1>(acc[0], i);
                        i += 1;
                    }
                }
            }
        } else if (low == 8) {
            feed<1>(acc[0], i);
            i = 1;
        }
        for (; n - i >= 2 * kLanes; i += 2 * kLanes) {
            acc[0] = Op::all(acc[0], termAt<kLanes>(i));
            acc[1] = Op::all(acc[1], termAt<kLanes>(i + kLanes));
        }
        if (plan_.halvingTail) {
            tail<kLanes>(acc[0], i, n);
        } else {
            for (; i < n; ++i) {
                feed<1>(acc[0], i);
            }
        }
        return combine(Op::all(acc[0], acc[1]));
    }

  private:
    template <size_t k> V termAt(size_t i) const {
        const V x = L::template load<k>(a_ + i * sizeof(T));
        if constexpr (kSources == 1) {
            return term_(x);
        } else {
            return term_(x, L::template load<k>(b_ + i * sizeof(T)));
        }
    }

    template <size_t k> void feed(V& acc, size_t i) const {
        const V t = termAt<k>(i);
        acc = (k == kLanes || plan_.fillZeroTerms) ? Op::all(acc, t) : Op::low(acc, t);
    }

    template <size_t k> void tail(V& acc, size_t i, size_t n) const {
        if constexpr (k >= 1) {
            if (n - i >= k) {
                feed<k>(acc, i);
                i += k;
            }
            tail<k / 2>(acc, i, n);
        }
    }

    T combine(V c) const {
        if constexpr (kLanes == 4) {
            const V d = Op::all(c, _mm_movehl_ps(c, c)); // C0 op C2, C1 op C3
            const V d1 = _mm_shuffle_ps(d, d, _MM_SHUFFLE(1, 1, 1, 1));
            return L::first(plan_.lowPairFirst ? Op::low(d, d1) : Op::low(d1, d));
        } else {
            return L::first(Op::low(c, _mm_unpackhi_pd(c, c)));
        }
    }

    const ReducePlan& plan_;
    const Term& term_;
    const char* a_;
    const char* b_;
};

template <class T, class Op, class Term>
inline T reduceLanes(const ReducePlan& plan, const Term& term, const void* x, size_t n) {
    return LaneReduction<T, Op, 1, Term>(plan, term, x, nullptr).run(n);
}
template <class T, class Op, class Term>
inline T reduceLanes(const ReducePlan& plan, const Term& term, const void* a, const void* b, size_t n) {
    return LaneReduction<T, Op, 2, Term>(plan, term, a, b).run(n);
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
