#include "engine/features/LogFreqSpectrum.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "engine/ComponentStatus.h"
#include "engine/Int32Range.h"
#include "engine/fft/CvrlfFFT_If.h"
#include "engine/vectorops/DotOrder.h"
#include "engine/vectorops/EngineMemory.h"
#include "engine/vectorops/GenericOps.h"
#include "engine/vectorops/SimdLevels.h"
#include "engine/vectorops/VectorOps.h"

namespace varnel {

namespace {

constexpr float kLn2 = 0.6931472f;
constexpr float kTwoPi = 6.2831855f;
// Values that a level's dot call reads start on a 32-byte boundary, as the
// level's own allocation would put them: the SIMD dots walk by the
// addresses.
constexpr int32_t kAlignment = 32;

// Floats from the start of one bin's values to the next: whole 32-byte units.
size_t paddedCount(int64_t n)
{
    return (static_cast<size_t>(std::max<int64_t>(n, 0)) + 7) & ~size_t{7};
}

// An engine block that goes back unless it is handed on.
struct OwnedBlock {
    explicit OwnedBlock(size_t bytes, int32_t alignment) : block(engineAlloc(bytes, alignment)) {}
    ~OwnedBlock() { engineFree(block); }
    OwnedBlock(const OwnedBlock&) = delete;
    OwnedBlock& operator=(const OwnedBlock&) = delete;
    template <typename T>
    T* as() const { return static_cast<T*>(block); }
    void* release()
    {
        void* b = block;
        block = nullptr;
        return b;
    }
    void* block;
};

// log2 of the frequencies of a run of fine indices, kept from one bin to the
// next: neighbouring bins share about half their points.
class FineLogs {
public:
    FineLogs(float sampleRate, float gridPoints, int32_t capacity)
        : sr(sampleRate),
          g(gridPoints),
          frequencies(sizeof(float) * paddedCount(capacity), kAlignment),
          logs(sizeof(float) * paddedCount(capacity), kAlignment)
    {
    }

    // The run from first to last (at most the capacity) made current.
    void cover(int32_t first, int32_t last)
    {
        float* f = frequencies.as<float>();
        float* l = logs.as<float>();
        int32_t kept = 0;
        if (count > 0 && first >= start && first < start + count && last >= start + count - 1) {
            kept = start + count - first;
            std::memmove(f, f + (first - start), sizeof(float) * static_cast<size_t>(kept));
            std::memmove(l, l + (first - start), sizeof(float) * static_cast<size_t>(kept));
        }
        const int32_t n = last - first + 1;
        // In three passes so that the arithmetic around the calls runs in
        // vector lanes (the same operations, in the same order, per point).
        for (int32_t i = kept; i < n; ++i)
            f[i] = (static_cast<float>(first + i) * sr) / g;
        for (int32_t i = kept; i < n; ++i)
            l[i] = std::log(f[i]);
        for (int32_t i = kept; i < n; ++i)
            l[i] = l[i] / kLn2;
        start = first;
        count = n;
    }

    const float* frequency() const { return frequencies.as<float>(); }
    const float* log2() const { return logs.as<float>(); }

private:
    const float sr;
    const float g;
    OwnedBlock frequencies;
    OwnedBlock logs;
    int32_t start = 0;
    int32_t count = 0;
};

// The portable dot (one running sum in index order) of the kernel with the
// fine values of eight FFT bins side by side, one bin per lane: bin l's
// values start l * os after fine, its sum takes the kernel's n products in
// the same order, so each lane has the bits of its own call.
void portableKernelDots(const float* kernel, const float* fine, int32_t os, int32_t n, float* out)
{
    const float* f[8];
    for (int32_t l = 0; l < 8; ++l)
        f[l] = fine + static_cast<ptrdiff_t>(l) * os;
    __m128 low = _mm_setzero_ps(), high = _mm_setzero_ps();
    for (int32_t i = 0; i < n; ++i) {
        const __m128 k = _mm_set1_ps(kernel[i]);
        low = _mm_add_ps(low, _mm_mul_ps(k, _mm_setr_ps(f[0][i], f[1][i], f[2][i], f[3][i])));
        high = _mm_add_ps(high, _mm_mul_ps(k, _mm_setr_ps(f[4][i], f[5][i], f[6][i], f[7][i])));
    }
    _mm_storeu_ps(out, low);
    _mm_storeu_ps(out + 4, high);
}

float binCountBeforeTruncation(const LogFreqSpectrum::Params& p)
{
    return p.octaves * 12.0f * static_cast<float>(p.binsPerSemitone) + 0.5f;
}

// The bin count, the bins per octave, the fine grid's points and the
// kernel's length as int32 values.
bool countsFit(const LogFreqSpectrum::Params& p)
{
    return fitsInt32(binCountBeforeTruncation(p)) && fitsInt32(int64_t{12} * p.binsPerSemitone) &&
           fitsInt32(int64_t{p.oversampling} * p.fftSize) && fitsInt32(int64_t{2} * p.oversampling);
}

} // namespace

int32_t LogFreqSpectrum::Params::binCount() const
{
    return static_cast<int32_t>(binCountBeforeTruncation(*this));
}

LogFreqSpectrum::FineGrid::FineGrid(const Params& p)
    : params(p), binCount(countsFit(p) ? std::max(p.binCount(), 0) : 0)
{
    if (!countsFit(p))
        return;
    const int32_t m = binCount;
    const float b = static_cast<float>(12 * p.binsPerSemitone);
    const float g = static_cast<float>(p.oversampling * p.fftSize);
    const float sr = p.sampleRate;
    const int32_t os = p.oversampling;
    // Only FFT bins 0 to fftSize / 2 - 1 hold magnitudes.
    const int64_t magnitudes = std::max(p.fftSize / 2, 0);

    // Every bin's ranges first, so the values can share one block.
    OwnedBlock table(sizeof(Bin) * static_cast<size_t>(std::max(m, 1)), 8);
    Bin* bins = table.as<Bin>();
    size_t total = 0;
    int32_t widest = 0;
    for (int32_t n = 0; n < m; ++n) {
        Bin& bin = bins[n];
        const float centre = std::pow(2.0f, static_cast<float>(n) / b) * p.minFrequency;
        const float lo = std::pow(2.0f, -1.0f / b) * centre;
        const float hi = std::pow(2.0f, 1.0f / b) * centre;
        const float first = std::ceil((g * lo) / sr);
        const float last = std::floor((g * hi) / sr);
        // No grid where a fine index leaves int32 (a rate near 0, say).
        if (!fitsInt32(first) || !fitsInt32(last))
            return;
        bin.first = static_cast<int32_t>(first);
        bin.last = static_cast<int32_t>(last);
        // A band past the magnitudes keeps the FFT bins it has among them
        // (an empty one starts at fftSize / 2 at most), and of its fine
        // points those that their kernels reach: the values of the bins kept
        // are the same.
        const int64_t firstFftBin =
            static_cast<int64_t>(std::floor(static_cast<float>(bin.first) / static_cast<float>(os)));
        const int64_t lastFftBin =
            static_cast<int64_t>(std::ceil(static_cast<float>(bin.last) / static_cast<float>(os)));
        bin.firstFftBin = static_cast<int32_t>(std::clamp<int64_t>(firstFftBin, 0, magnitudes));
        const int64_t lastKept = std::min(lastFftBin, magnitudes - 1);
        bin.fftBinCount = static_cast<int32_t>(std::max<int64_t>(lastKept - bin.firstFftBin + 1, 0));
        if (bin.fftBinCount > 0) {
            bin.first = static_cast<int32_t>(std::max<int64_t>(bin.first, (bin.firstFftBin - int64_t{1}) * os + 1));
            bin.last = static_cast<int32_t>(std::min<int64_t>(bin.last, (lastKept + 1) * os - 1));
        } else {
            // No point of the grid either.
            bin.first = bin.firstFftBin * os;
            bin.last = bin.first - 1;
        }
        const int64_t points = int64_t{bin.last} - bin.first + 1;
        total += paddedCount(points);
        widest = static_cast<int32_t>(std::max<int64_t>(widest, points));
    }

    // Interpolation kernel from the fine grid onto the FFT bins, peaking at
    // os - 1 (the FFT bin itself).
    const int32_t kernelLength = 2 * os - 1;
    OwnedBlock kernelBlock(sizeof(float) * std::max<size_t>(paddedCount(kernelLength), 1), kAlignment);
    float* kernel = kernelBlock.as<float>();
    const float a = static_cast<float>(2 * os);
    for (int32_t i = 0; i < kernelLength; ++i)
        kernel[i] = std::cos((static_cast<float>(i) + 1.0f - a * 0.5f) * kTwoPi / a) * 0.5f + 0.5f;

    OwnedBlock values(sizeof(float) * std::max<size_t>(total, 1), kAlignment);
    float* next = values.as<float>();
    FineLogs logs(sr, g, widest);
    const float s = std::log(2.0f) / b;
    for (int32_t n = 0; n < m; ++n) {
        Bin& bin = bins[n];
        float* const w = next;
        bin.fine = w;
        const int32_t points = std::max(bin.last - bin.first + 1, 0);
        next += paddedCount(points);
        if (points == 0)
            continue;
        logs.cover(bin.first, bin.last);
        const float* f = logs.frequency();
        const float* l = logs.log2();
        // Raised cosine over one bin either side on the log2 axis, divided by
        // the bin's width in Hz at f.
        const float centre = std::pow(2.0f, static_cast<float>(n) / b) * p.minFrequency;
        const float hc = std::log(centre) / kLn2;
        for (int32_t i = 0; i < points; ++i)
            w[i] = ((l[i] - hc) * b) * kTwoPi * 0.5f;
        for (int32_t i = 0; i < points; ++i)
            w[i] = std::cos(w[i]);
        for (int32_t i = 0; i < points; ++i)
            w[i] = (w[i] * 0.5f + 0.5f) / (f[i] * s);
    }

    binTable = static_cast<Bin*>(table.release());
    kernelValues = static_cast<float*>(kernelBlock.release());
    storage = static_cast<float*>(values.release());
}

LogFreqSpectrum::FineGrid::~FineGrid()
{
    engineFree(storage);
    engineFree(kernelValues);
    engineFree(binTable);
}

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
    engineFree(sums);
    sums = nullptr;
    engineFree(weightStorage);
    weightStorage = nullptr;
    if (fft != nullptr)
        vectorOps.fftDestroy(&fft);
    fft = nullptr;
}

LogFreqSpectrum::BinWeights::BinWeights(int32_t first, int32_t count, const float* w)
    : firstFftBin(first), fftBinCount(count)
{
    if (count > 0) {
        weights.data = const_cast<float*>(w);
        weights.count = count;
    }
}

LogFreqSpectrum::BinWeights LogFreqSpectrum::getBin(int32_t i) const
{
    const Sum& s = sums[i];
    return BinWeights(s.first, s.count, s.weights);
}

bool LogFreqSpectrum::init(const Params& p)
{
    if (!prepare(p))
        return false;
    const FineGrid grid(p);
    return design(grid);
}

bool LogFreqSpectrum::init(const FineGrid& grid)
{
    return prepare(grid.params) && design(grid);
}

bool LogFreqSpectrum::prepare(const Params& p)
{
    releaseBins();
    if (!countsFit(p)) {
        binCount = 0;
        return false;
    }
    binCount = std::max(p.binCount(), 0);

    // A refused FFT is reported here rather than failing per frame; it
    // leaves no object.
    if (vectorOps.fftCreate(&fft, p.fftSize, 1, kWindowHann) != kStatusOk || fft == nullptr) {
        fft = nullptr;
        return false;
    }
    spectrum.resize(p.fftSize);
    return true;
}

bool LogFreqSpectrum::design(const FineGrid& grid)
{
    if (!grid.usable()) {
        releaseBins();
        return false;
    }
    const Params& p = grid.params;
    // The weights: the fine values gathered onto each FFT bin through the
    // kernel, with the level's dot products. A bin that process sums with a
    // call starts on a 32-byte boundary, as the level's own allocation would
    // put it (the call walks by the addresses); the short ones, made in
    // place whatever their alignment, lie in between.
    const FineGrid::Bin* fine = grid.bins();
    const auto place = [](size_t at, int32_t count) {
        return count > kShortDot ? (at + 7) & ~size_t{7} : at;
    };
    size_t total = 0;
    for (int32_t n = 0; n < binCount; ++n)
        total = place(total, fine[n].fftBinCount) + static_cast<size_t>(std::max(fine[n].fftBinCount, 0));
    level = currentVectorOpsLevel();
    // Kept only once they are complete: process runs on nothing less.
    OwnedBlock sumBlock(sizeof(Sum) * static_cast<size_t>(std::max(binCount, 1)), 8);
    OwnedBlock weightBlock(sizeof(float) * std::max<size_t>(total, 1), kAlignment);
    Sum* const made = sumBlock.as<Sum>();
    float* const weights = weightBlock.as<float>();
    std::memset(weights, 0, sizeof(float) * total);
    const int32_t os = p.oversampling;
    const float* kernel = grid.kernel();
    const bool portable = vectorOps.dot == generic::dot;
    size_t at = 0;
    int32_t read = 0;
    for (int32_t n = 0; n < binCount; ++n) {
        const FineGrid::Bin& from = fine[n];
        const int32_t count = from.fftBinCount;
        float* w = nullptr;
        if (count > 0) {
            at = place(at, count);
            w = weights + at;
            at += static_cast<size_t>(count);
            read = std::max(read, from.firstFftBin + count);
        }
        made[n] = {shortDotFor(level, count), from.firstFftBin, count, w};
        const auto single = [&](int32_t t) {
            const int32_t k = from.firstFftBin + t;
            const int32_t kernelStart = (k - 1) * os + 1;
            const int32_t kernelEnd = (k + 1) * os;
            const int32_t lo = std::max(from.first, kernelStart);
            const int32_t hi = std::min(from.last + 1, kernelEnd);
            if (hi - lo > 0)
                vectorOps.dot(kernel + (lo - kernelStart), from.fine + (lo - from.first), &w[t], hi - lo);
        };
        int32_t t = 0;
        if (portable && os > 0) {
            // The FFT bins whose kernel lies whole inside the bin's range, eight
            // at a time: their sums all start at the kernel's first value.
            for (; t < count && (from.firstFftBin + t - 1) * os + 1 < from.first; ++t)
                single(t);
            for (; t + 8 <= count && (from.firstFftBin + t + 8) * os <= from.last + 1; t += 8) {
                const int32_t kernelStart = (from.firstFftBin + t - 1) * os + 1;
                portableKernelDots(kernel, from.fine + (kernelStart - from.first), os, 2 * os - 1, &w[t]);
            }
        }
        for (; t < count; ++t)
            single(t);
    }
    // The magnitudes only as far as some bin reads them, in whole runs of 64
    // from the start so the level's groups of pairs are the same as over
    // the whole spectrum.
    readBins = std::min((read + 63) / 64 * 64, p.fftSize);
    sums = static_cast<Sum*>(sumBlock.release());
    weightStorage = static_cast<float*>(weightBlock.release());
    return true;
}

void LogFreqSpectrum::process(Vector<float>& out, const Vector<float>& frame)
{
    // Nothing to do after a failed init: out stays as it is.
    if (sums == nullptr)
        return;
    const int32_t n = fft->fftSize;
    fft->forward(spectrum.data, frame.data);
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
    const int32_t current = currentVectorOpsLevel();
    if (current != level) {
        for (int32_t i = 0; i < binCount; ++i) {
            const Sum& b = sums[i];
            out.data[i] = b.count > 0 ? levelDot(current, spectrum.data + b.first, b.weights, b.count) : 0.0f;
        }
        return;
    }
    for (int32_t i = 0; i < binCount; ++i) {
        const Sum& b = sums[i];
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
