// Rows of the division families. Oracles: exact rationals in 128-bit
// integers where the kernel promises the rounded quotient (either
// neighbour only at an exact tie on an estimate path); the kernel's own
// double or float formula where it rounds a formula of its own without an
// estimate; long double quotients with the bound of the estimate (2^-20
// normwise) or of the roundings (divDouble 9 ulp, complex double 2^-49)
// elsewhere. Which elements share a group follows from the addresses.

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

template <class T>
std::string expected(const T& e) {
    // Prefixes "expected " to a value's description for the failure messages below.
    return "expected " + describe(e);
}

// Head elements while p is not a multiple of `align`, as the kernels count
// them: every address bit counted, so a p that is no multiple of its
// element size never gets there.
size_t whileMisaligned(uintptr_t p, size_t elementBytes, size_t align, size_t n) {
    // p = 0x1006 with 2-byte elements and align 16 steps through 0x1006, 0x1008 … 0x100e and
    // reaches 0x1010 after 5 elements, so h = 5. An odd p never reaches a multiple of 16, so h = n
    // and no block is counted.
    size_t h = 0;
    while (h < n && (p + h * elementBytes) % align != 0) {
        ++h;
    }
    return h;
}

// Whether element i lies in a whole block of `block` after `head` elements.
bool inBlock(size_t i, size_t head, size_t block, size_t n) {
    // With n = 25, head 5 and blocks of 8, (25 - 5) / 8 · 8 = 16, so elements 5 to 20 are in
    // blocks and 21 to 24 form the tail.
    return i >= head && i < head + (n - head) / block * block;
}

std::vector<float> ordinaryFloats(uint64_t seed, size_t count, double scale) {
    Noise noise(seed);
    // Nine fixed ordinary values come first, then count draws of noise.ordinary(scale) narrowed to
    // float.
    std::vector<float> v = {1.0f, -1.0f, 2.0f, 3.0f, 0.5f, 7.0f, -0.1f, 1e-3f, 4096.0f};
    for (size_t k = 0; k < count; ++k) {
        v.push_back(static_cast<float>(noise.ordinary(scale)));
    }
    return v;
}
std::vector<double> ordinaryDoubles(uint64_t seed, size_t count, double scale) {
    Noise noise(seed);
    std::vector<double> v = {1.0, -1.0, 2.0, 3.0, 0.5, 7.0, -0.1, 1e-3, 1e10};
    for (size_t k = 0; k < count; ++k) {
        // Every third draw is scaled by 1e-40 and the next one by 1e40, so values span wide
        // exponents and the products of a block can leave the double range.
        v.push_back(noise.ordinary(scale) * (k % 3 == 0 ? 1e-40 : (k % 3 == 1 ? 1e40 : 1.0)));
    }
    return v;
}

// ---- divConstByVector ------------------------------------------------------------------

// Groups as the kernel walks them: fours from element 0 when src or dst is
// no multiple of 4, else after a single and a pair that align dst; then a
// pair and a single.
std::vector<size_t> groupStarts(uintptr_t src, uintptr_t dst, size_t n, std::vector<size_t>* ends) {
    // With src and dst multiples of 4 and dst at 4 mod 16, element 0 is a single and dst + 4 is 8
    // mod 16, so elements 1 and 2 form a pair and fours start at 3. For n = 13 the starts are 0,
    // 1, 3, 7 and 11, the last a pair. With either address at no multiple of 4, fours start at
    // element 0.
    std::vector<size_t> starts;
    size_t i = 0;
    auto add = [&](size_t count) {
        starts.push_back(i);
        ends->push_back(i + count);
        i += count;
    };
    if (((src | dst) & 3) == 0) {
        if ((dst & 4) != 0) {
            add(1);
        }
        // dst + 4i is the byte address of element i, tested for 8 mod 16 after the optional
        // single.
        if (((dst + 4 * i) & 8) != 0 && i + 2 <= n) {
            add(2);
        }
    }
    while (i + 4 <= n) {
        add(4);
    }
    if (i + 2 <= n) {
        add(2);
    }
    if (i < n) {
        add(1);
    }
    return starts;
}

// On a zero divisor the sign comes from the constant: positive gives +inf, negative gives -inf,
// and a zero or NaN constant gives NaN.
float zeroRule(float c) { return c > 0 ? kInff : (c < 0 ? -kInff : kNaNf); }

// In an exact group, or on a zero divisor, the lane must match c / d or the zero rule bit for bit.
// Otherwise a NaN, infinite or subnormal divisor must give NaN, and one of magnitude at least
// 2^126 a result within |c|·2^-124 of zero. Any other divisor needs a result within relative 2^-20
// of c / d; for example, 6 / 3 may lie within about 1.9e-6 of 2.
std::string constByVectorLane(float c, float d, float got, bool exact) {
    if (exact || d == 0.0f) {
        const float e = d == 0.0f ? zeroRule(c) : c / d;
        return sameBits(e, got) || (std::isnan(e) && std::isnan(got)) ? "" : expected(e) + " (exact)";
    }
    if (std::isnan(d) || std::isinf(d) || std::fpclassify(d) == FP_SUBNORMAL) {
        return std::isnan(got) ? "" : "expected NaN (no range guard)";
    }
    if (std::fabs(d) >= 0x1p126f) {
        return std::fabs(got) <= std::fabs(c) * 0x1p-124f ? "" : "expected about 0";
    }
    const double e = static_cast<double>(c) / d;
    return std::fabs(got - e) <= std::fabs(e) * 0x1p-20 ? "" : "expected " + describe(e) + " within 2^-20";
}

Row divConstByVectorRow() {
    using Fn = int32_t (*)(const float*, const float*, float*, int32_t);
    // Each constant becomes its own case, and its check rebuilds the grouping from the addresses
    // observed for each call.
    return sweepRow("divConstByVector", {{63, 64, 65}}, [](const Member& m) {
        std::vector<SweepCase> out;
        for (float c : {6.0f, -2.5f, 0.0f, 1e-3f, 1e5f}) {
            SweepCase s;
            s.label = "value " + describe(c);
            s.dstBytes = 4;
            s.srcBytes = {4};
            s.dstMayBe = {true};
            // The rare list mixes zeros of both signs, NaN, infinities, a subnormal and FLT_MAX
            // among ordinary divisors.
            s.fills = {sprinkledFill<float>(ordinaryFloats(11, 24, 256.0),
                                            {0.0f, -0.0f, kNaNf, kInff, -kInff, 1e-40f, FLT_MAX, 0.0f}, 5)};
            const Fn fn = m.as<Fn>();
            s.call = [fn, c](const char* a, const char*, char* d, int32_t n) {
                return fn(reinterpret_cast<const float*>(a), &c, reinterpret_cast<float*>(d), n);
            };
            s.check = [c](const Observed& o) -> std::string {
                std::vector<size_t> ends;
                // The grouping depends on both addresses, so each observed call is regrouped from
                // its own srcAddress and dstAddress.
                const std::vector<size_t> starts = groupStarts(o.srcAddress[0], o.dstAddress, o.n, &ends);
                bool anyZero = false;
                for (size_t g = 0; g < starts.size(); ++g) {
                    bool exact = false;
                    // One zero divisor anywhere in a group makes every lane of that group exact.
                    for (size_t i = starts[g]; i < ends[g]; ++i) {
                        exact |= o.input<float>(0, i) == 0.0f;
                    }
                    anyZero |= exact;
                    for (size_t i = starts[g]; i < ends[g]; ++i) {
                        const std::string e = constByVectorLane(c, o.input<float>(0, i), o.output<float>(i), exact);
                        if (!e.empty()) {
                            return "element " + std::to_string(i) + " (" + describe(o.input<float>(0, i)) +
                                   ") gave " + describe(o.output<float>(i)) + ", " + e;
                        }
                    }
                }
                // The returned value is checked against whether any divisor was zero.
                return flagCheck(o.result, anyZero);
            };
            out.push_back(std::move(s));
        }
        return out;
    });
}

// ---- divDouble -----------------------------------------------------------------------------

double zeroRule(double x) { return x > 0 ? kInf : (x < 0 ? -kInf : kNaN); }

// True for magnitudes in [2^-1022, 2^1022): normal numbers whose reciprocals are normal too. Zero,
// subnormals, infinities and NaN all fail.
bool inReciprocalRange(double v) { return std::fabs(v) >= 0x1p-1022 && std::fabs(v) < 0x1p1022; }

Row divDoubleRow() {
    using Fn = int32_t (*)(const double*, const double*, double*, int32_t);
    return sweepRow("divDouble", {{24, 25, 40, 41}}, [](const Member& m) {
        SweepCase s;
        s.label = "mixed";
        s.dstBytes = 8;
        s.srcBytes = {8, 8};
        s.dstMayBe = {true, true};
        s.fills = {sprinkledFill<double>(ordinaryDoubles(3, 30, 16.0),
                                         {0.0, -0.0, kNaN, kInf, 1e-310, 1e-200, 1e200, DBL_MAX, 1e-160}, 6),
                   sprinkledFill<double>(ordinaryDoubles(4, 30, 16.0), {0.0, -0.0, kNaN, kInf, -5.0, DBL_MAX, 1e-300}, 6)};
        const Fn fn = m.as<Fn>();
        s.call = [fn](const char* a, const char* b, char* d, int32_t n) {
            return fn(reinterpret_cast<const double*>(a), reinterpret_cast<const double*>(b),
                      reinterpret_cast<double*>(d), n);
        };
        s.check = [](const Observed& o) -> std::string {
            const size_t n = o.n;
            std::vector<bool> fast(n, false);
            // When dst is 8 mod 16 one head element goes first, so blocks of eight start at
            // element 1.
            size_t i = (o.dstAddress & 8) != 0 ? 1 : 0;
            // A block counts as fast only when its eight divisors, the pair products A and B and
            // their product A·B are all in range. Any zero, subnormal or extreme divisor sends the
            // whole block to exact division.
            for (; i + 8 <= n; i += 8) {
                // The divisors, A, B and P all normal with normal reciprocals.
                bool ok = true;
                for (size_t j = 0; j < 8; ++j) {
                    ok &= inReciprocalRange(o.input<double>(0, i + j));
                }
                for (size_t j = 0; j < 2; ++j) {
                    // A pairs element j with j + 4 and B pairs j + 2 with j + 6, for j = 0 and 1.
                    const double A = o.input<double>(0, i + j) * o.input<double>(0, i + 4 + j);
                    const double B = o.input<double>(0, i + 2 + j) * o.input<double>(0, i + 6 + j);
                    ok &= inReciprocalRange(A) && inReciprocalRange(B) && inReciprocalRange(A * B);
                }
                for (size_t k = i; k < i + 8; ++k) {
                    fast[k] = ok;
                }
            }
            bool anyZero = false;
            for (size_t k = 0; k < n; ++k) {
                const double d = o.input<double>(0, k), x = o.input<double>(1, k), got = o.output<double>(k);
                anyZero |= d == 0.0;
                const double e = d == 0.0 ? zeroRule(x) : x / d;
                std::string why;
                // Elements off the fast path, heads and tails included, must equal x / d or the
                // zero rule bit for bit.
                if (!fast[k]) {
                    if (!(sameBits(e, got) || (std::isnan(e) && std::isnan(got)))) {
                        why = expected(e) + " (exact)";
                    }
                } else if (std::isnan(e) != std::isnan(got) || ulpDistance(e, got) > 9 ||
                           (std::isfinite(got) && (bits(got) & 3) != 0)) {
                    // A fast-path quotient may be up to 9 ulp off, and a finite one must have its
                    // two lowest bits clear.
                    why = expected(e) + " within 9 ulp, two low bits clear";
                }
                if (!why.empty()) {
                    return "element " + std::to_string(k) + " (" + describe(x) + " / " + describe(d) + ") gave " +
                           describe(got) + ", " + why;
                }
            }
            return flagCheck(o.result, anyZero);
        };
        return std::vector<SweepCase>{s};
    });
}

// ---- complex float and double -------------------------------------------------------------

template <class C, class F>
std::vector<C> complexParts(uint64_t seed, size_t count, double scale) {
    Noise noise(seed);
    std::vector<C> v = {{1, 1}, {0, 2}, {-3, 4}, {F(0.5), 0}, {0, F(-7)}};
    for (size_t k = 0; k < count; ++k) {
        v.push_back({static_cast<F>(noise.ordinary(scale)), static_cast<F>(noise.ordinary(scale))});
    }
    return v;
}

template <class C, class F>
std::string complexQuotient(const C& d, const C& x, const C& got, double bound) {
    // Formed in F, so a float divisor with parts of 1e-30 gets a norm of 0, exactly as the kernel
    // forms it, and counts as a zero divisor.
    const F s = d.re * d.re + d.im * d.im; // as the kernel forms it
    // A zero or NaN norm requires NaN in both parts of the result.
    if (s == 0 || std::isnan(s)) {
        return std::isnan(got.re) && std::isnan(got.im) ? "" : "expected NaN parts";
    }
    using L = std::complex<long double>;
    // Reference quotient in long double. The error is the distance between whole complex values,
    // relative to |e|.
    const L e = L(x.re, x.im) / L(d.re, d.im);
    const long double err = std::abs(L(got.re, got.im) - e);
    if (err <= bound * std::abs(e)) {
        return "";
    }
    return "expected (" + describe(static_cast<double>(e.real())) + ", " + describe(static_cast<double>(e.imag())) +
           ") within " + describe(bound) + " normwise";
}

template <class C, class F, class Fn>
SweepCase complexCase(const Member& m, std::vector<C> divisors, std::vector<C> rare, std::vector<C> dividends,
                      double bound) {
    SweepCase s;
    s.label = "complex";
    s.dstBytes = sizeof(C);
    s.srcBytes = {sizeof(C), sizeof(C)};
    s.dstMayBe = {true, true};
    // Divisors get the rare values mixed in; dividends come from a pool of their own.
    s.fills = {sprinkledFill<C>(divisors, rare, 5), poolFill<C>(dividends)};
    const Fn fn = m.as<Fn>();
    s.call = [fn](const char* a, const char* b, char* d, int32_t n) {
        return fn(reinterpret_cast<const C*>(a), reinterpret_cast<const C*>(b), reinterpret_cast<C*>(d), n);
    };
    s.check = [bound](const Observed& o) -> std::string {
        bool anyZero = false;
        for (size_t i = 0; i < o.n; ++i) {
            const C d = o.input<C>(0, i);
            // Uses the same F-precision norm as complexQuotient, so the expected flag agrees with
            // where NaN is required.
            anyZero |= d.re * d.re + d.im * d.im == 0;
            const std::string e = complexQuotient<C, F>(d, o.input<C>(1, i), o.output<C>(i), bound);
            if (!e.empty()) {
                return "element " + std::to_string(i) + ": " + describe(o.input<C>(1, i)) + " / " + describe(d) +
                       " gave " + describe(o.output<C>(i)) + ", " + e;
            }
        }
        return flagCheck(o.result, anyZero);
    };
    return s;
}

Row divComplexRow() {
    using Fn = int32_t (*)(const ComplexF32*, const ComplexF32*, ComplexF32*, int32_t);
    return sweepRow("divComplex", {}, [](const Member& m) {
        // Rare divisors: zeros with either part negative, a pair whose float norm underflows, and
        // one with a NaN part.
        const std::vector<ComplexF32> rare = {{0, 0}, {-0.0f, 0}, {0, -0.0f}, {1e-30f, -1e-30f}, {kNaNf, 1}};
        return std::vector<SweepCase>{complexCase<ComplexF32, float, Fn>(
            m, complexParts<ComplexF32, float>(21, 20, 64.0), rare, complexParts<ComplexF32, float>(22, 20, 64.0),
            0x1p-20)};
    });
}

Row divComplexDoubleRow() {
    using Fn = int32_t (*)(const ComplexF64*, const ComplexF64*, ComplexF64*, int32_t);
    return sweepRow("divComplexDouble", {}, [](const Member& m) {
        std::vector<ComplexF64> divisors = complexParts<ComplexF64, double>(23, 20, 64.0);
        // Norm products that are zero, subnormal or infinite.
        for (const ComplexF64& z : std::vector<ComplexF64>{{1e-85, 0}, {1e-80, 0}, {0, -1e-75}, {1e150, 1}, {-3e149, 2e149}}) {
            divisors.push_back(z);
        }
        // {1e-170, 1e-170} has a norm of 2e-340, which underflows to 0 in double and so counts as
        // a zero divisor.
        const std::vector<ComplexF64> rare = {{0, 0}, {-0.0, 0}, {1e-170, 1e-170}, {kNaN, 1}};
        return std::vector<SweepCase>{complexCase<ComplexF64, double, Fn>(
            m, divisors, rare, complexParts<ComplexF64, double>(24, 20, 64.0), 0x1p-49)};
    });
}

// ---- scaled integers ------------------------------------------------------------------------

std::vector<int16_t> int16Divisors() {
    // Fifteen fixed divisors, including both int16 extremes, then sixteen noise values.
    std::vector<int16_t> v = {1, -1, 2, 3, -3, 7, 10, 128, -32768, 32767, 255, -1000, 5, 6, 9};
    Noise noise(31);
    for (int k = 0; k < 16; ++k) {
        // Shifting right by k mod 12 bits (0 to 11) spreads the magnitudes from full 16-bit values
        // down to a few bits.
        v.push_back(static_cast<int16_t>(static_cast<int16_t>(noise.next()) >> (k % 12)));
    }
    return v;
}

template <class T>
std::string intMismatch(size_t i, int64_t x, int64_t d, T got, int64_t e, const std::string& extra = "") {
    // Values are widened to int64_t so that 8-bit types print as numbers.
    return "element " + std::to_string(i) + " (" + std::to_string(x) + " / " + std::to_string(d) + ") gave " +
           std::to_string(static_cast<int64_t>(got)) + ", expected " + std::to_string(e) + extra;
}

// Exact scaled quotient (ties: either neighbour when `eitherAtTie`).
std::string scaledQuotientCheck(size_t i, int64_t x, int64_t d, int sf, int64_t got, int64_t lo, int64_t hi,
                                int64_t zeroPositive, bool eitherAtTie) {
    // A zero divisor gives zeroPositive for a positive dividend, lo for a negative one and 0 for a
    // zero one.
    if (d == 0) {
        const int64_t e = x > 0 ? zeroPositive : (x < 0 ? lo : 0);
        return got == e ? "" : intMismatch(i, x, d, got, e, " (zero divisor)");
    }
    const Fraction f = scaledQuotient(x, d, sf);
    if (rightQuotient(f.num, f.den, got, lo, hi, eitherAtTie)) {
        return "";
    }
    // The message shows the rounded quotient saturated to [lo, hi], with the scale.
    return intMismatch(i, x, d, got, saturate(roundedQuotient(f.num, f.den), lo, hi), ", sf " + std::to_string(sf));
}

template <class D, class A, class B, class Fn>
SweepCase scaledCase(const Member& m, int32_t sf, std::vector<A> divisors, std::vector<B> dividends, bool inPlace) {
    SweepCase s;
    s.label = "sf " + std::to_string(sf);
    s.dstBytes = sizeof(D);
    s.srcBytes = {sizeof(A), sizeof(B)};
    // The destination may alias a source only for in-place cases and only where the element sizes
    // match.
    s.dstMayBe = {inPlace && sizeof(A) == sizeof(D), inPlace && sizeof(B) == sizeof(D)};
    // Zero is the only rare divisor mixed into the pool.
    s.fills = {sprinkledFill<A>(divisors, {A{0}}, 6), poolFill<B>(dividends)};
    const Fn fn = m.as<Fn>();
    s.call = [fn, sf](const char* a, const char* b, char* d, int32_t n) {
        return fn(reinterpret_cast<const A*>(a), reinterpret_cast<const B*>(b), reinterpret_cast<D*>(d), n, sf);
    };
    return s;
}

Row divInt16Row() {
    using Fn = int32_t (*)(const int16_t*, const int16_t*, int16_t*, int32_t, int32_t);
    return sweepRow("divInt16Scaled", {{23, 24, 25, 39, 40, 41}}, [](const Member& m) {
        std::vector<SweepCase> out;
        // Only the Sse3 member is held to strict rounding outside blocks of eight. The others may
        // take either neighbour at a tie anywhere on the estimate range.
        const bool sse3 = m.set == "Sse3";
        for (int32_t sf : {-20, -8, -6, -5, -3, -1, 0, 1, 5, 15, 16, 17}) {
            SweepCase s = scaledCase<int16_t, int16_t, int16_t, Fn>(m, sf, int16Divisors(), int16Pool(300), true);
            // sf from -5 to 16 is where a tie may round either way; outside it every element must
            // be exact.
            const bool estimate = sf >= -5 && sf <= 16;
            s.check = [sf, sse3, estimate](const Observed& o) -> std::string {
                // 2-byte elements: blocks begin once dst reaches a multiple of 16.
                const size_t head = whileMisaligned(o.dstAddress, 2, 16, o.n);
                bool anyZero = false;
                for (size_t i = 0; i < o.n; ++i) {
                    const int16_t d = o.input<int16_t>(0, i), x = o.input<int16_t>(1, i);
                    anyZero |= d == 0;
                    const bool either = estimate && (!sse3 || inBlock(i, head, 8, o.n));
                    const std::string e =
                        scaledQuotientCheck(i, x, d, sf, o.output<int16_t>(i), -32768, 32767, 32767, either);
                    if (!e.empty()) {
                        return e;
                    }
                }
                return flagCheck(o.result, anyZero);
            };
            out.push_back(std::move(s));
        }
        return out;
    });
}

Row divUint8Row() {
    using Fn = int32_t (*)(const uint8_t*, const uint8_t*, uint8_t*, int32_t, int32_t);
    return sweepRow("divUint8Scaled", {{23, 24, 25}}, [](const Member& m) {
        std::vector<SweepCase> out;
        std::vector<uint8_t> values = {1, 2, 3, 5, 7, 128, 255, 254, 100, 10, 17, 64};
        for (int32_t sf : {-30, -23, -16, -9, -2, -1, 0, 1, 3, 8, 9, 25, 40}) {
            SweepCase s = scaledCase<uint8_t, uint8_t, uint8_t, Fn>(m, sf, values, {0, 1, 2, 5, 7, 100, 200, 255, 254, 3, 128},
                                                                    true);
            s.check = [sf](const Observed& o) -> std::string {
                // For uint8 the head runs until dst is a multiple of 8, and a tie may round either
                // way only inside whole blocks of eight after it.
                const size_t head = whileMisaligned(o.dstAddress, 1, 8, o.n);
                bool anyZero = false;
                for (size_t i = 0; i < o.n; ++i) {
                    const uint8_t d = o.input<uint8_t>(0, i), x = o.input<uint8_t>(1, i);
                    anyZero |= d == 0;
                    const std::string e = scaledQuotientCheck(i, x, d, sf < -40 ? -40 : sf, o.output<uint8_t>(i), 0, 255,
                                                              255, inBlock(i, head, 8, o.n));
                    if (!e.empty()) {
                        return e;
                    }
                }
                return flagCheck(o.result, anyZero);
            };
            out.push_back(std::move(s));
        }
        return out;
    });
}

// The double kernels' own formulas, rounded as computed.
int64_t roundedClamped(double q, double lo, double hi) { return static_cast<int64_t>(std::nearbyint(std::fmin(std::fmax(q, lo), hi))); }

Row divInt32Row() {
    using Fn = int32_t (*)(const int32_t*, const int32_t*, int32_t*, int32_t, int32_t);
    return sweepRow("divInt32Scaled", {}, [](const Member& m) {
        std::vector<SweepCase> out;
        std::vector<int32_t> divisors = int32Pool(1000);
        // Zeros are removed here, so zero divisors come only from the fill's rare list.
        divisors.erase(std::remove(divisors.begin(), divisors.end(), 0), divisors.end());
        for (int32_t sf : {-70, -40, -31, -1, 0, 1, 5, 30, 31, 64, 1000}) {
            SweepCase s = scaledCase<int32_t, int32_t, int32_t, Fn>(m, sf, divisors, int32Pool(7), true);
            s.check = [sf](const Observed& o) -> std::string {
                // f = 2^-sf is exact in double for every sf here (2^70 down to 2^-1000). The
                // reference multiplies x by f before dividing by d; for example, 1000 at sf -1
                // over 3 gives 2000 / 3 = 666.67 → 667.
                const double f = std::ldexp(1.0, -sf);
                bool anyZero = false;
                for (size_t i = 0; i < o.n; ++i) {
                    const int32_t d = o.input<int32_t>(0, i), x = o.input<int32_t>(1, i);
                    anyZero |= d == 0;
                    const int64_t e = d == 0 ? (x > 0 ? INT32_MAX : (x < 0 ? INT32_MIN : 0))
                                             : roundedClamped(static_cast<double>(x) * f / d, INT32_MIN, INT32_MAX);
                    if (o.output<int32_t>(i) != e) {
                        return intMismatch(i, x, d, o.output<int32_t>(i), e, ", sf " + std::to_string(sf));
                    }
                }
                return flagCheck(o.result, anyZero);
            };
            out.push_back(std::move(s));
        }
        return out;
    });
}

Row divInt32ByInt16Row() {
    using Fn = int32_t (*)(const int16_t*, const int32_t*, int16_t*, int32_t, int32_t);
    return sweepRow("divInt32ByInt16Scaled", {}, [](const Member& m) {
        std::vector<SweepCase> out;
        for (int32_t sf : {-64, -20, -1, 0, 1, 5, 16, 30, 64}) {
            SweepCase s = scaledCase<int16_t, int16_t, int32_t, Fn>(m, sf, int16Divisors(), int32Pool(100000), true);
            s.check = [sf](const Observed& o) -> std::string {
                const double f = std::ldexp(1.0, -sf);
                // With int16 output the head runs until dst is a multiple of 8; groups of four
                // follow it.
                const size_t n = o.n, head = whileMisaligned(o.dstAddress, 2, 8, n);
                std::vector<double> q(n);
                // Start from the one-by-one formula x / d · f for every element.
                for (size_t i = 0; i < n; ++i) {
                    q[i] = static_cast<double>(o.input<int32_t>(1, i)) / o.input<int16_t>(0, i) * f;
                }
                // Then overwrite each whole group of four after the head with the shared-division
                // formula.
                for (size_t i = head; i + 4 <= head + (n - head) / 4 * 4; i += 4) {
                    double d[4], x[4];
                    for (int k = 0; k < 4; ++k) {
                        const int16_t v = o.input<int16_t>(0, i + k);
                        // A zero divisor is replaced by 1 so its partner's shared product stays
                        // finite; the zero lane's own result is set below.
                        d[k] = v == 0 ? 1.0 : v;
                        x[k] = o.input<int32_t>(1, i + k);
                    }
                    for (int j = 0; j < 2; ++j) {
                        // Lanes j and j + 2 share one division, r = f / (d_j d_{j+2}), and each
                        // quotient multiplies back by the partner's divisor. This can differ in
                        // the last bit from x / d · f and so move a tie, as with 6 over 1 beside
                        // 49.
                        const double r = f / (d[j] * d[j + 2]);
                        q[i + j] = x[j] * (d[j + 2] * r);
                        q[i + j + 2] = x[j + 2] * (d[j] * r);
                    }
                }
                bool anyZero = false;
                for (size_t i = 0; i < n; ++i) {
                    const int16_t d = o.input<int16_t>(0, i);
                    const int32_t x = o.input<int32_t>(1, i);
                    anyZero |= d == 0;
                    // Zero divisor: 0 for a zero dividend, otherwise saturation by the dividend's
                    // sign.
                    const int64_t e = d == 0 && x != 0 ? (x > 0 ? 32767 : -32768) : (d == 0 ? 0 : roundedClamped(q[i], -32768, 32767));
                    if (o.output<int16_t>(i) != e) {
                        return intMismatch(i, x, d, o.output<int16_t>(i), e, ", sf " + std::to_string(sf));
                    }
                }
                return flagCheck(o.result, anyZero);
            };
            out.push_back(std::move(s));
        }
        return out;
    });
}

// ---- complex int16 -----------------------------------------------------------------------------

ComplexI16 complexInt16Quotient(ComplexI16 d, ComplexI16 x, double f) {
    // The squared norm fits int64_t exactly: it is at most 2·32768² = 2^31.
    const int64_t s = int64_t{d.re} * d.re + int64_t{d.im} * d.im;
    if (s == 0) {
        return {0, 0};
    }
    // u and v are the real and imaginary parts of x times the conjugate of d. Each part of the
    // quotient is that value times f / s.
    const int64_t u = int64_t{d.re} * x.re + int64_t{d.im} * x.im;
    const int64_t v = int64_t{d.re} * x.im - int64_t{d.im} * x.re;
    // For d = 1+0i, x = 5-5i and sf 1: s = 1, u = 5, v = -5 and w = 0.5, so 2.5 and -2.5 round to
    // 2 and -2.
    const double w = f / static_cast<double>(s);
    return {static_cast<int16_t>(roundedClamped(static_cast<double>(u) * w, -32768, 32767)),
            static_cast<int16_t>(roundedClamped(static_cast<double>(v) * w, -32768, 32767))};
}

// Shared by both complex int16 rows; 600 is capped at 64 where f is formed.
const std::vector<int32_t> kComplexScales = {-64, -16, -8, -1, 0, 1, 8, 15, 30, 600};

Row divComplexInt16Row() {
    using Fn = int32_t (*)(const ComplexI16*, const ComplexI16*, ComplexI16*, int32_t, int32_t);
    return sweepRow("divComplexInt16Scaled", {}, [](const Member& m) {
        std::vector<SweepCase> out;
        for (int32_t sf : kComplexScales) {
            SweepCase s;
            s.label = "sf " + std::to_string(sf);
            s.dstBytes = 4;
            s.srcBytes = {4, 4};
            s.dstMayBe = {true, true};
            s.fills = {sprinkledFill<ComplexI16>(complexI16Pool(100), {{0, 0}}, 6), poolFill<ComplexI16>(complexI16Pool(7))};
            const Fn fn = m.as<Fn>();
            s.call = [fn, sf](const char* a, const char* b, char* d, int32_t n) {
                return fn(reinterpret_cast<const ComplexI16*>(a), reinterpret_cast<const ComplexI16*>(b),
                          reinterpret_cast<ComplexI16*>(d), n, sf);
            };
            s.check = [sf](const Observed& o) -> std::string {
                // Scales above 64 are capped at 64 in the reference, so 600 uses 2^-64.
                const double f = std::ldexp(1.0, -(sf > 64 ? 64 : sf));
                bool anyZero = false;
                for (size_t i = 0; i < o.n; ++i) {
                    const ComplexI16 d = o.input<ComplexI16>(0, i), x = o.input<ComplexI16>(1, i);
                    anyZero |= d.re == 0 && d.im == 0;
                    const ComplexI16 e = complexInt16Quotient(d, x, f);
                    if (!sameBits(e, o.output<ComplexI16>(i))) {
                        return "element " + std::to_string(i) + ": " + describe(x) + " / " + describe(d) + " gave " +
                               describe(o.output<ComplexI16>(i)) + ", " + expected(e);
                    }
                }
                return flagCheck(o.result, anyZero);
            };
            out.push_back(std::move(s));
        }
        return out;
    });
}

Row divByConstComplexInt16Row() {
    using Fn = void (*)(const ComplexI16*, uint32_t, ComplexI16*, int32_t, int32_t);
    return sweepRow("divByConstComplexInt16Scaled", {}, [](const Member& m) {
        std::vector<SweepCase> out;
        const ComplexI16 constants[] = {{1, 1}, {0, 1}, {-32768, -32768}, {3, -32768}, {-7, 0}, {123, -456}};
        size_t k = 0;
        for (int32_t sf : kComplexScales) {
            // The ten scales cycle through six constants, so the first four constants are each
            // used twice.
            const ComplexI16 c = constants[k++ % 6];
            const uint32_t packed = static_cast<uint16_t>(c.re) | static_cast<uint32_t>(static_cast<uint16_t>(c.im)) << 16;
            SweepCase s;
            s.label = "sf " + std::to_string(sf) + ", value " + describe(c);
            s.dstBytes = 4;
            s.srcBytes = {4};
            s.dstMayBe = {true};
            s.fills = {poolFill<ComplexI16>(complexI16Pool(50))};
            const Fn fn = m.as<Fn>();
            s.call = [fn, sf, packed](const char* a, const char*, char* d, int32_t n) {
                fn(reinterpret_cast<const ComplexI16*>(a), packed, reinterpret_cast<ComplexI16*>(d), n, sf);
                // The kernel returns nothing, so the call reports 0.
                return int64_t{0};
            };
            s.check = eachElement([sf, c](const Observed& o, size_t i) -> std::string {
                const ComplexI16 e = complexInt16Quotient(c, o.input<ComplexI16>(0, i), std::ldexp(1.0, -(sf > 64 ? 64 : sf)));
                return sameBits(e, o.output<ComplexI16>(i)) ? "" : describe(o.input<ComplexI16>(0, i)) + " gave " +
                                                                       describe(o.output<ComplexI16>(i)) + ", " + expected(e);
            });
            out.push_back(std::move(s));
        }
        return out;
    });
}

// ---- by and of a constant ----------------------------------------------------------------------

template <class T>
Row divByConstRow(const char* family, std::vector<T> values, std::vector<T> pool, double lo, double hi) {
    using Fn = void (*)(const T*, T, T*, int32_t, int32_t);
    return sweepRow(family, {{47, 48, 49}}, [values, pool, lo, hi](const Member& m) {
        std::vector<SweepCase> out;
        size_t k = 0;
        for (int32_t sf : {-100, -15, -8, -1, 0, 1, 2, 7, 16, 100}) {
            // Values cycle across the scales, so each constant meets a different sf.
            const T value = values[k++ % values.size()];
            SweepCase s;
            s.label = "sf " + std::to_string(sf) + ", value " + std::to_string(value);
            s.dstBytes = sizeof(T);
            s.srcBytes = {sizeof(T)};
            s.dstMayBe = {true};
            s.fills = {poolFill<T>(pool)};
            const Fn fn = m.as<Fn>();
            s.call = [fn, sf, value](const char* a, const char*, char* d, int32_t n) {
                fn(reinterpret_cast<const T*>(a), value, reinterpret_cast<T*>(d), n, sf);
                return int64_t{0};
            };
            // f = 2^-sf / value in float, then each product in float (every
            // sf of the table lies in -126..126, where 2^-sf is a normal float).
            const float f = std::ldexp(1.0f, -sf) / static_cast<float>(value);
            s.check = eachElement([f, lo, hi](const Observed& o, size_t i) -> std::string {
                const T x = o.input<T>(0, i);
                // The same float product the kernel forms, then clamped and rounded in double.
                const float q = static_cast<float>(x) * f;
                const int64_t e = roundedClamped(q, lo, hi);
                return o.output<T>(i) == e ? "" : std::to_string(x) + " gave " + std::to_string(o.output<T>(i)) +
                                                       ", expected " + std::to_string(e);
            });
            out.push_back(std::move(s));
        }
        return out;
    });
}

Row divConstByVectorUint16Row() {
    using Fn = int32_t (*)(const uint16_t*, uint16_t, uint16_t*, int32_t);
    return sweepRow("divConstByVectorUint16", {{23, 24, 25}}, [](const Member& m) {
        std::vector<SweepCase> out;
        // The constants include 0 and 1 as well as 40000 and 65535.
        for (uint16_t value : {uint16_t{1000}, uint16_t{65535}, uint16_t{0}, uint16_t{1}, uint16_t{7}, uint16_t{40000}}) {
            SweepCase s;
            s.label = "value " + std::to_string(value);
            s.dstBytes = 2;
            s.srcBytes = {2};
            s.dstMayBe = {true};
            s.fills = {sprinkledFill<uint16_t>({1, 2, 3, 7, 1000, 3000, 65535, 256, 9, 40000, 13, 2000}, {0}, 6)};
            const Fn fn = m.as<Fn>();
            s.call = [fn, value](const char* a, const char*, char* d, int32_t n) {
                return fn(reinterpret_cast<const uint16_t*>(a), value, reinterpret_cast<uint16_t*>(d), n);
            };
            s.check = [value](const Observed& o) -> std::string {
                // 2-byte dst: blocks of eight begin once dst reaches a 16-byte boundary, and only
                // in those blocks may a tie round either way.
                const size_t head = whileMisaligned(o.dstAddress, 2, 16, o.n);
                bool anyZero = false;
                for (size_t i = 0; i < o.n; ++i) {
                    const uint16_t d = o.input<uint16_t>(0, i);
                    anyZero |= d == 0;
                    const uint16_t got = o.output<uint16_t>(i);
                    // A zero divisor gives 65535 whatever the constant, including 0.
                    if (d == 0) {
                        if (got != 65535) {
                            return intMismatch(i, value, d, got, 65535);
                        }
                        continue;
                    }
                    // Exact quotient value / d at sf 0, saturated to 65535.
                    const std::string e = scaledQuotientCheck(i, value, d, 0, got, 0, 65535, 65535, inBlock(i, head, 8, o.n));
                    if (!e.empty()) {
                        return e;
                    }
                }
                return flagCheck(o.result, anyZero);
            };
            out.push_back(std::move(s));
        }
        return out;
    });
}

// A namespace-scope initialiser, so all rows are added during static initialisation of this
// translation unit.
const bool divisionRowsRegistered = addRows({
    divConstByVectorRow(),
    divDoubleRow(),
    divComplexRow(),
    divComplexDoubleRow(),
    divInt16Row(),
    divUint8Row(),
    divInt32Row(),
    divInt32ByInt16Row(),
    divComplexInt16Row(),
    divByConstComplexInt16Row(),
    divByConstRow<int16_t>("divByConstInt16Scaled", {3, -1, 3001, 7, -32768, 1, 32767, 100},
                           int16Pool(3001), -32768, 32767),
    divByConstRow<uint8_t>("divByConstUint8Scaled", {3, 1, 255, 7, 2, 128, 10},
                           {0, 1, 2, 3, 100, 128, 200, 254, 255, 7, 64, 17}, 0, 255),
    divConstByVectorUint16Row(),
});

} // namespace
} // namespace varianttest
