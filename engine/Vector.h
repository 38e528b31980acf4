#pragma once

#include <cstdint>

namespace varnel {

// The engine's numeric array: element count, pointer, ownership flag. The
// pipeline passes the raw pair (data, count) to the vectorOps operations.
// Vector<float> takes its storage from vectorOps.alloc (aligned for the bound
// level), Vector<int> from engineAlloc with alignment 8; both zero-fill on
// construction and resize. Not copyable: a stage that needs a copy makes a
// vector of the right count and copies the elements in.
template <typename T>
class Vector {
public:
    class Section;

    Vector() = default;
    // A count of 0 or less gives an empty vector and allocates nothing.
    explicit Vector(int32_t n) { allocate(n); }
    ~Vector() { release(); }

    Vector(const Vector&) = delete;
    Vector& operator=(const Vector&) = delete;

    // Frees owned data and leaves the vector empty; safe to repeat.
    void release();
    // Discards the contents even when the count is unchanged.
    void resize(int32_t n);

    // Single-precision running sum in index order; 0 when empty.
    float sum() const;
    // What callers of sum() test: whether it is finite, above 0, not 0.
    struct SumSigns {
        bool finite;
        bool positive;
        bool nonZero;
    };
    // The signs of sum(), made without the sum's chain of additions where
    // every value lies in [0, FLT_MAX / (2 count)].
    SumSigns sumSigns() const;
    // Scales so the absolute values add up to 1 (their sum taken in double).
    // No test inside: an all-zero vector becomes NaN, so callers test sum()
    // first.
    void normalizeL1();

    int32_t count = 0;
    T* data = nullptr;
    bool ownsData = false;

private:
    void allocate(int32_t n);
};

// A non-owning view on count elements starting at first; it must not outlive
// the memory it points into.
template <typename T>
class Vector<T>::Section : public Vector<T> {
public:
    Section(T* first, int32_t n)
    {
        this->data = first;
        this->count = n;
    }
    virtual ~Section() { this->release(); }
};

template <>
float Vector<float>::sum() const;
template <>
Vector<float>::SumSigns Vector<float>::sumSigns() const;
template <>
void Vector<float>::normalizeL1();

extern template class Vector<float>;
extern template class Vector<int>;

} // namespace varnel
