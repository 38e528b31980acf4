#pragma once

// Lane rules of the absolute-value thresholds, for the float and double
// members of every set and those of the Sse41 and Sse3 sets only. -L is
// always 0 - L computed in the element's type at run time (for floats
// 0 - (+0) is +0, and a NaN level stays the NaN it is).

#include "kernels/variants/driver.h"
#include "kernels/variants/select.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// max(x AND NOT s, L) OR (x AND s), s = bits(0 - L) XOR bits(L): the sign
// bit for every non-zero level, nothing for +0.
template <class T, const Shape& kS> struct BelowAbsFloatRule {
    static constexpr Shape kShape = kS;
    using L = FloatLanes<T>;
    typename L::V level, sign;
    explicit BelowAbsFloatRule(T l) : level(L::set(l)) {
        sign = L::cast(_mm_xor_si128(asBits(L::zeroMinus(level)), asBits(level)));
    }
    __m128i operator()(__m128i v) const {
        const auto magnitude = L::cast(_mm_andnot_si128(asBits(sign), v));
        return _mm_or_si128(asBits(maxOf(magnitude, level)), _mm_and_si128(v, asBits(sign)));
    }
};

// max(min(x, L), -L), x first in both.
template <class T, const Shape& kS> struct AboveAbsFloatRule {
    static constexpr Shape kShape = kS;
    using L = FloatLanes<T>;
    typename L::V level, negLevel;
    explicit AboveAbsFloatRule(T l) : level(L::set(l)), negLevel(L::zeroMinus(level)) {}
    __m128i operator()(__m128i v) const { return asBits(maxOf(minOf(L::cast(v), level), negLevel)); }
};

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
