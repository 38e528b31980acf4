#include "engine/Vector.h"

#include "engine/vectorops/EngineMemory.h"
#include "engine/vectorops/Lanes.h"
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
    const Lanes::V limit = Lanes::set1(FLT_MAX / (2.0f * static_cast<float>(std::max(count, 1))));
    const Lanes::V zero = Lanes::zero();
    Lanes::V outside = zero, above = zero;
    int32_t i = 0;
    for (; i + Lanes::kWidth <= count; i += Lanes::kWidth) {
        const Lanes::V x = Lanes::load(data + i);
        // Not (0 <= x <= limit), NaN included.
        outside = Lanes::orMask(outside, Lanes::unordered(x));
        outside = Lanes::orMask(outside, Lanes::greater(zero, x));
        outside = Lanes::orMask(outside, Lanes::greater(x, limit));
        above = Lanes::orMask(above, Lanes::greater(x, zero));
    }
    bool inRange = Lanes::bits(outside) == 0;
    bool positive = Lanes::bits(above) != 0;
    const float last = Lanes::first(limit);
    for (; i < count; ++i) {
        inRange = inRange && data[i] >= 0.0f && data[i] <= last;
        positive = positive || data[i] > 0.0f;
    }
    if (inRange)
        return {true, positive, positive};
    const float s = sum();
    return {std::isfinite(s), s > 0.0f, s != 0.0f};
}

template <>
void Vector<float>::normalizeL1()
{
    double absSum = 0.0;
    for (int32_t i = 0; i < count; ++i)
        absSum += std::fabs(static_cast<double>(data[i]));
    const float factor = 1.0f / static_cast<float>(absSum);
    vectorOps.mulConst(data, factor, count);
}

template class Vector<float>;
template class Vector<int>;

} // namespace varnel
