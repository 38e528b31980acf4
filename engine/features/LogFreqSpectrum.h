#pragma once

#include <cstdint>

#include "engine/Vector.h"

namespace varnel {

class CvrlfFFT_If;

// Magnitudes on a logarithmic frequency axis: a Hann-windowed FFT of the
// frame, and per log-frequency bin a weighted sum over a short run of FFT
// bins. The weights, a raised cosine over one bin either side on a log2 axis
// normalised by the bin's width in Hz, are designed once by init.
class LogFreqSpectrum {
public:
    struct Params {
        Params() = default;
        // Bins on the axis: octaves * 12 * binsPerSemitone, rounded.
        int32_t binCount() const;

        float sampleRate = -1.0f; // placeholder; the owner sets it
        float minFrequency = 110.0f;
        float octaves = 3.0f;
        int32_t binsPerSemitone = 3;
        int32_t fftSize = 16384;
        int32_t oversampling = 80;
    };

    struct BinWeights {
        int32_t firstFftBin = 0;
        int32_t fftBinCount = 0;
        Vector<float> weights;
    };

    LogFreqSpectrum();
    virtual ~LogFreqSpectrum();
    LogFreqSpectrum(const LogFreqSpectrum&) = delete;
    LogFreqSpectrum& operator=(const LogFreqSpectrum&) = delete;

    // Builds the FFT, the buffer and the weights. False when the FFT object
    // could not be made; the spectrum is then unusable.
    bool init(const Params& p);
    // out: binCount() floats; frame: fftSize samples. Only after a
    // successful init.
    void process(Vector<float>& out, const Vector<float>& frame);
    // Deletes the weight records and the FFT object; the table stays.
    void releaseBins();

    int32_t getBinCount() const { return binTableCount; }
    const BinWeights& getBin(int32_t i) const { return *binTable[i]; }

private:
    void releaseTable();
    void designWeights(const Params& p);

    int32_t binTableCount = 0;
    BinWeights** binTable = nullptr;
    bool ownsBinTable = false;
    CvrlfFFT_If* fft = nullptr;
    Vector<float> spectrum;
};

} // namespace varnel
