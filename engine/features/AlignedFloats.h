#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace varnel {

// Zeroed floats from the ordinary global allocation, 32-byte aligned like the
// level's own buffers (dot products walk by the addresses' alignment). For
// set-up shared by every instance of the process: it stays out of the
// engine's allocation hooks, which account for instances.
class AlignedFloats {
public:
    explicit AlignedFloats(size_t n)
        : data(static_cast<float*>(::operator new(std::max<size_t>(n, 1) * sizeof(float),
                                                  std::align_val_t(kAlignment))))
    {
        std::memset(data, 0, std::max<size_t>(n, 1) * sizeof(float));
    }
    ~AlignedFloats() { ::operator delete(data, std::align_val_t(kAlignment)); }
    AlignedFloats(const AlignedFloats&) = delete;
    AlignedFloats& operator=(const AlignedFloats&) = delete;

    static constexpr size_t kAlignment = 32;
    float* const data;
};

} // namespace varnel
