/*
 * Estimates the A4 tuning frequency from a log-frequency spectrum by projecting it onto a complex
 * exponential that turns once per semitone. The constructor fills a ComplexVector kernel with the
 * exponential's values. It also works out the phase that bin 0 would have if 440 Hz lay on the bin
 * grid. estimate compares the projection's phase with that reference and turns the difference into
 * Hz. lnTwo is zero until the static initializer below has run.
 */
#include "engine/features/TuningFrequencyEstimation.h"

#include <cmath>
#include <new>

#include "engine/InitOrder.h"
#include "engine/vectorops/EngineMemory.h"
#include "engine/vectorops/VectorOps.h"

namespace varnel {

namespace {

constexpr float kPi = 3.14159274f;
constexpr float kTwoPi = 6.28318548f;
constexpr uint32_t kMaxComplexEntries = 268435453u;

float lnTwoValue = 0.0f;

struct LnTwoStartup {
    LnTwoStartup()
    {
        initVectorOps(kVectorOpsBest);
        lnTwoValue = std::log(2.0f);
    }
};

} // namespace

const float& lnTwo = lnTwoValue;

// Computed at start-up, after the music theory tables.
static LnTwoStartup lnTwoStartup VARNEL_INIT_PRIORITY(VARNEL_LNTWO_INIT_PRIORITY);

ComplexVector::~ComplexVector()
{
    vectorOps.free(&storage);
}

void ComplexVector::resize(uint32_t iCount)
{
    // Freeing first means that a throw below leaves an empty vector with no storage, not the old
    // contents.
    vectorOps.free(&storage);
    re = im = nullptr;
    count = 0;
    if (iCount == 0)
        return;
    // The limit is checked before the entry count is doubled and cast to int32.
    if (iCount > kMaxComplexEntries)
        throw std::bad_alloc();
    const int32_t floats = static_cast<int32_t>(2 * iCount);
    storage = vectorOps.alloc(floats);
    vectorOps.setZero(storage, floats);
    count = static_cast<int32_t>(iCount);
    re = storage;
    // im starts one float into the same block, so realPart(i) and imagPart(i) both step by two
    // floats per entry.
    im = storage + 1;
}

void ComplexVector::project(const Vector<float>& x, float* pRe, float* pIm) const
{
    // Only the entries both vectors hold are summed, so an empty spectrum or kernel gives 0 for
    // both parts.
    const int32_t n = x.count < count ? x.count : count;
    float sr = 0.0f;
    float si = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
        sr = sr + x.data[k] * re[2 * k];
        si = si + x.data[k] * im[2 * k];
    }
    *pRe = sr;
    *pIm = si;
}

TuningFrequencyEstimation::TuningFrequencyEstimation(float fMinFrequency,
                                                     int32_t iBinsPerSemitone, int32_t iBinCount)
{
    initVectorOps(kVectorOpsBest);
    minFrequency = fMinFrequency;
    binsPerSemitone = iBinsPerSemitone;
    binCount = iBinCount;
    const float bps = static_cast<float>(binsPerSemitone);
    // Bins from bin 0 up to 440 Hz.
    const float d = ((std::log(440.0f / minFrequency) / lnTwo) * 12.0f) * bps;
    // fmod with a negative divisor keeps the sign of its first argument. Example: minFrequency 440
    // and one bin per semitone give d = 0, so referencePhase is pi.
    referencePhase = std::fmod((-kTwoPi / bps) * d + kPi, -kTwoPi);
    kernel.resize(static_cast<uint32_t>(binCount));
    const float step = (kTwoPi / bps) * -1.0f;
    for (int32_t i = 0; i < binCount; ++i) {
        const float a = static_cast<float>(i) * step;
        *kernel.realPart(i) = std::cos(a);
        *kernel.imagPart(i) = std::sin(a);
    }
}

TuningFrequencyEstimation::~TuningFrequencyEstimation() = default;

float TuningFrequencyEstimation::estimate(const Vector<float>& spectrum) const
{
    float re = 0.0f;
    float im = 0.0f;
    kernel.project(spectrum, &re, &im);
    const float phi = std::atan2(im, re);
    // With referencePhase pi and phi 0, this is fmod(2pi, -2pi) = 0, so the result is exactly 440
    // Hz.
    const float e = std::fmod(referencePhase - phi + kPi, -kTwoPi);
    return std::pow(2.0f, e / 75.3982239f) * 440.0f;
}

} // namespace varnel
