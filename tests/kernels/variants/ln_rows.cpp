// The logarithm variants against glibc's logl: the out-of-place float
// kernel within the 5 units of the in-place ln, the double logarithm within
// one unit (its float twin within one float unit), the fixed-point kernels
// within 0.5 plus the float error of y; special elements and problem codes
// exactly. Every count from 1 to 40 takes both paths where the placement
// allows (the two-pass main part from 32 elements).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kernels/variants/variants.h"
#include "tests/kernels/math_test_support.h"
#include "tests/kernels/variants/elementwise.h"
#include "tests/kernels/variants/ln_double_bound.h"
#include "tests/kernels/variants/mapped.h"
#include "tests/kernels/variants/values.h"

namespace varianttest {
namespace {

using SimdKernels::LnKernelWork;

// A 16-byte aligned scratch area of at least `bytes` bytes.
class AlignedScratch {
  public:
    // Grows only when a request exceeds the largest size seen so far; smaller requests reuse the
    // block. The old block is freed first, so its contents never survive growth. The allocation is
    // rounded up to a multiple of 16 because aligned_alloc takes a size that is a multiple of the
    // alignment, while size_ keeps the unrounded request.
    void* get(size_t bytes) {
        if (bytes > size_) {
            std::free(p_);
            size_ = bytes;
            p_ = std::aligned_alloc(16, (bytes + 15) / 16 * 16);
        }
        return p_;
    }
    ~AlignedScratch() { std::free(p_); }
    AlignedScratch() = default;
    AlignedScratch(const AlignedScratch&) = delete;
    AlignedScratch& operator=(const AlignedScratch&) = delete;

  private:
    // Owned block, freed on growth and in the destructor; null until the first get.
    void* p_ = nullptr;
    size_t size_ = 0;
};

// Scans in order and reports only the first element with a problem, so {3, -1, 0} gives 4. For
// floating types, 2 is for an all-zero bit pattern, and for doubles also any element whose upper
// 32 bits are zero. That is the same set that lnDoubleSpecial maps to -inf. Otherwise 4 is for a
// set sign bit, which includes -0 and a negative NaN. Integers give 2 for zero and 4 for a
// negative value. It returns 0 when nothing matches.
template <class T> int64_t firstProblem(const std::vector<T>& x) {
    for (const T& v : x) {
        if constexpr (std::is_floating_point_v<T>) {
            const uint64_t b = bits(v);
            if (b == 0 || (sizeof(T) == 8 && (b >> 32) == 0)) {
                return 2;
            }
            if (std::signbit(v)) {
                return 4;
            }
        } else {
            if (v == 0) {
                return 2;
            }
            if (v < 0) {
                return 4;
            }
        }
    }
    return 0;
}

// ---- float kernel ------------------------------------------------------------------

bool lnFloatOk(float x, float got, std::string* why) {
    // Special elements are compared bit for bit, in this order. +0 gives -inf. Any set sign bit,
    // -0 included, gives one fixed NaN pattern. +inf gives the finite value noted below rather
    // than infinity. Any other NaN comes back with bit 22 set. Only ordinary positive elements,
    // subnormals included, get the 5-unit tolerance.
    const uint32_t b = bits(x);
    float want;
    if (b == 0) {
        want = -kInff;
    } else if (b >> 31) {
        want = floatBits(0xFFC00000u);
    } else if (b == 0x7F800000u) {
        want = floatBits(0x42B17218u); // 128 ln 2
    } else if (std::isnan(x)) {
        want = floatBits(b | 0x00400000u);
    } else {
        // The reference is logl rounded once to float, so the 5 ulps are measured from the float
        // nearest ln x.
        want = static_cast<float>(std::log(static_cast<long double>(x)));
        *why = "expected within 5 ulps of " + describe(want);
        return kerneltest::ulps(got, want) <= 5;
    }
    *why = "expected " + describe(want);
    return sameBits(got, want);
}

// 0x7F800001 is a NaN with bit 22 clear, so lnFloatOk expects it back with that bit set. 1e-42f is
// a subnormal.
std::vector<float> lnFloatPool() {
    std::vector<float> v = floatPool(2.0f);
    for (float x : {1.0f, 0.5f, 1.0000001f, 0.99999994f, 1e30f, 3e-30f, 1e-42f, 7.0f, floatBits(0x7F800001u)}) {
        v.push_back(x);
    }
    return v;
}

Row lnF32KernelRow() {
    using Fn = int32_t (*)(const float*, float*, int64_t, int32_t*);
    // Two cases share one scratch block, which gets 4 bytes per element for the kernel's int32
    // work area. The kernel's int32 result is widened to the row's int64.
    return mappedRow<float, float>("lnF32Kernel", MapLayout{}, [](const Member& m) {
        const Fn fn = m.as<Fn>();
        auto scratch = std::make_shared<AlignedScratch>();
        std::vector<MapCase<float, float>> out;
        for (bool positive : {true, false}) {
            MapCase<float, float> c;
            c.label = positive ? "positive values" : "every value";
            c.call = [fn, scratch](const float* a, const float*, float* d, size_t n) {
                return int64_t{fn(a, d, static_cast<int64_t>(n), static_cast<int32_t*>(scratch->get(4 * n)))};
            };
            c.check = [](const float& x, const float&, const float& got, std::string* why) {
                return lnFloatOk(x, got, why);
            };
            c.result = [](const std::vector<float>& a, const std::vector<float>&) { return firstProblem(a); };
            for (float x : lnFloatPool()) {
                // The positive case drops both zeros and everything with a sign bit, negative NaNs
                // included. Its pool therefore has no element that firstProblem reports.
                if (!positive || (!std::signbit(x) && x != 0.0f)) {
                    c.poolA.push_back(x);
                }
            }
            out.push_back(c);
        }
        return out;
    });
}

// ---- double kernels ------------------------------------------------------------------

// The special results, or NaN for an ordinary element.
double lnDoubleSpecial(double x) {
    // The order of the tests decides overlaps. A set sign bit wins first, so -0 and negative NaNs
    // give the fixed NaN. Next, a zero upper half (+0 and the smallest subnormals) gives -inf.
    // Last, an all-ones exponent returns x itself, so +inf stays +inf and a NaN keeps its exact
    // bits. Callers reach this only after isSpecialDouble.
    const uint64_t b = bits(x);
    if (b >> 63) {
        return doubleBits(0xFFF8000000000000ull);
    }
    if ((b >> 32) == 0) {
        return -kInf;
    }
    if ((b >> 52) == 0x7FF) {
        return x;
    }
    return 0.0;
}
bool isSpecialDouble(double x) {
    // These are the same three conditions as lnDoubleSpecial, so every element that one handles is
    // skipped by the tolerance checks.
    const uint64_t b = bits(x);
    return (b >> 63) != 0 || (b >> 32) == 0 || (b >> 52) == 0x7FF;
}

// A subnormal with a non-zero upper half is taken as (1 + f) 2^-1023.
long double lnReference(double x) {
    // A subnormal is read the way lnDoubleTableError reads it, with E = -1023 and the fraction
    // bits over 2^52 added to 1. For example, bits 0x0000000100000000 give f = 2^32 / 2^52 =
    // 2^-20. The reference is then ln(1 + 2^-20) - 1023 ln 2, not the log of the subnormal's true
    // value.
    const uint64_t b = bits(x);
    if ((b >> 52) == 0) {
        const long double m = 1.0L + static_cast<long double>(b & 0xFFFFFFFFFFFFFull) / 4503599627370496.0L;
        return std::log(m) - 1023 * std::log(2.0L);
    }
    return std::log(static_cast<long double>(x));
}

// lnF64, or Sse3's lnDouble on its own table.
Row lnToDoublesRow(const char* family) {
    using Fn = int64_t (*)(const double*, double*, int64_t);
    // There is one case over lnDoublePool, and no scratch is needed. The kernel's return is
    // compared with firstProblem's code for the same input.
    return mappedRow<double, double>(family, MapLayout{}, [](const Member& m) {
        const Fn fn = m.as<Fn>();
        MapCase<double, double> c;
        c.label = "doubles";
        c.call = [fn](const double* a, const double*, double* d, size_t n) { return fn(a, d, static_cast<int64_t>(n)); };
        c.check = [](const double& x, const double&, const double& got, std::string* why) {
            if (isSpecialDouble(x)) {
                const double e = lnDoubleSpecial(x);
                *why = "expected " + describe(e);
                return sameBits(got, e);
            }
            const long double ref = lnReference(x);
            *why = "expected within the table's error and 2 ulps of " + describe(static_cast<double>(ref));
            // The tolerance is the table's share for this x's exponent and row, plus 2 units of
            // the double nearest the long double reference.
            return withinLnDoubleBound(got, x, ref, 2.0);
        };
        c.result = [](const std::vector<double>& a, const std::vector<double>&) { return firstProblem(a); };
        c.poolA = lnDoublePool();
        return std::vector<MapCase<double, double>>{c};
    });
}

// lnF64ToF32, or Sse3's lnDoubleToFloat.
Row lnToFloatsRow(const char* family) {
    using Fn = int64_t (*)(const double*, float*, int64_t);
    return mappedRow<double, float>(family, MapLayout{}, [](const Member& m) {
        const Fn fn = m.as<Fn>();
        MapCase<double, float> c;
        c.label = "doubles to floats";
        c.call = [fn](const double* a, const double*, float* d, size_t n) { return fn(a, d, static_cast<int64_t>(n)); };
        c.check = [](const double& x, const double&, const float& got, std::string* why) {
            if (isSpecialDouble(x)) {
                const uint64_t b = bits(x);
                // A negative input is expected as the float NaN pattern directly. The other
                // specials are narrowed from lnDoubleSpecial, so ±inf stays infinite and a
                // positive NaN is narrowed.
                const float e = (b >> 63) ? floatBits(0xFFC00000u) : static_cast<float>(lnDoubleSpecial(x));
                *why = "expected " + describe(e);
                // For an input NaN with a clear sign bit, narrowing does not pin the payload. Any
                // NaN with a clear sign bit is accepted there.
                return sameBits(got, e) || (std::isnan(e) && std::isnan(got) && !std::signbit(got) && !(b >> 63));
            }
            const float e = static_cast<float>(lnReference(x));
            *why = "expected within 1 ulp of " + describe(e);
            // Only ordinary elements reach here. They are measured against the float nearest the
            // reference with no separate table term.
            return kerneltest::ulps(got, e) <= 1;
        };
        c.result = [](const std::vector<double>& a, const std::vector<double>&) { return firstProblem(a); };
        c.poolA = lnDoublePool();
        return std::vector<MapCase<double, float>>{c};
    });
}

// ---- fixed point ---------------------------------------------------------------------

// ln(x) M rounded to nearest: within 0.5 plus the float error of y (a few
// units of the larger of y and k M ln 2); the clamp and the int16
// saturation exactly; zero and negative elements the type's minimum.
template <class Out> std::pair<int64_t, int64_t> fixedRange(int64_t x, float multiplier) {
    // Zero and negative x give [min, min], so they are checked exactly. Otherwise y = ln x · M is
    // capped at 2147483520 (2^31 - 128), which the float formula can reach. The slack is 0.5 plus
    // 1.5e-6 of |yc| + 32·|M|·ln 2, plus 1e-3. Example: x = 1000, M = 1 gives y ≈ 6.9078 and slack
    // ≈ 0.50104, so the range is 7 to 7. With x = 2 and M = 2048, y ≈ 1419.57, slack ≈ 0.571, and
    // the range is 1419 to 1420.
    constexpr int64_t lo = std::numeric_limits<Out>::min(), hi = std::numeric_limits<Out>::max();
    if (x <= 0) {
        return {lo, lo};
    }
    const long double y = std::log(static_cast<long double>(x)) * multiplier;
    const long double clampBound = 2147483520.0L;
    const long double yc = std::min(y, clampBound);
    const long double slack = 0.5L + 1.5e-6L * (std::fabs(yc) + 32 * std::fabs(multiplier) * 0.6931L) + 1e-3L;
    // Both bounds are clamped to Out. With int16 and M = 4096, x = 32767 gives y ≈ 42587, so both
    // bounds become 32767 and saturation is checked exactly.
    const auto saturate = [](long double v) { return std::min<long double>(std::max<long double>(v, lo), hi); };
    return {static_cast<int64_t>(saturate(std::ceil(yc - slack))), static_cast<int64_t>(saturate(std::floor(yc + slack)))};
}

template <class Out> bool fixedOk(int64_t x, float multiplier, Out got, std::string* why) {
    const auto [low, high] = fixedRange<Out>(x, multiplier);
    if (low == high) {
        *why = "expected " + std::to_string(low);
    } else {
        *why = "expected between " + std::to_string(low) + " and " + std::to_string(high) +
               " (ln x M = " + std::to_string(std::log(static_cast<double>(x)) * multiplier) + ")";
    }
    return got >= low && got <= high;
}

// Besides the shared pools, int32 adds 16777217 (2^24 + 1, the first integer a float cannot hold)
// and the int32 maximum. Both types add 1, where ln x · M is exactly 0, and 32767.
template <class In> std::vector<In> fixedPool() {
    std::vector<In> v;
    if constexpr (std::is_same_v<In, int32_t>) {
        v = int32Pool(1000);
        v.insert(v.end(), {16777217, 2147483647, 1000, 3, 2});
    } else {
        v = int16Pool(1000);
    }
    v.insert(v.end(), {1, 2, 1000, 3, 7, 32767});
    return v;
}

struct FixedCase {
    int32_t sf;
    bool useMultiplier; // else the scale factor
};

const std::vector<int32_t>& fixedScaleFactors() {
    // These give M = 2^-sf, that is 1, 1024, 1/32, 4096, 2^30 and 1/8. With 2^30, large int32
    // inputs exceed the clamp in fixedRange, and any x above 1 saturates int16.
    static const std::vector<int32_t> sf = {0, -10, 5, -12, -30, 3};
    return sf;
}

template <class In, class Out, class Fn, bool kMultiplier>
MapCaseBuilder<In, Out> fixedCases() {
    return [](const Member& m) {
        const Fn fn = m.as<Fn>();
        auto scratch = std::make_shared<AlignedScratch>();
        std::vector<MapCase<In, Out>> out;
        for (int32_t sf : fixedScaleFactors()) {
            // The same M serves both kernel forms. Multiplier kernels get it by pointer and
            // scale-factor kernels get sf, so both are checked against ln x · 2^-sf.
            const float mult = std::ldexp(1.0f, -sf);
            MapCase<In, Out> c;
            c.label = "scale 2^" + std::to_string(-sf);
            c.call = [fn, scratch, sf, mult](const In* a, const In*, Out* d, size_t n) {
                // The work area needs 32 + 8n bytes. The scratch block is shared by every case of
                // the member and grows on the first larger count.
                auto* w = static_cast<LnKernelWork*>(scratch->get(32 + 8 * n));
                if constexpr (kMultiplier) {
                    (void)sf;
                    return fn(a, d, static_cast<int64_t>(n), &mult, w);
                } else {
                    (void)mult;
                    return fn(a, d, static_cast<int64_t>(n), sf, w);
                }
            };
            c.check = [mult](const In& x, const In&, const Out& got, std::string* why) {
                return fixedOk<Out>(x, mult, got, why);
            };
            // Zero before any negative element gives 2, and the reverse gives 4. The pools decide
            // which one comes first.
            c.result = [](const std::vector<In>& a, const std::vector<In>&) { return firstProblem(a); };
            c.poolA = fixedPool<In>();
            out.push_back(c);
        }
        return out;
    };
}

// The in-place kernels through the one-array shape.
template <class T, class Fn, bool kMultiplier> CaseBuilder<T> fixedInPlaceCases() {
    // In-place cases ignore the source pointer and write d directly. They have no result hook, so
    // their problem codes are checked only in EveryInt16Value.
    return [](const Member& m) {
        const Fn fn = m.as<Fn>();
        auto scratch = std::make_shared<AlignedScratch>();
        std::vector<UnaryCase<T>> out;
        for (int32_t sf : fixedScaleFactors()) {
            const float mult = std::ldexp(1.0f, -sf);
            UnaryCase<T> c;
            c.label = "scale 2^" + std::to_string(-sf);
            c.call = [fn, scratch, sf, mult](const T*, T* d, int32_t n) {
                auto* w = static_cast<LnKernelWork*>(scratch->get(32 + 8 * static_cast<size_t>(n)));
                if constexpr (kMultiplier) {
                    (void)sf;
                    fn(d, n, &mult, w);
                } else {
                    (void)mult;
                    fn(d, n, sf, w);
                }
            };
            c.check = [mult](const T& x, const T& got, std::string* why) { return fixedOk<T>(x, mult, got, why); };
            c.pool = fixedPool<T>();
            c.unchanged = {1};
            out.push_back(c);
        }
        return out;
    };
}

// Registering happens during static initialisation through addRows' return value. The lnDouble and
// lnDoubleToFloat members reuse the same row builders as lnF64 and lnF64ToF32. Only lnI32Scaled
// and lnI32ScaledInPlace take the multiplier by pointer; the rest take the integer scale factor.
const bool lnRowsRegistered = addRows({
    lnF32KernelRow(),
    lnToDoublesRow("lnF64"),
    lnToFloatsRow("lnF64ToF32"),
    lnToDoublesRow("lnDouble"),
    lnToFloatsRow("lnDoubleToFloat"),
    mappedRow<int32_t, int32_t>(
        "lnI32Scaled", MapLayout{},
        fixedCases<int32_t, int32_t, int64_t (*)(const int32_t*, int32_t*, int64_t, const float*, LnKernelWork*),
                   true>()),
    mappedRow<int32_t, int16_t>(
        "lnI32ToI16Scaled", MapLayout{},
        fixedCases<int32_t, int16_t, int64_t (*)(const int32_t*, int16_t*, int64_t, int32_t, LnKernelWork*),
                   false>()),
    mappedRow<int16_t, int16_t>(
        "lnI16Scaled", MapLayout{},
        fixedCases<int16_t, int16_t, int64_t (*)(const int16_t*, int16_t*, int64_t, int32_t, LnKernelWork*),
                   false>()),
    unaryRow<int32_t>("lnI32ScaledInPlace", UnaryLayout{Form::kInPlace, 8},
                      fixedInPlaceCases<int32_t, int64_t (*)(int32_t*, int64_t, const float*, LnKernelWork*), true>()),
    unaryRow<int16_t>("lnI16ScaledInPlace", UnaryLayout{Form::kInPlace, 8},
                      fixedInPlaceCases<int16_t, int64_t (*)(int16_t*, int64_t, int32_t, LnKernelWork*), false>()),
});

// The double kernels over every binade of positive doubles (subnormals
// with a non-zero upper half included), densely around 1 and the table's
// row boundaries: lnF64 and lnDouble within the table's error and two
// units of logl, lnF64ToF32 and lnDoubleToFloat within one float unit; the
// out-of-place float kernel over every float binade within the five units
// of ln, on both of its paths.
TEST(Logarithms, EveryBinade) {
    std::vector<double> xs;
    Noise noise(2024);
    // 24 random mantissas in [1, 2) per binade, from 52 random bits. The lowest exponent, -1042,
    // keeps subnormals at 2^32 or more units of 2^-1074, so their upper half is non-zero and they
    // are not special. ldexp rounds away mantissa bits a subnormal cannot hold.
    for (int e = -1042; e <= 1023; ++e) {
        for (int k = 0; k < 24; ++k) {
            const double m = 1.0 + static_cast<double>(noise.next() >> 12) / 4503599627370496.0;
            xs.push_back(std::ldexp(m, e));
        }
    }
    // 4000 rounds each add one value in [0.98, 1.02) and one beside a row boundary.
    for (int k = 0; k < 4000; ++k) {
        const double u = static_cast<double>(noise.next() >> 11) / 9007199254740992.0; // [0, 1)
        xs.push_back(0.98 + 0.04 * u);
        // Beside the row boundaries 1 + (2j + 1) / 128 of the mantissa.
        const int j = static_cast<int>(noise.next() % 64);
        // At these mantissas lnDoubleTableError's row changes. For example, f just below 1/128
        // gives row 0, and f = 1/128 gives row 1. Odd k steps toward 0 and even k toward 2, so
        // both sides are covered, scaled by 2^-3 to 2^3.
        const double edge = 1.0 + (2 * j + 1) / 128.0;
        xs.push_back(std::nextafter(edge, (k & 1) ? 0.0 : 2.0) * std::ldexp(1.0, static_cast<int>(k % 7) - 3));
    }
    std::vector<double> y(xs.size());
    std::vector<float> yf(xs.size());
    for (const Member& m : membersOf({"lnF64", "lnDouble"})) {
        // No element is zero, negative or special, so each double-output kernel returns 0 for the
        // whole array.
        ASSERT_EQ(m.as<int64_t (*)(const double*, double*, int64_t)>()(xs.data(), y.data(),
                                                                      static_cast<int64_t>(xs.size())),
                  0);
        for (size_t i = 0; i < xs.size(); ++i) {
            if (isSpecialDouble(xs[i])) {
                continue;
            }
            ASSERT_TRUE(withinLnDoubleBound(y[i], xs[i], lnReference(xs[i]), 2.0))
                << m.qualifiedName() << " at " << describe(xs[i]) << " gave " << describe(y[i]);
        }
    }
    for (const Member& m : membersOf({"lnF64ToF32", "lnDoubleToFloat"})) {
        // The return code of the float-output kernels is not checked here, only their values.
        m.as<int64_t (*)(const double*, float*, int64_t)>()(xs.data(), yf.data(), static_cast<int64_t>(xs.size()));
        for (size_t i = 0; i < xs.size(); ++i) {
            if (isSpecialDouble(xs[i])) {
                continue;
            }
            ASSERT_LE(kerneltest::ulps(yf[i], static_cast<float>(lnReference(xs[i]))), 1)
                << m.qualifiedName() << " at " << describe(xs[i]);
        }
    }
    std::vector<float> fs = kerneltest::stratified(64, [](float x) { return x > 0 && x < kInff; });
    AlignedScratch work;
    for (const Member& m : membersOf("lnF32Kernel")) {
        for (size_t offset : {size_t{0}, size_t{1}}) { // same offset as src: two passes; else groups of four
            std::vector<float> out(fs.size() + 4);
            // The number of floats to skip so the pointer lands on a 16-byte boundary. An address
            // ending in 8 skips 2. Offset 1 then puts dst one float past that boundary, and the 4
            // spare elements cover the skip plus the offset.
            float* d = out.data() + ((16 - (reinterpret_cast<uintptr_t>(out.data()) & 15)) & 15) / 4 + offset;
            std::vector<float> in(fs.size() + 4);
            float* s = in.data() + ((16 - (reinterpret_cast<uintptr_t>(in.data()) & 15)) & 15) / 4;
            std::copy(fs.begin(), fs.end(), s);
            ASSERT_EQ(m.as<int32_t (*)(const float*, float*, int64_t, int32_t*)>()(
                          s, d, static_cast<int64_t>(fs.size()), static_cast<int32_t*>(work.get(4 * fs.size()))),
                      0);
            for (size_t i = 0; i < fs.size(); ++i) {
                ASSERT_LE(kerneltest::ulps(d[i], static_cast<float>(std::log(static_cast<long double>(fs[i])))), 5)
                    << m.qualifiedName() << " offset " << offset << " at " << describe(fs[i]);
            }
        }
    }
}

// Every int16 value through the 16-bit kernels of every set, on the main
// part and (out of place, src and dst at different offsets) the short path;
// the problem codes of the in-place kernels, whose rows cannot see them.
TEST(Logarithms, EveryInt16Value) {
    using OutOfPlace = int64_t (*)(const int16_t*, int16_t*, int64_t, int32_t, LnKernelWork*);
    using InPlace = int64_t (*)(int16_t*, int64_t, int32_t, LnKernelWork*);
    AlignedScratch scratch;
    constexpr size_t kCount = 65536;
    // One workspace of 32 + 8·65536 bytes serves every call in this test.
    auto* w = static_cast<LnKernelWork*>(scratch.get(32 + 8 * kCount));
    // Static, 16-byte aligned buffers keep these arrays off the stack. The 8 spare elements leave
    // room for the offsets of 1 used below.
    alignas(16) static int16_t src[kCount + 8], dst[kCount + 8];
    // 1 to 32767, then 0, then the negative values: code 2.
    std::vector<int16_t> values;
    for (int32_t v = 1; v <= 32767; ++v) {
        values.push_back(static_cast<int16_t>(v));
    }
    for (int32_t v = 0; v >= -32768; --v) {
        values.push_back(static_cast<int16_t>(v));
    }
    // 32767 positive values plus the 32769 from 0 down to -32768 make exactly 65536.
    ASSERT_EQ(values.size(), kCount);
    std::vector<std::pair<int64_t, int64_t>> ranges(kCount);
    // Stops at the first wrong element of each call so a broken kernel reports one line, not
    // thousands.
    const auto check = [&](const int16_t* got, int32_t sf, const std::string& what) {
        for (size_t i = 0; i < kCount; ++i) {
            if (got[i] < ranges[i].first || got[i] > ranges[i].second) {
                ADD_FAILURE() << what << " sf " << sf << ": " << values[i] << " gave " << got[i] << ", expected "
                              << ranges[i].first << " to " << ranges[i].second;
                return;
            }
        }
    };
    // M = 1, 2048 and 1/16. The ranges are computed once per scale and shared by every member and
    // path.
    for (int32_t sf : {0, -11, 4}) {
        for (size_t i = 0; i < kCount; ++i) {
            ranges[i] = fixedRange<int16_t>(values[i], std::ldexp(1.0f, -sf));
        }
        for (const Member& m : membersOf("lnI16Scaled")) {
            for (size_t offset : {size_t{0}, size_t{1}}) {
                std::memcpy(src, values.data(), 2 * kCount);
                // The code is 2 because the zero sits before every negative value.
                EXPECT_EQ(m.as<OutOfPlace>()(src, dst + offset, int64_t{kCount}, sf, w), 2) << m.qualifiedName();
                check(dst + offset, sf, m.qualifiedName() + (offset ? " short path" : " main part"));
            }
        }
        for (const Member& m : membersOf("lnI16ScaledInPlace")) {
            // Starting at dst + 1 puts the in-place data one element off the 16-byte boundary.
            std::memcpy(dst + 1, values.data(), 2 * kCount);
            EXPECT_EQ(m.as<InPlace>()(dst + 1, int64_t{kCount}, sf, w), 2) << m.qualifiedName();
            check(dst + 1, sf, m.qualifiedName());
            // A negative value first, then a zero: 4, on either path.
            for (int64_t n : {int64_t{5}, int64_t{40}}) {
                // With elements 1 to n, a -7 at index 2 precedes the 0 at the end, so the first
                // problem is a negative and the code is 4. Both are written as the int16 minimum.
                // n = 5 and n = 40 take the two paths.
                std::memcpy(dst, values.data(), 2 * static_cast<size_t>(n));
                dst[2] = -7;
                dst[n - 1] = 0;
                EXPECT_EQ(m.as<InPlace>()(dst, n, sf, w), 4) << m.qualifiedName() << " n " << n;
                EXPECT_EQ(dst[2], -32768);
                EXPECT_EQ(dst[n - 1], -32768);
            }
        }
    }
    using InPlace32 = int64_t (*)(int32_t*, int64_t, const float*, LnKernelWork*);
    for (const Member& m : membersOf("lnI32ScaledInPlace")) {
        alignas(16) int32_t x[40];
        const float one = 1.0f;
        // With M = 1, the 0 precedes the -1, so the code is 2, and both become INT32_MIN.
        for (int64_t n : {int64_t{6}, int64_t{40}}) {
            for (int64_t i = 0; i < n; ++i) {
                x[i] = static_cast<int32_t>(100 + i);
            }
            x[n - 2] = 0;
            x[n - 1] = -1;
            EXPECT_EQ(m.as<InPlace32>()(x, n, &one, w), 2) << m.qualifiedName() << " n " << n;
            EXPECT_EQ(x[n - 2], INT32_MIN);
            EXPECT_EQ(x[n - 1], INT32_MIN);
            EXPECT_EQ(x[0], 5); // ln 100 = 4.6
        }
    }
}

} // namespace
} // namespace varianttest
