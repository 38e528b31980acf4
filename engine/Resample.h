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
    // and "fInputSampleRate" where the output block's size (either of the two
    // that getMaxOutputFrames takes the larger of) leaves int32.
    Resample(float fInputSampleRate, float fOutputSampleRate, int iMaximumNumberOfInputFrames);
    virtual ~Resample();
    Resample(const Resample&) = delete;
    Resample& operator=(const Resample&) = delete;

    // The size of the output block: the nominal size (nominalOutputFrames),
    // or the converter's bound for blocks of up to the largest size where
    // that is larger. The bound is larger only below about 43.2 Hz at the
    // engine's sizes, where a full block with the frame the converter can
    // hold over makes more outputs than the 256 frames to spare allow.
    int getMaxOutputFrames() const;
    // The largest block converted to float, times the output rate, divided
    // by the input rate (single precision, in that order), truncated, plus
    // 256; -1 where that leaves int32 or is no number.
    static int64_t nominalOutputFrames(int32_t maxInputFrames, float outputRate, float inputRate);
    // Returns the number of frames written to out.
    int process(const Vector<float>& in, Vector<float>& out);

private:
    // getMaxOutputFrames in 64 bits; -1 where either size leaves int32.
    int64_t outputBlockFrames() const;

    float inputSampleRate;
    float outputSampleRate;
    int32_t maxInputFrames;
    CResampleBase* handle = nullptr;
};

} // namespace varnel
