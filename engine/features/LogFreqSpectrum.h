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
        BinWeights(int32_t first, int32_t count, const float* w);

        int32_t firstFftBin = 0;
        int32_t fftBinCount = 0;
        // A view on the instance's weight storage.
        Vector<float> weights;
    };

    // The part of the weights' design that depends on the parameters alone:
    // per bin its range on the fine grid and the raised-cosine weights there
    // (the runtime's transcendental functions on about fftSize *
    // oversampling points), and the interpolation kernel. The level's dot
    // products then gather them onto the FFT bins. Engine memory, read-only
    // once built, so a grid of constant parameters can be built during
    // static initialisation and read by every instance.
    class FineGrid {
    public:
        // std::bad_alloc when its memory cannot be had. A band reaching
        // past FFT bin fftSize / 2 - 1 keeps its FFT bins below it and the
        // fine points their kernels reach.
        explicit FineGrid(const Params& p);
        ~FineGrid();
        FineGrid(const FineGrid&) = delete;
        FineGrid& operator=(const FineGrid&) = delete;

        struct Bin {
            int32_t first; // fine index of fine[0]
            int32_t last;  // below first: no point on the grid
            int32_t firstFftBin;
            int32_t fftBinCount;
            const float* fine; // last - first + 1 values, 32-byte aligned
        };

        const Params params;
        const int32_t binCount;
        // False when the bin count, 12 * binsPerSemitone, oversampling *
        // fftSize, 2 * oversampling or a band's index on the fine grid is
        // no int32 value: the grid then holds nothing, and init refuses it.
        bool usable() const { return binTable != nullptr; }
        const Bin* bins() const { return binTable; }
        // 2 * oversampling - 1 values, 32-byte aligned.
        const float* kernel() const { return kernelValues; }

    private:
        Bin* binTable = nullptr;
        float* kernelValues = nullptr;
        float* storage = nullptr;
    };

    LogFreqSpectrum();
    virtual ~LogFreqSpectrum();
    LogFreqSpectrum(const LogFreqSpectrum&) = delete;
    LogFreqSpectrum& operator=(const LogFreqSpectrum&) = delete;

    // Builds the FFT, the buffer and the weights (see FineGrid for bands
    // past the spectrum). False when the FFT refuses the size or the grid
    // is not usable; the spectrum is then unusable.
    bool init(const Params& p);
    // init(grid.params) with the grid's part of the design already made:
    // the same weights, bit for bit. The grid is only read.
    bool init(const FineGrid& grid);
    // out: binCount() floats; frame: fftSize samples. After a failed init it
    // does nothing.
    void process(Vector<float>& out, const Vector<float>& frame);
    // Lets go of the weights and the FFT; the bin count stays.
    void releaseBins();

    int32_t getBinCount() const { return binCount; }
    // A view on bin i's weights (i below getBinCount()).
    BinWeights getBin(int32_t i) const;

private:
    // Per bin, what process runs: the short ones' unrolled dot (null: the
    // level's call, or 0 for an empty bin).
    struct Sum {
        float (*dot)(const float* a, const float* b);
        int32_t first;
        int32_t count;
        const float* weights;
    };

    // The FFT and the buffer; false when the FFT refuses the size or the
    // record's counts leave int32.
    bool prepare(const Params& p);
    // The weights from the grid, with the level's dot products; false
    // (everything released) for a grid that is not usable.
    bool design(const FineGrid& grid);

    int32_t binCount = 0;
    // binCount entries, each pointing into weightStorage; engine memory.
    Sum* sums = nullptr;
    float* weightStorage = nullptr;
    // The level whose dot products made the weights (and whose short dots
    // the sums hold).
    int32_t level = 0;
    CvrlfFFT_If* fft = nullptr;
    // FFT bins any log-frequency bin reads, rounded up (see design).
    int32_t readBins = 0;
    Vector<float> spectrum;
};

} // namespace varnel
