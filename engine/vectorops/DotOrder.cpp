/*
 * Records, product by product, the order in which a vector-ops level adds up a dot product, so
 * that a scalar loop can match that level's rounding. dotOrderOf picks the combine rule from the
 * level and the length. For long arrays it replays the SSE kernels' alignment-driven walk through
 * Walk, which writes each product's sum index into the DotOrder, and dotInOrder evaluates that
 * order.
 */
#include "engine/vectorops/DotOrder.h"

#include "engine/vectorops/VectorOps.h"

#include <utility>

namespace varnel {

namespace {

// bytes must be a power of two for the mask to test alignment.
bool aligned(const float* p, uintptr_t bytes)
{
    return (reinterpret_cast<uintptr_t>(p) & (bytes - 1)) == 0;
}

// The kernels' walks, product i of the call to sum `sum[i]`.
struct Walk {
    DotOrder& order;

    void single(int32_t i) { order.sum[i] = 0; }
    // Products from..from+count-1 in pairs into sums 0 (even) and 1 (odd),
    // an odd last one into sum 0 (so also even).
    void pairs(int32_t from, int32_t count)
    {
        for (int32_t r = 0; r < count; ++r)
            order.sum[from + r] = static_cast<int8_t>(r % 2);
    }
    // Steps of sixteen from i while sixteen remain, then the pairs.
    void blocked(int32_t i, int32_t n)
    {
        for (; i + 16 <= n; i += 16)
            for (int32_t k = 0; k < 16; ++k)
                order.sum[i + k] = static_cast<int8_t>(k);
        pairs(i, n - i);
    }
};

void sse41Walk(const float* a, const float* b, int32_t n, Walk& walk)
{
    // Arrays not 4-byte aligned are taken in pairs from the start, with no single products peeled
    // off.
    if (!aligned(a, 4) || !aligned(b, 4)) {
        walk.pairs(0, n);
        return;
    }
    const float* first = a;
    const float* second = b;
    // b is the array brought to 16-byte alignment by peeling, unless only a is 16-byte aligned
    // already.
    if (!aligned(b, 16) && aligned(a, 16)) {
        first = b;
        second = a;
    }
    int32_t i = 0;
    for (; !aligned(second + i, 16); ++i)
        walk.single(i);
    if (aligned(first + i, 16)) {
        walk.blocked(i, n);
        return;
    }
    // Example: a 16-byte aligned, b 8 bytes past a boundary, n = 20. No singles are peeled;
    // products 0..3 go to sums 0..3, products 4..15 to sums 0..11, then products 16..19 to sums 0,
    // 1, 0, 1.
    for (int32_t k = 0; k < 4; ++k)
        walk.order.sum[i + k] = static_cast<int8_t>(k);
    i += 4;
    for (; i + 16 <= n; i += 12)
        for (int32_t k = 0; k < 12; ++k)
            walk.order.sum[i + k] = static_cast<int8_t>(k);
    walk.pairs(i, n - i);
}

void sse3Walk(const float* a, const float* b, int32_t n, Walk& walk)
{
    const float* second = b;
    if (!aligned(b, 4) && aligned(a, 4))
        second = a;
    int32_t i = 0;
    // If second never lands on 16 bytes, every product is a single into sum 0. Example: b 4 bytes
    // past a boundary, n = 20: products 0..2 are singles, 3..18 go to sums 0..15, and 19 goes to
    // sum 0.
    for (; i < n && !aligned(second + i, 16); ++i)
        walk.single(i);
    if (i < n)
        walk.blocked(i, n);
}

} // namespace

bool dotOrderOf(int32_t level, const float* a, const float* b, int32_t n, DotOrder& order)
{
    if (n < 1 || n > DotOrder::kMaxLength)
        return false;
    // Cleared so that any product no walk assigns stays in sum 0.
    order = DotOrder{};
    order.length = n;
    if (level < kVectorOpsSse2) {
        order.combine = DotOrder::kChain;
        return true;
    }
    if (n == 1) {
        order.combine = DotOrder::kProduct;
        return true;
    }
    if (n <= 15) {
        // Even and odd sums; an odd last product into the odd one.
        order.combine = DotOrder::kPair;
        for (int32_t i = 0; i < n; ++i)
            order.sum[i] = static_cast<int8_t>(i + 1 == n ? 1 : i % 2);
        return true;
    }
    order.combine = DotOrder::kTree;
    Walk walk{order};
    if (aligned(a, 16) && aligned(b, 16))
        walk.blocked(0, n);
    else if (level >= kVectorOpsSse4)
        sse41Walk(a, b, n, walk);
    else
        sse3Walk(a, b, n, walk);
    return true;
}

namespace {

template <bool kPairs, int32_t... kN>
constexpr ShortDot pickShortDot(int32_t n, std::integer_sequence<int32_t, kN...>)
{
    // Entry 0 is null, so table[n] is the function for exactly n products.
    constexpr ShortDot table[] = {nullptr, &shortDotOf<kPairs, kN + 1>...};
    return table[n];
}

} // namespace

ShortDot shortDotFor(int32_t level, int32_t n)
{
    if (n < 1 || n > kShortDot)
        return nullptr;
    using Lengths = std::make_integer_sequence<int32_t, kShortDot>;
    return level < kVectorOpsSse2 ? pickShortDot<false>(n, Lengths{})
                                  : pickShortDot<true>(n, Lengths{});
}

float dotInOrder(const DotOrder& order, const float* a, const float* b)
{
    if (order.combine == DotOrder::kProduct)
        return a[0] * b[0];
    float s[DotOrder::kSums] = {};
    for (int32_t i = 0; i < order.length; ++i)
        s[order.sum[i]] = s[order.sum[i]] + a[i] * b[i];
    switch (order.combine) {
    case DotOrder::kPair:
        return s[1] + s[0];
    case DotOrder::kTree: {
        float t[4];
        for (int32_t l = 0; l < 4; ++l)
            t[l] = (s[l] + s[4 + l]) + (s[8 + l] + s[12 + l]);
        return (t[1] + t[3]) + (t[0] + t[2]);
    }
    default:
        return s[0];
    }
}

} // namespace varnel
