#pragma once

// The vector passes behind Vector<float>'s sign test and L1 sum, built by
// engine/vectorops/VectorLaneLoops.cpp once as baseline x86-64 (the ...Sse2
// names, four lanes) and once with -mavx (the ...Avx names, eight lanes,
// called only at the AVX level).

#include <cstdint>

namespace varnel {

// Whether every a[i] lies in [0, limit] (a NaN does not), and whether some
// a[i] is above 0; the latter only means something when the former holds.
struct RangeSigns {
    bool inRange;
    bool positive;
};
RangeSigns rangeSignsSse2(const float* a, int32_t n, float limit);
RangeSigns rangeSignsAvx(const float* a, int32_t n, float limit);

// The |a[i]| in double, added in an order of the lanes' own, with the
// smallest non-zero |a[i]| (+inf when there is none) and the largest |a[i]|
// (with a NaN among the values, the sum is NaN and the other two are any).
struct AbsSumParts {
    double sum;
    float smallest;
    float largest;
};
AbsSumParts absSumPartsSse2(const float* a, int32_t n);
AbsSumParts absSumPartsAvx(const float* a, int32_t n);

// Whether every addition of a double sum of n such values is exact in any
// order, so that parts.sum is the index-order sum's double.
bool absSumIsExact(const AbsSumParts& parts, int32_t n);

} // namespace varnel
