/*
 * Holds the 24 keys, majors then minors, each run ordered by tonic from C up, and turns a chroma
 * into key scores that sum to 1. computeScores normalizes the chroma, takes each key's raw score,
 * smooths it with the scores of closely related keys, shifts the minimum to zero, raises to the
 * eighth power and normalizes. indexOf maps a key back to its slot and must match the
 * constructor's order.
 */
#include "engine/keys/KeyDictionary.h"

#include <cstring>

#include "engine/vectorops/VectorOps.h"
#include "musictheory/Interval.h"

namespace varnel {

namespace {

constexpr int32_t kPitchClasses = 12;

using MusicTheory::KeyType;
using MusicTheory::PitchClass;

int32_t indexOf(const MusicTheory::Key& key)
{
    // Majors take slots 0 to 11, minors 12 to 23; a minor key with tonic A (9 semitones) maps to
    // 21.
    return (key.getKeyType() == KeyType::major ? 0 : kPitchClasses) +
           key.getTonic().getNumSemitones();
}

} // namespace

TonicList dictionaryTonics()
{
    // Built per call: the music theory statics are read at run time only.
    return TonicList{{&PitchClass::C, &PitchClass::Db, &PitchClass::D, &PitchClass::Eb,
                      &PitchClass::E, &PitchClass::F, &PitchClass::Gb, &PitchClass::G,
                      &PitchClass::Ab, &PitchClass::A, &PitchClass::Bb, &PitchClass::B}};
}

KeyDictionary::KeyDictionary()
{
    const KeyType* const types[] = {&KeyType::major, &KeyType::minor};
    const TonicList tonics = dictionaryTonics();
    keys.reserve(2 * kPitchClasses);
    for (const KeyType* type : types)
        for (int32_t t = 0; t < kPitchClasses; ++t)
            keys.emplace_back(*tonics.tonic[t], *type);
}

KeyDictionary::~KeyDictionary() = default;

MusicTheory::Key KeyDictionary::getKey(int32_t iIndex) const
{
    return MusicTheory::Key(keys[static_cast<size_t>(iIndex)]);
}

int32_t KeyDictionary::getNumKeys() const
{
    return static_cast<int32_t>(keys.size());
}

void KeyDictionary::computeScores(const Vector<float>& chroma, KeyProfileSet iKeyProfileSet,
                                  Vector<float>& scores) const
{
    Vector<float> c(kPitchClasses);
    // Only the first twelve floats are read; an all-zero chroma is left as it is rather than
    // divided by zero.
    std::memcpy(c.data, chroma.data, sizeof(float) * kPitchClasses);
    if (c.sum() != 0.0f)
        c.normalizeL1();

    // scores must hold at least getNumKeys entries.
    for (int32_t i = 0; i < getNumKeys(); ++i)
        scores.data[i] = keys[static_cast<size_t>(i)].computeScore(c, iKeyProfileSet);
    smoothScores(scores);

    // m is the smallest score, or 0 when scores is empty; after the shift the lowest key scores
    // exactly 0, so if all keys tie every score becomes 0 and the final normalization is skipped.
    float m = scores.count > 0 ? scores.data[0] : 0.0f;
    for (int32_t i = 1; i < scores.count; ++i)
        if (m > scores.data[i])
            m = scores.data[i];
    vectorOps.addConst(scores.data, -m, scores.count);
    // The eighth power sharpens: a score twice another ends 256 times larger.
    for (int32_t k = 0; k < 3; ++k)
        vectorOps.mul(scores.data, scores.data, scores.count);
    if (scores.sum() != 0.0f)
        scores.normalizeL1();
}

void KeyDictionary::smoothScores(Vector<float>& scores) const
{
    // Weights of the key itself, a fifth up, a fifth down, the relative key.
    Vector<float> w(4);
    w.data[0] = 1.0f;
    w.data[1] = 0.1f;
    w.data[2] = 0.1f;
    w.data[3] = 0.05f;
    // After normalization the weights are 0.8, 0.08, 0.08 and 0.04, each divided by their sum
    // 1.25.
    w.normalizeL1();

    Vector<float> s(scores.count);
    // The originals are kept in s because scores is zeroed and rewritten while neighbouring
    // entries are still read.
    std::memcpy(s.data, scores.data, sizeof(float) * static_cast<size_t>(scores.count));
    vectorOps.setZero(scores.data, scores.count);

    using MusicTheory::Interval;
    for (int32_t i = 0; i < scores.count; ++i) {
        const Key& k = keys[static_cast<size_t>(i)];
        const MusicTheory::Key up(k.getTonic().transposeUp(Interval::perfectFifth),
                                  k.getKeyType());
        const MusicTheory::Key down(k.getTonic().transposeDown(Interval::perfectFifth),
                                    k.getKeyType());
        const MusicTheory::Key relative = k.getRelativeKey();
        float& score = scores.data[i];
        // indexOf(k) is i itself, so this adds the key's own original score at weight 0.8.
        score = s.data[indexOf(k)] * w.data[0] + score;
        score = s.data[indexOf(up)] * w.data[1] + score;
        score = s.data[indexOf(down)] * w.data[2] + score;
        score = s.data[indexOf(relative)] * w.data[3] + score;
    }
}

} // namespace varnel
