// The stated orders of the floating-point reductions whose path depends on
// the alignment of their operands, as scalar models lane by lane, compared
// bit for bit with every member over lengths and byte offsets. The models
// follow the written orders, not the kernels' plans; values of very
// different magnitudes make any other order show in the last bits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/elementwise.h"
#include "tests/kernels/variants/placed.h"
#include "tests/kernels/variants/values.h"

namespace varianttest {
namespace {

// Signed values over about 2^-20 .. 2^20 times `scale`.
template <class T>
std::vector<T> valuesFor(size_t n, uint64_t seed, double scale = 1.0) {
    // noise.next() % 41 gives 0 to 40, so e runs from -20 to 20. With magnitudes this far apart,
    // any other order of additions shows in the last bits. For float, the cast rounds each value
    // once.
    Noise noise(seed);
    std::vector<T> v(n);
    for (size_t i = 0; i < n; ++i) {
        const double m = noise.ordinary();
        const int e = static_cast<int>(noise.next() % 41) - 20;
        v[i] = static_cast<T>(std::ldexp(m, e) * scale);
    }
    return v;
}

// Lengths 1 to 40 hit every remainder of the models' step sizes (2, 4, 6, 8 and 12) several times
// over. 63, 64, 70 and 131 add runs of many full steps.
const std::vector<size_t> kLengths = [] {
    std::vector<size_t> n;
    for (size_t k = 1; k <= 40; ++k) {
        n.push_back(k);
    }
    for (size_t k : {63, 64, 70, 131}) {
        n.push_back(k);
    }
    return n;
}();

// Offsets: the element-aligned ones and a few that are not.
const std::vector<size_t> kOffsets = {0, 4, 8, 12, 1, 2, 6, 13};

// memcmp compares the bytes, so +0.0 and -0.0 differ, and two NaNs match only when their bits are
// equal.
template <class T>
bool sameAs(const T* got, const T* expected, size_t parts) {
    return std::memcmp(got, expected, parts * sizeof(T)) == 0;
}

template <class T>
std::string show(const T* v, size_t parts) {
    std::string s;
    for (size_t k = 0; k < parts; ++k) {
        s += (k ? ", " : "") + describe(static_cast<double>(v[k]));
    }
    return s;
}

// ---- two-lane double arithmetic ---------------------------------------------------------

struct D2 {
    // Two lanes, each rounded on its own at every add, so that the model's results follow its lane
    // layout bit for bit.
    double l0 = 0, l1 = 0;
    void add(double x0, double x1) {
        l0 = l0 + x0;
        l1 = l1 + x1;
    }
    void add(const D2& o) { add(o.l0, o.l1); }
};

// When the address is 8 past a 16-byte boundary (offsets 8, 12, 13), x[0] goes alone into lane 0
// and the pairs start after it. For n = 3 at offset 8 the result is x2 + (x0 + x1); at offset 0 it
// is x1 + (x0 + x2). The caller must pass n >= 1, since with a head and n = 0, n - i would wrap.
double sumDoubleModel(const double* x, size_t n, uintptr_t address) {
    D2 a, b, c, d;
    size_t i = 0;
    if ((address & 15) >= 8) {
        a.l0 = a.l0 + x[0];
        i = 1;
    }
    // Eight elements per step in four two-lane accumulators. The three additions after the loop
    // combine them as (a + b) + (c + d) before any tail is added.
    for (; n - i >= 8; i += 8) {
        a.add(x[i], x[i + 1]);
        b.add(x[i + 2], x[i + 3]);
        c.add(x[i + 4], x[i + 5]);
        d.add(x[i + 6], x[i + 7]);
    }
    a.add(b);
    c.add(d);
    a.add(c);
    // The tails of 4, 2 and 1 elements all go into a, after the combination; a lone element goes
    // into lane 0.
    if (n - i >= 4) {
        a.add(x[i], x[i + 1]);
        a.add(x[i + 2], x[i + 3]);
        i += 4;
    }
    if (n - i >= 2) {
        a.add(x[i], x[i + 1]);
        i += 2;
    }
    if (n - i >= 1) {
        a.l0 = a.l0 + x[i];
    }
    return a.l1 + a.l0;
}

// Sums and sums of squares run in separate accumulators: a and b take the values, c and d the
// squares. Unlike sumDoubleModel, all four are combined only after the tails.
double deviationDoubleModel(const double* x, size_t n, uintptr_t address) {
    D2 a, b, c, d;
    size_t i = 0;
    auto sq = [&](size_t k) { return x[k] * x[k]; };
    if ((address & 15) >= 8) {
        a.l0 = a.l0 + x[0];
        c.l0 = c.l0 + sq(0);
        i = 1;
    }
    for (; n - i >= 8; i += 8) {
        // Within a step a and b are each used twice: the first four values go into a, b and the
        // next four go into a, b again.
        a.add(x[i], x[i + 1]);
        b.add(x[i + 2], x[i + 3]);
        a.add(x[i + 4], x[i + 5]);
        b.add(x[i + 6], x[i + 7]);
        // The squares are first added across the step's halves: lane 0 gets x[i]^2 + x[i+2]^2 and
        // lane 1 gets x[i+1]^2 + x[i+3]^2. Only then do they join c; d does the same with the
        // second four.
        c.add(sq(i) + sq(i + 2), sq(i + 1) + sq(i + 3));
        d.add(sq(i + 4) + sq(i + 6), sq(i + 5) + sq(i + 7));
    }
    if (n - i >= 4) {
        a.add(x[i], x[i + 1]);
        b.add(x[i + 2], x[i + 3]);
        c.add(sq(i), sq(i + 1));
        d.add(sq(i + 2), sq(i + 3));
        i += 4;
    }
    if (n - i >= 2) {
        a.add(x[i], x[i + 1]);
        c.add(sq(i), sq(i + 1));
        i += 2;
    }
    if (n - i >= 1) {
        a.l0 = a.l0 + x[i];
        c.l0 = c.l0 + sq(i);
    }
    a.add(b);
    c.add(d);
    const double sx = a.l0 + a.l1, sxx = c.l0 + c.l1, dn = static_cast<double>(n);
    // Sxx * n - Sx * Sx is rounded as written: one rounding for each product and one for the
    // difference.
    double v = sxx * dn - sx * sx;
    // Also catches a NaN, as with inf or NaN inputs, and a negative value left by rounding; both
    // become 0, so the result is +0.0.
    if (!(v > 0)) {
        v = 0;
    }
    // n = 1 divides by 0, so the callers skip that length.
    return std::sqrt(v / (dn * (dn - 1)));
}

// (re, im) sums of n complex doubles.
std::pair<double, double> sumComplexDoubleModel(const double* x, size_t n, uintptr_t address) {
    D2 a, b, c, d;
    // Steps of four pairs p(k) = (x[2k + s], x[2k + s + 1]), the rest into A.
    auto run = [&](size_t pairs, size_t s) {
        // Four complex pairs per step go into a, b, c and d, which are combined as (a + c) + (b +
        // d). The leftover pairs then go one at a time into a.
        size_t k = 0;
        for (; pairs - k >= 4; k += 4) {
            a.add(x[s + 2 * k], x[s + 2 * k + 1]);
            b.add(x[s + 2 * k + 2], x[s + 2 * k + 3]);
            c.add(x[s + 2 * k + 4], x[s + 2 * k + 5]);
            d.add(x[s + 2 * k + 6], x[s + 2 * k + 7]);
        }
        a.add(c);
        b.add(d);
        a.add(b);
        for (; k < pairs; ++k) {
            a.add(x[s + 2 * k], x[s + 2 * k + 1]);
        }
    };
    // At a 16-byte boundary each double pair is one complex (re, im), so lane 0 holds the real sum
    // and lane 1 the imaginary sum.
    if ((address & 15) == 0) {
        run(n, 0);
        return {a.l0, a.l1};
    }
    // At 8 bytes past a boundary, x[0] (the first real part) goes into lane 1. The shifted pairs
    // are then (im_k, re_k+1), so lane 0 sums imaginary parts and lane 1 sums real parts, and the
    // result is returned swapped. For n = 1 this gives (x[0], x[1]).
    if ((address & 15) >= 8) {
        a.l1 = a.l1 + x[0];
        run(n - 1, 1);
        a.l0 = a.l0 + x[2 * n - 1];
        return {a.l1, a.l0};
    }
    // Below 8 past a boundary, on any address other than 0 mod 16, every complex is added in turn
    // into a alone, with no four-way split.
    for (size_t k = 0; k < n; ++k) {
        a.add(x[2 * k], x[2 * k + 1]);
    }
    return {a.l0, a.l1};
}

double dotDoubleModel(const double* a, const double* b, size_t n, uintptr_t addrA, uintptr_t addrB) {
    // After the swap, b is the 8-byte-aligned operand whenever exactly one of the two is.
    if ((addrB & 7) != 0 && (addrA & 7) == 0) {
        std::swap(a, b);
        std::swap(addrA, addrB);
    }
    const bool both = (addrA & 15) == 0 && (addrB & 15) == 0;
    D2 acc[4];
    size_t i = 0;
    auto pair = [&](int k, size_t j) { acc[k].add(a[j] * b[j], a[j + 1] * b[j + 1]); };
    auto single = [&](size_t j) { acc[0].l0 = acc[0].l0 + a[j] * b[j]; };
    if (!both) {
        // Singly until b is 16-byte aligned; all of them when neither is
        // 8-byte aligned.
        const bool none = (addrB & 7) != 0;
        // For example, with both at offset 8 and n = 3: the product x0*y0 goes in singly, the rest
        // pairs as (x1*y1, x2*y2), and the result is (x0y0 + x1y1) + x2y2.
        for (; i < n && (none || ((addrB + 8 * i) & 15) != 0); ++i) {
            single(i);
        }
    }
    // When a also reaches a 16-byte boundary, steps of eight use four accumulators, then single
    // pairs go into acc[0]. Otherwise steps of six use three accumulators and there is no pair
    // step.
    if (both || ((addrA + 8 * i) & 15) == 0) {
        for (; n - i >= 8; i += 8) {
            for (int k = 0; k < 4; ++k) {
                pair(k, i + 2 * k);
            }
        }
        for (; n - i >= 2; i += 2) {
            pair(0, i);
        }
    } else {
        for (; n - i >= 6; i += 6) {
            for (int k = 0; k < 3; ++k) {
                pair(k, i + 2 * k);
            }
        }
    }
    // Whatever remains is added singly into lane 0 of acc[0].
    for (; i < n; ++i) {
        single(i);
    }
    // (acc0 + acc1) + (acc2 + acc3), then lane 0 + lane 1. acc[3] stays zero on the six-element
    // path.
    acc[0].add(acc[1]);
    acc[2].add(acc[3]);
    acc[0].add(acc[2]);
    return acc[0].l0 + acc[0].l1;
}

// ---- four-lane float arithmetic -----------------------------------------------------------

struct F4 {
    float l[4] = {0, 0, 0, 0};
    // Only the first `lanes` lanes are added, so a two-lane term leaves lanes 2 and 3 untouched.
    void add(const float (&t)[4], int lanes = 4) {
        for (int k = 0; k < lanes; ++k) {
            l[k] = l[k] + t[k];
        }
    }
};

// a by complex b, in float: P and Q; out = (R0 + R2, R1 + R3) of R = P + Q.
void dotRealComplexFloatModel(const float* a, const float* b, size_t n, uintptr_t addrA, uintptr_t addrB,
                              float* out) {
    F4 p, q;
    // Two real a's by two complex b's: lanes 0 and 1 take a[k] times b_k, and lanes 2 and 3 take
    // a[k+1] times b_k+1.
    auto term = [&](size_t k, float (&t)[4]) {
        t[0] = a[k] * b[2 * k];
        t[1] = a[k] * b[2 * k + 1];
        t[2] = a[k + 1] * b[2 * k + 2];
        t[3] = a[k + 1] * b[2 * k + 3];
    };
    size_t i = 0;
    float t[4];
    // The wide path needs b at a 16-byte boundary, or b 8 past one with a on a 4-byte boundary. In
    // that second case, one head element moves b onto the boundary.
    const bool wide = (addrB & 15) == 0 || ((addrB & 15) == 8 && (addrA & 3) == 0);
    if ((addrB & 15) == 8 && wide) {
        const float one[4] = {a[0] * b[0], a[0] * b[1], 0, 0};
        p.add(one, 2);
        i = 1;
    }
    // A step covers 12 elements (six terms) on the wide path and 6 elements (three terms)
    // otherwise. The terms alternate between p and q, starting with p.
    const size_t step = wide ? 12 : 6;
    for (; n - i >= step; i += step) {
        for (size_t k = 0; k < step / 2; ++k) {
            term(i + 2 * k, t);
            (k % 2 == 0 ? p : q).add(t);
        }
    }
    for (; i < n; ++i) {
        const float one[4] = {a[i] * b[2 * i], a[i] * b[2 * i + 1], 0, 0};
        p.add(one, 2);
    }
    p.add(q.l);
    // After q is added into p, lanes 0 and 2 hold real parts and lanes 1 and 3 imaginary parts, so
    // the result is (l0 + l2, l1 + l3).
    out[0] = p.l[0] + p.l[2];
    out[1] = p.l[1] + p.l[3];
}

void dotComplexFloatModel(const float* a, const float* b, size_t n, uintptr_t addrA, uintptr_t addrB, float* out) {
    // If only b is at a 16-byte boundary, the operands are exchanged so that a is.
    if ((addrA & 15) != 0 && (addrB & 15) == 0) {
        std::swap(a, b);
        std::swap(addrA, addrB);
    }
    size_t head = 0;
    // One element is taken singly when a is not on a boundary and either operand is 8 past one.
    // The pointers are then swapped so that a is the one 8 past; only the pointers change, and the
    // addresses are not used again.
    if ((addrA & 15) != 0 && ((addrA & 15) == 8 || (addrB & 15) == 8)) {
        head = 1;
        if ((addrA & 15) != 8) {
            std::swap(a, b);
        }
    }
    F4 p, q;
    // Element k into lanes 2h, 2h + 1 of P (a.re b) and Q (a.im b).
    auto take = [&](size_t k, int h) {
        float tp[4] = {0, 0, 0, 0}, tq[4] = {0, 0, 0, 0};
        tp[2 * h] = a[2 * k] * b[2 * k];
        tp[2 * h + 1] = a[2 * k] * b[2 * k + 1];
        tq[2 * h] = a[2 * k + 1] * b[2 * k];
        tq[2 * h + 1] = a[2 * k + 1] * b[2 * k + 1];
        return std::make_pair(F4{{tp[0], tp[1], tp[2], tp[3]}}, F4{{tq[0], tq[1], tq[2], tq[3]}});
    };
    auto addPair = [&](size_t k) {
        const auto first = take(k, 0), second = take(k + 1, 1);
        float tp[4], tq[4];
        for (int l = 0; l < 4; ++l) {
            tp[l] = l < 2 ? first.first.l[l] : second.first.l[l];
            tq[l] = l < 2 ? first.second.l[l] : second.second.l[l];
        }
        p.add(tp);
        q.add(tq);
    };
    auto addOne = [&](size_t k) {
        const auto t = take(k, 0);
        p.add(t.first.l, 2);
        q.add(t.second.l, 2);
    };
    size_t i = 0;
    if (head == 1) {
        addOne(0);
        i = 1;
    }
    for (; n - i >= 2; i += 2) {
        addPair(i);
    }
    if (i < n) {
        addOne(i);
    }
    // Each half forms a complex product from p and q: re = p0 - q1 and im = p1 + q0 in lanes 0 and
    // 1, and the same in lanes 2 and 3. The two halves are then added.
    const float r[4] = {p.l[0] - q.l[1], p.l[1] + q.l[0], p.l[2] - q.l[3], p.l[3] + q.l[2]};
    out[0] = r[0] + r[2];
    out[1] = r[1] + r[3];
}

// ---- the comparisons ------------------------------------------------------------------------

TEST(ReductionOrders, DoubleSumsAndDeviation) {
    using Sum = void (*)(const double*, int32_t, double*);
    // The three families share one signature. The complex sum reads 2n doubles for n complex
    // values, which is why x holds 2n values.
    const auto sums = named<Sum>("sumDouble"), deviations = named<Sum>("stdDevDouble");
    const auto complexSums = named<Sum>("sumComplexDouble");
    for (size_t n : kLengths) {
        const std::vector<double> x = valuesFor<double>(2 * n, n, 3.0);
        for (size_t o : kOffsets) {
            const At p(o, x);
            const double* src = p.as<double>();
            // The models read the unplaced copy; only the placed address decides their path, and
            // the values are the same.
            const double sum = sumDoubleModel(x.data(), n, p.address());
            const double dev = deviationDoubleModel(x.data(), n, p.address());
            const auto [re, im] = sumComplexDoubleModel(x.data(), n, p.address());
            const double complexSum[2] = {re, im};
            for (const auto& [name, fn] : sums) {
                double out = 0;
                fn(src, static_cast<int32_t>(n), &out);
                EXPECT_TRUE(sameAs(&out, &sum, 1)) << name << " n " << n << " offset " << o << ": " << show(&out, 1)
                                                   << ", model " << show(&sum, 1);
            }
            for (const auto& [name, fn] : deviations) {
                // The deviation divides by n(n - 1), which is 0 at n = 1. break skips every
                // deviation member for that length.
                if (n < 2) {
                    break;
                }
                double out = 0;
                fn(src, static_cast<int32_t>(n), &out);
                EXPECT_TRUE(sameAs(&out, &dev, 1)) << name << " n " << n << " offset " << o << ": " << show(&out, 1)
                                                   << ", model " << show(&dev, 1);
            }
            for (const auto& [name, fn] : complexSums) {
                double out[2] = {0, 0};
                fn(src, static_cast<int32_t>(n), out);
                EXPECT_TRUE(sameAs(out, complexSum, 2)) << name << " n " << n << " offset " << o << ": "
                                                        << show(out, 2) << ", model " << show(complexSum, 2);
            }
        }
    }
}

TEST(ReductionOrders, DotProductsByAlignment) {
    using DotD = void (*)(const double*, const double*, int64_t, double*);
    using DotF = void (*)(const float*, const float*, int64_t, float*);
    const auto dots = named<DotD>("dotDouble");
    const auto realComplex = named<DotF>("dotRealComplexFloat"), complex = named<DotF>("dotComplexFloat");
    for (size_t n : kLengths) {
        // Each array gets its own seed from 3n to 3n + 3. The float arrays hold 2n values, so the
        // complex reads of n elements stay in range.
        const std::vector<double> xd = valuesFor<double>(n, 3 * n), yd = valuesFor<double>(n, 3 * n + 1);
        const std::vector<float> xf = valuesFor<float>(2 * n, 3 * n + 2), yf = valuesFor<float>(2 * n, 3 * n + 3);
        for (size_t oa : kOffsets) {
            for (size_t ob : kOffsets) {
                // All 64 pairs of offsets are tried, including ones off the element size, where
                // the models take their singly-added paths.
                const At a(oa, xd), b(ob, yd), af(oa, xf), bf(ob, yf);
                const double dot = dotDoubleModel(xd.data(), yd.data(), n, a.address(), b.address());
                for (const auto& [name, fn] : dots) {
                    double out = 0;
                    fn(a.as<double>(), b.as<double>(), static_cast<int64_t>(n), &out);
                    EXPECT_TRUE(sameAs(&out, &dot, 1)) << name << " n " << n << " offsets " << oa << ", " << ob;
                }
                float rc[2], cc[2];
                dotRealComplexFloatModel(xf.data(), yf.data(), n, af.address(), bf.address(), rc);
                dotComplexFloatModel(xf.data(), yf.data(), n, af.address(), bf.address(), cc);
                for (const auto& [name, fn] : realComplex) {
                    float out[2] = {0, 0};
                    fn(af.as<float>(), bf.as<float>(), static_cast<int64_t>(n), out);
                    EXPECT_TRUE(sameAs(out, rc, 2)) << name << " n " << n << " offsets " << oa << ", " << ob << ": "
                                                    << show(out, 2) << ", model " << show(rc, 2);
                }
                for (const auto& [name, fn] : complex) {
                    float out[2] = {0, 0};
                    fn(af.as<float>(), bf.as<float>(), static_cast<int64_t>(n), out);
                    EXPECT_TRUE(sameAs(out, cc, 2)) << name << " n " << n << " offsets " << oa << ", " << ob << ": "
                                                    << show(out, 2) << ", model " << show(cc, 2);
                }
            }
        }
    }
}

} // namespace
} // namespace varianttest
