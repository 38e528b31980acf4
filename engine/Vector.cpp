#include "engine/Vector.h"

#include "engine/vectorops/EngineMemory.h"
#include "engine/vectorops/VectorLanes.h"
#include "engine/vectorops/VectorOps.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace varnel {

namespace {

float* allocateElements(float*, int32_t n)
{
    return vectorOps.alloc(n);
}

int* allocateElements(int*, int32_t n)
{
    return static_cast<int*>(engineAlloc(sizeof(int) * static_cast<size_t>(n), 8));
}

} // namespace

template <typename T>
void Vector<T>::allocate(int32_t n)
{
    if (n <= 0)
        return;
    T* block = allocateElements(static_cast<T*>(nullptr), n);
    std::memset(block, 0, sizeof(T) * static_cast<size_t>(n));
    data = block;
    count = n;
    ownsData = true;
}

template <typename T>
void Vector<T>::release()
{
    if (data != nullptr && ownsData)
        engineFree(data);
    data = nullptr;
    count = 0;
    ownsData = false;
}

template <typename T>
void Vector<T>::resize(int32_t n)
{
    release();
    allocate(n);
}

template <>
float Vector<float>::sum() const
{
    float s = 0.0f;
    for (int32_t i = 0; i < count; ++i)
        s = s + data[i];
    return s;
}

template <>
Vector<float>::SumSigns Vector<float>::sumSigns() const
{
    // Such values add up to at most about FLT_MAX / 2 in any rounding, so
    // the sum is finite; and each running sum from +0 is at least every
    // value it has taken in, so it is above 0 exactly when some value is.
    const float limit = FLT_MAX / (2.0f * static_cast<float>(std::max(count, 1)));
    const RangeSigns r = currentVectorOpsLevel() >= kVectorOpsAvx ? rangeSignsAvx(data, count, limit)
                                                                  : rangeSignsSse2(data, count, limit);
    if (r.inRange)
        return {true, r.positive, r.positive};
    const float s = sum();
    return {std::isfinite(s), s > 0.0f, s != 0.0f};
}

// A float's exponent field f (1 for subnormals, which share the smallest
// normal's spacing): the value is an integer multiple of 2^(f - 150) below
// 2^(f - 126). So when the non-zero |x| have fields within [fMin, fMax],
// every one of them, and every sum of at most n <= 2^c of them, is an integer
// multiple of 2^(fMin - 150) below 2^(fMax - 126 + c): an integer below
// 2^(fMax - fMin + 24 + c) times a power of two (at least 2^-149, far inside
// the double range). With fMax - fMin + 24 + c <= 53 that fits a double's
// significand, every addition is exact, and any order of the additions gives
// the one exact sum, the index-order loop's among them. Zeros add exactly.
bool absSumIsExact(const AbsSumParts& parts, int32_t n)
{
    // A NaN or infinity makes the sum NaN or infinite; a finite sum of
    // finite floats cannot overflow a double.
    if (!std::isfinite(parts.sum))
        return false;
    if (parts.largest == 0.0f)
        return true;
    const auto field = [](float x) {
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        return std::max(static_cast<int32_t>((bits >> 23) & 0xffu), 1);
    };
    int32_t carries = 0;
    while (carries < 31 && (int64_t{1} << carries) < n)
        ++carries;
    return field(parts.largest) - field(parts.smallest) + 24 + carries <= 53;
}

template <>
void Vector<float>::normalizeL1()
{
    // The index-order sum is one chain of dependent additions; the
    // lanes' sum is the same double wherever absSumIsExact proves it.
    const AbsSumParts parts =
        currentVectorOpsLevel() >= kVectorOpsAvx ? absSumPartsAvx(data, count) : absSumPartsSse2(data, count);
    double absSum = parts.sum;
    if (!absSumIsExact(parts, count)) {
        absSum = 0.0;
        for (int32_t i = 0; i < count; ++i)
            absSum += std::fabs(static_cast<double>(data[i]));
    }
    const float factor = 1.0f / static_cast<float>(absSum);
    vectorOps.mulConst(data, factor, count);
}

template class Vector<float>;
template class Vector<int>;

} // namespace varnel
