/*
 * Produces the golden streams. signals() builds fixed signals at several rates, dump() runs one
 * through the engine's stages and records every output as float bit patterns, and the checksum
 * helpers turn streams into text lines. dump first drives the downmix and the resampler block by
 * block with cycled uneven sizes. It then frames the resampled 11025 Hz stream and passes each
 * frame through standalone spectrum, whitening, salience and pitch stages. Finally it feeds a full
 * engine instance the same blocks to read its sums, chroma and results.
 */
#include "tests/engine/golden/GoldenDump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <xmmintrin.h>

#include "engine/Downmix.h"
#include "engine/PitchExtraction.h"
#include "engine/Resample.h"
#include "engine/Vector.h"
#include "engine/features/IterativeHSS.h"
#include "engine/features/LogFreqSpectrum.h"
#include "engine/features/SpectralWhitening.h"
#include "engine/vELORn.h"
#include "engine/vectorops/VectorOps.h"
#include "tests/engine/features/EngineAxis.h"
#include "tests/engine/pipeline/SyntheticAudio.h"

namespace varnel::golden {

namespace {

using testing::Chord;
using testing::Waveform;

// Capacity of each downmix and resample block; the largest entry of kBlockSizes is 4096.
constexpr int kMaxBlock = 16384;
// Matches the spectrum's fftSize in Stages; frames advance by kHop.
constexpr int kFrameSize = 4096;
constexpr int kHop = 512;
// Uneven block sizes, cycled: the engine's results do not depend on them, but
// the converter's and the framer's bookkeeping does.
const std::vector<int> kBlockSizes = {1024, 517, 4096, 1, 2000};

// Renders the cadences of every (first, second) key pair back to back with one shared Signal
// setting.
std::vector<float> cadences(float rate, Waveform waveform, float tuning, double chordSeconds,
                            std::initializer_list<std::pair<int, int>> keys, double amplitude = 0.2)
{
    testing::Signal s;
    s.sampleRate = rate;
    s.waveform = waveform;
    s.tuning = tuning;
    s.chordSeconds = chordSeconds;
    s.amplitude = amplitude;
    std::vector<Chord> chords;
    for (const auto& k : keys)
        for (const Chord& c : testing::cadence(k.first, k.second))
            chords.push_back(c);
    return testing::render(chords, s);
}

// x is taken by value; the result is gain·x plus level times seeded noise, so the same seed gives
// the same samples.
std::vector<float> withNoise(std::vector<float> x, float gain, float level, uint32_t seed)
{
    testing::Noise noise(seed);
    for (float& v : x)
        v = gain * v + level * noise.next();
    return x;
}

// Silence, a cadence whose frames sit around the silence gate, clicks, a
// burst of noise and a loud cadence.
std::vector<float> gatedSignal(float rate)
{
    // At 11025 Hz this gives 5512 zeros and the quiet cadence at amplitude 2.5e-5. Then come 5512
    // samples with a 0.9 click every 1102 samples (six clicks), 3307 samples of noise and the loud
    // sawtooth cadence.
    std::vector<float> out(static_cast<size_t>(0.5 * rate), 0.0f);
    const std::vector<float> quiet =
        cadences(rate, Waveform::Sine, 440.0f, 0.25, {{7, 0}}, 2.5e-5);
    out.insert(out.end(), quiet.begin(), quiet.end());
    const size_t clicksAt = out.size();
    out.resize(out.size() + static_cast<size_t>(0.5 * rate), 0.0f);
    for (size_t i = clicksAt; i < out.size(); i += static_cast<size_t>(0.1 * rate))
        out[i] = 0.9f;
    testing::Noise noise(7);
    for (int i = 0; i < static_cast<int>(0.3 * rate); ++i)
        out.push_back(0.3f * noise.next());
    const std::vector<float> loud = cadences(rate, Waveform::Sawtooth, 440.0f, 0.25, {{9, 1}});
    out.insert(out.end(), loud.begin(), loud.end());
    return out;
}

uint32_t bitsOf(float x)
{
    // memcpy keeps the exact pattern, so −0, +0 and distinct NaN payloads stay distinct in the
    // streams.
    uint32_t w;
    std::memcpy(&w, &x, sizeof w);
    return w;
}

void append(Stream& s, const float* x, int n)
{
    for (int i = 0; i < n; ++i)
        s.words.push_back(bitsOf(x[i]));
}

// Dictionary index (mode * 12 + tonic) of a key text.
uint32_t keyIndex(const std::string& text)
{
    for (int mode = 0; mode < 2; ++mode)
        for (int tonic = 0; tonic < 12; ++tonic)
            if (testing::keyText(tonic, mode) == text)
                return static_cast<uint32_t>(mode * 12 + tonic);
    // No match among the 24 names gives a value outside 0..23.
    return 0xFFFFFFFFu;
}

void appendResult(Stream& s, const vELORnResultIf& result)
{
    // Writes one tuning word, then a key index word and a score word for each candidate in order.
    s.words.push_back(bitsOf(result.getTuningFrequency()));
    for (const KeyCandidate& k : result.getKeyCandidates()) {
        s.words.push_back(keyIndex(k.getKey().toString()));
        s.words.push_back(bitsOf(k.getScore()));
    }
}

// The front end's components on their own, with the parameters the pitch
// extraction gives them, so each stage's output can be seen.
struct Stages {
    LogFreqSpectrum spectrum;
    SpectralWhitening whitening;
    IterativeHSS salience;

    Stages()
    {
        const float minFrequency = testing::axisMinFrequency();
        LogFreqSpectrum::Params sp;
        // 11025 Hz is the resampler's output rate, so the frames read from the resampled stream
        // fit these parameters.
        sp.sampleRate = 11025.0f;
        sp.minFrequency = minFrequency;
        sp.octaves = 64.0f / 9.0f;
        sp.binsPerSemitone = testing::kAxisBinsPerSemitone;
        sp.fftSize = kFrameSize;
        spectrum.init(sp);
        whitening.init(testing::kAxisBins, 0.5f, testing::kAxisBinsPerSemitone);
        IterativeHSS::Params hp(minFrequency, testing::kAxisBinsPerSemitone, testing::kAxisBins);
        hp.maxIterations = 30;
        hp.harmonicWeight = inverseSquareHarmonicWeight;
        hp.harmonicAttenuation = inverseSquareHarmonicAttenuation;
        salience.init(hp);
    }
};

} // namespace

std::vector<Signal> signals()
{
    std::vector<Signal> out;
    {
        const std::vector<float> left =
            cadences(44100.0f, Waveform::Sawtooth, 440.0f, 0.5, {{2, 0}, {11, 1}});
        // The second channel is the first at 0.8 gain plus noise at level 0.01.
        out.push_back({"cadence44k", 44100.0f, {left, withNoise(left, 0.8f, 0.01f, 1)}});
    }
    out.push_back({"texture48k", 48000.0f,
                   {testing::chordTexture(48000.0f, 3.0, 432.0f, 2),
                    testing::chordTexture(48000.0f, 3.0, 432.0f, 3)}});
    out.push_back(
        {"minor22k", 22050.0f, {cadences(22050.0f, Waveform::Sine, 446.0f, 0.75, {{5, 1}})}});
    out.push_back({"saw8k", 8000.0f,
                   {withNoise(cadences(8000.0f, Waveform::Sawtooth, 440.0f, 0.75, {{10, 0}}), 1.0f,
                              0.002f, 4)}});
    // The loop in dump reads each channel for as many frames as channels[0] holds, so every
    // channel must be at least that long.
    out.push_back({"three96k", 96000.0f,
                   {testing::chordTexture(96000.0f, 2.0, 440.0f, 5),
                    cadences(96000.0f, Waveform::Sawtooth, 440.0f, 0.5, {{9, 1}}),
                    withNoise(std::vector<float>(192000, 0.0f), 1.0f, 0.05f, 6)}});
    out.push_back({"gated11k", 11025.0f, {gatedSignal(11025.0f)}});
    return out;
}

std::vector<Stream> dump(const Signal& s)
{
    const int channelCount = static_cast<int>(s.channels.size());
    // The frame count comes from the first channel, so s.channels must not be empty.
    const int frames = static_cast<int>(s.channels[0].size());
    Stream mono{"downmix", {}}, resampled{"resample", {}};

    // The block path: downmix and converter, as the engine runs them.
    Downmix downmix(channelCount);
    Resample resampler(s.sampleRate, 11025.0f, kMaxBlock);
    Vector<float> monoBlock(kMaxBlock);
    Vector<float> converted(resampler.getMaxOutputFrames());
    std::vector<float> stream;
    std::vector<const float*> pointers(static_cast<size_t>(channelCount));
    size_t next = 0;
    for (int at = 0; at < frames;) {
        // n is the next cycled size, clipped to the frames left; every channel pointer is advanced
        // to the same offset.
        const int n = std::min(kBlockSizes[next++ % kBlockSizes.size()], frames - at);
        for (int c = 0; c < channelCount; ++c)
            pointers[static_cast<size_t>(c)] = s.channels[static_cast<size_t>(c)].data() + at;
        downmix.process(pointers.data(), n, monoBlock.data);
        append(mono, monoBlock.data, n);
        const Vector<float>::Section block(monoBlock.data, n);
        // The resampler returns its own count m for each block; only those m outputs are recorded
        // and collected into stream.
        const int m = resampler.process(block, converted);
        append(resampled, converted.data, m);
        stream.insert(stream.end(), converted.data, converted.data + m);
        at += n;
    }

    // The frames: half a frame of zeros first, then every 512 samples.
    Stream rms{"rms", {}}, spectrum{"spectrum", {}}, whitened{"whitened", {}},
        salience{"salience", {}}, residual{"residual", {}}, framePitch{"framePitch", {}};
    Stages stages;
    PitchExtraction extraction;
    Vector<float> frame(kFrameSize);
    Vector<float> bins(testing::kAxisBins), white(testing::kAxisBins), out(testing::kAxisBins);
    const float threshold = std::pow(2.0f, -15.0f);
    const long long total = static_cast<long long>(stream.size());
    // start begins at −2048, so the first frame is 2048 zeros followed by the stream's first 2048
    // samples. Framing stops when a full 4096 samples no longer fit.
    for (long long start = -kFrameSize / 2; start + kFrameSize <= total; start += kHop) {
        for (int i = 0; i < kFrameSize; ++i)
            frame.data[i] = start + i < 0 ? 0.0f : stream[static_cast<size_t>(start + i)];
        float level = 0.0f;
        vectorOps.rms(frame.data, &level, frame.count);
        append(rms, &level, 1);
        // Every frame's rms is recorded, but frames below 2^−15 skip the rest, so the later
        // streams hold only analysed frames.
        if (threshold > level)
            continue;
        stages.spectrum.process(bins, frame);
        append(spectrum, bins.data, bins.count);
        std::memcpy(white.data, bins.data, sizeof(float) * static_cast<size_t>(bins.count));
        // An all-zero spectrum is passed on unwhitened.
        if (white.sum() > 0.0f)
            stages.whitening.process(white, white, 1e-4f, false);
        append(whitened, white.data, white.count);
        stages.salience.process(white);
        // out is reused by each stage, so its values are appended before the next call overwrites
        // them.
        stages.salience.getResult(out);
        append(salience, out.data, out.count);
        stages.salience.getResidual(out);
        append(residual, out.data, out.count);
        extraction.process(frame, out);
        append(framePitch, out.data, out.count);
    }

    // A real instance fed the same blocks: the sums and the results.
    Stream pitchSum{"pitchSum", {}}, normalizedPitchSum{"normalizedPitchSum", {}},
        chroma{"tuningAndChroma", {}}, general{"general", {}}, electronic{"electronic", {}};
    vELORnIf* engine = nullptr;
    // If creation fails, the five engine streams stay empty but are still returned in their
    // places.
    if (vELORnIf::create(&engine, s.sampleRate, channelCount) == vELORnIf::kNoError) {
        testing::feed(*engine, s.channels, kBlockSizes);
        // The core is reached through the concrete vELORn type.
        const AnalysisCore& core = static_cast<vELORn*>(engine)->getCore();
        append(pitchSum, core.getPitchSum().data, core.getPitchSum().count);
        append(normalizedPitchSum, core.getNormalizedPitchSum().data,
               core.getNormalizedPitchSum().count);
        Vector<float> c(12);
        const float tuning = core.computeTuningAndChroma(c);
        append(chroma, &tuning, 1);
        append(chroma, c.data, c.count);
        appendResult(general, engine->getResult(kAllTones));
        appendResult(electronic, engine->getResult(kScaleTones));
        vELORnIf::destroy(&engine);
    }
    return {mono,     resampled,          rms,    spectrum, whitened, salience,  residual,
            framePitch, pitchSum, normalizedPitchSum, chroma, general,  electronic};
}

uint64_t checksum(const std::vector<uint32_t>& words)
{
    // These are the 64-bit offset basis and prime of FNV-1a. Each word's bytes enter low byte
    // first, so 0x000000AB hashes AB, 00, 00, 00 on any host.
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint32_t w : words)
        for (int b = 0; b < 4; ++b) {
            h ^= (w >> (8 * b)) & 0xFFu;
            h *= 0x100000001b3ull;
        }
    return h;
}

uint64_t estimateFingerprint()
{
    std::vector<uint32_t> words;
    for (uint32_t m = 0; m < (1u << 12); ++m) {
        // 1 + m / 4096 and twice that: the estimates look at the exponent's
        // parity and the leading mantissa bits.
        float in[4];
        for (int k = 0; k < 4; ++k) {
            // 0x3F800000 is 1.0f, and bit 23 is the exponent's low bit, so k = 1 and 3 are twice k
            // = 0 and 2. m fills the top 12 mantissa bits, and k ≥ 2 also sets the low 11, giving
            // both ends of each mantissa bucket.
            const uint32_t bits = (0x3F800000u + (static_cast<uint32_t>(k & 1) << 23)) |
                                  (m << 11) | (k < 2 ? 0u : 0x7FFu);
            std::memcpy(&in[k], &bits, sizeof bits);
        }
        float out[8];
        // Each m adds eight estimate words, so 4096 × 8 = 32768 words are hashed.
        const __m128 x = _mm_loadu_ps(in);
        _mm_storeu_ps(out, _mm_rcp_ps(x));
        _mm_storeu_ps(out + 4, _mm_rsqrt_ps(x));
        for (float v : out)
            words.push_back(bitsOf(v));
    }
    return checksum(words);
}

std::string fingerprintLine()
{
    // Sixteen hex digits plus the terminator fill the 17 chars.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(estimateFingerprint()));
    return std::string("# estimates ") + hex;
}

std::string checksumLine(const std::string& signal, const Stream& stream)
{
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx",
                  static_cast<unsigned long long>(checksum(stream.words)));
    return signal + " " + stream.name + " " + std::to_string(stream.words.size()) + " " + hex;
}

} // namespace varnel::golden
