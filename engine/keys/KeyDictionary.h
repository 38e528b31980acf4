#pragma once

#include <vector>

#include "engine/keys/Key.h"

namespace varnel {

// The 24 major and minor keys, index = mode * 12 + semitones of the tonic
// above C (mode 0 major, 1 minor); tonics spelled with flats.
class KeyDictionary {
public:
    KeyDictionary();
    virtual ~KeyDictionary();

    KeyDictionary(const KeyDictionary&) = delete;
    KeyDictionary& operator=(const KeyDictionary&) = delete;

    // Tonic and key type of key iIndex (0 to 23, not tested).
    MusicTheory::Key getKey(int32_t iIndex) const;
    int32_t getNumKeys() const;

    // scores (24 elements) receives the final scores of every key for the
    // first 12 chroma values: at least 0, adding up to 1 unless all are 0.
    void computeScores(const Vector<float>& chroma, KeyProfileSet iKeyProfileSet,
                       Vector<float>& scores) const;
    // Mixes into each score those of the keys a fifth up, a fifth down and
    // the relative key.
    void smoothScores(Vector<float>& scores) const;

    std::vector<Key> keys;
};

// The twelve tonics in dictionary order, C to B with flats.
struct TonicList {
    const MusicTheory::PitchClass* tonic[12];
};
TonicList dictionaryTonics();

} // namespace varnel
