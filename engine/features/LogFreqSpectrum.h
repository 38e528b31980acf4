#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Vector.h"
#include "engine/features/FrameFft.h"

namespace varnel {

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
        // A view on the design's storage (32-byte aligned, as the level's
        // allocation was: the dot product's summation walk depends on it).
        Vector<float> weights;
    };

    // The weights of one parameter record at one level: they depend on
    // nothing else, so every instance shares one design per process.
    struct Design;

    LogFreqSpectrum();
    virtual ~LogFreqSpectrum();
    LogFreqSpectrum(const LogFreqSpectrum&) = delete;
    LogFreqSpectrum& operator=(const LogFreqSpectrum&) = delete;

    // Builds the FFT, the buffer and the weights. False when the FFT
    // refuses the size; the spectrum is then unusable.
    bool init(const Params& p);
    // out: binCount() floats; frame: fftSize samples. Only after a
    // successful init.
    void process(Vector<float>& out, const Vector<float>& frame);
    // Lets go of the weights and the FFT; the bin count stays.
    void releaseBins();

    int32_t getBinCount() const { return binCount; }
    const BinWeights& getBin(int32_t i) const;

private:
    int32_t binCount = 0;
    std::shared_ptr<const Design> design;
    FrameFft transform;
    // FFT bins any log-frequency bin reads, rounded up (see init).
    int32_t readBins = 0;
    Vector<float> spectrum;
};

} // namespace varnel
