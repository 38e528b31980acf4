/*
 * Builds one pitch-class profile per profile set for a key and scores chroma vectors against them.
 * The constructor copies each static profile pair, adds harmonics to the copy, rotates the major
 * or minor degrees onto the tonic and L1-normalizes. computeScore reads a profile through
 * getProfile, which rejects unknown sets, and adds a distance-based closeness to a weighted sum of
 * the chroma at the tonic triad's tones.
 */
#include "engine/keys/Key.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/keys/KeyProfiles.h"
#include "engine/vectorops/VectorOps.h"
#include "musictheory/Chord.h"

namespace varnel {

namespace {

constexpr int32_t kPitchClasses = 12;

void copyInto(Vector<float>& to, const Vector<float>& from)
{
    // Copies from.count floats, so the target must already hold at least that many.
    std::memcpy(to.data, from.data, sizeof(float) * static_cast<size_t>(from.count));
}

} // namespace

Key::Key(const MusicTheory::PitchClass& tonic, const MusicTheory::KeyType& keyType)
    : MusicTheory::Key(tonic, keyType)
{
    initVectorOps(kVectorOpsBest);
    const bool isMajor = keyType == MusicTheory::KeyType::major;
    // b is the rotation: with tonic D, b = 2 and degree 10 lands on (10 + 2) mod 12 = 0.
    const int32_t b = tonic.getNumSemitones();
    const KeyProfilePair* sources[kProfileSetCount] = {&scaleToneProfiles, &allToneProfiles};
    for (int32_t s = 0; s < kProfileSetCount; ++s) {
        // The statics stay untouched: each key enriches its own copy.
        KeyProfilePair work(*sources[s]);
        work.addHarmonics();
        Vector<float>& profile = profiles[s];
        profile.resize(kPitchClasses);
        const Vector<float>& degrees = isMajor ? work.major : work.minor;
        // Degree d lands on pitch class (tonic + d) mod 12.
        for (int32_t d = 0; d < kPitchClasses; ++d)
            profile.data[(d + b) % kPitchClasses] = degrees.data[d];
        profile.normalizeL1();
    }
}

Key::Key(const Key& other) : MusicTheory::Key(other)
{
    for (int32_t s = 0; s < kProfileSetCount; ++s) {
        // Resized first so copyInto has room for every source float.
        profiles[s].resize(other.profiles[s].count);
        copyInto(profiles[s], other.profiles[s]);
    }
}

Key::~Key() = default;

const Vector<float>& Key::getProfile(KeyProfileSet iKeyProfileSet) const
{
    // Only the two sets exist; any other value would index past them.
    if (iKeyProfileSet != kScaleTones && iKeyProfileSet != kAllTones)
        throw std::invalid_argument("iKeyProfileSet");
    return profiles[iKeyProfileSet];
}

float Key::computeScore(const Vector<float>& c, KeyProfileSet iKeyProfileSet) const
{
    const Vector<float>& p = getProfile(iKeyProfileSet);

    Vector<float> d(c.count);
    copyInto(d, c);
    // Either order of subtraction gives the same squared length, so e is the squared Euclidean
    // distance and distance its root.
    vectorOps.sub(d.data, p.data, c.count);
    float e = 0.0f;
    vectorOps.dot(d.data, d.data, &e, c.count);
    const float distance = std::sqrt(e);
    // Closeness is 1 at distance 0; a distance of 0.2 gives 0.8 squared, 0.64.
    const float closeness = (1.0f - distance) * (1.0f - distance);

    using MusicTheory::ChordType;
    // Three weights are written, so the major chord type must have at least three intervals; triad
    // tone i weighs weights[i], 0.75 for the first and 0.5 for the next two.
    Vector<float> weights(ChordType::major.getNumIntervals());
    weights.data[0] = 0.75f;
    weights.data[1] = 0.5f;
    weights.data[2] = 0.5f;

    const bool isMajor = getKeyType() == MusicTheory::KeyType::major;
    const MusicTheory::Chord triad(getTonic(), isMajor ? ChordType::major : ChordType::minor);
    float strength = 0.0f;
    for (int32_t i = 0; i < triad.getNumTones(); ++i)
        strength = strength + c.data[triad.getTone(i).getNumSemitones()] * weights.data[i];
    return strength + closeness;
}

} // namespace varnel
