#pragma once

#include "engine/Vector.h"

namespace varnel {

// A major and a minor table of 12 ratings, index = semitones above the tonic.
class KeyProfilePair {
public:
    KeyProfilePair(const float (&majorRatings)[12], const float (&minorRatings)[12]);
    KeyProfilePair(const KeyProfilePair& other);
    KeyProfilePair& operator=(const KeyProfilePair&) = delete;

    // Adds to both tables their circular convolution with the pitch classes of
    // the first six harmonics of a tone, harmonic k weighted 1/k.
    void addHarmonics();

    Vector<float> major;
    Vector<float> minor;
};

// The compiled-in probe-tone ratings, built at start-up and read-only after.
extern const KeyProfilePair allToneProfiles;
// The same with the degrees outside the scale set to zero (minor keeps both
// sevenths).
extern const KeyProfilePair scaleToneProfiles;

} // namespace varnel
