#include "engine/features/LogFreqSpectrum.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/features/AlignedFloats.h"
#include "engine/vectorops/DotOrder.h"
#include "engine/vectorops/SimdLevels.h"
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


struct LogFreqSpectrum::Design {
    Design(int32_t m, size_t weightCount) : bins(static_cast<size_t>(m)), storage(weightCount) {}

    // Per bin, what process runs: the short ones' unrolled dot (null: the
    // level's call, or 0 for an empty bin).
    struct Sum {
        ShortDot dot;
        int32_t first;
        int32_t count;
        const float* weights;
    };

    std::vector<BinWeights> bins;
    int32_t level = 0;
    std::vector<Sum> sums;
    AlignedFloats storage;
};

namespace {

struct CachedDesign {
    LogFreqSpectrum::Params params;
    int32_t level;
    std::shared_ptr<const LogFreqSpectrum::Design> design;
};

bool sameParams(const LogFreqSpectrum::Params& a, const LogFreqSpectrum::Params& b)
{
    // Bitwise, so that a NaN rate matches itself and -0 is not 0.
    return std::memcmp(&a.sampleRate, &b.sampleRate, sizeof(float)) == 0 &&
           std::memcmp(&a.minFrequency, &b.minFrequency, sizeof(float)) == 0 &&
           std::memcmp(&a.octaves, &b.octaves, sizeof(float)) == 0 &&
           a.binsPerSemitone == b.binsPerSemitone && a.fftSize == b.fftSize &&
           a.oversampling == b.oversampling;
}

// Floats from the start of one bin's weights to the next: whole 32-byte units.
size_t paddedCount(int32_t n)
{
    return (static_cast<size_t>(std::max(n, 0)) + 7) & ~size_t{7};
}

// The design with its transcendental functions on every point of the fine
// grid. The dot products are the level's, as the instance's would be.
std::shared_ptr<LogFreqSpectrum::Design> designWeights(const LogFreqSpectrum::Params& p, int32_t m)
{
    using BinWeights = LogFreqSpectrum::BinWeights;
    const float b = static_cast<float>(12 * p.binsPerSemitone);
    const float g = static_cast<float>(p.oversampling * p.fftSize);
    const float sr = p.sampleRate;
    const int32_t os = p.oversampling;

    // The FFT range of every bin first, so the weights can share one block.
    struct Range {
        float centre;
        int32_t first, last;
    };
    std::vector<Range> ranges(static_cast<size_t>(m));
    std::vector<BinWeights> bins(static_cast<size_t>(m));
    size_t total = 0;
    for (int32_t n = 0; n < m; ++n) {
        BinWeights& bin = bins[static_cast<size_t>(n)];
        Range& r = ranges[static_cast<size_t>(n)];
        r.centre = std::pow(2.0f, static_cast<float>(n) / b) * p.minFrequency;
        const float lo = std::pow(2.0f, -1.0f / b) * r.centre;
        const float hi = std::pow(2.0f, 1.0f / b) * r.centre;
        r.first = static_cast<int32_t>(std::ceil((g * lo) / sr));
        r.last = static_cast<int32_t>(std::floor((g * hi) / sr));
        bin.firstFftBin =
            static_cast<int32_t>(std::floor(static_cast<float>(r.first) / static_cast<float>(os)));
        bin.fftBinCount =
            static_cast<int32_t>(std::ceil(static_cast<float>(r.last) / static_cast<float>(os))) -
            bin.firstFftBin + 1;
        total += paddedCount(bin.fftBinCount);
    }
    auto design = std::make_shared<LogFreqSpectrum::Design>(m, total);
    float* next = design->storage.data;
    for (int32_t n = 0; n < m; ++n) {
        BinWeights& bin = design->bins[static_cast<size_t>(n)];
        bin.firstFftBin = bins[static_cast<size_t>(n)].firstFftBin;
        bin.fftBinCount = bins[static_cast<size_t>(n)].fftBinCount;
        if (bin.fftBinCount > 0) {
            bin.weights.data = next;
            bin.weights.count = bin.fftBinCount;
        }
        next += paddedCount(bin.fftBinCount);
    }

    // Interpolation kernel from the fine grid onto the FFT bins, peaking at
    // os - 1 (the FFT bin itself).
    const int32_t kernelLength = 2 * os - 1;
    AlignedFloats kernel(static_cast<size_t>(std::max(kernelLength, 0)));
    const float a = static_cast<float>(2 * os);
    for (int32_t i = 0; i < kernelLength; ++i)
        kernel.data[i] =
            std::cos((static_cast<float>(i) + 1.0f - a * 0.5f) * kTwoPi / a) * 0.5f + 0.5f;

    const float s = std::log(2.0f) / b;
    for (int32_t n = 0; n < m; ++n) {
        BinWeights& bin = design->bins[static_cast<size_t>(n)];
        const Range& r = ranges[static_cast<size_t>(n)];
        const int32_t first = r.first;
        const int32_t last = r.last;

        // Raised cosine over one bin either side on the log2 axis, divided by
        // the bin's width in Hz at f.
        AlignedFloats fine(static_cast<size_t>(std::max(last - first + 1, 0)));
        const float hc = std::log(r.centre) / kLn2;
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
    return design;
}

// Designs once per parameter record and level for the whole process; the
// lock makes instances on several threads safe.
std::shared_ptr<const LogFreqSpectrum::Design> sharedDesign(const LogFreqSpectrum::Params& p,
                                                             int32_t m)
{
    static std::mutex lock;
    static std::vector<CachedDesign> cache;
    const int32_t level = currentVectorOpsLevel();
    const std::lock_guard<std::mutex> guard(lock);
    for (const CachedDesign& c : cache)
        if (c.level == level && sameParams(c.params, p))
            return c.design;
    std::shared_ptr<LogFreqSpectrum::Design> design = designWeights(p, m);
    design->level = level;
    for (const LogFreqSpectrum::BinWeights& bin : design->bins)
        design->sums.push_back({shortDotFor(level, bin.fftBinCount), bin.firstFftBin,
                                bin.fftBinCount, bin.weights.data});
    cache.push_back({p, level, design});
    return design;
}

} // namespace

LogFreqSpectrum::LogFreqSpectrum()
{
    initVectorOps(kVectorOpsBest);
}

LogFreqSpectrum::~LogFreqSpectrum()
{
    releaseBins();
    spectrum.release();
}

void LogFreqSpectrum::releaseBins()
{
    design.reset();
    transform.release();
}

const LogFreqSpectrum::BinWeights& LogFreqSpectrum::getBin(int32_t i) const
{
    return design->bins[static_cast<size_t>(i)];
}

bool LogFreqSpectrum::init(const Params& p)
{
    releaseBins();
    const int32_t m = p.binCount();
    binCount = std::max(m, 0);

    // A refused FFT is reported here rather than failing per frame.
    if (!transform.init(p.fftSize))
        return false;
    spectrum.resize(p.fftSize);
    design = sharedDesign(p, binCount);
    // The magnitudes only as far as some bin reads them, in whole runs of 64
    // from the start so the level's groups of pairs are the same as over
    // the whole spectrum.
    int32_t read = 0;
    for (const BinWeights& bin : design->bins)
        if (bin.fftBinCount > 0)
            read = std::max(read, bin.firstFftBin + bin.fftBinCount);
    readBins = std::min((read + 63) / 64 * 64, p.fftSize);
    return true;
}

void LogFreqSpectrum::process(Vector<float>& out, const Vector<float>& frame)
{
    const int32_t n = transform.getSize();
    transform.forward(spectrum.data, frame.data);
    const int32_t pairs = std::min(readBins, n / 2);
    const float scale = 2.0f / static_cast<float>(n);
    // The scale in the magnitudes' pass where the table's two slots allow it.
    if (const ScaledMagnitudeOp scaled = scaledMagnitudeFor(vectorOps.complexMagnitude, vectorOps.mulConst)) {
        scaled(spectrum.data, spectrum.data, scale, pairs);
        if (readBins > pairs)
            vectorOps.mulConst(spectrum.data + pairs, scale, readBins - pairs);
    } else {
        vectorOps.complexMagnitude(spectrum.data, spectrum.data, pairs);
        vectorOps.mulConst(spectrum.data, scale, readBins);
    }
    // Most bins span a few FFT bins: their dot products are made here, in
    // the level's order, rather than called.
    const int32_t level = currentVectorOpsLevel();
    if (level != design->level) {
        for (int32_t i = 0; i < binCount; ++i) {
            const BinWeights& bin = design->bins[static_cast<size_t>(i)];
            out.data[i] = bin.fftBinCount > 0 ? levelDot(level, spectrum.data + bin.firstFftBin,
                                                          bin.weights.data, bin.fftBinCount)
                                              : 0.0f;
        }
        return;
    }
    const Design::Sum* sums = design->sums.data();
    for (int32_t i = 0; i < binCount; ++i) {
        const Design::Sum& b = sums[i];
        const float* x = spectrum.data + b.first;
        if (b.dot != nullptr) {
            out.data[i] = b.dot(x, b.weights);
        } else {
            out.data[i] = 0.0f;
            if (b.count > 0)
                vectorOps.dot(x, b.weights, &out.data[i], b.count);
        }
    }
}

} // namespace varnel
