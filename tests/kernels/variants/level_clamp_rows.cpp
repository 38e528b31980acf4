// Level clamps: the element beyond the level becomes the level. Oracles are
// the comparisons as written (x < L ? x : L, x > L ? x : L), so NaN elements,
// NaN levels and zeros of either sign follow from C++'s own comparisons.

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/elementwise.h"
#include "tests/kernels/variants/values.h"

namespace varianttest {
namespace {

// Registers test rows for the level-clamp kernel families. Each row builds one case per level,
// wraps the kernel's own signature into the harness's (src, dst, n) call, and checks every element
// exactly against upperClamp or lowerClamp. modeClampCases serves the five families that take a
// mode: it pairs level k with modes[k % modes.size()] and picks the clamp direction from that
// mode. clampBelowI32Cases serves the two families that always clamp from below and take the level
// last. Registration runs through the initialiser of levelClampRowsRegistered.
template <class T> T upperClamp(T x, T level) { return x < level ? x : level; }
template <class T> T lowerClamp(T x, T level) { return x > level ? x : level; }

template <class T> std::string modeLabel(T level, int32_t mode) {
    return "level " + describe(level) + ", mode " + std::to_string(mode);
}

// clampI16, clampF64(InPlace): upper for mode != 0. clamp(InPlace): upper
// for mode 1 only.
template <class T, class Fn, bool kInPlace>
CaseBuilder<T> modeClampCases(std::vector<T> levels, std::vector<int32_t> modes, bool upperOnlyForOne,
                              std::vector<T> (*pool)(T)) {
    // The builder captures levels, modes and pool by copy, so it stays valid after modeClampCases
    // returns and can run once for each member.
    return [=](const Member& m) {
        const Fn fn = m.as<Fn>();
        std::vector<UnaryCase<T>> cases;
        for (size_t k = 0; k < levels.size(); ++k) {
            const T level = levels[k];
            // Modes repeat when there are fewer of them than levels; every row here passes equal
            // lengths, so level k gets mode k.
            const int32_t mode = modes[k % modes.size()];
            // Worked: in clamp and clampInPlace only mode 1 clamps from above, while 0, 2, 7 and
            // -1 clamp from below; in clampI16 and the F64 rows, modes -1, 1, 2, 3 and -7 clamp
            // from above and only 0 clamps from below.
            const bool upper = upperOnlyForOne ? mode == 1 : mode != 0;
            UnaryCase<T> c;
            c.label = modeLabel(level, mode);
            if constexpr (kInPlace) {
                // The in-place form ignores src: the kernel rewrites dst and receives the level
                // through a pointer to a local copy.
                c.call = [fn, level, mode](const T*, T* dst, int32_t n) {
                    const T l = level;
                    fn(&l, dst, n, mode);
                };
            } else if constexpr (std::is_integral_v<T>) {
                // The integer kernel takes the level by value, ahead of the pointers.
                c.call = [fn, level, mode](const T* src, T* dst, int32_t n) { fn(level, src, dst, n, mode); };
            } else {
                c.call = [fn, level, mode](const T* src, T* dst, int32_t n) {
                    const T l = level;
                    fn(&l, src, dst, n, mode);
                };
            }
            // The expected value comes from the comparison alone. A NaN level therefore turns
            // every element into that NaN in either direction, because x < NaN and x > NaN are
            // both false. With a level of -0.0f, a lower clamp maps +0.0f to -0.0f, because +0 >
            // -0 is false.
            c.check = exactly<T>([level, upper](T x) { return upper ? upperClamp(x, level) : lowerClamp(x, level); });
            c.pool = pool(level);
            cases.push_back(c);
        }
        return cases;
    };
}

// Gives the pool parameter a plain function of type std::vector<int16_t>(int16_t).
std::vector<int16_t> i16Pool(int16_t level) { return int16Pool(level); }

template <bool kInPlace> CaseBuilder<int32_t> clampBelowI32Cases() {
    return [](const Member& m) {
        std::vector<UnaryCase<int32_t>> cases;
        // A level of INT32_MIN leaves every element unchanged, and INT32_MAX turns every element
        // into INT32_MAX.
        for (int32_t level : {-5, 0, 1000, INT32_MIN, INT32_MAX}) {
            UnaryCase<int32_t> c;
            c.label = "level " + std::to_string(level);
            if constexpr (kInPlace) {
                // The below-clamp kernels take the level last, after the count, unlike the
                // families that take a mode.
                const auto fn = m.as<void (*)(int32_t*, int32_t, int32_t)>();
                c.call = [fn, level](const int32_t*, int32_t* dst, int32_t n) { fn(dst, n, level); };
            } else {
                const auto fn = m.as<void (*)(const int32_t*, int32_t*, int32_t, int32_t)>();
                c.call = [fn, level](const int32_t* src, int32_t* dst, int32_t n) { fn(src, dst, n, level); };
            }
            c.check = exactly<int32_t>([level](int32_t x) { return lowerClamp(x, level); });
            c.pool = int32Pool(level);
            cases.push_back(c);
        }
        return cases;
    };
}

using ClampI16Fn = void (*)(int16_t, const int16_t*, int16_t*, int32_t, int32_t);
using ClampFn = void (*)(const float*, const float*, float*, int32_t, int32_t);
using ClampInPlaceFn = void (*)(const float*, float*, int32_t, int32_t);
using ClampF64Fn = void (*)(const double*, const double*, double*, int32_t, int32_t);
using ClampF64InPlaceFn = void (*)(const double*, double*, int32_t, int32_t);

// Registers all seven families while static objects initialise; nothing here reads the flag
// itself.
const bool levelClampRowsRegistered = addRows({
    unaryRow<int16_t>("clampI16", {Form::kOutOfPlace, 8},
                      modeClampCases<int16_t, ClampI16Fn, false>({100, -32768, 32767, 0, -5, 100}, {1, 0, 2, -1, 0, 0},
                                                                 false, i16Pool)),
    unaryRow<float>("clamp", {Form::kOutOfPlace, 8},
                    modeClampCases<float, ClampFn, false>({1.5f, -0.0f, 0.0f, kNaNf, -kInff, 1e-40f, 2.0f},
                                                          {1, 0, 1, 1, 2, 7, -1}, true, floatPool)),
    unaryRow<float>("clampInPlace", {Form::kInPlace, 8},
                    modeClampCases<float, ClampInPlaceFn, true>({1.5f, -0.0f, kNaNf, 3.0f, 1e-40f}, {1, 0, 0, 2, 1},
                                                                true, floatPool)),
    unaryRow<double>("clampF64", {Form::kOutOfPlace, 2},
                     modeClampCases<double, ClampF64Fn, false>({1.0, -0.0, kNaN, 1e300, -3.5, 4e-320},
                                                               {1, 0, 0, 2, -7, 1}, false, doublePool)),
    unaryRow<double>(
        "clampF64InPlace", {Form::kInPlace, 4},
        modeClampCases<double, ClampF64InPlaceFn, true>({1.0, 0.0, kNaN, -2.5}, {3, 0, 1, 0}, false, doublePool)),
    unaryRow<int32_t>("clampBelowI32", {Form::kOutOfPlace, 8}, clampBelowI32Cases<false>()),
    unaryRow<int32_t>("clampBelowI32InPlace", {Form::kInPlace, 8, false, NoStore::kUnchangedAlignedBlocks},
                      clampBelowI32Cases<true>()),
});

} // namespace
} // namespace varianttest
