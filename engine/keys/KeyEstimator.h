#pragma once

#include <vector>

#include "engine/keys/KeyDictionary.h"
#include "engine/vELORnIf.h"

namespace varnel {

// Ranks the 24 keys of its dictionary for a chroma vector.
class KeyEstimator {
public:
    KeyEstimator() = default;

    // chroma: at least 12 values, index 0 is C. The 24 keys, best first;
    // equal scores (NaN ones included) keep dictionary order.
    std::vector<KeyCandidate> estimate(const Vector<float>& chroma,
                                       KeyProfileSet iKeyProfileSet) const;

    const KeyDictionary& getDictionary() const { return dictionary; }

private:
    KeyDictionary dictionary;
};

} // namespace varnel
