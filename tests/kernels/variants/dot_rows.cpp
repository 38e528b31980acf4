// Dot products. Floating-point results within gamma_k times the sum of the
// terms' magnitudes of a long double reference (k counts the roundings of a
// term's path); the int16 products exact against __int128, pair sums of
// 2^31 included; the scaled int32 results bit for bit where the double sum
// is exact, else between the conversions of its bound's ends.

#include <algorithm>
#include <cmath>
#include <limits>

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/int32_oracle.h"
#include "tests/kernels/variants/reduction.h"

namespace varianttest {
namespace {

using SimdKernels::ComplexF32;
using SimdKernels::ComplexF64;
using SimdKernels::ComplexI16;
using SimdKernels::ComplexI32;

// Builds test cases for the dot-product kernel variants and registers them as rows while static
// objects are initialized. Each family pairs a call lambda, which casts a Member to the kernel's
// function-pointer type and passes complex arrays as interleaved scalars, with a check lambda. The
// check recomputes the result in a wider type and returns an empty string on a pass or a message
// on a failure. Floating-point checks bound the error by the accumulated magnitudes, scaled int32
// checks compare saturated conversions, and int16 checks compare exactly against __int128 sums.
// Inputs come from fixed pools drawn by size and salt, or from generators that plant a NaN or
// repeat one value.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A sum of products with what its bound needs.
struct Exact {
    // The exact-as-possible sum of the terms; it turns NaN as soon as any term is NaN.
    long double sum = 0;
    // The sum of the terms' magnitudes, which scales the allowed error, so cancelling terms still
    // widen the bound.
    long double abs = 0;
    void add(long double term) {
        sum += term;
        abs += std::fabs(term);
    }
};

// An exact value or NaN when it is one, else within the bound.
std::string partCheck(double got, const Exact& e, size_t k, long double u) {
    if (std::isnan(e.sum)) {
        return std::isnan(got) ? "" : "expected NaN";
    }
    // k is the number of roundings allowed on a term's path, passed on together with the unit
    // roundoff u.
    return withinSumBound(got, e.sum, e.abs, k, u);
}

// Returns 40 values: four fixed ones, then 36 noise values that alternate between the small scale
// for even k and the big scale for odd k, so sums mix magnitudes far apart.
template <class T>
std::vector<T> spreadValues(uint64_t seed, double big, double small) {
    Noise noise(seed);
    // T(-0.0) keeps the sign of zero in the pool, so signed-zero inputs are exercised.
    std::vector<T> v = {T(0), T(1), T(-1), T(-0.0)};
    for (int k = 0; k < 36; ++k) {
        v.push_back(static_cast<T>(noise.ordinary(k % 2 ? big : small)));
    }
    return v;
}

// Pairs each part with another as its imaginary part, at index (k * 7 + seed) % size; for example,
// size 40, seed 3 and k = 5 give index 38.
template <class C, class T>
std::vector<C> complexOf(const std::vector<T>& parts, uint64_t seed) {
    std::vector<C> v;
    for (size_t k = 0; k < parts.size(); ++k) {
        v.push_back({parts[k], parts[(k * 7 + seed) % parts.size()]});
    }
    return v;
}

template <class T>
std::function<std::vector<T>(size_t, size_t)> from(std::vector<T> pool) {
    // The pool is captured by value, so the generator stays valid after the caller's vector is
    // gone.
    return [pool](size_t n, size_t salt) { return drawn(pool, n, salt); };
}

// With one NaN in the real (first) array: every part of the result is NaN.
template <class T>
std::function<std::vector<T>(size_t, size_t)> withOneNaN(std::vector<T> pool) {
    // Draws as from does, then overwrites position salt % n with NaN; n must be nonzero here.
    return [pool](size_t n, size_t salt) {
        std::vector<T> v = drawn(pool, n, salt);
        v[salt % n] = std::numeric_limits<T>::quiet_NaN();
        return v;
    };
}

// ---- float and double dot products --------------------------------------------------------

template <class A, class B, class Out>
using DotFn = void (*)(const A*, const B*, int64_t, Out*);

// Real by real: one product rounding (k grows by one where products round).
template <class T, class Out>
std::vector<ReductionCase> realDotCases(size_t extra, long double u, std::vector<T> pool) {
    // The Member is viewed as a kernel taking two T arrays and writing one Out.
    auto call = [](const Member& m, const T* a, const T* b, int64_t n, void* out) {
        m.as<DotFn<T, T, Out>>()(a, b, n, static_cast<Out*>(out));
    };
    // The reference is formed in long double, and the bound's rounding count is the length plus
    // the family's extra.
    auto check = [extra, u](const std::vector<T>& a, const std::vector<T>& b, const void* out) {
        Exact e;
        for (size_t i = 0; i < a.size(); ++i) {
            e.add(static_cast<long double>(a[i]) * b[i]);
        }
        return partCheck(resultOf<Out>(out), e, a.size() + extra, u);
    };
    return {binaryCase<T, T>("spread", from(pool), from(pool), call, check),
            binaryCase<T, T>("NaN in a", withOneNaN(pool), from(pool), call, check)};
}

// The complex array is handed to the kernel as interleaved T values, re then im, and the kernel
// writes two Out parts, real first.
template <class T, class C, class Out>
std::vector<ReductionCase> realComplexDotCases(size_t extra, long double u, std::vector<T> pool) {
    auto call = [](const Member& m, const T* a, const C* b, int64_t n, void* out) {
        m.as<DotFn<T, T, Out>>()(a, reinterpret_cast<const T*>(b), n, static_cast<Out*>(out));
    };
    auto check = [extra, u](const std::vector<T>& a, const std::vector<C>& b, const void* out) {
        Exact re, im;
        for (size_t i = 0; i < a.size(); ++i) {
            // One multiply per part: a real a[i] scales each half of b[i] separately.
            re.add(static_cast<long double>(a[i]) * b[i].re);
            im.add(static_cast<long double>(a[i]) * b[i].im);
        }
        std::string why = partCheck(resultOf<Out>(out, 0), re, a.size() + extra, u);
        // A real-part failure is reported with a "re: " prefix and stops the check; the imaginary
        // part is checked only after the real part passes.
        return why.empty() ? partCheck(resultOf<Out>(out, 1), im, a.size() + extra, u) : "re: " + why;
    };
    // The complex pool pairs the real pool with itself using seed 3, so both halves stay within
    // the same spread.
    const std::vector<C> cpool = complexOf<C>(pool, 3);
    return {binaryCase<T, C>("spread", from(pool), from(cpool), call, check),
            binaryCase<T, C>("NaN in a", withOneNaN(pool), from(cpool), call, check)};
}

// T is the element type of C's re field, and both arrays go to the kernel as interleaved T pairs.
template <class C, class Out>
std::vector<ReductionCase> complexDotCases(size_t extra, long double u, const std::vector<C>& pool) {
    using T = decltype(pool[0].re);
    auto call = [](const Member& m, const C* a, const C* b, int64_t n, void* out) {
        m.as<DotFn<T, T, Out>>()(reinterpret_cast<const T*>(a), reinterpret_cast<const T*>(b), n,
                                 static_cast<Out*>(out));
    };
    auto check = [extra, u](const std::vector<C>& a, const std::vector<C>& b, const void* out) {
        Exact re, im;
        for (size_t i = 0; i < a.size(); ++i) {
            // Each part gets two terms per element, so the magnitude sum and the bound count both
            // cancelling products.
            const long double ar = a[i].re, ai = a[i].im, br = b[i].re, bi = b[i].im;
            re.add(ar * br);
            re.add(-(ai * bi));
            im.add(ar * bi);
            im.add(ai * br);
        }
        std::string why = partCheck(resultOf<Out>(out, 0), re, a.size() + extra, u);
        return why.empty() ? partCheck(resultOf<Out>(out, 1), im, a.size() + extra, u) : "re: " + why;
    };
    // A copy of the pool gets one extra element, (NaN, 1), as its last entry, and the clean pool
    // stays untouched for b.
    std::vector<C> withNaN = pool;
    withNaN.push_back({std::numeric_limits<T>::quiet_NaN(), T(1)});
    // Position salt % n is forced to that NaN element, so every drawn a has at least one NaN real
    // part, which makes both reference parts NaN.
    auto nanA = [withNaN](size_t n, size_t salt) {
        std::vector<C> v = drawn(withNaN, n, salt);
        v[salt % n] = withNaN.back();
        return v;
    };
    return {binaryCase<C, C>("spread", from(pool), from(pool), call, check),
            binaryCase<C, C>("NaN in a", nanA, from(pool), call, check)};
}

// Float values spread between magnitudes around 1e3 and 1e-3.
const std::vector<float> kFloats = spreadValues<float>(11, 1e3, 1e-3);
// Double values spread between magnitudes around 1e100 and 1e-100.
const std::vector<double> kDoubles = spreadValues<double>(12, 1e100, 1e-100);

// ---- scaled integer dot products ----------------------------------------------------------

// The double sum lies within sum +- err; its product with the scale is
// saturated and rounded to nearest. Bit for bit when err is 0.
std::string scaledCheck(int32_t got, long double sum, long double err, double scale) {
    // The multiply by scale is done in double before the saturating round-to-nearest conversion to
    // int32.
    auto convert = [&](double s) { return saturatedIn(s * scale, Rounding::kNearest); };
    // With no error, the double sum is sum itself, so a single conversion gives the only accepted
    // value.
    if (err == 0) {
        const int32_t e = convert(static_cast<double>(sum));
        return got == e ? "" : "expected " + std::to_string(e);
    }
    // The double sum lies in [lo, hi] (the ends rounded outward); the
    // conversion is monotonic in it.
    const double lo = std::nextafter(static_cast<double>(sum - err), -HUGE_VAL);
    const double hi = std::nextafter(static_cast<double>(sum + err), HUGE_VAL);
    // min and max are used because a negative scale reverses the order; with scale -1.0, lo
    // converts to the larger integer.
    const int32_t a = convert(lo), b = convert(hi);
    if (got >= std::min(a, b) && got <= std::max(a, b)) {
        return "";
    }
    return "expected " + std::to_string(std::min(a, b)) + " .. " + std::to_string(std::max(a, b));
}

// int32 products in double: each rounded once, then the sums.
long double int32TermError(size_t n, long double sumAbs) { return gammaOf(n + 2, kUnitDouble) * sumAbs; }

// Sums below 2^53 of products below 2^53 are exact in double.
bool exactInDouble(long double sumAbs, long double largestTerm) {
    // Integers below 2^53 are exact in double. For example, values below 2^19 give products below
    // 2^38, and up to 2^14 such terms still sum below 2^53.
    return sumAbs < 0x1p53L && largestTerm < 0x1p53L;
}

// Tracks the same sum and magnitude as Exact, plus the largest term, which the exactness test
// needs.
struct ScaledSum {
    long double sum = 0, abs = 0, largest = 0;
    void add(long double t) {
        sum += t;
        abs += std::fabs(t);
        largest = std::max(largest, std::fabs(t));
    }
    // Returns 0 when every double step is exact, which sends scaledCheck to its bit-for-bit
    // branch.
    long double err(size_t n) const { return exactInDouble(abs, largest) ? 0 : int32TermError(n, abs); }
};

// The scales cover unit, fraction, negative, tiny, zero, NaN and infinity, and each one yields its
// own small and full-range cases.
const std::vector<double> kDotScales = {1.0, 0.5, -1.0, 3.0, 1e-9, 0.0, kNaN, std::numeric_limits<double>::infinity()};

std::string scaleLabel(double s) { return "scale " + describe(s); }

std::vector<int32_t> smallInt32s() {
    std::vector<int32_t> v;
    for (int32_t x : int32Pool(1000)) {
        // Dividing by 4096 keeps magnitudes below 2^19, because the int32 maximum over 2^12 is
        // under 2^19.
        v.push_back(x / 4096); // below 2^19: products and sums exact
    }
    return v;
}

// Arrays of the scaled kernels as the scalars the members take.
const int32_t* scalars(const int32_t* p) { return p; }
// A ComplexI32 array is read as interleaved int32 pairs, re then im.
const int32_t* scalars(const ComplexI32* p) { return reinterpret_cast<const int32_t*>(p); }
const int16_t* scalars(const int16_t* p) { return p; }

// A scaled family: terms(a, b, parts) adds one element's terms to its
// kParts sums; extra counts the roundings beyond one per term and sum.
template <class TA, class TB, size_t kParts>
std::vector<ReductionCase> scaledCases(const std::vector<TA>& smallA, const std::vector<TB>& smallB,
                                       const std::vector<TA>& fullA, const std::vector<TB>& fullB,
                                       void (*terms)(const TA&, const TB&, ScaledSum*), size_t extra) {
    // Two cases are made per scale, 16 in all for the eight scales.
    std::vector<ReductionCase> cases;
    for (double scale : kDotScales) {
        // scale is captured by value, and its address is passed as the kernel's last argument; it
        // points into the lambda, so it is valid for the whole call.
        auto call = [scale](const Member& m, const TA* a, const TB* b, int64_t n, void* out) {
            using Fn = void (*)(decltype(scalars(a)), decltype(scalars(b)), int64_t, int32_t*, const double*);
            m.as<Fn>()(scalars(a), scalars(b), n, static_cast<int32_t*>(out), &scale);
        };
        auto check = [scale, terms, extra](const std::vector<TA>& a, const std::vector<TB>& b, const void* out) {
            // One running sum per output part; part k of the result is checked against sums[k].
            ScaledSum sums[kParts];
            for (size_t i = 0; i < a.size(); ++i) {
                terms(a[i], b[i], sums);
            }
            for (size_t k = 0; k < kParts; ++k) {
                const std::string why =
                    scaledCheck(resultOf<int32_t>(out, k), sums[k].sum, sums[k].err(a.size() + extra), scale);
                if (!why.empty()) {
                    return "part " + std::to_string(k) + ": " + why;
                }
            }
            return std::string();
        };
        cases.push_back(binaryCase<TA, TB>("small, " + scaleLabel(scale), from(smallA), from(smallB), call, check));
        cases.push_back(binaryCase<TA, TB>("full range, " + scaleLabel(scale), from(fullA), from(fullB), call, check));
    }
    return cases;
}

// Real int32 by int32, one part with no extra rounding.
std::vector<ReductionCase> dotInt32ScaledCases(const Member&) {
    return scaledCases<int32_t, int32_t, 1>(
        smallInt32s(), smallInt32s(), int32Pool(1 << 20), int32Pool(77),
        [](const int32_t& a, const int32_t& b, ScaledSum* s) { s[0].add(static_cast<long double>(a) * b); }, 0);
}

// Real int32 by complex int32, with one sum each for the real and imaginary products.
std::vector<ReductionCase> dotRealComplexInt32ScaledCases(const Member&) {
    return scaledCases<int32_t, ComplexI32, 2>(
        smallInt32s(), complexOf<ComplexI32>(smallInt32s(), 5), int32Pool(3), complexOf<ComplexI32>(int32Pool(1 << 21), 2),
        [](const int32_t& a, const ComplexI32& b, ScaledSum* s) {
            s[0].add(static_cast<long double>(a) * b.re);
            s[1].add(static_cast<long double>(a) * b.im);
        },
        0);
}

// Srr - Sii and Sri + Sir: one more rounding when they are not exact.
std::vector<ReductionCase> dotComplexInt32ScaledCases(const Member&) {
    // Both parts take two terms per element, and extra is 1 for the combining step named above.
    return scaledCases<ComplexI32, ComplexI32, 2>(
        complexOf<ComplexI32>(smallInt32s(), 1), complexOf<ComplexI32>(smallInt32s(), 1),
        complexOf<ComplexI32>(int32Pool(1 << 22), 4), complexOf<ComplexI32>(int32Pool(9), 3),
        [](const ComplexI32& a, const ComplexI32& b, ScaledSum* s) {
            // The values are widened to long double before multiplying, so the products do not
            // overflow and stay exact.
            const long double ar = a.re, ai = a.im, br = b.re, bi = b.im;
            s[0].add(ar * br);
            s[0].add(-(ai * bi));
            s[1].add(ar * bi);
            s[1].add(ai * br);
        },
        1);
}

// The int16 a and int32 b arrays are passed as their own scalar types.
std::vector<ReductionCase> dotInt16Int32ScaledCases(const Member&) {
    return scaledCases<int16_t, int32_t, 1>(
        int16Pool(300), smallInt32s(), int16Pool(30000), int32Pool(1 << 25),
        [](const int16_t& a, const int32_t& b, ScaledSum* s) { s[0].add(static_cast<long double>(a) * b); }, 0);
}

// ---- exact int16 dot products -----------------------------------------------------------------

using ExactFn = void (*)(const int16_t*, const int16_t*, int64_t, int64_t*);

// On any mismatch, every expected part is listed, each narrowed to int64, so the message shows the
// whole result.
std::string exactCheck(const int64_t* got, const __int128* expected, size_t parts) {
    for (size_t k = 0; k < parts; ++k) {
        if (got[k] != static_cast<int64_t>(expected[k])) {
            std::string e = "expected (";
            for (size_t j = 0; j < parts; ++j) {
                e += (j ? ", " : "") + std::to_string(static_cast<int64_t>(expected[j]));
            }
            return e + ")";
        }
    }
    return "";
}

template <class T>
std::function<std::vector<T>(size_t, size_t)> allOf(T value) {
    // Ignores the salt, so every draw is n copies of the same value.
    return [value](size_t n, size_t) { return std::vector<T>(n, value); };
}

// A single int64 result, compared exactly against the wide sum.
std::vector<ReductionCase> dotInt16Cases(const Member&) {
    auto call = [](const Member& m, const int16_t* a, const int16_t* b, int64_t n, void* out) {
        m.as<ExactFn>()(a, b, n, static_cast<int64_t*>(out));
    };
    auto check = [](const std::vector<int16_t>& a, const std::vector<int16_t>& b, const void* out) {
        __int128 s = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            // a[i] is widened before the multiply; b[i] is promoted to int. The largest product,
            // (-32768)^2 = 2^30, fits in int32, and the wide sum absorbs the rest.
            s += static_cast<int32_t>(a[i]) * b[i];
        }
        const int64_t got = resultOf<int64_t>(out);
        return exactCheck(&got, &s, 1);
    };
    // Mixes the two most negative and most positive products in one pool.
    const std::vector<int16_t> extremes = {-32768, -32768, -32768, 32767, -32767};
    // With every value -32768, each product is 2^30, so any two adjacent products already sum to
    // 2^31, one past the int32 maximum.
    return {binaryCase<int16_t, int16_t>("mixed", from(int16Pool(20000)), from(int16Pool(7)), call, check),
            binaryCase<int16_t, int16_t>("all -32768 (pair sums of 2^31)", allOf<int16_t>(-32768),
                                         allOf<int16_t>(-32768), call, check),
            binaryCase<int16_t, int16_t>("extremes", from(extremes), from(extremes), call, check)};
}

std::vector<ReductionCase> dotRealComplexInt16Cases(const Member&) {
    auto call = [](const Member& m, const int16_t* a, const ComplexI16* b, int64_t n, void* out) {
        m.as<ExactFn>()(a, reinterpret_cast<const int16_t*>(b), n, static_cast<int64_t*>(out));
    };
    auto check = [](const std::vector<int16_t>& a, const std::vector<ComplexI16>& b, const void* out) {
        __int128 s[2] = {0, 0};
        for (size_t i = 0; i < a.size(); ++i) {
            // Each product has a magnitude of at most 2^30, so the int multiply cannot overflow.
            s[0] += static_cast<int32_t>(a[i]) * b[i].re;
            s[1] += static_cast<int32_t>(a[i]) * b[i].im;
        }
        // The real part is read from slot 0 and the imaginary part from slot 1.
        const int64_t got[2] = {resultOf<int64_t>(out, 0), resultOf<int64_t>(out, 1)};
        return exactCheck(got, s, 2);
    };
    return {binaryCase<int16_t, ComplexI16>("mixed", from(int16Pool(20000)), from(complexI16Pool(3000)), call, check),
            binaryCase<int16_t, ComplexI16>("all -32768", allOf<int16_t>(-32768), allOf<ComplexI16>({-32768, -32768}),
                                            call, check),
            binaryCase<int16_t, ComplexI16>("-32768 by (-32768, 32767)", allOf<int16_t>(-32768),
                                            allOf<ComplexI16>({-32768, 32767}), call, check)};
}

std::vector<ReductionCase> dotComplexInt16Cases(const Member&) {
    auto call = [](const Member& m, const ComplexI16* a, const ComplexI16* b, int64_t n, void* out) {
        m.as<ExactFn>()(reinterpret_cast<const int16_t*>(a), reinterpret_cast<const int16_t*>(b), n,
                        static_cast<int64_t*>(out));
    };
    auto check = [](const std::vector<ComplexI16>& a, const std::vector<ComplexI16>& b, const void* out) {
        __int128 s[2] = {0, 0};
        for (size_t i = 0; i < a.size(); ++i) {
            // The values are widened to int64 first, because the combined terms exceed int32. For
            // example, (-32768, -32768) squared gives an imaginary term of 2^30 + 2^30 = 2^31.
            const int64_t ar = a[i].re, ai = a[i].im, br = b[i].re, bi = b[i].im;
            // For (-32768, 32767) by (-32768, -32768), the real part is 2^30 + 1073709056 =
            // 2147450880, just under 2^31, and the imaginary part below is 2^30 - 1073709056 =
            // 32768.
            s[0] += ar * br - ai * bi;
            s[1] += ar * bi + ai * br;
        }
        const int64_t got[2] = {resultOf<int64_t>(out, 0), resultOf<int64_t>(out, 1)};
        return exactCheck(got, s, 2);
    };
    return {binaryCase<ComplexI16, ComplexI16>("mixed", from(complexI16Pool(20000)), from(complexI16Pool(5)), call,
                                               check),
            binaryCase<ComplexI16, ComplexI16>("all (-32768, -32768)", allOf<ComplexI16>({-32768, -32768}),
                                               allOf<ComplexI16>({-32768, -32768}), call, check),
            binaryCase<ComplexI16, ComplexI16>("(-32768, 32767) by (-32768, -32768)",
                                               allOf<ComplexI16>({-32768, 32767}), allOf<ComplexI16>({-32768, -32768}),
                                               call, check)};
}

// addRows runs during static initialization of this bool, so the rows exist before any test reads
// them.
const bool dotRowsRegistered = addRows({
    reductionRow("dotFloatToDouble", {{4, 4}, 8, 6},
                 [](const Member&) { return realDotCases<float, double>(1, kUnitDouble, kFloats); }),
    reductionRow("dotRealComplexFloatToDouble", {{4, 8}, 16, 4},
                 [](const Member&) {
                     // The second argument is the extra rounding count added to n, and the unit is
                     // the double one because the output is double.
                     return realComplexDotCases<float, ComplexF32, double>(1, kUnitDouble, kFloats);
                 }),
    reductionRow("dotComplexFloatToDouble", {{8, 8}, 16, 2},
                 [](const Member&) {
                     // The complex pool comes from the float pool with seed 1.
                     return complexDotCases<ComplexF32, double>(2, kUnitDouble, complexOf<ComplexF32>(kFloats, 1));
                 }),
    reductionRow("dotRealComplexFloat", {{4, 8}, 8, 12},
                 [](const Member&) {
                     // Float output uses the float unit and a larger extra than the double-output
                     // variant.
                     return realComplexDotCases<float, ComplexF32, float>(4, kUnitFloat, kFloats);
                 }),
    reductionRow("dotComplexFloat", {{8, 8}, 8, 4},
                 [](const Member&) {
                     // The complex float pool uses seed 2, with extra 5 and the float unit.
                     return complexDotCases<ComplexF32, float>(5, kUnitFloat, complexOf<ComplexF32>(kFloats, 2));
                 }),
    reductionRow("dotDouble", {{8, 8}, 8, 8},
                 [](const Member&) { return realDotCases<double, double>(2, kUnitDouble, kDoubles); }),
    reductionRow("dotRealComplexDouble", {{8, 16}, 16, 4},
                 [](const Member&) {
                     // Double inputs by complex doubles, with extra 2 in double units.
                     return realComplexDotCases<double, ComplexF64, double>(2, kUnitDouble, kDoubles);
                 }),
    reductionRow("dotComplexDouble", {{16, 16}, 16, 2},
                 [](const Member&) {
                     // The complex double pool uses seed 3, with extra 3.
                     return complexDotCases<ComplexF64, double>(3, kUnitDouble, complexOf<ComplexF64>(kDoubles, 3));
                 }),
    reductionRow("dotInt32Scaled", {{4, 4}, 4, 6}, dotInt32ScaledCases),
    reductionRow("dotRealComplexInt32Scaled", {{4, 8}, 8, 4}, dotRealComplexInt32ScaledCases),
    reductionRow("dotComplexInt32Scaled", {{8, 8}, 8, 2}, dotComplexInt32ScaledCases),
    reductionRow("dotInt16Int32Scaled", {{2, 4}, 4, 8}, dotInt16Int32ScaledCases),
    reductionRow("dotInt16ToInt64", {{2, 2}, 8, 16, {65537, 100003}}, dotInt16Cases),
    reductionRow("dotRealComplexInt16ToInt64", {{2, 4}, 16, 8, {65541}}, dotRealComplexInt16Cases),
    reductionRow("dotComplexInt16ToInt64", {{4, 4}, 16, 4, {65539}}, dotComplexInt16Cases),
    reductionRow("dotInt16ToInt64Unaligned", {{2, 2}, 8, 16, {65537, 100003}, true}, dotInt16Cases),
});

} // namespace
} // namespace varianttest
