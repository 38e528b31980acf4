/*
 * Each pool is rebuilt from nothing on every call, and its noise is seeded from the level, so the
 * same level always yields the same elements in the same order. Integer pools add fixed values,
 * the level and its negation with their neighbours, and truncated generator words. Floating-point
 * pools add signed zeros, infinities, NaN bit patterns, extremes and subnormals, then neighbours,
 * doubles and halves of a finite level, then noise scaled to the level's magnitude. Complex pools
 * place elements on, just inside and just outside the circle whose radius is the level's
 * magnitude.
 */
#pragma once

// Value pools the rows draw inputs from: the level and its neighbours,
// zeros of both signs, extremes, infinities, NaNs with payloads, subnormals
// and a spread of ordinary values, so that every input array holds elements
// on both sides of each comparison.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "kernels/variants/complex_types.h"
#include "tests/kernels/kernel_test_support.h"

namespace varianttest {

inline float floatBits(uint32_t b) { return kerneltest::fromBits(b); }
inline double doubleBits(uint64_t b) { return kerneltest::fromBits64(b); }
using kerneltest::bits;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const float kNaNf = std::numeric_limits<float>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const float kInff = std::numeric_limits<float>::infinity();

// A deterministic generator (xorshift).
class Noise {
  public:
    // The added 1 keeps seed 0 off the all-zero state, on which xorshift would return zero
    // forever.
    explicit Noise(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    // Magnitude 2^-8 .. 2^8 times `scale`, random sign.
    double ordinary(double scale = 1.0) {
        const uint64_t r = next();
        // Twenty bits give a mantissa in [1, 2) and r % 17 an exponent from -8 to 8; e.g. bits
        // 524288 and r % 17 = 10 give 1.5 * 2^2 = 6.0 times scale, negated when the top bit is
        // set.
        const double m = 1.0 + static_cast<double>(r >> 12 & 0xFFFFF) / 1048576.0;
        const int e = static_cast<int>(r % 17) - 8;
        return ((r >> 63) ? -1.0 : 1.0) * std::ldexp(m, e) * scale;
    }

  private:
    uint64_t s_;
};

// The level and -level with their neighbours that fit the type, extremes,
// small values and noise.
template <class T> std::vector<T> integerPool(int64_t level, std::vector<T> v) {
    // The bounds are held in int64_t so that the neighbour sums below cannot overflow.
    constexpr int64_t lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
    v.insert(v.end(), {0, 1, -1, 5, -5, 7, -7, 100, -100, hi, lo, hi - 1, lo + 1});
    for (int64_t d : {-2, -1, 0, 1, 2}) {
        for (int64_t l : {level, -level}) {
            // Neighbours outside T are skipped: for int16_t level -32768, -level + 0 = 32768 is
            // dropped but -level - 1 = 32767 is kept.
            if (l + d >= lo && l + d <= hi) {
                v.push_back(static_cast<T>(l + d));
            }
        }
    }
    // Adding sizeof(T) gives int16 and int32 pools for the same level different noise; the casts
    // keep only the low bits of each word.
    Noise noise(static_cast<uint64_t>(level) + sizeof(T));
    for (int k = 0; k < 12; ++k) {
        v.push_back(static_cast<T>(noise.next()));
    }
    return v;
}

// int16 pools add four small values on top of the shared set.
inline std::vector<int16_t> int16Pool(int32_t level) { return integerPool<int16_t>(level, {2, -2, 150, -200}); }
inline std::vector<int32_t> int32Pool(int64_t level) { return integerPool<int32_t>(level, {}); }

inline std::vector<float> floatPool(float level) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> v = {0.0f,
                            -0.0f,
                            1.0f,
                            -1.0f,
                            inf,
                            -inf,
                            floatBits(0x7FC01234u),
                            floatBits(0xFFC00042u),
                            floatBits(0x7FA00001u),
                            FLT_MAX,
                            -FLT_MAX,
                            FLT_MIN,
                            -FLT_MIN,
                            1e-40f,
                            -3e-42f,
                            floatBits(1u)};
    // Neighbours, doubles and halves are added only for a finite level, both for the level and for
    // its negation.
    if (std::isfinite(level)) {
        for (float l : {level, -level}) {
            v.push_back(l);
            v.push_back(std::nextafter(l, inf));
            v.push_back(std::nextafter(l, -inf));
            v.push_back(l * 2.0f);
            v.push_back(l * 0.5f);
        }
    }
    // The seed is the level's bit pattern, so levels that compare equal but differ in bits, such
    // as 0 and -0, get different noise.
    Noise noise(bits(level));
    for (int k = 0; k < 16; ++k) {
        // Noise is scaled to the level's magnitude, or to 1 when the level is zero or not finite.
        v.push_back(static_cast<float>(noise.ordinary(std::isfinite(level) && level != 0.0f ? std::fabs(level) : 1.0)));
    }
    return v;
}

inline std::vector<double> doublePool(double level) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> v = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             inf,
                             -inf,
                             doubleBits(0x7FF8000000001234ull),
                             doubleBits(0xFFF8000000000042ull),
                             doubleBits(0x7FF4000000000001ull),
                             DBL_MAX,
                             -DBL_MAX,
                             DBL_MIN,
                             -DBL_MIN,
                             1e-310,
                             -4e-320,
                             doubleBits(1u)};
    // The same construction as floatPool, in double.
    if (std::isfinite(level)) {
        for (double l : {level, -level}) {
            v.push_back(l);
            v.push_back(std::nextafter(l, inf));
            v.push_back(std::nextafter(l, -inf));
            v.push_back(l * 2.0);
            v.push_back(l * 0.5);
        }
    }
    Noise noise(bits(level));
    for (int k = 0; k < 16; ++k) {
        v.push_back(noise.ordinary(std::isfinite(level) && level != 0.0 ? std::fabs(level) : 1.0));
    }
    return v;
}

// Complex elements around the squared level: on it, just inside and outside
// it, along both axes and diagonals, zeros, extremes and (for floating
// point) NaN, infinite and tiny parts.
inline std::vector<SimdKernels::ComplexI16> complexI16Pool(int32_t level) {
    using C = SimdKernels::ComplexI16;
    std::vector<C> v = {{0, 0},         {1, 0},     {0, -1},     {1, 1},  {-32768, -32768}, {-32768, 0},
                        {32767, 32767}, {0, 32767}, {-32767, 5}, {3, 4},  {-6, 8},          {60, 80},
                        {-60, -80},     {100, 0},   {0, -101},   {99, 1}, {71, 71},         {-70, 70}};
    // For level -32768, a is 32768, so the on-axis points a and a + 1 fail the check below and are
    // skipped.
    const int32_t a = level < 0 ? -level : level;
    for (int32_t d : {-1, 0, 1}) {
        const int32_t x = a + d;
        if (x <= 32767) {
            v.push_back({static_cast<int16_t>(x), 0});
            v.push_back({0, static_cast<int16_t>(-x)});
        }
        // p and q make a 3-4-5 point near the circle: for a = 100 the points (59, -80), (60, -80)
        // and (61, -80) have squared magnitudes 9881, 10000 and 10121.
        const int32_t p = (3 * a) / 5 + d, q = (4 * a) / 5;
        v.push_back({static_cast<int16_t>(p), static_cast<int16_t>(-q)});
    }
    Noise noise(static_cast<uint64_t>(level) + 11);
    for (int k = 0; k < 14; ++k) {
        const uint64_t r = noise.next();
        // An arithmetic shift by 0 to 11 bits spreads the random parts over many magnitudes while
        // keeping their signs.
        const int shift = static_cast<int>(r % 12);
        v.push_back({static_cast<int16_t>(static_cast<int16_t>(r >> 16) >> shift),
                     static_cast<int16_t>(static_cast<int16_t>(r >> 32) >> shift)});
    }
    return v;
}

template <class C, class F> std::vector<C> complexFloatPool(F level) {
    const F inf = std::numeric_limits<F>::infinity();
    const F nan = std::numeric_limits<F>::quiet_NaN();
    const F big = std::numeric_limits<F>::max() / 4, tiny = std::numeric_limits<F>::denorm_min() * 3;
    // A non-finite level uses 1 as the radius for the on-circle elements and the noise scale.
    const F a = std::isfinite(level) ? std::fabs(level) : F(1);
    std::vector<C> v = {{0, 0},
                        {-F(0), F(0)},
                        {F(0), -F(0)},
                        {3, 4},
                        {-0.3f, 0.4f},
                        {a, 0},
                        {0, -a},
                        {F(0.6) * a, F(0.8) * a},
                        {-F(0.6) * a, F(0.8) * a},
                        {a, F(1e-3) * a},
                        {nan, 1},
                        {1, -nan},
                        {inf, 2},
                        {-3, inf},
                        {inf, -inf},
                        {big, big},
                        {-big, 1},
                        {tiny, 0},
                        {0, -tiny},
                        {tiny, tiny},
                        {std::numeric_limits<F>::min(), 0},
                        {F(1e-30), F(-1e-30)},
                        {F(2e19), F(-1)}};
    // The seed comes from the radius, so levels of opposite sign give the same pool.
    Noise noise(static_cast<uint64_t>(a * 1000) + 17);
    for (int k = 0; k < 14; ++k) {
        v.push_back({static_cast<F>(noise.ordinary(a > 0 ? a : 1)), static_cast<F>(noise.ordinary(a > 0 ? a : 1))});
    }
    return v;
}

inline std::vector<SimdKernels::ComplexF32> complexF32Pool(float level) {
    return complexFloatPool<SimdKernels::ComplexF32>(level);
}
inline std::vector<SimdKernels::ComplexF64> complexF64Pool(double level) {
    auto v = complexFloatPool<SimdKernels::ComplexF64>(level);
    // These extras make the sums of squares overflow (1e200, and 1e154 twice, whose squares are
    // finite but whose sum is not), underflow (1e-200), or involve a subnormal part (3e-310).
    v.push_back({1e200, 0});
    v.push_back({1e-200, -1e-200});
    v.push_back({1e154, 1e154});
    v.push_back({3e-310, 0});
    return v;
}

} // namespace varianttest
