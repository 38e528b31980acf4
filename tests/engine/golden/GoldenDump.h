#pragma once

// The engine's intermediate and final values on a set of fixed signals, as
// streams of 32-bit words (float bit patterns), so that two builds can be
// compared bit for bit.

#include <cstdint>
#include <string>
#include <vector>

namespace varnel::golden {

struct Signal {
    std::string name;
    float sampleRate = 0.0f;
    std::vector<std::vector<float>> channels;
};

// Short signals at several rates and channel counts: cadences, a noisy chord
// texture, silence, a quiet passage near the gate, clicks and noise.
std::vector<Signal> signals();

struct Stream {
    std::string name;
    std::vector<uint32_t> words;
};

// Every stage's output for one signal, in a fixed order: the downmixed and
// resampled blocks, each frame's rms, and for each analysed frame the
// log-frequency spectrum, the whitened spectrum, the salience and the
// residual of the salience stage and the frame's pitch vector; then, from a
// real engine instance fed the same blocks, the two sums, the tuning and
// chroma, and both results (tuning, then key index and score of each
// candidate, best first).
std::vector<Stream> dump(const Signal& s);

// 64-bit FNV-1a over the words' little-endian bytes.
uint64_t checksum(const std::vector<uint32_t>& words);

// Checksum of the processor's reciprocal and reciprocal-square-root estimates
// over every leading mantissa: the SIMD levels' division, square root and
// magnitude refine them, so their last bits (and the golden values of those
// levels) may differ between processor models.
uint64_t estimateFingerprint();

// The first line of a golden file: "# estimates <fingerprint, 16 hex digits>".
std::string fingerprintLine();

// One line per stream: "<signal> <stream> <word count> <checksum, 16 hex
// digits>".
std::string checksumLine(const std::string& signal, const Stream& stream);

} // namespace varnel::golden
