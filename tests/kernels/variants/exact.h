#pragma once

// Exact arithmetic for the oracles of the scaled integer kernels: quotients
// and square roots of integers times powers of two, rounded to nearest with
// ties to even in 128-bit integers, and distances between floating-point
// values in units in the last place.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace varianttest {

using Int128 = __int128;
using Uint128 = unsigned __int128;

inline Int128 pow2(int e) { return Int128{1} << e; }

// round(num / den) to nearest, ties to even; den > 0 (Int128 or int64_t).
template <class I>
I roundedQuotient(I num, I den) {
    const bool negative = num < 0;
    const I a = negative ? -num : num;
    I q = a / den;
    const I twice = 2 * (a - q * den);
    if (twice > den || (twice == den && (q & 1) != 0)) {
        ++q;
    }
    return negative ? -q : q;
}

// floor(num / den); den > 0.
template <class I>
I floorQuotient(I num, I den) {
    I q = num / den;
    if (num % den != 0 && num < 0) {
        --q;
    }
    return q;
}

// Whether num / den lies exactly halfway between two integers.
template <class I>
bool isTie(I num, I den) {
    const I a = num < 0 ? -num : num;
    return 2 * (a % den) == den;
}

inline int64_t saturate(Int128 v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : static_cast<int64_t>(v)); }

// Whether got is round(num / den) saturated to lo..hi, or (at an exact tie
// when `eitherAtTie`) either neighbour.
template <class I>
bool rightQuotient(I num, I den, int64_t got, int64_t lo, int64_t hi, bool eitherAtTie) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    if (got == saturate(roundedQuotient(num, den), lo, hi)) {
        return true;
    }
    if (!eitherAtTie || !isTie(num, den)) {
        return false;
    }
    const I down = floorQuotient(num, den);
    return got == saturate(down, lo, hi) || got == saturate(down + 1, lo, hi);
}

// x 2^-sf / d as a fraction with a positive denominator (|sf| <= 60).
struct Fraction {
    Int128 num, den;
};
inline Fraction scaledQuotient(int64_t x, int64_t d, int sf) {
    Int128 num = x, den = d;
    if (sf < 0) {
        num *= pow2(-sf);
    } else {
        den *= pow2(sf);
    }
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return {num, den};
}

// floor(sqrt(x)).
inline Uint128 isqrt(Uint128 x) {
    Uint128 r = static_cast<Uint128>(std::sqrt(static_cast<long double>(x)));
    while (r * r > x) {
        --r;
    }
    while ((r + 1) * (r + 1) <= x) {
        ++r;
    }
    return r;
}

// sqrt(x) 2^-s rounded to nearest, ties to even (x < 2^64, s from -30 to
// 64; sqrt(x) 2^-s is irrational or a multiple of 1/2 at a tie).
inline uint64_t roundedRoot(uint64_t x, int s) {
    if (s <= 0) {
        const Uint128 big = static_cast<Uint128>(x) << (2 * -s);
        const Uint128 k = isqrt(big);
        return static_cast<uint64_t>(big > k * k + k ? k + 1 : k); // no ties for integers
    }
    if (s > 40) {
        return 0; // sqrt(x) < 2^32 <= 2^(s - 8)
    }
    const Uint128 k = isqrt(x) >> s; // floor(sqrt(x) / 2^s)
    // sqrt(x) / 2^s against k + 1/2: x against ((2k + 1) 2^(s-1))^2.
    const Uint128 b = (2 * k + 1) << (s - 1);
    const Uint128 b2 = b * b;
    if (x > b2 || (x == b2 && (k & 1) != 0)) {
        return static_cast<uint64_t>(k + 1);
    }
    return static_cast<uint64_t>(k);
}

// Distance in representable values (monotone integer images of the bit
// patterns); NaNs are far from everything.
inline int64_t orderedBits(double x) {
    int64_t b;
    std::memcpy(&b, &x, 8);
    return b < 0 ? INT64_MIN - b : b;
}
inline int64_t orderedBits(float x) {
    int32_t b;
    std::memcpy(&b, &x, 4);
    return b < 0 ? INT32_MIN - b : b;
}
template <class F>
inline int64_t ulpDistance(F a, F b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b) ? 0 : INT64_MAX;
    }
    const int64_t d = orderedBits(a) - orderedBits(b);
    return d < 0 ? -d : d;
}

inline std::string text(Int128 v) {
    if (v == 0) {
        return "0";
    }
    std::string s;
    const bool negative = v < 0;
    Uint128 a = negative ? static_cast<Uint128>(-v) : static_cast<Uint128>(v);
    while (a > 0) {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(a % 10)));
        a /= 10;
    }
    return negative ? "-" + s : s;
}

} // namespace varianttest
