// Hand-checked square roots on every member, the exceptional inputs that
// showed faults in the written algorithms among them.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <xmmintrin.h>

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/elementwise.h"
#include "tests/kernels/variants/harness.h"
#include "tests/kernels/variants/values.h"

namespace varianttest {
namespace {

// n copies of x run through fn at 16-byte aligned arrays; every result.
template <class S, class D, class Fn>
std::vector<D> runAll(Fn fn, const std::vector<S>& in) {
    std::vector<S> src(in);
    std::vector<D> dst(in.size());
    fn(src.data(), dst.data(), static_cast<int32_t>(in.size()));
    return dst;
}

template <class S>
std::vector<S> repeated(S x, size_t n) {
    return std::vector<S>(n, x);
}

// ---- double ----------------------------------------------------------------------

TEST(RootExamples, Double) {
    using Fn = int32_t (*)(const double*, double*, int32_t);
    // Each member's erased address is cast back to the sqrtDouble signature, which takes a source,
    // a destination and a count and returns an int32_t flag.
    for (const Member& m : membersOf("sqrtDouble")) {
        const Fn f = m.as<Fn>();
        // Nine elements mix signed zeros, infinity, DBL_MAX, a subnormal (1e-310) and perfect
        // squares. Each one gets a fixed expectation below.
        alignas(16) double src[9] = {0.0, -0.0, std::numeric_limits<double>::infinity(), DBL_MAX, 4.0, 2.0, 9.0, 1e-310, 16.0};
        alignas(16) double dst[9];
        // A zero return is expected here because no element is negative; the negative case below
        // expects a nonzero return.
        EXPECT_EQ(f(src, dst, 9), 0);
        // sameBits is needed because == treats -0.0 and 0.0 as equal, and the root of -0 must keep
        // its sign bit.
        EXPECT_TRUE(sameBits(dst[0], 0.0) && sameBits(dst[1], -0.0)) << m.qualifiedName();
        EXPECT_EQ(dst[2], std::numeric_limits<double>::infinity());
        // sqrt(DBL_MAX) is about 1.34078e154, so this checks that the largest finite input does
        // not overflow to infinity inside the kernel.
        EXPECT_EQ(dst[3], 1.3407807929942596e154);
        // std::sqrt is correctly rounded, so matching its bits demands exact results for 4, 2, 9,
        // the subnormal 1e-310 and 16.
        for (int i = 4; i < 9; ++i) { // the subnormal's group is exact
            EXPECT_TRUE(sameBits(dst[i], std::sqrt(src[i]))) << m.qualifiedName() << " element " << i;
        }
        // One negative element among many: NaN in its place only, a flag,
        // and the invalid flag as it was.
        std::vector<double> many(37, 2.0);
        // Index 17 of 37 is neither the first nor the last element, so the NaN has to come from
        // the kernel's main path rather than a head or tail.
        many[17] = -3.0;
        for (uint32_t mxcsr : {0x1F80u, 0x1F81u}) {
            // The caller's MXCSR is restored before any EXPECT runs, so a failing case cannot leak
            // a changed control word into later tests.
            const uint32_t saved = _mm_getcsr();
            _mm_setcsr(mxcsr);
            std::vector<double> out(37);
            const int32_t flag = f(many.data(), out.data(), 37);
            // MXCSR is read straight after the call and before the restore, because the restore
            // would overwrite the flags being checked.
            const uint32_t after = _mm_getcsr();
            _mm_setcsr(saved);
            EXPECT_NE(flag, 0);
            EXPECT_EQ(after & 1u, mxcsr & 1u) << m.qualifiedName() << ": the invalid flag changed";
            for (size_t i = 0; i < out.size(); ++i) {
                EXPECT_EQ(std::isnan(out[i]), i == 17) << m.qualifiedName() << " element " << i;
                if (i != 17) {
                    // 4 DBL_EPSILON is about 8.9e-16; one ulp near sqrt(2) ≈ 1.414 is 2.2e-16, so
                    // about four ulps of error are allowed.
                    EXPECT_NEAR(out[i], std::sqrt(2.0), 4 * DBL_EPSILON);
                }
            }
        }
    }
}

// ---- complex float and double -----------------------------------------------------------

struct ComplexRootCase {
    // x and y are the input's real and imaginary parts; re and im are the expected root. For
    // example, (2 + i)^2 = 3 + 4i.
    double x, y, re, im;
};

// Results every member shares, within the accuracy of the float estimates.
const ComplexRootCase kComplexRoots[] = {
    {4, 0, 2, 0},   {-4, 0, 0, 2},   {0, 2, 1, 1},   {3, 4, 2, 1},
    {3, -4, 2, -1}, {0, 0, 0, 0},    {1e-20, 0, 1e-10, 0},
    // Sums of squares that underflow from non-zero parts.
    {0, 1e-30, 7.0710678118654752e-16, 7.0710678118654752e-16}, {1e-30, 0, 1e-15, 0},
    {-1e-30, 0, 0, 1e-15}, {0, -2e-38, 1e-19, -1e-19},
};

// Every case is run for each n and each destination offset. The tolerance is relative: it is
// scaled by the size of the expected root.
template <class C, class Fn>
void checkComplexRoots(const Member& m, Fn fn, double tolerance) {
    // Alone, as the head element (dst 8 modulo 16), and inside steps.
    for (const ComplexRootCase& c : kComplexRoots) {
        // n = 1 runs the element alone; 9 and 19 put copies of it both in the repeated body and in
        // a remainder.
        for (size_t n : {size_t{1}, size_t{9}, size_t{19}}) {
            for (size_t offset : {size_t{0}, size_t{8}}) {
                // Four spare elements cover the alignment shift (up to 15 bytes) plus the 8-byte
                // offset. For ComplexF32 that is 32 spare bytes against at most 23 used.
                std::vector<char> srcBytes((n + 4) * sizeof(C)), dstBytes((n + 4) * sizeof(C));
                // This rounds up to the next 16-byte boundary. An address at 4 mod 16 moves 12
                // bytes; an aligned one moves 0, since the outer % 16 stops a full 16-byte skip.
                C* src = reinterpret_cast<C*>(srcBytes.data() + (16 - reinterpret_cast<uintptr_t>(srcBytes.data()) % 16) % 16);
                // Adding offset 8 leaves dst at 8 mod 16 while src stays 16-byte aligned.
                C* dst = reinterpret_cast<C*>(dstBytes.data() + (16 - reinterpret_cast<uintptr_t>(dstBytes.data()) % 16) % 16 + offset);
                for (size_t i = 0; i < n; ++i) {
                    // decltype(C::re) narrows the double case values to float for ComplexF32 and
                    // keeps them double for ComplexF64.
                    src[i] = C{static_cast<decltype(C::re)>(c.x), static_cast<decltype(C::re)>(c.y)};
                }
                fn(src, dst, static_cast<int32_t>(n));
                for (size_t i = 0; i < n; ++i) {
                    // For 3 + 4i the root 2 + i gives scale sqrt(5) ≈ 2.236, so 2e-6 allows about
                    // 4.5e-6. For the 0 + 0i case the scale is 0, which demands exact zeros.
                    const double scale = std::hypot(c.re, c.im);
                    EXPECT_NEAR(dst[i].re, c.re, tolerance * scale) << m.qualifiedName() << ": sqrt(" << c.x << " + " << c.y << "i), n " << n << ", element " << i;
                    EXPECT_NEAR(dst[i].im, c.im, tolerance * scale) << m.qualifiedName() << ": sqrt(" << c.x << " + " << c.y << "i), n " << n << ", element " << i;
                }
            }
        }
    }
}

TEST(RootExamples, Complex) {
    using F = void (*)(const ComplexF32*, ComplexF32*, int32_t);
    using D = void (*)(const ComplexF64*, ComplexF64*, int32_t);
    for (const Member& m : membersOf("sqrtComplex")) {
        checkComplexRoots<ComplexF32>(m, m.as<F>(), 2e-6);
        // -4 - 0i: 0 + 2i where -0 is not negative (Sse41, the Sse3 head
        // element), 0 - 2i in the Sse3 steps, which read sign bits.
        for (size_t offset : {size_t{0}, size_t{8}}) {
            // Twelve identical elements fill the source; 96 bytes of results plus 16 spare fit the
            // destination at either offset.
            alignas(16) ComplexF32 src[12];
            alignas(16) char dstBytes[12 * 8 + 16];
            ComplexF32* dst = reinterpret_cast<ComplexF32*>(dstBytes + offset);
            for (ComplexF32& z : src) {
                z = {-4.0f, -0.0f};
            }
            m.as<F>()(src, dst, 12);
            // Only members whose set is exactly "Sse3" expect -2i; an "Sse3Lea" member falls under
            // the +2i expectation.
            const bool sse3 = m.set == "Sse3";
            for (size_t i = 0; i < 12; ++i) {
                // With dst at 8 mod 16, element 0 of an Sse3 member is handled alone and gives
                // +2i, unlike the rest.
                const bool alone = sse3 && offset == 8 && i == 0;
                const float expectedIm = sse3 && !alone ? -2.0f : 2.0f;
                EXPECT_NEAR(dst[i].im, expectedIm, 1e-5) << m.qualifiedName() << " offset " << offset << " element " << i;
                // == accepts either signed zero here, so the sign of the real part is not checked.
                EXPECT_EQ(dst[i].re, 0.0f);
            }
        }
    }
    for (const Member& m : membersOf("sqrtComplexDouble")) {
        // Double members get a relative tolerance of 4 DBL_EPSILON instead of the float 2e-6.
        checkComplexRoots<ComplexF64>(m, m.as<D>(), 4 * DBL_EPSILON);
        // Far below the float range: the power-of-two rescaling.
        ComplexF64 src[3] = {{1e-170, 0}, {0, -4e-320}, {-1e-200, 1e-200}}, dst[3];
        m.as<D>()(src, dst, 3);
        // sqrt(1e-170) = 1e-85, whereas squaring the part directly would give 1e-340, which lies
        // below the double range.
        EXPECT_NEAR(dst[0].re, 1e-85, 1e-100);
        // -4e-320 i is subnormal; its root is sqrt(4e-320)(1 - i)/sqrt(2), that is sqrt(2e-320)
        // with parts of opposite sign.
        EXPECT_NEAR(dst[1].re, std::sqrt(2e-320), 1e-170);
        EXPECT_NEAR(dst[1].im, -std::sqrt(2e-320), 1e-170);
        // With a = 1e-200, |z| = a sqrt(2), so the imaginary part is sqrt((|z| - x)/2) =
        // sqrt(a(sqrt(2) + 1)/2).
        EXPECT_NEAR(dst[2].im, std::sqrt(1e-200 * (std::sqrt(2.0) + 1) / 2), 1e-114);
        // -4 - 0i gives 0 + 2i (-0 is not negative).
        ComplexF64 neg[4] = {{-4, -0.0}, {-4, -0.0}, {-4, -0.0}, {-4, -0.0}}, out[4];
        m.as<D>()(neg, out, 4);
        // Only the first of the four results is checked.
        EXPECT_EQ(out[0].im, 2.0);
    }
}

// The smallest negative imaginary part halves to -0, yet the element lies
// below the branch cut: -4 - 2^-149 i (float) and -4 - 2^-1074 i (double)
// have the root 0 - 2i in every position of every member.
template <class C, class Fn>
void checkSmallestNegativeImaginary(const Member& m, Fn f, decltype(C::im) tiny) {
    // Thirteen elements at each offset reach past a head element and a group into a remainder.
    constexpr size_t kN = 13;
    for (size_t offset : {size_t{0}, size_t{8}}) {
        alignas(16) C src[kN];
        alignas(16) char dstBytes[kN * sizeof(C) + 16];
        C* dst = reinterpret_cast<C*>(dstBytes + offset);
        for (C& z : src) {
            z = {-4, -tiny};
        }
        f(src, dst, static_cast<int32_t>(kN));
        for (size_t i = 0; i < kN; ++i) {
            EXPECT_NEAR(dst[i].im, -2.0, 1e-5) << m.qualifiedName() << " offset " << offset << " element " << i;
            EXPECT_NEAR(dst[i].re, 0.0, 1e-30) << m.qualifiedName() << " offset " << offset << " element " << i;
        }
    }
}

TEST(RootExamples, ComplexSmallestNegativeImaginaryPart) {
    for (const Member& m : membersOf("sqrtComplex")) {
        checkSmallestNegativeImaginary<ComplexF32>(m, m.as<void (*)(const ComplexF32*, ComplexF32*, int32_t)>(),
                                                   std::numeric_limits<float>::denorm_min());
    }
    for (const Member& m : membersOf("sqrtComplexDouble")) {
        checkSmallestNegativeImaginary<ComplexF64>(m, m.as<void (*)(const ComplexF64*, ComplexF64*, int32_t)>(),
                                                   std::numeric_limits<double>::denorm_min());
    }
}

// ---- integers -----------------------------------------------------------------------------

template <class S, class D>
struct IntRootCase {
    // sf is the scale factor, x the input and root the expected output. In the tables the root is
    // sqrt(x)·2^-sf, rounded with ties to even and saturated.
    int32_t sf;
    S x;
    D root;
};

// Each case runs at n = 1, 8 and 21, so it passes through the short, group and remainder paths.
template <class S, class D, class Fn, size_t N>
void checkIntRoots(const char* family, const IntRootCase<S, D> (&cases)[N], bool flagged) {
    for (const Member& m : membersOf(family)) {
        for (const auto& c : cases) {
            for (size_t n : {size_t{1}, size_t{8}, size_t{21}}) {
                std::vector<S> src(n, c.x);
                src[0] = c.x;
                std::vector<D> dst(n);
                int32_t flag = 0;
                // The unevaluated call in decltype picks the call form by Fn's return type. A void
                // signature, as for sqrtUint16Scaled, leaves flag at 0.
                if constexpr (std::is_same<decltype(m.as<Fn>()(src.data(), dst.data(), 1, 0)), void>::value) {
                    m.as<Fn>()(src.data(), dst.data(), static_cast<int32_t>(n), c.sf);
                } else {
                    flag = m.as<Fn>()(src.data(), dst.data(), static_cast<int32_t>(n), c.sf);
                }
                if (flagged) {
                    // For unsigned S, c.x < 0 is never true, which is why the uint16 caller passes
                    // flagged false.
                    EXPECT_EQ(flag != 0, c.x < 0) << m.qualifiedName() << ": x " << c.x << ", sf " << c.sf;
                }
                for (size_t i = 0; i < n; ++i) {
                    EXPECT_EQ(dst[i], c.root) << m.qualifiedName() << ": x " << c.x << ", sf " << c.sf << ", n " << n;
                }
            }
        }
    }
}

TEST(RootExamples, Int16) {
    // Ties go to even: 25 at sf 1 gives 5/2 = 2.5 → 2, and 49 gives 3.5 → 4. At sf -9, 4096 gives
    // 64·512 = 32768, which saturates to 32767; 4095 gives 63.992·512 ≈ 32764.
    const IntRootCase<int16_t, int16_t> cases[] = {
        {0, 32767, 181}, {0, 4, 2},       {0, 2, 1},        {0, 0, 0},       {0, -5, 0},       {1, 9, 2},
        {1, 25, 2},      {1, 49, 4},      {1, 8, 1},        {2, 36, 2},      {2, 100, 2},      {8, 16384, 0},
        {8, 16385, 1},   {-4, 32767, 2896}, {-8, 32767, 32767}, {-8, 16, 1024}, {9, 32767, 0},  {40, 1, 0},
        {-16, 1, 32767}, {-16, 0, 0},     {-99, -1, 0},     {-3, 32767, 1448}, {-3, 28561, 1352}, {-15, 1, 32767},
        {-2, 32767, 724}, {-9, 4096, 32767}, {-9, 4095, 32764},
    };
    checkIntRoots<int16_t, int16_t, int32_t (*)(const int16_t*, int16_t*, int32_t, int32_t)>("sqrtInt16Scaled", cases,
                                                                                            true);
}

TEST(RootExamples, Uint16) {
    // sqrt(65535) ≈ 255.998, which rounds to 256 at sf 0 and to 1 at sf 8. 16384 at sf 8 is
    // exactly 0.5 → 0. At sf -9, 16384 gives 65536, which saturates to 65535.
    const IntRootCase<uint16_t, uint16_t> cases[] = {
        {0, 65535, 256}, {0, 65025, 255}, {0, 3, 2},         {0, 2, 1},        {0, 0, 0},
        {1, 9, 2},       {1, 25, 2},      {1, 65535, 128},   {8, 16384, 0},    {8, 16385, 1},
        {8, 65535, 1},   {9, 65535, 0},   {-1, 65535, 512},  {-8, 65535, 65535}, {-8, 1, 256},
        {-9, 16383, 65534}, {-9, 16384, 65535}, {-16, 1, 65535}, {-16, 0, 0},  {-3, 65535, 2048},
        {-3, 50000, 1789}, {-7, 65535, 32768}, {-15, 1, 32768}, {-12, 3, 7094},
    };
    checkIntRoots<uint16_t, uint16_t, void (*)(const uint16_t*, uint16_t*, int32_t, int32_t)>("sqrtUint16Scaled",
                                                                                             cases, false);
}

TEST(RootExamples, Int32AndInt64) {
    // sqrt(INT32_MAX) ≈ 46341 saturates to 32767. 1<<30 at sf 16 is 32768/65536 = 0.5 → 0, and one
    // more gives 1. At sf -15, 1 gives 32768 → 32767.
    const IntRootCase<int32_t, int16_t> i32[] = {
        {0, 4, 2},          {0, 32767 * 32767, 32767}, {0, 1073709057, 32767}, {0, INT32_MAX, 32767},
        {0, -1, 0},         {1, 9, 2},                 {1, 25, 2},              {1, 1 << 30, 1 << 14},
        {16, 1 << 30, 0},   {16, (1 << 30) + 1, 1},    {17, INT32_MAX, 0},      {-1, 1, 2},
        {-1, 1073676288, 32767}, {16, INT32_MIN, 0},  {5, INT32_MIN, 0},       {-20, 1, 32767},
        {-15, 1, 32767},    {-15, 2, 32767},           {-14, 1, 16384},
    };
    checkIntRoots<int32_t, int16_t, int32_t (*)(const int32_t*, int16_t*, int32_t, int32_t)>("sqrtInt32ToInt16Scaled",
                                                                                            i32, true);
    const int64_t big = INT64_MAX;
    // sqrt(INT64_MAX) ≈ 3.037e9; dividing by 2^17 gives 23170.47 → 23170, by 2^20 gives 2896.3,
    // and by 2^31 gives 1.41 → 1. Extreme sf values saturate to 32767 or give 0.
    const IntRootCase<int64_t, int16_t> i64[] = {
        {0, int64_t{1} << 62, 32767}, {0, -5, 0},           {32, int64_t{1} << 62, 0}, {32, (int64_t{1} << 62) + 1, 1},
        {33, big, 0},                 {1, big, 32767},      {-9, 1, 512},               {-9, int64_t{1} << 40, 32767},
        // In signed 64 bits ((2r + 1) 2^16)^2 overflows and gives 23171.
        {17, big, 23170},             {31, big, 1},         {20, big, 2896},            {-1, 268419072, 32767},
        {INT32_MIN, 1, 32767},        {INT32_MAX, big, 0},  {5, INT64_MIN, 0},
    };
    checkIntRoots<int64_t, int16_t, int32_t (*)(const int64_t*, int16_t*, int32_t, int32_t)>("sqrtInt64ToInt16Scaled",
                                                                                            i64, true);
}

TEST(RootExamples, ComplexInt16) {
    using U = void (*)(const ComplexI16*, ComplexI16*, int32_t);
    using S = void (*)(const ComplexI16*, ComplexI16*, int32_t, int32_t);
    struct Case {
        ComplexI16 z, root;
    };
    // These hold at sf 0 for all three families. sqrt(1 + i) ≈ 1.099 + 0.455i rounds to 1 + 0i,
    // and sqrt(i) ≈ 0.707 + 0.707i rounds to 1 + i.
    const Case shared[] = {
        {{4, 0}, {2, 0}}, {{-4, 0}, {0, 2}}, {{3, 4}, {2, 1}}, {{3, -4}, {2, -1}},
        {{0, 2}, {1, 1}}, {{0, 0}, {0, 0}},  {{0, 1}, {1, 1}}, {{1, 1}, {1, 0}},
    };
    for (const char* family : {"sqrtComplexInt16", "sqrtComplexInt16Scaled", "sqrtComplexInt16ScaledQuotient"}) {
        for (const Member& m : membersOf(family)) {
            for (const Case& c : shared) {
                for (size_t n : {size_t{1}, size_t{6}}) {
                    std::vector<ComplexI16> src(n, c.z), dst(n);
                    // The unscaled family takes no scale factor; the two scaled families get sf 0.
                    if (std::string(family) == "sqrtComplexInt16") {
                        m.as<U>()(src.data(), dst.data(), static_cast<int32_t>(n));
                    } else {
                        m.as<S>()(src.data(), dst.data(), static_cast<int32_t>(n), 0);
                    }
                    for (size_t i = 0; i < n; ++i) {
                        EXPECT_TRUE(sameBits(dst[i], c.root)) << m.qualifiedName() << ": " << describe(c.z) << " gave "
                                                              << describe(dst[i]);
                    }
                }
            }
        }
    }
    for (const Member& m : membersOf("sqrtComplexInt16")) {
        // |z| ≈ 46341, so re = sqrt((46341 - 32768)/2) ≈ 82.4 → 82 and im = -sqrt((46341 +
        // 32768)/2) ≈ -198.9 → -199.
        ComplexI16 src[1] = {{-32768, -32768}}, dst[1];
        m.as<U>()(src, dst, 1);
        EXPECT_TRUE(sameBits(dst[0], ComplexI16{82, -199})) << describe(dst[0]);
    }
    struct ScaledCase {
        ComplexI16 z;
        int32_t sf;
        ComplexI16 root;
    };
    // sqrt(-32768) ≈ 181.02i times 2^8 is about 46341, which saturates the imaginary part to
    // 32767. The last case doubles 82.4 - 198.9i to 164.8 - 397.8i, which rounds to 165 - 398i.
    const ScaledCase scaled[] = {
        {{16, 0}, 1, {2, 0}},           {{4, 0}, -1, {4, 0}},          {{16384, 0}, -8, {32767, 0}},
        {{-32768, 0}, -8, {0, 32767}},  {{1, -1}, -30, {32767, -32768}}, {{32767, 32767}, 9, {0, 0}},
        // 0.5 4^600 is infinite: 0 times it would give NaN parts.
        {{-4, 0}, -600, {0, 32767}},    {{5, -3}, 600, {0, 0}},         {{0, 0}, -600, {0, 0}},
        {{-32768, -32768}, -1, {165, -398}},
    };
    for (const char* family : {"sqrtComplexInt16Scaled", "sqrtComplexInt16ScaledQuotient"}) {
        for (const Member& m : membersOf(family)) {
            for (const ScaledCase& c : scaled) {
                std::vector<ComplexI16> src(5, c.z), dst(5);
                // Five copies of each case; every one must match bit for bit.
                m.as<S>()(src.data(), dst.data(), 5, c.sf);
                for (size_t i = 0; i < 5; ++i) {
                    EXPECT_TRUE(sameBits(dst[i], c.root)) << m.qualifiedName() << ": " << describe(c.z) << ", sf "
                                                          << c.sf << " gave " << describe(dst[i]);
                }
            }
        }
    }
}

// From scale factor 9 up every uint16 root is 0 without a read of the
// source.
TEST(RootExamples, Uint16LargeScaleReadsNothing) {
    using Fn = void (*)(const uint16_t*, uint16_t*, int32_t, int32_t);
    // A single PROT_NONE page serves as the source, so any read of it faults.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    FaultCatcher catcher;
    for (const Member& m : membersOf("sqrtUint16Scaled")) {
        for (int32_t sf : {9, 40, INT32_MAX}) {
            // The kernel writes 17 elements from index 1, so the 7s at indices 0 and 18 act as
            // guards against writes outside the range.
            std::vector<uint16_t> dst(19, 7);
            // The failure message treats a false result from catcher.run as the source having been
            // read. At sf 9 even 65535 gives 255.998/512 ≈ 0.49999 → 0, so no input matters.
            EXPECT_TRUE(catcher.run([&] { m.as<Fn>()(static_cast<const uint16_t*>(p), dst.data() + 1, 17, sf); }))
                << m.qualifiedName() << " read the source at sf " << sf;
            for (size_t i = 0; i < dst.size(); ++i) {
                EXPECT_EQ(dst[i], i == 0 || i == 18 ? 7 : 0) << m.qualifiedName();
            }
        }
    }
    munmap(p, page);
}

TEST(RootExamples, TableLookup) {
    using Fn = void (*)(const uint8_t*, uint8_t*, int32_t, const uint8_t*);
    // Every input maps to itself under identity; every entry of equal is 0x3C.
    uint8_t identity[256], equal[256];
    for (int k = 0; k < 256; ++k) {
        identity[k] = static_cast<uint8_t>(k);
        equal[k] = 0x3C;
    }
    for (const Member& m : membersOf("tableLookupUint8")) {
        std::vector<uint8_t> src(203), dst(203);
        for (size_t i = 0; i < src.size(); ++i) {
            // i*37 + 5 wraps modulo 256, which spreads the byte values; for example i = 7 gives
            // 264 → 8.
            src[i] = static_cast<uint8_t>(i * 37 + 5);
        }
        // Source offset 1 and destination offset 3 give the two pointers different misalignments,
        // and the identity table makes the output a plain copy.
        m.as<Fn>()(src.data() + 1, dst.data() + 3, 200, identity);
        EXPECT_EQ(std::memcmp(src.data() + 1, dst.data() + 3, 200), 0) << m.qualifiedName();
        // With every table entry equal, all 203 outputs must be 0x3C whatever the source bytes
        // are.
        m.as<Fn>()(src.data(), dst.data(), 203, equal);
        for (uint8_t b : dst) {
            EXPECT_EQ(b, 0x3C);
        }
    }
}

} // namespace
} // namespace varianttest
