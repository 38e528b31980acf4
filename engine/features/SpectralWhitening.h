#pragma once

#include <cstdint>

#include "engine/EngineObject.h"
#include "engine/Vector.h"
#include "engine/features/WindowLanes.h"

namespace varnel {

// Normalises a log-frequency spectrum by its local level: subtracts a local
// mean, zeroes what stays below a threshold and divides by the local
// standard deviation, both taken over a Hamming-shaped window of bins.
class SpectralWhitening : public EngineObject {
public:
    SpectralWhitening();
    virtual ~SpectralWhitening();
    SpectralWhitening(const SpectralWhitening&) = delete;
    SpectralWhitening& operator=(const SpectralWhitening&) = delete;

    // count must be at least the window length 2h + 1. False, with nothing
    // changed, when the width in bins, widthOctaves * 12 * binsPerSemitone,
    // gives no window: 0 or less, NaN, or 2^31 bins or more.
    bool init(int32_t iCount, float fWidthOctaves, int32_t iBinsPerSemitone);
    // out holds count values, in at least count; out may be in.
    void process(Vector<float>& out, const Vector<float>& in, float fThreshold,
                 bool bSubtractDeviation);

    const Vector<float>& getWindow() const { return window; }
    float getWindowSum() const { return windowSum; }
    const Vector<float>& getMean() const { return mean; }
    const Vector<float>& getDeviation() const { return deviation; }

private:
    // y = x smoothed by the window, divided by the full window sum also
    // where the window is cut off at the ends.
    void smooth(float* y, const float* x) const;
    // The outputs with the whole window, from y on; false where they were
    // not made (too long a window or too many bins for the lanes).
    bool windowSums(float* y, const float* x) const;
    void computeStatistics(const Vector<float>& in);
    // The window sums' grouped products for bins at x at the current level:
    // they depend only on x's placement within 16 bytes, so the last two
    // placements are kept. Null where the window is too long for them.
    const GroupedProducts* groupsFor(const float* x) const;

    struct Groups {
        bool valid = false;
        int32_t level = 0;
        uintptr_t placement = 0;
        GroupedProducts residues[4];
    };

    int32_t count = 0;
    Vector<float> window;
    int32_t halfWidth = 0;
    int32_t windowLength = 0;
    float windowSum = 0.0f;
    Vector<float> mean;
    Vector<float> deviation;
    Vector<float> scratch;
    mutable Groups groups[2];
    mutable int32_t nextGroups = 0;
};

} // namespace varnel
