#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/ComponentStatus.h"

namespace varnel {

struct EvenCoefficients;

// Streaming sample-rate converter by bandlimited interpolation: one wing of a
// Kaiser-windowed sinc in a table of 256 entries per zero crossing, read at
// any fractional position by linear interpolation, with a time register of 15
// fractional bits. Samples are interleaved.
//
// The number of outputs of a block depends only on the block's frame count
// and the ratio, not on the fraction of the read time. With blocks of 64
// frames or more this costs nothing; with much smaller blocks at a
// non-integer ratio (96 kHz in blocks of 16 to 48 frames, say) a block can
// make an output whose right wing reaches a frame that has not been received
// yet: it reads what the buffer holds there. Splitting a stream differently
// also sums the read time's double steps differently, so the time register's
// last bit, and with it an output's last bits, can differ now and then.
//
// Limits the caller keeps: finite rates; dst with room for the count that
// calcOutputFrames gives (maxOutputFrames gives one size that serves every
// block). A block of fewer than 0 frames or more than the converter was made
// for, or of another channel count than the one it was made for, is refused:
// process returns 0 and touches nothing (and so does preload).
// So is a block at a ratio outRate / inRate of 1 / 501 or below (a filter
// wider than the 501 * (quality + 1) frames of history the buffers hold), of
// 0 or below, or NaN.
class CResampleBase {
public:
    // Converts one block; returns the number of output frames written to dst.
    virtual int32_t process(const void* src, void* dst, float inRate, float outRate,
                            int32_t channels, int32_t frames) = 0;
    // Back to the state after init, without reallocating.
    virtual int32_t reset();
    // Fills the start of the history with samples, before the block that
    // completes the filter's look-ahead (on a new or reset converter, or one
    // whose blocks so far have brought fewer than offset frames): at most as
    // many frames as the history before the read time holds (offset). More,
    // or later, is refused, also after a block that completed the look-ahead
    // without an output (one of exactly offset frames on a new converter).
    virtual void preload(const void* src, int32_t channels, int32_t frames) = 0;
    // What process would return for such a block now; changes nothing.
    virtual int32_t calcOutputFrames(int32_t frames, float inRate, float outRate) = 0;
    // The most frames process returns for one block at these rates, whatever
    // the block's size and the state before it: the outputs of the largest
    // block and the one frame that pending can hold over (see pending). 0 at
    // a ratio it refuses; -1 where the count leaves int32.
    int64_t maxOutputFrames(float inRate, float outRate) const;
    virtual int32_t init() = 0;
    virtual void freeBuffers() = 0;
    virtual ~CResampleBase() = default;
    virtual int32_t buildFilter(int32_t length) = 0;

    // Converters live in engine memory.
    static void* operator new(size_t bytes);
    static void operator delete(void* block);

    CResampleBase(const CResampleBase&) = delete;
    CResampleBase& operator=(const CResampleBase&) = delete;

protected:
    // doubleSteps: the filter width and the time step of a block are computed
    // in double precision (the Q15 variant) instead of single.
    CResampleBase(int32_t quality, int32_t maxInputFrames, int32_t channelCount,
                  int32_t sampleBytes, bool doubleSteps);

    float sinc(float x) const;
    float kaiserWindow(int32_t i, int32_t length) const;
    // take(i, kaiserWindow(i, length)) for i = 1 to length - 1, in order.
    template <typename Take>
    void forEachKaiserWindow(int32_t length, Take take) const;

    // The bookkeeping both variants share. beginBlock stores the block and
    // tells whether the channels are to be filtered now; finishBlock keeps the
    // history for the next block and returns the output count.
    struct Block {
        float factor;
        float gain;
        int32_t frames; // input frames the filter advances over (Nx)
    };
    bool beginBlock(const void* src, float inRate, float outRate, int32_t channelCount,
                    int32_t frames, Block& block);
    int32_t finishBlock(const Block& block, int32_t count);
    int32_t outputFramesFor(int32_t frames, float inRate, float outRate) const;
    void preloadSamples(const void* src, int32_t channelCount, int32_t frames);

    // Runs the channel filter over every channel; filter(x, y, block) makes
    // one channel's outputs from the time the block started at.
    template <typename Sample, typename Filter>
    int32_t convertBlock(const void* src, void* dst, float inRate, float outRate,
                         int32_t channelCount, int32_t frames, Filter filter)
    {
        Block block;
        if (!beginBlock(src, inRate, outRate, channelCount, frames, block))
            return 0;
        const double start = time;
        int32_t count = 0;
        for (int32_t c = 0; c < channelCount; ++c) {
            time = start;
            count = filter(static_cast<const Sample*>(working) + c, static_cast<Sample*>(dst) + c,
                           block);
        }
        return finishBlock(block, count);
    }

    // The outputs of a block whose filter advances over inputFrames frames;
    // process keeps it to int32.
    static int64_t outputCount(int64_t inputFrames, float factor);
    static int32_t tableStepFor(float factor);
    // The filter's width in frames at a ratio, before it is truncated.
    double widthOf(float factor) const;
    int32_t widthFor(float factor) const;
    bool fits(int32_t channelCount, int32_t frames) const;
    // Whether the buffer's sample count, reserve + span, is an int32 value
    // (with neither part below 0).
    bool buffersFit() const;
    // Whether the buffers hold the history of a ratio.
    bool holds(float factor) const;
    unsigned char* frameAt(int32_t frame) const;

    int32_t tableLength;
    int32_t offset;
    int32_t position;
    int32_t readPosition;
    int32_t outputFrames;
    int32_t tableStep;
    int32_t entriesPerCrossing;
    // Frames the next block's filter advances over besides the block's own
    // (a block advances over pending + frames). After a block other than the
    // first, pending is minus the creep of the block before it (the whole
    // frames by which the read time ended off the offset, moved into the read
    // position), less any growth of the offset in this one. A block starts
    // with the time less than a frame off the offset, and its outputs take
    // the time to the block's end within 1/100 of a frame (the count's
    // criterion; the single-precision count and step and the double sum of
    // up to 2^31 steps lose about as much again at most): it ends less than
    // two frames behind, so the creep is -1 at the least and pending +1 at
    // most. Before the first block's look-ahead is complete pending counts
    // the frames kept, but the block that completes it advances over
    // pending + frames - offset, fewer than its own; and a preload, before
    // that block and of no more than the history, leaves pending at 0 or
    // below after it. So a block of at most maxFrames frames advances over
    // maxFrames + 1 at most.
    int32_t pending;
    int32_t halfWidth;
    int32_t shift;
    int32_t reserve;
    int32_t channels;
    int32_t span;
    bool first;
    float cutoff;
    float beta;
    float gain;
    double time;
    void* buffer;  // reserve + span samples
    void* working; // buffer + reserve - shift

    // What the converter was made for, so that a larger block is refused.
    const int32_t maxFrames;
    const int32_t maxChannels;
    const int32_t sampleBytes;
    const bool doubleSteps;
};

// What both variants share for their sample type: the block driver, the
// channel filter over the wing table, preload and the count forecast.
template <typename Sample>
class CResampleTyped : public CResampleBase {
public:
    int32_t process(const void* src, void* dst, float inRate, float outRate,
                    int32_t channels, int32_t frames) override;
    void preload(const void* src, int32_t channels, int32_t frames) override;
    int32_t calcOutputFrames(int32_t frames, float inRate, float outRate) override;

protected:
    using CResampleBase::CResampleBase;

    int32_t filterChannel(const Sample* x, Sample* y, float factor, double& t, int32_t frames,
                          float g);

    Sample* filterTable = nullptr;
    Sample* diffTable = nullptr;
    // The float variant's alone (engine memory; unused for Q15): the tables
    // interleaved, table[j] and diff[j] side by side, and the even-run
    // coefficients kept from block to block.
    float* pairTable = nullptr;
    EvenCoefficients* evenCoefficients = nullptr;
};

// Float samples; float tables.
class CResampleFloat : public CResampleTyped<float> {
public:
    CResampleFloat(int32_t quality, int32_t maxInputFrames, int32_t channelCount);
    ~CResampleFloat() override;

    int32_t init() override;
    void freeBuffers() override;
    int32_t buildFilter(int32_t length) override;
};

// 16-bit samples; Q15 tables. Results outside the 16-bit range wrap.
class CResampleInt : public CResampleTyped<int16_t> {
public:
    CResampleInt(int32_t quality, int32_t maxInputFrames, int32_t channelCount);
    ~CResampleInt() override;

    int32_t init() override;
    void freeBuffers() override;
    int32_t buildFilter(int32_t length) override;
};

// Sample types of resampleCreate.
enum ResampleSampleType : int32_t { kResampleFloat = 0, kResampleInt16 = 1 };

// quality 1..120; flag is accepted and ignored. kStatusInvalidArgument, with
// a null handle, where maxInputFrames and channels give a buffer of more
// samples than int32 holds (or a negative count). A std::bad_alloc from the
// allocations leaves nothing behind and is thrown on.
int32_t resampleCreate(CResampleBase** handle, int32_t quality, int32_t maxInputFrames,
                       int32_t channels, int32_t sampleType, int32_t flag);
int32_t resampleProcess(CResampleBase* handle, const void* src, void* dst, float inRate,
                        float outRate, int32_t channels, int32_t frames);
int32_t resampleDestroy(CResampleBase** handle);

} // namespace varnel
