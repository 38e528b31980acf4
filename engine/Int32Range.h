#pragma once

#include <cstdint>

namespace varnel {

// Whether a float or double truncates to an int32 with a value (NaN does
// not).
inline bool fitsInt32(float v)
{
    return v >= -2147483648.0f && v < 2147483648.0f;
}

inline bool fitsInt32(double v)
{
    return v >= -2147483648.0 && v < 2147483648.0;
}

inline bool fitsInt32(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

} // namespace varnel
