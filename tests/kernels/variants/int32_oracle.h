#pragma once

// Oracles of the int32 results: 2^-scaleFactor by ldexp, rounding to an
// integer in each of the four modes by floor and ceil (no use of the
// processor's rounding control), and the two saturation rules.

#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace varianttest {

enum class Rounding { kNearest, kDown, kUp, kTowardZero };

// MXCSR rounding-control bits of each mode.
inline uint32_t mxcsrBits(Rounding r) {
    switch (r) {
    case Rounding::kNearest:
        return 0x0000u;
    case Rounding::kDown:
        return 0x2000u;
    case Rounding::kUp:
        return 0x4000u;
    case Rounding::kTowardZero:
        return 0x6000u;
    }
    return 0;
}

inline const char* nameOf(Rounding r) {
    switch (r) {
    case Rounding::kNearest:
        return "nearest";
    case Rounding::kDown:
        return "down";
    case Rounding::kUp:
        return "up";
    case Rounding::kTowardZero:
        return "toward zero";
    }
    return "?";
}

constexpr Rounding kEveryRounding[] = {Rounding::kNearest, Rounding::kDown, Rounding::kUp, Rounding::kTowardZero};

// A finite value to an integer in the mode (ties to even when nearest).
inline long double roundedIn(long double v, Rounding r) {
    const long double lo = std::floor(v), hi = std::ceil(v);
    switch (r) {
    case Rounding::kDown:
        return lo;
    case Rounding::kUp:
        return hi;
    case Rounding::kTowardZero:
        return v < 0 ? hi : lo;
    case Rounding::kNearest:
        break;
    }
    const long double below = v - lo, above = hi - v;
    if (below < above) {
        return lo;
    }
    if (above < below) {
        return hi;
    }
    return std::fmod(lo, 2.0L) == 0 ? lo : hi;
}

// 2^-scaleFactor: exact from -1023 to 1022, 0 above, +infinity below.
inline double factorOf(int64_t scaleFactor) {
    if (scaleFactor >= 1023) {
        return 0.0;
    }
    if (scaleFactor <= -1024) {
        return std::numeric_limits<double>::infinity();
    }
    return std::ldexp(1.0, static_cast<int>(-scaleFactor));
}

// Saturated to int32 (NaN gives INT32_MIN), then rounded in the mode.
inline int32_t saturatedIn(long double v, Rounding r) {
    if (std::isnan(v) || v <= -2147483648.0) {
        return INT32_MIN;
    }
    if (v >= 2147483647.0) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(roundedIn(v, r));
}

// At most 2^31 - 1 (NaN gives INT32_MAX), then rounded; v >= 0.
inline int32_t atMostIn(long double v, Rounding r) {
    if (std::isnan(v) || v >= 2147483647.0) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(roundedIn(v, r));
}

} // namespace varianttest
