#pragma once

// The key analysis engine's public interface: create an instance for a sample
// rate and a channel count, feed it planar float audio, and read the tuning
// frequency and the 24 major and minor keys ranked by score.

#include <cstdint>
#include <string>
#include <vector>

namespace varnel {

// Selects the key profiles a result is ranked with.
enum KeyProfileSet : int32_t {
    // The probe-tone profiles with the degrees outside the scale set to zero
    // (shown for "electronic").
    kScaleTones = 0,
    // The full probe-tone profiles (shown for "general").
    kAllTones = 1
};

// A key as tonic and mode. Text form: tonic spelled with flats, a colon, and
// "maj" or "min" (C:maj, Bb:min).
class KeyLabel {
public:
    // iTonic: semitones above C, 0 to 11; iMode: 0 major, 1 minor.
    KeyLabel(int32_t iTonic, int32_t iMode);
    KeyLabel(const KeyLabel& other);
    KeyLabel& operator=(const KeyLabel&) = delete;
    ~KeyLabel();

    std::string toString() const;

private:
    struct Data;
    Data* data;
};

// One ranked key with its score. The 24 scores of a result are at least 0 and
// add up to 1, or are all 0 when every key scores the same.
class KeyCandidate {
public:
    KeyCandidate(const KeyLabel& key, float fScore);
    KeyCandidate(const KeyCandidate& other);
    KeyCandidate& operator=(const KeyCandidate& other);
    ~KeyCandidate();

    KeyLabel getKey() const;
    float getScore() const;

private:
    struct Data;
    Data* data;
};

struct ResultData;

// What getResult returns: the tuning frequency and the 24 keys, best first.
// It owns its data and stays valid after the instance that made it is gone.
class vELORnResultIf {
public:
    // Engine side: takes ownership of the data.
    explicit vELORnResultIf(ResultData* pData);
    vELORnResultIf(const vELORnResultIf&) = delete;
    vELORnResultIf& operator=(const vELORnResultIf&) = delete;
    virtual ~vELORnResultIf();

    // A copy of the 24 candidates, best first; equal scores keep the order
    // C major to B major, then C minor to B minor.
    std::vector<KeyCandidate> getKeyCandidates() const;
    // The frequency of A4 in Hz.
    float getTuningFrequency() const;

private:
    ResultData* data;
};

// One analysis instance, used by one thread at a time.
class vELORnIf {
public:
    enum Error : int32_t {
        kNoError = 0,
        // An allocation failed inside create.
        kMemError = 1,
        // create: a channel count of 0 or less, or a sample rate outside
        // kMinInputSampleRate to kMaxInputSampleRate (NaN and infinities
        // included); process: a frame count below 0 or above 16384.
        kInvalidArgument = 2
    };

    // The sample rates create takes, in Hz, both inclusive. The lowest is
    // the lowest float whose resampled block fits an int32 count: the block
    // is 16384 * 11025 / rate + 256 frames, or, below about 43.2 Hz where
    // that can fall short, the converter's outputs for a full block and the
    // one frame it can hold over, about 16385 * 11025 / rate (8 GiB of
    // floats at the lowest rate). The highest is the highest the converter
    // to the analysis rate serves within its buffers. Every buffer is sized
    // at creation, so the memory an instance takes grows as the rate falls:
    // about 0.4 MiB at 44.1 kHz, 690 MiB at 1 Hz.
    static constexpr float kMinInputSampleRate = 0x1.588d64p-4f; // 0.0841192156
    static constexpr float kMaxInputSampleRate = 5500000.0f;

    // On success stores the new instance in *ppInstance; on failure leaves
    // *ppInstance as it was.
    static Error create(vELORnIf** ppInstance, float fInputSampleRate, int iNumberOfChannels);
    // Deletes *ppInstance when it is not null and sets it to null.
    static void destroy(vELORnIf** ppInstance);
    static const char* getVersion();

    // 16384, the largest block process accepts.
    virtual int getMaxFramesPerBlock() const = 0;
    // ppfInput: one pointer per channel, each to at least iNumberOfFrames
    // samples; only read. Allocates nothing.
    virtual Error process(const float* const* ppfInput, int iNumberOfFrames) = 0;
    // Ranks the keys for everything processed since create or reset. The
    // instance does not change. Throws std::invalid_argument with the
    // message "iKeyProfileSet" for a set other than kScaleTones and
    // kAllTones, and std::bad_alloc when an allocation fails.
    virtual vELORnResultIf getResult(KeyProfileSet iKeyProfileSet) = 0;
    // Clears the accumulated statistics. The converter and the framer keep
    // their history, so the first frames after a reset can still hold
    // earlier samples.
    virtual void reset() = 0;
    virtual ~vELORnIf() {}
};

} // namespace varnel
