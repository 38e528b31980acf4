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
    // for 0 or less; then "fInputSampleRate" where the output block's size
    // leaves int32. std::bad_alloc when the converter cannot be made.
    Resample(float fInputSampleRate, float fOutputSampleRate, int iMaximumNumberOfInputFrames);
    virtual ~Resample();
    Resample(const Resample&) = delete;
    Resample& operator=(const Resample&) = delete;

    // The most frames one block of the largest size can give.
    int getMaxOutputFrames() const;
    // The same for any sizes and rates: the largest block times the output
    // rate, divided by the input rate (in single precision), truncated, plus
    // 256; -1 where that count leaves int32 (or is no number).
    static int64_t maxOutputFramesFor(int32_t maxInputFrames, float outputRate, float inputRate);
    // Returns the number of frames written to out.
    int process(const Vector<float>& in, Vector<float>& out);

private:
    float inputSampleRate;
    float outputSampleRate;
    int32_t maxInputFrames;
    CResampleBase* handle = nullptr;
};

} // namespace varnel
