// The reductions: float and double norms and the double extrema bit-exact
// against an independent model of their lane assignment (which element
// feeds which lane in head, loop and tail, and the order of the final
// combination), sums also within the summation bound of a long double sum;
// the int16 norms exact. Swept over n = 1 to 40 and longer counts, every
// byte offset of the first array against offsets of the second, arrays
// flush against the guard pages, and the result written into a source.

#include <cmath>
#include <limits>

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/elementwise.h"
#include "tests/kernels/variants/values.h"

namespace varianttest {
namespace {

// ---- the model -------------------------------------------------------------------

enum class Combine { kAdd, kMax, kMin };

// Returns the accumulator a combined with the next term t. For max and min, a tie or an unordered
// comparison yields t: max(+0, -0) gives -0, and a NaN on either side gives t. So the operand
// order decides which zero or which NaN survives, and the bit-exact check depends on that.
template <class T> T combine(Combine op, T a, T t) {
    switch (op) {
    case Combine::kAdd:
        return a + t;
    case Combine::kMax:
        return a > t ? a : t;
    case Combine::kMin:
        return a < t ? a : t;
    }
    // Reached only for a value outside the three enumerators, and returns the accumulator
    // unchanged.
    return a;
}

// Selects which kernel layout modelReduction reproduces: the operation, the extremum seeding and
// tail rules, and, for four lanes, the order of the last combination.
struct ModelPlan {
    Combine op;
    bool extremum = false;      // lanes start with x[0], short steps feed lane 0 only, tail singles
    bool lowPairFirst = false;  // floats: (C0 op C2) op (C1 op C3)
};

// terms[i] is element i's term; addr is the first array's address.
template <class T> T modelReduction(const ModelPlan& plan, const std::vector<T>& terms, uintptr_t addr) {
    // Lanes per 16-byte vector: four for 4-byte floats, two for doubles, and any other element
    // size is treated as two.
    constexpr size_t L = sizeof(T) == 4 ? 4 : 2;
    const size_t n = terms.size();
    // A and B are the two vector accumulators the main loop alternates between. Norms start from
    // +0 in each lane. Extrema start every lane of both from terms[0], so a lane that never
    // receives a term still holds an element; the result is then always one of the inputs, and
    // this needs n of at least 1.
    std::vector<T> A(L, T(0)), B(L, T(0));
    if (plan.extremum) {
        A.assign(L, terms[0]);
        B = A;
    }
    // k elements from i into the low lanes of A; the rest of A's lanes take
    // a +0 term (norms) or nothing (extrema).
    const auto piece = [&](size_t i, size_t k) {
        // Lane j takes terms[i + j] for each j below k. Padding the other lanes with +0 affects
        // the bits, since -0 + +0 gives +0.
        for (size_t j = 0; j < L; ++j) {
            if (j < k) {
                A[j] = combine(plan.op, A[j], terms[i + j]);
            } else if (!plan.extremum) {
                A[j] = combine(plan.op, A[j], T(0));
            }
        }
    };
    size_t i = 0;
    // The first array's byte offset inside its 16-byte block. The head steps below advance to the
    // next 16-byte boundary before the main loop.
    const uintptr_t low = addr & 15;
    if (L == 4) {
        // Floats take a head only when the offset is a nonzero multiple of 4 and more than h
        // elements exist. Otherwise, including byte offsets such as 3, the main loop starts at
        // element 0. Offset 4 gives h = 3, taken as a piece of 2 then a piece of 1; offset 8 gives
        // one piece of 2; offset 12 gives one piece of 1.
        if ((low & 3) == 0 && low != 0) {
            const size_t h = (16 - low) / 4;
            if (n > h) {
                if (h >= 2) {
                    piece(i, 2);
                    i += 2;
                }
                if (h % 2 == 1) {
                    piece(i, 1);
                    i += 1;
                }
            }
        }
    } else if (low == 8) {
        // A double at offset 8 feeds element 0 into lane 0, after which the next element is
        // 16-byte aligned. Norms add +0 to lane 1 in the same step.
        piece(0, 1);
        i = 1;
    }
    // Each step feeds 2L elements, the first L into A and the next L into B. For example, floats
    // at offset 0 with n = 19 take two steps that consume 16 elements and leave 3 for the tail.
    for (; n - i >= 2 * L; i += 2 * L) {
        for (size_t j = 0; j < L; ++j) {
            A[j] = combine(plan.op, A[j], terms[i + j]);
            B[j] = combine(plan.op, B[j], terms[i + L + j]);
        }
    }
    if (plan.extremum) {
        // Extrema take the remaining elements one at a time into lane 0 only, leaving the other
        // lanes untouched.
        for (; i < n; ++i) {
            piece(i, 1);
        }
    } else {
        // Norms split the remainder into pieces of L, L/2 and so on down to 1, each used at most
        // once. The 3 left over in the example above become a piece of 2 and a piece of 1, each
        // padding its unused lanes with +0. k /= 2 turns 1 into 0, which ends the loop.
        for (size_t k = L; k >= 1; k /= 2) {
            if (n - i >= k) {
                piece(i, k);
                i += k;
            }
        }
    }
    // The accumulators are first combined lane by lane as A op B, and only then are the lanes
    // folded.
    std::vector<T> C(L);
    for (size_t j = 0; j < L; ++j) {
        C[j] = combine(plan.op, A[j], B[j]);
    }
    if (L == 2) {
        return combine(plan.op, C[0], C[1]);
    }
    // Four lanes fold as pairs, lane 0 with lane 2 and lane 1 with lane 3, before the two partial
    // results meet. The order of that last step matters to max and min through combine's tie and
    // NaN rule. Among the rows below, only the float normL1 sets lowPairFirst.
    const T d0 = combine(plan.op, C[0], C[2]), d1 = combine(plan.op, C[1], C[3]);
    return plan.lowPairFirst ? combine(plan.op, d0, d1) : combine(plan.op, d1, d0);
}

// Bits equal; NaNs of a sum only as NaN (the model's additions may take
// either operand's payload).
template <class T> bool sameResult(Combine op, T a, T b) {
    return sameBits(a, b) || (op == Combine::kAdd && std::isnan(a) && std::isnan(b));
}

// ---- the sweep -------------------------------------------------------------------

enum class Term { kIdentity, kAbs, kSquare };

// Builds one element's term: a - b rounded back to T when diff is set, otherwise a alone, then
// passed through identity, fabs or a square. For example, a = 3 and b = 5 with kSquare give (-2)²
// = 4.
template <class T> T termOf(Term t, T a, T b, bool diff) {
    const T d = diff ? T(a - b) : a;
    switch (t) {
    case Term::kIdentity:
        return d;
    case Term::kAbs:
        return std::fabs(d);
    case Term::kSquare:
        return d * d;
    }
    return d;
}

// Runs one reduction member: two arrays (diff) or one, result through out.
template <class T, class R> struct Reduction {
    // Invokes the kernel with x, with y or nullptr, with n and an index out-parameter, and returns
    // its result. Rows that return no index ignore the pointer.
    std::function<R(const T* a, const T* b, size_t n, int32_t* index)> call;
    // Judges a result from the host copies of the inputs and the real address of the first array,
    // which the lane model needs. On failure it fills why, and the extremum check fills why on
    // every call.
    std::function<bool(const std::vector<T>& a, const std::vector<T>& b, uintptr_t addrA, R got, int32_t index,
                       std::string* why)>
        check;
    // The values each array element is drawn from.
    std::vector<T> pool;
    // Whether the kernel takes a second array. When false, the call receives nullptr in its place.
    bool diff = false;
};

// Calls the member for every length and placement, and stops at the first failure so one fault
// does not flood the log. alignBytes is the step of the first array's byte offset within 16 bytes,
// and the second array's offsets are rounded down to a multiple of it.
template <class T, class R> void sweepReduction(const Reduction<T, R>& red, size_t alignBytes) {
    std::vector<size_t> lengths = sweepLengths(8, {64, 257, 1000});
    // Both buffers hold 1000 elements, the longest length swept.
    PlacedArray pa(1000 * sizeof(T)), pb(1000 * sizeof(T));
    FaultCatcher catcher;
    size_t calls = 0;
    // One trial: fills fresh inputs, places them, runs the kernel under the fault catcher and the
    // MXCSR watch, reports any failure and then returns false.
    const auto once = [&](size_t n, Spot sa, Spot sb) {
        std::vector<T> a(n), b(n);
        for (size_t i = 0; i < n; ++i) {
            // The seed mixes element index, length and call count, with a on even and b on odd
            // values of the last. The draw therefore changes from call to call and between the two
            // arrays.
            a[i] = red.pool[detail::mix(i, n, 2 * calls) % red.pool.size()];
            b[i] = red.pool[detail::mix(i, n, 2 * calls + 1) % red.pool.size()];
        }
        ++calls;
        T* x = reinterpret_cast<T*>(pa.place(n * sizeof(T), sa));
        T* y = reinterpret_cast<T*>(pb.place(n * sizeof(T), sb));
        std::memcpy(x, a.data(), n * sizeof(T));
        std::memcpy(y, b.data(), n * sizeof(T));
        R got{};
        int32_t index = -1;
        bool ok = false, intact = false;
        {
            // The flags object spans only the call, so intact reports whether the kernel left
            // MXCSR as it found it.
            const ArmedFlags armed;
            ok = catcher.run([&] { got = red.call(x, red.diff ? y : nullptr, n, &index); });
            intact = armed.intact();
        }
        const std::string where = "n=" + std::to_string(n) + ", a at " + sa.describe() + ", b at " + sb.describe();
        std::string why;
        if (!ok) {
            ADD_FAILURE() << "fault, " << where;
            return false;
        }
        if (!intact) {
            ADD_FAILURE() << "MXCSR changed, " << where;
            return false;
        }
        // Passes x's real address, so the model takes the same head the kernel took at this
        // placement.
        if (!red.check(a, b, reinterpret_cast<uintptr_t>(x), got, index, &why)) {
            ADD_FAILURE() << why << "; " << where;
            return false;
        }
        // The source must still equal its host copy, and the canaries around both buffers must be
        // whole; y is checked only through its canaries.
        if (std::memcmp(x, a.data(), n * sizeof(T)) != 0 || !pa.canariesIntact() || !pb.canariesIntact()) {
            ADD_FAILURE() << "memory outside the result changed, " << where;
            return false;
        }
        return true;
    };
    for (size_t n : lengths) {
        // First-array offsets step by alignBytes from 0 to 15. The second array sits at the same
        // offset and at 4, 8 and 3 bytes further mod 16, each rounded down to alignBytes. With
        // alignBytes 8 and ao = 8, that gives 8, 8, 0 and 8.
        for (size_t ao = 0; ao < 16; ao += alignBytes) {
            for (size_t bo : {ao, (ao + 4) % 16, (ao + 8) % 16, (ao + 3) % 16}) {
                if (!once(n, Spot{ao}, Spot{bo / alignBytes * alignBytes})) {
                    return;
                }
            }
        }
        // Then both arrays are placed flush against their end guard, and then both against their
        // start guard with the second one alignBytes in.
        if (!once(n, Spot{0, Fit::kFlushEnd}, Spot{0, Fit::kFlushEnd}) ||
            !once(n, Spot{0, Fit::kFlushStart}, Spot{alignBytes, Fit::kFlushStart})) {
            return;
        }
    }
}

// ---- floating-point norms ---------------------------------------------------------

template <class T>
Reduction<T, T> floatNorm(const Member& m, Term term, ModelPlan plan, bool diff) {
    Reduction<T, T> red;
    red.diff = diff;
    if (diff) {
        using Fn = void (*)(const T*, const T*, uint32_t, T*);
        const Fn fn = m.as<Fn>();
        // n is narrowed to the kernel's 32-bit count, and the result comes back through out.
        red.call = [fn](const T* a, const T* b, size_t n, int32_t*) {
            T out;
            fn(a, b, static_cast<uint32_t>(n), &out);
            return out;
        };
    } else {
        using Fn = void (*)(const T*, uint32_t, T*);
        const Fn fn = m.as<Fn>();
        red.call = [fn](const T* a, const T*, size_t n, int32_t*) {
            T out;
            fn(a, static_cast<uint32_t>(n), &out);
            return out;
        };
    }
    red.check = [term, plan, diff](const std::vector<T>& a, const std::vector<T>& b, uintptr_t addr, T got,
                                   int32_t, std::string* why) {
        // terms feed the lane model, while sum and magnitude accumulate in long double for the
        // error bound.
        std::vector<T> terms(a.size());
        long double sum = 0, magnitude = 0;
        bool finite = true;
        for (size_t i = 0; i < a.size(); ++i) {
            terms[i] = termOf(term, a[i], b[i], diff);
            // A single infinite or NaN term turns the bound check off.
            finite = finite && std::isfinite(terms[i]);
            sum += terms[i];
            magnitude += std::fabs(static_cast<long double>(terms[i]));
        }
        const T want = modelReduction(plan, terms, addr);
        if (!sameResult(plan.op, want, got)) {
            *why = "result " + describe(got) + ", the lane model gives " + describe(want);
            return false;
        }
        // Sums must also lie within n × epsilon × Σ|term| of the long double sum. For example,
        // floats with n = 8 and Σ|term| = 100 give a bound of about 8 × 1.19e-7 × 100 ≈ 9.5e-5.
        if (plan.op == Combine::kAdd && finite && std::isfinite(got)) {
            const long double bound =
                static_cast<long double>(a.size()) * std::numeric_limits<T>::epsilon() * magnitude;
            if (std::fabs(static_cast<long double>(got) - sum) > bound) {
                *why = "sum " + describe(got) + " beyond the summation bound";
                return false;
            }
        }
        return true;
    };
    return red;
}

// Takes 40 ordinary values from a Noise seeded with 7 × sizeof(T) plus the flag, that is 28 or 29
// for float and 56 or 57 for double. With specials it then appends signed zeros, NaNs of both
// signs, infinities, 1e30, whose float square overflows to infinity, and -3.
template <class T> std::vector<T> normPool(bool withSpecials) {
    std::vector<T> v;
    Noise noise(sizeof(T) * 7 + withSpecials);
    for (int k = 0; k < 40; ++k) {
        v.push_back(static_cast<T>(noise.ordinary()));
    }
    if (withSpecials) {
        const T nan = std::numeric_limits<T>::quiet_NaN(), inf = std::numeric_limits<T>::infinity();
        for (T x : {T(0), -T(0), nan, -nan, inf, -inf, T(1e30), T(-3)}) {
            v.push_back(x);
        }
    }
    return v;
}

// Each member is swept twice, on ordinary values and then with specials, and each pass builds a
// fresh Reduction with its own pool.
template <class T> Row floatNormRow(const char* family, Term term, Combine op, bool diff, bool lowPairFirst = false) {
    return Row{family, [=](const Member& m) {
                   for (bool specials : {false, true}) {
                       Reduction<T, T> red = floatNorm<T>(m, term, ModelPlan{op, false, lowPairFirst}, diff);
                       red.pool = normPool<T>(specials);
                       SCOPED_TRACE(m.qualifiedName() + (specials ? ", with NaN, zeros, infinities" : ""));
                       // Every byte offset from 0 to 15 of the first array is swept.
                       sweepReduction(red, sizeof(T) == 4 ? 1 : 1);
                   }
               }};
}

// ---- double extrema -----------------------------------------------------------------

Row extremumRow(const char* family, Combine op) {
    // The kernel writes the extremum and its position. The check wants the model's value bit for
    // bit, at the first position holding exactly those bits.
    return Row{family, [=](const Member& m) {
                   using Fn = void (*)(const double*, uint32_t, double*, int32_t*);
                   const Fn fn = m.as<Fn>();
                   for (bool specials : {false, true}) {
                       Reduction<double, double> red;
                       red.call = [fn](const double* a, const double*, size_t n, int32_t* index) {
                           double out;
                           fn(a, static_cast<uint32_t>(n), &out, index);
                           return out;
                       };
                       red.check = [op](const std::vector<double>& a, const std::vector<double>&, uintptr_t addr,
                                        double got, int32_t index, std::string* why) {
                           const double want = modelReduction(ModelPlan{op, true}, a, addr);
                           // The scan always stops because the model only returns one of a's
                           // elements. Ties make the lowest index the expected one, so a max over
                           // {5, 5} expects index 0.
                           int32_t first = 0;
                           while (!sameBits(a[static_cast<size_t>(first)], want)) {
                               ++first;
                           }
                           *why = "got " + describe(got) + " at " + std::to_string(index) + ", the lane model " +
                                  describe(want) + " at " + std::to_string(first);
                           return sameBits(got, want) && index == first;
                       };
                       // Repeated values, so that first positions matter.
                       std::vector<double> pool = normPool<double>(specials);
                       // Keeps 12 ordinary values and appends duplicates and both zeros, so equal
                       // values, and +0 against -0, compete for the first position.
                       pool.resize(12);
                       pool.insert(pool.end(), {0.0, -0.0, 5.0, 5.0, -7.0});
                       if (specials) {
                           // With specials, NaN, both infinities and one more bit pattern join the
                           // pool.
                           pool.insert(pool.end(), {kNaN, -kInf, kInf, doubleBits(0x7FF8000000000077ull)});
                       }
                       red.pool = pool;
                       SCOPED_TRACE(m.qualifiedName() + (specials ? ", with NaN, zeros, infinities" : ""));
                       sweepReduction(red, 8); // the caller keeps the array 8-byte aligned
                   }
               }};
}

// ---- int16 norms -----------------------------------------------------------------------

template <class R> Row integerNormRow(const char* family, bool diff, std::function<R(const std::vector<int16_t>&,
                                                                                     const std::vector<int16_t>&)>
                                                                          exact) {
    // Integer norms have an exact reference, so the check is plain equality and needs neither the
    // lane model nor the address.
    return Row{family, [=](const Member& m) {
                   Reduction<int16_t, R> red;
                   red.diff = diff;
                   if (diff) {
                       using Fn = void (*)(const int16_t*, const int16_t*, uint32_t, R*);
                       const Fn fn = m.as<Fn>();
                       red.call = [fn](const int16_t* a, const int16_t* b, size_t n, int32_t*) {
                           R out;
                           fn(a, b, static_cast<uint32_t>(n), &out);
                           return out;
                       };
                   } else {
                       using Fn = void (*)(const int16_t*, uint32_t, R*);
                       const Fn fn = m.as<Fn>();
                       red.call = [fn](const int16_t* a, const int16_t*, size_t n, int32_t*) {
                           R out;
                           fn(a, static_cast<uint32_t>(n), &out);
                           return out;
                       };
                   }
                   red.check = [exact](const std::vector<int16_t>& a, const std::vector<int16_t>& b, uintptr_t, R got,
                                       int32_t, std::string* why) {
                       const R want = exact(a, b);
                       *why = "result " + std::to_string(got) + ", expected " + std::to_string(want);
                       return got == want;
                   };
                   red.pool = int16Pool(32767);
                   SCOPED_TRACE(m.qualifiedName());
                   // Offsets step by single bytes, so odd addresses are exercised for both arrays.
                   sweepReduction(red, 1);
               }};
}

using V16 = std::vector<int16_t>;

// Widens to int64 before subtracting, since 32767 - (-32768) = 65535 does not fit in int16.
int64_t absDiff(int16_t a, int16_t b) { return std::llabs(int64_t{a} - b); }

// addRows runs while this namespace initializes, and the bool only gives that call a place to run.
const bool reductionRowsRegistered = addRows({
    floatNormRow<float>("normInf", Term::kAbs, Combine::kMax, false),
    floatNormRow<float>("normL1", Term::kAbs, Combine::kAdd, false, true),
    floatNormRow<float>("normDiffInf", Term::kAbs, Combine::kMax, true),
    floatNormRow<float>("normDiffL1", Term::kAbs, Combine::kAdd, true),
    floatNormRow<float>("normDiffL2Squared", Term::kSquare, Combine::kAdd, true),
    floatNormRow<double>("normInfF64", Term::kAbs, Combine::kMax, false),
    floatNormRow<double>("normL1F64", Term::kAbs, Combine::kAdd, false),
    floatNormRow<double>("normL2SquaredF64", Term::kSquare, Combine::kAdd, false),
    floatNormRow<double>("normDiffInfF64", Term::kAbs, Combine::kMax, true),
    floatNormRow<double>("normDiffL1F64", Term::kAbs, Combine::kAdd, true),
    floatNormRow<double>("normDiffL2SquaredF64", Term::kSquare, Combine::kAdd, true),
    extremumRow("minIndexF64", Combine::kMin),
    extremumRow("maxIndexF64", Combine::kMax),
    integerNormRow<int32_t>("normInfI16", false,
                            [](const V16& a, const V16&) {
                                // Takes abs in int32, since |−32768| = 32768 has no int16 value.
                                int32_t m = 0;
                                for (int16_t x : a) {
                                    m = std::max(m, std::abs(int32_t{x}));
                                }
                                return m;
                            }),
    integerNormRow<uint32_t>("normL1I16", false,
                             [](const V16& a, const V16&) {
                                 uint64_t s = 0;
                                 for (int16_t x : a) {
                                     s += static_cast<uint64_t>(std::abs(int32_t{x}));
                                 }
                                 // The 64-bit sum is cut to its low 32 bits to match the uint32_t
                                 // result type.
                                 return static_cast<uint32_t>(s);
                             }),
    integerNormRow<int64_t>("normL2SquaredI16", false,
                            [](const V16& a, const V16&) {
                                int64_t s = 0;
                                for (int16_t x : a) {
                                    // Each square is at most 32768² = 2^30, so the sum of 1000 of
                                    // them stays far inside int64.
                                    s += int64_t{x} * x;
                                }
                                return s;
                            }),
    integerNormRow<uint64_t>("normDiffInfI16", true,
                             [](const V16& a, const V16& b) {
                                 uint64_t m = 0;
                                 for (size_t i = 0; i < a.size(); ++i) {
                                     // The maximum of |a - b| over both arrays, which can reach
                                     // 65535.
                                     m = std::max<uint64_t>(m, static_cast<uint64_t>(absDiff(a[i], b[i])));
                                 }
                                 return m;
                             }),
    integerNormRow<int64_t>("normDiffL1I16", true,
                            [](const V16& a, const V16& b) {
                                int64_t s = 0;
                                for (size_t i = 0; i < a.size(); ++i) {
                                    s += absDiff(a[i], b[i]);
                                }
                                return s;
                            }),
    integerNormRow<int64_t>("normDiffL2SquaredI16", true,
                            [](const V16& a, const V16& b) {
                                int64_t s = 0;
                                for (size_t i = 0; i < a.size(); ++i) {
                                    // A squared difference can reach 65535² ≈ 4.29e9, which is
                                    // beyond int32 but well within int64 for 1000 elements.
                                    s += absDiff(a[i], b[i]) * absDiff(a[i], b[i]);
                                }
                                return s;
                            }),
});

} // namespace
} // namespace varianttest
