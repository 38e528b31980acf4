// Complex magnitude clamps and the complex float thresholds. The int16
// clamp is bit-exact against the double formula with its biases; the
// double clamp bit-exact where that formula stays in the normal range and
// within a few ulps of a long double reference on the rescaled lanes. The
// float clamps rest on a refined estimate: each part within the bound of a
// 1.5 2^-12 estimate after one Newton step of c |level| / |z| (long
// double), and the elements that are not selected within that bound of
// themselves (they are multiplied by a factor near 1 when their group holds
// a selected one).

#include <cmath>
#include <limits>

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/elementwise.h"
#include "tests/kernels/variants/values.h"

namespace varianttest {
namespace {

using SimdKernels::ComplexF32;
using SimdKernels::ComplexF64;
using SimdKernels::ComplexI16;

// The int16 and double checks treat any non-zero mode as an upper clamp, but flaggedF32 treats
// only mode 1 that way. So {5.0f, 7} and {-0.5f, -1} act as lower clamps for floats, while {-100,
// 2} and {-0.5, 7} act as upper ones.
template <class L> struct LevelMode {
    L level;
    int32_t mode;
};

template <class L> std::string label(const LevelMode<L>& k) {
    return "level " + describe(k.level) + ", mode " + std::to_string(k.mode);
}

// ---- int16 ------------------------------------------------------------------

int16_t scaledPart(int16_t c, double f, double bias) {
    // Scales |c| by f, adds the bias, truncates, caps at 32767 and restores c's sign. A zero part
    // therefore stays zero, and -32768 can never come out.
    const double r = std::trunc(std::fabs(static_cast<double>(c)) * f + bias);
    const int32_t t = r > 32767.0 ? 32767 : static_cast<int32_t>(r);
    return static_cast<int16_t>(c >= 0 ? t : -t);
}

ComplexI16 clampMagnitudeI16(const ComplexI16& x, const LevelMode<int16_t>& k) {
    const bool upper = k.mode != 0;
    // The squares are taken in int64, where 2 · 32768² fits. Only the squares are compared, so the
    // sign of level matters only for the zero element.
    const int64_t m2 = int64_t{x.re} * x.re + int64_t{x.im} * x.im;
    const int64_t l2 = int64_t{k.level} * k.level;
    // Equal magnitudes are never selected, so (3, 4) with level 5 is copied in either mode.
    if (upper ? !(m2 > l2) : !(m2 < l2)) {
        return x;
    }
    // A zero element becomes (level, 0), keeping level's sign, in lower mode; in upper mode 0 > l2
    // is never true.
    if (m2 == 0) {
        return {k.level, 0};
    }
    // f = |level| / |z|. For (3, 4) with level 10 in lower mode, f = 2, so the parts become about
    // 6 and 8 before the bias and truncation.
    const double f = std::sqrt(static_cast<double>(l2) / static_cast<double>(m2));
    const double bias = upper ? doubleBits(0x3DAB7CDFD9D7BDBBull) : doubleBits(0x3FEFFFFFFFFA4190ull);
    return {scaledPart(x.re, f, bias), scaledPart(x.im, f, bias)};
}

Row clampMagnitudeI16Row() {
    using Fn = void (*)(int16_t, const ComplexI16*, ComplexI16*, int32_t, int32_t);
    UnaryLayout layout{Form::kOutOfPlace, 4};
    layout.noStore = NoStore::kUnchangedAlignedBlocks; // src == dst, both aligned
    return unaryRow<ComplexI16>(
        "clampMagnitudeComplexI16", layout,
        exactCases<ComplexI16, Fn>(
            std::vector<LevelMode<int16_t>>{
                {5, 1}, {5, 0}, {-32768, 0}, {0, 0}, {0, 1}, {100, 1}, {32767, 0}, {-100, 2}, {1, 0}, {-7, 0}},
            [](Fn fn, const LevelMode<int16_t>& k, const ComplexI16* s, ComplexI16* d, int32_t n) {
                fn(k.level, s, d, n, k.mode);
            },
            clampMagnitudeI16, [](const LevelMode<int16_t>& k) { return complexI16Pool(k.level); },
            [](const LevelMode<int16_t>& k) { return label(k); }));
}

// ---- double -----------------------------------------------------------------

// Within `ulps` units in the last place of `expected` (a subnormal's unit
// being the smallest one); zeros and infinities exactly.
bool closeTo(double got, long double expected, int ulps) {
    // A NaN expectation accepts any NaN. A zero or infinite expectation needs equality, so either
    // sign of zero passes.
    const double e = static_cast<double>(expected);
    if (std::isnan(e)) {
        return std::isnan(got);
    }
    if (e == 0.0 || std::isinf(e)) {
        return got == e;
    }
    // The unit is 2^(ilogb(e) - 52), so 1.5 gives 2^-52. It is floored at the smallest subnormal
    // so tiny results still get a non-zero tolerance.
    const double unit = std::max(std::ldexp(1.0, std::ilogb(e) - 52), std::numeric_limits<double>::denorm_min());
    return std::fabs(static_cast<long double>(got) - expected) <= ulps * static_cast<long double>(unit);
}

bool clampMagnitudeF64Check(const ComplexF64& x, const ComplexF64& got, const LevelMode<double>& k, std::string* why) {
    const bool upper = k.mode != 0;
    const double m2 = x.re * x.re + x.im * x.im, l2 = k.level * k.level;
    // Lower mode selects when m2 < l2 or either is NaN, so a NaN level selects every element
    // there, but never in upper mode.
    const bool selected = upper ? l2 < m2 : !(l2 <= m2);
    auto exact = [&](const ComplexF64& e) {
        if (sameBits(e, got)) {
            return true;
        }
        *why = "expected " + describe(e);
        return false;
    };
    if (!selected) {
        return exact(x);
    }
    // Here the real part becomes level with its sign and the imaginary part is kept. This also
    // covers non-zero elements whose squares underflow, such as (0.6e-300, -0.8e-300).
    if (m2 == 0.0) {
        return exact({k.level, x.im});
    }
    const double q = l2 / m2, f = std::sqrt(q);
    // Any zero, subnormal or infinite l2, m2, q or f means the plain formula is not used. Example:
    // level 1e200 gives l2 = inf, so (3, 4) is expected near (6e199, 8e199).
    const bool rescaled = k.level != 0.0 && !std::isnan(k.level) && std::isfinite(x.re) && std::isfinite(x.im) &&
                          (!std::isnormal(l2) || !std::isnormal(m2) || !std::isnormal(q) || !std::isnormal(f));
    if (!rescaled) {
        // A NaN part times a NaN factor: either NaN may come back.
        const ComplexF64 e{x.re * f, x.im * f};
        // A NaN factor or NaN part may yield either NaN, so any NaN matches.
        auto part = [](double a, double b) { return sameBits(a, b) || (std::isnan(a) && std::isnan(b)); };
        if (part(e.re, got.re) && part(e.im, got.im)) {
            return true;
        }
        *why = "expected " + describe(e);
        return false;
    }
    // On the level: c |level| / |z|, in long double from the exact parts.
    const long double a = std::fabs(static_cast<long double>(k.level));
    // The magnitude is recomputed from the exact parts in long double rather than from the double
    // m2. An infinite level gives a signed infinity for non-zero parts and keeps zero parts.
    const long double mag = std::sqrt(static_cast<long double>(x.re) * x.re + static_cast<long double>(x.im) * x.im);
    auto part = [&](double c) -> long double {
        if (std::isinf(a)) {
            return c == 0.0 ? c : std::copysign(static_cast<long double>(kInf), static_cast<long double>(c));
        }
        return static_cast<long double>(c) * a / mag;
    };
    const long double er = part(x.re), ei = part(x.im);
    // Besides 4 units per part, each result must keep the sign of the input part.
    if (closeTo(got.re, er, 4) && closeTo(got.im, ei, 4) && std::signbit(got.re) == std::signbit(x.re) &&
        std::signbit(got.im) == std::signbit(x.im)) {
        return true;
    }
    *why = "expected about (" + describe(static_cast<double>(er)) + ", " + describe(static_cast<double>(ei)) +
           ") (rescaled)";
    return false;
}

Row clampMagnitudeF64Row() {
    using Fn = void (*)(const double*, const ComplexF64*, ComplexF64*, int32_t, int32_t);
    UnaryLayout layout{Form::kOutOfPlace, 2};
    layout.noStore = NoStore::kUnchangedAlignedBlocks;
    // Mode 7 counts as upper here. 1e200, 1e-200, 1e-160, 1.7e308 and 4e-320 make l2 overflow,
    // underflow or become subnormal, so they reach the rescaled branch.
    const std::vector<LevelMode<double>> constants = {
        {2.0, 1},    {2.0, 0},    {0.0, 1},  {0.0, 0},     {-3.0, 0},   {kNaN, 0},  {kNaN, 1},   {1e200, 0},
        {1e-200, 1}, {1e-160, 0}, {kInf, 0}, {1.7e308, 0}, {4e-320, 1}, {1e150, 0}, {1e-150, 1}, {-0.5, 7}};
    return unaryRow<ComplexF64>("clampMagnitudeComplexF64", layout, [constants](const Member& m) {
        const Fn fn = m.as<Fn>();
        std::vector<UnaryCase<ComplexF64>> cases;
        for (const LevelMode<double>& k : constants) {
            UnaryCase<ComplexF64> c;
            c.label = label(k);
            c.call = [fn, k](const ComplexF64* s, ComplexF64* d, int32_t n) { fn(&k.level, s, d, n, k.mode); };
            c.check = [k](const ComplexF64& x, const ComplexF64& got, std::string* why) {
                return clampMagnitudeF64Check(x, got, k, why);
            };
            c.pool = complexF64Pool(k.level);
            // Each added element has magnitude exactly s, since 0.36 + 0.64 = 1. At 1e160 the
            // squares overflow, and at 1e-160 they are subnormal, so these elements take the
            // rescaled branch.
            for (double s : {1e-160, 1e160, 1e-300, 1e300}) {
                c.pool.push_back({0.6 * s, -0.8 * s});
            }
            cases.push_back(c);
        }
        return cases;
    });
}

// ---- complex float thresholds --------------------------------------------------

struct LevelValueF32 {
    float level;
    ComplexF32 value;
};

template <bool kBelow> ComplexF32 thresholdComplexF32(const ComplexF32& x, const LevelValueF32& k) {
    // Squares are taken in float, so level 1e20f gives l2 = inf and 1e-25f gives l2 = 0.
    const float m = x.re * x.re + x.im * x.im, l2 = k.level * k.level;
    // Below replaces only when m < l2, so NaN elements are copied. Above replaces when m > l2 or m
    // is NaN. Example: level 3 and (1, 2) give m = 5, so below returns the value and above copies.
    // With level 1e20f, below replaces every finite element.
    const bool copied = kBelow ? !(m < l2) : m <= l2;
    return copied ? x : k.value;
}

template <bool kBelow> Row thresholdComplexF32Row(const char* family) {
    using Fn = void (*)(const ComplexF32*, ComplexF32*, int32_t, const float*, const ComplexF32*);
    return unaryRow<ComplexF32>(
        family, {Form::kOutOfPlace, 4},
        exactCases<ComplexF32, Fn>(
            std::vector<LevelValueF32>{{0.0f, {9, 9}},
                                       {3.0f, {1, -1}},
                                       {-3.0f, {1, -1}},
                                       {5.0f, {kNaNf, 0}},
                                       {kNaNf, {2, 2}},
                                       {1e20f, {0, -0.0f}},
                                       {1e-25f, {7, 7}}},
            [](Fn fn, const LevelValueF32& k, const ComplexF32* s, ComplexF32* d, int32_t n) {
                fn(s, d, n, &k.level, &k.value);
            },
            thresholdComplexF32<kBelow>, [](const LevelValueF32& k) { return complexF32Pool(k.level); },
            [](const LevelValueF32& k) { return "level " + describe(k.level) + ", value " + describe(k.value); }));
}

// ---- complex float magnitude clamps ----------------------------------------------

// The error of one Newton step on an estimate within 1.5 2^-12, and the
// roundings of the factor and the product: about 2^-20.5 relative.
const long double kEstimateBound = 1.5L * (1.5L * 0x1p-12L) * (1.5L * 0x1p-12L) + 8 * 0x1p-24L;

// A NaN expectation accepts any NaN, and infinities must match exactly. A zero must come back as
// zero with the same sign. Otherwise the relative bound plus 2^-148 absorbs float subnormal
// rounding.
bool nearPart(float got, long double expected) {
    if (std::isnan(expected)) {
        return std::isnan(got);
    }
    if (std::isinf(expected)) {
        return got == static_cast<float>(expected);
    }
    if (expected == 0) {
        return got == 0.0f && std::signbit(got) == std::signbit(expected); // a zero keeps its sign
    }
    return std::fabs(got - expected) <= kEstimateBound * std::fabs(expected) + 0x1p-148L;
}

bool flaggedF32(const ComplexF32& x, const LevelMode<float>& k) {
    const float m = x.re * x.re + x.im * x.im, l2 = k.level * k.level;
    // Only mode 1 is an upper clamp. Every other mode is lower, where NaN magnitudes or levels are
    // flagged.
    return k.mode == 1 ? l2 < m : !(l2 <= m);
}

bool clampMagnitudeF32Check(const ComplexF32& x, const ComplexF32& got, const LevelMode<float>& k, std::string* why) {
    const float m = x.re * x.re + x.im * x.im;
    const long double a = std::fabs(static_cast<long double>(k.level));
    long double er, ei;
    // Unflagged elements are checked against themselves within the estimate's bound.
    if (!flaggedF32(x, k)) {
        er = x.re; // unchanged, or multiplied by a factor near 1
        ei = x.im;
    } else if (k.mode != 1 && m == 0.0f) {
        er = static_cast<float>(x.re + std::fabs(k.level)); // |level| added to the real part
        ei = x.im;
    } else if (std::isnan(m) || std::isnan(a)) {
        er = ei = std::numeric_limits<long double>::quiet_NaN();
    } else {
        // An infinite part outweighs any finite one: the direction is that of
        // the infinite parts' signs alone.
        const bool infinite = std::isinf(x.re) || std::isinf(x.im);
        auto direction = [infinite](float c) -> long double {
            // Example: level 2, mode 1 and (inf, 3) give direction (1, +0), so the expectation is
            // (2, +0).
            return !infinite ? c : std::isinf(c) ? std::copysign(1.0L, c) : std::copysign(0.0L, c);
        };
        const long double re = direction(x.re), im = direction(x.im);
        const long double mag = std::sqrt(re * re + im * im);
        auto part = [&](long double c) -> long double {
            if (std::isinf(a)) {
                return c == 0 ? c : std::copysign(std::numeric_limits<long double>::infinity(), c);
            }
            return c * a / mag;
        };
        er = part(re);
        ei = part(im);
    }
    if (nearPart(got.re, er) && nearPart(got.im, ei)) {
        return true;
    }
    *why = "expected about (" + describe(static_cast<float>(er)) + ", " + describe(static_cast<float>(ei)) + ")";
    return false;
}

template <bool kInPlace> Row clampMagnitudeF32Row(const char* family) {
    using Fn = std::conditional_t<kInPlace, void (*)(const float*, ComplexF32*, int32_t, int32_t),
                                  void (*)(const float*, const ComplexF32*, ComplexF32*, int32_t, int32_t)>;
    UnaryLayout layout{kInPlace ? Form::kInPlace : Form::kOutOfPlace, 4};
    layout.alignsSource = !kInPlace;
    layout.noStore = kInPlace ? NoStore::kUnchanged : NoStore::kNone;
    // For floats, 3e-20 squared is subnormal, 1e-25 squared underflows to 0, and 1e19 squared
    // stays finite while 2e19 squared overflows.
    const std::vector<LevelMode<float>> constants = {{1.0f, 1},   {2.0f, 0},  {5.0f, 7},  {1e-3f, 1}, {3e-20f, 1},
                                                     {1e-25f, 0}, {0.0f, 1},  {0.0f, 0},  {-2.0f, 0}, {kNaNf, 0},
                                                     {kNaNf, 1},  {1e19f, 0}, {2e19f, 1}, {kInff, 0}, {-0.5f, -1}};
    return unaryRow<ComplexF32>(family, layout, [constants](const Member& m) {
        const Fn fn = m.as<Fn>();
        std::vector<UnaryCase<ComplexF32>> cases;
        for (const LevelMode<float>& k : constants) {
            UnaryCase<ComplexF32> c;
            c.label = label(k);
            if constexpr (kInPlace) {
                c.call = [fn, k](const ComplexF32*, ComplexF32* d, int32_t n) { fn(&k.level, d, n, k.mode); };
            } else {
                c.call = [fn, k](const ComplexF32* s, ComplexF32* d, int32_t n) { fn(&k.level, s, d, n, k.mode); };
            }
            c.check = [k](const ComplexF32& x, const ComplexF32& got, std::string* why) {
                return clampMagnitudeF32Check(x, got, k, why);
            };
            c.pool = complexF32Pool(k.level);
            // The list is built from the same flaggedF32 test the check uses, so the two cannot
            // disagree.
            for (const ComplexF32& x : c.pool) {
                if (!flaggedF32(x, k)) {
                    c.unchanged.push_back(x); // a group of these is never written
                }
            }
            cases.push_back(c);
        }
        return cases;
    });
}

// The in-place and out-of-place float clamps share clampMagnitudeF32Check and differ only in call
// shape and layout.
const bool magnitudeRowsRegistered = addRows({
    clampMagnitudeI16Row(),
    clampMagnitudeF64Row(),
    thresholdComplexF32Row<true>("thresholdBelowComplexF32"),
    thresholdComplexF32Row<false>("thresholdAboveComplexF32"),
    clampMagnitudeF32Row<true>("clampMagnitudeComplexF32InPlace"),
    clampMagnitudeF32Row<false>("clampMagnitudeComplexF32"),
});

} // namespace
} // namespace varianttest
