#pragma once

#include <cstdint>

#include "engine/EngineObject.h"
#include "engine/Vector.h"

namespace varnel {

class CResampleBase;

// One float channel converted from the input rate to the output rate.
class Resample : public EngineObject {
public:
    // std::invalid_argument naming the first argument out of range:
    // "fInputSampleRate" outside vELORnIf::kMinInputSampleRate to
    // kMaxInputSampleRate, the rates the converter serves for the engine's
    // 11025 Hz output (NaN and infinities included), "fOutputSampleRate" for 0
    // or less, "iMaximumNumberOfInputFrames" for 0 or less. std::bad_alloc
    // when the converter cannot be made.
    Resample(float fInputSampleRate, float fOutputSampleRate, int iMaximumNumberOfInputFrames);
    virtual ~Resample();
    Resample(const Resample&) = delete;
    Resample& operator=(const Resample&) = delete;

    // The most frames one block of the largest size can give.
    int getMaxOutputFrames() const;
    // Returns the number of frames written to out.
    int process(const Vector<float>& in, Vector<float>& out);

private:
    float inputSampleRate;
    float outputSampleRate;
    int32_t maxInputFrames;
    CResampleBase* handle = nullptr;
};

} // namespace varnel
