#pragma once

#include <cstdint>

#include "engine/Vector.h"
#include "engine/features/HarmonicLanes.h"
#include "engine/features/CvrlFeatureBase.h"

namespace varnel {

// Weight or kept share of harmonic h (h = 0 is the fundamental).
using HarmonicFunction = float (*)(int32_t h);

// 1 / (h + 1).
float defaultHarmonicWeight(int32_t h);
// 0.5.
float defaultHarmonicAttenuation(int32_t h);
// 1 / (h + 1)^2.
float inverseSquareHarmonicWeight(int32_t h);
// 1 - 1 / (h + 1)^2: the fundamental is removed whole.
float inverseSquareHarmonicAttenuation(int32_t h);

// Pitch salience by iterative harmonic summation on a log-frequency spectrum:
// each iteration credits the best candidate with a share of the energy at its
// harmonics and removes that share from the spectrum.
class IterativeHSS : public CvrlFeatureBase {
public:
    struct Params {
        Params(float fMinFrequency, int32_t iBinsPerSemitone, int32_t iBinCount);

        // Centre in Hz of bin i of the input axis.
        float binFrequency(int32_t i) const;

        float minFrequency;
        int32_t binsPerSemitone;
        int32_t binCount;
        float minPitch;
        float maxPitch;
        float maxHarmonicFrequency;
        int32_t harmonicCount;
        float stopRatio;
        int32_t maxIterations;
        HarmonicFunction harmonicWeight;
        HarmonicFunction harmonicAttenuation;
    };

    IterativeHSS();
    ~IterativeHSS() override;

    // 0, or 3 for an invalid record (nothing changed then); std::bad_alloc
    // when a buffer cannot be had (every buffer is released then). The
    // record's comparisons pass a NaN (an infinite or NaN maxPitch, harmonic
    // limit or stop ratio is served); a record whose bin positions are NaN
    // or leave int32 (a NaN frequency, a ratio of frequencies past the float
    // range) is invalid. A maxPitch of 0 leaves no candidate.
    int32_t init(const Params& p);
    int32_t process(const Vector<float>& in) override;
    int32_t getResult(Vector<float>& out) override;
    int32_t getResidual(Vector<float>& out);
    // Two independent inputs at once, each with exactly the result process
    // gives it: the searches of the two run side by side. Their results
    // then come from getResult(i, out) and getResidual(i, out), i = 0 for
    // first; process and getResult(out) use slot 0.
    int32_t processPair(const Vector<float>& first, const Vector<float>& second);
    int32_t getResult(int32_t slot, Vector<float>& out);
    int32_t getResidual(int32_t slot, Vector<float>& out);
    // The same values in place (binCount of each), valid until the slot's
    // next input.
    const float* resultOf(int32_t slot) const { return slots[slot].pitch.data; }
    const float* residualOf(int32_t slot) const { return slots[slot].work.data; }

    int32_t getMinCandidateBin() const { return minCandidateBin; }
    int32_t getMaxCandidateBin() const { return maxCandidateBin; }
    int32_t getHarmonicLimitBin() const { return harmonicLimitBin; }
    const Vector<int>& getOffsets() const { return offsets; }
    const Vector<int>& getHarmonicsPerBin() const { return harmonicsPerBin; }

private:
    // Candidates laid out in blocks of kBlock lanes (HarmonicLanes.h).
    static constexpr int32_t kBlock = kHarmonicBlock;

    // What one input's iterations change. The residual is the work buffer
    // padded with zeros for the lanes that read past it; for the bounded
    // search, per candidate its last sum (laid out as the lanes), per group
    // the largest of them and, as bits, whether it may be stale, and the
    // group of the last peak found, or -1.
    struct Slot {
        Vector<float> work;
        Vector<float> pitch;
        Vector<float> bounds;
        Vector<float> groupMax;
        Vector<int> stale;
        int32_t lastGroup = -1;
    };
    // One input's iteration count, energy left and stop level.
    struct Run {
        int32_t iteration;
        float energy;
        float stop;
        bool bounded;
    };

    // The buffers of init for the copied record (b bins per octave);
    // std::bad_alloc when one cannot be had.
    void build(float b);
    // Every buffer released and no candidate, as constructed.
    void clear();
    HarmonicBlocks blocksOver(const Slot& slot, float* sums) const;
    // Sets up the iterations; false when there is none to run (the result
    // is then made).
    bool begin(Slot& slot, const Vector<float>& in, Run& run);
    bool running(const Run& run) const
    {
        return run.iteration < params.maxIterations && run.energy > run.stop;
    }
    // The rest of one input's iterations, on its own.
    void finish(Slot& slot, Run& run);
    // Credits candidate k and removes its share from the residual.
    void remove(Slot& slot, int32_t k, Run& run);
    // One iteration's salience; returns its peak bin.
    int32_t salienceAndPeak(Slot& slot);
    // The same peak from bounds kept between iterations (see process).
    // Returns the input's running sum.
    float startBounds(Slot& slot, const Vector<float>& in);
    int32_t boundedPeak(Slot& slot);
    void notePeak(Slot& slot, int32_t k);
    // The first bin with the largest salience, as VectorOps::maxIndex finds
    // it, from the peak of the whole blocks and the bins outside them.
    int32_t findPeak(const BlockPeak& blocks) const;
    // Candidate bins from minCandidateBin to maxCandidateBin; none when the
    // range is empty, however far apart its ends are.
    int32_t candidateCount() const
    {
        return maxCandidateBin < minCandidateBin ? 0 : maxCandidateBin - minCandidateBin + 1;
    }

    Params params;
    int32_t minCandidateBin = 0;
    int32_t maxCandidateBin = -1;
    int32_t harmonicLimitBin = -1;
    Vector<float> salience;
    Vector<float> weights;
    Vector<int> offsets;
    Vector<float> attenuations;
    Vector<int> harmonicsPerBin;
    // The harmonic count of every lane of every block; each group's fewest
    // and most harmonics.
    Vector<float> laneHarmonics;
    Vector<int> groupHarmonics;
    // Whether the record allows the bounded search; per candidate the groups
    // that read a bin its removal changes, as bits.
    bool boundsAllowed = false;
    Vector<int> touched;
    int32_t words = 0;
    Slot slots[2];
};

} // namespace varnel
