#include "engine/features/IterativeHSS.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/vectorops/VectorOps.h"

namespace varnel {

namespace {

constexpr float kLn2 = 0.6931472f;

} // namespace

float defaultHarmonicWeight(int32_t h)
{
    return 1.0f / static_cast<float>(h + 1);
}

float defaultHarmonicAttenuation(int32_t)
{
    return 0.5f;
}

float inverseSquareHarmonicWeight(int32_t h)
{
    return 1.0f / static_cast<float>((h + 1) * (h + 1));
}

float inverseSquareHarmonicAttenuation(int32_t h)
{
    return 1.0f - 1.0f / static_cast<float>((h + 1) * (h + 1));
}

IterativeHSS::Params::Params(float fMinFrequency, int32_t iBinsPerSemitone, int32_t iBinCount)
    : minFrequency(fMinFrequency),
      binsPerSemitone(iBinsPerSemitone),
      binCount(iBinCount),
      minPitch(0.0f),
      maxPitch(FLT_MAX),
      maxHarmonicFrequency(FLT_MAX),
      harmonicCount(20),
      stopRatio(0.01f),
      maxIterations(30),
      harmonicWeight(nullptr),
      harmonicAttenuation(nullptr)
{
}

float IterativeHSS::Params::binFrequency(int32_t i) const
{
    return minFrequency *
           std::pow(2.0f, static_cast<float>(i) / static_cast<float>(12 * binsPerSemitone));
}

IterativeHSS::IterativeHSS() : params(0.0f, 0, 0)
{
    initVectorOps(kVectorOpsBest);
}

IterativeHSS::~IterativeHSS() = default;

int32_t IterativeHSS::init(const Params& p)
{
    // Written as "fail when not valid" so that a NaN passes, as it fails no
    // comparison.
    if (p.minFrequency <= 0.0f || p.binsPerSemitone < 1 || p.binCount < 1 || p.minPitch < 0.0f ||
        p.maxPitch < 0.0f || p.minPitch > p.maxPitch || p.maxHarmonicFrequency <= 0.0f ||
        p.maxPitch > p.maxHarmonicFrequency || p.harmonicCount < 1 || p.stopRatio <= 0.0f ||
        p.maxIterations < 1)
        return kFeatureInvalidParameters;

    params = p;
    const float b = static_cast<float>(12 * p.binsPerSemitone);
    const auto bin = [&](float f) {
        return f == 0.0f ? -FLT_MAX : std::log(f / p.minFrequency) * b / kLn2;
    };
    const float lastBin = static_cast<float>(p.binCount - 1);
    minCandidateBin = static_cast<int32_t>(std::ceil(std::max(bin(p.minPitch), 0.0f)));
    maxCandidateBin = static_cast<int32_t>(std::floor(std::min(bin(p.maxPitch), lastBin)));
    harmonicLimitBin =
        static_cast<int32_t>(std::floor(std::min(bin(p.maxHarmonicFrequency), lastBin)));
    if (params.harmonicWeight == nullptr)
        params.harmonicWeight = defaultHarmonicWeight;
    if (params.harmonicAttenuation == nullptr)
        params.harmonicAttenuation = defaultHarmonicAttenuation;

    residual.resize(p.binCount);
    salience.resize(p.binCount);
    pitch.resize(p.binCount);
    weights.resize(p.harmonicCount);
    offsets.resize(p.harmonicCount);
    attenuations.resize(p.harmonicCount);
    for (int32_t h = 0; h < p.harmonicCount; ++h) {
        weights.data[h] = std::max(params.harmonicWeight(h), 0.0f);
        offsets.data[h] =
            static_cast<int32_t>(std::log(static_cast<float>(h + 1)) * b / kLn2 + 0.5f);
        attenuations.data[h] = std::max(params.harmonicAttenuation(h), 0.0f);
    }

    // A candidate uses exactly the harmonics whose bins stay at or below the
    // harmonic limit.
    harmonicsPerBin.resize(p.binCount);
    for (int32_t j = minCandidateBin; j <= maxCandidateBin; ++j) {
        const int32_t d = harmonicLimitBin - j;
        const float w = std::pow(2.0f, static_cast<float>(d) / b);
        int32_t a = static_cast<int32_t>(std::ceil(w - 1.0f));
        if (static_cast<int32_t>(std::log(static_cast<float>(a + 1)) * b / kLn2 + 0.5f) != d)
            a = static_cast<int32_t>(std::floor(w - 1.0f));
        harmonicsPerBin.data[j] = std::min(a + 1, p.harmonicCount);
    }

    return kFeatureOk;
}

namespace {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));
// Candidates per block: four vectors of four, so that the four running sums
// of a block hide the latency of each other's additions.
constexpr int32_t kBlock = 16;

Float4 load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

void IterativeHSS::computeSalience()
{
    // Blocks of candidates side by side, one per lane, each lane adding its
    // own terms in the order of h: the sums are those of the plain loop. The
    // harmonics every lane of a block uses run in lockstep; a lane that uses
    // more goes on alone.
    float* s = salience.data;
    const float* r = residual.data;
    const float* w = weights.data;
    const int32_t* off = offsets.data;
    const int32_t* used = harmonicsPerBin.data;
    int32_t j0 = minCandidateBin;
    for (; j0 + kBlock <= maxCandidateBin + 1; j0 += kBlock) {
        int32_t common = used[j0];
        for (int32_t j = j0 + 1; j < j0 + kBlock; ++j)
            common = std::min(common, used[j]);
        Float4 a0 = {0.0f, 0.0f, 0.0f, 0.0f}, a1 = a0, a2 = a0, a3 = a0;
        for (int32_t h = 0; h < common; ++h) {
            const float* rh = r + j0 + off[h];
            const float wh = w[h];
            a0 = a0 + wh * load4(rh);
            a1 = a1 + wh * load4(rh + 4);
            a2 = a2 + wh * load4(rh + 8);
            a3 = a3 + wh * load4(rh + 12);
        }
        std::memcpy(s + j0, &a0, sizeof a0);
        std::memcpy(s + j0 + 4, &a1, sizeof a1);
        std::memcpy(s + j0 + 8, &a2, sizeof a2);
        std::memcpy(s + j0 + 12, &a3, sizeof a3);
        for (int32_t j = j0; j < j0 + kBlock; ++j) {
            if (used[j] == common)
                continue;
            float sum = s[j];
            for (int32_t h = common; h < used[j]; ++h)
                sum = sum + w[h] * r[j + off[h]];
            s[j] = sum;
        }
    }
    for (int32_t j = j0; j <= maxCandidateBin; ++j) {
        float sum = 0.0f;
        for (int32_t h = 0; h < used[j]; ++h)
            sum = sum + w[h] * r[j + off[h]];
        s[j] = sum;
    }
}

int32_t IterativeHSS::findPeak() const
{
    // First position of the largest value, four lanes each keeping its own
    // first maximum. Every level's maxIndex gives that position when no value
    // is NaN and the maximum lies above -1e37 (the portable search's start
    // value); otherwise the level's own search decides.
    const float* s = salience.data;
    const int32_t n = salience.count;
    int32_t k = 0;
    if (n >= 4) {
        Float4 best = load4(s);
        Int4 at = {0, 1, 2, 3};
        Int4 unordered = best != best;
        const Int4 step = {4, 4, 4, 4};
        Int4 position = at;
        int32_t j = 4;
        for (; j + 4 <= n; j += 4) {
            position += step;
            const Float4 v = load4(s + j);
            const Int4 greater = v > best;
            best = greater ? v : best;
            at = greater ? position : at;
            unordered |= v != v;
        }
        float peak = best[0];
        k = at[0];
        for (int32_t l = 1; l < 4; ++l)
            if (best[l] > peak || (best[l] == peak && at[l] < k)) {
                peak = best[l];
                k = at[l];
            }
        bool ordered = (unordered[0] | unordered[1] | unordered[2] | unordered[3]) == 0;
        for (; j < n; ++j) {
            ordered = ordered && s[j] == s[j];
            if (s[j] > peak) {
                peak = s[j];
                k = j;
            }
        }
        if (ordered && peak > -1e37f)
            return k;
    }
    float peak = 0.0f;
    vectorOps.maxIndex(s, &peak, &k, n);
    return k;
}

int32_t IterativeHSS::process(const Vector<float>& in)
{
    const float total = in.sum();
    if (total == 0.0f) {
        vectorOps.setZero(pitch.data, pitch.count);
        vectorOps.setZero(residual.data, residual.count);
        return kFeatureOk;
    }
    std::memcpy(residual.data, in.data, sizeof(float) * static_cast<size_t>(residual.count));
    vectorOps.setZero(pitch.data, pitch.count);
    // Bins outside the candidate range keep salience 0 in every iteration.
    vectorOps.setZero(salience.data, salience.count);

    float energy = total;
    const float stop = energy * params.stopRatio;
    for (int32_t r = 0; r < params.maxIterations && energy > stop; ++r) {
        computeSalience();
        const int32_t k = findPeak();
        float removed = 0.0f;
        for (int32_t h = 0; h < harmonicsPerBin.data[k]; ++h) {
            float& x = residual.data[k + offsets.data[h]];
            removed = removed + (1.0f - attenuations.data[h]) * x;
            x = x * attenuations.data[h];
        }
        pitch.data[k] = pitch.data[k] + removed;
        energy = energy - removed;
    }
    return kFeatureOk;
}

int32_t IterativeHSS::getResult(Vector<float>& out)
{
    copyOut(pitch, out);
    return kFeatureOk;
}

int32_t IterativeHSS::getResidual(Vector<float>& out)
{
    copyOut(residual, out);
    return kFeatureOk;
}

} // namespace varnel
