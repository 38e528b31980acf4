#pragma once

// A double-precision model of the key profiles and the key scoring, written
// from the music facts (probe-tone ratings, harmonics, triads, the circle of
// fifths) rather than from the engine's code.

#include <algorithm>
#include <array>
#include <cmath>

namespace varnel::testing {

using Chroma = std::array<double, 12>;

inline const double* ratings(int set, int mode)
{
    static const double allMajor[12] = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                        2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
    static const double allMinor[12] = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                        2.54, 4.75, 3.98, 2.69, 3.34, 3.17};
    static double scaleMajor[12], scaleMinor[12];
    // Major scale degrees; natural minor plus the raised seventh.
    static const bool inMajor[12] = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1};
    static const bool inMinor[12] = {1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1};
    for (int d = 0; d < 12; ++d) {
        scaleMajor[d] = inMajor[d] ? allMajor[d] : 0.0;
        scaleMinor[d] = inMinor[d] ? allMinor[d] : 0.0;
    }
    if (set == 1)
        return mode == 0 ? allMajor : allMinor;
    return mode == 0 ? scaleMajor : scaleMinor;
}

// Profile of a key, index = pitch class: the ratings plus their spread onto
// the pitch classes of harmonics 1 to 6 (weight 1/k), rotated to the tonic
// and scaled to sum 1.
inline Chroma referenceProfile(int set, int mode, int tonic)
{
    const double* t = ratings(set, mode);
    double h[12] = {};
    h[0] = 1.0 + 1.0 / 2 + 1.0 / 4; // harmonics 1, 2, 4
    h[7] = 1.0 / 3 + 1.0 / 6;       // harmonics 3, 6
    h[4] = 1.0 / 5;                 // harmonic 5
    Chroma p{};
    double sum = 0.0;
    for (int d = 0; d < 12; ++d) {
        double v = t[d];
        for (int m = 0; m < 12; ++m)
            v += h[(d - m + 12) % 12] * t[m];
        p[(d + tonic) % 12] = v;
        sum += v;
    }
    for (double& v : p)
        v /= sum;
    return p;
}

// Final scores, index = mode * 12 + tonic.
inline std::array<double, 24> referenceScores(const Chroma& chroma, int set)
{
    Chroma c = chroma;
    double total = 0.0, absTotal = 0.0;
    for (double v : c) {
        total += v;
        absTotal += std::fabs(v);
    }
    if (total != 0.0)
        for (double& v : c)
            v /= absTotal;

    std::array<double, 24> raw{};
    for (int mode = 0; mode < 2; ++mode)
        for (int tonic = 0; tonic < 12; ++tonic) {
            const Chroma p = referenceProfile(set, mode, tonic);
            double e = 0.0;
            for (int i = 0; i < 12; ++i)
                e += (c[i] - p[i]) * (c[i] - p[i]);
            const double closeness = (1.0 - std::sqrt(e)) * (1.0 - std::sqrt(e));
            const int third = mode == 0 ? 4 : 3;
            raw[mode * 12 + tonic] = closeness + 0.75 * c[tonic] + 0.5 * c[(tonic + third) % 12] +
                                     0.5 * c[(tonic + 7) % 12];
        }

    std::array<double, 24> smoothed{};
    for (int mode = 0; mode < 2; ++mode)
        for (int tonic = 0; tonic < 12; ++tonic) {
            // Relative minor a minor third below a major tonic, relative
            // major a minor third above a minor one.
            const int relative = mode == 0 ? 12 + (tonic + 9) % 12 : (tonic + 3) % 12;
            smoothed[mode * 12 + tonic] =
                0.8 * raw[mode * 12 + tonic] + 0.08 * raw[mode * 12 + (tonic + 7) % 12] +
                0.08 * raw[mode * 12 + (tonic + 5) % 12] + 0.04 * raw[relative];
        }
    const double m = *std::min_element(smoothed.begin(), smoothed.end());
    double sum = 0.0;
    for (double& v : smoothed) {
        v = std::pow(v - m, 8);
        sum += v;
    }
    if (sum != 0.0)
        for (double& v : smoothed)
            v /= sum;
    return smoothed;
}

} // namespace varnel::testing
