#pragma once

#include <cstdint>

#include "engine/EngineObject.h"
#include "engine/Vector.h"

namespace varnel {

// logf(2), computed at start-up after the music theory tables.
extern const float& lnTwo;

// Interleaved complex values: entry i at re[2i], im[2i].
class ComplexVector : public EngineObject {
public:
    ComplexVector() = default;
    virtual ~ComplexVector();
    ComplexVector(const ComplexVector&) = delete;
    ComplexVector& operator=(const ComplexVector&) = delete;

    // Discards the contents; zero-filled entries. std::bad_alloc above
    // 268435453 entries.
    void resize(uint32_t iCount);
    float* realPart(int32_t i) { return re + 2 * i; }
    float* imagPart(int32_t i) { return im + 2 * i; }
    // Sums of x[k] times each part over the entries both have, in index
    // order.
    void project(const Vector<float>& x, float* pRe, float* pIm) const;

    int32_t getCount() const { return count; }

private:
    int32_t count = 0;
    float* re = nullptr;
    float* im = nullptr;
    float* storage = nullptr;
};

// The frequency of A4 from a pitch spectrum on a log axis: the phase of its
// projection onto an exponential that turns once per semitone says how far
// the energy sits off the 440 Hz grid, within half a semitone.
class TuningFrequencyEstimation : public EngineObject {
public:
    TuningFrequencyEstimation(float fMinFrequency, int32_t iBinsPerSemitone, int32_t iBinCount);
    virtual ~TuningFrequencyEstimation();
    TuningFrequencyEstimation(const TuningFrequencyEstimation&) = delete;
    TuningFrequencyEstimation& operator=(const TuningFrequencyEstimation&) = delete;

    // Hz; changes nothing.
    float estimate(const Vector<float>& spectrum) const;

    float getReferencePhase() const { return referencePhase; }

private:
    float minFrequency;
    int32_t binsPerSemitone;
    int32_t binCount;
    float referencePhase;
    ComplexVector kernel;
};

} // namespace varnel
