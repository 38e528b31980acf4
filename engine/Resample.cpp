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

// For the engine's 11025 Hz output. Above the upper bound the converter's
// widened filter history would reach before its buffer; below the lower one
// the output block would grow past 180000 frames. Written so that NaN fails.
bool isServedInputRate(float rate)
{
    return rate >= vELORnIf::kMinInputSampleRate && rate <= vELORnIf::kMaxInputSampleRate;
}

} // namespace

Resample::Resample(float fInputSampleRate, float fOutputSampleRate,
                   int iMaximumNumberOfInputFrames)
    : inputSampleRate(fInputSampleRate),
      outputSampleRate(fOutputSampleRate),
      maxInputFrames(iMaximumNumberOfInputFrames)
{
    initVectorOps(kVectorOpsBest);
    if (!isServedInputRate(fInputSampleRate))
        throw std::invalid_argument("fInputSampleRate");
    if (fOutputSampleRate <= 0.0f)
        throw std::invalid_argument("fOutputSampleRate");
    if (iMaximumNumberOfInputFrames <= 0)
        throw std::invalid_argument("iMaximumNumberOfInputFrames");
    if (resampleCreate(&handle, kQuality, maxInputFrames, 1, kResampleFloat, 1) != kStatusOk)
        throw std::bad_alloc();
}

Resample::~Resample()
{
    resampleDestroy(&handle);
}

int Resample::getMaxOutputFrames() const
{
    return static_cast<int>(static_cast<float>(maxInputFrames) * outputSampleRate /
                            inputSampleRate) +
           256;
}

int Resample::process(const Vector<float>& in, Vector<float>& out)
{
    return resampleProcess(handle, in.data, out.data, inputSampleRate, outputSampleRate, 1,
                           in.count);
}

} // namespace varnel
