/*
 * Wraps a one-channel float sample-rate converter. The constructor checks the rates and the
 * largest input block, creates the converter handle, and rejects settings whose output block size
 * leaves int32. process hands each block's data and count, with both rates, to the converter and
 * returns the frames written; the destructor destroys the handle. getMaxOutputFrames takes the
 * larger of a nominal size and the converter's own bound.
 */
#include "engine/Resample.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "engine/ComponentStatus.h"
#include "engine/Int32Range.h"
#include "engine/resample/CResample.h"
#include "engine/vELORnIf.h"
#include "engine/vectorops/VectorOps.h"

namespace varnel {

namespace {

// The converter's quality setting, passed to resampleCreate.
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
    // Any status other than kStatusOk, kStatusInvalidArgument included, is reported as
    // std::bad_alloc.
    if (resampleCreate(&handle, kQuality, maxInputFrames, 1, kResampleFloat, 1) != kStatusOk)
        throw std::bad_alloc();
    // So low a rate that the output block's size leaves int32.
    if (outputBlockFrames() < 0) {
        // The handle already exists here, and a throwing constructor runs no destructor, so it is
        // destroyed before throwing.
        resampleDestroy(&handle);
        throw std::invalid_argument("fInputSampleRate");
    }
}

Resample::~Resample()
{
    resampleDestroy(&handle);
}

int64_t Resample::nominalOutputFrames(int32_t maxInputFrames, float outputRate, float inputRate)
{
    // Example: 1024 frames, output 11025 Hz, input 44100 Hz gives 1024 * 11025 / 44100 = 256, so
    // the count is 256 + 256 = 512.
    const float frames = static_cast<float>(maxInputFrames) * outputRate / inputRate;
    // A NaN fails both tests.
    if (!(frames >= 0.0f) || !fitsInt32(frames))
        return -1;
    const int64_t count = int64_t{static_cast<int32_t>(frames)} + 256;
    // Adding the 256 frames to spare can still push a count that fit int32 past INT32_MAX.
    return fitsInt32(count) ? count : -1;
}

int64_t Resample::outputBlockFrames() const
{
    const int64_t nominal = nominalOutputFrames(maxInputFrames, outputSampleRate, inputSampleRate);
    const int64_t bound = handle->maxOutputFrames(inputSampleRate, outputSampleRate);
    if (nominal < 0 || bound < 0)
        return -1;
    return std::max(nominal, bound);
}

int Resample::getMaxOutputFrames() const
{
    // The constructor has already rejected a negative size, and the rates never change afterwards,
    // so the value fits int.
    return static_cast<int>(outputBlockFrames());
}

int Resample::process(const Vector<float>& in, Vector<float>& out)
{
    // out's count is not passed, so out needs room for a full output block (getMaxOutputFrames).
    return resampleProcess(handle, in.data, out.data, inputSampleRate, outputSampleRate, 1,
                           in.count);
}

} // namespace varnel
