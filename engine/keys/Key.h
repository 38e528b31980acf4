#pragma once

#include "engine/Vector.h"
#include "engine/vELORnIf.h"
#include "musictheory/Key.h"

namespace varnel {

// A key of the dictionary with one profile per KeyProfileSet: index = pitch
// class (0 is C), values at least 0 adding up to 1.
class Key : public MusicTheory::Key {
public:
    Key(const MusicTheory::PitchClass& tonic, const MusicTheory::KeyType& keyType);
    Key(const Key& other);
    Key& operator=(const Key&) = delete;
    ~Key() override;

    // The raw score of this key for a chroma c of absolute sum 1: closeness
    // to the profile plus the weight of the tonic triad. Throws
    // std::invalid_argument ("iKeyProfileSet") for a set other than 0 and 1.
    float computeScore(const Vector<float>& c, KeyProfileSet iKeyProfileSet) const;

    // The profile of a set; throws as computeScore does.
    const Vector<float>& getProfile(KeyProfileSet iKeyProfileSet) const;

    static constexpr int32_t kProfileSetCount = 2;
    Vector<float> profiles[kProfileSetCount];
};

} // namespace varnel
