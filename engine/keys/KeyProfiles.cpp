/*
 * Builds two start-up pairs of 12-degree major and minor rating tables from constant arrays,
 * copying the 12 floats of each array into a pair's vectors. addHarmonics spreads each degree's
 * rating onto the degrees where its first six harmonics fall. It reads a copy made before the
 * first addition, so every addition uses the original ratings.
 */
#include "engine/keys/KeyProfiles.h"

#include <cstring>

#include "engine/InitOrder.h"
#include "engine/vectorops/VectorOps.h"
#include "musictheory/Interval.h"

namespace varnel {

namespace {

constexpr int32_t kDegrees = 12;

// Copies exactly kDegrees floats, so the target vector must hold at least 12; every pair
// constructs its vectors with kDegrees.
void copyRatings(Vector<float>& to, const float* from)
{
    std::memcpy(to.data, from, sizeof(float) * kDegrees);
}

const float allToneMajor[kDegrees] = {6.35f, 2.23f, 3.48f, 2.33f, 4.38f, 4.09f,
                                      2.52f, 5.19f, 2.39f, 3.66f, 2.29f, 2.88f};
const float allToneMinor[kDegrees] = {6.33f, 2.68f, 3.52f, 5.38f, 2.60f, 3.53f,
                                      2.54f, 4.75f, 3.98f, 2.69f, 3.34f, 3.17f};
const float scaleToneMajor[kDegrees] = {6.35f, 0.0f, 3.48f, 0.0f, 4.38f, 4.09f,
                                        0.0f,  5.19f, 0.0f, 3.66f, 0.0f, 2.88f};
const float scaleToneMinor[kDegrees] = {6.33f, 0.0f, 3.52f, 5.38f, 0.0f, 3.53f,
                                        0.0f,  4.75f, 3.98f, 0.0f, 3.34f, 3.17f};

} // namespace

KeyProfilePair::KeyProfilePair(const float (&majorRatings)[12], const float (&minorRatings)[12])
    : major(kDegrees), minor(kDegrees)
{
    initVectorOps(kVectorOpsBest);
    copyRatings(major, majorRatings);
    copyRatings(minor, minorRatings);
}

KeyProfilePair::KeyProfilePair(const KeyProfilePair& other) : major(kDegrees), minor(kDegrees)
{
    copyRatings(major, other.major.data);
    copyRatings(minor, other.minor.data);
}

void KeyProfilePair::addHarmonics()
{
    using MusicTheory::Interval;
    const int32_t unison = Interval::unison.getNumSemitones();
    const int32_t fifth = Interval::perfectFifth.getNumSemitones();
    const int32_t third = Interval::majorThird.getNumSemitones();

    // Harmonics 1 to 6 of a tone fall on its unison (1, 2, 4), fifth (3, 6)
    // and major third (5).
    float h[kDegrees] = {};
    // The weights total h[0] = 1.75, h[7] = 0.5 and h[4] = 0.2. A major tonic rated 6.35 therefore
    // adds 11.1125 to index 0, 3.175 to index 7 and 1.27 to index 4.
    h[unison] += 1.0f;
    h[unison] += 0.5f;
    h[fifth] += 1.0f / 3.0f;
    h[unison] += 0.25f;
    h[third] += 0.2f;
    h[fifth] += 1.0f / 6.0f;

    // Without this copy, degrees raised earlier in the loop would feed their raised values into
    // later degrees.
    const KeyProfilePair before(*this);
    for (int32_t m = 0; m < kDegrees; ++m) {
        for (int32_t j = 0; j < kDegrees; ++j) {
            // Wraps around the octave: the fifth's own fifth (m = 7, j = 7) lands on index 2.
            const int32_t k = (m + j) % kDegrees;
            major.data[k] += h[j] * before.major.data[m];
            minor.data[k] += h[j] * before.minor.data[m];
        }
    }
}

// Built after the operation table and before the music theory tables, which
// they do not read.
const KeyProfilePair allToneProfiles VARNEL_INIT_PRIORITY(VARNEL_KEYPROFILE_INIT_PRIORITY)(
    allToneMajor, allToneMinor);
const KeyProfilePair scaleToneProfiles VARNEL_INIT_PRIORITY(VARNEL_KEYPROFILE_INIT_PRIORITY)(
    scaleToneMajor, scaleToneMinor);

} // namespace varnel
