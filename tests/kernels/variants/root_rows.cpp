// Rows of the square-root families. Oracles: exact integer roots where the
// kernel promises the rounded root; the kernel's own double formula for the
// scaled complex int16 roots and its exact single-precision formula for the
// exact steps of the float kernels; long double roots (csqrtl with each
// member's sign rules) elsewhere: sqrtDouble two ulp on the estimate path,
// the float estimate paths 2^-20 normwise, the exceptional elements redone
// in double one ulp per part (float) and the double kernel eight.

#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/exact.h"
#include "tests/kernels/variants/kernel_sweep.h"
#include "tests/kernels/variants/values.h"

namespace varianttest {
namespace {

// Formats a failure as the element's index, its described input, the described output and the
// reason, so the float and complex checks report in one shape.
template <class T>
std::string gaveInstead(size_t i, const T& x, const T& got, const std::string& why) {
    return "element " + std::to_string(i) + " (" + describe(x) + ") gave " + describe(got) + ", " + why;
}

// ---- double ----------------------------------------------------------------------------

Row sqrtDoubleRow() {
    using Fn = int32_t (*)(const double*, double*, int32_t);
    return sweepRow("sqrtDouble", {{40, 41, 42}}, [](const Member& m) {
        Noise noise(41);
        // Exact squares such as 4.0, non-squares and both ends of the normal range, including
        // DBL_MAX, whose root is finite.
        std::vector<double> ordinary = {1.0, 2.0, 4.0, 0.5, 3.0, 1e300, 1e-300, DBL_MAX};
        for (int k = 0; k < 24; ++k) {
            // Positive values spread over many binades: noise.next() % 2000 - 1000 picks an
            // exponent from -1000 to 999, so a remainder of 1500 scales the draw by 2^500.
            ordinary.push_back(std::fabs(noise.ordinary(1.0)) * std::ldexp(1.0, static_cast<int>(noise.next() % 2000) - 1000));
        }
        SweepCase s;
        s.label = "mixed";
        s.dstBytes = 8;
        s.srcBytes = {8};
        s.dstMayBe = {true};
        // The rare values put zeros of both signs, negatives, NaN, both infinities, a subnormal
        // and DBL_MIN among the ordinary ones. Each of them fails the strict x > DBL_MIN && x <
        // kInf test in the check, so any group holding one is checked bit for bit.
        s.fills = {sprinkledFill<double>(ordinary, {0.0, -0.0, -1.0, -4.0, kNaN, kInf, -kInf, 1e-310, DBL_MIN}, 7)};
        const Fn fn = m.as<Fn>();
        // Adapts the harness's byte pointers to the kernel's signature. The second source is
        // unused, and the kernel's int32 code is returned for flagCheck.
        s.call = [fn](const char* a, const char*, char* d, int32_t n) {
            return fn(reinterpret_cast<const double*>(a), reinterpret_cast<double*>(d), n);
        };
        s.check = [](const Observed& o) -> std::string {
            const size_t n = o.n;
            std::vector<bool> estimate(n, false);
            // Reconstructs which elements the kernel estimated. When the destination sits 8 bytes
            // past a 16-byte boundary, element 0 is done alone and groups of four start after it.
            // A group is estimated only if all four inputs are positive, normal and finite; NaN
            // fails both comparisons. The lone head and a trailing partial group stay exact.
            // Example: n = 10 at offset 8 gives groups 1-4 and 5-8, with elements 0 and 9 exact.
            size_t i = (o.dstAddress & 15) == 8 ? 1 : 0;
            for (; i + 4 <= n; i += 4) {
                bool ordinaryGroup = true;
                for (size_t k = i; k < i + 4; ++k) {
                    const double x = o.input<double>(0, k);
                    ordinaryGroup &= x > DBL_MIN && x < kInf;
                }
                for (size_t k = i; k < i + 4; ++k) {
                    estimate[k] = ordinaryGroup;
                }
            }
            bool negative = false;
            for (size_t k = 0; k < n; ++k) {
                const double x = o.input<double>(0, k), got = o.output<double>(k), e = std::sqrt(x);
                // Neither -0.0 nor NaN counts as negative, because both comparisons with zero are
                // false.
                negative |= x < 0;
                // Estimated elements may be up to 2 ulp from std::sqrt. All others must equal it
                // bit for bit, so sqrt(-0.0) must stay -0.0, or be any NaN where std::sqrt gives
                // NaN, as it does for negative inputs.
                if (estimate[k] ? ulpDistance(got, e) > 2 : !(sameBits(got, e) || (std::isnan(e) && std::isnan(got)))) {
                    return gaveInstead(k, x, got, "expected " + describe(e) + (estimate[k] ? " within 2 ulp" : " (exact)"));
                }
            }
            // The returned code is judged by flagCheck against whether any input was below zero.
            return flagCheck(o.result, negative);
        };
        return std::vector<SweepCase>{s};
    });
}

// ---- complex float and double ---------------------------------------------------------------

// The principal root's part magnitudes in long double.
std::complex<long double> principalRoot(double x, double y) { return std::sqrt(std::complex<long double>(x, y)); }

// Exact single-precision steps of the Sse3 member (a P of zero divides as
// 0.5; sign bits choose and sign).
ComplexF32 exactStepRoot(ComplexF32 z) {
    // With a and b the halves of the parts, sqrt(a^2 + b^2) + |a| equals (|z| + |re|) / 2. So p is
    // the magnitude of the larger part and q = |b| / p = |im| / (2p) is the smaller. Example 3 +
    // 4i: a = 1.5, b = 2, p = sqrt(2.5 + 1.5) = 2 and q = 2 / 2 = 1, giving 2 + 1i.
    const float a = 0.5f * z.re, b = 0.5f * z.im;
    const float p = std::sqrt(std::sqrt(a * a + b * b) + std::fabs(a));
    // p is zero when a^2 + b^2 and a are both zero, which includes a tiny b whose square
    // underflows. Dividing by 0.5 then gives q = 2|b| instead of infinity or NaN.
    const float q = std::fabs(b) / (p == 0.0f ? 0.5f : p);
    // Sign bits, not comparisons, pick the branch. For -4 - 0i, a = -2 has its sign set, so the
    // parts swap to 0 and 2 and the imaginary part takes b's sign, giving 0 - 2i.
    const bool aNegative = std::signbit(a);
    const float im = aNegative ? p : q;
    return {aNegative ? q : p, std::signbit(b) ? -im : im};
}

// The Sse3 head element: exact single precision, a >= 0 and b >= 0 choose,
// the imaginary part negated as 0 - Im.
ComplexF32 headRoot(ComplexF32 z) {
    // Both parts zero, of any sign, give +0 + 0i before any division by p could meet zero.
    if (z.re == 0.0f && z.im == 0.0f) {
        return {0.0f, 0.0f};
    }
    const float a = 0.5f * z.re, b = 0.5f * z.im;
    const float p = std::sqrt(std::sqrt(a * a + b * b) + std::fabs(a));
    const float q = std::fabs(b) / p;
    // Here a comparison chooses, so a = -0 counts as non-negative, unlike the sign-bit test in
    // exactStepRoot.
    const float im = a >= 0.0f ? q : p;
    // 0.0f - im yields +0 when im is zero, where unary minus would give -0. For z = 4 - 0i, b is
    // -0, b >= 0 holds and the imaginary part is +0.
    return {a >= 0.0f ? p : q, b >= 0.0f ? im : 0.0f - im};
}

// True when the squares of the halves sum below FLT_MIN, that is into subnormals or zero. Example:
// 1e-20 + 0i has a = 5e-21 and a^2 = 2.5e-41. A NaN part makes the comparison false.
bool tinyQ(ComplexF32 z) {
    const float a = 0.5f * z.re, b = 0.5f * z.im;
    return a * a + b * b < FLT_MIN;
}

// Which computation an element went through: kEstimate is held to a normwise bound, while
// kExactStep and kHead are held to the bits of exactStepRoot and headRoot.
enum class Path { kEstimate, kExactStep, kHead };

// One float element: zero parts and exceptional ones first, then the path.
std::string floatRootCheck(ComplexF32 z, ComplexF32 got, Path path, bool sse3) {
    // Only Sse3's non-head elements carry the input's sign bits into zero results and imaginary
    // signs. The head and the other members go by comparisons.
    const bool signBits = sse3 && path != Path::kHead;
    // NaN inputs are handled first: both output parts must be NaN, whatever their payloads.
    if (std::isnan(z.re) || std::isnan(z.im)) {
        return std::isnan(got.re) && std::isnan(got.im) ? "" : "expected NaN parts";
    }
    // A zero input of either sign expects a +0 real part and a +0 imaginary part. The one
    // exception is a -0 imaginary part under signBits, which expects -0.
    if (z.re == 0.0f && z.im == 0.0f) {
        const ComplexF32 e{0.0f, signBits && std::signbit(z.im) ? -0.0f : 0.0f};
        return sameBits(e, got) ? "" : "expected " + describe(e);
    }
    // Without sign bits, an imaginary part of -0 counts as non-negative and expects a positive
    // imaginary result.
    const bool imNegative = signBits ? std::signbit(z.im) : z.im < 0.0f;
    // The reference rounds the magnitudes of the long double root's parts to float and reattaches
    // the chosen sign.
    const std::complex<long double> r = principalRoot(z.re, z.im);
    const float eRe = static_cast<float>(std::fabs(r.real()));
    const float eImMag = static_cast<float>(std::fabs(r.imag()));
    const ComplexF32 e{eRe, imNegative ? -eImMag : eImMag};
    // Tiny elements are checked before the path, within 1 ulp per part even inside an exact-step
    // block or at the head. So the bitwise formulas apply only to non-tiny elements.
    if (tinyQ(z)) {
        return ulpDistance(got.re, e.re) <= 1 && ulpDistance(got.im, e.im) <= 1
                   ? ""
                   : "expected " + describe(e) + " within 1 ulp (exceptional)";
    }
    if (path == Path::kExactStep || path == Path::kHead) {
        const ComplexF32 x = path == Path::kHead ? headRoot(z) : exactStepRoot(z);
        return sameBits(x, got) ? "" : "expected " + describe(x) + " (exact single precision)";
    }
    // The estimate's error is the distance between output and reference in the plane, allowed up
    // to 2^-20 of |r|. For 3 + 4i, |r| = sqrt(5), so the error may reach about 2.1e-6.
    const long double err = std::abs(std::complex<long double>(got.re - e.re, got.im - e.im));
    return err <= 0x1p-20L * std::abs(r) ? "" : "expected " + describe(e) + " within 2^-20 normwise";
}

std::vector<ComplexF32> floatRootPool() {
    // The fixed pairs cover an exact real root, a negative real whose root is imaginary,
    // conjugates, signed zeros in one part, imaginary parts far below the real one and a large
    // real part.
    std::vector<ComplexF32> v = {{4, 0}, {-4, 0}, {0, 2}, {3, 4}, {3, -4}, {-4, -0.0f}, {-0.0f, 5}, {1, 1e-10f}, {-1, -1e-10f}, {2e15f, 1}};
    Noise noise(51);
    // Twenty more pairs come from a Noise seeded with 51, passing 1e3 for the real part and 1e-3
    // for the imaginary part.
    for (int k = 0; k < 20; ++k) {
        v.push_back({static_cast<float>(noise.ordinary(1e3)), static_cast<float>(noise.ordinary(1e-3))});
    }
    return v;
}

Row sqrtComplexRow() {
    using Fn = void (*)(const ComplexF32*, ComplexF32*, int32_t);
    return sweepRow("sqrtComplex", {{24, 25, 26}}, [](const Member& m) {
        SweepCase s;
        s.label = "mixed";
        s.dstBytes = 8;
        s.srcBytes = {8};
        s.dstMayBe = {true};
        // The rare pairs are signed zeros, parts whose halves square below FLT_MIN, subnormal
        // parts and a NaN, so the tiny and NaN branches of floatRootCheck are reached.
        s.fills = {sprinkledFill<ComplexF32>(floatRootPool(), {{0, 0}, {-0.0f, -0.0f}, {0, -0.0f}, {1e-20f, 0}, {0, 1e-30f}, {-1e-40f, 3e-41f}, {kNaNf, 1}}, 9)};
        const Fn fn = m.as<Fn>();
        s.call = [fn](const char* a, const char*, char* d, int32_t n) {
            fn(reinterpret_cast<const ComplexF32*>(a), reinterpret_cast<ComplexF32*>(d), n);
            // The kernel returns nothing, so the harness gets a constant code of 0.
            return int64_t{0};
        };
        // Only the member whose set is "Sse3" has its paths reconstructed. Every other member's
        // ordinary elements are checked on the estimate path.
        const bool sse3 = m.set == "Sse3";
        s.check = [sse3](const Observed& o) -> std::string {
            const size_t n = o.n;
            std::vector<Path> path(n, Path::kEstimate);
            if (sse3) {
                size_t i = 0;
                // A destination 8 bytes past a 16-byte boundary makes element 0 the head. Blocks
                // of eight follow, the last possibly shorter, and one tiny element switches its
                // whole block to the exact steps. Example: n = 20 at offset 8 gives head 0 and
                // blocks 1-8, 9-16 and 17-19; a tiny element 12 makes 9-16 exact.
                if ((o.dstAddress & 15) == 8) {
                    path[0] = Path::kHead;
                    i = 1;
                }
                for (; i < n; i += 8) {
                    const size_t end = std::min(n, i + 8);
                    bool tiny = false;
                    for (size_t k = i; k < end; ++k) {
                        tiny |= tinyQ(o.input<ComplexF32>(0, k));
                    }
                    for (size_t k = i; k < end; ++k) {
                        path[k] = tiny ? Path::kExactStep : Path::kEstimate;
                    }
                }
            }
            for (size_t k = 0; k < n; ++k) {
                const ComplexF32 z = o.input<ComplexF32>(0, k), got = o.output<ComplexF32>(k);
                // The first failing element ends the check with its message, and an empty string
                // passes the case.
                const std::string e = floatRootCheck(z, got, path[k], sse3);
                if (!e.empty()) {
                    return gaveInstead(k, z, got, e);
                }
            }
            return "";
        };
        return std::vector<SweepCase>{s};
    });
}

Row sqrtComplexDoubleRow() {
    using Fn = void (*)(const ComplexF64*, ComplexF64*, int32_t);
    return sweepRow("sqrtComplexDouble", {}, [](const Member& m) {
        std::vector<ComplexF64> pool = {{4, 0}, {-4, 0}, {0, 2}, {3, 4}, {3, -4}, {-4, -0.0}, {1, 1e-100}, {1e150, -1e150}};
        Noise noise(52);
        for (int k = 0; k < 20; ++k) {
            // Draws are scaled for 1e100 and, on odd k, further by 1e-200, so the real parts are
            // either far above or far below the imaginary ones.
            pool.push_back({noise.ordinary(1e100) * (k % 2 ? 1e-200 : 1.0), noise.ordinary(1.0)});
        }
        SweepCase s;
        s.label = "mixed";
        s.dstBytes = 16;
        s.srcBytes = {16};
        s.dstMayBe = {true};
        // The rare pairs are signed zeros, 1e-160 (whose square is subnormal), a subnormal
        // imaginary part, parts of very different scale and a NaN.
        s.fills = {sprinkledFill<ComplexF64>(pool, {{0, 0}, {-0.0, -0.0}, {1e-160, 0}, {0, -4e-320}, {-1e-200, 1e-170}, {kNaN, 1}}, 7)};
        const Fn fn = m.as<Fn>();
        s.call = [fn](const char* a, const char*, char* d, int32_t n) {
            fn(reinterpret_cast<const ComplexF64*>(a), reinterpret_cast<ComplexF64*>(d), n);
            return int64_t{0};
        };
        s.check = eachElement([](const Observed& o, size_t i) -> std::string {
            const ComplexF64 z = o.input<ComplexF64>(0, i), got = o.output<ComplexF64>(i);
            // A NaN in either part must come out as NaN in both parts.
            if (std::isnan(z.re) || std::isnan(z.im)) {
                return std::isnan(got.re) && std::isnan(got.im) ? "" : gaveInstead(i, z, got, "expected NaN parts");
            }
            // Every zero input, including -0 - 0i, must give +0 + 0i bit for bit, because this
            // member keeps no signs of zero.
            if (z.re == 0.0 && z.im == 0.0) {
                return sameBits(got, ComplexF64{0.0, 0.0}) ? "" : gaveInstead(i, z, got, "expected 0 + 0i");
            }
            const std::complex<long double> r = principalRoot(z.re, z.im);
            const double eIm = static_cast<double>(std::fabs(r.imag()));
            // The imaginary sign follows im < 0, so -4 - 0i expects 0 + 2i. Each part may then be
            // up to 8 ulp from the rounded long double root.
            const ComplexF64 e{static_cast<double>(std::fabs(r.real())), z.im < 0 ? -eIm : eIm};
            return ulpDistance(got.re, e.re) <= 8 && ulpDistance(got.im, e.im) <= 8
                       ? ""
                       : gaveInstead(i, z, got, "expected " + describe(e) + " within 8 ulp per part");
        });
        return std::vector<SweepCase>{s};
    });
}

// ---- integers ---------------------------------------------------------------------------------

// round(sqrt(max(x, 0)) 2^-sf), limited to `limit`.
int64_t expectedRoot(int64_t x, int32_t sf, int64_t limit) {
    // Zero and negative inputs expect 0; the negatives also set the flag judged in the row's
    // check.
    if (x <= 0) {
        return 0;
    }
    // The scale is clamped to [-30, 60] before roundedRoot, so sf = -100 expects the same outputs
    // as -30.
    const int s = sf < -30 ? -30 : (sf > 60 ? 60 : sf);
    const uint64_t r = roundedRoot(static_cast<uint64_t>(x), s);
    // Roots above limit saturate to it. The limit is compared as uint64 and is non-negative in
    // every row.
    return r > static_cast<uint64_t>(limit) ? limit : static_cast<int64_t>(r);
}

// S is the source element, D the destination element and kFlag says whether the kernel returns an
// int32 code. One SweepCase is built per scale and labelled by it.
template <class S, class D, bool kFlag>
Row integerRootRow(const char* family, std::vector<int32_t> scales, std::vector<S> pool, std::vector<S> rare,
                   int64_t limit) {
    using Fn = std::conditional_t<kFlag, int32_t (*)(const S*, D*, int32_t, int32_t), void (*)(const S*, D*, int32_t, int32_t)>;
    return sweepRow(family, {{23, 24, 25}}, [=](const Member& m) {
        std::vector<SweepCase> out;
        for (int32_t sf : scales) {
            SweepCase s;
            s.label = "sf " + std::to_string(sf);
            s.dstBytes = sizeof(D);
            s.srcBytes = {sizeof(S)};
            // Results may land in place only when source and destination elements are the same
            // size. The int32 and int64 rows that narrow to int16 never are.
            s.dstMayBe = {sizeof(S) == sizeof(D)};
            s.fills = {sprinkledFill<S>(pool, rare, 5)};
            const Fn fn = m.as<Fn>();
            // The scale is captured per case, and kernels without a code report 0.
            s.call = [fn, sf](const char* a, const char*, char* d, int32_t n) -> int64_t {
                if constexpr (kFlag) {
                    return fn(reinterpret_cast<const S*>(a), reinterpret_cast<D*>(d), n, sf);
                } else {
                    fn(reinterpret_cast<const S*>(a), reinterpret_cast<D*>(d), n, sf);
                    return 0;
                }
            };
            s.check = [sf, limit](const Observed& o) -> std::string {
                bool negative = false;
                for (size_t i = 0; i < o.n; ++i) {
                    // Every source type widens to int64 without loss, so one comparison and
                    // expectedRoot serve all four rows.
                    const int64_t x = o.input<S>(0, i);
                    negative |= x < 0;
                    const int64_t e = expectedRoot(x, sf, limit), got = o.output<D>(i);
                    // Outputs must match exactly, with no tolerance, and the first mismatch
                    // reports both integers.
                    if (got != e) {
                        return "element " + std::to_string(i) + " (" + std::to_string(x) + ") gave " +
                               std::to_string(got) + ", expected " + std::to_string(e);
                    }
                }
                // Only flagged kernels have their code judged against the presence of a negative
                // input.
                return kFlag ? flagCheck(o.result, negative) : "";
            };
            out.push_back(std::move(s));
        }
        return out;
    });
}

// Scales for the 16-bit sources, including -100, which lies beyond the clamp in expectedRoot.
const std::vector<int32_t> kShortScales = {-100, -16, -15, -9, -8, -7, -4, -3, -2, -1, 0, 1, 2, 7, 8, 9, 30};

std::vector<int16_t> int16Roots() {
    // Perfect squares, values beside 2^14 and 2^12, and the int16 maximum, with the first two
    // values repeated.
    std::vector<int16_t> v = {1, 2, 3, 4, 8, 9, 25, 36, 49, 100, 16384, 16385, 32767, 4095, 4096, 8191, 28561, 1, 2};
    Noise noise(61);
    for (int k = 0; k < 16; ++k) {
        // Masking to 15 bits keeps the draws non-negative. Shifting by k % 15 (0 through 14, then
        // 0 for k = 15) spreads them from full width down to one bit.
        v.push_back(static_cast<int16_t>((noise.next() & 0x7FFF) >> (k % 15)));
    }
    return v;
}

std::vector<uint16_t> uint16Roots() {
    // Unsigned extras near 2^14 and up to 65535, values that int16 sources cannot reach.
    std::vector<uint16_t> v = {1, 2, 3, 9, 25, 16383, 16384, 16385, 65535, 65025, 65280, 50000, 65534};
    for (int16_t x : int16Roots()) {
        // Each int16 value x becomes 2x + 1, which is odd and at most 65535 because every x here
        // lies between 0 and 32767.
        v.push_back(static_cast<uint16_t>(x * 2 + 1));
    }
    return v;
}

std::vector<int32_t> int32Roots() {
    // The fixed values include 2^30 and its successor, INT32_MAX, and 32767 squared, the square
    // whose root is the int16 limit.
    std::vector<int32_t> v = {1, 4, 9, 25, 1 << 30, (1 << 30) + 1, INT32_MAX, 32767 * 32767, 1073709057, 1073676288,
                              1073676289, 268419072, 268419073, 2, 3};
    Noise noise(62);
    for (int k = 0; k < 16; ++k) {
        // Shifts of k * 2 % 31 run 0, 2, ..., 30 over the sixteen draws, and every draw is
        // non-negative after the mask.
        v.push_back(static_cast<int32_t>((noise.next() & 0x7FFFFFFF) >> (k * 2 % 31)));
    }
    return v;
}

std::vector<int64_t> int64Roots() {
    // 2^62 and its successor, INT64_MAX and 2^40, with values of int32 size repeated.
    std::vector<int64_t> v = {1, 4, int64_t{1} << 62, (int64_t{1} << 62) + 1, INT64_MAX, int64_t{1} << 40,
                              1073676288, 1073676289, 268419072, 268419073, 2};
    Noise noise(63);
    for (int k = 0; k < 16; ++k) {
        // The mask clears the top bit before the cast, so the arithmetic shift by 0, 4, ..., 60
        // keeps each draw non-negative.
        v.push_back(static_cast<int64_t>(noise.next() & 0x7FFFFFFFFFFFFFFFull) >> (k * 4 % 63));
    }
    return v;
}

Row tableLookupRow() {
    using Fn = void (*)(const uint8_t*, uint8_t*, int32_t, const uint8_t*);
    return sweepRow("tableLookupUint8", {}, [](const Member& m) {
        // The table maps k to k * 167 + 13 modulo 256. Because 167 is odd, every entry differs, so
        // any wrong index shows up as a wrong output.
        std::vector<uint8_t> table(256);
        for (size_t k = 0; k < 256; ++k) {
            table[k] = static_cast<uint8_t>(k * 167 + 13);
        }
        // The pool holds every byte value once, so all 256 entries can be looked up.
        std::vector<uint8_t> pool(256);
        for (size_t k = 0; k < 256; ++k) {
            pool[k] = static_cast<uint8_t>(k);
        }
        SweepCase s;
        s.label = "permutation";
        s.dstBytes = 1;
        s.srcBytes = {1};
        s.dstMayBe = {true};
        s.fills = {poolFill<uint8_t>(pool)};
        const Fn fn = m.as<Fn>();
        // The table is captured by copy, so call and check each hold their own copy of the same
        // 256 bytes.
        s.call = [fn, table](const char* a, const char*, char* d, int32_t n) {
            fn(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<uint8_t*>(d), n, table.data());
            return int64_t{0};
        };
        s.check = eachElement([table](const Observed& o, size_t i) -> std::string {
            const uint8_t x = o.input<uint8_t>(0, i);
            // Each output must be the table entry at its input byte.
            return o.output<uint8_t>(i) == table[x] ? "" : "wrong entry for " + std::to_string(x);
        });
        return std::vector<SweepCase>{s};
    });
}

// ---- complex int16 ------------------------------------------------------------------------------

// round(sqrt(v)) for an integer v >= 0 (never a tie).
int64_t nearestRoot(int64_t v) {
    // k is floor(sqrt(v)). sqrt(v) exceeds k + 1/2 exactly when v > k^2 + k, since (k + 1/2)^2 =
    // k^2 + k + 1/4 lies between integers. Example: v = 7 gives k = 2 and 7 > 6, so the result is
    // 3; v = 6 stays at 2.
    const int64_t k = static_cast<int64_t>(isqrt(static_cast<Uint128>(v)));
    return v > k * k + k ? k + 1 : k;
}

ComplexI16 integerComplexRoot(ComplexI16 z) {
    // The squared magnitude is capped at INT32_MAX; -32768 - 32768i, whose sum is 2^31, is capped.
    int64_t s2 = int64_t{z.re} * z.re + int64_t{z.im} * z.im;
    s2 = s2 > INT32_MAX ? INT32_MAX : s2;
    // n is |z| rounded. The real part is the rounded root of the ceiling of (n + re) / 2, and the
    // imaginary part that of (n - re) / 2 with im's sign. Example 3 + 4i: n = 5, halves 4 and 1,
    // root 2 + 1i. Example -4 + 0i: n = 4, halves 0 and 4, root 0 + 2i.
    const int64_t n = nearestRoot(s2);
    const int64_t a = (n + z.re + 1) / 2, b = (n - z.re + 1) / 2; // ceilings of non-negative halves
    const int64_t im = nearestRoot(b);
    return {static_cast<int16_t>(nearestRoot(a)), static_cast<int16_t>(z.im < 0 ? -im : im)};
}

// Clamps to the int16 range and rounds in the current rounding mode, ties to even by default. A
// NaN becomes -32768, because fmax returns its other operand.
double clampedPart(double v) { return std::nearbyint(std::fmin(std::fmax(v, -32768.0), 32767.0)); }

// The scaled kernels' formulas in double, c = 0.5 4^-sf with sf within +-64.
ComplexI16 scaledComplexRoot(ComplexI16 z, int32_t sf, bool quotient) {
    // c = 0.5 * 2^(-2 sf): sf = 0 gives 0.5, sf = 1 gives 0.125, and sf = -600 clamps to -64 and
    // gives 2^127.
    const double c = std::ldexp(0.5, -2 * (sf < -64 ? -64 : (sf > 64 ? 64 : sf)));
    const double x = z.re, y = z.im;
    const double m = std::sqrt(x * x + y * y);
    double re, im;
    // Without quotient, each part comes from its own square root. For 3 + 4i at sf = 0, m = 5, re
    // = sqrt(8 * 0.5) = 2 and im = sqrt(2 * 0.5) = 1.
    if (!quotient) {
        re = std::sqrt((m + x) * c);
        im = std::sqrt((m - x) * c);
    } else {
        // The quotient form takes p as the larger part and q = |y| c / p, and a negative x swaps
        // the two. p is zero only for a zero input, where dividing by c gives q = 0.
        const double p = std::sqrt((m + std::fabs(x)) * c);
        const double q = (std::fabs(y) * c) / (p == 0.0 ? c : p);
        re = x < 0 ? q : p;
        im = x < 0 ? p : q;
    }
    // Each part is clamped and rounded by clampedPart. The imaginary sign comes from y < 0, so an
    // im of 0 stays +0.
    return {static_cast<int16_t>(clampedPart(re)), static_cast<int16_t>(clampedPart(y < 0 ? -im : im))};
}

Row complexInt16RootRow(const char* family, int kind) {
    using U = void (*)(const ComplexI16*, ComplexI16*, int32_t);
    using S = void (*)(const ComplexI16*, ComplexI16*, int32_t, int32_t);
    return sweepRow(family, {}, [kind](const Member& m) {
        std::vector<SweepCase> out;
        // Kind 0 is the unscaled root, with a single sf 0 case. Kinds 1 and 2 sweep scales that
        // include -600 and 600, beyond the ±64 clamp in scaledComplexRoot.
        const std::vector<int32_t> scales = kind == 0 ? std::vector<int32_t>{0} : std::vector<int32_t>{-600, -30, -8, -1, 0, 1, 4, 9, 600};
        for (int32_t sf : scales) {
            SweepCase s;
            s.label = "sf " + std::to_string(sf);
            s.dstBytes = 4;
            s.srcBytes = {4};
            s.dstMayBe = {true};
            s.fills = {poolFill<ComplexI16>(complexI16Pool(50))};
            // The member's raw address is cast to the signature that matches kind, so one lambda
            // serves all three families.
            const VoidFn f = m.address;
            s.call = [f, sf, kind](const char* a, const char*, char* d, int32_t n) {
                const auto* src = reinterpret_cast<const ComplexI16*>(a);
                auto* dst = reinterpret_cast<ComplexI16*>(d);
                if (kind == 0) {
                    reinterpret_cast<U>(f)(src, dst, n);
                } else {
                    reinterpret_cast<S>(f)(src, dst, n, sf);
                }
                return int64_t{0};
            };
            s.check = eachElement([sf, kind](const Observed& o, size_t i) -> std::string {
                const ComplexI16 z = o.input<ComplexI16>(0, i), got = o.output<ComplexI16>(i);
                // Kind 0 uses the integer rule, kind 2 the quotient formula and kind 1 the direct
                // one; the output must match bit for bit.
                const ComplexI16 e = kind == 0 ? integerComplexRoot(z) : scaledComplexRoot(z, sf, kind == 2);
                return sameBits(e, got) ? "" : gaveInstead(i, z, got, "expected " + describe(e));
            });
            out.push_back(std::move(s));
        }
        return out;
    });
}

// Registration runs during static initialisation. The signed integer rows' rare values add zero,
// -1, the type's minimum and -5; their expected roots are 0, and the negatives set the flag in
// flagged rows.
const bool rootRowsRegistered = addRows({
    sqrtDoubleRow(),
    sqrtComplexRow(),
    sqrtComplexDoubleRow(),
    integerRootRow<int16_t, int16_t, true>("sqrtInt16Scaled", kShortScales, int16Roots(), {0, -1, -32768, -5}, 32767),
    integerRootRow<uint16_t, uint16_t, false>("sqrtUint16Scaled", kShortScales, uint16Roots(), {0}, 65535),
    integerRootRow<int32_t, int16_t, true>("sqrtInt32ToInt16Scaled", {-40, -16, -15, -9, -1, 0, 1, 2, 15, 16, 17},
                                           int32Roots(), {0, -1, INT32_MIN, -5}, 32767),
    integerRootRow<int64_t, int16_t, true>("sqrtInt64ToInt16Scaled",
                                           {-40, -16, -9, -8, -1, 0, 1, 2, 15, 16, 17, 31, 32, 33},
                                           int64Roots(), {0, -1, INT64_MIN, -5}, 32767),
    tableLookupRow(),
    complexInt16RootRow("sqrtComplexInt16", 0),
    complexInt16RootRow("sqrtComplexInt16Scaled", 1),
    complexInt16RootRow("sqrtComplexInt16ScaledQuotient", 2),
});

} // namespace
} // namespace varianttest
