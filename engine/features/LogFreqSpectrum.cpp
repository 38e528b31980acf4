#include "engine/features/LogFreqSpectrum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/ComponentStatus.h"
#include "engine/fft/CvrlfFFT_If.h"
#include "engine/vectorops/EngineMemory.h"
#include "engine/vectorops/VectorOps.h"

namespace varnel {

namespace {

constexpr float kLn2 = 0.6931472f;
constexpr float kTwoPi = 6.2831855f;

} // namespace

int32_t LogFreqSpectrum::Params::binCount() const
{
    return static_cast<int32_t>(octaves * 12.0f * static_cast<float>(binsPerSemitone) + 0.5f);
}

LogFreqSpectrum::LogFreqSpectrum()
{
    initVectorOps(kVectorOpsBest);
}

LogFreqSpectrum::~LogFreqSpectrum()
{
    releaseBins();
    spectrum.release();
    releaseTable();
}

void LogFreqSpectrum::releaseBins()
{
    for (int32_t i = 0; i < binTableCount; ++i) {
        delete binTable[i];
        binTable[i] = nullptr;
    }
    if (fft != nullptr)
        vectorOps.fftDestroy(&fft);
    fft = nullptr;
}

void LogFreqSpectrum::releaseTable()
{
    if (ownsBinTable)
        engineFree(binTable);
    binTable = nullptr;
    binTableCount = 0;
    ownsBinTable = false;
}

bool LogFreqSpectrum::init(const Params& p)
{
    releaseBins();
    releaseTable();
    const int32_t m = p.binCount();
    if (m > 0) {
        const size_t bytes = sizeof(BinWeights*) * static_cast<size_t>(m);
        binTable = static_cast<BinWeights**>(engineAlloc(bytes, 8));
        std::memset(binTable, 0, bytes);
        binTableCount = m;
        ownsBinTable = true;
    }
    for (int32_t i = 0; i < binTableCount; ++i)
        binTable[i] = new BinWeights();

    // A refused FFT leaves no object; report it rather than fail per frame.
    const int32_t status = vectorOps.fftCreate(&fft, p.fftSize, 1, kWindowHann);
    if (status != kStatusOk || fft == nullptr) {
        fft = nullptr;
        return false;
    }
    spectrum.resize(p.fftSize);
    designWeights(p);
    return true;
}

void LogFreqSpectrum::designWeights(const Params& p)
{
    const float b = static_cast<float>(12 * p.binsPerSemitone);
    const float g = static_cast<float>(p.oversampling * p.fftSize);
    const float sr = p.sampleRate;
    const int32_t os = p.oversampling;

    // Interpolation kernel from the fine grid onto the FFT bins, peaking at
    // os - 1 (the FFT bin itself).
    const int32_t kernelLength = 2 * os - 1;
    Vector<float> kernel(kernelLength);
    const float a = static_cast<float>(2 * os);
    for (int32_t i = 0; i < kernelLength; ++i)
        kernel.data[i] =
            std::cos((static_cast<float>(i) + 1.0f - a * 0.5f) * kTwoPi / a) * 0.5f + 0.5f;

    const float s = std::log(2.0f) / b;
    for (int32_t n = 0; n < binTableCount; ++n) {
        BinWeights& bin = *binTable[n];
        const float c = std::pow(2.0f, static_cast<float>(n) / b) * p.minFrequency;
        const float lo = std::pow(2.0f, -1.0f / b) * c;
        const float hi = std::pow(2.0f, 1.0f / b) * c;
        const int32_t first = static_cast<int32_t>(std::ceil((g * lo) / sr));
        const int32_t last = static_cast<int32_t>(std::floor((g * hi) / sr));
        bin.firstFftBin =
            static_cast<int32_t>(std::floor(static_cast<float>(first) / static_cast<float>(os)));
        bin.fftBinCount =
            static_cast<int32_t>(std::ceil(static_cast<float>(last) / static_cast<float>(os))) -
            bin.firstFftBin + 1;
        bin.weights.resize(bin.fftBinCount);

        // Raised cosine over one bin either side on the log2 axis, divided by
        // the bin's width in Hz at f.
        Vector<float> fine(last - first + 1);
        const float hc = std::log(c) / kLn2;
        for (int32_t j = first; j <= last; ++j) {
            const float f = (static_cast<float>(j) * sr) / g;
            const float v =
                std::cos(((std::log(f) / kLn2 - hc) * b) * kTwoPi * 0.5f) * 0.5f + 0.5f;
            fine.data[j - first] = v / (f * s);
        }

        for (int32_t t = 0; t < bin.fftBinCount; ++t) {
            const int32_t k = bin.firstFftBin + t;
            const int32_t kernelStart = (k - 1) * os + 1;
            const int32_t kernelEnd = (k + 1) * os;
            const int32_t from = std::max(first, kernelStart);
            const int32_t to = std::min(last + 1, kernelEnd);
            if (to - from > 0)
                vectorOps.dot(kernel.data + (from - kernelStart), fine.data + (from - first),
                              &bin.weights.data[t], to - from);
        }
    }
}

void LogFreqSpectrum::process(Vector<float>& out, const Vector<float>& frame)
{
    const int32_t n = fft->fftSize;
    fft->forward(spectrum.data, frame.data);
    vectorOps.complexMagnitude(spectrum.data, spectrum.data, n / 2);
    vectorOps.mulConst(spectrum.data, 2.0f / static_cast<float>(n), n);
    for (int32_t i = 0; i < binTableCount; ++i) {
        const BinWeights& bin = *binTable[i];
        out.data[i] = 0.0f;
        if (bin.fftBinCount > 0)
            vectorOps.dot(spectrum.data + bin.firstFftBin, bin.weights.data, &out.data[i],
                          bin.fftBinCount);
    }
}

} // namespace varnel
