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
    // "fInputSampleRate" for 0 or less, NaN, or above
    // vELORnIf::kMaxInputSampleRate (the converter's buffers hold no wider
    // filter), "fOutputSampleRate" for 0 or less, "iMaximumNumberOfInputFrames"
    // for 0 or less. Then std::bad_alloc when the converter cannot be made,
    // and "fInputSampleRate" where the output block's size leaves int32.
    Resample(float fInputSampleRate, float fOutputSampleRate, int iMaximumNumberOfInputFrames);
    virtual ~Resample();
    Resample(const Resample&) = delete;
    Resample& operator=(const Resample&) = delete;

    // The most frames process writes for one block: the converter's bound
    // for blocks of up to the largest size.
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
