#pragma once

// The salience iterations written out plainly, for the tests that hold the
// engine's fast paths to them.

#include <algorithm>
#include <vector>

#include "engine/features/IterativeHSS.h"

namespace varnel::testing {

// The iterations as defined: every candidate summed in order of h over the
// whole salience (0 outside the candidates), then the first bin with the
// largest salience, searched from -1e37 as the portable level does.
inline void salienceDefinition(const IterativeHSS& hss, IterativeHSS::Params p,
                               const std::vector<float>& in, std::vector<float>& pitch,
                               std::vector<float>& residual)
{
    if (p.harmonicWeight == nullptr)
        p.harmonicWeight = defaultHarmonicWeight;
    if (p.harmonicAttenuation == nullptr)
        p.harmonicAttenuation = defaultHarmonicAttenuation;
    const int n = p.binCount;
    const int* offsets = hss.getOffsets().data;
    const int* harmonics = hss.getHarmonicsPerBin().data;
    residual = in;
    pitch.assign(n, 0.0f);
    float energy = 0.0f;
    for (float v : in)
        energy = energy + v;
    if (energy == 0.0f) {
        residual.assign(n, 0.0f);
        return;
    }
    const float stop = energy * p.stopRatio;
    std::vector<float> salience(n);
    for (int r = 0; r < p.maxIterations && energy > stop; ++r) {
        std::fill(salience.begin(), salience.end(), 0.0f);
        for (int j = hss.getMinCandidateBin(); j <= hss.getMaxCandidateBin(); ++j) {
            float s = 0.0f;
            for (int h = 0; h < harmonics[j]; ++h)
                s = s + std::max(p.harmonicWeight(h), 0.0f) * residual[j + offsets[h]];
            salience[j] = s;
        }
        int best = 0;
        float peak = -1e37f;
        for (int i = 0; i < n; ++i) {
            if (salience[i] > peak) {
                peak = salience[i];
                best = i;
            }
        }
        float removed = 0.0f;
        for (int h = 0; h < harmonics[best]; ++h) {
            const float a = std::max(p.harmonicAttenuation(h), 0.0f);
            const float x = residual[best + offsets[h]];
            removed = removed + (1.0f - a) * x;
            residual[best + offsets[h]] = x * a;
        }
        pitch[best] = pitch[best] + removed;
        energy = energy - removed;
    }
}

} // namespace varnel::testing
