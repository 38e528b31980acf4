#include "engine/features/IterativeHSS.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/Int32Range.h"
#include "engine/features/HarmonicLanes.h"
#include "engine/vectorops/VectorLanes.h"
#include "engine/vectorops/VectorOps.h"

namespace varnel {

namespace {

constexpr float kLn2 = 0.6931472f;

// A count a vector can hold; past int32 the buffer cannot be had, as when its
// allocation fails.
int32_t vectorCount(int64_t n)
{
    if (!fitsInt32(n))
        throw std::bad_alloc();
    return static_cast<int32_t>(n);
}

// (h + 1)^2 in 64 bits: from h = 46340 on it passes int32.
float squareOfNext(int32_t h)
{
    const int64_t n = int64_t{h} + 1;
    return static_cast<float>(n * n);
}

} // namespace


float defaultHarmonicWeight(int32_t h)
{
    return 1.0f / static_cast<float>(h + 1);
}

float defaultHarmonicAttenuation(int32_t)
{
    return 0.5f;
}

float inverseSquareHarmonicWeight(int32_t h)
{
    return 1.0f / squareOfNext(h);
}

float inverseSquareHarmonicAttenuation(int32_t h)
{
    return 1.0f - 1.0f / squareOfNext(h);
}

IterativeHSS::Params::Params(float fMinFrequency, int32_t iBinsPerSemitone, int32_t iBinCount)
    : minFrequency(fMinFrequency),
      binsPerSemitone(iBinsPerSemitone),
      binCount(iBinCount),
      minPitch(0.0f),
      maxPitch(FLT_MAX),
      maxHarmonicFrequency(FLT_MAX),
      harmonicCount(20),
      stopRatio(0.01f),
      maxIterations(30),
      harmonicWeight(nullptr),
      harmonicAttenuation(nullptr)
{
}

float IterativeHSS::Params::binFrequency(int32_t i) const
{
    return minFrequency *
           std::pow(2.0f, static_cast<float>(i) / static_cast<float>(12 * binsPerSemitone));
}

IterativeHSS::IterativeHSS() : params(0.0f, 0, 0)
{
    initVectorOps(kVectorOpsBest);
}

IterativeHSS::~IterativeHSS() = default;

int32_t IterativeHSS::init(const Params& p)
{
    // The record's checks, in which a NaN fails none.
    if (p.minFrequency <= 0.0f || p.binsPerSemitone < 1 || p.binCount < 1 || p.minPitch < 0.0f ||
        p.maxPitch < 0.0f || p.minPitch > p.maxPitch || p.maxHarmonicFrequency <= 0.0f ||
        p.maxPitch > p.maxHarmonicFrequency || p.harmonicCount < 1 || p.stopRatio <= 0.0f ||
        p.maxIterations < 1)
        return kFeatureInvalidParameters;
    // Beyond the checks, a record is refused only where a bin index would
    // have no value: 12 * binsPerSemitone past int32, or a position that is
    // NaN or outside int32 when it becomes an int (a NaN frequency, or a
    // ratio of frequencies past the float range).
    if (!fitsInt32(int64_t{12} * p.binsPerSemitone))
        return kFeatureInvalidParameters;
    const float b = static_cast<float>(12 * p.binsPerSemitone);
    const auto bin = [&](float f) {
        return f == 0.0f ? -FLT_MAX : std::log(f / p.minFrequency) * b / kLn2;
    };
    // The upper ends stop at the last bin, taken exactly: from 2^24 bins on
    // a float may round it up past the axis. Flooring first gives the same
    // index, and keeps a NaN (std::max and std::min return their first
    // argument when it is NaN).
    const double lastBin = static_cast<double>(p.binCount - 1);
    const auto upTo = [&](float at) {
        return std::min(static_cast<double>(std::floor(at)), lastBin);
    };
    const float minAt = std::ceil(std::max(bin(p.minPitch), 0.0f));
    // A maxPitch of 0 lies below every bin: no candidate.
    const double maxAt = p.maxPitch == 0.0f ? -1.0 : upTo(bin(p.maxPitch));
    const double limitAt = upTo(bin(p.maxHarmonicFrequency));
    // Offsets grow with h: the last one is the largest.
    const float lastOffset =
        std::log(static_cast<float>(p.harmonicCount)) * b / kLn2 + 0.5f;
    if (!fitsInt32(minAt) || !fitsInt32(maxAt) || !fitsInt32(limitAt) || !fitsInt32(lastOffset))
        return kFeatureInvalidParameters;

    params = p;
    minCandidateBin = static_cast<int32_t>(minAt);
    maxCandidateBin = static_cast<int32_t>(maxAt);
    harmonicLimitBin = static_cast<int32_t>(limitAt);
    if (params.harmonicWeight == nullptr)
        params.harmonicWeight = defaultHarmonicWeight;
    if (params.harmonicAttenuation == nullptr)
        params.harmonicAttenuation = defaultHarmonicAttenuation;
    // A buffer that cannot be had leaves nothing behind, as a vector whose
    // allocation fails.
    try {
        build(b);
    } catch (const std::bad_alloc&) {
        clear();
        throw;
    }
    return kFeatureOk;
}

void IterativeHSS::build(float b)
{
    const Params& p = params;
    salience.resize(p.binCount);
    weights.resize(p.harmonicCount);
    offsets.resize(p.harmonicCount);
    attenuations.resize(p.harmonicCount);
    for (int32_t h = 0; h < p.harmonicCount; ++h) {
        weights.data[h] = std::max(params.harmonicWeight(h), 0.0f);
        offsets.data[h] =
            static_cast<int32_t>(std::log(static_cast<float>(h + 1)) * b / kLn2 + 0.5f);
        attenuations.data[h] = std::max(params.harmonicAttenuation(h), 0.0f);
    }

    // A candidate uses exactly the harmonics whose bins stay at or below the
    // harmonic limit.
    harmonicsPerBin.resize(p.binCount);
    int32_t mostHarmonics = 0;
    for (int32_t j = minCandidateBin; j <= maxCandidateBin; ++j) {
        const int32_t d = harmonicLimitBin - j;
        const float w = std::pow(2.0f, static_cast<float>(d) / b);
        // From w - 1 = harmonicCount on, both roundings give all the
        // harmonics (and may be too large for an int).
        int32_t used = p.harmonicCount;
        if (static_cast<double>(w - 1.0f) < static_cast<double>(p.harmonicCount)) {
            int32_t a = static_cast<int32_t>(std::ceil(w - 1.0f));
            const float at = std::log(static_cast<float>(a + 1)) * b / kLn2 + 0.5f;
            if (!fitsInt32(at) || static_cast<int32_t>(at) != d)
                a = static_cast<int32_t>(std::floor(w - 1.0f));
            used = std::min(a + 1, p.harmonicCount);
        }
        // Millions of bins away the single-precision power can count one
        // harmonic past the limit; the fundamental (offset 0) always fits.
        while (used > 1 && offsets.data[used - 1] > d)
            --used;
        harmonicsPerBin.data[j] = used;
        mostHarmonics = std::max(mostHarmonics, used);
    }

    // The candidates in blocks of kBlock lanes from minCandidateBin; lanes
    // past the last candidate use no harmonic. Every lane reads within the
    // work buffer: the residual followed by zeros. A lane reads at most as
    // far as the most harmonics of any candidate reach from it. Sizes and
    // indices in 64 bits: near the int32 end of the bin count they pass it.
    const int64_t candidates = candidateCount();
    const int64_t blocks = (candidates + kBlock - 1) / kBlock;
    const int64_t groups = blocks * (kBlock / kHarmonicGroup);
    const int64_t maxOffset = mostHarmonics > 0 ? offsets.data[mostHarmonics - 1] : 0;
    const int64_t lanesEnd = candidates > 0 ? minCandidateBin + blocks * kBlock : 0;
    const int64_t reach = candidates > 0 ? lanesEnd + maxOffset + 1 : 0;
    laneHarmonics.resize(vectorCount(blocks * kBlock));
    groupHarmonics.resize(vectorCount(2 * groups));
    for (int64_t g = 0; g < groups; ++g) {
        int32_t fewest = p.harmonicCount, most = 0;
        for (int32_t l = 0; l < kHarmonicGroup; ++l) {
            const int64_t j = minCandidateBin + g * kHarmonicGroup + l;
            const int32_t used = j <= maxCandidateBin ? harmonicsPerBin.data[j] : 0;
            laneHarmonics.data[g * kHarmonicGroup + l] = static_cast<float>(used);
            fewest = std::min(fewest, used);
            most = std::max(most, used);
        }
        groupHarmonics.data[2 * g] = fewest;
        groupHarmonics.data[2 * g + 1] = most;
    }

    // Bounds carried between iterations stay valid when a residual that
    // starts finite and >= 0 only shrinks: weights finite and >= 0, every
    // attenuation within [0, 1] (see process).
    boundsAllowed = true;
    for (int32_t h = 0; h < p.harmonicCount; ++h) {
        const float w = weights.data[h], a = attenuations.data[h];
        boundsAllowed = boundsAllowed && w >= 0.0f && w <= FLT_MAX && a >= 0.0f && a <= 1.0f;
    }
    words = vectorCount((groups + 31) / 32);
    for (Slot& slot : slots) {
        // The whole input is copied in, and the lanes read up to their last
        // harmonic: whichever reaches further.
        slot.work.resize(vectorCount(std::max<int64_t>(p.binCount, reach)));
        slot.pitch.resize(p.binCount);
        slot.bounds.resize(vectorCount(lanesEnd));
        // Groups padded to a multiple of 32 with bound 0.
        slot.groupMax.resize(vectorCount((groups + 31) / 32 * 32));
        slot.stale.resize(words);
        slot.lastGroup = -1;
    }
    // Which groups read each residual bin, then, per candidate, which groups
    // read any bin its removal changes.
    const int32_t bitWords = vectorCount(int64_t{p.binCount} * words);
    const Vector<int> readerBits(bitWords);
    uint32_t* readers = reinterpret_cast<uint32_t*>(readerBits.data);
    const auto row = [&](int32_t j) { return static_cast<size_t>(j) * static_cast<size_t>(words); };
    for (int32_t j = minCandidateBin; j <= maxCandidateBin; ++j) {
        const int32_t g = (j - minCandidateBin) / kHarmonicGroup;
        for (int32_t h = 0; h < harmonicsPerBin.data[j]; ++h)
            readers[row(j + offsets.data[h]) + g / 32] |= 1u << (g % 32);
    }
    touched.resize(bitWords);
    uint32_t* t = reinterpret_cast<uint32_t*>(touched.data);
    for (int32_t k = minCandidateBin; k <= maxCandidateBin; ++k)
        for (int32_t h = 0; h < harmonicsPerBin.data[k]; ++h)
            for (int32_t w = 0; w < words; ++w)
                t[row(k) + w] |= readers[row(k + offsets.data[h]) + w];
}

void IterativeHSS::clear()
{
    salience.release();
    weights.release();
    offsets.release();
    attenuations.release();
    harmonicsPerBin.release();
    laneHarmonics.release();
    groupHarmonics.release();
    touched.release();
    for (Slot& slot : slots) {
        slot.work.release();
        slot.pitch.release();
        slot.bounds.release();
        slot.groupMax.release();
        slot.stale.release();
        slot.lastGroup = -1;
    }
    minCandidateBin = 0;
    maxCandidateBin = -1;
    harmonicLimitBin = -1;
    boundsAllowed = false;
    words = 0;
}

HarmonicBlocks IterativeHSS::blocksOver(const Slot& slot, float* sums) const
{
    return {sums,
            slot.work.data,
            weights.data,
            offsets.data,
            laneHarmonics.data,
            groupHarmonics.data,
            groupHarmonics.count / 2 / (kBlock / kHarmonicGroup),
            minCandidateBin,
            maxCandidateBin};
}

int32_t IterativeHSS::salienceAndPeak(Slot& slot)
{
    const HarmonicBlocks b = blocksOver(slot, salience.data);
    // Every width gives the same sums; the wide one only where the level
    // says the processor has it.
    const BlockPeak blocks = currentVectorOpsLevel() >= kVectorOpsAvx ? harmonicSumsAvx(b)
                                                                      : harmonicSumsSse2(b);
    return findPeak(blocks);
}

int32_t IterativeHSS::findPeak(const BlockPeak& blocks) const
{
    // The first position of the largest value: that of the whole blocks,
    // then every other bin one by one (bins outside the candidate range hold
    // 0). Every level's maxIndex gives that position when no value is NaN and
    // the maximum lies above -1e37 (the portable search's start value);
    // otherwise the level's own search decides.
    const float* s = salience.data;
    const int32_t n = salience.count;
    const int32_t candidates = candidateCount();
    const int32_t fullEnd = minCandidateBin + candidates / kHarmonicBlock * kHarmonicBlock;
    float peak = blocks.peak;
    int32_t k = blocks.at;
    bool ordered = blocks.ordered;
    const auto offer = [&](float v, int32_t j) {
        ordered = ordered && v == v;
        if (v > peak || (v == peak && j < k)) {
            peak = v;
            k = j;
        }
    };
    for (int32_t j = 0; j < std::min(minCandidateBin, n); ++j)
        offer(s[j], j);
    for (int32_t j = std::max(fullEnd, minCandidateBin); j < n; ++j)
        offer(s[j], j);
    if (ordered && peak > -1e37f)
        return k;
    vectorOps.maxIndex(s, &peak, &k, n);
    return k;
}

float IterativeHSS::startBounds(Slot& slot, const Vector<float>& in)
{
    const HarmonicBlocks b = blocksOver(slot, slot.bounds.data);
    const float total =
        currentVectorOpsLevel() >= kVectorOpsAvx
            ? harmonicGroupsAvx(b, slot.groupMax.data, in.data, in.count)
            : harmonicGroupsSse2(b, slot.groupMax.data, in.data, in.count);
    for (int32_t w = 0; w < words; ++w)
        slot.stale.data[w] = 0;
    slot.lastGroup = -1;
    return total;
}

int32_t IterativeHSS::boundedPeak(Slot& slot)
{
    const HarmonicBlocks b = blocksOver(slot, slot.bounds.data);
    uint32_t* staleBits = reinterpret_cast<uint32_t*>(slot.stale.data);
    const int32_t k =
        currentVectorOpsLevel() >= kVectorOpsAvx
            ? boundedPeakAvx(b, slot.groupMax.data, slot.groupMax.count, staleBits, slot.lastGroup)
            : boundedPeakSse2(b, slot.groupMax.data, slot.groupMax.count, staleBits, slot.lastGroup);
    notePeak(slot, k);
    return k;
}

void IterativeHSS::notePeak(Slot& slot, int32_t k)
{
    // The peak's group held the largest bound and is stale after the peak
    // is removed: the next search starts there.
    slot.lastGroup = k >= minCandidateBin && k <= maxCandidateBin
                         ? (k - minCandidateBin) / kHarmonicGroup
                         : -1;
}

bool IterativeHSS::begin(Slot& slot, const Vector<float>& in, Run& run)
{
    // A residual that is finite and >= 0 stays so and only shrinks (each
    // change multiplies a bin by an attenuation within [0, 1]); with weights
    // >= 0 every sum, made in the same order, can then only shrink too
    // (rounding is monotonic), and can be neither NaN nor negative. The sums
    // of one iteration are then bounds for the next, and only the groups
    // that may hold the peak are summed again. Any other input takes the
    // full sums and the level's search.
    const int32_t n = salience.count;
    // Whether every value is finite and >= 0, and whether one is above 0.
    const RangeSigns signs = currentVectorOpsLevel() >= kVectorOpsAvx
                                 ? rangeSignsAvx(in.data, n, FLT_MAX)
                                 : rangeSignsSse2(in.data, n, FLT_MAX);
    run.bounded = boundsAllowed && signs.inRange;
    // Over such values the running sum from +0 is at least each value taken
    // in, so it is 0 exactly when none is above 0; it is then made beside
    // the first sums (startBounds).
    const bool sumLater = run.bounded && in.count == n;
    const float total = sumLater ? 0.0f : in.sum();
    vectorOps.setZero(slot.pitch.data, slot.pitch.count);
    if (sumLater ? !signs.positive : total == 0.0f) {
        vectorOps.setZero(slot.work.data, n);
        return false;
    }
    // The iterations run on the work buffer, whose zeros after the residual
    // stay zeros: no harmonic read or changed lies past the harmonic limit.
    std::memcpy(slot.work.data, in.data, sizeof(float) * static_cast<size_t>(n));
    run.iteration = 0;
    run.energy = total;
    if (run.bounded)
        run.energy = startBounds(slot, in);
    else
        vectorOps.setZero(salience.data, salience.count); // bins outside the candidates stay 0
    run.stop = run.energy * params.stopRatio;
    return true;
}

// Inlined into both iteration loops: a call per iteration measurably
// lengthens the chain from one search to the next.
__attribute__((always_inline)) inline void IterativeHSS::remove(Slot& slot, int32_t k, Run& run)
{
    float removed = 0.0f;
    for (int32_t h = 0; h < harmonicsPerBin.data[k]; ++h) {
        float& x = slot.work.data[k + offsets.data[h]];
        removed = removed + (1.0f - attenuations.data[h]) * x;
        x = x * attenuations.data[h];
    }
    slot.pitch.data[k] = slot.pitch.data[k] + removed;
    run.energy = run.energy - removed;
    if (run.bounded) {
        const uint32_t* t = reinterpret_cast<const uint32_t*>(touched.data) + k * words;
        uint32_t* staleBits = reinterpret_cast<uint32_t*>(slot.stale.data);
        for (int32_t w = 0; w < words; ++w)
            staleBits[w] |= t[w];
    }
    ++run.iteration;
}

void IterativeHSS::finish(Slot& slot, Run& run)
{
    while (running(run))
        remove(slot, run.bounded ? boundedPeak(slot) : salienceAndPeak(slot), run);
}

int32_t IterativeHSS::process(const Vector<float>& in)
{
    Run run;
    if (begin(slots[0], in, run))
        finish(slots[0], run);
    return kFeatureOk;
}

int32_t IterativeHSS::processPair(const Vector<float>& first, const Vector<float>& second)
{
    Run runs[2];
    const bool go0 = begin(slots[0], first, runs[0]);
    const bool go1 = begin(slots[1], second, runs[1]);
    // Side by side while both take the bounded search over one word of
    // groups; whichever goes on alone finishes as process would. Only eight
    // lanes pay: at four, two searches' bounds do not fit the registers.
    if (go0 && go1 && runs[0].bounded && runs[1].bounded && slots[0].groupMax.count == 32 &&
        currentVectorOpsLevel() >= kVectorOpsAvx) {
        const HarmonicBlocks b0 = blocksOver(slots[0], slots[0].bounds.data);
        const HarmonicBlocks b1 = blocksOver(slots[1], slots[1].bounds.data);
        while (running(runs[0]) && running(runs[1])) {
            int32_t k[2];
            boundedPeakPairAvx(b0, slots[0].groupMax.data, reinterpret_cast<uint32_t*>(slots[0].stale.data),
                 slots[0].lastGroup, b1, slots[1].groupMax.data,
                 reinterpret_cast<uint32_t*>(slots[1].stale.data), slots[1].lastGroup, k);
            for (int32_t i = 0; i < 2; ++i) {
                notePeak(slots[i], k[i]);
                remove(slots[i], k[i], runs[i]);
            }
        }
    }
    if (go0)
        finish(slots[0], runs[0]);
    if (go1)
        finish(slots[1], runs[1]);
    return kFeatureOk;
}

int32_t IterativeHSS::getResult(Vector<float>& out)
{
    return getResult(0, out);
}

int32_t IterativeHSS::getResidual(Vector<float>& out)
{
    return getResidual(0, out);
}

int32_t IterativeHSS::getResult(int32_t slot, Vector<float>& out)
{
    copyOut(slots[slot].pitch, out);
    return kFeatureOk;
}

int32_t IterativeHSS::getResidual(int32_t slot, Vector<float>& out)
{
    // The work buffer starts with the residual.
    const Vector<float>::Section residual(slots[slot].work.data, salience.count);
    copyOut(residual, out);
    return kFeatureOk;
}

} // namespace varnel
