#pragma once

// Chord progressions of known key and tuning, written as planar audio.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/vELORnIf.h"

namespace varnel::testing {

enum class Waveform { Sine, Sawtooth };

struct Chord {
    std::vector<int> notes; // MIDI note numbers
};

inline const char* tonicName(int tonic)
{
    static const char* const names[12] = {"C",  "Db", "D",  "Eb", "E",  "F",
                                          "Gb", "G",  "Ab", "A",  "Bb", "B"};
    return names[((tonic % 12) + 12) % 12];
}

inline std::string keyText(int tonic, int mode)
{
    return std::string(tonicName(tonic)) + (mode == 0 ? ":maj" : ":min");
}

// I-IV-V-I in major, i-iv-V-i in minor (harmonic minor dominant), with the
// root in the bass; the tonic's root lies between A3 and G#4.
inline std::vector<Chord> cadence(int tonic, int mode)
{
    const int root = 57 + ((tonic - 9) % 12 + 12) % 12;
    const int third = mode == 0 ? 4 : 3;
    const int sixth = mode == 0 ? 9 : 8;
    return {
        {{root - 12, root, root + third, root + 7}},
        {{root - 7, root + 5, root + sixth, root + 12}},
        {{root - 5, root + 7, root + 11, root + 14}},
        {{root - 12, root, root + third, root + 7}},
    };
}

struct Signal {
    float sampleRate = 44100.0f;
    float tuning = 440.0f; // A4 in Hz
    Waveform waveform = Waveform::Sine;
    double chordSeconds = 0.75;
    double amplitude = 0.2; // per note
};

// One channel of the progression: each chord fades in and out over 10 ms.
inline std::vector<float> render(const std::vector<Chord>& chords, const Signal& s)
{
    const int perChord = static_cast<int>(s.chordSeconds * s.sampleRate);
    const int fade = static_cast<int>(0.01 * s.sampleRate);
    const int harmonics = s.waveform == Waveform::Sine ? 1 : 8;
    std::vector<float> out(static_cast<size_t>(perChord) * chords.size());
    for (size_t c = 0; c < chords.size(); ++c) {
        for (int note : chords[c].notes) {
            const double f = s.tuning * std::pow(2.0, (note - 69) / 12.0);
            for (int h = 1; h <= harmonics; ++h) {
                if (f * h > 0.45 * s.sampleRate)
                    break;
                const double w = 2.0 * M_PI * f * h / s.sampleRate;
                const double a = s.amplitude / h;
                // Rotating phasor: one sine per harmonic and chord, not per
                // sample.
                double re = 1.0, im = 0.0;
                const double cr = std::cos(w), ci = std::sin(w);
                for (int i = 0; i < perChord; ++i) {
                    const double env =
                        std::min(1.0, std::min(i, perChord - 1 - i) / static_cast<double>(fade));
                    out[c * perChord + i] += static_cast<float>(a * env * im);
                    const double nr = re * cr - im * ci;
                    im = re * ci + im * cr;
                    re = nr;
                }
            }
        }
    }
    return out;
}

// Deterministic white noise in [-1, 1): a 32-bit xorshift generator, so the
// signal does not depend on the standard library's distributions.
class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed == 0 ? 1u : seed) {}
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(static_cast<double>(state) / 2147483648.0 - 1.0);
    }

private:
    uint32_t state;
};

// A noisy chord texture in A minor (i-VI-III-VII), a chord every 0.6 s: each
// note with four partials of uneven strength and a slow tremolo, the chords
// overlapping by their release, and white noise 30 dB below the chords.
inline std::vector<float> chordTexture(float sampleRate, double seconds, float tuning,
                                       uint32_t seed)
{
    static const int progression[4][4] = {
        {45, 57, 60, 64}, {41, 57, 60, 65}, {48, 55, 60, 64}, {43, 55, 59, 62}};
    const int frames = static_cast<int>(seconds * sampleRate);
    const int perChord = static_cast<int>(0.6 * sampleRate);
    const int release = static_cast<int>(0.15 * sampleRate);
    std::vector<float> out(static_cast<size_t>(frames), 0.0f);
    Noise noise(seed);
    for (int start = 0, c = 0; start < frames; start += perChord, ++c) {
        const int length = std::min(perChord + release, frames - start);
        for (int note : progression[c % 4]) {
            const double f = tuning * std::pow(2.0, (note - 69) / 12.0);
            for (int h = 1; h <= 4; ++h) {
                if (f * h > 0.45 * sampleRate)
                    break;
                const double a = 0.05 * (0.5 + 0.5 * (noise.next() + 1.0)) / h;
                const double w = 2.0 * M_PI * f * h / sampleRate;
                const double tremolo = 2.0 * M_PI * (3.0 + h) / sampleRate;
                double re = 1.0, im = 0.0;
                const double cr = std::cos(w), ci = std::sin(w);
                for (int i = 0; i < length; ++i) {
                    const double attack = std::min(1.0, i / (0.02 * sampleRate));
                    const double fade =
                        i < perChord ? 1.0 : 1.0 - (i - perChord) / static_cast<double>(release);
                    const double env = attack * fade * (0.85 + 0.15 * std::sin(tremolo * i));
                    out[static_cast<size_t>(start + i)] += static_cast<float>(a * env * im);
                    const double nr = re * cr - im * ci;
                    im = re * ci + im * cr;
                    re = nr;
                }
            }
        }
    }
    for (float& v : out)
        v += 0.006f * noise.next();
    return out;
}

// Feeds channels to the instance in blocks of the given sizes, cycling
// through them.
inline void feed(vELORnIf& engine, const std::vector<std::vector<float>>& channels,
                 const std::vector<int>& blockSizes)
{
    const int frames = static_cast<int>(channels[0].size());
    std::vector<const float*> pointers(channels.size());
    size_t next = 0;
    for (int at = 0; at < frames;) {
        const int n = std::min(blockSizes[next++ % blockSizes.size()], frames - at);
        for (size_t c = 0; c < channels.size(); ++c)
            pointers[c] = channels[c].data() + at;
        engine.process(pointers.data(), n);
        at += n;
    }
}

struct Analysis {
    float tuning[2];
    std::vector<std::string> keys[2];
    std::vector<float> scores[2];
};

inline Analysis analyse(vELORnIf& engine)
{
    Analysis a;
    for (int set = 0; set < 2; ++set) {
        const vELORnResultIf result = engine.getResult(static_cast<KeyProfileSet>(set));
        a.tuning[set] = result.getTuningFrequency();
        for (const KeyCandidate& k : result.getKeyCandidates()) {
            a.keys[set].push_back(k.getKey().toString());
            a.scores[set].push_back(k.getScore());
        }
    }
    return a;
}

// Creates an instance, feeds it and analyses; channels share the rate.
inline Analysis analyseSignal(const std::vector<std::vector<float>>& channels, float sampleRate,
                              const std::vector<int>& blockSizes = {1024})
{
    vELORnIf* engine = nullptr;
    if (vELORnIf::create(&engine, sampleRate, static_cast<int>(channels.size())) !=
        vELORnIf::kNoError)
        return Analysis{};
    feed(*engine, channels, blockSizes);
    Analysis a = analyse(*engine);
    vELORnIf::destroy(&engine);
    return a;
}

} // namespace varnel::testing
