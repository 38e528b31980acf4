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

    candidateEnd.resize(p.harmonicCount);
    for (int32_t h = 0; h < p.harmonicCount; ++h) {
        int32_t end = minCandidateBin;
        while (end <= maxCandidateBin && harmonicsPerBin.data[end] > h)
            ++end;
        candidateEnd.data[h] = end;
    }
    return kFeatureOk;
}

void IterativeHSS::computeSalience()
{
    // Harmonic by harmonic over the candidates: each salience still adds its
    // terms in the order of h, and the inner loop runs over contiguous bins.
    vectorOps.setZero(salience.data, salience.count);
    float* s = salience.data;
    const float* r = residual.data;
    for (int32_t h = 0; h < params.harmonicCount; ++h) {
        const int32_t end = candidateEnd.data[h];
        if (end <= minCandidateBin)
            break;
        const float w = weights.data[h];
        const float* rh = r + offsets.data[h];
        for (int32_t j = minCandidateBin; j < end; ++j)
            s[j] = s[j] + w * rh[j];
    }
}

int32_t IterativeHSS::process(const Vector<float>& in)
{
    if (in.sum() == 0.0f) {
        vectorOps.setZero(pitch.data, pitch.count);
        vectorOps.setZero(residual.data, residual.count);
        return kFeatureOk;
    }
    std::memcpy(residual.data, in.data, sizeof(float) * static_cast<size_t>(residual.count));
    vectorOps.setZero(pitch.data, pitch.count);

    float energy = in.sum();
    const float stop = energy * params.stopRatio;
    for (int32_t r = 0; r < params.maxIterations && energy > stop; ++r) {
        computeSalience();
        float peak = 0.0f;
        int32_t k = 0;
        vectorOps.maxIndex(salience.data, &peak, &k, salience.count);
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
