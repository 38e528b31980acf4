#include "engine/features/SpectralWhitening.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/vectorops/DotOrder.h"
#include "engine/vectorops/VectorOps.h"

namespace varnel {

namespace {

// Strict test, so NaN values stay. A select rather than a branch: which
// bins fall below depends on the data, and the loop then runs in vectors.
void replaceBelow(float* a, float level, float value, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        const float v = a[i];
        a[i] = level > v ? value : v;
    }
}

// The grouping of residue r's products in the given order, for bins in
// phases of `pitch` floats.
void groupProducts(const DotOrder& order, int32_t r, const float* window, int32_t pitch,
                   GroupedProducts& g)
{
    const int32_t n = order.length;
    g.combine = order.combine;
    std::fill(g.begin, g.begin + DotOrder::kSums + 1, 0);
    for (int32_t i = 0; i < n; ++i)
        ++g.begin[order.sum[i] + 1];
    for (int32_t k = 0; k < DotOrder::kSums; ++k)
        g.begin[k + 1] += g.begin[k];
    int32_t next[DotOrder::kSums];
    std::copy(g.begin, g.begin + DotOrder::kSums, next);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t p = next[order.sum[i]]++;
        g.weight[p] = window[i];
        g.place[p] = ((r + i) & 3) * pitch + ((r + i) >> 2);
    }
}

} // namespace

SpectralWhitening::SpectralWhitening()
{
    initVectorOps(kVectorOpsBest);
}

SpectralWhitening::~SpectralWhitening() = default;

bool SpectralWhitening::init(int32_t iCount, float fWidthOctaves, int32_t iBinsPerSemitone)
{
    const float w = fWidthOctaves * 12.0f * static_cast<float>(iBinsPerSemitone);
    // No window for a width of 0 bins or less, or NaN, nor for one whose
    // length 2h + 1 leaves int32.
    const float half = w * 0.5f + 0.5f;
    if (!(w > 0.0f && half < 1073741824.0f))
        return false;
    halfWidth = static_cast<int32_t>(half);
    windowLength = 2 * halfWidth + 1;
    // The period is the width, not the length, so both ends stay above 0.
    window.resize(windowLength);
    for (int32_t i = 0; i < windowLength; ++i)
        window.data[i] =
            std::cos((static_cast<float>(i - halfWidth) * 6.2831855f) / w) * 0.46f + 0.54f;
    windowSum = window.sum();
    count = iCount;
    for (Groups& g : groups)
        g.valid = false;
    mean.resize(count);
    deviation.resize(count);
    scratch.resize(count);
    return true;
}

const GroupedProducts* SpectralWhitening::groupsFor(const float* x) const
{
    const int32_t level = currentVectorOpsLevel();
    const uintptr_t placement = reinterpret_cast<uintptr_t>(x) & 15;
    for (const Groups& g : groups)
        if (g.valid && g.level == level && g.placement == placement)
            return g.residues;
    Groups& g = groups[nextGroups];
    g.valid = false;
    const int32_t outputs = count - windowLength + 1;
    const int32_t pitch = windowPhasePitch(count);
    for (int32_t r = 0; r < std::min(4, outputs); ++r) {
        DotOrder order;
        if (!dotOrderOf(level, x + r, window.data, windowLength, order))
            return nullptr;
        groupProducts(order, r, window.data, pitch, g.residues[r]);
    }
    g.valid = true;
    g.level = level;
    g.placement = placement;
    nextGroups = 1 - nextGroups;
    return g.residues;
}

bool SpectralWhitening::windowSums(float* y, const float* x) const
{
    // The outputs where the window fits whole, side by side in the order of
    // additions the level's dot takes for each of them; the phase copies of
    // the bins live on the stack.
    constexpr int32_t kPhaseFloats = 2048;
    const int32_t outputs = count - windowLength + 1;
    if (outputs < 1 || windowPhaseFloats(count) > kPhaseFloats)
        return false;
    const GroupedProducts* residues = groupsFor(x);
    if (residues == nullptr)
        return false;
    // The window is above 0 (or NaN), so only a bin with its sign bit set
    // can make a product -0.
    uint32_t signs = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &x[i], sizeof bits);
        signs |= bits;
    }
    float phases[kPhaseFloats];
    const WindowDots d = {x, count, windowLength, residues, (signs >> 31) == 0, y, phases};
    if (currentVectorOpsLevel() >= kVectorOpsAvx)
        windowDotsAvx(d);
    else
        windowDotsSse2(d);
    return true;
}

void SpectralWhitening::smooth(float* y, const float* x) const
{
    const int32_t h = halfWidth;
    const int32_t n = count;
    const float* wd = window.data;
    // The cut windows at the ends: the level's dot, the short ones in place.
    const int32_t level = currentVectorOpsLevel();
    for (int32_t i = 0; i < h; ++i) {
        const int32_t hi = std::min(i + h, n - 1);
        const int32_t len = hi + 1;
        y[i] = levelDot(level, x, wd + (windowLength - len), len);
    }
    if (!windowSums(y + h, x))
        for (int32_t j = h; j < n - h; ++j)
            vectorOps.dot(x + (j - h), wd, &y[j], windowLength);
    for (int32_t k = n - h; k < n; ++k) {
        const int32_t lo = std::max(k - h, 0);
        const int32_t hi = std::min(k + h, n - 1);
        y[k] = levelDot(level, x + lo, wd, hi - lo + 1);
    }
    vectorOps.mulConst(y, 1.0f / windowSum, n);
}

void SpectralWhitening::computeStatistics(const Vector<float>& in)
{
    const int32_t n = count;
    const int32_t h = halfWidth;
    smooth(mean.data, in.data);
    // The copy, the level's subtraction and its square in one pass.
    for (int32_t i = 0; i < n; ++i) {
        const float d = in.data[i] - mean.data[i];
        scratch.data[i] = d * d;
    }
    smooth(deviation.data, scratch.data);
    replaceBelow(deviation.data, FLT_MIN, 0.0f, n);
    vectorOps.sqrt(deviation.data, n);
    replaceBelow(deviation.data, FLT_MIN, FLT_MIN, n);
    // The edge bins take the values of the first bin with a full window at
    // the start and of bin n - h at the end.
    for (int32_t i = 0; i < h; ++i) {
        mean.data[i] = mean.data[h];
        deviation.data[i] = deviation.data[h];
        mean.data[n - 1 - i] = mean.data[n - h];
        deviation.data[n - 1 - i] = deviation.data[n - h];
    }
}

void SpectralWhitening::process(Vector<float>& out, const Vector<float>& in, float fThreshold,
                                bool bSubtractDeviation)
{
    const int32_t n = count;
    computeStatistics(in);
    if (out.data != in.data && out.count > n)
        std::memcpy(out.data + n, in.data + n, sizeof(float) * static_cast<size_t>(out.count - n));
    // The copy, the level's subtractions and the threshold in one pass.
    const float* m = mean.data;
    const float* d = deviation.data;
    for (int32_t i = 0; i < n; ++i) {
        float v = in.data[i] - m[i];
        if (bSubtractDeviation)
            v = v - d[i];
        out.data[i] = fThreshold > v ? 0.0f : v;
    }
    // Every deviation is at least FLT_MIN, so nothing divides by zero.
    vectorOps.div(out.data, deviation.data, n);
}

} // namespace varnel
