#pragma once

// The rule of the scaled int16 magnitudes in exact integers: the nearest
// integer to sqrt(P) 2^-sf (P = re^2 + im^2), ties to the even one, at most
// 32767; and pairs whose magnitudes sit on or next to the rule's
// boundaries.

#include <cmath>
#include <cstdint>
#include <vector>

#include "kernels/variants/complex_types.h"

namespace varianttest {

using u128 = unsigned __int128;

// floor(sqrt(x)) of a 128-bit value below 2^100.
inline u128 isqrt128(u128 x) {
    u128 r = static_cast<u128>(std::sqrt(static_cast<long double>(x)));
    while (r * r > x) {
        --r;
    }
    while ((r + 1) * (r + 1) <= x) {
        ++r;
    }
    return r;
}

inline int16_t scaledMagnitudeRule(int16_t re, int16_t im, int32_t sf) {
    const u128 p = static_cast<u128>(int64_t{re} * re + int64_t{im} * im);
    if (p == 0) {
        return 0;
    }
    if (sf <= -40) {
        return 32767; // v >= 2^40
    }
    if (sf >= 40) {
        return 0; // v < 2^-24
    }
    u128 t;
    u128 four;  // 4 P compared with (2t + 1)^2 scaled
    u128 edge;
    if (sf >= 0) {
        // v = sqrt(P) / 2^sf: t = floor(isqrt(P) / 2^sf); v vs t + 1/2 as
        // 4P vs (2t + 1)^2 4^sf.
        t = isqrt128(p) >> sf;
        four = 4 * p;
        edge = (2 * t + 1) * (2 * t + 1) << (2 * sf);
    } else {
        const u128 scaled = p << (-2 * sf);
        t = isqrt128(scaled);
        four = 4 * scaled;
        edge = (2 * t + 1) * (2 * t + 1);
    }
    if (four > edge || (four == edge && (t & 1) != 0)) {
        ++t;
    }
    return static_cast<int16_t>(t > 32767 ? 32767 : t);
}

// Parts on and beside the rule's boundaries for sf: re = k 2^sf (v an
// integer) and re = (2k + 1) 2^(sf - 1) (v a tie), each with im 0, 1 and
// the neighbours of re, for `count` values of k spread over the range.
inline std::vector<SimdKernels::ComplexI16> nearBoundaryPairs(int32_t sf, int count) {
    std::vector<SimdKernels::ComplexI16> v;
    const auto add = [&](int64_t re, int64_t im) {
        if (re >= -32768 && re <= 32767 && im >= -32768 && im <= 32767) {
            v.push_back({static_cast<int16_t>(re), static_cast<int16_t>(im)});
        }
    };
    for (int j = 0; j < count; ++j) {
        const double unit = std::ldexp(1.0, sf);
        const int64_t k = static_cast<int64_t>(1 + j * (32768.0 / unit) / count);
        for (double base : {k * unit, (2 * k + 1) * unit / 2}) {
            const int64_t re = static_cast<int64_t>(std::llround(base));
            for (int64_t d : {-1, 0, 1}) {
                add(re + d, 0);
                add(-(re + d), 1);
                add(re + d, -2);
            }
        }
    }
    return v;
}

} // namespace varianttest
