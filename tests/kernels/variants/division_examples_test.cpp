// Hand-checked divisions on every member: small inputs whose results are
// worked out by hand (and the inputs that showed a fault in the written
// algorithms), with the placement each case needs (16-byte aligned arrays
// keep a group of four or a block of eight together).

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <limits>

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/elementwise.h"
#include "tests/kernels/variants/values.h"

namespace varianttest {
namespace {

// Arrays of n elements at `offset` bytes past a 64-byte boundary.
template <class T>
class At {
public:
    // Allocates 128 bytes beyond the elements. Up to 64 of them reach the next 64-byte boundary
    // and the rest leave room for `offset`, so any offset up to 64 stays inside the buffer.
    At(std::vector<T> values, size_t offset = 0) : n_(values.size()), storage_(values.size() * sizeof(T) + 128) {
        // The step to the boundary is 64 minus the address mod 64, which is 64 rather than 0 when
        // the buffer already starts on a boundary. For a buffer at 0x1010 it adds 48 to reach
        // 0x1040, and an offset of 8 then gives 0x1048, which is 8 mod 16.
        p_ = reinterpret_cast<T*>(storage_.data() + (64 - reinterpret_cast<uintptr_t>(storage_.data()) % 64) + offset);
        for (size_t i = 0; i < n_; ++i) {
            // Copies byte by byte because an odd offset leaves p_ at an address that is no
            // multiple of sizeof(T), where a typed store would be misaligned.
            std::memcpy(reinterpret_cast<char*>(p_) + i * sizeof(T), &values[i], sizeof(T));
        }
    }
    T* data() { return p_; }
    // Reads back through memcpy for the same reason, so results written at odd destinations can
    // still be inspected. It returns a copy, not a reference into the buffer.
    T operator[](size_t i) const {
        T v;
        std::memcpy(&v, reinterpret_cast<const char*>(p_) + i * sizeof(T), sizeof(T));
        return v;
    }
    // Narrowed to int32_t because every kernel here takes its element count as int32_t.
    int32_t n() const { return static_cast<int32_t>(n_); }

private:
    size_t n_;
    std::vector<char> storage_;
    T* p_;
};

// Compares bit patterns, so +0 and -0 differ and the sign of each zero or infinity is checked. For
// floating types two NaNs pass whatever their payloads; NaN is detected by self-inequality.
template <class T>
void expectSame(const char* what, const Member& m, size_t i, T got, T expected) {
    bool bothNaN = false;
    if constexpr (std::is_floating_point<T>::value) {
        bothNaN = got != got && expected != expected;
    }
    EXPECT_TRUE(sameBits(got, expected) || bothNaN)
        << m.qualifiedName() << " " << what << ": element " << i << " gave " << describe(got) << ", expected "
        << describe(expected);
}

// ---- float and double ----------------------------------------------------------

TEST(DivisionExamples, ConstantByVector) {
    using Fn = int32_t (*)(const float*, const float*, float*, int32_t);
    // Every member of the family runs the same cases, so a wrong result in one variant is reported
    // under its qualified name.
    for (const Member& m : membersOf("divConstByVector")) {
        // All four in one group: the zero sends the group down the exact path.
        At<float> src({3.0f, 0.0f, -0.0f, 2.0f}), dst({0, 0, 0, 0});
        const float six = 6.0f;
        // The result must be nonzero because a divisor is zero. The four floats start on a 64-byte
        // boundary, so they form one group.
        EXPECT_NE(m.as<Fn>()(src.data(), &six, dst.data(), 4), 0) << m.qualifiedName();
        // 6 / -0 is expected as +inf, not -inf: on a zero divisor the sign of the result comes
        // from the constant alone.
        const float expected[] = {2.0f, kInff, kInff, 3.0f};
        for (size_t i = 0; i < 4; ++i) {
            expectSame("6 / (3, 0, -0, 2)", m, i, dst[i], expected[i]);
        }
        const float zero = 0.0f;
        At<float> one({0.0f}), out({1.0f});
        // 0 / 0 must give NaN. out starts at 1.0, so an element left unwritten fails the check.
        EXPECT_NE(m.as<Fn>()(one.data(), &zero, out.data(), 1), 0);
        EXPECT_TRUE(std::isnan(out[0])) << m.qualifiedName() << ": 0 / 0";
        // Negative constant, both zeros: -inf.
        const float minus = -2.0f;
        At<float> zeros({0.0f, -0.0f}), out2({0, 0});
        // With a negative constant both zeros give -inf, so the sign of the zero divisor plays no
        // part.
        EXPECT_NE(m.as<Fn>()(zeros.data(), &minus, out2.data(), 2), 0);
        expectSame("-2 / 0", m, 0, out2[0], -kInff);
        expectSame("-2 / -0", m, 1, out2[1], -kInff);
    }
}

TEST(DivisionExamples, Double) {
    using Fn = int32_t (*)(const double*, const double*, double*, int32_t);
    for (const Member& m : membersOf("divDouble")) {
        const Fn f = m.as<Fn>();
        // Eight ordinary values in one block: each pattern ends in two zero bits.
        At<double> d({3.0, 7.0, -11.0, 13.0, 0.1, 1e10, 17.0, -19.5}), x({1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0}),
            q(std::vector<double>(8));
        // No divisor is zero, so the call must return 0.
        EXPECT_EQ(f(d.data(), x.data(), q.data(), 8), 0);
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(bits(q[i]) & 3, 0u) << m.qualifiedName() << " element " << i;
            // The tolerance is 8·|x/d|·DBL_EPSILON. For example, 2 / 7 ≈ 0.2857 may be off by
            // about 5e-16, a few ulp.
            EXPECT_NEAR(q[i], x[i] / d[i], 8 * std::fabs(x[i] / d[i]) * DBL_EPSILON);
        }
        // A zero divisor at element 0 with dividend -5 (or 0), whatever the
        // alignment of dst.
        for (size_t offset : {0, 8}) {
            // dz and qz share the offset, so dst lies at 0 or 8 mod 16. With nine elements,
            // element 0 is then either the first of a block of eight or a lone head before one,
            // and the zero divisor is met on both paths.
            At<double> dz({0.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0}, offset),
                xz({-5.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0}), qz(std::vector<double>(9), offset);
            EXPECT_NE(f(dz.data(), xz.data(), qz.data(), 9), 0);
            // -5 / 0 must be -inf bit for bit, the sign following the dividend.
            expectSame("-5 / 0", m, 0, qz[0], -kInf);
            At<double> x0({0.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0}), q0(std::vector<double>(9), offset);
            // Same divisors with a zero dividend at element 0: 0 / 0 must give NaN, and the zero
            // divisor is still reported.
            EXPECT_NE(f(dz.data(), x0.data(), q0.data(), 9), 0);
            EXPECT_TRUE(std::isnan(q0[0]));
        }
        // Divisors 0 and 4 of 1e-200: their product is zero, so the whole
        // block divides exactly, and nothing is reported.
        const std::vector<double> tiny = {1e-200, 3.0, 5.0, 7.0, 1e-200, 9.0, 11.0, 13.0};
        At<double> dt(tiny), xt({1e-300, 1.0, 1.0, 1.0, 1e-300, 1.0, 1.0, 1.0}), qt(std::vector<double>(8));
        // The 1e-200 divisors are small but not zero, so the call must return 0.
        EXPECT_EQ(f(dt.data(), xt.data(), qt.data(), 8), 0);
        for (size_t i = 0; i < 8; ++i) {
            // Compared bitwise with the plain quotient (1e-300 / 1e-200 = 1e-100, 1 / 3, and so
            // on), so the block's results must equal exact division here.
            expectSame("block with a zero product", m, i, qt[i], xt[i] / dt[i]);
        }
        // A_0 = 1e-320 is subnormal although P_0 = 1e-20 is normal: B_0 R_0
        // would overflow and give +inf at elements 0 and 4.
        const std::vector<double> spread = {1e-160, 1.0, 1e150, 1.0, 1e-160, 1.0, 1e150, 1.0};
        At<double> ds(spread), xs(std::vector<double>(8, 1.0)), qs(std::vector<double>(8));
        // No divisor is zero, so the call must return 0.
        EXPECT_EQ(f(ds.data(), xs.data(), qs.data(), 8), 0);
        for (size_t i = 0; i < 8; ++i) {
            // Each quotient must equal 1 / divisor bit for bit, for example 1 / 1e-160 = 1e160 and
            // 1 / 1e150 = 1e-150.
            expectSame("divisors whose partial products leave the range", m, i, qs[i], 1.0 / spread[i]);
        }
        // A zero divisor in a block with an infinite product takes the zero
        // rule: 3 / -0 gives +inf (the plain division would give -inf).
        At<double> di({-0.0, 1.0, 1e200, 1.0, 5.0, 1.0, 1e200, 1.0}), xi(std::vector<double>(8, 3.0)),
            qi(std::vector<double>(8));
        // Element 0 is -0, so a zero divisor is reported. 1e200 · 1e200 = 1e400 overflows, which
        // makes the block's product infinite.
        EXPECT_NE(f(di.data(), xi.data(), qi.data(), 8), 0);
        expectSame("3 / -0 beside an infinite product", m, 0, qi[0], kInf);
        // n = 7 with dst 16-byte aligned: all single elements, exact.
        At<double> d7({3.0, 7.0, 11.0, 13.0, 0.1, 1e10, 17.0}), x7({1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0}),
            q7(std::vector<double>(7));
        EXPECT_EQ(f(d7.data(), x7.data(), q7.data(), 7), 0);
        for (size_t i = 0; i < 7; ++i) {
            // Each of the seven quotients must equal x / d bit for bit.
            expectSame("n = 7", m, i, q7[i], x7[i] / d7[i]);
        }
        // The snap takes DBL_MAX / 1 to +inf in a block.
        At<double> d1(std::vector<double>(8, 1.0)), xm(std::vector<double>(8, DBL_MAX)), qm(std::vector<double>(8));
        // The returned value is ignored and only element 0 is checked. The bitwise comparison
        // demands +inf, so a quotient left at DBL_MAX fails.
        f(d1.data(), xm.data(), qm.data(), 8);
        expectSame("DBL_MAX / 1 in a block", m, 0, qm[0], kInf);
    }
}

TEST(DivisionExamples, ComplexFloat) {
    using Fn = int32_t (*)(const ComplexF32*, const ComplexF32*, ComplexF32*, int32_t);
    for (const Member& m : membersOf("divComplex")) {
        // Expected: (1+2i)/(1+i) = (3+i)/2 = 1.5+0.5i, (3+4i)/2 = 1.5+2i and 1/(-i) = i. Element 1
        // divides by 0+0i.
        At<ComplexF32> d({{1, 1}, {0, 0}, {2, 0}, {0, -1}}), x({{1, 2}, {5, 5}, {3, 4}, {1, 0}}),
            q(std::vector<ComplexF32>(4));
        // Nonzero because element 1 has a zero divisor.
        EXPECT_NE(m.as<Fn>()(d.data(), x.data(), q.data(), 4), 0);
        EXPECT_NEAR(q[0].re, 1.5f, 1e-6f);
        EXPECT_NEAR(q[0].im, 0.5f, 1e-6f);
        // A zero divisor gives NaN in both parts, not an infinity.
        EXPECT_TRUE(std::isnan(q[1].re) && std::isnan(q[1].im)) << m.qualifiedName();
        EXPECT_NEAR(q[2].re, 1.5f, 1e-6f);
        EXPECT_NEAR(q[2].im, 2.0f, 1e-6f);
        EXPECT_NEAR(q[3].re, 0.0f, 1e-6f);
        EXPECT_NEAR(q[3].im, 1.0f, 1e-6f);
        At<ComplexF32> d1({{1, 1}}), x1({{1, 2}}), q1({{0, 0}});
        // The same quotient alone, with no zero divisor, must return 0.
        EXPECT_EQ(m.as<Fn>()(d1.data(), x1.data(), q1.data(), 1), 0);
        // Parts whose squares vanish count as a zero divisor.
        At<ComplexF32> dt({{1e-30f, 1e-30f}}), qt({{0, 0}});
        // In float (1e-30)² = 1e-60 underflows to 0, so the norm is zero. The element is treated
        // as a zero divisor: NaN, and a nonzero result.
        EXPECT_NE(m.as<Fn>()(dt.data(), x1.data(), qt.data(), 1), 0);
        EXPECT_TRUE(std::isnan(qt[0].re));
    }
}

TEST(DivisionExamples, ComplexDouble) {
    using Fn = int32_t (*)(const ComplexF64*, const ComplexF64*, ComplexF64*, int32_t);
    for (const Member& m : membersOf("divComplexDouble")) {
        const Fn f = m.as<Fn>();
        // Three elements leave the last one on its own after a pair, and the 0+0i sits there, so
        // the zero handling of that last element is checked.
        At<ComplexF64> d({{1, 1}, {2, 0}, {0, 0}}), x({{1, 2}, {3, 4}, {3, 4}}), q(std::vector<ComplexF64>(3));
        EXPECT_NE(f(d.data(), x.data(), q.data(), 3), 0);
        EXPECT_DOUBLE_EQ(q[0].re, 1.5);
        EXPECT_DOUBLE_EQ(q[0].im, 0.5);
        EXPECT_DOUBLE_EQ(q[1].re, 1.5);
        EXPECT_DOUBLE_EQ(q[1].im, 2.0);
        EXPECT_TRUE(std::isnan(q[2].re) && std::isnan(q[2].im)) << m.qualifiedName() << ": odd last 0 + 0i";
        // Norms 1e-170 each: their product is zero, so each lane inverts on
        // its own, and neither is a zero divisor.
        At<ComplexF64> dt({{1e-85, 0}, {1e-85, 0}}), xt({{1, 0}, {2, 0}}), qt(std::vector<ComplexF64>(2));
        EXPECT_EQ(f(dt.data(), xt.data(), qt.data(), 2), 0);
        // 1 / 1e-85 = 1e85 and 2 / 1e-85 = 2e85, checked within EXPECT_DOUBLE_EQ's 4 ulp.
        EXPECT_DOUBLE_EQ(qt[0].re, 1e85);
        EXPECT_DOUBLE_EQ(qt[1].re, 2e85);
        // A subnormal norm product (1e-160 1e-150): one shared division
        // would overflow to +inf.
        At<ComplexF64> ds({{1e-80, 0}, {1e-75, 0}}), xs({{1, 0}, {1, 0}}), qs(std::vector<ComplexF64>(2));
        // The norms are 1e-160 and 1e-150, and their product 1e-310 is subnormal. The inverses
        // must still come out as 1e80 and 1e75, with no zero divisor reported.
        EXPECT_EQ(f(ds.data(), xs.data(), qs.data(), 2), 0);
        EXPECT_DOUBLE_EQ(qs[0].re, 1e80);
        EXPECT_DOUBLE_EQ(qs[1].re, 1e75);
        // An infinite norm product: the finite lane keeps its quotient.
        At<ComplexF64> di({{1e200, 0}, {2, 0}}), xi({{1e200, 0}, {1, 0}}), qi(std::vector<ComplexF64>(2));
        // Lane 0's norm, 1e400, overflows. The returned value and lane 0 go unchecked; only lane 1
        // must still give 1 / 2 = 0.5.
        f(di.data(), xi.data(), qi.data(), 2);
        EXPECT_DOUBLE_EQ(qi[1].re, 0.5);
    }
}

// ---- integers ------------------------------------------------------------------------

struct Int16Case {
    // Divisor d, dividend x, scale sf and expected q, which is x / d · 2^-sf rounded and saturated
    // to the int16 range.
    int16_t d, x;
    int32_t sf;
    int16_t q;
};

TEST(DivisionExamples, Int16) {
    using Fn = int32_t (*)(const int16_t*, const int16_t*, int16_t*, int32_t, int32_t);
    // 100 / 7 at sf -8 is 3657.14 → 3657. 1 / 128 at sf -6 is the tie 0.5 → 0, while 3 / 128 at sf
    // -6 is 1.5 → 2, so ties go to even. A zero divisor saturates by the dividend's sign, and 0 /
    // 0 gives 0.
    const Int16Case cases[] = {
        {3, -10, 0, -3},         {3, 10, 1, 2},          {1, 32767, -1, 32767}, {1, -32768, -1, -32768},
        {-32768, -32768, -6, 64}, {7, 100, -8, 3657},     {0, 5, 0, 32767},     {0, -5, 3, -32768},
        {0, 0, -7, 0},           {0, 5, -20, 32767},     {128, 3, -6, 2},      {128, 1, -6, 0},      {1, 32767, 17, 0},
        {5, 1, -200, 32767},     {-5, 1, 1000, 0},       {-32768, 1, 16, 0},   {3, 2, 0, 1},
    };
    for (const Member& m : membersOf("divInt16Scaled")) {
        for (const Int16Case& c : cases) {
            for (size_t n : {size_t{1}, size_t{9}, size_t{24}}) { // a single element, and a block
                At<int16_t> d(std::vector<int16_t>(n, c.d)), x(std::vector<int16_t>(n, c.x)),
                    q{std::vector<int16_t>(n)};
                const int32_t r = m.as<Fn>()(d.data(), x.data(), q.data(), static_cast<int32_t>(n), c.sf);
                // Every element carries the same divisor, so a zero divisor must be reported
                // exactly when c.d is 0.
                EXPECT_EQ(r != 0, c.d == 0) << m.qualifiedName();
                for (size_t i = 0; i < n; ++i) {
                    EXPECT_EQ(q[i], c.q) << m.qualifiedName() << ": " << c.x << " / " << c.d << ", sf " << c.sf
                                         << ", element " << i << " of " << n;
                }
            }
        }
    }
}

struct Int32Case {
    int32_t d, x, sf, q;
};

TEST(DivisionExamples, Int32) {
    using Fn = int32_t (*)(const int32_t*, const int32_t*, int32_t*, int32_t, int32_t);
    // The same rule at 32 bits: 5 / 2 = 2.5 → 2 and 7 / 2 = 3.5 → 4 show ties to even, 1000 / 3 at
    // sf -1 is 666.67 → 667, and INT32_MIN / -1 = 2^31 saturates to INT32_MAX.
    const Int32Case cases[] = {
        {3, 1000, -1, 667},         {1, INT32_MAX, -1, INT32_MAX}, {-1, INT32_MIN, 0, INT32_MAX},
        {0, 0, 0, 0},               {0, 9, 4, INT32_MAX},          {0, -9, -4, INT32_MIN},
        {2, 5, 0, 2},               {2, 7, 0, 4},                  {1, 1, -40, INT32_MAX},
        {INT32_MIN, INT32_MAX, 2000, 0}, {-1, 1, -2000, INT32_MIN},
    };
    for (const Member& m : membersOf("divInt32Scaled")) {
        for (const Int32Case& c : cases) {
            // Five equal elements per case, all starting on 64-byte boundaries.
            At<int32_t> d(std::vector<int32_t>(5, c.d)), x(std::vector<int32_t>(5, c.x)), q(std::vector<int32_t>(5));
            EXPECT_EQ(m.as<Fn>()(d.data(), x.data(), q.data(), 5, c.sf) != 0, c.d == 0);
            for (int i = 0; i < 5; ++i) {
                EXPECT_EQ(q[i], c.q) << m.qualifiedName() << ": " << c.x << " / " << c.d << ", sf " << c.sf;
            }
        }
    }
}

struct Uint8Case {
    uint8_t d, x;
    int32_t sf;
    uint8_t q;
};

TEST(DivisionExamples, Uint8) {
    using Fn = int32_t (*)(const uint8_t*, const uint8_t*, uint8_t*, int32_t, int32_t);
    // 200 / 3 is 66.67 → 67 at sf 0; at sf -2, 266.67 saturates to 255; at sf 3, 8.33 → 8. A
    // nonzero dividend over a zero divisor gives 255, and 255 / 255 at sf 9 is 1/512 → 0.
    const Uint8Case cases[] = {
        {3, 200, 0, 67}, {3, 200, -2, 255}, {3, 200, 3, 8}, {0, 0, 0, 0}, {0, 1, 0, 255}, {0, 1, 12, 255},
        // From a shift of 25 a divisor of 128 would wrap to 0 and give 255.
        {128, 1, 25, 0}, {128, 255, 40, 0}, {1, 1, -40, 255}, {255, 255, 9, 0}, {2, 255, -23, 255},
    };
    for (const Member& m : membersOf("divUint8Scaled")) {
        for (const Uint8Case& c : cases) {
            for (size_t n : {size_t{1}, size_t{24}}) {
                At<uint8_t> d(std::vector<uint8_t>(n, c.d)), x(std::vector<uint8_t>(n, c.x)),
                    q{std::vector<uint8_t>(n)};
                EXPECT_EQ(m.as<Fn>()(d.data(), x.data(), q.data(), static_cast<int32_t>(n), c.sf) != 0, c.d == 0);
                for (size_t i = 0; i < n; ++i) {
                    // int{} prints the uint8_t values as numbers rather than as characters.
                    EXPECT_EQ(q[i], c.q) << m.qualifiedName() << ": " << int{c.x} << " / " << int{c.d} << ", sf "
                                         << c.sf << ", element " << i;
                }
            }
        }
    }
}

struct Int32By16Case {
    int16_t d;
    int32_t x, sf;
    int16_t q;
};

TEST(DivisionExamples, Int32ByInt16) {
    using Fn = int32_t (*)(const int16_t*, const int32_t*, int16_t*, int32_t, int32_t);
    // 1000000 / 7 / 32 = 4464.29 → 4464 at sf 5, while at sf 0 the quotient 142857 saturates to
    // 32767. INT32_MIN / -32768 = 65536 saturates too, and -7 / 3 = -2.33 → -2.
    const Int32By16Case cases[] = {
        {7, 1000000, 5, 4464}, {7, 1000000, 0, 32767}, {-32768, INT32_MIN, 0, 32767}, {0, 5, 0, 32767},
        {0, -5, 0, -32768},    {0, 0, 0, 0},           {3, -7, 0, -2},                {1, 1, -100, 32767},
    };
    for (const Member& m : membersOf("divInt32ByInt16Scaled")) {
        for (const Int32By16Case& c : cases) {
            for (size_t n : {size_t{1}, size_t{12}}) {
                At<int16_t> d(std::vector<int16_t>(n, c.d)), q{std::vector<int16_t>(n)};
                At<int32_t> x(std::vector<int32_t>(n, c.x));
                EXPECT_EQ(m.as<Fn>()(d.data(), x.data(), q.data(), static_cast<int32_t>(n), c.sf) != 0, c.d == 0);
                for (size_t i = 0; i < n; ++i) {
                    EXPECT_EQ(q[i], c.q) << m.qualifiedName() << ": " << c.x << " / " << c.d << ", sf " << c.sf;
                }
            }
        }
    }
}

// A dst at an odd address never becomes a multiple of 8, so every element
// goes one by one: (x / d) 2^-sf, one rounded division. In the blocks the
// division is shared by two elements, and 6 / 1 / 4 beside a divisor of 49
// comes out just below the tie 1.5 there (1, where one by one gives 2).
TEST(DivisionExamples, Int32ByInt16AtOddDestinations) {
    using Fn = int32_t (*)(const int16_t*, const int32_t*, int16_t*, int32_t, int32_t);
    // Reference for one-by-one elements: x / d in double, times 2^-sf, clamped to the int16 range
    // and rounded with nearbyint, which sends ties to even in the default rounding mode. Zero
    // divisors saturate by the dividend's sign, and 0 / 0 gives 0.
    const auto oneByOne = [](int16_t d, int32_t x, int32_t sf) -> int16_t {
        if (d == 0) {
            return x > 0 ? 32767 : (x < 0 ? -32768 : 0);
        }
        const double q = static_cast<double>(x) / d * std::ldexp(1.0, -sf);
        return static_cast<int16_t>(std::nearbyint(std::fmin(std::fmax(q, -32768.0), 32767.0)));
    };
    struct Input {
        std::vector<int16_t> d;
        std::vector<int32_t> x;
        int32_t sf;
    };
    // The first input is the case above. Six over 1 at sf 2 is the tie 1.5, which must come out as
    // 2 at every element; the lone 49 divides 0.
    std::vector<Input> inputs = {{{1, 1, 1, 1, 1, 49, 1, 1, 1}, {6, 6, 6, 6, 6, 0, 6, 6, 6}, 2}};
    const int16_t divisors[] = {1, 49, 3, 7, -5, 0, 32767, -32768, 13, 1, 1};
    const int32_t dividends[] = {6, 0, 1000000, -7, 14, INT32_MAX, INT32_MIN, 98, 3, -6, 6, 147};
    for (int32_t sf : {2, 0, -3, 5}) {
        Input in{{}, {}, sf};
        for (size_t i = 0; i < 40; ++i) {
            // Indices step by 7 and 5 through the tables, so divisors and dividends pair in varied
            // combinations. The divisor start shifts with sf (sf + 3 is 5, 3, 0 or 8); sf 2 with i
            // = 0 picks divisors[5] = 0, so zero divisors appear.
            in.d.push_back(divisors[(i * 7 + static_cast<size_t>(sf + 3)) % std::size(divisors)]);
            in.x.push_back(dividends[(i * 5 + 1) % std::size(dividends)]);
        }
        inputs.push_back(in);
    }
    for (const Member& m : membersOf("divInt32ByInt16Scaled")) {
        for (const Input& in : inputs) {
            // Odd byte offsets 1 to 15 cover every odd residue of dst mod 16.
            for (size_t offset = 1; offset < 16; offset += 2) {
                const size_t n = in.d.size();
                At<int16_t> d(in.d), q(std::vector<int16_t>(n), offset);
                At<int32_t> x(in.x);
                // A zero divisor must be reported exactly when any divisor in the input is zero.
                const bool anyZero = std::find(in.d.begin(), in.d.end(), int16_t{0}) != in.d.end();
                EXPECT_EQ(m.as<Fn>()(d.data(), x.data(), q.data(), static_cast<int32_t>(n), in.sf) != 0, anyZero);
                for (size_t i = 0; i < n; ++i) {
                    EXPECT_EQ(q[i], oneByOne(in.d[i], in.x[i], in.sf))
                        << m.qualifiedName() << ": " << in.x[i] << " / " << in.d[i] << ", sf " << in.sf << ", n " << n
                        << ", dst at " << offset << " mod 16, element " << i;
                }
            }
        }
    }
}

struct ComplexInt16Case {
    ComplexI16 d, x;
    int32_t sf;
    ComplexI16 q;
};

TEST(DivisionExamples, ComplexInt16) {
    using Fn = int32_t (*)(const ComplexI16*, const ComplexI16*, ComplexI16*, int32_t, int32_t);
    using ConstFn = void (*)(const ComplexI16*, uint32_t, ComplexI16*, int32_t, int32_t);
    // Each part is x / d · 2^-sf: 2/(1+i) = 1-i, (4+6i)/2i = 3-2i and (3+4i)/i = 4-3i. At sf -16,
    // (-32768+5i)/-1 = 32768-5i scaled by 65536 saturates to 32767-32768i. (5-5i)/1 at sf 1 is
    // 2.5-2.5i, and its ties go to 2-2i.
    const ComplexInt16Case cases[] = {
        {{1, 1}, {2, 0}, 0, {1, -1}},
        {{0, 2}, {4, 6}, 0, {3, -2}},
        {{-32768, -32768}, {-32768, -32768}, 0, {1, 0}},
        {{-1, 0}, {-32768, 5}, -16, {32767, -32768}},
        {{0, 1}, {3, 4}, 0, {4, -3}},
        {{-32768, -32768}, {32767, 32767}, -16, {-32768, 0}},
        {{3, -32768}, {-32768, 7}, 0, {0, -1}},
        {{1, 0}, {5, -5}, 1, {2, -2}},
    };
    for (const Member& m : membersOf("divComplexInt16Scaled")) {
        for (const ComplexInt16Case& c : cases) {
            At<ComplexI16> d(std::vector<ComplexI16>(6, c.d)), x(std::vector<ComplexI16>(6, c.x)),
                q(std::vector<ComplexI16>(6));
            // No divisor in the table is 0+0i, so the call must return 0.
            EXPECT_EQ(m.as<Fn>()(d.data(), x.data(), q.data(), 6, c.sf), 0);
            for (int i = 0; i < 6; ++i) {
                expectSame("complex quotient", m, i, q[i], c.q);
            }
        }
        // A 0+0i divisor gives 0+0i, not NaN, and is reported. q starts at 9+9i so an unwritten
        // element fails.
        At<ComplexI16> d({{0, 0}}), x({{3, 4}}), q({{9, 9}});
        EXPECT_NE(m.as<Fn>()(d.data(), x.data(), q.data(), 1, 0), 0);
        expectSame("0 + 0i divisor", m, 0, q[0], ComplexI16{0, 0});
    }
    for (const Member& m : membersOf("divByConstComplexInt16Scaled")) {
        for (const ComplexInt16Case& c : cases) {
            // The real part goes in the low 16 bits and the imaginary part in the high 16. Casting
            // each part to uint16_t first keeps a negative real part's sign bits out of the high
            // half; for example, 3-32768i packs to 0x80000003.
            const uint32_t value = static_cast<uint16_t>(c.d.re) | static_cast<uint32_t>(static_cast<uint16_t>(c.d.im)) << 16;
            At<ComplexI16> x(std::vector<ComplexI16>(7, c.x)), q(std::vector<ComplexI16>(7));
            // The constant form returns nothing, so only the seven quotients are checked.
            m.as<ConstFn>()(x.data(), value, q.data(), 7, c.sf);
            for (int i = 0; i < 7; ++i) {
                expectSame("by a constant", m, i, q[i], c.q);
            }
        }
    }
}

TEST(DivisionExamples, ByConstant) {
    using I16 = void (*)(const int16_t*, int16_t, int16_t*, int32_t, int32_t);
    using U8 = void (*)(const uint8_t*, uint8_t, uint8_t*, int32_t, int32_t);
    using U16 = int32_t (*)(const uint16_t*, uint16_t, uint16_t*, int32_t);
    struct I16Case {
        int16_t value;
        int32_t sf;
        std::vector<int16_t> src, q;
    };
    // 100 / 3 = 33.3 → 33 and 7 / 3 = 2.33 → 2. At sf 2, 6 and 10 give the ties 1.5 and 2.5, both
    // 2 under ties to even. At sf -200, ±1 / 7 saturate, and at sf 300, 32767 / 7 goes to 0.
    const I16Case i16[] = {
        {3, 0, {100, -100, 7}, {33, -33, 2}},
        {1, 2, {6, 10}, {2, 2}},
        {-1, -16, {-32768, 1}, {32767, -32768}},
        // f = 2^15 / 3001 rounded to float makes -2859 f = -31217.5002:
        // the kernel's own formula, though the exact -31217.498 rounds to
        // -31217.
        {3001, -15, {-2859}, {-31218}},
        {7, -200, {1, -1, 0}, {32767, -32768, 0}},
        {7, 300, {32767}, {0}},
    };
    for (const Member& m : membersOf("divByConstInt16Scaled")) {
        for (const I16Case& c : i16) {
            At<int16_t> s(c.src), d(std::vector<int16_t>(c.src.size()));
            // Checks as many elements as c.q lists, which in every row equals the count of src.
            m.as<I16>()(s.data(), c.value, d.data(), s.n(), c.sf);
            for (size_t i = 0; i < c.q.size(); ++i) {
                EXPECT_EQ(d[i], c.q[i]) << m.qualifiedName() << ": " << c.src[i] << " / " << c.value << ", sf " << c.sf;
            }
        }
    }
    for (const Member& m : membersOf("divByConstUint8Scaled")) {
        // 200 / 3 over 37 elements: 66.67 → 67 at sf 0, 266.67 saturates at sf -2, 8.33 → 8 at sf
        // 3, and sf -100 saturates to 255.
        for (const auto& [sf, q] : std::vector<std::pair<int32_t, uint8_t>>{{0, 67}, {-2, 255}, {3, 8}, {-100, 255}}) {
            At<uint8_t> s(std::vector<uint8_t>(37, 200)), d(std::vector<uint8_t>(37));
            m.as<U8>()(s.data(), 3, d.data(), 37, sf);
            for (size_t i = 0; i < 37; ++i) {
                EXPECT_EQ(d[i], q) << m.qualifiedName() << ": 200 / 3, sf " << sf;
            }
        }
    }
    for (const Member& m : membersOf("divConstByVectorUint16")) {
        for (int32_t offset : {0, 2, 8}) {
            // The pattern 0, 3, 1, 3000 gives 1000 / 0 → 65535, 1000 / 3 = 333.3 → 333, 1000, and
            // 1000 / 3000 = 0.33 → 0. Offsets of 0, 2 and 8 bytes move src and dst together.
            At<uint16_t> s({0, 3, 1, 3000, 0, 3, 1, 3000, 0, 3, 1, 3000}, offset), d(std::vector<uint16_t>(12), offset);
            EXPECT_NE(m.as<U16>()(s.data(), 1000, d.data(), 12), 0);
            const uint16_t expected[] = {65535, 333, 1000, 0};
            for (size_t i = 0; i < 12; ++i) {
                EXPECT_EQ(d[i], expected[i % 4]) << m.qualifiedName() << " element " << i;
            }
        }
        At<uint16_t> s({1, 3, 1, 3, 1, 3, 1, 3}), d(std::vector<uint16_t>(8));
        // 65535 / 1 and 65535 / 3 = 21845 are both exact, and with no zero divisor the call
        // returns 0.
        EXPECT_EQ(m.as<U16>()(s.data(), 65535, d.data(), 8), 0);
        EXPECT_EQ(d[0], 65535);
        EXPECT_EQ(d[1], 21845);
        At<uint16_t> z({0}), dz({7});
        // Unlike the signed kernels above, where 0 / 0 gives 0, a constant of 0 over a zero
        // divisor gives 65535 here, and the zero is reported.
        EXPECT_NE(m.as<U16>()(z.data(), 0, dz.data(), 1), 0);
        EXPECT_EQ(dz[0], 65535);
        // A dst at an odd address never becomes 16-byte aligned, so every
        // element is one rounded division: 41574 / 164 is the tie 253.5,
        // which goes to 254 (the blocks' series can land just below it).
        for (size_t offset = 1; offset < 16; offset += 2) {
            At<uint16_t> t(std::vector<uint16_t>(24, 164)), dt(std::vector<uint16_t>(24), offset);
            EXPECT_EQ(m.as<U16>()(t.data(), 41574, dt.data(), 24), 0);
            for (size_t i = 0; i < 24; ++i) {
                EXPECT_EQ(dt[i], 254) << m.qualifiedName() << ", dst at " << offset << " mod 16, element " << i;
            }
        }
    }
}

} // namespace
} // namespace varianttest

namespace varianttest {
namespace {

// The lane routine on its own: split parts in and out, a zero norm marks
// only its own lane, and the flag is ORed into, never cleared.
TEST(DivisionExamples, ComplexLanes) {
    using Fn = void (*)(__m128, __m128, __m128, __m128, __m128*, __m128*, int32_t*);
    for (const Member& m : membersOf("divComplexLanes")) {
        // Lane k divides c_k + d_k i by a_k + b_k i: (1+2i)/(1+i) = 1.5+0.5i, lane 1 divides by
        // 0+0i, (3+4i)/2 = 1.5+2i, and 25/(3-4i) = 3+4i.
        const __m128 a = _mm_setr_ps(1, 0, 2, 3), b = _mm_setr_ps(1, 0, 0, -4);
        const __m128 c = _mm_setr_ps(1, 5, 3, 25), d = _mm_setr_ps(2, 5, 4, 0);
        __m128 re, im;
        // The flag starts with 0x100 set, so the test can see both that the zero lane sets some
        // other bit and that existing bits survive.
        int32_t flag = 0x100;
        m.as<Fn>()(a, b, c, d, &re, &im, &flag);
        // _mm_store_ps needs 16-byte aligned storage, hence alignas(16).
        alignas(16) float r[4], i[4];
        _mm_store_ps(r, re);
        _mm_store_ps(i, im);
        EXPECT_NE(flag & ~0x100, 0) << m.qualifiedName();
        EXPECT_NE(flag & 0x100, 0) << m.qualifiedName() << " cleared a bit of the flag";
        const float expectedRe[] = {1.5f, 0, 1.5f, 3.0f}, expectedIm[] = {0.5f, 0, 2.0f, 4.0f};
        for (int k = 0; k < 4; ++k) {
            if (k == 1) {
                EXPECT_TRUE(std::isnan(r[k]) && std::isnan(i[k])) << m.qualifiedName();
                continue;
            }
            EXPECT_NEAR(r[k], expectedRe[k], 1e-5f) << m.qualifiedName() << " lane " << k;
            EXPECT_NEAR(i[k], expectedIm[k], 1e-5f) << m.qualifiedName() << " lane " << k;
        }
        int32_t clean = 0;
        // With every b_k set to 1 no norm is zero, so a flag starting at 0 must stay 0.
        m.as<Fn>()(a, _mm_set1_ps(1), c, d, &re, &im, &clean);
        EXPECT_EQ(clean, 0) << m.qualifiedName();
    }
}

// A namespace-scope initialiser, so coverFamilies runs during static initialisation of this
// translation unit, before any test.
const bool divisionExamplesTestCovered = coverFamilies({"divComplexLanes"});

} // namespace
} // namespace varianttest
