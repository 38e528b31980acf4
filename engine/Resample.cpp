#include "engine/Resample.h"

#include <new>
#include <stdexcept>

#include "engine/ComponentStatus.h"
#include "engine/resample/CResample.h"
#include "engine/vELORnIf.h"
#include "engine/vectorops/VectorOps.h"

namespace varnel {

namespace {

constexpr int32_t kQuality = 6;

} // namespace

Resample::Resample(float fInputSampleRate, float fOutputSampleRate,
                   int iMaximumNumberOfInputFrames)
    : inputSampleRate(fInputSampleRate),
      outputSampleRate(fOutputSampleRate),
      maxInputFrames(iMaximumNumberOfInputFrames)
{
    initVectorOps(kVectorOpsBest);
    // Written so that NaN fails. Above the upper bound the converter's
    // widened filter history would reach before its buffer.
    if (!(fInputSampleRate > 0.0f && fInputSampleRate <= vELORnIf::kMaxInputSampleRate))
        throw std::invalid_argument("fInputSampleRate");
    if (fOutputSampleRate <= 0.0f)
        throw std::invalid_argument("fOutputSampleRate");
    if (iMaximumNumberOfInputFrames <= 0)
        throw std::invalid_argument("iMaximumNumberOfInputFrames");
    if (resampleCreate(&handle, kQuality, maxInputFrames, 1, kResampleFloat, 1) != kStatusOk)
        throw std::bad_alloc();
    // So low a rate that the output block's size leaves int32.
    if (handle->maxOutputFrames(inputSampleRate, outputSampleRate) < 0) {
        resampleDestroy(&handle);
        throw std::invalid_argument("fInputSampleRate");
    }
}

Resample::~Resample()
{
    resampleDestroy(&handle);
}

int Resample::getMaxOutputFrames() const
{
    return static_cast<int>(handle->maxOutputFrames(inputSampleRate, outputSampleRate));
}

int Resample::process(const Vector<float>& in, Vector<float>& out)
{
    return resampleProcess(handle, in.data, out.data, inputSampleRate, outputSampleRate, 1,
                           in.count);
}

} // namespace varnel
