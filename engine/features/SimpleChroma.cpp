#include "engine/features/SimpleChroma.h"

#include <cmath>
#include <cstring>

#include "engine/vectorops/VectorOps.h"

namespace varnel {

namespace {

constexpr int32_t kClasses = 12;

// The nearest note's class, or -1 when the arithmetic leaves the finite
// numbers. Below about 7.9 Hz under 440 Hz the note number is negative; the
// class then wraps into 0 to 11 as well, rather than index before the
// chroma.
int32_t nearestClass(float f, float tuning)
{
    const float x = ((std::log(f / tuning) * 12.0f) / 0.6931472f + 69.0f) + 0.5f;
    if (!std::isfinite(x))
        return -1;
    float a = std::fmod(x, 12.0f);
    if (a < 0.0f)
        a = a + 12.0f;
    int32_t c = static_cast<int32_t>((a - 0.5f) + 0.5f);
    if (c >= kClasses)
        c -= kClasses;
    return c >= 0 ? c : -1;
}

} // namespace

int32_t SimpleChroma::pitchClassOf(float f, float fTuningFrequency)
{
    int32_t c = nearestClass(f, fTuningFrequency);
    if (c < 0)
        c = nearestClass(f, 440.0f);
    return c < 0 ? 0 : c;
}

SimpleChroma::SimpleChroma(const Vector<float>& binFrequencies, float fTuningFrequency)
    : classCount(kClasses), binCount(0)
{
    initVectorOps(kVectorOpsBest);
    binCount = binFrequencies.count;
    classOfBin.resize(binCount);
    chroma.resize(classCount);
    for (int32_t i = 0; i < binCount; ++i)
        classOfBin.data[i] = pitchClassOf(binFrequencies.data[i], fTuningFrequency);
}

SimpleChroma::~SimpleChroma() = default;

int32_t SimpleChroma::process(const Vector<float>& in)
{
    vectorOps.setZero(chroma.data, classCount);
    for (int32_t i = 0; i < binCount; ++i)
        chroma.data[classOfBin.data[i]] = chroma.data[classOfBin.data[i]] + in.data[i];
    return kFeatureOk;
}

int32_t SimpleChroma::getResult(Vector<float>& out)
{
    copyOut(chroma, out);
    return kFeatureOk;
}

} // namespace varnel
