#pragma once

#include <cstdint>

#include "engine/Vector.h"
#include "engine/features/CvrlFeatureBase.h"

namespace varnel {

// Folds a spectrum on any frequency axis into the 12 pitch classes of equal
// temperament under a tuning (index 0 is C): each bin goes to the class of
// its nearest note.
class SimpleChroma : public CvrlFeatureBase {
public:
    SimpleChroma(const Vector<float>& binFrequencies, float fTuningFrequency);
    ~SimpleChroma() override;

    // in: one value per bin.
    int32_t process(const Vector<float>& in) override;
    // out becomes the 12 class values.
    int32_t getResult(Vector<float>& out) override;

    const Vector<int>& getClassOfBin() const { return classOfBin; }

    // The class 0 to 11 of frequency f under the tuning. A value that cannot
    // be computed (a NaN, zero, negative or infinite tuning or frequency)
    // gives the class under 440 Hz, and 0 if that fails too.
    static int32_t pitchClassOf(float f, float fTuningFrequency);

private:
    Vector<int> classOfBin;
    Vector<float> chroma;
    int32_t classCount;
    int32_t binCount;
};

} // namespace varnel
