// The Sse3 and Sse3Lea magnitude and phase kernels: every Sse3Lea member
// bit for bit its Sse3 twin (results and MXCSR), and the documented cases
// called through the Sse3 and Sse3Lea names of the kernels.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <type_traits>
#include <vector>

#include "kernels/variants/variants.h"
#include "tests/kernels/math_test_support.h"
#include "tests/kernels/variants/registry.h"
#include "tests/kernels/variants/values.h"

namespace varianttest {
namespace {

using SimdKernels::ComplexI32;

// ---- Sse3Lea against its Sse3 twin -------------------------------------------------

// Inputs of every element type, specials among ordinary values.
struct Inputs {
    // Every array holds 2n+2 elements, because the callers read n or 2n values starting at index
    // shift or 2*shift with shift at most 1, so no index read goes past 2n+1.
    std::vector<float> f1, f2;
    std::vector<double> d1, d2;
    std::vector<int16_t> s1, s2;
    std::vector<int32_t> i1;

    // The noise seed depends only on n, so the inputs for a given n are repeatable; both twins are
    // fed the same object in any case.
    explicit Inputs(size_t n) {
        Noise noise(n * 13 + 1);
        const std::vector<float> fp = floatPool(1.0f);
        const std::vector<double> dp = doublePool(1.0);
        // When a draw is a multiple of four, that same draw indexes the pool of special values;
        // otherwise an ordinary value at the given scale is converted to the element type.
        const auto pick = [&](auto& v, const auto& pool, double scale) {
            for (auto& x : v) {
                const uint64_t r = noise.next();
                x = r % 4 == 0 ? pool[r % pool.size()] : static_cast<std::decay_t<decltype(x)>>(noise.ordinary(scale));
            }
        };
        f1.resize(2 * n + 2);
        f2.resize(2 * n + 2);
        d1.resize(2 * n + 2);
        d2.resize(2 * n + 2);
        pick(f1, fp, 1.0);
        // The second float and double arrays get a far larger scale argument than the first, so
        // the two parts of a split pair differ widely.
        pick(f2, fp, 1e19);
        pick(d1, dp, 1.0);
        pick(d2, dp, 1e150);
        s1.resize(2 * n + 2);
        s2.resize(2 * n + 2);
        i1.resize(2 * n + 2);
        for (size_t k = 0; k < s1.size(); ++k) {
            const uint64_t r = noise.next();
            s1[k] = static_cast<int16_t>(r);
            // Every ninth s2 element is -32768 and every eleventh i1 element is INT32_MIN, so some
            // pairs reach the extreme that overflows a sum of squares: 2 × 32768² = 2^31 exceeds
            // int32. The other values take the draw's bits from 16 up, or from 32 up.
            s2[k] = static_cast<int16_t>(k % 9 == 0 ? -32768 : static_cast<int>(r >> 16));
            i1[k] = static_cast<int32_t>(k % 11 == 0 ? INT32_MIN : static_cast<int32_t>(r >> 32));
        }
    }
};

// Calls a member on the inputs, shifted by `shift` elements, into dst.
using Caller = std::function<void(const Member&, const Inputs&, size_t shift, char* dst, int32_t n, int32_t sf)>;

// Maps each family name to a lambda that casts the member's address to that family's signature and
// feeds it the inputs shifted by k. The Sse3 and Sse3Lea members of one family go through the same
// lambda, and the table is built once, on first use.
const std::map<std::string, Caller>& callers() {
    using SimdKernels::ComplexF64;
    using SimdKernels::ComplexI16;
    static const std::map<std::string, Caller> table = {
        {"magnitudeSplit",
         [](const Member& m, const Inputs& in, size_t k, char* d, int32_t n, int32_t) {
             // as<> reinterprets the address, so each signature written here has to be the
             // kernel's real one.
             m.as<void (*)(const float*, const float*, float*, int32_t)>()(in.f1.data() + k, in.f2.data() + k,
                                                                           reinterpret_cast<float*>(d), n);
         }},
        {"magnitudeComplexF64",
         [](const Member& m, const Inputs& in, size_t k, char* d, int32_t n, int32_t) {
             // The ComplexF64 source moves by one double per shift, so with a shift of 1 its pairs
             // start on an imaginary part, while the ComplexI16 and ComplexI32 callers move by a
             // whole pair (2*k).
             m.as<void (*)(const ComplexF64*, double*, int32_t)>()(
                 reinterpret_cast<const ComplexF64*>(in.d2.data() + k), reinterpret_cast<double*>(d), n);
         }},
        {"magnitudeSplitF64",
         [](const Member& m, const Inputs& in, size_t k, char* d, int32_t n, int32_t) {
             m.as<void (*)(const double*, const double*, double*, int32_t)>()(in.d1.data() + k, in.d2.data() + k,
                                                                              reinterpret_cast<double*>(d), n);
         }},
        {"magnitudeComplexI16ToF32",
         [](const Member& m, const Inputs& in, size_t k, char* d, int32_t n, int32_t) {
             m.as<void (*)(const ComplexI16*, float*, int32_t)>()(
                 reinterpret_cast<const ComplexI16*>(in.s2.data() + 2 * k), reinterpret_cast<float*>(d), n);
         }},
        {"magnitudeComplexI32Scaled",
         [](const Member& m, const Inputs& in, size_t k, char* d, int32_t n, int32_t sf) {
             m.as<void (*)(const ComplexI32*, int32_t*, int32_t, int32_t)>()(
                 reinterpret_cast<const ComplexI32*>(in.i1.data() + 2 * k), reinterpret_cast<int32_t*>(d), n, sf);
         }},
        {"magnitudeComplexI16Scaled",
         [](const Member& m, const Inputs& in, size_t k, char* d, int32_t n, int32_t sf) {
             // This interleaved int16 kernel takes a plain int16_t pointer, and its source moves
             // by one element per shift, not by a pair.
             m.as<void (*)(const int16_t*, int16_t*, int32_t, int32_t)>()(in.s2.data() + k,
                                                                           reinterpret_cast<int16_t*>(d), n, sf);
         }},
        {"magnitudeSplitI16Scaled",
         [](const Member& m, const Inputs& in, size_t k, char* d, int32_t n, int32_t sf) {
             m.as<void (*)(const int16_t*, const int16_t*, int16_t*, int32_t, int32_t)>()(
                 in.s1.data() + k, in.s2.data() + k, reinterpret_cast<int16_t*>(d), n, sf);
         }},
        {"phaseSplit",
         [](const Member& m, const Inputs& in, size_t k, char* d, int32_t n, int32_t) {
             // phaseSplit is the only kernel here that takes its count as int64_t; the int32_t n
             // widens implicitly.
             m.as<void (*)(const float*, const float*, float*, int64_t)>()(in.f1.data() + k, in.f2.data() + k,
                                                                           reinterpret_cast<float*>(d), n);
         }},
    };
    return table;
}

// Searches the registry for the member of one family in one set, and returns the first match, or
// null when the set has no such family.
const Member* memberIn(const std::string& family, const std::string& set) {
    for (const Member& m : variantMembers()) {
        if (m.family == family && m.set == set) {
            return &m;
        }
    }
    return nullptr;
}

TEST(FourthCopy, EveryKernelIsItsSse3Twin) {
    int twins = 0;
    for (const Member& lea : variantMembers()) {
        // Only Sse3Lea members with an entry in callers() are compared; members of other families
        // are skipped without failing.
        if (lea.set != "Sse3Lea" || callers().count(lea.family) == 0) {
            continue;
        }
        SCOPED_TRACE(lea.qualifiedName());
        const Member* sse3 = memberIn(lea.family, "Sse3");
        ASSERT_NE(sse3, nullptr);
        // Equal addresses would make every comparison pass trivially, so the twin has to be a
        // separate body.
        EXPECT_NE(lea.address, sse3->address) << "a copy of its own";
        const Caller& call = callers().at(lea.family);
        ++twins;
        // 0x1F80 masks every exception and rounds to nearest, 0x1FBF also has all six exception
        // flags already set, and 0x7F80 selects round toward zero; both twins start from the same
        // preset.
        for (uint32_t preset : {0x1F80u, 0x1FBFu, 0x7F80u}) {
            for (size_t n : {size_t{1}, size_t{3}, size_t{4}, size_t{7}, size_t{9}, size_t{17}, size_t{40}}) {
                const Inputs in(n);
                for (size_t shift : {size_t{0}, size_t{1}}) {
                    // The scale factor is passed on every call, but only the three scaled integer
                    // callers forward it; 17 and -1100 test values outside -15..15.
                    for (int32_t sf : {0, 3, -2, 17, -1100}) {
                        std::vector<char> out[2];
                        uint32_t csr[2];
                        for (int k = 0; k < 2; ++k) {
                            // 8n+16 bytes hold n doubles, the widest output, at an offset of up to
                            // 4 bytes. Because of the 0x5a fill, whole-buffer equality also
                            // requires both twins to leave the same bytes untouched.
                            out[k].assign(8 * n + 16, '\x5a');
                            // The caller's MXCSR is saved and put back around each call, so
                            // neither the preset nor the flags a kernel raises carry into later
                            // iterations; the post-call value is read before the restore.
                            const uint32_t saved = _mm_getcsr();
                            _mm_setcsr(preset);
                            call(k == 0 ? lea : *sse3, in, shift, out[k].data() + 4 * shift, static_cast<int32_t>(n), sf);
                            csr[k] = _mm_getcsr();
                            _mm_setcsr(saved);
                        }
                        // Equal MXCSR after the call means both twins raised the same flags and
                        // left the control bits alike.
                        ASSERT_EQ(csr[0], csr[1]) << "n=" << n << " preset " << preset;
                        ASSERT_EQ(out[0], out[1]) << "n=" << n << " shift " << shift << " sf " << sf;
                    }
                }
            }
        }
    }
    // The number of Sse3Lea members that had a caller must equal eight, the number of entries in
    // callers().
    EXPECT_EQ(twins, 8);
}

// ---- the documented cases under the Sse3 and Sse3Lea names -------------------------

// The kernels of one set by those names.
struct SetNames {
    const char* set;
    // The field types come from the Sse3 names, while the macro fills the fields through the other
    // names (magnitudeComplexDouble and so on). Both sets must offer those names with exactly
    // these signatures, or kSets does not compile.
    decltype(&SimdKernels::Sse3::magnitudeSplit) magnitudeSplit;
    decltype(&SimdKernels::Sse3::magnitudeComplexF64) magnitudeComplexDouble;
    decltype(&SimdKernels::Sse3::magnitudeSplitF64) magnitudeSplitDouble;
    decltype(&SimdKernels::Sse3::magnitudeComplexI16ToF32) magnitudeComplexInt16;
    decltype(&SimdKernels::Sse3::magnitudeComplexI16Scaled) magnitudeComplexInt16Scaled;
    decltype(&SimdKernels::Sse3::magnitudeSplitI16Scaled) magnitudeSplitInt16Scaled;
    decltype(&SimdKernels::Sse3::magnitudeComplexI32Scaled) magnitudeComplexInt32Scaled;
    decltype(&SimdKernels::Sse3::phaseSplit) phaseSplit;
    decltype(&SimdKernels::Sse3::magnitude) magnitude;
};

#define VT_SET_NAMES(S)                                                                                                \
    SetNames {                                                                                                         \
        #S, &SimdKernels::S::magnitudeSplit, &SimdKernels::S::magnitudeComplexDouble,                                  \
            &SimdKernels::S::magnitudeSplitDouble, &SimdKernels::S::magnitudeComplexInt16,                             \
            &SimdKernels::S::magnitudeComplexInt16Scaled, &SimdKernels::S::magnitudeSplitInt16Scaled,                  \
            &SimdKernels::S::magnitudeComplexInt32Scaled, &SimdKernels::S::phaseSplit, &SimdKernels::S::magnitude      \
    }

// Listing both sets makes every documented case below run once under each name.
const SetNames kSets[] = {VT_SET_NAMES(Sse3), VT_SET_NAMES(Sse3Lea)};

TEST(SetNames, FloatAndDoubleMagnitudes) {
    for (const SetNames& s : kSets) {
        SCOPED_TRACE(s.set);
        // Split float: zeros, tiny parts redone exactly, arrays exchanged.
        const float re[6] = {0, 1e-20f, 3, -3e19f, 1e-25f, kInff}, im[6] = {0, 0, 4, 4e19f, -0.0f, 1};
        float a[6], b[6];
        // The second call passes the arrays exchanged and must give bit-identical output, since
        // the magnitude is symmetric in its two parts.
        s.magnitudeSplit(re, im, a, 6);
        s.magnitudeSplit(im, re, b, 6);
        EXPECT_EQ(bits(a[0]), 0u);
        // 1e-20 squared is 1e-40, below the smallest normal float, so a plain sum of squares loses
        // precision; the result must still be exactly 1e-20.
        EXPECT_EQ(a[1], 1e-20f);
        EXPECT_NEAR(a[2], 5.0f, 5.0f * 4.4e-7f);
        // (-3e19)² + (4e19)² = 2.5e39 exceeds the float maximum of about 3.4e38, yet the root 5e19
        // must come out exact.
        EXPECT_EQ(a[3], 5e19f) << "the float square overflows";
        // 1e-25 squared is 1e-50, below even the smallest subnormal float, so a plain square would
        // be zero.
        EXPECT_EQ(a[4], 1e-25f) << "the float square underflows";
        EXPECT_EQ(a[5], kInff);
        EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << "exchanged arrays";
        // Double, interleaved and split.
        const double z[6] = {3, 4, kInf, 0, -0.0, kNaN};
        double m[3];
        s.magnitudeComplexDouble(reinterpret_cast<const SimdKernels::ComplexF64*>(z), m, 3);
        EXPECT_EQ(m[0], 5.0);
        EXPECT_EQ(m[1], kInf);
        EXPECT_TRUE(std::isnan(m[2]));
        const double dre[2] = {3, kInf}, dim[2] = {4, 0};
        s.magnitudeSplitDouble(dre, dim, m, 2);
        EXPECT_EQ(m[0], 5.0);
        EXPECT_EQ(m[1], kInf);
        // Int16 to float.
        const SimdKernels::ComplexI16 q[2] = {{0, 0}, {-32768, -32768}};
        float f[2];
        s.magnitudeComplexInt16(q, f, 2);
        EXPECT_EQ(bits(f[0]), 0u);
        // (-32768)² + (-32768)² = 2^31 overflows int32 to a negative value; the expected 46340.95
        // is the square root of 2^31.
        EXPECT_NEAR(f[1], 46340.950f, 46340.950f * 4.4e-7f) << "not from a negative sum";
        // The interleaved entry: a block of eight with a tiny square takes
        // exact roots throughout.
        alignas(16) float pairs[16], out[8];
        for (int i = 0; i < 8; ++i) {
            pairs[2 * i] = 3;
            pairs[2 * i + 1] = 4;
        }
        pairs[6] = 1e-20f;
        pairs[7] = 0;
        ASSERT_EQ(s.magnitude(pairs, out, 8), 0);
        EXPECT_EQ(out[3], 1e-20f);
        for (int i : {0, 1, 2, 4, 5, 6, 7}) {
            EXPECT_EQ(out[i], 5.0f) << i;
        }
        // A null source with a zero count reports -8 rather than -6, so the null check wins over
        // the count check; a zero count with valid pointers reports -6.
        EXPECT_EQ(s.magnitude(nullptr, out, 0), -8);
        EXPECT_EQ(s.magnitude(pairs, out, 0), -6);
    }
}

TEST(SetNames, ScaledIntegerMagnitudes) {
    struct Case {
        int16_t re, im;
        int32_t sf;
        int16_t want;
    };
    // Each want is sqrt(re²+im²)/2^sf, rounded to nearest even and capped at 32767. For example,
    // (3,0,1) gives 1.5 → 2, (16384,0,15) gives 0.5 → 0, (1,0,-15) gives 32768 → 32767, and
    // (-32768,-32768,1) gives 23170.47 → 23170.
    const Case cases[] = {
        {3, 4, 0, 5},          {1, 2, 0, 2},        {1, 1, 0, 1},           {0, 0, 0, 0},
        {32767, 0, 0, 32767},  {-32768, -32768, 0, 32767},                  {1, 0, 1, 0},
        {3, 0, 1, 2},          {3, 4, 1, 2},        {-32768, -32768, 1, 23170},
        {1, 1, -1, 3},         {3, 4, -1, 10},      {32767, 0, -1, 32767},  {-32768, -32768, 15, 1},
        {16384, 0, 15, 0},     {24576, 0, 15, 1},   {1, 0, -15, 32767},     {0, 0, -15, 0},
        // Outside -15..15: the same rule.
        {-32768, -32768, 16, 1}, {-32768, 0, 16, 0}, {1, 0, -16, 32767},    {0, 0, -16, 0},
    };
    for (const SetNames& s : kSets) {
        SCOPED_TRACE(s.set);
        for (const Case& c : cases) {
            const int16_t z[2] = {c.re, c.im};
            // Outputs start at -1, which no case expects, so an unwritten output fails.
            int16_t a = -1, b = -1, e = -1;
            s.magnitudeComplexInt16Scaled(z, &a, 1, c.sf);
            s.magnitudeSplitInt16Scaled(&c.re, &c.im, &b, 1, c.sf);
            // The split kernel is also called with the parts exchanged, so the same want must hold
            // for (im, re).
            s.magnitudeSplitInt16Scaled(&c.im, &c.re, &e, 1, c.sf);
            EXPECT_EQ(a, c.want) << "(" << c.re << ", " << c.im << ") sf " << c.sf;
            EXPECT_EQ(b, c.want) << "(" << c.re << ", " << c.im << ") sf " << c.sf;
            EXPECT_EQ(e, c.want) << "(" << c.im << ", " << c.re << ") sf " << c.sf;
        }
        // For the INT32_MIN pair, sqrt(2·2^62) ≈ 3.04e9 exceeds INT32_MAX and saturates; (3, 4)
        // gives 5.
        const ComplexI32 w[4] = {{INT32_MIN, INT32_MIN}, {3, 4}, {3, 0}, {5, 0}};
        int32_t r[4];
        {
            // The caller rounds toward zero, yet 1.5 and 2.5 must round to even, so the kernel
            // rounds to nearest whatever the caller's mode. Afterwards the 0x6000 rounding bits
            // must still select toward zero.
            const kerneltest::CsrScope towardZero(0x7F80);
            s.magnitudeComplexInt32Scaled(w, r, 2, 0);
            EXPECT_EQ(r[0], INT32_MAX);
            EXPECT_EQ(r[1], 5);
            s.magnitudeComplexInt32Scaled(w + 2, r, 2, 1);
            EXPECT_EQ(r[0], 2) << "1.5 rounds to even";
            EXPECT_EQ(r[1], 2) << "2.5 rounds to even";
            EXPECT_EQ(_mm_getcsr() & 0x6000u, 0x6000u) << "the caller's rounding comes back";
        }
        const ComplexI32 big = {1073741824, 0};
        // 2^30 with sf -1 gives 2^31, one past INT32_MAX, which saturates.
        s.magnitudeComplexInt32Scaled(&big, r, 1, -1);
        EXPECT_EQ(r[0], INT32_MAX);
    }
}

TEST(SetNames, SplitPhase) {
    const float pi = floatBits(0x40490FDBu), halfPi = floatBits(0x3FC90FDBu);
    struct Case {
        float re, im;
        // kNear is 1, the bit pattern of the smallest subnormal, which no exact case expects, so
        // it can mark the tolerance cases.
        uint32_t want; // bits; kNear: within 5e-7 rad of `near`
        float near;
    };
    constexpr uint32_t kNear = 1;
    // The NaN cases expect the NaN's low bits carried over with the top bit cleared: from the real
    // part when both parts are NaN, and from the imaginary part when only it is.
    const float nanA = floatBits(0xFFC00123u), nanB = floatBits(0xFFC00456u);
    const Case cases[] = {
        {1, 0, 0, 0},
        {-1, 0, bits(pi), 0},
        {-1, -0.0f, bits(-pi), 0},
        {0, 1, bits(halfPi), 0},
        {0, -1, bits(-halfPi), 0},
        {1, 1, kNear, 0.78539816f},
        {-1, 1, kNear, 2.3561945f},
        {0, 0, 0, 0},
        {-0.0f, 0, 0, 0},
        {0, -0.0f, 0, 0},
        {-0.0f, -0.0f, 0, 0},
        {kInff, -5, 0, 0},
        {-kInff, -5, bits(-pi), 0},
        {-kInff, kInff, 0x4016CBE4u, 0},
        {kInff, -kInff, 0xBF490FDBu, 0},
        {2, -kInff, bits(-halfPi), 0},
        {nanA, nanB, 0x7FC00123u, 0},
        {3, nanB, 0x7FC00456u, 0},
        {0, 3, bits(halfPi), 0},
        {kInff, 1, 0, 0},
        {1e37f, 1, kNear, 1e-37f},
        {1e-30f, 1e10f, bits(halfPi), 0}, // the quotient overflows
        {1e-40f, 1e-40f, kNear, 0.78539816f}, // subnormal real part
    };
    constexpr size_t kCount = sizeof cases / sizeof cases[0];
    for (const SetNames& s : kSets) {
        SCOPED_TRACE(s.set);
        std::vector<float> re, im;
        for (const Case& c : cases) {
            re.push_back(c.re);
            im.push_back(c.im);
        }
        // One extra element holding 42 catches a write past kCount.
        std::vector<float> out(kCount + 1, 42.0f);
        {
            const kerneltest::CsrScope clean(0x1F80);
            s.phaseSplit(re.data(), im.data(), out.data(), static_cast<int64_t>(kCount));
            // 0x11 covers the invalid (bit 0) and underflow (bit 4) flags; the infinite, NaN and
            // subnormal cases must not leave either one raised after starting clean.
            EXPECT_EQ(_mm_getcsr() & 0x11u, 0u) << "invalid and underflow raised by the call go";
        }
        EXPECT_EQ(out[kCount], 42.0f);
        for (size_t i = 0; i < kCount; ++i) {
            if (cases[i].want == kNear) {
                // Values under 1e-3 get a relative tolerance, so 1e-37 allows 1e-43; all other
                // values get 5e-7 absolute.
                const float tolerance = cases[i].near < 1e-3f ? cases[i].near * 1e-6f : 5e-7f;
                EXPECT_NEAR(out[i], cases[i].near, tolerance) << i;
            } else {
                EXPECT_EQ(bits(out[i]), cases[i].want) << "(" << cases[i].re << ", " << cases[i].im << ")";
            }
        }
        // Five elements: the fifth as in a group of ordinary ones, nothing
        // past it.
        const float r5[8] = {1, 2, 3, 4, 0.5f, 1, 1, 1}, i5[8] = {2, 3, 4, 5, 0.25f, 1, 1, 1};
        float o5[8] = {9, 9, 9, 9, 9, 9, 9, 9}, o4[4];
        // The fifth element of a five-element call must match, bit for bit, the first element of a
        // four-element call that starts there, and o5[5] must keep its 9.
        s.phaseSplit(r5, i5, o5, 5);
        s.phaseSplit(r5 + 4, i5 + 4, o4, 4);
        EXPECT_EQ(bits(o5[4]), bits(o4[0]));
        EXPECT_EQ(o5[5], 9.0f);
        {
            // Invalid and underflow are already set before the call and must still be set after
            // it, so the kernel does not clear flags the caller raised.
            const kerneltest::CsrScope preset(0x1F80 | 0x11);
            s.phaseSplit(re.data(), im.data(), out.data(), static_cast<int64_t>(kCount));
            EXPECT_EQ(_mm_getcsr() & 0x11u, 0x11u) << "the caller's flags stay";
        }
        float none = 42.0f;
        // Zero and negative counts must write nothing.
        s.phaseSplit(re.data(), im.data(), &none, 0);
        s.phaseSplit(re.data(), im.data(), &none, -1);
        EXPECT_EQ(none, 42.0f);
    }
}

} // namespace
} // namespace varianttest
