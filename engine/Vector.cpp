#include "engine/Vector.h"

#include "engine/vectorops/EngineMemory.h"
#include "engine/vectorops/VectorOps.h"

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
