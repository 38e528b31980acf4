#pragma once

#include <cmath>

namespace varnel::testing {

// The engine's pitch axis: three bins per semitone from one semitone below
// A0 on the 440 Hz grid, 256 bins.
constexpr int kAxisBins = 256;
constexpr int kAxisBinsPerSemitone = 3;

inline float axisMinFrequency()
{
    return std::pow(2.0f, -49.0f / 12.0f) * 440.0f;
}

// Centre of bin i in double precision.
inline double axisFrequency(int i)
{
    return 440.0 * std::pow(2.0, (i - 147) / 36.0);
}

} // namespace varnel::testing
