// Thresholds to a value, two-sided thresholds and the integer and
// absolute-value thresholds. The oracles are the per-element rules written
// as plain scalar code: comparisons as the member tables state them, exact
// integer squares in 64 bits, and the absolute-value formulas computed on
// bit patterns and with wrap-around negation in unsigned types.

#include <cstring>
#include <limits>

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/elementwise.h"
#include "tests/kernels/variants/values.h"

namespace varianttest {
namespace {

using SimdKernels::ComplexF64;
using SimdKernels::ComplexI16;

// Takes the pool by value, appends the extra values at its end and returns it, so a row can add
// its own constants to a pool built for its level.
template <class T> std::vector<T> with(std::vector<T> pool, std::initializer_list<T> more) {
    pool.insert(pool.end(), more);
    return pool;
}

// ---- thresholds to a value -----------------------------------------------------

struct LevelValueF64 {
    // One thresholding constant: elements that pass the comparison against level are replaced by
    // value.
    double level, value;
};
// The levels cover NaN, minus infinity, a huge value, a subnormal and negative zero; the values
// include negative zero and NaN, so the oracle's NaN and signed-zero handling is exercised.
const std::vector<LevelValueF64> kF64Constants = {{0.0, -1.0},   {0.0, 9.0},   {kNaN, 5.0},   {-kInf, 1.0},
                                                  {1e300, -0.0}, {-2.5, kNaN}, {4e-320, 7.0}, {-0.0, 3.0}};

std::string label(const LevelValueF64& k) { return "level " + describe(k.level) + ", value " + describe(k.value); }

// Below replaces when !(level <= x), so a NaN input or a NaN level is always replaced; above
// replaces only when level < x, so NaNs pass through. With level 0, an input of -0.0 compares
// equal and is kept by both.
template <bool kBelow> double thresholdF64(double x, const LevelValueF64& k) {
    const bool replace = kBelow ? !(k.level <= x) : k.level < x;
    return replace ? k.value : x;
}

using ThresholdF64Fn = void (*)(const double*, double*, int32_t, const double*, const double*);
using ThresholdF64InPlaceFn = void (*)(double*, int32_t, const double*, const double*);

// Each constant becomes one case: its input pool is doublePool(level) with the replacement value
// appended, so an input that already equals the value is tested too.
template <bool kBelow, bool kInPlace> Row f64Row(const char* family) {
    using Fn = std::conditional_t<kInPlace, ThresholdF64InPlaceFn, ThresholdF64Fn>;
    auto call = [](Fn fn, const LevelValueF64& k, const double* s, double* d, int32_t n) {
        // The kernels take level and value by pointer, so the addresses of the constant's fields
        // are passed.
        callForm<kInPlace>(fn, s, d, n, &k.level, &k.value);
    };
    return unaryRow<double>(family, {kInPlace ? Form::kInPlace : Form::kOutOfPlace, 4},
                            exactCases<double, Fn>(
                                kF64Constants, call, thresholdF64<kBelow>,
                                [](const LevelValueF64& k) { return with(doublePool(k.level), {k.value}); },
                                [](const LevelValueF64& k) { return label(k); }));
}

struct LevelValueI16 {
    int16_t level, value;
};

// Unlike the double oracle, both directions use strict comparisons, so an input equal to the level
// is always kept, e.g. level -3 keeps -3 and replaces -4 when thresholding below.
template <bool kBelow> Row i16Row(const char* family) {
    using Fn = void (*)(const int16_t*, int16_t*, int32_t, int16_t, int16_t);
    return unaryRow<int16_t>(
        family, {Form::kOutOfPlace, 16},
        exactCases<int16_t, Fn>(
            std::vector<LevelValueI16>{{-3, 0}, {100, -7}, {-32768, 5}, {32767, 1}, {0, 0}},
            [](Fn fn, const LevelValueI16& k, const int16_t* s, int16_t* d, int32_t n) {
                fn(s, d, n, k.level, k.value);
            },
            [](int16_t x, const LevelValueI16& k) { return (kBelow ? x < k.level : x > k.level) ? k.value : x; },
            [](const LevelValueI16& k) { return int16Pool(k.level); },
            [](const LevelValueI16& k) { return "level " + describe(k.level) + ", value " + describe(k.value); }));
}

struct LevelValueComplexI16 {
    int16_t level;
    ComplexI16 value;
};

// Both squares are formed in 64 bits: (-32768, -32768) gives 2^31, which does not fit in int32_t.
int64_t squaredMagnitude(const ComplexI16& z) { return int64_t{z.re} * z.re + int64_t{z.im} * z.im; }

template <bool kBelow> Row complexI16Row(const char* family) {
    using Fn = void (*)(const ComplexI16*, ComplexI16*, int32_t, int16_t, const ComplexI16*);
    return unaryRow<ComplexI16>(
        family, {Form::kOutOfPlace, 8},
        exactCases<ComplexI16, Fn>(
            std::vector<LevelValueComplexI16>{
                {5, {7, 7}}, {0, {1, 2}}, {100, {-1, -1}}, {-32768, {3, 3}}, {32767, {0, 0}}, {-5, {9, -9}}},
            [](Fn fn, const LevelValueComplexI16& k, const ComplexI16* s, ComplexI16* d, int32_t n) {
                fn(s, d, n, k.level, &k.value);
            },
            [](const ComplexI16& x, const LevelValueComplexI16& k) {
                // The level is squared too, so its sign is lost: level -5 and level 5 both give
                // 25. For level 5, (3, 4) has m2 = 25 = l2 and is kept in both directions.
                const int64_t m2 = squaredMagnitude(x), l2 = int64_t{k.level} * k.level;
                return (kBelow ? m2 < l2 : m2 > l2) ? k.value : x;
            },
            [](const LevelValueComplexI16& k) { return complexI16Pool(k.level); },
            [](const LevelValueComplexI16& k) {
                return "level " + describe(k.level) + ", value " + describe(k.value);
            }));
}

struct LevelValueComplexF64 {
    double level;
    ComplexF64 value;
};

// m2 and L2 as computed in double: a square that overflows or underflows
// selects as it comes out (level 1e200 keeps (1e199, 0) below).
template <bool kBelow> ComplexF64 thresholdComplexF64(const ComplexF64& x, const LevelValueComplexF64& k) {
    // With level 1e-200 the square underflows to 0, and an element (1e-200, -1e-200) also gives m2
    // = 0, so it is neither below nor above. A level of -3.0 squares to 9, like 3.0.
    const double m2 = x.re * x.re + x.im * x.im, l2 = k.level * k.level;
    // Above is written as !(m2 <= l2) so that a NaN part or a NaN level replaces the element;
    // below uses m2 < l2, under which NaNs are kept.
    return (kBelow ? m2 < l2 : !(m2 <= l2)) ? k.value : x;
}

using ThresholdComplexF64Fn = void (*)(const ComplexF64*, ComplexF64*, int32_t, const double*, const ComplexF64*);
using ThresholdComplexF64InPlaceFn = void (*)(ComplexF64*, int32_t, const double*, const ComplexF64*);

template <bool kBelow, bool kInPlace> Row complexF64Row(const char* family) {
    using Fn = std::conditional_t<kInPlace, ThresholdComplexF64InPlaceFn, ThresholdComplexF64Fn>;
    auto call = [](Fn fn, const LevelValueComplexF64& k, const ComplexF64* s, ComplexF64* d, int32_t n) {
        callForm<kInPlace>(fn, s, d, n, &k.level, &k.value);
    };
    // The in-place form is given a block of 4 and NoStore::kUnchanged; the out-of-place form a
    // block of 2 and NoStore::kNone.
    UnaryLayout layout{kInPlace ? Form::kInPlace : Form::kOutOfPlace, kInPlace ? size_t{4} : size_t{2}};
    layout.noStore = kInPlace ? NoStore::kUnchanged : NoStore::kNone;
    return unaryRow<ComplexF64>(family, layout,
                                exactCases<ComplexF64, Fn>(
                                    std::vector<LevelValueComplexF64>{{5.0, {7, 7}},
                                                                      {0.0, {1, 2}},
                                                                      {-3.0, {kNaN, 0}},
                                                                      {1e200, {1, 1}},
                                                                      {1e-200, {2, 2}},
                                                                      {kNaN, {4, 4}},
                                                                      {kInf, {0, -0.0}}},
                                    call, thresholdComplexF64<kBelow>,
                                    [](const LevelValueComplexF64& k) { return complexF64Pool(k.level); },
                                    [](const LevelValueComplexF64& k) {
                                        return "level " + describe(k.level) + ", value " + describe(k.value);
                                    }));
}

// ---- two-sided thresholds --------------------------------------------------------

template <class T> struct TwoSided { T levelLow, valueLow, levelHigh, valueHigh; };

template <class T> std::string label(const TwoSided<T>& k) {
    return "low " + describe(k.levelLow) + " -> " + describe(k.valueLow) + ", high " + describe(k.levelHigh) + " -> " +
           describe(k.valueHigh);
}

// Below levelLow (or NaN, or on both sides) valueLow; above levelHigh
// valueHigh; else x.
template <class T> T twoSided(T x, const TwoSided<T>& k) {
    // The low test runs first, so when levelLow exceeds levelHigh the low replacement wins: for
    // {10, 1, 0, 2}, x = 5 gives 1 and x = 12 gives 2.
    if (!(k.levelLow <= x)) {
        return k.valueLow;
    }
    // A NaN levelHigh makes this comparison false, so valueHigh is never chosen.
    return k.levelHigh < x ? k.valueHigh : x;
}

template <class T, bool kInPlace>
Row twoSidedFloatRow(const char* family, size_t block, std::vector<TwoSided<T>> constants, std::vector<T> (*pool)(T)) {
    using Fn = std::conditional_t<kInPlace, void (*)(T*, int32_t, const T*, const T*, const T*, const T*),
                                  void (*)(const T*, T*, int32_t, const T*, const T*, const T*, const T*)>;
    auto call = [](Fn fn, const TwoSided<T>& k, const T* s, T* d, int32_t n) {
        callForm<kInPlace>(fn, s, d, n, &k.levelLow, &k.valueLow, &k.levelHigh, &k.valueHigh);
    };
    return unaryRow<T>(family, {kInPlace ? Form::kInPlace : Form::kOutOfPlace, block},
                       exactCases<T, Fn>(
                           constants, call, twoSided<T>,
                           [pool](const TwoSided<T>& k) {
                               // The pool joins the pools of both levels, so each input array
                               // holds neighbours of both boundaries.
                               std::vector<T> p = pool(k.levelLow);
                               const std::vector<T> high = pool(k.levelHigh);
                               p.insert(p.end(), high.begin(), high.end());
                               return p;
                           },
                           [](const TwoSided<T>& k) { return label(k); }));
}

template <class T> std::vector<TwoSided<T>> floatTwoSidedConstants() {
    const T nan = std::numeric_limits<T>::quiet_NaN(), inf = std::numeric_limits<T>::infinity();
    // Cases cover equal levels, infinite levels, inverted levels, signed-zero levels, a NaN on
    // either side and NaN or infinite replacement values.
    return {{0, -1, 10, 99},     {5, 0, 5, 10},  {-inf, 1, inf, 2}, {10, 1, 0, 2},
            {-T(0), 7, T(0), 8}, {nan, 3, 1, 4}, {-1, -2, nan, 5},  {T(1e-30), nan, T(1e30), -inf}};
}

// These give each pool function the exact std::vector<T> (*)(T) type the row templates accept;
// int16Pool and int32Pool themselves take wider parameters.
std::vector<float> floatPoolOf(float l) { return floatPool(l); }
std::vector<double> doublePoolOf(double l) { return doublePool(l); }
std::vector<int16_t> int16PoolOf(int16_t l) { return int16Pool(l); }
std::vector<int32_t> int32PoolOf(int32_t l) { return int32Pool(l); }

template <bool kInPlace> Row twoSidedI16Row(const char* family) {
    using Fn = std::conditional_t<kInPlace, void (*)(int16_t*, int32_t, int16_t, int16_t, int16_t, int16_t),
                                  void (*)(const int16_t*, int16_t*, int32_t, int16_t, int16_t, int16_t, int16_t)>;
    auto call = [](Fn fn, const TwoSided<int16_t>& k, const int16_t* s, int16_t* d, int32_t n) {
        callForm<kInPlace>(fn, s, d, n, k.levelLow, k.valueLow, k.levelHigh, k.valueHigh);
    };
    return unaryRow<int16_t>(
        family, {kInPlace ? Form::kInPlace : Form::kOutOfPlace, 8},
        exactCases<int16_t, Fn>(
            std::vector<TwoSided<int16_t>>{
                {-100, -100, 100, 100}, {5, 0, 5, 10}, {-32768, 1, 32767, 2}, {10, 1, 0, 2}, {0, -32768, 0, 32767}},
            call, twoSided<int16_t>,
            [](const TwoSided<int16_t>& k) {
                // The sum is formed in int, then converted back to int16_t, so for levelHigh 32767
                // the extra element comes out as -32768.
                return with(int16PoolOf(k.levelLow), {k.levelHigh, static_cast<int16_t>(k.levelHigh + 1)});
            },
            [](const TwoSided<int16_t>& k) { return label(k); }));
}

// ---- integer and absolute-value thresholds ------------------------------------------

template <bool kInPlace> Row clampAboveI32Row(const char* family) {
    using Fn = std::conditional_t<kInPlace, void (*)(int32_t*, int32_t, int32_t),
                                  void (*)(const int32_t*, int32_t*, int32_t, int32_t)>;
    // The int32 level is both the constant passed to the kernel and the argument the oracle
    // compares with.
    auto call = [](Fn fn, int32_t level, const int32_t* s, int32_t* d, int32_t n) {
        callForm<kInPlace>(fn, s, d, n, level);
    };
    UnaryLayout layout{kInPlace ? Form::kInPlace : Form::kOutOfPlace, 8};
    // The final single element is always written back in place.
    layout.noStore = kInPlace ? NoStore::kUnchangedAlignedBlocks : NoStore::kNone;
    return unaryRow<int32_t>(family, layout,
                             exactCases<int32_t, Fn>(
                                 std::vector<int32_t>{5, 0, INT32_MIN, INT32_MAX, -100}, call,
                                 [](int32_t x, int32_t level) { return x > level ? level : x; }, int32PoolOf,
                                 [](int32_t level) { return "level " + describe(level); }));
}

template <bool kInPlace> Row twoSidedI32Row(const char* family) {
    using Fn = std::conditional_t<kInPlace, void (*)(int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t),
                                  void (*)(const int32_t*, int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t)>;
    auto call = [](Fn fn, const TwoSided<int32_t>& k, const int32_t* s, int32_t* d, int32_t n) {
        callForm<kInPlace>(fn, s, d, n, k.levelLow, k.valueLow, k.levelHigh, k.valueHigh);
    };
    UnaryLayout layout{kInPlace ? Form::kInPlace : Form::kOutOfPlace, kInPlace ? size_t{4} : size_t{8}};
    layout.noStore = kInPlace ? NoStore::kUnchanged : NoStore::kNone;
    return unaryRow<int32_t>(family, layout,
                             exactCases<int32_t, Fn>(
                                 std::vector<TwoSided<int32_t>>{{-1, -100, 1, 100},
                                                                {5, 0, 5, 10},
                                                                {INT32_MIN, 1, INT32_MAX, 2},
                                                                {10, 1, 0, 2},
                                                                {0, INT32_MIN, 0, INT32_MAX}},
                                 call,
                                 [](int32_t x, const TwoSided<int32_t>& k) {
                                     // The same order as twoSided: a value below levelLow gets
                                     // valueLow even if it is also above levelHigh.
                                     return x < k.levelLow ? k.valueLow : x > k.levelHigh ? k.valueHigh : x;
                                 },
                                 [](const TwoSided<int32_t>& k) {
                                     // levelHigh + 1 is computed in uint32_t so that INT32_MAX
                                     // wraps to INT32_MIN without signed overflow.
                                     return with(
                                         int32PoolOf(k.levelLow),
                                         {k.levelHigh, static_cast<int32_t>(static_cast<uint32_t>(k.levelHigh) + 1u)});
                                 },
                                 [](const TwoSided<int32_t>& k) { return label(k); }));
}

// An unsigned integer of the same width as float (4 bytes) or double (8 bytes).
template <class T> using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;

// memcpy copies the object representation, so the bit pattern, NaN payloads and sign of zero
// included, moves unchanged between the two types.
template <class T> T fromBits(Bits<T> b) {
    T x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}
template <class T> Bits<T> toBits(T x) {
    Bits<T> b;
    std::memcpy(&b, &x, sizeof x);
    return b;
}
// The processor's max and min: the second operand unless the first wins.
template <class T> T maxOf(T a, T b) { return a > b ? a : b; }
// Any comparison with NaN is false, so minOf(NaN, 2) returns 2 while minOf(2, NaN) returns NaN;
// maxOf(0.0, -0.0) returns -0.0.
template <class T> T minOf(T a, T b) { return a < b ? a : b; }

// max(x AND NOT s, L) OR (x AND s), s = bits(0 - L) XOR bits(L).
template <class T> T belowAbs(T x, T level) {
    const T zero = 0;
    // For a finite nonzero or infinite level, 0 - level differs from level only in the sign bit,
    // so s is the sign mask; for level +0, 0 - 0 is +0 and s is 0.
    const Bits<T> s = toBits<T>(zero - level) ^ toBits(level);
    const T magnitude = fromBits<T>(toBits(x) & ~s);
    // Level 2: x = -1 has magnitude 1, max(1, 2) is 2 and the sign is put back, giving -2; x = -3
    // stays -3. Level +0: s = 0, so this is maxOf(x, 0) and every negative element becomes +0.
    return fromBits<T>(toBits(maxOf(magnitude, level)) | (toBits(x) & s));
}

template <class T> T aboveAbs(T x, T level) {
    const T zero = 0;
    // Level 2: 5 becomes 2 and -5 becomes -2; a NaN x gives minOf(NaN, 2) = 2, so NaN becomes the
    // level.
    return maxOf(minOf(x, level), zero - level);
}

template <class T> std::vector<T> absLevels() {
    const T nan = std::numeric_limits<T>::quiet_NaN(), inf = std::numeric_limits<T>::infinity();
    // The levels add a negative level, NaN, infinity, a subnormal, the largest finite value and
    // 0.75, which is exact in both types.
    return {2,      T(0), -T(0), -2, nan, inf, std::numeric_limits<T>::denorm_min() * 7, std::numeric_limits<T>::max(),
            T(0.75)};
}

template <class T, bool kBelow> Row absFloatRow(const char* family, size_t block, std::vector<T> (*pool)(T)) {
    using Fn = void (*)(const T*, T*, int32_t, const T*);
    // The level is passed to the kernel by pointer, from the lambda's own copy.
    return unaryRow<T>(family, {Form::kOutOfPlace, block},
                       exactCases<T, Fn>(
                           absLevels<T>(), [](Fn fn, T level, const T* s, T* d, int32_t n) { fn(s, d, n, &level); },
                           [](T x, T level) { return kBelow ? belowAbs(x, level) : aboveAbs(x, level); }, pool,
                           [](T level) { return "level " + describe(level); }));
}

// Differences below zero clamp to 0.
uint16_t subSat(uint16_t a, uint16_t b) { return a > b ? static_cast<uint16_t>(a - b) : 0; }
uint16_t addSat(uint16_t a, uint16_t b) {
    // The sum is formed in 32 bits so that a result above 0xFFFF can be detected and clamped.
    const uint32_t s = uint32_t{a} + b;
    return s > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(s);
}

// Unsigned saturating: t = (x -us L) +us L; t -us (t -us (0 - L)).
int16_t belowAbsI16(int16_t x, int32_t level) {
    // The level is cut to its low 16 bits, so 0x12345 acts as 0x2345 and 65535 as 0xFFFF.
    const uint16_t l = static_cast<uint16_t>(level), negL = static_cast<uint16_t>(0u - l);
    const uint16_t t = addSat(subSat(static_cast<uint16_t>(x), l), l);
    // Level 100, negL 65436: x = 50 gives t = 100, then 100 - 0 = 100; x = -50 (65486) gives t =
    // 65486, then 65486 - 50 = 65436, which is -100; x = 200 and x = -200 pass through unchanged.
    return static_cast<int16_t>(subSat(t, subSat(t, negL)));
}
int32_t belowAbsI32(int32_t x, int32_t level) {
    // Negation wraps in uint32_t, so INT32_MIN gives INT32_MIN.
    const int32_t negL = static_cast<int32_t>(0u - static_cast<uint32_t>(level));
    // Level 100: 50 becomes 100 and -50 becomes -100, while 150 and -150 are kept.
    return x >= 0 ? std::max(x, level) : std::min(x, negL);
}
int16_t aboveAbsI16(int16_t x, int32_t level) {
    const int16_t l = static_cast<int16_t>(level);
    // Level 0x18000 is cut to 0x8000, which is -32768, and its wrapped negation is -32768 again.
    const int16_t negL = static_cast<int16_t>(0u - static_cast<uint16_t>(l));
    return std::max(std::min(x, l), negL);
}
int32_t aboveAbsI32(int32_t x, int32_t level) {
    const int32_t negL = static_cast<int32_t>(0u - static_cast<uint32_t>(level));
    // The minimum is written with its operands reversed: when x equals the level the level is
    // returned, which is the same integer.
    const int32_t y = level > x ? x : level;
    return y > negL ? y : negL;
}

template <class T> Row absIntRow(const char* family, size_t block, T (*rule)(T, int32_t), std::vector<int32_t> levels) {
    using Fn = void (*)(const T*, T*, int32_t, int32_t);
    return unaryRow<T>(family, {Form::kOutOfPlace, block},
                       exactCases<T, Fn>(
                           levels, [](Fn fn, int32_t level, const T* s, T* d, int32_t n) { fn(s, d, n, level); },
                           [rule](T x, int32_t level) { return rule(x, level); },
                           [](int32_t level) {
                               // 16-bit rows cast the level as the oracle does, so their pool is
                               // built around the same truncated level.
                               if constexpr (sizeof(T) == 2) {
                                   return int16Pool(static_cast<int16_t>(level));
                               } else {
                                   return int32Pool(level);
                               }
                           },
                           [](int32_t level) { return "level " + describe(level); }));
}

// Initializing this namespace-scope constant calls addRows with every row during static
// initialization.
const bool thresholdRowsRegistered = addRows({
    f64Row<true, false>("thresholdBelowF64"),
    f64Row<false, false>("thresholdAboveF64"),
    f64Row<true, true>("thresholdBelowF64InPlace"),
    f64Row<false, true>("thresholdAboveF64InPlace"),
    i16Row<true>("thresholdBelowI16"),
    i16Row<false>("thresholdAboveI16"),
    complexI16Row<true>("thresholdBelowComplexI16"),
    complexI16Row<false>("thresholdAboveComplexI16"),
    complexF64Row<true, false>("thresholdBelowComplexF64"),
    complexF64Row<false, false>("thresholdAboveComplexF64"),
    complexF64Row<true, true>("thresholdBelowComplexF64InPlace"),
    complexF64Row<false, true>("thresholdAboveComplexF64InPlace"),

    twoSidedFloatRow<float, true>("thresholdBelowAboveInPlace", 4, floatTwoSidedConstants<float>(), floatPoolOf),
    twoSidedFloatRow<float, false>("thresholdBelowAbove", 4, floatTwoSidedConstants<float>(), floatPoolOf),
    twoSidedFloatRow<double, true>("thresholdBelowAboveF64InPlace", 2, floatTwoSidedConstants<double>(), doublePoolOf),
    twoSidedFloatRow<double, false>("thresholdBelowAboveF64", 2, floatTwoSidedConstants<double>(), doublePoolOf),
    twoSidedI16Row<true>("thresholdBelowAboveI16InPlace"),
    twoSidedI16Row<false>("thresholdBelowAboveI16"),

    clampAboveI32Row<true>("clampAboveI32InPlace"),
    clampAboveI32Row<false>("clampAboveI32"),
    twoSidedI32Row<true>("thresholdBelowAboveI32InPlace"),
    twoSidedI32Row<false>("thresholdBelowAboveI32"),
    absFloatRow<float, true>("thresholdBelowAbs", 8, floatPoolOf),
    absFloatRow<double, true>("thresholdBelowAbsF64", 4, doublePoolOf),
    absIntRow<int16_t>("thresholdBelowAbsI16", 16, belowAbsI16, {100, 0, 32767, -32768, -5, 0x12345, 65535}),
    absIntRow<int32_t>("thresholdBelowAbsI32", 4, belowAbsI32, {100, 0, INT32_MIN, INT32_MAX, -7}),
    absFloatRow<float, false>("thresholdAboveAbs", 8, floatPoolOf),
    absFloatRow<double, false>("thresholdAboveAbsF64", 4, doublePoolOf),
    absIntRow<int16_t>("thresholdAboveAbsI16", 16, aboveAbsI16, {32767, 100, 0, -32768, -100, 0x18000}),
    absIntRow<int32_t>("thresholdAboveAbsI32", 8, aboveAbsI32, {100, INT32_MIN, INT32_MAX, 0, -5}),
});

} // namespace
} // namespace varianttest
