// Absolute values, magnitudes (split, double, ComplexI16, ComplexI32
// scaled, scaled int16), the split phase, the element-wise minimum and the
// complex product. Exact oracles where the result is exact (integers, the
// double formulas, the 128-bit rule of the scaled int16 magnitudes); the
// estimate-based float results within their bounds of a double reference.

#include <cmath>
#include <limits>

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/binary.h"
#include "tests/kernels/variants/mapped.h"
#include "tests/kernels/variants/scaled_rule.h"
#include "tests/kernels/variants/values.h"

namespace varianttest {
namespace {

using SimdKernels::ComplexF32;
using SimdKernels::ComplexF64;
using SimdKernels::ComplexI16;
using SimdKernels::ComplexI32;

// An empty constant type: the absolute-value rows have a single case that takes no parameters, and
// noLabel gives that case its label.
struct NoConstants {};
std::string noLabel(const NoConstants&) { return "all values"; }

// ---- absolute values ------------------------------------------------------------

template <class T> T saturatedAbs(T x) {
    // The most negative value has no positive counterpart, so it saturates to the maximum: for
    // int16, -32768 gives 32767 rather than wrapping back to -32768. Every other value is negated
    // when below zero.
    return x == std::numeric_limits<T>::min() ? std::numeric_limits<T>::max() : static_cast<T>(x < 0 ? -x : x);
}

// Builds the exact oracle for one absolute-value kernel over the given pool. The call ignores the
// empty constants and passes source, destination and count straight through, and the expected
// value is computed per element.
template <class T, class Fn> CaseBuilder<T> absCases(std::vector<T> pool) {
    return exactCases<T, Fn>(
        std::vector<NoConstants>{{}}, [](Fn fn, const NoConstants&, const T* s, T* d, int32_t n) { fn(s, d, n); },
        [](const T& x, const NoConstants&) {
            if constexpr (std::is_same_v<T, double>) {
                // Clearing the top bit of a double is its absolute value: -0.0 becomes +0.0,
                // infinities keep their magnitude, and a NaN keeps its payload with only the sign
                // cleared, so the oracle is exact for every bit pattern.
                return doubleBits(bits(x) & 0x7FFFFFFFFFFFFFFFull);
            } else {
                // Integer types saturate instead of overflowing.
                return saturatedAbs(x);
            }
        },
        [pool](const NoConstants&) { return pool; }, noLabel);
}

// ---- float magnitudes -------------------------------------------------------------

// The reciprocal-square-root estimate is only known to within 1.5 2^-12
// (relative, any processor); one Newton step leaves 1.5 e^2, and the five
// float roundings on the way (the sum of squares, s = x r, s r, the
// product) at most 4 2^-24 more.
constexpr double kEstimate = 1.5 / 4096;
// Worked value: kEstimate is about 3.66e-4, its square times 1.5 is about 2.01e-7, and 4 2^-24 is
// about 2.38e-7, so the relative bound comes to about 4.4e-7.
constexpr double kRefinedRoot = 1.5 * kEstimate * kEstimate + 4.0 / 16777216;

// The message is written before the comparison, so it is there whichever way the check goes. The
// tolerance scales with the exact value, so an exact zero allows only a zero result (of either
// sign). Infinities and NaNs from the kernel are always rejected here.
bool withinRefinedRoot(float got, double exact, std::string* why) {
    *why = "expected within " + std::to_string(kRefinedRoot) + " (relative) of " + describe(static_cast<float>(exact));
    return std::isfinite(got) && std::fabs(got - exact) <= kRefinedRoot * exact;
}

// The refined estimate where the float sum of squares is normal; the double
// result rounded once elsewhere.
bool floatMagnitudeOk(float re, float im, float got, std::string* why) {
    // The parts are widened to double for the reference sum, while m repeats the float sum of
    // squares to decide which rule applies.
    const double r = re, i = im;
    const float m = re * re + im * im;
    const double exactDouble = std::sqrt(r * r + i * i);
    const float exact = static_cast<float>(exactDouble);
    // The double formula gives NaN when either part is NaN, so any NaN result is accepted there,
    // whatever its payload.
    if (std::isnan(exact)) {
        *why = "expected NaN";
        return std::isnan(got);
    }
    // Where the float sum of squares underflows to zero or a subnormal, or overflows to infinity,
    // the kernel must return the double result rounded to float, bit for bit. For (3e19, -4e19)
    // the float squares overflow, yet 5e19 is expected. For (1e-25, 0) the float square is zero,
    // yet 1e-25 is expected.
    if (!(std::fabs(m) >= FLT_MIN) || std::isinf(m)) {
        *why = "expected " + describe(exact) + " (from the parts in double)";
        return sameBits(got, exact);
    }
    return withinRefinedRoot(got, exactDouble, why);
}

std::vector<float> splitPartPool() {
    // Extra parts past the general pool: tiny ones whose squares underflow in float (1e-25 squared
    // is 1e-50), huge ones whose squares overflow (3e19 squared is 9e38, beyond the float
    // maximum), and 46340.95, the magnitude the int16 example (-32768, -32768) expects.
    std::vector<float> v = floatPool(1.0f);
    for (float x : {1e-25f, -1e-20f, 3e19f, -4e19f, 1.5e19f, 1e-38f, 2e-23f, 46340.95f}) {
        v.push_back(x);
    }
    return v;
}

// The split float magnitude takes real and imaginary parts from separate arrays. The kernel
// returns nothing, so the call reports 0, and both parts are drawn from the same pool.
Row magnitudeSplitRow() {
    using Fn = void (*)(const float*, const float*, float*, int32_t);
    return binaryRow<float>("magnitudeSplit", BinaryLayout{8}, [](const Member& m) {
        const Fn fn = m.as<Fn>();
        BinaryCase<float> c;
        c.label = "split parts";
        c.call = [fn](const float* a, const float* b, float* d, int32_t n) {
            fn(a, b, d, n);
            return int64_t{0};
        };
        c.check = [](const float& re, const float& im, const float& got, std::string* why) {
            return floatMagnitudeOk(re, im, got, why);
        };
        c.poolA = c.poolB = splitPartPool();
        return std::vector<BinaryCase<float>>{c};
    });
}

// The interleaved int16 magnitude converted to float, checked against the square root of the exact
// sum of squares within the refined-root bound.
Row magnitudeI16ToF32Row() {
    using Fn = void (*)(const ComplexI16*, float*, int32_t);
    return mappedRow<ComplexI16, float>("magnitudeComplexI16ToF32", MapLayout{}, [](const Member& m) {
        const Fn fn = m.as<Fn>();
        MapCase<ComplexI16, float> c;
        c.label = "complex int16";
        // The second input pointer is ignored: this kernel has one input array.
        c.call = [fn](const ComplexI16* a, const ComplexI16*, float* d, size_t n) {
            fn(a, d, static_cast<int32_t>(n));
            return int64_t{0};
        };
        c.check = [](const ComplexI16& x, const ComplexI16&, const float& got, std::string* why) {
            // Exact in double: each square is at most 2^30 and their sum at most 2^31, well within
            // 53 bits.
            const double p = static_cast<double>(x.re) * x.re + static_cast<double>(x.im) * x.im;
            // A zero pair must give +0 exactly; the relative bound alone would also let -0
            // through.
            if (p == 0) {
                *why = "expected +0";
                return sameBits(got, 0.0f);
            }
            // P beyond 2^24 is rounded to float first (nearest).
            const double rounded = static_cast<float>(p);
            return withinRefinedRoot(got, std::sqrt(rounded), why);
        };
        c.poolA = complexI16Pool(181);
        return std::vector<MapCase<ComplexI16, float>>{c};
    });
}

// ---- double magnitudes ----------------------------------------------------------------

double magnitudeF64(double re, double im) { return std::sqrt(re * re + im * im); }

// Double magnitude of interleaved pairs, compared against magnitudeF64 with no scaling, so squares
// that overflow or underflow in double are expected to do the same in the kernel.
Row magnitudeComplexF64Row() {
    using Fn = void (*)(const ComplexF64*, double*, int32_t);
    return mappedRow<ComplexF64, double>("magnitudeComplexF64", MapLayout{}, [](const Member& m) {
        const Fn fn = m.as<Fn>();
        MapCase<ComplexF64, double> c;
        c.label = "complex double";
        c.call = [fn](const ComplexF64* a, const ComplexF64*, double* d, size_t n) {
            fn(a, d, static_cast<int32_t>(n));
            return int64_t{0};
        };
        c.check = exactMap<ComplexF64, double>(
            [](const ComplexF64& x, const ComplexF64&) { return magnitudeF64(x.re, x.im); });
        c.poolA = complexF64Pool(1.0);
        return std::vector<MapCase<ComplexF64, double>>{c};
    });
}

// The split double magnitude against the same unscaled formula. Bits must match, except that any
// NaN is accepted for a NaN reference, since payloads may differ.
Row magnitudeSplitF64Row() {
    using Fn = void (*)(const double*, const double*, double*, int32_t);
    return binaryRow<double>("magnitudeSplitF64", BinaryLayout{2}, [](const Member& m) {
        const Fn fn = m.as<Fn>();
        BinaryCase<double> c;
        c.label = "split double";
        c.call = [fn](const double* a, const double* b, double* d, int32_t n) {
            fn(a, b, d, n);
            return int64_t{0};
        };
        c.check = [](const double& re, const double& im, const double& got, std::string* why) {
            const double e = magnitudeF64(re, im);
            *why = "expected " + describe(e);
            return sameBits(e, got) || (std::isnan(e) && std::isnan(got));
        };
        c.poolA = c.poolB = doublePool(1e154);
        return std::vector<BinaryCase<double>>{c};
    });
}

// ---- ComplexI32 scaled ----------------------------------------------------------------

// The double method with exact scaling: sqrt in double, times 2^-sf, at
// most 2147483647, nearest even.
int32_t magnitudeI32Scaled(const ComplexI32& x, int32_t sf) {
    const double re = x.re, im = x.im;
    // ldexp multiplies by 2^-sf exactly unless the result leaves the double range. Values beyond
    // 2147483647 clamp there before conversion, and since the root is never negative, no lower
    // clamp is needed. Example: (3, 4) with sf 1 gives 2.5, which nearbyint takes to 2 under
    // round-to-nearest-even. With sf -5000, any non-zero pair goes to infinity and clamps, while
    // (0, 0) stays 0.
    const double v = std::min(std::ldexp(std::sqrt(re * re + im * im), -sf), 2147483647.0);
    return static_cast<int32_t>(std::nearbyint(v));
}

std::vector<ComplexI32> complexI32Pool() {
    // Fixed pairs cover zero, the 3-4-5 case, the extremes where the magnitude passes 2147483647,
    // and single-axis values; 20 pseudo-random pairs follow.
    std::vector<ComplexI32> v = {{0, 0},           {3, 4},
                                 {-3, 0},          {5, 0},
                                 {1, 1},           {INT32_MIN, INT32_MIN},
                                 {INT32_MAX, INT32_MAX}, {1073741824, 0},
                                 {0, -7},          {INT32_MIN, 0},
                                 {46341, 46341},   {-1, 2}};
    Noise noise(91);
    for (int k = 0; k < 20; ++k) {
        const uint64_t r = noise.next();
        // A shift of 0 to 29 bits shrinks each random part by a different amount, spreading the
        // magnitudes across the range, and shifting a signed value keeps its sign. The real part
        // comes from the low 32 bits of the draw and the imaginary part from the high 32.
        const int shift = static_cast<int>(r % 30);
        v.push_back({static_cast<int32_t>(r) >> shift, static_cast<int32_t>(r >> 32) >> shift});
    }
    return v;
}

Row magnitudeI32ScaledRow() {
    using Fn = void (*)(const ComplexI32*, int32_t*, int32_t, int32_t);
    return mappedRow<ComplexI32, int32_t>("magnitudeComplexI32Scaled", MapLayout{}, [](const Member& m) {
        const Fn fn = m.as<Fn>();
        std::vector<MapCase<ComplexI32, int32_t>> out;
        // Scale factors run from small shifts to values far beyond the double exponent range,
        // where every non-zero magnitude either clamps or rounds to zero.
        for (int32_t sf : {0, 1, -1, 2, -3, 16, 31, 32, -31, -32, 1022, 1023, -1023, -1024, 5000, -5000}) {
            MapCase<ComplexI32, int32_t> c;
            c.label = "sf " + std::to_string(sf);
            c.call = [fn, sf](const ComplexI32* a, const ComplexI32*, int32_t* d, size_t n) {
                fn(a, d, static_cast<int32_t>(n), sf);
                return int64_t{0};
            };
            c.check = exactMap<ComplexI32, int32_t>(
                [sf](const ComplexI32& x, const ComplexI32&) { return magnitudeI32Scaled(x, sf); });
            c.poolA = complexI32Pool();
            out.push_back(c);
        }
        return out;
    });
}

// ---- scaled int16 magnitudes -----------------------------------------------------------

std::vector<ComplexI16> scaledPool(int32_t sf) {
    // The general int16 pairs plus pairs near the boundaries of the scaled rule for this
    // particular scale factor, so each case's pool depends on sf.
    std::vector<ComplexI16> v = complexI16Pool(100);
    for (const ComplexI16& c : nearBoundaryPairs(sf, 24)) {
        v.push_back(c);
    }
    return v;
}

const std::vector<int32_t>& sweptScaleFactors() {
    // Built once on first use and shared by both scaled int16 rows, so they sweep the same 15
    // scale factors.
    static const std::vector<int32_t> sf = {0, 1, -1, 2, 7, -6, 14, 15, -14, -15, 16, 17, -16, 18, -17};
    return sf;
}

// The interleaved scaled int16 magnitude: one case per swept scale factor, each checked exactly
// against scaledMagnitudeRule. The kernel takes raw int16 pointers, so the array of pairs is
// passed as interleaved parts.
Row interleavedScaledRow() {
    using Fn = void (*)(const int16_t*, int16_t*, int32_t, int32_t);
    return mappedRow<ComplexI16, int16_t>("magnitudeComplexI16Scaled", MapLayout{}, [](const Member& m) {
        const Fn fn = m.as<Fn>();
        std::vector<MapCase<ComplexI16, int16_t>> out;
        for (int32_t sf : sweptScaleFactors()) {
            MapCase<ComplexI16, int16_t> c;
            c.label = "sf " + std::to_string(sf);
            c.call = [fn, sf](const ComplexI16* a, const ComplexI16*, int16_t* d, size_t n) {
                fn(reinterpret_cast<const int16_t*>(a), d, static_cast<int32_t>(n), sf);
                return int64_t{0};
            };
            c.check = exactMap<ComplexI16, int16_t>(
                [sf](const ComplexI16& x, const ComplexI16&) { return scaledMagnitudeRule(x.re, x.im, sf); });
            c.poolA = scaledPool(sf);
            out.push_back(c);
        }
        return out;
    });
}

// The split form of the same rule. Each pair of scaledPool is divided, in order, into a real-part
// pool and an imaginary-part pool, and the oracle receives the two parts as its two inputs.
Row splitScaledRow() {
    using Fn = void (*)(const int16_t*, const int16_t*, int16_t*, int32_t, int32_t);
    return mappedRow<int16_t, int16_t>("magnitudeSplitI16Scaled", MapLayout{}, [](const Member& m) {
        const Fn fn = m.as<Fn>();
        std::vector<MapCase<int16_t, int16_t>> out;
        for (int32_t sf : sweptScaleFactors()) {
            MapCase<int16_t, int16_t> c;
            c.label = "sf " + std::to_string(sf);
            c.call = [fn, sf](const int16_t* a, const int16_t* b, int16_t* d, size_t n) {
                fn(a, b, d, static_cast<int32_t>(n), sf);
                return int64_t{0};
            };
            c.check = exactMap<int16_t, int16_t>(
                [sf](const int16_t& re, const int16_t& im) { return scaledMagnitudeRule(re, im, sf); });
            for (const ComplexI16& p : scaledPool(sf)) {
                c.poolA.push_back(p.re);
                c.poolB.push_back(p.im);
            }
            out.push_back(c);
        }
        return out;
    });
}

// ---- complex product -------------------------------------------------------------------

Row mulComplexRow() {
    using Fn = void (*)(const float*, const float*, float*, uint32_t);
    // The float complex product on interleaved pairs, checked bit for bit.
    return binaryRow<ComplexF32>("mulComplexF32", BinaryLayout{4}, [](const Member& m) {
        const Fn fn = m.as<Fn>();
        BinaryCase<ComplexF32> c;
        c.label = "complex float";
        c.call = [fn](const ComplexF32* a, const ComplexF32* b, ComplexF32* d, int32_t n) {
            fn(reinterpret_cast<const float*>(a), reinterpret_cast<const float*>(b), reinterpret_cast<float*>(d),
               static_cast<uint32_t>(n));
            return int64_t{0};
        };
        c.check = [](const ComplexF32& a, const ComplexF32& b, const ComplexF32& got, std::string* why) {
            // Each of the four products is rounded to float before the difference and sum, with no
            // fused multiply-add, so the kernel must round in the same order. Only NaN payloads
            // may differ.
            const float pr = a.re * b.re, qr = a.im * b.im, pi = a.im * b.re, qi = a.re * b.im;
            const ComplexF32 e{pr - qr, pi + qi};
            *why = "expected " + describe(e);
            const auto same = [](float x, float y) { return sameBits(x, y) || (std::isnan(x) && std::isnan(y)); };
            return same(e.re, got.re) && same(e.im, got.im);
        };
        c.poolA = c.poolB = complexF32Pool(2.0f);
        return std::vector<BinaryCase<ComplexF32>>{c};
    });
}

// ---- split phase ----------------------------------------------------------------------

// The table's value for special parts, else within 2e-7 rad plus two
// units of atan2 in double (the exact quotient for tiny real parts).
bool phaseOk(float x, float y, float got, std::string* why) {
    // A NaN part passes through: the real part's NaN when it is one, otherwise the imaginary
    // part's, with the sign bit cleared and the payload kept.
    if (std::isnan(x) || std::isnan(y)) {
        const float e = floatBits(bits(std::isnan(x) ? x : y) & 0x7FFFFFFFu);
        *why = "expected " + describe(e);
        return sameBits(got, e);
    }
    const double want = std::atan2(static_cast<double>(y), static_cast<double>(x));
    // Zero real parts and infinities take exact values. Both zeros, and (+inf, finite), give +0
    // whatever the imaginary sign, so (+inf, -1) gives +0 rather than -0. All other such pairs
    // expect atan2 in double rounded to float, such as (0, -3) giving -pi/2.
    if (x == 0.0f || std::isinf(x) || std::isinf(y)) {
        const bool plusZero = (x == 0.0f && y == 0.0f) || (x == kInff && std::isfinite(y));
        const float e = plusZero ? 0.0f : static_cast<float>(want);
        *why = "expected " + describe(e);
        return sameBits(got, e);
    }
    // Three reciprocal estimates (each within 1.5 2^-12 on any processor)
    // refined by one Newton step: a worst-case model of them reaches 4.2e-7
    // beyond one unit of the result.
    *why = "expected within 5e-7 and 1 unit of " + describe(static_cast<float>(want));
    const float w = static_cast<float>(want);
    // One unit of the result, measured upward from w; since |w| is at most pi, moving toward 4 is
    // always upward.
    const double unit = std::fabs(static_cast<double>(std::nextafter(w, 4.0f)) - w);
    // The sign must follow the imaginary part, so a tiny positive imaginary part may not yield a
    // negative angle, and (-1, -0) must come out negative, near -pi.
    return std::signbit(got) == std::signbit(y) && std::fabs(got - want) <= 5e-7 + unit;
}

std::vector<float> phasePool() {
    // Extra parts: pairs such as (1e-30, 1e30) whose quotient overflows float, subnormals (1e-40,
    // -1e-45), large values near the float limit, and small ordinary ones.
    std::vector<float> v = floatPool(1.0f);
    for (float x : {1e-30f, 1e30f, 1e37f, -2e36f, 1e-40f, -1e-45f, 3.0f, -5.0f, 0.5f}) {
        v.push_back(x);
    }
    return v;
}

// The split phase, with an int64 count; both part pools are the same list.
Row phaseSplitRow() {
    using Fn = void (*)(const float*, const float*, float*, int64_t);
    return mappedRow<float, float>("phaseSplit", MapLayout{}, [](const Member& m) {
        const Fn fn = m.as<Fn>();
        MapCase<float, float> c;
        c.label = "split parts";
        c.call = [fn](const float* re, const float* im, float* d, size_t n) {
            fn(re, im, d, static_cast<int64_t>(n));
            return int64_t{0};
        };
        c.check = [](const float& x, const float& y, const float& got, std::string* why) {
            return phaseOk(x, y, got, why);
        };
        c.poolA = c.poolB = phasePool();
        return std::vector<MapCase<float, float>>{c};
    });
}

// Initialising this namespace-scope constant calls addRows during static initialisation,
// registering all twelve rows of this file before any test runs.
const bool measureRowsRegistered = addRows({
    unaryRow<double>("absF64", UnaryLayout{Form::kOutOfPlace, 8},
                     absCases<double, void (*)(const double*, double*, int32_t)>(doublePool(3.0))),
    unaryRow<int16_t>("absI16", UnaryLayout{Form::kOutOfPlace, 16},
                      absCases<int16_t, void (*)(const int16_t*, int16_t*, int32_t)>(int16Pool(32767))),
    unaryRow<int32_t>("absI32", UnaryLayout{Form::kOutOfPlace, 8},
                      absCases<int32_t, void (*)(const int32_t*, int32_t*, int32_t)>(int32Pool(INT32_MAX))),
    magnitudeSplitRow(),
    magnitudeI16ToF32Row(),
    magnitudeComplexF64Row(),
    magnitudeSplitF64Row(),
    magnitudeI32ScaledRow(),
    interleavedScaledRow(),
    splitScaledRow(),
    mulComplexRow(),
    phaseSplitRow(),
});

} // namespace
} // namespace varianttest
