#pragma once

// The order in which the level's dot adds up its products: which running sum
// each product goes into (in index order within a sum) and how the sums are
// combined at the end. The SIMD sets walk misaligned arrays in their own
// ways, so the order depends on the two addresses as well as the length; a
// loop that makes many dot products side by side follows it to give the
// level's bits.

#include <cstdint>
#include <type_traits>

#include "engine/vectorops/VectorOps.h"

namespace varnel {

struct DotOrder {
    // kProduct: the one product alone. kChain: every product into sum 0.
    // kPair: sum 1 + sum 0. kTree: sixteen sums k = 4 j + l, combined as
    // t_l = (s_l + s_4+l) + (s_8+l + s_12+l), then (t_1 + t_3) + (t_0 + t_2).
    enum Combine : int32_t { kProduct, kChain, kPair, kTree };
    static constexpr int32_t kMaxLength = 64;
    static constexpr int32_t kSums = 16;

    Combine combine = kChain;
    int32_t length = 0;
    int8_t sum[kMaxLength] = {}; // the running sum of product i
};

// The order of vectorOps.dot(a, b, out, n) at the given level (6, 5, 4, 3 or
// 0); false when n is below 1 or above DotOrder::kMaxLength.
bool dotOrderOf(int32_t level, const float* a, const float* b, int32_t n, DotOrder& order);

// The dot product of a and b made in that order, one product at a time.
float dotInOrder(const DotOrder& order, const float* a, const float* b);

// The level's dot of a short pair of arrays (n from 1 to kShortDot), made in
// place of a call: the SIMD sets take even and odd sums whatever the
// alignment (an odd last product into the odd sum, one product alone), the
// portable level one running sum.
constexpr int32_t kShortDot = 15;

// The body of both forms below: n an int32_t, or a std::integral_constant
// so that the loops unroll.
template <class Length>
__attribute__((always_inline)) inline float shortDotIn(bool pairs, const float* a,
                                                       const float* b, Length length)
{
    const int32_t n = length;
    if (!pairs) {
        float s = 0.0f;
        for (int32_t i = 0; i < n; ++i)
            s = s + a[i] * b[i];
        return s;
    }
    if (n == 1)
        return a[0] * b[0];
    float s0 = 0.0f, s1 = 0.0f;
    int32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        s0 = s0 + a[i] * b[i];
        s1 = s1 + a[i + 1] * b[i + 1];
    }
    if (i < n)
        s1 = s1 + a[i] * b[i];
    return s1 + s0;
}

inline float shortDot(int32_t level, const float* a, const float* b, int32_t n)
{
    return shortDotIn(level >= kVectorOpsSse2, a, b, n);
}

// shortDot for one kind of level and one n, its loops unrolled.
template <bool kPairs, int32_t kN>
float shortDotOf(const float* a, const float* b)
{
    return shortDotIn(kPairs, a, b, std::integral_constant<int32_t, kN>{});
}

using ShortDot = float (*)(const float* a, const float* b);

// The level's shortDot of n products (1 to kShortDot) as one unrolled
// function.
ShortDot shortDotFor(int32_t level, int32_t n);

// The level's dot of n >= 1 products: made in place when short, called
// otherwise.
inline float levelDot(int32_t level, const float* a, const float* b, int32_t n)
{
    if (n <= kShortDot)
        return shortDot(level, a, b, n);
    float out = 0.0f;
    vectorOps.dot(a, b, &out, n);
    return out;
}

} // namespace varnel
