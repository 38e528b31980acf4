// Sums and standard deviations. Integer data exact against __int128 sums,
// across the 65536-value flushes and with pair sums of squares at 2^31;
// floating-point sums within gamma_k times the sum of magnitudes of a long
// double reference; the double deviation inside the interval its sums'
// bounds allow; the int16 deviation bit for bit from the exact sums.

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

// kInf and kNaN serve as the special elements appended to pools and as the expected infinite
// results in sumDoubleCheck.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Finite values of many magnitudes and both signs, around `centre`.
std::vector<double> spreadPool(double centre, uint64_t seed) {
    Noise noise(seed);
    // The pool always holds both signed zeros and ±centre, then 40 noisy values whose scale cycles
    // with k % 3: k = 0 gives 1e6, k = 1 gives 1.0, k = 2 gives 1e-6. Draws therefore mix three
    // magnitudes around the centre.
    std::vector<double> v = {0.0, -0.0, centre, -centre};
    for (int k = 0; k < 40; ++k) {
        v.push_back(centre + noise.ordinary(k % 3 == 0 ? 1e6 : (k % 3 == 1 ? 1.0 : 1e-6)));
    }
    return v;
}

// The pool is taken by value, so the caller's pool keeps its contents and only this copy gains the
// one special element that draws may then pick.
std::vector<double> poolWith(std::vector<double> pool, double special) {
    pool.push_back(special);
    return pool;
}

// n copies of value, for the constant-input cases whose exact results are easy to state.
template <class T>
std::vector<T> constant(size_t n, T value) {
    return std::vector<T>(n, value);
}

// ---- double sum ---------------------------------------------------------------------

using SumD = void (*)(const double*, int32_t, double*);

// Builds a long double reference: s is the signed sum and a the sum of magnitudes. It also records
// whether any NaN appeared and, in the bitmask inf, which infinities appeared (1 for +inf, 2 for
// -inf).
std::string sumDoubleCheck(const std::vector<double>& x, const void* out) {
    long double s = 0, a = 0;
    bool nan = false;
    int inf = 0;
    for (double v : x) {
        nan = nan || std::isnan(v);
        if (std::isinf(v)) {
            inf |= v > 0 ? 1 : 2;
        }
        s += v;
        a += std::fabs(static_cast<long double>(v));
    }
    const double got = resultOf<double>(out);
    // A NaN element, or both infinities (mask 3, since +inf + -inf is NaN), must give NaN whatever
    // the finite elements are.
    if (nan || inf == 3) {
        return std::isnan(got) ? "" : "expected NaN";
    }
    // Infinities of one sign only must give exactly that infinity, checked with ==.
    if (inf != 0) {
        return got == (inf == 1 ? kInf : -kInf) ? "" : "expected an infinity";
    }
    // Only all-finite inputs reach the error bound. It is given n + 1 as the term count, so an
    // empty input still gets a nonzero allowance.
    return withinSumBound(got, s, a, x.size() + 1, kUnitDouble);
}

std::vector<ReductionCase> sumDoubleCases(const Member&) {
    // Adapts the harness's int64 length to the kernel's int32 parameter and casts the untyped
    // output slot to double*.
    auto call = [](const Member& m, const double* s, int64_t n, void* out) {
        m.as<SumD>()(s, static_cast<int32_t>(n), static_cast<double*>(out));
    };
    // The seeds differ so the two pools draw different noise. The offset pool centres values at
    // ±1e3 rather than 0.
    const std::vector<double> spread = spreadPool(0.0, 1), offset = spreadPool(1e3, 2);
    const std::vector<double> withInf = poolWith(spread, kInf), withNaN = poolWith(spread, kNaN);
    return {
        unaryCase<double>("spread", [=](size_t n, size_t s) { return drawn(spread, n, s); }, call, sumDoubleCheck),
        unaryCase<double>("offset", [=](size_t n, size_t s) { return drawn(offset, n, s); }, call, sumDoubleCheck),
        unaryCase<double>("with +inf", [=](size_t n, size_t s) { return drawn(withInf, n, s); }, call,
                          sumDoubleCheck),
        unaryCase<double>("with NaN", [=](size_t n, size_t s) { return drawn(withNaN, n, s); }, call,
                          sumDoubleCheck),
    };
}

// ---- int16 sums ----------------------------------------------------------------------

using SumI16 = void (*)(const int16_t*, double*, int32_t);
using SumCI16 = void (*)(const int16_t*, double*, int64_t);

// -32768 makes up three of the six entries, so random draws lean towards the most negative value.
std::vector<int16_t> int16Extremes() { return {-32768, 32767, -32768, -32767, 32766, -32768}; }

template <class Gen>
std::vector<ReductionCase> int16SumCases(Gen) {
    auto call = [](const Member& m, const int16_t* s, int64_t n, void* out) {
        m.as<SumI16>()(s, static_cast<double*>(out), static_cast<int32_t>(n));
    };
    // The __int128 sum cannot overflow, and the comparison is exact. For example, 131081 copies of
    // -32768 give -4295262208, far below 2^53, so the double holds it exactly and any rounding in
    // the kernel shows up as a mismatch.
    auto exact = [](const std::vector<int16_t>& x, const void* out) -> std::string {
        __int128 s = 0;
        for (int16_t v : x) {
            s += v;
        }
        const double got = resultOf<double>(out);
        return got == static_cast<double>(s) ? "" : "expected " + std::to_string(static_cast<int64_t>(s));
    };
    const std::vector<int16_t> pool = int16Pool(30000), extremes = int16Extremes();
    return {
        unaryCase<int16_t>("mixed", [=](size_t n, size_t s) { return drawn(pool, n, s); }, call, exact),
        unaryCase<int16_t>("extremes", [=](size_t n, size_t s) { return drawn(extremes, n, s); }, call, exact),
        unaryCase<int16_t>("all -32768", [](size_t n, size_t) { return constant<int16_t>(n, -32768); }, call, exact),
        unaryCase<int16_t>("all 32767", [](size_t n, size_t) { return constant<int16_t>(n, 32767); }, call, exact),
    };
}

std::vector<ReductionCase> sumInt16Cases(const Member&) { return int16SumCases(0); }

std::vector<ReductionCase> sumComplexInt16Cases(const Member&) {
    auto call = [](const Member& m, const ComplexI16* s, int64_t n, void* out) {
        // The complex values are passed as an interleaved int16 array. Unlike SumI16, this kernel
        // takes its length as int64, so n is passed unchanged.
        m.as<SumCI16>()(reinterpret_cast<const int16_t*>(s), static_cast<double*>(out), n);
    };
    // Real and imaginary parts are summed separately and each must equal the kernel's double at
    // output index 0 and 1 exactly. The failure message gives both exact sums.
    auto exact = [](const std::vector<ComplexI16>& x, const void* out) -> std::string {
        __int128 re = 0, im = 0;
        for (const ComplexI16& v : x) {
            re += v.re;
            im += v.im;
        }
        if (resultOf<double>(out, 0) == static_cast<double>(re) && resultOf<double>(out, 1) == static_cast<double>(im)) {
            return "";
        }
        return "expected (" + std::to_string(static_cast<int64_t>(re)) + ", " +
               std::to_string(static_cast<int64_t>(im)) + ")";
    };
    const std::vector<ComplexI16> pool = complexI16Pool(20000);
    return {
        unaryCase<ComplexI16>("mixed", [=](size_t n, size_t s) { return drawn(pool, n, s); }, call, exact),
        unaryCase<ComplexI16>("(-32768, 32767)",
                              [](size_t n, size_t) { return constant<ComplexI16>(n, {-32768, 32767}); }, call, exact),
        unaryCase<ComplexI16>("(32767, -32768)",
                              [](size_t n, size_t) { return constant<ComplexI16>(n, {32767, -32768}); }, call, exact),
    };
}

// ---- deviations ------------------------------------------------------------------------

using DevD = void (*)(const double*, int32_t, double*);
using DevI16 = void (*)(const int16_t*, int32_t, int32_t*, int32_t);

// The double deviation lies in the interval that the bounds of its two sums
// and of the formula's roundings allow; a NaN or infinite element gives +0.
std::string deviationDoubleCheck(const std::vector<double>& x, const void* out) {
    const double got = resultOf<double>(out);
    const size_t n = x.size();
    long double sx = 0, sxx = 0, a1 = 0, a2 = 0;
    for (double v : x) {
        // Any NaN or infinity ends the check at once. The result must be +0 bit for bit, so a -0
        // or NaN fails.
        if (!std::isfinite(v)) {
            return sameBits(got, 0.0) ? "" : "expected +0 (an element is not finite)";
        }
        sx += v;
        // sxx and a2 accumulate the same squares. a2 serves as the magnitude sum in the error
        // bound for the sum of squares.
        sxx += static_cast<long double>(v) * v;
        a1 += std::fabs(static_cast<long double>(v));
        a2 += static_cast<long double>(v) * v;
    }
    // ex bounds the error of the kernel's sum sx, using gamma of n+1. exx bounds the error of the
    // sum of squares, using gamma of n+2, which allows one more rounding for each square.
    const long double u = kUnitDouble, ex = gammaOf(n + 1, u) * a1, exx = gammaOf(n + 2, u) * a2;
    // de is the reference numerator n·Σx² − (Σx)² in long double.
    const long double dn = n, de = dn * sxx - sx * sx;
    // dd bounds how far the kernel's numerator can be from de. n·exx covers the error in the sum
    // of squares, and (2|sx|+ex)·ex covers squaring a sum that is off by up to ex, since (sx+e)² −
    // sx² = 2·sx·e + e². The 4u term covers the products and the subtraction, and the 2^-60 term
    // covers the long double reference's own rounding.
    const long double dd = dn * exx + (2 * std::fabs(sx) + ex) * ex + 4 * u * (dn * a2 + a1 * a1) + 0x1p-60L * dn * a2;
    const long double denom = dn * (dn - 1);
    // A numerator that the bounds allow to be negative clamps to 0 before the square root. The
    // factors 1 ∓ 4u widen the interval for the division and square root in the kernel.
    const long double lo = std::sqrt(std::max<long double>(0, de - dd) / denom) * (1 - 4 * u);
    const long double hi = std::sqrt((de + dd) / denom) * (1 + 4 * u);
    // signbit rejects -0 and negative results even when they compare within [lo, hi].
    if (got >= lo && got <= hi && !std::signbit(got)) {
        return "";
    }
    char buf[120];
    std::snprintf(buf, sizeof buf, "expected a value in [%.17Lg, %.17Lg]", lo, hi);
    return buf;
}

std::vector<ReductionCase> deviationDoubleCases(const Member&) {
    auto call = [](const Member& m, const double* s, int64_t n, void* out) {
        m.as<DevD>()(s, static_cast<int32_t>(n), static_cast<double*>(out));
    };
    // The 1e5 centre makes n·Σx² and (Σx)² large and nearly equal, so de is small against both and
    // dd decides most of the interval.
    const std::vector<double> spread = spreadPool(0.0, 3), offset = spreadPool(1e5, 4);
    const std::vector<double> withInf = poolWith(spread, -kInf), withNaN = poolWith(spread, kNaN);
    return {
        unaryCase<double>("spread", [=](size_t n, size_t s) { return drawn(spread, n, s); }, call,
                          deviationDoubleCheck),
        unaryCase<double>("offset", [=](size_t n, size_t s) { return drawn(offset, n, s); }, call,
                          deviationDoubleCheck),
        unaryCase<double>("constant 0.3", [](size_t n, size_t) { return constant(n, 0.3); }, call,
                          deviationDoubleCheck),
        unaryCase<double>("with -inf", [=](size_t n, size_t s) { return drawn(withInf, n, s); }, call,
                          deviationDoubleCheck),
        unaryCase<double>("with NaN", [=](size_t n, size_t s) { return drawn(withNaN, n, s); }, call,
                          deviationDoubleCheck),
    };
}

// The deviation's formula in double from the exact sums, scaled, limited
// and rounded to nearest (the harness calls in round to nearest).
int32_t deviationInt16Oracle(const std::vector<int16_t>& x, int32_t scaleFactor) {
    __int128 sx = 0, sxx = 0;
    for (int16_t v : x) {
        sx += v;
        // Each square is at most 32768² = 2^30, so it fits int32 before it is widened into the
        // __int128 total.
        sxx += static_cast<int32_t>(v) * v;
    }
    const double n = static_cast<double>(x.size()), n1 = static_cast<double>(x.size() - 1);
    // Each sum converts exactly at these lengths (sxx ≤ 200000·2^30 < 2^53), but the products and
    // the difference round in double. The oracle keeps that rounding so it can be compared bit for
    // bit.
    double d = static_cast<double>(sxx) * n - static_cast<double>(sx) * static_cast<double>(sx);
    // Rounding can make d slightly negative for equal inputs, and clamping keeps the square root
    // from returning NaN.
    d = d > 0 ? d : 0;
    const double s = std::sqrt(d / (n * n1));
    // The deviation is multiplied by factorOf(scaleFactor) and handed to atMostIn with nearest
    // rounding to give the int32 answer.
    return atMostIn(s * factorOf(scaleFactor), Rounding::kNearest);
}

std::vector<ReductionCase> deviationInt16Cases(const Member&) {
    std::vector<ReductionCase> cases;
    const std::vector<int16_t> pool = int16Pool(20000), extremes = int16Extremes();
    // The scale factors include zero, small values of both signs, the values around ±1023/1024,
    // and both int32 limits.
    for (int32_t sf : {0, 3, -1, -20, 1022, 1023, -1023, -1024, INT32_MIN, INT32_MAX}) {
        // Each lambda captures its own sf, so every case calls the kernel and the oracle with the
        // same scale factor.
        auto call = [sf](const Member& m, const int16_t* s, int64_t n, void* out) {
            m.as<DevI16>()(s, static_cast<int32_t>(n), static_cast<int32_t*>(out), sf);
        };
        auto exact = [sf](const std::vector<int16_t>& x, const void* out) -> std::string {
            const int32_t e = deviationInt16Oracle(x, sf);
            return resultOf<int32_t>(out) == e ? "" : "expected " + std::to_string(e);
        };
        const std::string at = ", scale factor " + std::to_string(sf);
        cases.push_back(unaryCase<int16_t>("mixed" + at, [=](size_t n, size_t s) { return drawn(pool, n, s); }, call,
                                           exact));
        // Of the ten mixed cases, only the one with scale factor 0 sets longRuns.
        cases.back().longRuns = sf == 0;
        // The extremes and all -32768 cases are added only for scale factors 0 and -20. That gives
        // ten mixed cases plus two pairs, 14 cases in all.
        if (sf == 0 || sf == -20) {
            cases.push_back(unaryCase<int16_t>("extremes" + at,
                                               [=](size_t n, size_t s) { return drawn(extremes, n, s); }, call, exact));
            cases.push_back(unaryCase<int16_t>(
                "all -32768" + at, [](size_t n, size_t) { return constant<int16_t>(n, -32768); }, call, exact));
        }
    }
    return cases;
}

// ---- complex float and double sums -------------------------------------------------------

using SumCF = void (*)(const float*, int64_t, double*);
using SumCFBlocked = void (*)(const float*, int32_t, double*);
using SumCD = void (*)(const double*, int32_t, double*);

template <class C>
std::string complexSumCheck(const std::vector<C>& x, const void* out, long double floatPart) {
    long double re = 0, im = 0, are = 0, aim = 0;
    for (const C& v : x) {
        re += v.re;
        im += v.im;
        are += std::fabs(static_cast<long double>(v.re));
        aim += std::fabs(static_cast<long double>(v.im));
    }
    // floatPart: the relative bound of float sums inside blocks, if any.
    const size_t k = x.size() + 2;
    // Each part must first pass the double bound for k = n + 2 terms. When that fails and
    // floatPart is nonzero, the error may still be as large as (floatPart + gamma_k)·sumAbs. A
    // result that misses even this gets the extra " (float blocks)" note.
    auto part = [&](double got, long double exact, long double sumAbs) -> std::string {
        const std::string d = withinSumBound(got, exact, sumAbs, k, kUnitDouble);
        if (d.empty() || floatPart == 0) {
            return d;
        }
        const long double err = std::fabs(static_cast<long double>(got) - exact);
        return err <= (floatPart + gammaOf(k, kUnitDouble)) * sumAbs ? "" : d + " (float blocks)";
    };
    std::string why = part(resultOf<double>(out, 0), re, are);
    // The imaginary part is checked only when the real part passes, so the message reports the
    // first part that fails.
    if (why.empty()) {
        why = part(resultOf<double>(out, 1), im, aim);
    }
    return why;
}

std::vector<ComplexF32> complexF32Spread(uint64_t seed) {
    Noise noise(seed);
    std::vector<ComplexF32> v = {{0, 0}, {1, -1}, {-0.0f, 0.0f}};
    for (int k = 0; k < 30; ++k) {
        // Real parts alternate scales: odd k uses 1e4 and even k uses 1e-3. Imaginary parts use
        // ordinary() without a scale, and both are narrowed to float.
        v.push_back({static_cast<float>(noise.ordinary(k % 2 ? 1e4 : 1e-3)), static_cast<float>(noise.ordinary())});
    }
    return v;
}

std::vector<ReductionCase> sumComplexFloatCases(const Member&) {
    auto call = [](const Member& m, const ComplexF32* s, int64_t n, void* out) {
        // This kernel takes its length as int64, while the blocked one takes int32.
        m.as<SumCF>()(reinterpret_cast<const float*>(s), n, static_cast<double*>(out));
    };
    const std::vector<ComplexF32> pool = complexF32Spread(5);
    return {unaryCase<ComplexF32>("spread", [=](size_t n, size_t s) { return drawn(pool, n, s); }, call,
                                  [](const std::vector<ComplexF32>& x, const void* out) {
                                      return complexSumCheck(x, out, 0);
                                  })};
}

std::vector<ReductionCase> sumComplexFloatBlockedCases(const Member&) {
    auto call = [](const Member& m, const ComplexF32* s, int64_t n, void* out) {
        m.as<SumCFBlocked>()(reinterpret_cast<const float*>(s), static_cast<int32_t>(n), static_cast<double*>(out));
    };
    const std::vector<ComplexF32> pool = complexF32Spread(6);
    // Within a block a lane adds at most 8192 floats, then three folds.
    auto check = [](const std::vector<ComplexF32>& x, const void* out) {
        // For example, n = 20000 gives gamma of 8196 in float units. With n = 100 it is gamma of
        // 104, since the count never exceeds the block size.
        return complexSumCheck(x, out, gammaOf(std::min<size_t>(x.size(), 8192) + 4, kUnitFloat));
    };
    return {
        unaryCase<ComplexF32>("spread", [=](size_t n, size_t s) { return drawn(pool, n, s); }, call, check),
        unaryCase<ComplexF32>("(1, -1)", [](size_t n, size_t) { return constant<ComplexF32>(n, {1.0f, -1.0f}); }, call,
                              [](const std::vector<ComplexF32>& x, const void* out) -> std::string {
                                  // The partial sums of ±1 are integers far below 2^24 at every
                                  // length used, so even the float blocks must produce exactly (n,
                                  // −n).
                                  const double n = static_cast<double>(x.size());
                                  return resultOf<double>(out, 0) == n && resultOf<double>(out, 1) == -n
                                             ? ""
                                             : "expected (n, -n) exactly";
                              }),
    };
}

std::vector<ReductionCase> sumComplexDoubleCases(const Member&) {
    auto call = [](const Member& m, const ComplexF64* s, int64_t n, void* out) {
        m.as<SumCD>()(reinterpret_cast<const double*>(s), static_cast<int32_t>(n), static_cast<double*>(out));
    };
    Noise noise(7);
    // (1e300, -1e-300) puts a huge real part and a tiny imaginary part into the pool. Draws that
    // include it widen the real part's magnitude sum accordingly.
    std::vector<ComplexF64> pool = {{0, 0}, {-0.0, 0.0}, {1e300, -1e-300}};
    for (int k = 0; k < 30; ++k) {
        pool.push_back({noise.ordinary(k % 2 ? 1e9 : 1e-9), noise.ordinary()});
    }
    return {unaryCase<ComplexF64>("spread", [=](size_t n, size_t s) { return drawn(pool, n, s); }, call,
                                  [](const std::vector<ComplexF64>& x, const void* out) {
                                      return complexSumCheck(x, out, 0);
                                  })};
}

// Around the flushes: the head takes up to 7 values first, so each
// placement moves the flush point.
const std::vector<size_t> kFlushLengths = {65535, 65536, 65537, 65543, 65544, 131081};

// The rows are registered while this translation unit's namespace-scope constants are initialized,
// because the call's result initializes sumRowsRegistered.
const bool sumRowsRegistered = addRows({
    reductionRow("sumDouble", {{8}, 8, 8}, sumDoubleCases),
    reductionRow("sumInt16", {{2}, 8, 32, kFlushLengths}, sumInt16Cases),
    reductionRow("sumComplexInt16", {{4}, 16, 16, {32767, 32768, 32769, 32772, 65541}}, sumComplexInt16Cases),
    reductionRow("stdDevDouble", {{8}, 8, 8, {}, false, 2}, deviationDoubleCases),
    reductionRow("stdDevInt16Scaled", {{2}, 4, 16, {65535, 65536, 65537, 65544, 200000}, false, 2},
                 deviationInt16Cases),
    reductionRow("sumComplexFloat", {{8}, 16, 4}, sumComplexFloatCases),
    reductionRow("sumComplexFloatBlocked", {{8}, 16, 8, {16383, 16384, 16385, 20000, 32769}},
                 sumComplexFloatBlockedCases),
    reductionRow("sumComplexDouble", {{16}, 16, 4}, sumComplexDoubleCases),
});

} // namespace
} // namespace varianttest
